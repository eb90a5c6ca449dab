// The fighting guard's decisions: keep aiming, move, take cover, throw a
// grenade, change fire stance, side-step, roll or dive out of the line of
// fire. Each routine answers the state to change to (0: none) or requests an
// animation itself. The number and order of random draws is part of the
// behaviour: every draw is made in one place below.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::world {
class World;
}

namespace gw::ai {

// The decision of the aiming states (0x58, 0x5A, 0x5C, 0x5E, 0x68, 0x70 and
// the other crouch-gate states).
DroneState drone_aim_gate(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState state);
// Turns toward the player and asks for the standing aim or state 0x21.
void drone_turn_to_player(objects::Drone& guard, const TickRefs& refs);
// Acts on the route planner's status code.
DroneState drone_route_outcome(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint8_t code, bool entering);
// True when the guard should throw a grenade now (one draw when it has grenades).
bool drone_choose_grenade(objects::Drone& guard, const TickRefs& refs, Rng& rng);
// A side move or a change of fire stance; 0 for none.
DroneState drone_pick_fire_move(objects::Drone& guard, const TickRefs& refs, Rng& rng);
// A sideways move of length `dist` to one side, then the other.
DroneState drone_try_side_move(const TickRefs& refs, objects::Drone& guard, Rng& rng, float dist,
                               DroneState positive_state, DroneState negative_state, std::uint16_t positive_anim,
                               std::uint16_t negative_anim);
// Rolls out of the line of fire when shot at; requests the state itself.
DroneState drone_evade_fire(objects::Drone& guard, const TickRefs& refs, Rng& rng);
// Whether a roll of signed length `d` is clear.
bool drone_roll_clear(const TickRefs& refs, const objects::Drone& guard, float d);
// The reaction of the close-quarter state 0xA7.
void drone_close_reaction(objects::Drone& guard, const TickRefs& refs, Rng& rng, bool entering);
// Whether the guard can step to a point given in its own frame (lateral,
// forward) with ground under it and nothing in the way.
bool drone_step_test(const objects::Drone& guard, const world::World& world, float lateral, float forward);
// Property 6, animation 4 and a 1.8 step back clear.
bool drone_can_back_off(const objects::Drone& guard, const TickRefs& refs);

}  // namespace gw::ai
