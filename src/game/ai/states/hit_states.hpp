// The hit reaction state 0x54, the dying state 0x45 and the short sequence
// 0x7B, 0x7C, 0x7D. The handler answers 2 for a state that is not its own, 1
// when it took the message, 0 when not.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

std::uint8_t drone_state_hit(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                             DroneMsg m);

}  // namespace gw::ai
