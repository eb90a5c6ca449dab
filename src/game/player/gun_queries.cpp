#include "game/player/gun_queries.hpp"

#include "game/player/player_state.hpp"

namespace gw::player {

bool fire_trigger_gate(PlayerSim&, bool trigger_held) { return trigger_held; }

WeaponChoice out_of_ammo_choice(const PlayerSim&) { return {}; }

std::vector<std::int16_t> effective_clips(const WeaponTable&, std::span<const std::int16_t> clips) {
    return {clips.begin(), clips.end()};
}

std::optional<Mat4> first_person_anim(const PlayerSim&, std::uint32_t) { return std::nullopt; }

std::optional<GuardUnderView> guard_under_view(const PlayerSim&, Vec3, Vec3) { return std::nullopt; }

GuidanceState new_guidance_state(Vec3 direction) { return {.direction = direction}; }

std::uint32_t remap_gun_sound(std::uint32_t id, std::uint8_t) { return id; }

std::vector<std::uint32_t> fire_script_sounds(const PlayerSim&, std::uint8_t) { return {}; }

std::optional<std::array<Vec3, 7>> player_body_points(const PlayerSim&) { return std::nullopt; }

std::vector<bool> collect_held_matches(std::span<const std::pair<std::uint64_t, std::uint64_t>> entries,
                                       std::span<const std::uint64_t>) {
    return std::vector<bool>(entries.size(), true);
}

}  // namespace gw::player
