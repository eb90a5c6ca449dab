/*
 * Answers two spatial questions about the cel graph: which room cel holds a point, and which cels
 * a sphere reaches through portals. For a point, both lookups gather up to 64 room cels whose
 * boxes hold it, one by scanning every cel and the other through prebuilt bins, and the same
 * routine then picks one. That choice uses probes into the world's geometry when a world is given,
 * and box heights otherwise. For a sphere, the walk grows its result list cel by cel, testing each
 * portal's opening against the sphere with the point-to-triangle distance. Nothing is kept between
 * calls; bins and portal lists belong to the caller and must come from the graph they are used
 * with.
 */
#include "game/world/cel_queries.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "game/world/geometry.hpp"
#include "game/world/world.hpp"

namespace gw::world {

namespace {

// The point of segment ab nearest to p; a segment of no length is its end a.
Vec3 closest_on_segment(const Vec3& p, const Vec3& a, const Vec3& b) {
    const Vec3 ab = sub(b, a);
    const float length2 = dot(ab, ab);
    // Written as a negated test so that a NaN length also returns a instead of reaching the
    // division.
    if (!(length2 > 0.0f)) return a;
    // t is the place of p's projection along ab, held to the segment by the clamps below. With a =
    // (0,0,0), b = (4,0,0) and p = (6,3,0), t = 24/16 = 1.5 becomes 1, so the answer is b.
    float t = dot(sub(p, a), ab) / length2;
    if (t < 0.0f) t = 0.0f;
    if (t > 1.0f) t = 1.0f;
    return add(a, scale(ab, t));
}

float length_of(const Vec3& v) { return std::sqrt(dot(v, v)); }

}  // namespace

bool cel_holds(const CelGraphCell& cel, const Vec3& p) {
    return cel.box_min.x <= p.x && p.x <= cel.box_max.x && cel.box_min.y <= p.y && p.y <= cel.box_max.y &&
           cel.box_min.z <= p.z && p.z <= cel.box_max.z;
}

namespace {

using Candidates = std::array<std::uint64_t, CEL_POINT_CANDIDATES>;

// Settles among the first room cels holding `p`, listed in index order.
std::optional<std::uint64_t> settle(const CelGraph& graph, const Candidates& candidates, std::size_t count,
                                    const Vec3& p, const World* world) {
    if (count == 0) return std::nullopt;
    // A lone candidate wins outright, without a probe or a height test.
    if (count == 1) return candidates[0];

    if (world != nullptr) {
        std::optional<std::uint64_t> best;
        float best_distance = 0.0f;
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t c = candidates[k];
            // Once a candidate is scored, later probes need reach no further
            // than its distance: only a strictly nearer surface can win.
            const float length = best ? best_distance : CEL_PROBE_LENGTH;
            const std::optional<SurfaceHit> up = world->segment_sweep_cell(c, p, {p.x, p.y + length, p.z});
            std::optional<float> distance;
            float down_length = length;
            if (up) {
                distance = up->fraction * length;
                // The downward probe need not reach past the surface found above. If the upward
                // probe of 256 hits at fraction 0.25, the distance is 64 and the downward probe is
                // 64 long; a hit at 0.5 of that lies 32 below and wins, so the next cel is probed
                // only 32 each way.
                if (*distance < down_length) down_length = *distance;
            }
            const std::optional<SurfaceHit> down = world->segment_sweep_cell(c, p, {p.x, p.y - down_length, p.z});
            if (down) {
                const float below = down->fraction * down_length;
                if (!distance || below < *distance) distance = below;
            }
            if (!distance) continue;
            if (!best || *distance < best_distance) {
                best = c;
                best_distance = *distance;
            }
        }
        return best ? *best : candidates[0];
    }

    std::optional<std::uint64_t> best;
    float best_margin = 0.0f;
    for (std::size_t k = 0; k < count; ++k) {
        const CelGraphCell& cel = graph.cells[candidates[k]];
        const float to_ceiling = cel.box_max.y - p.y;
        const float to_floor = p.y - cel.box_min.y;
        // Both distances are non-negative because the box holds p. In a box from y 0 to 300, a
        // point at y 280 is 280 above the floor and 20 below the ceiling, so its margin is 20.
        const float margin = to_floor < to_ceiling ? to_floor : to_ceiling;
        if (!(margin < CEL_PROBE_LENGTH)) continue;
        if (!best || margin < best_margin) {
            best = candidates[k];
            best_margin = margin;
        }
    }
    return best ? *best : candidates[0];
}

}  // namespace

std::optional<std::uint64_t> cel_at_point(const CelGraph& graph, const Vec3& p, const World* world) {
    Candidates candidates{};
    std::size_t count = 0;
    // The count test also keeps the write below inside the fixed array. Scanning upward makes
    // candidates[0], the fallback choice, the lowest-numbered cel.
    for (std::size_t i = 0; i < graph.cells.size() && count < CEL_POINT_CANDIDATES; ++i) {
        const CelGraphCell& cel = graph.cells[i];
        if ((cel.flags & CEL_ROOM_FLAG) != 0 && cel_holds(cel, p)) candidates[count++] = i;
    }
    return settle(graph, candidates, count, p, world);
}

BoxBins room_cel_bins(const CelGraph& graph) {
    std::vector<BinnedBox> boxes;
    for (std::size_t i = 0; i < graph.cells.size(); ++i) {
        const CelGraphCell& cel = graph.cells[i];
        if ((cel.flags & CEL_ROOM_FLAG) != 0)
            boxes.push_back({static_cast<std::uint32_t>(i), cel.box_min, cel.box_max});
    }
    return BoxBins(boxes);
}

