/*
 * Casts a segment against the static mesh, the second mesh when asked, and the moving objects, and
 * reports the nearest blocking fraction with the see-through hits in front of it. cast_ray runs
 * these passes under a shared lock with one running best between them, then prunes and sorts the
 * hits and gives cells to those that remain. first_hit, first_hit_through and ground_below use
 * only the nearest fraction.
 */
#include "game/world/ray_cast.hpp"

#include <algorithm>
#include <cmath>
#include <shared_mutex>

#include "game/world/front_hits.hpp"
#include "game/world/world.hpp"

namespace gw::world {

std::optional<float> triangle_front_hit(const Vec3& start, const Vec3& direction, const Triangle& triangle) {
    return front_hit<HitForm::Divide>(start, direction, triangle);
}

Vec3 triangle_normal(const Triangle& triangle) {
    const Vec3 n = cross(sub(triangle.b, triangle.a), sub(triangle.c, triangle.a));
    float length = std::sqrt(dot(n, n));
    // A degenerate triangle has a zero cross product; the floor makes its normal (0, 0, 0) where 0
    // / 0 would give NaN.
    if (length < 1e-12f) length = 1e-12f;
    return {n.x / length, n.y / length, n.z / length};
}

// Axis by axis, enter and leave close in on the part of the segment between two opposite faces.
// From x = -1 with direction 4, a box spanning 0 to 1 gives 0.24975 and 0.50025.
bool segment_enters_grown_box(const Vec3& start, const Vec3& direction, const Vec3& min, const Vec3& max) {
    constexpr float GROW = 0.001f;
    float enter = 0.0f, leave = 1.0f;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float p = axis_of(start, axis);
        const float d = axis_of(direction, axis);
        const float lo = axis_of(min, axis) - GROW;
        const float hi = axis_of(max, axis) + GROW;
        // A segment parallel to this pair of faces never crosses them, so only its start decides,
        // and nothing is divided by a near-zero component.
        if (std::fabs(d) < 1e-12f) {
            if (p < lo || p > hi) return false;
            continue;
        }
        const float t1 = (lo - p) / d;
        const float t2 = (hi - p) / d;
        enter = max_number(enter, min_number(t1, t2));
        leave = min_number(leave, max_number(t1, t2));
        if (enter > leave) return false;
    }
    return true;
}

namespace {

// A hit as found, before the cells are looked up: the static-mesh node it came
// from, for the cell, or none.
struct FoundHit {
    RayHit hit;
    std::optional<std::uint32_t> static_node;
};

}  // namespace

