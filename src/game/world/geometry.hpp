// The primitive geometry of the collision world: triangles, boxes, the padded
// segment-box slab test, the two-sided segment-triangle tests and the closest
// point of a triangle.
//
// Everything is single precision with the operations in the order written
// here; the build forbids contraction into fused multiply-adds, so every
// machine gets the same bits.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "core/console_math.hpp"

namespace gw::world {

// The front side is the side toward which (b - a) x (c - a) points.
struct Triangle {
    Vec3 a, b, c;
};

inline Vec3 sub(Vec3 p, Vec3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
inline Vec3 add(Vec3 p, Vec3 q) { return {p.x + q.x, p.y + q.y, p.z + q.z}; }
inline Vec3 scale(Vec3 p, float s) { return {p.x * s, p.y * s, p.z * s}; }
inline float dot(Vec3 p, Vec3 q) { return (p.x * q.x + p.y * q.y) + p.z * q.z; }
inline Vec3 cross(Vec3 p, Vec3 q) {
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}
inline float length(Vec3 v) { return std::sqrt(dot(v, v)); }
// s limited to [0, 1]; a NaN passes through.
inline float clamp01(float s) { return s < 0.0f ? 0.0f : s > 1.0f ? 1.0f : s; }
// The smaller and the larger of two bounds, where a NaN on one side yields
// the other side, so a NaN candidate never replaces a bound (std::min and
// std::max would keep or take the NaN depending on the argument order).
inline float min_number(float a, float b) {
    if (a != a) return b;
    if (b != b) return a;
    return b < a ? b : a;
}
inline float max_number(float a, float b) {
    if (a != a) return b;
    if (b != b) return a;
    return b > a ? b : a;
}

inline float axis_of(const Vec3& p, std::size_t axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// A box with every coordinate finite and no maximum below its minimum.
bool box_valid(const Vec3& min, const Vec3& max);
// Lowers the low corner and raises the high corner to take in `p`; a NaN
// coordinate is passed over, so an axis of only NaN stays +inf / -inf (invalid).
inline void widen_box(Vec3& min, Vec3& max, const Vec3& p) {
    if (p.x < min.x) min.x = p.x;
    if (p.y < min.y) min.y = p.y;
    if (p.z < min.z) min.z = p.z;
    if (p.x > max.x) max.x = p.x;
    if (p.y > max.y) max.y = p.y;
    if (p.z > max.z) max.z = p.z;
}
// The box that holds nothing yet: +infinity low corner, -infinity high corner.
inline Vec3 empty_box_min() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {inf, inf, inf};
}
inline Vec3 empty_box_max() {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return {-inf, -inf, -inf};
}

// Query box q and box b overlap unless they are apart on some axis; touching
// boxes overlap and no margin is added.
bool boxes_overlap(const Vec3& q_min, const Vec3& q_max, const Vec3& b_min, const Vec3& b_max);

// The padded slab test of the segment from + t * direction, t in [0, 1],
// against the box grown by 0.001 on every side.
bool segment_overlaps_box(const Vec3& from, const Vec3& direction, const Vec3& min, const Vec3& max);

// The same test prepared for many boxes: the reciprocal of each direction
// component is formed once, exactly as segment_overlaps_box forms it, so the
// answers are the same bit for bit.
class SegmentSlab {
public:
    SegmentSlab(const Vec3& from, const Vec3& direction);
    bool overlaps(const Vec3& min, const Vec3& max) const {
        constexpr float PAD = 0.001f;
        float t_near = 0.0f, t_far = 1.0f;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            const float p = start_[axis];
            const float lo = axis_of(min, axis) - PAD;
            const float hi = axis_of(max, axis) + PAD;
            if (flat_[axis]) {
                if (lo > p || hi < p) return false;
                continue;
            }
            const float t1 = (lo - p) * reciprocal_[axis];
            const float t2 = (hi - p) * reciprocal_[axis];
            t_near = max_number(t_near, min_number(t1, t2));
            t_far = min_number(t_far, max_number(t1, t2));
            if (t_near > t_far) return false;
        }
        return true;
    }

private:
    std::array<float, 3> start_{}, reciprocal_{};
    std::array<bool, 3> flat_{};  // |direction| below 1e-12 on that axis
};

// Two-sided crossing tests (either face counts).
bool segment_crosses_triangle(const Vec3& from, const Vec3& to, const Triangle& triangle);
// The same with u and v allowed down to -1e-9, so a segment through a shared
// edge of two triangles is not lost between them.
bool segment_crosses_triangle_loose(const Vec3& direction, const Vec3& from, const Triangle& triangle);

struct ClosestPoint {
    Vec3 point;
    bool on_boundary = false;  // false only for a point inside the face
};
ClosestPoint closest_point_on_triangle(const Vec3& p, const Triangle& triangle);

}  // namespace gw::world
