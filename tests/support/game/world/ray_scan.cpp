/*
 * Tests a segment against every triangle in turn, without any tree, to give plain reference
 * answers. The three scans share the same steps: reject faces not met from the front, solve for
 * the two edge weights, then for the fraction along the segment. They differ in what they keep:
 * scan_ray the nearest blocker and the passable hits before it, scan_first_hit the first match in
 * list order, scan_sweep the nearest hit of any material. Nothing is shared between calls.
 */
#include "support/game/world/ray_scan.hpp"

#include <algorithm>
#include <cmath>

namespace gw::test {
namespace {

// An absolute limit on det, which equals -(n · d) up to rounding. It therefore depends on triangle
// size and segment length as well as on the angle between them.
constexpr float DET_EPSILON = 1e-12f;
constexpr float NORMAL_LENGTH_FLOOR = 1e-12f;

Vec3 sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The grouping matters: float addition is not associative, so another order could change the last
// bit of a result.
float dot(Vec3 a, Vec3 b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }

}  // namespace

std::vector<ScanTriangle> scan_triangles(std::span<const KitTriangle> triangles, std::uint8_t pass_mark) {
    std::vector<ScanTriangle> out;
    out.reserve(triangles.size());
    for (const KitTriangle& t : triangles) out.push_back({t.corners, t.material, pass_mark});
    return out;
}

ScanResult scan_ray(std::span<const ScanTriangle> triangles, Vec3 start, Vec3 end, ScanOptions options) {
    ScanResult out;
    const Vec3 d = sub(end, start);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const ScanTriangle& tri = triangles[i];
        const Vec3 a = tri.corners[0];
        const Vec3 e1 = sub(tri.corners[1], a), e2 = sub(tri.corners[2], a);
        const Vec3 n = cross(e1, e2);
        // Skips back faces and edge-on triangles, so det is positive below, apart from rounding.
        if (dot(n, d) >= 0) continue;
        const Vec3 p = cross(d, e2);
        const float det = dot(e1, p);
        if (std::fabs(det) < DET_EPSILON) continue;
        const Vec3 s = sub(start, a);
        // Divides by det each time, while the other two scans multiply by its reciprocal. The two
        // can round differently, so swapping one for the other may change results.
        const float u = dot(s, p) / det;
        // The negated form also rejects NaN.
        if (!(u >= 0 && u <= 1)) continue;
        const Vec3 q = cross(s, e1);
        const float w = dot(d, q) / det;
        // u and w are the weights along e1 and e2. u = 0.7 with w = 0.4 sums to 1.1, beyond the
        // third edge.
        if (w < 0 || u + w > 1) continue;
        const float t = dot(e2, q) / det;
        if (!(t >= 0 && t <= 1)) continue;

        // Material 0x50 has the 0x40 bit and class 0x50 & 0x3F = 16, so either option lets it
        // pass.
        const bool pass = (options.pass_marked && (tri.pass_mark != 0 || (tri.material & 0x40) != 0)) ||
                          (options.pass_class16 && (tri.material & 0x3F) == 16);
        if (pass) {
            // Only an early exit: a closer blocker may still follow, so the list is filtered again
            // after the loop.
            if (out.nearest && *out.nearest <= t) continue;
            const float length = std::max(std::sqrt(dot(n, n)), NORMAL_LENGTH_FLOOR);
            out.hits.push_back({i, t, {n.x / length, n.y / length, n.z / length}, tri.material});
        } else if (!out.nearest || t < *out.nearest) {
            // The comparison is strict, so among equal fractions the earliest triangle stays.
            out.nearest = t;
            out.nearest_triangle = i;
        }
    }
    // A passable hit at 0.5 recorded before a blocker at 0.3 turned up is removed here, as is one
    // level with the blocker.
    if (out.nearest) std::erase_if(out.hits, [&](const ScanHit& h) { return !(h.fraction < *out.nearest); });
    // A stable sort leaves hits with equal fractions in list order.
    std::stable_sort(out.hits.begin(), out.hits.end(),
                     [](const ScanHit& x, const ScanHit& y) { return x.fraction < y.fraction; });
    return out;
}

std::optional<std::size_t> scan_first_hit(std::span<const ScanTriangle> triangles, Vec3 from, Vec3 to,
                                          bool skip_marked, bool skip_class_16) {
    const Vec3 d = sub(to, from);
    // The result depends on list order, not distance: if triangle 0 is hit at 0.9 and triangle 5
    // at 0.2, it returns 0.
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const ScanTriangle& tri = triangles[i];
        if (skip_marked && (tri.pass_mark != 0 || (tri.material & 0x40) != 0)) continue;
        if (skip_class_16 && (tri.material & 0x3F) == 16) continue;
        const Vec3 a = tri.corners[0];
        const Vec3 e1 = sub(tri.corners[1], a), e2 = sub(tri.corners[2], a);
        if (dot(cross(e1, e2), d) >= 0) continue;
        const Vec3 p = cross(d, e2);
        const float det = dot(e1, p);
        if (std::fabs(det) < DET_EPSILON) continue;
        const float inv = 1 / det;
        const Vec3 s = sub(from, a);
        const float u = dot(s, p) * inv;
        if (!(u >= 0 && u <= 1)) continue;
        const Vec3 q = cross(s, e1);
        const float v = dot(d, q) * inv;
        if (v < 0 || u + v > 1) continue;
        const float t = dot(e2, q) * inv;
        if (t >= 0 && t <= 1) return i;
    }
    return std::nullopt;
}

// Pass marks and surface classes are ignored here; the material is only reported.
std::optional<ScanHit> scan_sweep(std::span<const ScanTriangle> triangles, Vec3 start, Vec3 end) {
    std::optional<ScanHit> best;
    const Vec3 d = sub(end, start);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const ScanTriangle& tri = triangles[i];
        const Vec3 a = tri.corners[0];
        const Vec3 e1 = sub(tri.corners[1], a), e2 = sub(tri.corners[2], a);
        const Vec3 n = cross(e1, e2);
        if (dot(n, d) >= 0) continue;
        const Vec3 p = cross(d, e2);
        const float det = dot(e1, p);
        if (std::fabs(det) < DET_EPSILON) continue;
        const float inv = 1.0f / det;
        const Vec3 s = sub(start, a);
        const float u = dot(s, p) * inv;
        if (!(u >= 0 && u <= 1)) continue;
        const Vec3 q = cross(s, e1);
        const float v = dot(d, q) * inv;
        if (v < 0 || u + v > 1) continue;
        const float t = dot(e2, q) * inv;
        if (!(t >= 0 && t <= 1)) continue;
        if (best && !(t < best->fraction)) continue;
        // The floor keeps the division finite when the squared length underflows to zero.
        const float length = std::max(std::sqrt(dot(n, n)), NORMAL_LENGTH_FLOOR);
        best = ScanHit{i, t, {n.x / length, n.y / length, n.z / length}, tri.material};
    }
    return best;
}

}  // namespace gw::test
