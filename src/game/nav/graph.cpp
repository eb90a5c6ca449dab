/*
 * Builds the navigation graph from the level's AI paths and answers questions about straight moves
 * and positions in it. Paths flagged 0x1 become walls, the others become nodes and links, and once
 * all are loaded the links are run against the walls to set wall flags and headrooms. The queries
 * take the graph as const and test against those final walls. nav_link_ok is the full test of a
 * move: distance, slope and world geometry come first, and nav_link_clear then judges the walls
 * alone.
 */
#include "game/nav/graph.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

#include "core/host_libm.hpp"
#include "game/world/world.hpp"

namespace gw::nav {
namespace {

constexpr std::uint32_t WALL_PATH = 0x1;
constexpr std::uint32_t NO_FLAGS_WORD = 0x2468ABCE;
constexpr std::uint32_t LEVEL_WITH_STEEP_LIMITS = 0x07000008;
constexpr float HEADROOM_RAY = 256.0f;
constexpr float MIN_HEADROOM = 2.0f;
constexpr float WALL_DEPTH = 2.4f;  // a wall reaches this far below its base line

float horizontal_sq(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return dx * dx + dz * dz;
}

Vec3 raised(const std::array<float, 3>& p) { return raised_point({p[0], p[1], p[2]}); }

// Where a move p → q meets a wall's base line in the horizontal plane, and
// whether the move's height there lies within the wall's span.
struct WallCrossing {
    bool crosses = false;
    bool within_span = false;
    float t = 0.0f;     // along the move
    float rise = 0.0f;  // the move's height above the wall's base there
};

// Solves p + t(q - p) = a + u(b - a) in x and z, with t along the move and u along the wall. For a
// move from (0, 0, 0) to (4, 0, 0) and a wall from (1, 0, -1) to (1, 0, 3), cross is 16 and both t
// and u are 0.25, which meets at x = 1, z = 0.
WallCrossing cross_wall(Vec3 p, Vec3 q, const NavWall& w) {
    const float dx = q.x - p.x, dz = q.z - p.z;
    const float wx = w.b.x - w.a.x, wz = w.b.z - w.a.z;
    const float cross = dx * wz - dz * wx;
    WallCrossing c;
    // A move parallel to the wall, or one with no horizontal length, counts as no crossing; this
    // also keeps the divisions below from a zero divisor.
    if (std::fabs(cross) < 1e-12f) return c;
    const float ax = w.a.x - p.x, az = w.a.z - p.z;
    const float t = (ax * wz - az * wx) / cross;
    const float u = (ax * dz - az * dx) / cross;
    if (!(t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)) return c;
    const float y_link = p.y + t * (q.y - p.y);
    const float base = w.a.y + u * (w.b.y - w.a.y);
    // Headroom is interpolated like the base: 2 at one end and 4 at the other give 2.5 at u =
    // 0.25.
    const float top = base + w.headroom_a + u * (w.headroom_b - w.headroom_a);
    c.crosses = true;
    c.within_span = base - WALL_DEPTH <= y_link && y_link <= top;
    c.t = t;
    c.rise = y_link - base;
    return c;
}

}  // namespace

// A default-made verdict is the refusal. With report_crossing set, a crossed wall yields the
// Crossing verdict with the nearest meeting point instead, and the corner test is not made at all.
LinkVerdict nav_link_clear(const NavGraph& graph, Vec3 from, Vec3 to, bool corner_check, bool report_crossing) {
    const Vec3 d{to.x - from.x, to.y - from.y, to.z - from.z};
    const float dd = d.x * d.x + d.z * d.z;
    bool crossed = false;
    LinkVerdict kept{LinkVerdict::Kind::Crossing, {}};
    float kept_sq = 0.0f;
    for (const NavWall& w : graph.walls) {
        const Vec3 a = w.a, b = w.b;
        const WallCrossing c = cross_wall(from, to, w);
        if (c.crosses && c.within_span) {
            if (!report_crossing) return {};
            // The reported point keeps the height of the start, not the move's height at the wall.
            // All walls have to be tried, since they are in no order of distance; on a tie the
            // earlier wall stays.
            const Vec3 p{from.x + d.x * c.t, from.y, from.z + d.z * c.t};
            const float sq = horizontal_sq(p, from);
            if (!crossed || sq < kept_sq) {
                kept.point = p;
                kept_sq = sq;
            }
            crossed = true;
        }
        // A wall that the move crosses above or below its span gets no corner test either.
        if (c.crosses || !corner_check || report_crossing) continue;
        // A move that ends beside a wall end is not held up by that end.
        if (horizontal_sq(a, from) < 0.16f || horizontal_sq(a, to) < 0.16f || horizontal_sq(b, from) < 0.16f ||
            horizontal_sq(b, to) < 0.16f)
            continue;
        // The point of the move nearest to e in the horizontal plane, with the height the move has
        // there. For a move from x = 0 to x = 4 and an end at x = 5, s is 1.25 and is cut to 1,
        // the move's end.
        const auto project = [&](Vec3 e) {
            if (dd == 0.0f) return from;
            float s = ((e.x - from.x) * d.x + (e.z - from.z) * d.z) / dd;
            if (!(s >= 0.0f))  // NaN too
                s = 0.0f;
            else if (s > 1.0f)
                s = 1.0f;
            return Vec3{from.x + d.x * s, from.y + d.y * s, from.z + d.z * s};
        };
        // The guards' own test: the second end is measured by the plain
        // distance against 0.16, and both heights against the first end.
        const Vec3 pa = project(a), pb = project(b);
        // The squared 0.16 means 0.4 in distance, so a first end 0.3 beside the move refuses it.
        if (horizontal_sq(pa, a) < 0.16f && std::fabs(pa.y - a.y) < 2.0f) return {};
        if (std::sqrt(horizontal_sq(pb, b)) < 0.16f && std::fabs(pb.y - a.y) < 2.0f) return {};
    }
    if (crossed) return kept;
    return {LinkVerdict::Kind::Accepted, {}};
}

namespace {

// Floats in their total order (-NaN < -∞ < … < -0 < +0 < … < +∞ < NaN), as
// unsigned keys.
std::uint32_t total_order_key(float f) {
    const std::uint32_t u = float_bits(f);
    // Negative floats have all bits flipped, so larger magnitudes sort lower, and the others get
    // the top bit. -0 becomes 0x7FFFFFFF and +0 becomes 0x80000000, right after it.
    return (u & 0x80000000u) != 0 ? ~u : u | 0x80000000u;
}

// The first pass must be finished for all paths before the second starts, because the second
// leaves alone the walls that the first has marked.
void mark_walls(NavGraph& g) {
    // Links between two wall-crossing nodes mark the walls they may pass.
    for (const NavPath& path : g.paths)
        for (const NavLink& l : path.links) {
            // build_nav_graph keeps links with bad ends in the list, so both ends need this check
            // before they index the nodes.
            if (l.from >= path.nodes.size() || l.to >= path.nodes.size()) continue;
            const NavNode& p = path.nodes[l.from];
            const NavNode& q = path.nodes[l.to];
            for (const auto& [bit, mark] :
                 {std::pair{0x2u, WALL_CROSSED_BY_0X2}, std::pair{0x4u, WALL_CROSSED_BY_0X4}}) {
                if ((p.flags & bit) == 0 || (q.flags & bit) == 0) continue;
                for (NavWall& w : g.walls) {
                    const WallCrossing c = cross_wall(p.position(), q.position(), w);
                    if (c.crosses && c.within_span) w.flags |= mark;
                }
            }
        }
    // Every other wall that a link passes over is lowered to 0.5 below it, so
    // that links keep above the walls they were drawn across.
    for (const NavPath& path : g.paths)
        for (const NavLink& l : path.links) {
            if (l.from >= path.nodes.size() || l.to >= path.nodes.size()) continue;
            const Vec3 p = path.nodes[l.from].position(), q = path.nodes[l.to].position();
            for (NavWall& w : g.walls) {
                if ((w.flags & (WALL_CROSSED_BY_0X2 | WALL_CROSSED_BY_0X4)) != 0) continue;
                const WallCrossing c = cross_wall(p, q, w);
                if (!c.crosses) continue;
                // A link 5 above the base sets both headrooms to 4.5. cross_wall reads the changed
                // headroom for the links that follow, so the order of paths and links matters.
                if (c.rise > 2.0f) w.headroom_a = w.headroom_b = c.rise - 0.5f;
                // The span was judged before the line above changed the headroom, so one link can
                // both set the headroom and flag the wall.
                if (c.within_span) w.flags |= WALL_CROSSED;
            }
        }
}

}  // namespace

NavGraph build_nav_graph(std::span<const AiPath> ai_paths, const world::World& world, std::uint32_t level_id) {
    NavGraph g;
    for (const AiPath& file : ai_paths) {
        if ((file.flags & WALL_PATH) == 0) {
            NavPath path;
            path.name = file.name;
            path.flags = file.flags;
            for (const AiPathNode& n : file.nodes) {
                const Vec3 p = raised(n.position);
                const std::uint32_t word = n.values.empty() ? 0u : n.values[0];
                // Only the first value of a node counts as its flags; a node without values, or
                // with exactly this word, has none.
                path.nodes.push_back({world.cell_at(p).cell, p.x, p.y, p.z, word == NO_FLAGS_WORD ? 0u : word});
            }
            path.node_links.resize(path.nodes.size());
            for (std::size_t i = 0; i < file.links.size(); ++i) {
                const auto [a, b] = file.links[i];
                const auto index = static_cast<std::uint16_t>(i);
                float length = 0.0f;
                if (a < path.nodes.size() && b < path.nodes.size()) {
                    const Vec3 pa = path.nodes[a].position(), pb = path.nodes[b].position();
                    const float dx = pb.x - pa.x, dy = pb.y - pa.y, dz = pb.z - pa.z;
                    length = std::sqrt((dx * dx + dy * dy) + dz * dz);
                }
                path.links.push_back({length, a, b});
                // A link to a node the path lacks keeps its index (so later
                // indices stay) with no length, and joins no node's list:
                // nothing that walks the lists can reach its bad end.
                if (a >= path.nodes.size() || b >= path.nodes.size()) {
                    fmt::print(stderr, "[nav] AI path \"{}\": link {} joins node {} and {} of {} nodes; left out\n",
                               file.name, i, a, b, path.nodes.size());
                    continue;
                }
                path.node_links[a].push_back(index);
                // A link stands in the lists of both its ends, so it can be walked either way; one
                // that joins a node to itself is listed once.
                if (b != a) path.node_links[b].push_back(index);
            }
            g.paths.push_back(std::move(path));
            continue;
        }
        struct Point {
            Vec3 p;
            float headroom;
            std::optional<std::uint64_t> zone;
        };
        std::vector<Point> points;
        for (const AiPathNode& n : file.nodes) {
            const Vec3 p = raised(n.position);
            const world::RayCast up = world.cast_ray(p, {p.x, p.y + HEADROOM_RAY, p.z}, true, false, false);
            // The hit is a fraction of the ray, so 0.0625 means 16 of headroom. The result is
            // never below 2, and a ray that hits nothing gives the full 256.
            const float headroom = up.nearest ? std::max(*up.nearest * HEADROOM_RAY, MIN_HEADROOM) : HEADROOM_RAY;
            points.push_back({p, headroom, world.cell_at(p).cell});
        }
        for (const auto& [a, b] : file.links) {
            // Unlike path links, a wall with a bad end is dropped outright, as no list here refers
            // to walls by their link index.
            if (a >= points.size() || b >= points.size()) continue;
            g.walls.push_back(
                {points[a].zone, points[b].zone, points[a].p, points[b].p, points[a].headroom, points[b].headroom, 0});
        }
        g.has_walls = true;
    }
    const bool steep = level_id == LEVEL_WITH_STEEP_LIMITS;
    g.climb_limit = steep ? 1.5f : 2.0f;
    // Radians, compared with an arctangent in nav_link_ok: about 45 degrees on the one level and
    // 50 elsewhere.
    g.slope_limit = steep ? 0.7854f : 0.8727f;
    // This has to wait until every path is read, since a wall may come before or after the links
    // that cross it.
    if (!g.walls.empty()) mark_walls(g);
    return g;
}

LinkVerdict nav_link_ok(const NavGraph& graph, const world::World& world, Vec3 from, Vec3 to, bool corner_check,
                        bool report_crossing) {
    const float dy = to.y - from.y;
    const float hx = to.x - from.x, hz = to.z - from.z;
    const float h2 = hx * hx + hz * hz;
    const float rise = std::fabs(dy);
    if (rise > 4.0f) return {};
    // The square of 30, the longest move allowed, measured in three dimensions.
    if (dy * dy + h2 > 900.0f) return {};
    // Slope counts only above the climb limit, so a short step may be of any steepness. With
    // limits 2.0 and 0.8727, a rise of 3 over 3 passes at about 0.785, while 3 over 2 is refused
    // at about 0.983.
    if (rise > graph.climb_limit && host_atan2f(rise, std::sqrt(h2)) > graph.slope_limit) return {};
    // Segment flags 12: the filters of a walking body's line of movement.
    if (!world.segment_clear({from.x, from.y + 1.0f, from.z}, {to.x, to.y + 1.0f, to.z}, 12, {}, true)) return {};
    if (!graph.has_walls) return {LinkVerdict::Kind::Accepted, {}};
    return nav_link_clear(graph, from, to, corner_check, report_crossing);
}

// Picks the nearest crossing in the horizontal plane, as nav_link_clear does when reporting, but
// the point takes the height of the wall's first end, and wall corners are not looked at. None
// when no wall is crossed within its span.
std::optional<Vec3> nav_wall_crossing(const NavGraph& graph, Vec3 from, Vec3 to) {
    std::optional<Vec3> best;
    float best_sq = 0.0f;
    for (const NavWall& w : graph.walls) {
        const WallCrossing c = cross_wall(from, to, w);
        if (!c.crosses || !c.within_span) continue;
        const Vec3 p{from.x + (to.x - from.x) * c.t, w.a.y, from.z + (to.z - from.z) * c.t};
        const float sq = horizontal_sq(p, from);
        if (!best || sq < best_sq) {
            best = p;
            best_sq = sq;
        }
    }
    return best;
}

// The result is the index of a path, not of a node; none when every path is excluded or without
// nodes.
std::optional<std::uint64_t> nearest_nav_node(std::span<const NavPath> paths, Vec3 point) {
    // Closed paths and the flags 0x1 and 0x8 are never a character's own path.
    constexpr std::uint32_t NOT_WALKED = 0x1 | 0x4 | 0x8;
    std::optional<std::uint64_t> best;
    bool best_level = false;
    float best_d = 0.0f;
    for (std::uint64_t i = 0; i < paths.size(); ++i) {
        if ((paths[i].flags & NOT_WALKED) != 0) continue;
        for (const NavNode& n : paths[i].nodes) {
            const bool level = std::fabs(n.y - point.y) < 4.0f;
            const float d = std::sqrt(horizontal_sq(n.position(), point));
            // Being within 4.0 in height outranks distance: a node 30 away on the same level beats
            // one 2 away but 5 higher. Once a level node is held, one that is not level can't
            // replace it, and the earlier node keeps a tie.
            if (!best || (level && !best_level) || (level == best_level && d < best_d)) {
                best = i;
                best_level = level;
                best_d = d;
            }
        }
    }
    return best;
}

// The path index is used unchecked, so the caller must pass a valid one. A limit of 0 or less
// means a square of 15 to each side, with no test of the distance itself.
std::vector<std::uint16_t> nav_nodes_near(std::span<const NavPath> paths, std::uint64_t path_index, Vec3 point,
                                          float limit) {
    const NavPath& path = paths[path_index];
    const float r = limit > 0.0f ? std::sqrt(limit) : 15.0f;
    struct Hit {
        float d;
        std::uint16_t node;
    };
    std::vector<Hit> hits;
    // Nodes are taken from last to first and the sort below is stable, so of two nodes at the same
    // distance the higher index comes first.
    for (std::size_t n = path.nodes.size(); n-- > 0;) {
        const NavNode& q = path.nodes[n];
        if (!(std::fabs(q.x - point.x) <= r && std::fabs(q.z - point.z) <= r && std::fabs(q.y - point.y) <= 2.0f))
            continue;
        const float dz = q.z - point.z, dx = q.x - point.x;
        const float d = std::sqrt(dz * dz + dx * dx);
        if (limit > 0.0f && !(d <= limit)) continue;
        hits.push_back({d, static_cast<std::uint16_t>(n)});
    }
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return total_order_key(a.d) < total_order_key(b.d); });
    std::vector<std::uint16_t> out;
    out.reserve(hits.size());
    for (const Hit& h : hits) out.push_back(h.node);
    return out;
}

