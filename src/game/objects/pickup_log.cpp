/*
 * Looks up the switch on the first call, then answers from `state_`.
 */
#include "game/objects/pickup_log.hpp"

#include "core/switches.hpp"

namespace gw::ai {

bool PickupLog::on() {
    if (state_ < 0) state_ = switch_present("GW_PICKUPLOG") ? 1 : 0;
    return state_ != 0;
}

}  // namespace gw::ai
