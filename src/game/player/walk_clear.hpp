// Whether a bot may walk straight from one point to another: nothing in the
// way at knee height nor at chest height, and not too steep a climb. The
// bots' route planning asks it between route points.
#pragma once

#include "core/console_math.hpp"

namespace gw::world {
class World;
}

namespace gw::player {

bool walk_clear_between(const world::World& world, const Vec3& a, const Vec3& b);

}  // namespace gw::player
