/*
 * Moves capsules against the level's triangles and answers ride, sphere, sight and cell-bounded
 * ray queries. The capsule queries share one path: the state and its box are set up, walk_level
 * feeds in the nearby triangles, and a step per triangle changes the state, so each triangle meets
 * the capsule as earlier ones left it. The segment queries that start from a cell reach static
 * nodes through the portals the segment crosses, and fall back to the uncelled casts when no cell
 * applies. Moving objects are read under the shared side of the dynamic lock.
 */
#include "game/world/object_queries.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

#include "core/host_libm.hpp"
#include "game/world/capsule_push.hpp"
#include "game/world/cell_walk.hpp"
#include "game/world/grid_boxes.hpp"
#include "game/world/segment_geometry.hpp"
#include "game/world/world.hpp"

namespace gw::world {

namespace {

Vec3 centroid(const Triangle& t) {
    const Vec3 sum = add(add(t.a, t.b), t.c);
    return {sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f};
}

}  // namespace

bool triangle_outside_capsule_box(const Triangle& t, const CapsuleState& capsule) {
    // Written as "not inside" so a NaN coordinate of the capsule rejects every
    // triangle instead of letting NaN pushes through.
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float a = axis_of(capsule.top, axis), b = axis_of(capsule.bottom, axis);
        // The ends may come in either order. With ends at 2 and 1 and a margin of 0.5 the range is
        // 0.5 to 2.5: a triangle spanning 2.6 to 3 is outside, one that just touches 2.5 is not.
        const float lo = (a < b ? a : b) - capsule.margin;
        const float hi = (a < b ? b : a) + capsule.margin;
        const float t0 = axis_of(t.a, axis), t1 = axis_of(t.b, axis), t2 = axis_of(t.c, axis);
        const float t_lo = std::min(std::min(t0, t1), t2), t_hi = std::max(std::max(t0, t1), t2);
        if (!(t_hi >= lo && t_lo <= hi)) return true;
    }
    return false;
}

std::uint8_t capsule_material(const CollisionMesh& mesh, std::uint64_t i) {
    // The mark replaces the whole material byte, so the capsule steps do not see the triangle's
    // own class and flags.
    return mesh.one_sided_marks[i] != 0 ? MATERIAL_ONE_SIDED : mesh.materials[i];
}

CapsuleState capsule_at(const Vec3& top, const Vec3& bottom, float radius) {
    CapsuleState capsule;
    capsule.top = top;
    capsule.bottom = bottom;
    capsule.radius = radius;
    // The margin is 0.1 wider than the radius and serves the box tests, which may let too much
    // through. The contact test itself uses the radius.
    capsule.margin = radius + 0.1f;
    return capsule;
}

CapsuleBox capsule_box(const CapsuleState& capsule) {
    const Vec3& a = capsule.top;
    const Vec3& b = capsule.bottom;
    const float m = capsule.margin;
    const Vec3 lo{min_number(a.x, b.x), min_number(a.y, b.y), min_number(a.z, b.z)};
    const Vec3 hi{max_number(a.x, b.x), max_number(a.y, b.y), max_number(a.z, b.z)};
    return {{lo.x - m, lo.y - m, lo.z - m}, {hi.x + m, hi.y + m, hi.z + m}};
}

