/*
 * Moves a capsule out of the level's triangles one at a time and adds up the moves. The World
 * methods build a CapsuleState, gather the static nodes near it through the cell graph and run
 * capsule_push_triangle over their triangles; capsule_push_out and capsule_floor_contact then go
 * on to the moving objects' mesh, while capsule_push_objects tests that mesh alone. One state
 * serves the whole run, so a triangle meets the capsule where the earlier ones left it, and the
 * order of nodes and triangles affects the result.
 */
#include "game/world/capsule_push.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <fmt/core.h>

#include "core/switches.hpp"
#include "game/world/world.hpp"

namespace gw::world {

namespace {

// The diagnostic switches of the per-triangle push, each read once.
bool caps_d2() {
    static const OnceSwitch on("GW_CAPS_D2", SwitchRule::Text);  // every triangle pushes from its front only
    return on.on();
}
bool caps_gate() {
    static const OnceSwitch on("GW_CAPS_GATE", SwitchRule::Text);  // walls push only when behind the bottom centre
    return on.on();
}
bool caps_log() {
    static const OnceSwitch on("GW_CAPS_LOG", SwitchRule::Text);  // one line per push on stderr
    return on.on();
}
bool walk_kill() {
    static const OnceSwitch on("GW_WALK_KILL", SwitchRule::Text);  // contacts far below the feet are not applied
    return on.on();
}

// The comparison is exact, with no tolerance: the smallest change counts, while pushes that cancel
// back to the same floats count as no move.
bool changed(const Vec3& before, const Vec3& after) {
    return before.x != after.x || before.y != after.y || before.z != after.z;
}

// Pushes the capsule out of one node's triangles; true when the accumulator
// moved over the node.
bool push_node(const CollisionMesh& mesh, const Node& node, CapsuleState& capsule, bool wall_skip,
               const Vec3& reference) {
    const Vec3 before = capsule.push;
    for (std::uint64_t i = node.first; i < node.end; ++i)
        capsule_push_triangle(mesh.triangles[i], capsule_material(mesh, i), capsule, wall_skip, reference);
    return changed(before, capsule.push);
}

// The static phase of the cell-restricted pushes: the gathered nodes whose box
// overlaps the capsule's box (touching counts), in list order. `pushed(node)`
// hears of every node that moved the accumulator.
template <class Pushed>
void push_static_nodes(const World& world, std::span<const std::uint32_t> nodes, const CapsuleBox& box,
                       CapsuleState& capsule, bool wall_skip, const Vec3& reference, Pushed&& pushed) {
    const CollisionMesh& mesh = world.static_mesh;
    for (const std::uint32_t n : nodes) {
        const Node& node = mesh.nodes[n];
        // The box is the one taken before the first push and is not rebuilt as the capsule moves,
        // so pushes do not change which nodes are tested.
        if (!boxes_overlap(box.min, box.max, node.min, node.max)) continue;
        if (push_node(mesh, node, capsule, wall_skip, reference)) pushed(n);
    }
}

// Callers test cell_graph_ first and then dereference the result directly. The portals are judged
// against the capsule as it stands before any push.
std::optional<std::vector<std::uint32_t>> nodes_near(const World& world, std::uint64_t cell,
                                                     const CapsuleState& capsule) {
    const auto near = [&](const Portal& portal) {
        return portal_near_capsule(capsule.top, capsule.bottom, capsule.radius, portal);
    };
    return world.cell_nodes(cell, near);
}

}  // namespace

std::string capsule_push_log_line(const Vec3& centroid, const Vec3& q, const Vec3& p, float distance, const Vec3& push,
                                  const Vec3& normal, bool edge, const Vec3& top, const Vec3& bottom) {
    return fmt::format(
        "[cap] PUSH cent=({:.3f},{:.3f},{:.3f}) q=({:.3f},{:.3f},{:.3f}) p=({:.3f},{:.3f},{:.3f}) d={:.4f} "
        "push=({:.4f},{:.4f},{:.4f}) n=({:.3f},{:.3f},{:.3f}) edge={} a=({:.3f},{:.3f},{:.3f}) "
        "b=({:.3f},{:.3f},{:.3f})",
        centroid.x, centroid.y, centroid.z, q.x, q.y, q.z, p.x, p.y, p.z, distance, push.x, push.y, push.z, normal.x,
        normal.y, normal.z, edge, top.x, top.y, top.z, bottom.x, bottom.y, bottom.z);
}

bool capsule_push_triangle(const Triangle& triangle, std::uint8_t material, CapsuleState& capsule, bool wall_skip,
                           const Vec3& reference) {
    // Only the class bits are compared, so triangles of class 14 are passed through whatever their
    // other material bits say.
    if ((material & MATERIAL_CLASS_MASK) == 14) return false;
    if (triangle_outside_capsule_box(triangle, capsule)) return false;
    const Vec3& v0 = triangle.a;
    const Vec3 big_n = cross(sub(triangle.b, v0), sub(triangle.c, v0));
    const float n_len = length(big_n);
    // The cross product's length is twice the triangle's area; near zero there is no usable
    // normal, and the division below would give infinities or NaN.
    if (n_len < 1e-12f) return false;
    const Vec3 n{big_n.x / n_len, big_n.y / n_len, big_n.z / n_len};
    Vec3& a = capsule.top;
    Vec3& b = capsule.bottom;
    const float r = capsule.radius;
    // A floor or ceiling does not act on a capsule whose top centre lies behind its plane.
    if (std::fabs(n.y) > 0.7f && dot(sub(a, v0), n) < 0.0f) return false;

    // The axis point nearest the plane.
    const Vec3 d = sub(b, a);
    const float den = dot(d, n);
    const float d2 = dot(d, d);
    float s = 0.0f;
    // The axis runs almost along the plane, so dividing by den would be unstable; the axis point
    // nearest the triangle's centroid is used instead. When both centres coincide, d2 is 0 and s
    // stays 0, the top centre.
    if (std::fabs(den) <= 2e-4f) {
        if (!(d2 <= 0.0f)) {
            const Vec3 sum = add(add(triangle.a, triangle.b), triangle.c);
            const Vec3 centre{sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f};
            s = clamp01(dot(sub(centre, a), d) / d2);
        }
    } else {
        // Where the axis line crosses the plane, held to the segment. With the top 2 above a floor
        // and the bottom 0.5 above it, den is -1.5 and s is 2 / 1.5 = 1.33, clamped to 1: the
        // bottom centre.
        s = clamp01(-dot(sub(a, v0), n) / den);
    }
    Vec3 p = add(a, scale(d, s));
    if ((material == MATERIAL_ONE_SIDED || caps_d2()) && dot(sub(p, v0), n) < 0.0f) return false;

    const ClosestPoint closest = closest_point_on_triangle(p, triangle);
    const Vec3 q = closest.point;
    // On an edge or corner the plane no longer tells which axis point is nearest, so p is moved to
    // the axis point nearest q before the distance is measured.
    if (closest.on_boundary) {
        s = d2 <= 0.0f ? 0.0f : clamp01(dot(sub(q, a), d) / d2);
        p = add(a, scale(d, s));
    }
    // With wall_skip, a wall touching only at or above the top centre is ignored.
    if (wall_skip && std::fabs(n.y) <= 0.7f && dot(d, sub(q, a)) <= 0.0f) return false;
    const float dist = length(sub(p, q));
    // Written as a negation so that a NaN distance also ends here. A distance equal to the radius
    // is not a contact.
    if (!(dist < r)) return false;
    if (caps_gate() && n.y <= 0.7f && !(dot(sub(q, b), n) > 0.0f)) return false;

    // The push runs from the contact towards the axis. When the axis point lies on the triangle
    // that direction has no length, so the normal is used, turned to the side the top centre is
    // on.
    Vec3 dir = n;
    float pen = dist;
    if (dist > 1e-6f) {
        const Vec3 away = sub(p, q);
        dir = {away.x / dist, away.y / dist, away.z / dist};
    } else if (dot(sub(a, q), n) < 0.0f) {
        dir = {-n.x, -n.y, -n.z};
    }
    // A contact near the reference point is pushed along the line from it.
    const Vec3 e = sub(q, reference);
    const float e_len = length(e);
    // Applies only when the reference lies behind the face. With a radius of 0.5 and a reference
    // 0.2 from q, the push is 0.3 in the direction from the reference to q.
    if (e_len > 1e-6f && e_len < r && dot(n, e) > 0.0f) {
        dir = {e.x / e_len, e.y / e_len, e.z / e_len};
        pen = e_len;
    }
    // Only the missing part of the radius is pushed: a radius of 0.5 with p 0.3 from the contact
    // gives 0.2.
    const Vec3 push = scale(dir, r - pen);

    // Must come before the move below, because a and b refer to the capsule itself and the line
    // reports them as they were before the push.
    if (caps_log()) {
        const Vec3 sum = add(add(triangle.a, triangle.b), triangle.c);
        const Vec3 centre{sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f};
        const std::string line = capsule_push_log_line(centre, q, p, dist, push, n, closest.on_boundary, a, b);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    // A skipped push still sets the floor flags below and still returns true; only the capsule and
    // the accumulator stay put.
    if (!(walk_kill() && b.y - 0.5f > q.y)) {
        a = add(a, push);
        b = add(b, push);
        capsule.push = add(capsule.push, push);
    }
    if (n.y > 0.7f) {
        capsule.floor_touch = true;
        // b has already been moved by an applied push, so support is judged from the position
        // after it.
        if (b.y > q.y) capsule.supported = true;
    }
    return true;
}

CapsulePush World::capsule_push_out(std::optional<std::uint64_t> cell, const Vec3& top, const Vec3& bottom,
                                    float radius, bool wall_skip, const Vec3& reference) noexcept {
    // Without a cell or a cell graph there is no portal walk to gather nodes from, so the grid
    // version answers.
    if (!cell || !cell_graph_) return capsule_push_out_grid(top, bottom, radius, wall_skip, reference);
    CapsuleState capsule = capsule_at(top, bottom, radius);
    const std::optional<std::vector<std::uint32_t>> nodes = nodes_near(*this, *cell, capsule);
    const CapsuleBox box = capsule_box(capsule);
    read_dynamic([&](const WorldDynamic& dynamic) {
        // Static nodes go first, so moving objects are tested against a capsule already pushed out
        // of the fixed geometry.
        push_static_nodes(*this, *nodes, box, capsule, wall_skip, reference, [&](std::uint32_t n) {
            // A node past the end of the owner table is recorded with 0xFFFFFFFF in place of an
            // owner.
            add_touched(n < static_mesh.node_owners.size() ? static_mesh.node_owners[n] : 0xFFFFFFFFu);
        });
        const CollisionMesh& moving = dynamic.mesh;
        for (std::size_t i = 0; i < moving.nodes.size(); ++i) {
            // Node i is object i; a node without its object is a broken world.
            if (i >= dynamic.motions.size()) std::abort();
            const Node& node = moving.nodes[i];
            if (!boxes_overlap(box.min, box.max, node.min, node.max)) continue;
            const bool pushed = push_node(moving, node, capsule, wall_skip, reference);
            const std::uint64_t key = dynamic.motions[i].key;
            // Moving objects without the path bit push just the same, but are not recorded as
            // touched.
            if (pushed && (key & KEY_PATH_OBJECT) != 0) add_touched(key);
        }
    });
    return {capsule.push, capsule.supported};
}

// Meets static geometry alone and records no touched nodes. Without a cell graph the push is zero.
Vec3 World::capsule_push_cell(std::uint64_t cell, const Vec3& top, const Vec3& bottom, float radius,
                              const Vec3& reference) const {
    if (!cell_graph_) return {};
    CapsuleState capsule = capsule_at(top, bottom, radius);
    const std::optional<std::vector<std::uint32_t>> nodes = nodes_near(*this, cell, capsule);
    push_static_nodes(*this, *nodes, capsule_box(capsule), capsule, false, reference, [](std::uint32_t) {});
    return capsule.push;
}

// Runs the full push on a local capsule, since an earlier push can decide whether a later floor is
// reached. The resulting push is thrown away and only the floor flag is used.
bool World::capsule_floor_contact(std::optional<std::uint64_t> cell, const Vec3& top, const Vec3& bottom, float radius,
                                  float height, const Vec3& reference) const noexcept {
    if (!cell || !cell_graph_) return capsule_floor_contact_grid(top, bottom, radius, height, reference);
    CapsuleState capsule = capsule_at(top, bottom, radius);
    const std::optional<std::vector<std::uint32_t>> nodes = nodes_near(*this, *cell, capsule);
    const CapsuleBox box = capsule_box(capsule);
    push_static_nodes(*this, *nodes, box, capsule, false, reference, [](std::uint32_t) {});
    read_dynamic([&](const WorldDynamic& dynamic) {
        NodesInBox moving = nodes_in_box(dynamic.mesh, box.min, box.max);
        while (const std::optional<std::uint32_t> n = moving.next()) {
            const Node& node = dynamic.mesh.nodes[*n];
            if (!boxes_overlap(box.min, box.max, node.min, node.max)) continue;
            push_node(dynamic.mesh, node, capsule, false, reference);
        }
    });
    // The height test uses the bottom centre as passed in, not the pushed one.
    return bottom.y > height && capsule.floor_touch;
}

World::ObjectsPush World::capsule_push_objects(const Vec3& top, const Vec3& bottom, float radius) const noexcept {
    CapsuleState capsule = capsule_at(top, bottom, radius);
    const CapsuleBox box = capsule_box(capsule);
    std::optional<std::uint64_t> touched;
    read_dynamic([&](const WorldDynamic& dynamic) {
        const CollisionMesh& moving = dynamic.mesh;
        // The three arrays run in parallel by object; objects lacking an entry in one of them are
        // left out.
        const std::size_t n = std::min({moving.nodes.size(), dynamic.motions.size(), dynamic.exclusion.size()});
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t key = dynamic.motions[i].key;
            // Only objects rays ignore push feet here; the others are met by the body's own walk.
            if ((dynamic.exclusion[i] & 0x20u) != 0 || (key & KEY_RAYS_IGNORE) == 0) continue;
            const Node& node = moving.nodes[i];
            if (!boxes_overlap(box.min, box.max, node.min, node.max)) continue;
            for (std::uint64_t t = node.first; t < node.end; ++t) {
                const Vec3 before = capsule.push;
                capsule_push_triangle(moving.triangles[t], moving.materials[t], capsule, false, Vec3{});
                // A later triangle that moves the capsule replaces the earlier key, so the last
                // such object is reported, with the ray bit cleared.
                if (changed(before, capsule.push)) touched = key & ~KEY_RAYS_IGNORE;
            }
        }
    });
    return {capsule.push, touched};
}

}  // namespace gw::world
