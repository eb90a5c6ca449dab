/*
 * Answers whether segments meet boxes or triangles, and finds the triangle point nearest a query
 * point. The two crossing tests solve for the same u, v and fraction t and differ only in their
 * tolerances. The closest-point search rules out corners and edges in turn before it settles on
 * the face. Nothing is shared between calls, so they may come in any order.
 */
#include "game/world/geometry.hpp"

#include <cmath>

namespace gw::world {

bool box_valid(const Vec3& min, const Vec3& max) {
    // Finiteness has to be tested too: the negated comparisons alone would let a NaN through.
    // Equal corners pass, so a flat box is valid.
    return std::isfinite(min.x) && std::isfinite(min.y) && std::isfinite(min.z) && std::isfinite(max.x) &&
           std::isfinite(max.y) && std::isfinite(max.z) && !(max.x < min.x) && !(max.y < min.y) && !(max.z < min.z);
}

bool boxes_overlap(const Vec3& q_min, const Vec3& q_max, const Vec3& b_min, const Vec3& b_max) {
    // A NaN coordinate makes its comparisons false, so it never separates the boxes.
    return !(q_min.x > b_max.x || q_max.x < b_min.x || q_min.y > b_max.y || q_max.y < b_min.y ||
             q_min.z > b_max.z || q_max.z < b_min.z);
}

SegmentSlab::SegmentSlab(const Vec3& from, const Vec3& direction) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float d = axis_of(direction, axis);
        start_[axis] = axis_of(from, axis);
        flat_[axis] = std::fabs(d) < 1e-12f;
        // The 0 on a flat axis is never multiplied: overlaps() checks flat_ first.
        reciprocal_[axis] = flat_[axis] ? 0.0f : 1.0f / d;
    }
}

bool segment_overlaps_box(const Vec3& from, const Vec3& direction, const Vec3& min, const Vec3& max) {
    return SegmentSlab(from, direction).overlaps(min, max);
}

namespace {

// The two-sided test: the one-sided test without its facing test.
bool crosses(const Vec3& from, const Vec3& direction, const Triangle& tri) {
    const Vec3 e1 = sub(tri.b, tri.a);
    const Vec3 e2 = sub(tri.c, tri.a);
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const Vec3 t_vec = sub(from, tri.a);
    const float u = dot(t_vec, p) * inv;
    // Written as a negated range so that a NaN u is rejected.
    if (!(u >= 0.0f && u <= 1.0f)) return false;
    const Vec3 q = cross(t_vec, e1);
    const float v = dot(direction, q) * inv;
    if (!(v >= 0.0f) || u + v > 1.0f) return false;
    const float t = dot(e2, q) * inv;
    return t >= 0.0f && t <= 1.0f;
}

}  // namespace

bool segment_crosses_triangle(const Vec3& from, const Vec3& to, const Triangle& triangle) {
    return crosses(from, sub(to, from), triangle);
}

// The direction comes first here and is the whole offset from start to end, since t stops at 1.
bool segment_crosses_triangle_loose(const Vec3& direction, const Vec3& from, const Triangle& triangle) {
    const Vec3 e1 = sub(triangle.b, triangle.a);
    const Vec3 e2 = sub(triangle.c, triangle.a);
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    if (std::fabs(det) < 1e-12f) return false;
    const float inv = 1.0f / det;
    const Vec3 t_vec = sub(from, triangle.a);
    const float u = dot(t_vec, p) * inv;
    // u = -5e-10 passes here but fails the strict test; the upper bounds get no slack.
    if (!(u >= -1e-9f && u <= 1.0f)) return false;
    const Vec3 q = cross(t_vec, e1);
    const float v = dot(direction, q) * inv;
    if (!(v >= -1e-9f && v <= 1.0f) || u + v > 1.0f) return false;
    const float t = dot(e2, q) * inv;
    return t >= 0.0f && t <= 1.0f;
}

ClosestPoint closest_point_on_triangle(const Vec3& p, const Triangle& triangle) {
    const Vec3& a = triangle.a;
    const Vec3& b = triangle.b;
    const Vec3& c = triangle.c;
    const Vec3 ab = sub(b, a);
    const Vec3 ac = sub(c, a);
    const Vec3 ap = sub(p, a);
    const float d1 = dot(ab, ap);
    const float d2 = dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) return {a, true};

    const Vec3 bp = sub(p, b);
    const float d3 = dot(ab, bp);
    const float d4 = dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) return {b, true};

    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 is the squared length of ab. With a = (0,0,0), b = (4,0,0), c = (0,4,0) and p =
    // (1,-2,0), d1 = 4 and d3 = -12 give 4/16, so the point is (1,0,0).
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) return {add(a, scale(ab, d1 / (d1 - d3))), true};

    const Vec3 cp = sub(p, c);
    const float d5 = dot(ab, cp);
    const float d6 = dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) return {c, true};

    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) return {add(a, scale(ac, d2 / (d2 - d6))), true};

    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 >= 0.0f && d5 - d6 >= 0.0f) {
        // The two differences are p's projections on bc measured from b and from c.
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        return {add(b, scale(sub(c, b), w)), true};
    }

    // The earlier returns leave only the face. In the same triangle p = (1,1,2) gives va = 128 and
    // vb = vc = 64, so both weights are 0.25 and the point is (1,1,0).
    const float w = 1.0f / (va + vb + vc);
    return {add(add(a, scale(ab, vb * w)), scale(ac, vc * w)), false};
}

}  // namespace gw::world