// Finds the point of the capsule's axis that matters for this triangle, records a floor contact,
// and for a contact inside the face shifts the capsule against `move`. It changes the shared
// state, so the order of triangles can affect the result.
void capsule_retract_triangle(const Triangle& triangle, std::uint8_t material, CapsuleState& capsule, const Vec3& move,
                              bool wall_skip) {
    if ((material & MATERIAL_CLASS_MASK) == 14) return;
    if (triangle_outside_capsule_box(triangle, capsule)) return;
    const Vec3 big_n = cross(sub(triangle.b, triangle.a), sub(triangle.c, triangle.a));
    const float n_len = length(big_n);
    // A triangle with almost no area has no usable normal, and dividing by this length would spoil
    // everything after it.
    if (n_len < 1e-12f) return;
    const Vec3 n{big_n.x / n_len, big_n.y / n_len, big_n.z / n_len};
    const Vec3& v0 = triangle.a;
    Vec3& a = capsule.top;
    Vec3& b = capsule.bottom;
    // For a mostly level triangle, a top end behind its plane means the capsule is under a floor
    // or above a ceiling, where the face is ignored.
    if (std::fabs(n.y) > 0.7f && dot(sub(a, v0), n) < 0.0f) return;

    const Vec3 d = sub(b, a);
    const float den = dot(d, n);
    const float d2 = dot(d, d);
    float s = 0.0f;
    if (std::fabs(den) > 2e-4f) {
        // Where the axis line meets the plane, clamped to the axis. With the top 3 and the bottom
        // 1 above a floor, -3 / -2 gives 1.5, clamped to 1: the bottom end.
        s = clamp01(-dot(sub(a, v0), n) / den);
        const float d_len = std::sqrt(d2);
        // An axis that runs along the normal reaches the plane only at its far
        // half (or near half): the other end does the retracting.
        if (d_len > 1e-6f && ((den / d_len > 0.999f && s > 0.5f) || (den / d_len < -0.999f && s < 0.5f))) return;
    } else if (!(d2 <= 0.0f)) {
        // An axis parallel to the plane has no single crossing, so the axis point nearest the
        // triangle's centre is used. An axis of no length keeps s at 0, the top end.
        s = clamp01(dot(sub(centroid(triangle), a), d) / d2);
    }
    Vec3 p = add(a, scale(d, s));

    const ClosestPoint closest = closest_point_on_triangle(p, triangle);
    const Vec3 q = closest.point;
    if (closest.on_boundary) {
        // On an edge or corner the plane says little about the nearest axis point, so the contact
        // is projected back onto the axis. The zero-length case avoids dividing by zero.
        s = d2 <= 0.0f ? 0.0f : clamp01(dot(sub(q, a), d) / d2);
        p = add(a, scale(d, s));
    }
    // Touching at exactly the radius is no contact, and the negated form also drops a NaN
    // distance.
    if (!(length(sub(p, q)) < capsule.radius)) return;
    // `d` runs from top to bottom, so this drops contacts with steep triangles that lie level with
    // the top end or beyond it.
    if (wall_skip && std::fabs(n.y) <= 0.7f && dot(sub(q, a), d) <= 0.0f) return;
    // Noted before the returns below, so a floor touched at its edge, or while moving away from
    // it, still counts. Support also needs the bottom end to be higher than the contact.
    if (n.y > 0.7f) {
        capsule.floor_touch = true;
        if (b.y > q.y) capsule.supported = true;
    }
    if (closest.on_boundary) return;
    const float vn = dot(n, move);
    // Motion along the plane or away from it gives nothing to take back, and leaving here keeps
    // the division below away from zero.
    if (vn > -1e-9f) return;
    // `s` now means a share of the move, not a place on the axis. With the point 0.2 in front of
    // the plane and vn at -0.5, s is 0.4 and the capsule shifts by -0.6 of the move.
    s = clamp01(-dot(sub(p, v0), n) / vn);
    if (s < 1.0f) {
        const Vec3 back = scale(move, s - 1.0f);
        // Both ends get the same shift, so the capsule keeps its length and direction.
        a = add(a, back);
        b = add(b, back);
    }
}

std::vector<std::uint64_t> World::portal_flood(std::uint64_t start, PortalFilter accept) const {
    if (!cell_graph_) return {};
    return reached_cells(*cell_graph_, start, accept);
}