RayCast World::cast_ray(const Vec3& start, const Vec3& end, bool with_second_mesh, bool pass_marked,
                        bool pass_class16) const noexcept {
    std::shared_lock lock(dynamic_lock_);
    const Vec3 d = sub(end, start);
    std::optional<float> best;
    std::vector<FoundHit> found;

    // The owner comes as a callable so that a blocking triangle, which needs only its fraction,
    // never copies an object's key and transform.
    auto test = [&](const CollisionMesh& mesh, std::uint64_t i, float fraction, auto&& owner) {
        const std::optional<float> t = fraction;
        const std::uint8_t material = mesh.materials[i];
        const bool pass = (pass_marked && (mesh.pass_marks[i] != 0 || (material & MATERIAL_PASS_THROUGH) != 0)) ||
                          (pass_class16 && (material & MATERIAL_CLASS_MASK) == 16);
        if (!best || *t < *best) {
            // A see-through hit leaves best alone, so it may later prove to lie behind a nearer
            // blocker; the pruning below removes it then.
            if (pass) {
                auto [who, node] = owner();
                found.push_back({RayHit{who, *t, triangle_normal(mesh.triangles[i]), material}, node});
            } else {
                best = *t;  // a tie keeps the earlier best
            }
        }
    };

    NodeCandidates statics = WorldGrid::candidates(static_mesh, start, end);
    while (const std::optional<std::uint32_t> n = statics.next()) {
        const Node& node = static_mesh.nodes[*n];
        front_hits<HitForm::Divide>(static_mesh.triangles, node.first, node.end, start, d,
                                    [&](std::uint64_t i, float t) {
                                        test(static_mesh, i, t, [&] {
                                            return std::pair{RayOwner::in_world(), std::optional<std::uint32_t>(*n)};
                                        });
                                    });
    }
    if (with_second_mesh) {
        NodeCandidates seconds = WorldGrid::candidates(second_mesh, start, end);
        while (const std::optional<std::uint32_t> n = seconds.next()) {
            const Node& node = second_mesh.nodes[*n];
            front_hits<HitForm::Divide>(second_mesh.triangles, node.first, node.end, start, d,
                                        [&](std::uint64_t i, float t) {
                                            test(second_mesh, i, t, [] {
                                                return std::pair{RayOwner::in_world(), std::optional<std::uint32_t>()};
                                            });
                                        });
        }
    }

    const CollisionMesh& moving = dynamic_.mesh;
    const std::vector<ObjectMotion>& motions = dynamic_.motions;
    for (std::size_t o = 0; o < moving.nodes.size(); ++o) {
        // Node o of the moving mesh pairs with motion o. Nodes past the motions have no key to be
        // ignored by and count as world.
        const bool has_motion = o < motions.size();
        if (has_motion && (motions[o].key & KEY_RAYS_IGNORE) != 0) continue;
        const Node& node = moving.nodes[o];
        if (!segment_enters_grown_box(start, d, node.min, node.max)) continue;
        front_hits<HitForm::Divide>(moving.triangles, node.first, node.end, start, d, [&](std::uint64_t i, float t) {
            test(moving, i, t, [&] {
                const RayOwner who = has_motion ? RayOwner::of_object({motions[o].key, motions[o].transform})
                                                : RayOwner::in_world();
                return std::pair{who, std::optional<std::uint32_t>()};
            });
        });
    }
    // The struck objects' keys and transforms are copied by now, so sorting and the cell lookup
    // need not hold the lock.
    lock.unlock();

    // With see-through hits at 0.2 and 0.7 and a blocker found later at 0.5, only 0.2 stays. One
    // exactly at the blocker goes too.
    if (best) std::erase_if(found, [&](const FoundHit& h) { return !(h.hit.fraction < *best); });
    // Equal fractions keep the order of the passes: static mesh, second mesh, moving objects.
    if (found.size() >= 2)
        std::stable_sort(found.begin(), found.end(),
                         [](const FoundHit& a, const FoundHit& b) { return a.hit.fraction < b.hit.fraction; });
    RayCast cast{best, {}};
    cast.hits.reserve(found.size());
    for (FoundHit& h : found) {
        if (h.static_node) h.hit.owner.cell = cell_of_node(*h.static_node);
        cast.hits.push_back(h.hit);
    }
    return cast;
}

std::optional<float> World::first_hit(const Vec3& start, const Vec3& end) const noexcept {
    return cast_ray(start, end, true, false, false).nearest;
}

std::optional<float> World::first_hit_through(const Vec3& start, const Vec3& end) const noexcept {
    return cast_ray(start, end, true, true, false).nearest;
}

std::optional<float> World::ground_below(const Vec3& p, float depth) const noexcept {
    // Starting half a unit up also finds ground slightly above p. With p.y = 2 and depth 3 the ray
    // runs from 2.5 to -1, and a hit at 0.5 gives the height 0.75.
    const Vec3 from{p.x, p.y + 0.5f, p.z};
    const Vec3 to{p.x, p.y - depth, p.z};
    const std::optional<float> f = cast_ray(from, to, true, false, false).nearest;
    if (!f) return std::nullopt;
    return from.y + (to.y - from.y) * *f;
}

}  // namespace gw::world