// Looks at wall ends only: a move through the middle of a wall is not caught here. An end is too
// close when the nearest point of the move is within the radius of it and less than 2.0 apart in
// height.
bool nav_clear_of_wall_ends(const NavGraph& graph, float radius, Vec3 p, Vec3 q) {
    const float r2 = radius * radius;
    const float near = 1.3f * r2, small = 0.5f * r2;
    const Vec3 d{q.x - p.x, q.y - p.y, q.z - p.z};
    const float l2 = (d.x * d.x + d.y * d.y) + d.z * d.z;
    const auto sq3 = [](Vec3 a, Vec3 b) {
        const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
        return (x * x + y * y) + z * z;
    };
    for (const NavWall& w : graph.walls)
        for (const Vec3 e : {w.a, w.b}) {
            // A move that starts or stops close to the end gets a smaller clearance, so that a
            // body already there isn't held. With radius 1, an end 1.1 from p has 1.21 < 1.3, and
            // the clearance drops to a squared 0.5, about 0.71.
            const float threshold = sq3(e, p) < near || sq3(e, q) < near ? small : r2;
            Vec3 c = p;
            // A move of no length leaves c at p and avoids dividing by zero.
            if (l2 > 0.0f) {
                const float s =
                    std::clamp((((e.x - p.x) * d.x + (e.y - p.y) * d.y) + (e.z - p.z) * d.z) / l2, 0.0f, 1.0f);
                c = {p.x + s * d.x, p.y + s * d.y, p.z + s * d.z};
            }
            if (std::fabs(c.y - e.y) < 2.0f && sq3(c, e) < threshold) return false;
        }
    return true;
}

