// Distances and capsule tests of points, segments and triangles, for the
// triangle lists that level objects keep for themselves (trigger volumes, hurt
// zones, keyed-path objects, ladders) rather than the world's meshes.
//
// Single precision throughout, operations in the order written in the .cpp,
// nothing allocated.
#pragma once

#include <optional>
#include <span>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {

// The distance from `p` to the closed triangle. A triangle of (nearly) no
// area is measured by its three edges.
float point_triangle_distance(const Vec3& p, const Triangle& triangle);

// The distance between the closest points of segments p1 -> q1 and p2 -> q2.
float segment_segment_distance(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2);

// The smallest fraction along `from` -> `to` at which the segment crosses a
// triangle of the run, from either side (bounds inclusive), or none. Of equal
// fractions the first triangle's stands; the fraction is the same either way.
std::optional<float> segment_hits_triangles(std::span<const Triangle> triangles, const Vec3& from, const Vec3& to);

// Whether a capsule with axis `from` -> `to` and `radius` meets any triangle
// of the list: the axis crosses it, or it lies within the radius of the axis.
// "Touches" counts a distance equal to the radius; "overlaps" needs it
// strictly below. An empty list meets nothing.
bool capsule_touches_triangles(const Vec3& from, const Vec3& to, float radius, std::span<const Triangle> triangles);
bool capsule_overlaps_triangles(const Vec3& from, const Vec3& to, float radius, std::span<const Triangle> triangles);

// Whether a sphere of `radius` moved from `from` to `to` touches the triangle
// from the front side of its plane n . X + d = 0: the swept capsule touches
// the triangle and the start lies on or in front of the plane. A start behind
// the plane is a sphere leaving through the back, which a one-sided volume
// face does not notice.
bool sphere_path_hits_triangle(const Vec3& from, const Vec3& to, float radius, const Triangle& triangle,
                               const Vec3& normal, float d);

struct PlaneCrossing {
    bool near = false;  // the crossing point lies strictly within the radius of the triangle
    Vec3 point;         // the crossing point, clamped to the segment
};

// Where the segment `p0` -> `p1` crosses the plane n . X + d = 0 (n of unit
// length, the plane of `triangle`), and whether that point is near the
// triangle. A segment running along the plane is taken at its point nearest
// the triangle's centroid; a segment of no length stays at `p0`. A crossing
// point behind the plane, or one in the far half of a segment leaving along
// the normal (or the near half of one arriving against it), is not near.
PlaneCrossing segment_crossing_near_triangle(const Vec3& p0, const Vec3& p1, float radius, const Triangle& triangle,
                                             const Vec3& normal, float offset);

}  // namespace gw::world