std::optional<std::uint64_t> cel_at_point(const CelGraph& graph, const BoxBins& rooms, const Vec3& p,
                                          const World* world) {
    Candidates candidates{};
    std::size_t count = 0;
    // The bins only narrow the search, so the exact box test is repeated here. The room flag is
    // not, since room_cel_bins has already filtered by it.
    rooms.for_each_near(p, [&](std::uint32_t i) {
        if (i < graph.cells.size() && cel_holds(graph.cells[i], p)) candidates[count++] = i;
        return count < CEL_POINT_CANDIDATES;
    });
    return settle(graph, candidates, count, p, world);
}

std::vector<std::vector<std::uint32_t>> cel_portal_lists(const CelGraph& graph) {
    std::vector<std::vector<std::uint32_t>> lists(graph.cells.size());
    for (std::size_t i = 0; i < graph.portals.size(); ++i) {
        const CelGraphPortal& portal = graph.portals[i];
        if (portal.cell_a < lists.size()) lists[portal.cell_a].push_back(static_cast<std::uint32_t>(i));
        // A portal with the same cel on both sides is listed once, and a side outside the graph
        // gets no entry.
        if (portal.cell_b < lists.size() && portal.cell_b != portal.cell_a)
            lists[portal.cell_b].push_back(static_cast<std::uint32_t>(i));
    }
    return lists;
}

std::vector<std::uint64_t> cels_touching_sphere(const CelGraph& graph, std::uint64_t start, const Vec3& centre,
                                                float radius) {
    // The portal lists are rebuilt on every call here; a caller with many spheres can build them
    // once and use the other overload.
    return cels_touching_sphere(graph, cel_portal_lists(graph), start, centre, radius);
}

std::vector<std::uint64_t> cels_touching_sphere(const CelGraph& graph,
                                                std::span<const std::vector<std::uint32_t>> cel_portals,
                                                std::uint64_t start, const Vec3& centre, float radius) {
    // The start is taken unchecked, so the result is never empty, even for a start the graph
    // lacks.
    std::vector<std::uint64_t> found{start};
    // Only a cel the graph has is ever entered, and the walk stops soon after
    // 125 cels, so the found list itself serves as the visited set.
    auto seen = [&](std::uint64_t cel) { return std::find(found.begin(), found.end(), cel) != found.end(); };
    // The sphere's bounding box, used to reject far portals before the costlier triangle
    // distances.
    const Vec3 low{centre.x - radius, centre.y - radius, centre.z - radius};
    const Vec3 high{centre.x + radius, centre.y + radius, centre.z + radius};
    // The result is its own first-in-first-out queue: cels are taken in the
    // order they were found.
    for (std::size_t next = 0; next < found.size(); ++next) {
        // Tested only between cels, so a cel being expanded finishes all its portals. With 124
        // found, a cel that adds 5 leaves 129, and the walk ends there.
        if (found.size() > CEL_SPHERE_EXPANSION_LIMIT) break;
        const std::uint64_t cel = found[next];
        // Only the start can lie outside the lists; a portal may still name it.
        std::vector<std::uint32_t> outside;
        if (cel >= cel_portals.size())
            for (std::size_t i = 0; i < graph.portals.size(); ++i)
                if (graph.portals[i].cell_a == cel || graph.portals[i].cell_b == cel)
                    outside.push_back(static_cast<std::uint32_t>(i));
        for (const std::uint32_t p : cel < cel_portals.size() ? std::span<const std::uint32_t>(cel_portals[cel])
                                                              : std::span<const std::uint32_t>(outside)) {
            if (p >= graph.portals.size()) continue;
            const CelGraphPortal& portal = graph.portals[p];
            // For a portal that joins a cel to itself this gives the same cel, which the seen test
            // then drops.
            const std::uint64_t other = portal.cell_a == cel ? portal.cell_b : portal.cell_a;
            if (other >= graph.cells.size() || seen(other)) continue;
            const std::array<Vec3, 4>& q = portal.corners;
            Vec3 q_min = q[0], q_max = q[0];
            for (std::size_t i = 1; i < 4; ++i) widen_box(q_min, q_max, q[i]);
            if (high.x < q_min.x || low.x > q_max.x || high.y < q_min.y || low.y > q_max.y || high.z < q_min.z ||
                low.z > q_max.z)
                continue;
            // The four corners are split along the diagonal from q[0] to q[2]. The comparison is
            // strict, so a radius of zero passes no portal and yields the start alone.
            bool touches = point_triangle_distance(centre, q[0], q[1], q[2]) < radius;
            if (!touches) touches = point_triangle_distance(centre, q[0], q[2], q[3]) < radius;
            if (!touches) continue;
            // Each portal is measured against the full sphere, whatever path led to it, and
            // neither the portal's closed flags nor any door is consulted.
            found.push_back(other);
        }
    }
    return found;
}

float point_triangle_distance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 normal = cross(sub(b, a), sub(c, a));
    // For a = (0,0,0), b = (2,0,0), c = (5,0,0) and p = (4,3,0), edge ab gives about 3.61 while bc
    // and ca give 3, so the result is 3.
    if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) {
        // No face: the region test would divide by zero, so the triangle is
        // taken as its three edges, which together cover the segment it is.
        float best = length_of(sub(p, closest_on_segment(p, a, b)));
        const float to_bc = length_of(sub(p, closest_on_segment(p, b, c)));
        const float to_ca = length_of(sub(p, closest_on_segment(p, c, a)));
        if (to_bc < best) best = to_bc;
        if (to_ca < best) best = to_ca;
        return best;
    }
    return length_of(sub(p, closest_point_on_triangle(p, Triangle{a, b, c}).point));
}

}  // namespace gw::world
