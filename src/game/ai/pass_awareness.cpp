// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

void world_objects_phase(Drones& /*d*/, const TickArgs& /*a*/) {}

void monitor_step(Drones& /*d*/, const TickArgs& /*a*/) {}

}  // namespace gw::ai
