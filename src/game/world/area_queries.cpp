/*
 * Answers area questions about the level: whether a point sits close in front of a list of
 * triangles, which cells lie near a capsule, and how far a capsule has to move to leave the
 * triangles of those cells. The cell queries flood from a start cell through the portals that pass
 * one capsule test, and the retraction then narrows the reached nodes by bounding box.
 */
#include "game/world/area_queries.hpp"

#include <cmath>

#include "game/world/object_queries.hpp"
#include "game/world/world.hpp"

namespace gw::world {

bool point_near_front_triangles(const Vec3& p, float radius, std::span<const Triangle> triangles) {
    for (const Triangle& t : triangles) {
        const Vec3 n = cross(sub(t.b, t.a), sub(t.c, t.a));
        const float n2 = dot(n, n);
        // A zero-area triangle has no normal, and dividing by its length would give no usable
        // distance.
        if (n2 == 0.0f) continue;
        const float distance = dot(n, sub(p, t.a)) / std::sqrt(n2);
        if (!(distance > 0.0f && distance <= radius)) continue;
        // The plane runs on past the triangle's edges, so the gap to the triangle itself is
        // measured too.
        const Vec3 gap = sub(p, closest_point_on_triangle(p, t).point);
        if (dot(gap, gap) <= radius * radius) return true;
    }
    return false;
}

std::vector<std::uint64_t> World::cells_near_capsule(std::uint64_t start, const Vec3& a, const Vec3& b,
                                                     float radius) const {
    const auto near = [&](const Portal& portal) { return portal_near_capsule(a, b, radius, portal); };
    return portal_flood(start, near);
}

CapsuleRetraction World::capsule_retract_from_cell(std::uint64_t known, std::uint64_t start, const Vec3& a,
                                                   const Vec3& b, float r, bool wall_skip,
                                                   const Vec3& move) const noexcept {
    if (known != 1 || !cell_graph()) return capsule_retract(a, b, r, wall_skip, move);
    const auto near = [&](const Portal& portal) { return portal_near_capsule(a, b, r, portal); };
    const std::vector<std::uint32_t> nodes = cell_nodes(start, near).value_or(std::vector<std::uint32_t>{});
    CapsuleState capsule = capsule_at(a, b, r);
    const CapsuleBox box = capsule_box(capsule);
    read_dynamic([&](const WorldDynamic& dynamic) {
        auto retract_node = [&](const CollisionMesh& mesh, std::uint32_t n) {
            const Node& node = mesh.nodes[n];
            if (!boxes_overlap(box.min, box.max, node.min, node.max)) return;
            // Each triangle's own material byte: unlike the whole-level
            // retraction, a one-sided object's triangles are not made 0xC0.
            for (std::uint64_t i = node.first; i < node.end; ++i)
                capsule_retract_triangle(mesh.triangles[i], mesh.materials[i], capsule, move, wall_skip);
        };
        // One capsule runs through the static nodes and then the dynamic ones, starting at each
        // triangle from where the last one left it, so the order affects the result.
        for (const std::uint32_t n : nodes) retract_node(static_mesh, n);
        NodesInBox walk = nodes_in_box(dynamic.mesh, box.min, box.max);
        while (const auto n = walk.next()) retract_node(dynamic.mesh, *n);
    });
    return {sub(capsule.top, a), capsule.supported};
}

}  // namespace gw::world
