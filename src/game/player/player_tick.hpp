// The local player's tick inside the simulation step: the body has already
// moved; the tick switches and fires the weapon, runs the gadgets and the use
// key, lets the guards take their turn in its middle, and then does what
// depends on both. Its entry adds the level-end delay and a floor probe under
// the eye for the callers that have no body point of their own.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/player/player_state.hpp"

namespace gw::player {

// The inputs of one tick.
struct PlayerInputs {
    Vec3 base_point;  // near the feet; the sight points rise from it
    Vec3 body_point;
    Vec3 eye;  // every ray, sound and shot of the player starts here
    Vec3 view;
    std::uint8_t fire = 0;
    std::uint8_t trigger = 0;
    std::uint8_t reload = 0;
    std::uint8_t use = 0;
    std::uint8_t activity = 0;
};

// The player as the tick's steps and the guards see it this tick.
struct PlayerContext {
    CelRecord cel{};  // of the smallest cel box around the player; zeros outside every box
    std::array<std::uint8_t, 16> slot_state{};
    Vec3 head;
    Vec3 chest;
    std::uint64_t slot_word = 0;
    Vec3 base_point;
    Vec3 eye_low;  // the eye lowered by 0.45
    Vec3 eye;
    Vec3 view;
    Vec3 body_point;
    float eye_height = 0.0f;
    Vec3 point_3;
    Vec3 point_4;
    float width = 0.0f;
    std::uint8_t on_ledge = 0;  // posture 6 or 15
    std::uint8_t crouched = 0;
    std::uint8_t on_object = 0;
    const std::vector<ai::SoundRow>* sounds = nullptr;
    const GunScripts* gun_scripts = nullptr;
    const WeaponTable* weapons = nullptr;
    const world::World* world = nullptr;
    std::uint32_t level_id = 0;
    std::uint32_t difficulty = 1;
};

// Opt-in record of the player tick for tests: the steps (1 to 14) in the
// order they ran and the context of each tick.
struct PlayerTickTrace {
    std::vector<std::uint8_t> steps;
    std::vector<PlayerContext> contexts;
};

// The index of the smallest box (by volume) that holds `p` among the first 64
// that do; the earlier of equal boxes. None when no box holds it.
std::optional<std::size_t> smallest_cel_at(std::span<const CelBox> boxes, Vec3 p);

// The tick's context from the local slot and the inputs.
PlayerContext player_context(const PlayerSim& sim, const PlayerInputs& in);

// The entry of the application's update and the headless game: while a
// level-end delay runs only the mission events are flushed; otherwise the
// floor under the eye gives the base point and the tick runs with no reload,
// use or activity. `view` is also the tick's aim and is written through.
void player_tick_entry(PlayerSim& sim, Vec3 eye, Vec3& view, std::uint8_t fire, std::uint8_t trigger);

// One tick of the local player; `aim` is read and written.
void player_tick(PlayerSim& sim, Vec3 base_point, Vec3 body_point, Vec3 eye, Vec3 view, Vec3& aim, std::uint8_t fire,
                 std::uint8_t trigger, std::uint8_t reload, std::uint8_t use, std::uint8_t activity);

}  // namespace gw::player
