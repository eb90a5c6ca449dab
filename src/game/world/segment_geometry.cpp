/*
 * Measures how near points and segments come to triangles, and builds the capsule and sphere tests
 * on those distances. The segment-to-segment distance is the base: the point-to-triangle distance
 * falls back on it with a zero-length segment, and the capsule tests combine both with a crossing
 * test. The sphere test puts a plane check in front of the inclusive capsule test, while the
 * plane-crossing query picks one point and measures only that. The fraction query works alone. No
 * state is kept between calls.
 */
#include "game/world/segment_geometry.hpp"

#include <cmath>
#include <limits>
#include <utility>

namespace gw::world {

namespace {

// The two capsule tests differ only in whether a distance equal to the radius
// counts.
template <class Within>
bool capsule_meets(const Vec3& from, const Vec3& to, std::span<const Triangle> triangles, Within within) {
    for (const Triangle& t : triangles) {
        // A long axis can pierce the middle of a large triangle with both ends and all three edges
        // farther off than the radius, so the distances below would miss it. Without a crossing,
        // the closest approach is at an end of the axis or on an edge, which those five distances
        // cover.
        if (segment_crosses_triangle(from, to, t)) return true;
        if (within(point_triangle_distance(from, t))) return true;
        if (within(point_triangle_distance(to, t))) return true;
        if (within(segment_segment_distance(from, to, t.a, t.b))) return true;
        if (within(segment_segment_distance(from, to, t.b, t.c))) return true;
        if (within(segment_segment_distance(from, to, t.c, t.a))) return true;
    }
    return false;
}

}  // namespace

float point_triangle_distance(const Vec3& p, const Triangle& triangle) {
    const Vec3& v0 = triangle.a;
    const Vec3& v1 = triangle.b;
    const Vec3& v2 = triangle.c;
    const Vec3 n = cross(sub(v1, v0), sub(v2, v0));
    const float t = dot(n, n);
    if (t > 1e-12f) {
        // The normal is not unit length, so this is the height divided by that length. With
        // corners (0,0,0), (2,0,0), (0,2,0) and p = (0.5,0.5,3), n is (0,0,4), t is 16 and a is
        // 0.75; the return gives sqrt(16 * 0.5625) = 3.
        const float a = dot(sub(p, v0), n) / t;
        const Vec3 projected = sub(p, scale(n, a));
        const bool inside = dot(cross(sub(v1, v0), sub(projected, v0)), n) >= 0.0f &&
                            dot(cross(sub(v2, v1), sub(projected, v1)), n) >= 0.0f &&
                            dot(cross(sub(v0, v2), sub(projected, v2)), n) >= 0.0f;
        if (inside) return std::sqrt(t * (a * a));
    }
    float best = std::numeric_limits<float>::infinity();
    for (const auto& [from, to] : {std::pair{v0, v1}, std::pair{v1, v2}, std::pair{v2, v0}}) {
        const float d = segment_segment_distance(p, p, from, to);
        if (d < best) best = d;
    }
    return best;
}

float segment_segment_distance(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2) {
    const Vec3 d1 = sub(q1, p1);
    const Vec3 d2 = sub(q2, p2);
    const Vec3 r = sub(p1, p2);
    const float a = dot(d1, d1);
    const float e = dot(d2, d2);
    const float f = dot(d2, r);
    float s = 0.0f, t = 0.0f;
    if (a <= 1e-12f) {
        // The first segment is a point here, so s stays 0. If the second is a point too, t also
        // stays 0 and the result is the distance between the two starts.
        if (!(e <= 1e-12f)) t = clamp01(f / e);
    } else {
        const float c = dot(d1, r);
        s = clamp01(-c / a);
        if (e > 1e-12f) {
            const float b = dot(d1, d2);
            const float den = a * e - b * b;
            // The denominator vanishes for parallel segments; any s serves on the lines then, so 0
            // is taken and the clamping of t below corrects it.
            const float s_line = den > 1e-12f ? clamp01((b * f - c * e) / den) : 0.0f;
            t = (b * s_line + f) / e;
            if (t < 0.0f) {
                t = 0.0f;  // s keeps the clamped projection of the second start
            } else if (t > 1.0f) {
                t = 1.0f;
                // With t pinned to the second segment's end, the best s is that end's projection
                // on the first segment; s_line belonged to the unclamped t.
                s = clamp01((b - c) / a);
            } else {
                s = s_line;
            }
        }
    }
    return length(sub(add(p1, scale(d1, s)), add(p2, scale(d2, t))));
}

std::optional<float> segment_hits_triangles(std::span<const Triangle> triangles, const Vec3& from, const Vec3& to) {
    // Divides by the determinant, where the sweeps multiply by its reciprocal:
    // the two can differ in the last bit and each keeps its own form.
    const Vec3 d = sub(to, from);
    std::optional<float> best;
    for (const Triangle& tri : triangles) {
        const Vec3 e1 = sub(tri.b, tri.a);
        const Vec3 e2 = sub(tri.c, tri.a);
        const Vec3 p = cross(d, e2);
        const float det = dot(e1, p);
        // A determinant near zero means the segment lies parallel to the triangle or one of them
        // is degenerate. Its sign is ignored, which lets hits from both sides through.
        if (std::fabs(det) < 1e-12f) continue;
        const Vec3 t_vec = sub(from, tri.a);
        const float u = dot(t_vec, p) / det;
        if (!(u >= 0.0f && u <= 1.0f)) continue;
        const Vec3 q = cross(t_vec, e1);
        const float v = dot(d, q) / det;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float t = dot(e2, q) / det;
        if (!(t >= 0.0f && t <= 1.0f)) continue;
        if (!best || t < *best) best = t;
    }
    return best;
}

bool capsule_touches_triangles(const Vec3& from, const Vec3& to, float radius, std::span<const Triangle> triangles) {
    return capsule_meets(from, to, triangles, [radius](float d) { return radius >= d; });
}

bool capsule_overlaps_triangles(const Vec3& from, const Vec3& to, float radius, std::span<const Triangle> triangles) {
    return capsule_meets(from, to, triangles, [radius](float d) { return radius > d; });
}

bool sphere_path_hits_triangle(const Vec3& from, const Vec3& to, float radius, const Triangle& triangle,
                               const Vec3& normal, float d) {
    if (!(dot(normal, from) + d >= 0.0f)) return false;
    return capsule_touches_triangles(from, to, radius, std::span<const Triangle>(&triangle, 1));
}

PlaneCrossing segment_crossing_near_triangle(const Vec3& p0, const Vec3& p1, float radius, const Triangle& triangle,
                                             const Vec3& normal, float offset) {
    // Within this of parallel the plane parameter is meaningless, and a
    // segment this close to the normal counts as running along it.
    constexpr float ALONG_PLANE = 1.78e-4f;
    constexpr float ALONG_NORMAL = 0.99987f;
    const Vec3 l = sub(p1, p0);
    const float k = dot(normal, l);
    PlaneCrossing out{false, p0};
    float s = 0.0f;
    const float length2 = dot(l, l);
    // Only a segment with no usable length skips this block, which keeps the division by length2
    // below away from zero.
    if (!(std::fabs(k) <= ALONG_PLANE && length2 <= 1e-20f)) {
        float u = 0.0f;
        if (std::fabs(k) <= ALONG_PLANE) {
            const Vec3 centroid{((triangle.a.x + triangle.b.x) + triangle.c.x) / 3.0f,
                                ((triangle.a.y + triangle.b.y) + triangle.c.y) / 3.0f,
                                ((triangle.a.z + triangle.b.z) + triangle.c.z) / 3.0f};
            u = dot(sub(centroid, p0), l) / length2;
        } else {
            // From height 3 to height -1, k is -4 and u is 0.75. From 3 to 1, u is 1.5 and clamps
            // to the far end, which is still off the plane.
            u = -(dot(normal, p0) + offset) / k;
        }
        s = clamp01(u);
        out.point = add(p0, scale(l, s));
        if (k > ALONG_NORMAL && s > 0.5f) return out;
    }
    if (k < -ALONG_NORMAL && s < 0.5f) return out;
    if (dot(normal, out.point) + offset < 0.0f) return out;
    out.near = radius > point_triangle_distance(out.point, triangle);
    return out;
}

}  // namespace gw::world
