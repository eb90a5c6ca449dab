// The alerted and fighting states (0x56 to 0x7A) and the small routines that
// they share with the reactions, the cover family and the other alert states:
// the fire control, the reach tests, the start of a fight, going alert, the
// ease onto a cover slot, the stun count and the flinch return table.
#pragma once

#include <cstdint>
#include <optional>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// Levels on which a reaction sends an engaged guard back to its patrol.
inline constexpr std::uint32_t LEVEL_RESET_A = 0x7000009;
inline constexpr std::uint32_t LEVEL_RESET_B = 0x700000A;

// The fire control: unless the guard is mid-burst (`aim_ready` set and
// `burst_done` clear), starts a burst when it was not aiming, then aims with
// the burst open. Does nothing while `anim_hold` is set.
void ensure_burst(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now);
// Close enough and allowed to strike instead of shooting.
bool player_in_reach(const objects::Drone& guard, const TickRefs& refs);
// Too far, unarmed and not close, turned away, or the line to the player blocked.
bool cannot_reach_player(const objects::Drone& guard, const TickRefs& refs);
// Starts the fight and answers the state to go to (0x3E or 0x3C).
DroneState start_fight(objects::Drone& guard, const TickRefs& refs, std::uint32_t now);
// Turns a calm guard alert; the state to request, 0 for none.
DroneState go_alert(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now);
// Moves x and z by k of the way onto `cover_slot`, snapping within 0.01.
void ease_to_slot(objects::Drone& guard, float k);
// A stun shot outside the stunned states: counts it and knocks the guard
// down once the count passes twice its health.
void stun_hit(objects::Drone& guard, std::uint32_t level_id);
// Where a bullet flinch returns to from the states that flinch (0: the state itself).
DroneState flinch_return(DroneState s);

// The reaction reset of the two levels that send engaged guards back to
// patrol, then `hit_return_state` = r.
void store_hit_return(objects::Drone& guard, DroneState r, std::uint32_t level_id);

// The code of states 0x56 to 0x7A; none when the state is not one of them.
std::optional<bool> fight_state_code(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                     DroneState s, DroneMsg m);

}  // namespace gw::ai