std::optional<std::vector<std::uint32_t>> World::cell_nodes(std::uint64_t start, PortalFilter accept) const {
    // nullopt says there is no cell graph, which a caller can tell apart from an empty list of
    // reached nodes.
    if (!cell_graph_) return std::nullopt;
    return reached_static_nodes(*cell_graph_, static_mesh.nodes.size(), start, accept);
}

// Finds the moving object the segment meets first and reports its shift and turn between its
// previous and current transform. `ride` goes back unfilled when no object is met or a static
// surface lies nearer.
RideMotion World::ride_below(const Vec3& from, const Vec3& to) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    const CollisionMesh& moving = dynamic_.mesh;
    RideMotion ride;
    auto nan = [](float f) { return f != f; };
    // A coordinate that is NaN at both ends leaves the segment without a place on that axis, so no
    // object is searched for.
    if (moving.nodes.empty() || (nan(from.x) && nan(to.x)) || (nan(from.y) && nan(to.y)) || (nan(from.z) && nan(to.z)))
        return ride;

    const Vec3 d = sub(to, from);
    std::optional<std::pair<float, std::size_t>> carrier;
    for (std::size_t i = 0; i < moving.nodes.size(); ++i) {
        const Node& node = moving.nodes[i];
        if (!segment_overlaps_box(from, d, node.min, node.max)) continue;
        const std::span<const Triangle> triangles(moving.triangles.data() + node.first, node.end - node.first);
        const std::optional<float> t = segment_hits_triangles(triangles, from, to);
        // Strict, so of two objects at the same fraction the one with the lower index carries.
        if (t && (!carrier || *t < carrier->first)) carrier = std::pair{*t, i};
    }
    // The static search matters just to rule out a carrier, so it is skipped when there is none.
    if (!carrier) return ride;

    std::optional<float> wall;
    NodeCandidates statics = WorldGrid::candidates(static_mesh, from, to);
    while (const std::optional<std::uint32_t> n = statics.next()) {
        const Node& node = static_mesh.nodes[*n];
        const std::span<const Triangle> triangles(static_mesh.triangles.data() + node.first, node.end - node.first);
        const std::optional<float> t = segment_hits_triangles(triangles, from, to);
        if (t && (!wall || *t < *wall)) wall = t;
    }
    // A static surface at exactly the object's fraction keeps the ride.
    if (wall && *wall < carrier->first) return ride;

    // Every dynamic node has its motion record; one without is a broken world.
    if (carrier->second >= dynamic_.motions.size()) std::abort();
    const ObjectMotion& motion = dynamic_.motions[carrier->second];
    const Mat4& p = motion.previous;
    const Mat4& c = motion.transform;
    constexpr float PI = 3.1415927f, TWO_PI = 6.2831855f;
    // The heading comes from the x and z of each matrix's third row. The difference can leave the
    // half-turn range: from 3.0 to -3.0 gives -6.0, which the wrap below turns into about 0.28.
    float turn = host_atan2f(c[2][0], c[2][2]) - host_atan2f(p[2][0], p[2][2]);
    if (turn > PI) {
        turn -= TWO_PI;
    } else if (turn < -PI) {
        turn += TWO_PI;
    }
    ride.found = 1;
    // The fourth row holds the translation, so this is how far the object's origin moved.
    ride.delta = {c[3][0] - p[3][0], c[3][1] - p[3][1], c[3][2] - p[3][2]};
    ride.turn = turn;
    ride.position = {c[3][0], c[3][1], c[3][2]};
    return ride;
}

