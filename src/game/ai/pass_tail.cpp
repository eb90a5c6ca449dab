// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

void door_pass(Drones& /*d*/, const TickArgs& /*a*/) {}

void bullet_trace_pass(Drones& /*d*/, const TickArgs& /*a*/) {}

void blast_pass(Drones& /*d*/, const TickArgs& /*a*/) {}

}  // namespace gw::ai
