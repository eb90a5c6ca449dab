// The death states (0x44, 0x46 to 0x49), the stun states (0x4D to 0x4F and
// 0x50 to 0x52) and the collapse states (0x42, 0x43, 0x53), with what a dying
// guard hands on: the death event and its death channel. Each handler answers
// 2 for a state that is not its own, 1 when it took the message, 0 when not.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// The mission event a dying guard raises when its properties ask for one.
void death_event_choice(objects::Drone& guard, const TickRefs& refs);
// Hands the guard's death channel on (a trigger channel, or for 99 the mission event of its team).
void deliver_death_channel(objects::Drone& guard);

// The stun factor of the weapon that last hit the guard, just below 18, 72, 6 or 36.
float stun_factor(const objects::Drone& guard);
// trunc((200 - stamina) x factor) with the product rounded toward zero; 0 when negative.
std::uint32_t stun_duration(std::uint8_t stamina, float factor);

std::uint8_t drone_state_death(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                               DroneMsg m);
std::uint8_t drone_state_stun_a(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                DroneMsg m);
std::uint8_t drone_state_stun_b(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                                DroneMsg m);
std::uint8_t drone_state_collapse(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                                  DroneState s, DroneMsg m);

}  // namespace gw::ai