SphereContact World::sphere_contact(const Vec3& centre, float radius, bool skip_class_14) const noexcept {
    // Held over all three meshes, because the last one is the moving mesh.
    std::shared_lock lock(dynamic_lock_);
    const Vec3 lo{centre.x - radius, centre.y - radius, centre.z - radius};
    const Vec3 hi{centre.x + radius, centre.y + radius, centre.z + radius};
    SphereContact best;
    for (const CollisionMesh* mesh : {&static_mesh, &second_mesh, &dynamic_.mesh}) {
        NodesInBox nodes = nodes_in_box(*mesh, lo, hi);
        while (const std::optional<std::uint32_t> n = nodes.next()) {
            const Node& node = mesh->nodes[*n];
            if (!boxes_overlap(lo, hi, node.min, node.max)) continue;
            for (std::uint64_t i = node.first; i < node.end; ++i) {
                const std::uint8_t material = mesh->materials[i];
                if (skip_class_14 && (material & MATERIAL_CLASS_MASK) == 14) continue;
                const Triangle& t = mesh->triangles[i];
                const Vec3 big_n = cross(sub(t.b, t.a), sub(t.c, t.a));
                const float n_len = length(big_n);
                if (n_len < 1e-12f) continue;
                const Vec3 normal{big_n.x / n_len, big_n.y / n_len, big_n.z / n_len};
                // Only a front side facing the centre within the radius counts.
                const float s = dot(sub(centre, t.a), normal);
                // `s` is the centre's signed distance to the plane. With radius 1, 0.4 goes on,
                // while 1.2 is too far and -0.1 is behind the face.
                if (s > radius || s < 0.0f) continue;
                // The plane being near does not make the triangle near, so the distance to its
                // closest point is checked as well.
                const Vec3 q = closest_point_on_triangle(centre, t).point;
                const float d = length(sub(centre, q));
                if (d > radius) continue;
                // Strict, so the first contact found wins a tie: static mesh, then second mesh,
                // then moving objects.
                if (best.found == 0 || d < best.distance) best = {1, q, normal, material, d};
            }
        }
    }
    return best;
}

// Groups the static triangles the segment meets by the object that owns their node, keeps the
// nearest triangle of each group, and lets that one decide whether the group blocks. The cell path
// reads no moving objects and so takes no lock.
std::optional<float> World::line_of_sight(std::uint64_t mode, std::uint64_t start_cell, const Vec3& from,
                                          const Vec3& to, bool pass_class16) const noexcept {
    if (mode != 1 || !cell_graph_ || start_cell >= cell_graph_->cell_boxes.size())
        return cast_ray_from_cell(mode, start_cell, from, to, pass_class16).nearest;

    const auto crossed = [&](const Portal& portal) { return portal_crossed(from, to, portal); };
    const std::optional<std::vector<std::uint32_t>> nodes = cell_nodes(start_cell, crossed);
    const Vec3 d = sub(to, from);
    struct Group {
        float fraction;
        std::uint64_t triangle;
    };
    // An ordered map: nothing below depends on the order, but nothing here may
    // walk a hashed container either.
    std::map<std::uint64_t, Group> groups;
    // Owner numbers fit in 32 bits, so adding 2^40 to a node number cannot collide with one. Each
    // node without an owner forms a group of its own.
    constexpr std::uint64_t NO_OWNER = std::uint64_t{1} << 40;
    for (const std::uint32_t n : *nodes) {
        std::uint64_t key = n + NO_OWNER;
        if (n < static_mesh.node_owners.size()) {
            const std::uint32_t o = static_mesh.node_owners[n];
            // A mark of 0 takes all of the owner's nodes out of the test. An owner number past the
            // end of the marks stays in.
            if (o < object_marks.size() && object_marks[o] == 0) continue;
            key = o;
        }
        const Node& node = static_mesh.nodes[n];
        for (std::uint64_t i = node.first; i < node.end; ++i) {
            const Triangle& t = static_mesh.triangles[i];
            // Keeps triangles whose normal points against the segment; those seen from behind or
            // exactly edge-on are dropped.
            if (dot(cross(sub(t.b, t.a), sub(t.c, t.a)), d) >= 0.0f) continue;
            const std::optional<float> hit = segment_hits_triangles(std::span(&t, 1), from, to);
            if (!hit) continue;
            const auto [it, inserted] = groups.try_emplace(key, Group{*hit, i});
            // If an owner is met at 0.3 by a triangle that lets sight pass and at 0.6 by one that
            // blocks, the one at 0.3 is kept and the owner does not block.
            if (!inserted && *hit < it->second.fraction) it->second = {*hit, i};
        }
    }
    std::optional<float> nearest;
    for (const auto& [key, group] : groups) {
        const std::uint8_t material = static_mesh.materials[group.triangle];
        const bool blocks = material < MATERIAL_PASS_THROUGH && static_mesh.pass_marks[group.triangle] == 0 &&
                            !(pass_class16 && material == 0x10);
        if (blocks && (!nearest || group.fraction < *nearest)) nearest = group.fraction;
    }
    return nearest;
}

