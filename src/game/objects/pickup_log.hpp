// The GW_PICKUPLOG switch as one pass over the pick-ups sees it, and the take
// test that writes its lines under it.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"
#include "core/float_lanes.hpp"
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

// `Pickup::hold_point` (`pickup_point` with the rows 0, 1 and 2): `offset`
// through rows 0, 1 and 2 of `m` plus row 3, each column's sum
// ((m[0][j] * x + m[1][j] * y) + m[2][j] * z) + m[3][j] in that order, the
// columns at once. Here so that the pass's reach test, which runs for every
// pick-up on every tick, is inlined into it.
inline Vec3 hold_point_of(const Mat4& m, Vec3 offset) { return PointTransform(m)(offset); }

// The line half of the take test, for a hold point `h` within reach (`d2`
// its squared distance, `r` the reach): out of the reach test's way, since
// most pick-ups are out of reach.
bool take_line_clear(const Pickup& pickup, const world::World& world, std::uint64_t ignore_mode,
                     std::uint64_t ignore_object, Vec3 taker, Vec3 from, Vec3 h, float d2, float r, PickupLog& log);

// `pickup_take_test` with the switch as `log` holds it.
inline bool pickup_take_test(const Pickup& pickup, const world::World& world, std::uint64_t ignore_mode,
                             std::uint64_t ignore_object, Vec3 taker, Vec3 from, PickupLog& log) {
    const Vec3 h = hold_point_of(pickup.matrix, pickup.hold_offset);
    const float r = pickup.hold_radius + PICKUP_REACH_MARGIN;
    const Vec3 d{h.x - taker.x, h.y - taker.y, h.z - taker.z};
    const float d2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
    if (d2 >= r * r) [[likely]]
        return false;
    return take_line_clear(pickup, world, ignore_mode, ignore_object, taker, from, h, d2, r, log);
}

}  // namespace gw::ai