// Each push moves p before the next wall is tried, so the order of walls matters, and a later push
// is not checked against earlier walls. The height never changes.
Vec3 nav_push_out_of_walls(const NavGraph& graph, Vec3 point, float radius) {
    Vec3 p = point;
    for (const NavWall& w : graph.walls) {
        // Walls that links pass through must not push, or they would hold off a body that follows
        // such a link.
        if ((w.flags & (WALL_CROSSED | WALL_CROSSED_BY_0X2 | WALL_CROSSED_BY_0X4)) != 0) continue;
        const Vec3 v{w.b.x - w.a.x, w.b.y - w.a.y, w.b.z - w.a.z};
        const float l2 = (v.y * v.y + v.x * v.x) + v.z * v.z;
        float s = 0.0f;
        Vec3 c = w.a;
        if (l2 > 0.0f) {
            s = std::clamp((((p.x - w.a.x) * v.x + (p.y - w.a.y) * v.y) + (p.z - w.a.z) * v.z) / l2, 0.0f, 1.0f);
            c = {w.a.x + s * v.x, w.a.y + s * v.y, w.a.z + s * v.z};
        }
        const float ox = p.x - c.x, oz = p.z - c.z;
        const float d2 = ox * ox + oz * oz;
        const float d = std::sqrt(d2);
        // The last test skips a point lying on the wall line, which has no direction to be pushed
        // in and would divide by zero below.
        if (d2 > radius * radius || p.y < c.y - 0.4f || p.y > c.y + w.headroom_a + s * (w.headroom_b - w.headroom_a) ||
            d < 1e-6f)
            continue;
        // With radius 0.5, c.x = 2 and p.x = 2.3 on the same z, the point moves to 2 + 0.3 / 0.3 *
        // 0.5 = 2.5.
        p.x = c.x + ox / d * radius;
        p.z = c.z + oz / d * radius;
    }
    return p;
}

}  // namespace gw::nav
