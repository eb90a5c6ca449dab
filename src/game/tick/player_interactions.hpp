// The level's answer to the player each frame: doors used or bumped into
// (their sounds heard by the guards), the use point kept for the triggers,
// use objects, keypad panels opening their code display, and monitors
// switching to their camera.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/use_objects.hpp"
#include "game/tick/panel_board.hpp"

namespace gw::world {
class World;
}

namespace gw::ai {

struct Drones;
struct SoundRow;

// What the player tick lends the pass.
struct InteractionContext {
    const world::World& world;
    const std::vector<SoundRow>* sounds = nullptr;  // the level's sound table; none: no noises
    std::span<const objects::UsePick> door_picks;   // the doors' use-picks
};

// Switches a channel on from outside the level (the application, developer
// tools), stamped with the current frame.
void raise_channel(Drones& d, std::uint8_t channel);

// Once per frame: the doors, the use point, use objects, keypad panels (their
// state kept in `d.panel_board`) and monitors (switching among the level's
// cameras) answer the player's eye point + `offset`.
void player_interactions(Drones& d, const InteractionContext& ctx, Vec3 eye, Vec3 offset, std::uint32_t frame,
                         Vec3 player, std::optional<std::vector<std::uint8_t>> trigger_mask);

// A match slot's use action: the script characters, wall switches and use
// objects that `eye` + `view` reaches. True when anything was used.
bool slot_use_action(Drones& d, const world::World& world, Vec3 eye, Vec3 view, std::uint32_t frame);

// The use key's press on the level's use targets, doors apart: the script
// characters and use objects reached from `eye` + `view` (a character whose
// entry in `matches` is false is passed by; entries past the list count as
// true), and the monitors whose pick `reference` reaches, which switch to
// their next camera among the level's cameras. True when anything was used.
bool drone_use_target(Drones& d, const world::World& world, Vec3 eye, Vec3 view, std::uint32_t frame, Vec3 reference,
                      const std::vector<bool>& matches);

}  // namespace gw::ai
