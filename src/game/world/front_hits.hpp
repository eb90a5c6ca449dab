// The one-sided segment-triangle test run over a node's triangles four at a
// time, in either of the world's two arithmetic forms: dividing by the
// determinant (the ray cast and the segment test) or multiplying by its
// reciprocal (the sweeps and the node test of the collision tables).
//
// Every lane forms the very operations of the scalar test in the same order
// (vector arithmetic rounds each lane as the scalar instruction does, and
// nothing is contracted), so the hits and their fractions are the same bits.
// The lanes form their quantities and decide once per stage: the same values
// and comparisons as testing after each step (a value a failed step would not
// have formed decides nothing), without a hard-to-predict branch per step.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/float_lanes.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {

enum class HitForm { Divide, Reciprocal };

// Four triangles' corners, one coordinate per vector and one triangle per lane.
struct TriangleLanes {
    Lanes ax, ay, az, bx, by, bz, cx, cy, cz;
};

// Reads four consecutive triangles as twelve 16-byte loads, each inside its
// own triangle (its corner a and b.x, its corner b and c.x, and b.z with its
// corner c), and turns them into lanes with shuffles: a third of the loads
// and fewer shuffles than reading the 36 numbers one at a time. Only the
// places of the numbers change, never their bits.
inline TriangleLanes triangle_lanes(const Triangle* t) {
    static_assert(sizeof(Triangle) == 36 && offsetof(Triangle, b) == 12 && offsetof(Triangle, c) == 24);
    const char* const bytes = reinterpret_cast<const char*>(t);
    Lanes lo[4], mid[4], hi[4];  // per triangle: (ax ay az bx), (bx by bz cx), (bz cx cy cz)
    for (std::size_t k = 0; k < 4; ++k) {
        std::memcpy(&lo[k], bytes + 36 * k, sizeof(Lanes));
        std::memcpy(&mid[k], bytes + 36 * k + 12, sizeof(Lanes));
        std::memcpy(&hi[k], bytes + 36 * k + 20, sizeof(Lanes));
    }
    // Lanes 0..2 of `lo` and `mid`, lanes 1..3 of `hi`.
    const LaneColumns a = transpose(lo[0], lo[1], lo[2], lo[3]);
    const LaneColumns b = transpose(mid[0], mid[1], mid[2], mid[3]);
    const LaneColumns c = transpose(hi[0], hi[1], hi[2], hi[3]);
    return {a.c0, a.c1, a.c2, b.c0, b.c1, b.c2, c.c1, c.c2, c.c3};
}

// The scalar test: the fraction t of a front face the segment from `start`
// along `d` meets, or none (a back face, an edge-on triangle, a segment in the
// triangle's plane or one that misses). Bounds on u, v and t are inclusive.
template <HitForm Form>
inline std::optional<float> front_hit(const Vec3& start, const Vec3& d, const Triangle& triangle) {
    const Vec3 e1 = sub(triangle.b, triangle.a);
    const Vec3 e2 = sub(triangle.c, triangle.a);
    const float facing = dot(cross(e1, e2), d);
    const Vec3 p = cross(d, e2);
    const float det = dot(e1, p);
    const Vec3 s = sub(start, triangle.a);
    const Vec3 q = cross(s, e1);
    float u = 0, w = 0, t = 0;
    if constexpr (Form == HitForm::Divide) {
        u = dot(s, p) / det;
        w = dot(d, q) / det;
        t = dot(e2, q) / det;
    } else {
        const float inv = 1.0f / det;
        u = dot(s, p) * inv;
        w = dot(d, q) * inv;
        t = dot(e2, q) * inv;
    }
    const bool hit = !(facing >= 0.0f) & !(std::fabs(det) < 1e-12f) & (u >= 0.0f) & (u <= 1.0f) & !(w < 0.0f) &
                     !(u + w > 1.0f) & (t >= 0.0f) & (t <= 1.0f);
    if (!hit) return std::nullopt;
    return t;
}

// Calls found(i, t) for each triangle first .. end - 1 that the segment hits
// from the front, in ascending order, until `found` returns true; returns
// whether it did.
template <HitForm Form, class Found>
bool front_hits_until(const std::vector<Triangle>& triangles, std::uint64_t first, std::uint64_t end, const Vec3& start,
                      const Vec3& d, Found&& found) {
    const Lanes dx = {d.x, d.x, d.x, d.x}, dy = {d.y, d.y, d.y, d.y}, dz = {d.z, d.z, d.z, d.z};
    const Lanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    const Lanes flat = {1e-12f, 1e-12f, 1e-12f, 1e-12f};
    std::uint64_t i = first;
    for (; i + 4 <= end; i += 4) {
        const TriangleLanes v = triangle_lanes(&triangles[i]);
        const Lanes ax = v.ax, ay = v.ay, az = v.az;
        const Lanes e1x = v.bx - ax, e1y = v.by - ay, e1z = v.bz - az;
        const Lanes e2x = v.cx - ax, e2y = v.cy - ay, e2z = v.cz - az;
        const Lanes px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
        const Lanes det = (e1x * px + e1y * py) + e1z * pz;
        const Lanes sx = start.x - ax, sy = start.y - ay, sz = start.z - az;
        // Most triangles fail by u; the rest of the test waits until a lane passes it.
        Lanes inv{};
        Lanes u;
        if constexpr (Form == HitForm::Divide) {
            u = ((sx * px + sy * py) + sz * pz) / det;
        } else {
            inv = one / det;
            u = ((sx * px + sy * py) + sz * pz) * inv;
        }
        // The facing test waits as well: it is pure, and a lane that fails by
        // u or by an edge-on determinant fails whatever it says.
        const LaneMasks early = ~((det < flat) & (det > -flat)) & (u >= zero) & (u <= one);
        if (lane_bits(early) == 0) continue;
        const Lanes nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        const Lanes facing = (nx * dx + ny * dy) + nz * dz;
        const Lanes qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
        Lanes w, f;
        if constexpr (Form == HitForm::Divide) {
            w = ((dx * qx + dy * qy) + dz * qz) / det;
            f = ((e2x * qx + e2y * qy) + e2z * qz) / det;
        } else {
            w = ((dx * qx + dy * qy) + dz * qz) * inv;
            f = ((e2x * qx + e2y * qy) + e2z * qz) * inv;
        }
        const LaneMasks hit = early & ~(facing >= zero) & ~(w < zero) & ~(u + w > one) & (f >= zero) & (f <= one);
        // The hit lanes in ascending order.
        for (unsigned bits = lane_bits(hit); bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            if (found(i + static_cast<std::uint64_t>(k), f[k])) return true;
        }
    }
    for (; i < end; ++i)
        if (const std::optional<float> f = front_hit<Form>(start, d, triangles[i]))
            if (found(i, *f)) return true;
    return false;
}

// The same over every hit.
template <HitForm Form, class Found>
void front_hits(const std::vector<Triangle>& triangles, std::uint64_t first, std::uint64_t end, const Vec3& start,
                const Vec3& d, Found&& found) {
    front_hits_until<Form>(triangles, first, end, start, d, [&](std::uint64_t i, float t) {
        found(i, t);
        return false;
    });
}

}  // namespace gw::world
