// Whether a guard has an opponent to attack: the reaction time a sighting must
// last, the attack decision, the "noticed an armed player" test of the idle
// states, and the watching state 0x31 that turns that into an alert.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

// Ticks that a sighting must last on that level.
std::uint32_t reaction_time(const objects::Drone& guard, std::uint32_t level);

// True when the guard should attack now; the first true answer sets `engaged`.
bool look_for_opponent(objects::Drone& guard, const TickRefs& refs);

// The guard has noticed an armed player.
bool alerted(const objects::Drone& guard, const DroneTypes& types, std::uint32_t level);

// The handler of state 0x31: 2 for another state, 1 for a handled message,
// 0 for one it does not take.
std::uint8_t drone_state_watch(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now,
                               DroneState state, DroneMsg message);

}  // namespace gw::ai
