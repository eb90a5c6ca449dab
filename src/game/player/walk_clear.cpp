#include "game/player/walk_clear.hpp"

#include <cmath>

#include "game/world/world.hpp"

namespace gw::player {

namespace {
// Points this far apart in height or more are on different floors.
constexpr float MAX_CLIMB = 1.5f;
// Below each point, first near its top, then lower down.
constexpr float UPPER_DROP = -0.1f, LOWER_DROP = -0.75f;
// The solid surfaces a walker collides with.
constexpr std::uint32_t WALK_FLAGS = 12;

bool clear_at(const world::World& world, const Vec3& a, const Vec3& b, float drop) {
    const Vec3 from{a.x, a.y + drop, a.z}, to{b.x, b.y + drop, b.z};
    return world.segment_clear(from, to, WALK_FLAGS, {}, false);
}
}  // namespace

bool walk_clear_between(const world::World& world, const Vec3& a, const Vec3& b) {
    // Written as "not below" so that a NaN height is never clear.
    if (!(std::fabs(b.y - a.y) < MAX_CLIMB)) return false;
    return clear_at(world, a, b, UPPER_DROP) && clear_at(world, a, b, LOWER_DROP);
}

}  // namespace gw::player
