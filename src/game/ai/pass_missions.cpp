// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

void missions_and_environment(Drones& /*d*/, const TickArgs& /*a*/) {}

void panel_brightness(Drones& /*d*/, const TickArgs& /*a*/) {}

void scripted_objects_pass(Drones& /*d*/, const TickArgs& /*a*/) {}

}  // namespace gw::ai
