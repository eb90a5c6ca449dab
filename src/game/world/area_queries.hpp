// What lies near a point, rather than along a line: the front-face proximity
// test of a model's triangles. The world's own area queries (the cells near a
// capsule and the capsule retraction restricted to them) are members of
// `World` and live in area_queries.cpp.
#pragma once

#include <span>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {

// True when `p` lies in front of some non-degenerate triangle at a distance in
// (0, radius] from its plane and within `radius` of the triangle itself.
bool point_near_front_triangles(const Vec3& p, float radius, std::span<const Triangle> triangles);

}  // namespace gw::world
