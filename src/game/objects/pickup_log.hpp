// The GW_PICKUPLOG switch as one pass over the pick-ups sees it, and the take
// test that writes its lines under it.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"
#include "game/objects/pickups.hpp"

namespace gw::ai {

// Read at the first line the pass may write and kept until the pass ends, so a
// pass reads the environment at most once, while a switch set between passes
// still counts from the next one.
class PickupLog {
public:
    bool on();

private:
    std::int8_t state_ = -1;  // -1: not read yet
};

// `pickup_take_test` with the switch as `log` holds it.
bool pickup_take_test(const Pickup& pickup, const world::World& world, std::uint64_t ignore_mode,
                      std::uint64_t ignore_object, Vec3 taker, Vec3 from, PickupLog& log);

}  // namespace gw::ai