RayCast World::cast_ray_from_cell(std::uint64_t mode, std::uint64_t start_cell, const Vec3& from, const Vec3& to,
                                  bool pass_class16) const noexcept {
    if (mode != 1 || !cell_graph_ || start_cell >= cell_graph_->cell_boxes.size())
        return cast_ray(from, to, true, true, pass_class16);

    const auto crossed = [&](const Portal& portal) { return portal_crossed(from, to, portal); };
    const std::optional<std::vector<std::uint32_t>> nodes = cell_nodes(start_cell, crossed);
    const Vec3 d = sub(to, from);
    std::optional<float> nearest;
    struct Found {
        RayHit hit;
        // Remembered so that the cell can be looked up at the end for the hits that survive.
        std::optional<std::uint32_t> static_node;
    };
    std::vector<Found> found;
    auto test = [&](const CollisionMesh& mesh, std::uint64_t i, std::optional<std::uint32_t> static_node) {
        const std::optional<float> t = triangle_front_hit(from, d, mesh.triangles[i]);
        if (!t) return;
        const std::uint8_t material = mesh.materials[i];
        // Any of three things lets the segment pass: the triangle's mark, the flag in its
        // material, or class 16 when the caller asks for it.
        const bool pass = mesh.pass_marks[i] != 0 || (material & MATERIAL_PASS_THROUGH) != 0 ||
                          (pass_class16 && (material & MATERIAL_CLASS_MASK) == 16);
        if (!pass) {
            // A stopping surface just lowers `nearest`; passed surfaces are the ones listed, and
            // only while they lie in front of the nearest stop known so far.
            if (!nearest || *t < *nearest) nearest = t;
        } else if (!nearest || *t < *nearest) {
            found.push_back(
                {RayHit{RayOwner::in_world(), *t, triangle_normal(mesh.triangles[i]), material}, static_node});
        }
    };
    for (const std::uint32_t n : *nodes) {
        const Node& node = static_mesh.nodes[n];
        for (std::uint64_t i = node.first; i < node.end; ++i) test(static_mesh, i, n);
    }
    {
        std::shared_lock lock(dynamic_lock_);
        for (const CollisionMesh* mesh : {&second_mesh, &dynamic_.mesh}) {
            NodeCandidates candidates = WorldGrid::candidates(*mesh, from, to);
            while (const std::optional<std::uint32_t> n = candidates.next()) {
                const Node& node = mesh->nodes[*n];
                for (std::uint64_t i = node.first; i < node.end; ++i) test(*mesh, i, std::nullopt);
            }
        }
    }
    // A stop found late can lie in front of hits already listed: one stored at 0.5 goes when a
    // stop at 0.4 turns up. Hits at exactly the stop's fraction go too.
    if (nearest) std::erase_if(found, [&](const Found& h) { return !(h.hit.fraction < *nearest); });
    // Stable: equal fractions keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return a.hit.fraction < b.hit.fraction; });
    RayCast cast{nearest, {}};
    cast.hits.reserve(found.size());
    for (Found& h : found) {
        if (h.static_node) h.hit.owner.cell = cell_of_node(*h.static_node);
        cast.hits.push_back(h.hit);
    }
    return cast;
}

