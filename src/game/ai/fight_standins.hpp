// Neutral forms of three fighting-state routines, used until the fighting
// states bring their own: no alert state, the burst started as the fire control
// does it, and a player always in reach.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states.hpp"
#include "game/ai/tick.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

inline DroneState go_alert(objects::Drone&, const TickRefs&, Rng&, std::uint32_t) { return 0; }

inline void ensure_burst(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now) {
    if (guard.aim_ready == 1 && guard.burst_done == 0) return;
    if (guard.aim_ready == 0) start_burst(guard, refs.weapons, rng, now);
    guard.aim_ready = 1;
    guard.burst_done = 0;
}

inline bool cannot_reach_player(const objects::Drone&, const TickRefs&) { return false; }

}  // namespace gw::ai
