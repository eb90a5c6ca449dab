// The cover family (ambush 0x37 and 0x38, the run to cover 0x8C and the
// postures 0x93 to 0x9C) and the retreat family (0x86 back away, 0x87 cower,
// 0x88 after the retreat). Each answers 2 for a state that is not its own, 1
// when it took the message, 0 when not.
#pragma once

#include <cstdint>

#include "core/rng.hpp"
#include "game/ai/states/states.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::ai {

std::uint8_t cover_states(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s,
                          DroneMsg m);
std::uint8_t retreat_states(objects::Drone& guard, const TickRefs& refs, std::uint32_t now, DroneState s, DroneMsg m);

}  // namespace gw::ai