std::optional<float> World::first_stop_from_cell(std::uint64_t mode, std::uint64_t start_cell, const Vec3& from,
                                                 const Vec3& to) const noexcept {
    // With pass_class16 false, class 16 alone does not let the segment through.
    return cast_ray_from_cell(mode, start_cell, from, to, false).nearest;
}

namespace {

// Runs `step(triangle, material)` over the triangles of the static mesh and
// then the moving objects whose node box overlaps the capsule's box (taken
// once, before any step moves the capsule). The caller holds the read lock.
template <class Step>
void walk_level(const CollisionMesh& statics, const CollisionMesh& moving, const CapsuleBox& box, Step&& step) {
    // The static mesh comes before the moving one. Steps change the capsule as they go, so
    // swapping the two can change the result.
    for (const CollisionMesh* mesh : {&statics, &moving}) {
        auto visit = [&](std::uint32_t n) {
            const Node& node = mesh->nodes[n];
            for (std::uint64_t i = node.first; i < node.end; ++i) step(mesh->triangles[i], capsule_material(*mesh, i));
        };
        // The grid lists the nodes the block walk would find, in its order.
        std::vector<std::uint32_t> listed;
        if (grid_nodes_overlapping(*mesh, box.min, box.max, listed)) {
            // These nodes have already passed the box test, which the block walk below has to make
            // for itself. When the grid declines, `listed` is left empty and that walk takes over.
            for (const std::uint32_t n : listed) visit(n);
            continue;
        }
        NodesInBox nodes(*mesh, box.min, box.max);
        while (const std::optional<std::uint32_t> n = nodes.next()) {
            const Node& node = mesh->nodes[*n];
            if (boxes_overlap(box.min, box.max, node.min, node.max)) visit(*n);
        }
    }
}

}  // namespace

CapsuleRetraction World::capsule_retract(const Vec3& top, const Vec3& bottom, float radius, bool wall_skip,
                                         const Vec3& move) const noexcept {
    CapsuleState capsule = capsule_at(top, bottom, radius);
    const CapsuleBox box = capsule_box(capsule);
    read_dynamic([&](const WorldDynamic& dynamic) {
        walk_level(static_mesh, dynamic.mesh, box, [&](const Triangle& t, std::uint8_t material) {
            capsule_retract_triangle(t, material, capsule, move, wall_skip);
        });
    });
    // Both ends move by the same vectors, so the top's displacement is that of the whole capsule.
    return {sub(capsule.top, top), capsule.supported};
}

CapsulePush World::capsule_push_out_grid(const Vec3& top, const Vec3& bottom, float radius, bool wall_skip,
                                         const Vec3& reference) const noexcept {
    CapsuleState capsule = capsule_at(top, bottom, radius);
    const CapsuleBox box = capsule_box(capsule);
    read_dynamic([&](const WorldDynamic& dynamic) {
        walk_level(static_mesh, dynamic.mesh, box, [&](const Triangle& t, std::uint8_t material) {
            capsule_push_triangle(t, material, capsule, wall_skip, reference);
        });
    });
    // The push is returned as the steps left it in the state; applying it is up to the caller.
    return {capsule.push, capsule.supported};
}

bool World::capsule_floor_contact_grid(const Vec3& top, const Vec3& bottom, float radius, float height,
                                       const Vec3& reference) const noexcept {
    CapsuleState capsule = capsule_at(top, bottom, radius);
    const CapsuleBox box = capsule_box(capsule);
    read_dynamic([&](const WorldDynamic& dynamic) {
        walk_level(static_mesh, dynamic.mesh, box, [&](const Triangle& t, std::uint8_t material) {
            capsule_push_triangle(t, material, capsule, false, reference);
        });
    });
    // Runs the push step for its floor flag and discards the push. The height is compared with the
    // bottom the caller passed in, not with the one in the state.
    return capsule.floor_touch && bottom.y > height;
}

}  // namespace gw::world
