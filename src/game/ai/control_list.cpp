// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

void build_control_list(Drones& /*d*/, const TickArgs& /*a*/) {}

void control_loop_open(Drones& /*d*/, const TickArgs& /*a*/) {}

void control_step(Drones& /*d*/, const TickArgs& /*a*/, const ControlEntry& /*e*/) {}

void control_loop_close(Drones& /*d*/, const TickArgs& /*a*/) {}

}  // namespace gw::ai
