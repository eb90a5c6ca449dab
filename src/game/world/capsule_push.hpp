// Pushing a capsule out of the triangles it overlaps, one triangle at a time,
// with the diagnostic switches that change or report each push.
#pragma once

#include <cstdint>
#include <string>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"
#include "game/world/object_queries.hpp"

namespace gw::world {

// Pushes the capsule out of one triangle: moves A, B and the accumulator,
// and sets the floor flags on a floor contact. A contact within the radius of
// `reference` is pushed along the line from it. True when the triangle
// touched the capsule.
bool capsule_push_triangle(const Triangle& triangle, std::uint8_t material, CapsuleState& capsule, bool wall_skip,
                           const Vec3& reference);

// The GW_CAPS_LOG line of one push (without its line end): the triangle's
// centroid, the closest point q, the axis point p, the distance, the push, the
// unit normal, whether q lies on the boundary, and A and B before the push.
std::string capsule_push_log_line(const Vec3& centroid, const Vec3& q, const Vec3& p, float distance, const Vec3& push,
                                  const Vec3& normal, bool edge, const Vec3& top, const Vec3& bottom);

}  // namespace gw::world
