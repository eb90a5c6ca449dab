// What the tick hands a guard's state code at the start of its turn, before
// the turn's first message: the player's bearing against the guard's facing,
// the point it shoots at, whether a live explosive lies at its feet, whether
// its melee strike would reach the player, its class bytes for reactions and
// bursts, the level's warning signal and its watched flag.
#pragma once

#include "game/ai/guard_state.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// Horizontal reach within which a live thrown explosive counts as near.
inline constexpr float DANGER_REACH = 3.0f;

// Whether the guard's melee strike reaches the player as it stands: a guard of
// class 7 within 2.0; any other within 1.75 and facing it within 60 degrees.
bool melee_reaches(const objects::Drone& guard);

// Writes `bearing_offset`, `aim_point`, `danger_near`, `melee_ok`,
// `reaction_skill`, `fire_tier`, `voice_muted` and `release_flag`.
void take_turn_inputs(objects::Drone& guard, const GuardState& d, const PlayerView& view);

}  // namespace gw::ai
