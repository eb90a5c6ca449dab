// Queries about the player's gun that the tick, its entry and the scene step
// ask: whether the trigger may fire now, which weapon to fall back on when the
// gun runs dry, the clips as the weapons see them, where the first-person
// weapon's attachment points are, which guard the view meets, the steering
// record of a guided projectile, which sounds a weapon's fire scripts start,
// the points of the player's body the guards aim at, and which use objects a
// world query returned.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/model/skin.hpp"
#include "game/player/weapon_rules.hpp"

namespace gw {
struct WeaponTable;
}

namespace gw::ai {
struct SoundRow;
}

namespace gw::objects {
struct Shot;
}

namespace gw::player {

struct PlayerSim;

// Once per tick before the tick itself: steps a running wind-up or wind-down
// and answers whether the held trigger may fire now.
bool fire_trigger_gate(PlayerSim& sim, bool trigger_held);
// The groups of the player's weapons whose projectiles still fly free, in
// list order: a weapon that sets them off stays usable while one does.
std::vector<std::uint16_t> collect_free_gun_slots(std::span<const objects::Shot> shots, const WeaponTable& table);
// The current weapon ran dry: the weapon to switch to, when `found`.
WeaponChoice out_of_ammo_choice(const PlayerSim& sim);
// The clip list with every variant that shares its group weapon's ammunition
// reading that weapon's entry.
std::vector<std::int16_t> effective_clips(const WeaponTable& table, std::span<const std::int16_t> clips);
// The world matrix of the current weapon's first attachment point of `kind`,
// posed at the gun-script player's frame; none when anything is missing.
std::optional<Mat4> first_person_anim(const PlayerSim& sim, std::uint32_t kind);

// The current weapon's first-person model posed once at the gun-script
// player's frame, for a shot that reads several of its attachment points.
class FirstPersonPose {
public:
    explicit FirstPersonPose(const PlayerSim& sim) : sim_(sim) {}
    // `first_person_anim` of the sim as it stood when first asked.
    std::optional<Mat4> attachment(std::uint32_t kind);

    struct Posed {
        std::vector<AttachPoint> points;
        std::vector<Mat4> bones;  // model space, the root at the origin
        Mat4 view{};              // the held item's frame
    };

private:
    const PlayerSim& sim_;
    std::optional<std::optional<Posed>> posed_;  // outer: not asked yet
};

// The length of the view ray from the eye that the guard and look-target searches cast.
inline constexpr float VIEW_REACH = 50.0f;

struct GuardUnderView {
    std::uint64_t guard = 0;
    float fraction = 0.0f;  // along the 50-unit ray
    bool operator==(const GuardUnderView&) const = default;
};
// The first live, drawn guard that the 50-unit view ray meets before the world.
std::optional<GuardUnderView> guard_under_view(const PlayerSim& sim, Vec3 eye, Vec3 view);

// The steering record a guided projectile carries.
struct GuidanceState {
    std::array<float, 4> head{0.0f, 1.0f, 0.0f, 0.0f};
    Vec3 direction;  // unit
    std::uint16_t word = 0;
    std::array<std::uint8_t, 2> bytes{};
    bool operator==(const GuidanceState&) const = default;
};
GuidanceState new_guidance_state(Vec3 direction);

// A gun script's sound id as weapon `weapon` plays it.
std::uint32_t remap_gun_sound(std::uint32_t id, std::uint8_t weapon);
// Whether the level's sound table (when there is one) marks sound `id` looped.
bool gun_sound_looped(const std::vector<ai::SoundRow>* sounds, std::uint32_t id);
// The looped sound ids that the fire scripts of `weapon` start.
std::vector<std::uint32_t> fire_script_sounds(const PlayerSim& sim, std::uint8_t weapon);
// Seven points of the player's posed body (single player, on foot); none otherwise.
std::optional<std::array<Vec3, 7>> player_body_points(const PlayerSim& sim);
// For each (tag, handle) entry: true unless its tag is 1 and its handle is not a candidate.
std::vector<bool> collect_held_matches(std::span<const std::pair<std::uint64_t, std::uint64_t>> entries,
                                       std::span<const std::uint64_t> candidates);

}  // namespace gw::player
