// Pass slots of the guard tick (see tick_passes.hpp); empty until their work is built.
#include "game/ai/tick_passes.hpp"

namespace gw::ai {

void trigger_calc(Drones& /*d*/, const TickArgs& /*a*/) {}

void apply_use_requests(Drones& /*d*/, const TickArgs& /*a*/) {}

void channel_snapshot(Drones& /*d*/, const TickArgs& /*a*/) {}

void copter_pass(Drones& /*d*/, const TickArgs& /*a*/) {}

void scripts_head(Drones& /*d*/, const TickArgs& /*a*/) {}

void after_scripts_head(Drones& /*d*/, const TickArgs& /*a*/) {}

void piece_sets_and_fragments(Drones& /*d*/, const TickArgs& /*a*/) {}

}  // namespace gw::ai
