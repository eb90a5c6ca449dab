/*
 * Builds trigger placements, collision-only objects, probes and shot traces from plain arguments,
 * and measures how far a segment is from a triangle. The builders are thin: they fill in fixed
 * defaults and hand the rest to the object and collision kits. The distance code widens the float
 * corners to doubles first and does all its arithmetic there. It tests for a crossing of the
 * triangle's plane, then falls back on the nearest of the end points and edges.
 */
#include "support/game/objects/trigger_kit.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "support/game/world/collision_kit.hpp"
#include "support/game/objects/object_kit.hpp"

namespace gw::test {

namespace {

using D3 = std::array<double, 3>;
D3 d3(Vec3 v) { return {v.x, v.y, v.z}; }
D3 dsub(D3 a, D3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 dadd(D3 a, D3 b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
D3 dscale(D3 a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double ddot(D3 a, D3 b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
D3 dcross(D3 a, D3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
double dlen(D3 a) { return std::sqrt(ddot(a, a)); }

// The closest point of the triangle to p (by regions of the triangle).
D3 closest_on_triangle(D3 p, D3 a, D3 b, D3 c) {
    // Works by elimination: corners first, then edges, then the inside, so each test may rely on
    // the earlier regions having been ruled out. The dot products are projections of p, seen from
    // each corner, on the two edges leaving a.
    const D3 ab = dsub(b, a), ac = dsub(c, a), ap = dsub(p, a);
    const double d1 = ddot(ab, ap), d2 = ddot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    const D3 bp = dsub(p, b);
    const double d3v = ddot(ab, bp), d4 = ddot(ac, bp);
    if (d3v >= 0 && d4 <= d3v) return b;
    // vc, vb and va are the unscaled barycentric weights of c, b and a; a weight of zero or less
    // puts p on or beyond the opposite edge. With a = (0,0,0), b = (1,0,0), c = (0,1,0) and p =
    // (0.5,-1,0), vc is -1, d1 is 0.5 and d3v is -0.5, which gives (0.5,0,0).
    const double vc = d1 * d4 - d3v * d2;
    if (vc <= 0 && d1 >= 0 && d3v <= 0) return dadd(a, dscale(ab, d1 / (d1 - d3v)));
    const D3 cp = dsub(p, c);
    const double d5 = ddot(ab, cp), d6 = ddot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return dadd(a, dscale(ac, d2 / (d2 - d6)));
    const double va = d3v * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3v) >= 0 && (d5 - d6) >= 0)
        return dadd(b, dscale(dsub(c, b), (d4 - d3v) / ((d4 - d3v) + (d5 - d6))));
    // Only the inside is left, so dividing by the sum of the weights gives the projection of p on
    // the plane.
    const double denom = 1.0 / (va + vb + vc);
    return dadd(a, dadd(dscale(ab, vb * denom), dscale(ac, vc * denom)));
}

double segment_segment(D3 p1, D3 q1, D3 p2, D3 q2) {
    // Minimise over a fine parameter search refined analytically: clamp-based closed form.
    const D3 d1 = dsub(q1, p1), d2 = dsub(q2, p2), r = dsub(p1, p2);
    const double a = ddot(d1, d1), e = ddot(d2, d2), f = ddot(d2, r);
    double s = 0, t = 0;
    // A squared length this small counts as a point. These branches keep the divisions by a and e
    // below away from zero.
    if (a <= 1e-300 && e <= 1e-300) return dlen(r);
    if (a <= 1e-300) {
        t = std::clamp(f / e, 0.0, 1.0);
    } else {
        const double c = ddot(d1, r);
        if (e <= 1e-300) {
            s = std::clamp(-c / a, 0.0, 1.0);
        } else {
            const double b = ddot(d1, d2), denom = a * e - b * b;
            // The denominator is zero for parallel segments, where s may start anywhere; 0 is
            // taken and t follows from it.
            s = denom != 0 ? std::clamp((b * f - c * e) / denom, 0.0, 1.0) : 0.0;
            t = (b * s + f) / e;
            // Once t is clamped to an end of the second segment, the old s is no longer the
            // nearest, so it is solved again for that end. For (0,0,0)-(1,0,0) against
            // (2,1,0)-(3,1,0), s starts at 0 and t at -2; t becomes 0, s becomes 1, and the
            // distance is the square root of 2.
            if (t < 0) {
                t = 0;
                s = std::clamp(-c / a, 0.0, 1.0);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0, 1.0);
            }
        }
    }
    return dlen(dsub(dadd(p1, dscale(d1, s)), dadd(p2, dscale(d2, t))));
}

}  // namespace

DoorSpec trigger_spec(std::uint32_t kind, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& params,
                      std::uint16_t entity_index) {
    DoorSpec s;
    s.kind_word = kind;
    for (const auto& [tag, value] : params) s.tags.push_back({tag, value});
    s.entity_index = entity_index;
    return s;
}

std::vector<world::Triangle> world_triangles(std::span<const KitTriangle> triangles) {
    std::vector<world::Triangle> out;
    // Only the corners are carried over, in their order, so the winding of each triangle is kept.
    for (const KitTriangle& t : triangles) out.push_back({t.corners[0], t.corners[1], t.corners[2]});
    return out;
}

Level trigger_level(const std::vector<LevelEntity>& objects, const std::vector<DoorSpec>& placements,
                    const std::vector<std::vector<std::uint8_t>>& key_blocks) {
    return object_level(objects, placements, key_blocks);
}

LevelEntity trigger_object(const Triangles& mesh, std::uint32_t type_word) {
    ObjectEntityParts parts;
    // The object has collision data but no drawn mesh.
    parts.has_mesh = false;
    parts.flags = type_word;
    LevelEntity e = object_entity(parts);
    e.collision = collision_data(mesh, true);
    return e;
}

script::Trigger volume_trigger(std::uint8_t type, const Triangles& mesh, std::uint32_t flags) {
    script::Trigger t;
    t.origin = 1;
    t.type = type;
    t.flags = flags;
    t.once = 1;
    t.list.assign(7, 0);
    t.set_triangles(world_triangles(mesh));
    return t;
}

script::TriggerProbe player_probe(Vec3 at, float radius) {
    // The probe is an upright segment 1.6 long, from 1.0 below the given point to 0.6 above it: a
    // y of 1 spans 0 to 1.6.
    return {{at.x, at.y - 1.0f, at.z}, {at.x, at.y + 0.6f, at.z}, radius, 0, 0, 0, 0};
}

script::TriggerProbe guard_probe(Vec3 at, std::int32_t id) {
    return {{at.x, at.y - 1.0f, at.z}, {at.x, at.y + 0.6f, at.z}, 0.4f, id, 1, 1, 0};
}

script::ShotTrace shot(Vec3 from, Vec3 to, std::uint16_t weapon) { return {from, to, weapon}; }

double segment_triangle_distance(Vec3 from, Vec3 to, const world::Triangle& tri) {
    const D3 p = d3(from), q = d3(to), a = d3(tri.a), b = d3(tri.b), c = d3(tri.c);
    const D3 n = dcross(dsub(b, a), dsub(c, a));
    // Signed distances from the plane, scaled by the length of n. The scale cancels in the ratio
    // used below: with sp = 2 and sq = -1 the crossing lies 2/3 of the way from p to q.
    const double sp = ddot(n, dsub(p, a)), sq = ddot(n, dsub(q, a));
    // A triangle without area has no usable normal, and a segment in or parallel to the plane
    // would divide by zero. Both skip to the edge and end point distances.
    if (ddot(n, n) > 0 && ((sp <= 0 && sq >= 0) || (sp >= 0 && sq <= 0)) && sp != sq) {
        // The crossing point of the plane: inside the triangle means touching.
        const D3 x = dadd(p, dscale(dsub(q, p), sp / (sp - sq)));
        const D3 cx = closest_on_triangle(x, a, b, c);
        // The tolerance absorbs rounding in the crossing point, which seldom lands exactly on the
        // plane.
        if (dlen(dsub(cx, x)) <= 1e-12) return 0.0;
    }
    // Without a crossing inside the triangle, the shortest distance is reached at an end of the
    // segment or on an edge of the triangle, so these five candidates are enough.
    double best =
        std::min(dlen(dsub(closest_on_triangle(p, a, b, c), p)), dlen(dsub(closest_on_triangle(q, a, b, c), q)));
    best = std::min({best, segment_segment(p, q, a, b), segment_segment(p, q, b, c), segment_segment(p, q, c, a)});
    return best;
}

}  // namespace gw::test
