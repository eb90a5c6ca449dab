// The tick of the match's other bodies: every occupied slot but the local
// player's moves by its own input exactly as on the peer that owns it. A body
// rides the moving object under it, is kept inside the level's cells (pushed
// back into its last cell when it gets lost), meets the water of its cell,
// attaches to a sphere marker with weapons 80 and 81, walks, and hands its
// sounds on; each slot's speed is recorded.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "game/sim/slot_input.hpp"
#include "game/world/body.hpp"

namespace gw::ai {
class GuardWorld;
}  // namespace gw::ai

namespace gw::player {
struct PlayerSlot;
}

namespace gw::sim {

struct Sim;

// A slot's walk input for one tick, as the session hands it over with the
// slot's tick input.
struct WalkInput {
    float forward = 0.0f;  // -1 to 1
    float strafe = 0.0f;
    float turn = 0.0f;  // radians added to the heading
    float look = 0.0f;  // added to the pitch
    float rise = 0.0f;  // free flight: up and down
    std::uint8_t jump = 0;
    std::uint8_t crouch = 0;
    std::uint8_t hold_still = 0;  // the forward input is ignored
    std::uint8_t level_out = 0;   // free flight: turn back toward level
    // The slot's crouch style (held rather than toggled): a setting of the
    // player, handed to the walk beside the stick input.
    std::uint8_t crouch_hold = 0;
    // The use flag. While it is set a body that arrived at its attach point
    // stays there; letting go drops it. The attach test of the body step
    // writes it.
    std::uint8_t use = 0;
    bool operator==(const WalkInput&) const = default;

    world::MoveInput move_input() const;
};

// One entry of the level's cell floor table: for kind 1, the height of the
// water surface in the cell.
struct CellFloor {
    std::uint32_t kind = 0;
    std::uint32_t cell = 0;
    float height = 0.0f;
    bool operator==(const CellFloor&) const = default;
};
inline constexpr std::uint32_t CELL_FLOOR_WATER = 1;

// The water surface of a cell: the first kind-1 entry for the cell, when its
// height is above -400 (lower heights mark a cell without water).
std::optional<float> cell_floor(std::span<const CellFloor> table, std::optional<std::uint64_t> cell);

// Carries the body along with the moving object under it (searched down to
// 1.6347 below the body), if any: true when it rode.
bool ride(const ai::GuardWorld& ground, world::Body& body);

// The weapons that draw a body to a sphere marker.
inline constexpr std::uint8_t ATTACH_WEAPON_A = 80, ATTACH_WEAPON_B = 81;

// The sphere marker an attach weapon reaches from the body's head along its
// view, unless the world stops the ray first: the same pick the local
// player's marker test makes.
std::optional<Vec3> attach_target(const Sim& sim, const world::Body& body, std::uint8_t weapon);
// The same pick along the ray from `head` in the unit direction `view`.
std::optional<Vec3> attach_target_along(const Sim& sim, Vec3 head, Vec3 view, std::uint8_t weapon);

// Draws the body to the point: the guided mode of the walk approaches it and
// holds it there while the use flag is set.
void attach(player::PlayerSlot& slot, world::Body& body, Vec3 point);

// One tick of the bodies of slots 0 to 15 but `local`. `walk` holds one
// record per slot (a slot past its end walks with no input); the use flag of
// a walking slot's record is left as the walk saw it. `inputs` is the tick's
// input frame of the session, none outside one: without it neither the
// mounted guns nor the attach test apply. Nothing happens without a world.
void step_slot_bodies(Sim& sim, std::span<WalkInput> walk, const std::array<SlotInput, 16>* inputs,
                      std::uint64_t local);

}  // namespace gw::sim
