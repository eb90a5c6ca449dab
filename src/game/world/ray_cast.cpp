#include "game/world/ray_cast.hpp"

#include <algorithm>
#include <cmath>
#include <shared_mutex>

#include "game/world/world.hpp"

namespace gw::world {

std::optional<float> triangle_front_hit(const Vec3& start, const Vec3& direction, const Triangle& triangle) {
    // Every quantity is formed, then one decision is made: the same values and
    // comparisons as testing after each step (a value a failed step would not
    // have formed decides nothing), without a hard-to-predict branch per step.
    const Vec3 e1 = sub(triangle.b, triangle.a);
    const Vec3 e2 = sub(triangle.c, triangle.a);
    const float facing = dot(cross(e1, e2), direction);
    const Vec3 p = cross(direction, e2);
    const float det = dot(e1, p);
    const Vec3 s = sub(start, triangle.a);
    const Vec3 q = cross(s, e1);
    const float u = dot(s, p) / det;
    const float w = dot(direction, q) / det;
    const float t = dot(e2, q) / det;
    const bool hit = !(facing >= 0.0f)               // a back face or one seen edge-on
                     & !(std::fabs(det) < 1e-12f)    // a segment in the triangle's plane
                     & (u >= 0.0f) & (u <= 1.0f) & !(w < 0.0f) & !(u + w > 1.0f) & (t >= 0.0f) & (t <= 1.0f);
    if (!hit) return std::nullopt;
    return t;
}

Vec3 triangle_normal(const Triangle& triangle) {
    const Vec3 n = cross(sub(triangle.b, triangle.a), sub(triangle.c, triangle.a));
    float length = std::sqrt(dot(n, n));
    if (length < 1e-12f) length = 1e-12f;
    return {n.x / length, n.y / length, n.z / length};
}

bool segment_enters_grown_box(const Vec3& start, const Vec3& direction, const Vec3& min, const Vec3& max) {
    constexpr float GROW = 0.001f;
    float enter = 0.0f, leave = 1.0f;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float p = axis_of(start, axis);
        const float d = axis_of(direction, axis);
        const float lo = axis_of(min, axis) - GROW;
        const float hi = axis_of(max, axis) + GROW;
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

// Four triangles at a time: every lane forms the very operations of
// triangle_front_hit in the same order (vector arithmetic rounds each lane as
// the scalar instruction does, and nothing is contracted), so the hits and
// their fractions are the same bits.
using Lanes = float __attribute__((vector_size(16)));
using Masks = std::int32_t __attribute__((vector_size(16)));

// Calls found(i, t) for each triangle first .. end - 1 that the segment hits
// from the front, in ascending order.
template <class Found>
void front_hits(const std::vector<Triangle>& triangles, std::uint64_t first, std::uint64_t end, const Vec3& start,
                const Vec3& d, Found&& found) {
    const Lanes dx = {d.x, d.x, d.x, d.x}, dy = {d.y, d.y, d.y, d.y}, dz = {d.z, d.z, d.z, d.z};
    const Lanes zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
    const Lanes flat = {1e-12f, 1e-12f, 1e-12f, 1e-12f};
    std::uint64_t i = first;
    for (; i + 4 <= end; i += 4) {
        const Triangle* t = &triangles[i];
        const Lanes ax = {t[0].a.x, t[1].a.x, t[2].a.x, t[3].a.x};
        const Lanes ay = {t[0].a.y, t[1].a.y, t[2].a.y, t[3].a.y};
        const Lanes az = {t[0].a.z, t[1].a.z, t[2].a.z, t[3].a.z};
        const Lanes e1x = Lanes{t[0].b.x, t[1].b.x, t[2].b.x, t[3].b.x} - ax;
        const Lanes e1y = Lanes{t[0].b.y, t[1].b.y, t[2].b.y, t[3].b.y} - ay;
        const Lanes e1z = Lanes{t[0].b.z, t[1].b.z, t[2].b.z, t[3].b.z} - az;
        const Lanes e2x = Lanes{t[0].c.x, t[1].c.x, t[2].c.x, t[3].c.x} - ax;
        const Lanes e2y = Lanes{t[0].c.y, t[1].c.y, t[2].c.y, t[3].c.y} - ay;
        const Lanes e2z = Lanes{t[0].c.z, t[1].c.z, t[2].c.z, t[3].c.z} - az;
        const Lanes nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        const Lanes facing = (nx * dx + ny * dy) + nz * dz;
        const Lanes px = dy * e2z - dz * e2y, py = dz * e2x - dx * e2z, pz = dx * e2y - dy * e2x;
        const Lanes det = (e1x * px + e1y * py) + e1z * pz;
        const Lanes sx = start.x - ax, sy = start.y - ay, sz = start.z - az;
        const Lanes qx = sy * e1z - sz * e1y, qy = sz * e1x - sx * e1z, qz = sx * e1y - sy * e1x;
        const Lanes u = ((sx * px + sy * py) + sz * pz) / det;
        const Lanes w = ((dx * qx + dy * qy) + dz * qz) / det;
        const Lanes f = ((e2x * qx + e2y * qy) + e2z * qz) / det;
        const Masks hit = ~(facing >= zero) & ~((det < flat) & (det > -flat)) & (u >= zero) & (u <= one) &
                          ~(w < zero) & ~(u + w > one) & (f >= zero) & (f <= one);
        for (int k = 0; k < 4; ++k)
            if (hit[k] != 0) found(i + static_cast<std::uint64_t>(k), f[k]);
    }
    for (; i < end; ++i)
        if (const std::optional<float> f = triangle_front_hit(start, d, triangles[i])) found(i, *f);
}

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

    auto test = [&](const CollisionMesh& mesh, std::uint64_t i, float fraction, auto&& owner) {
        const std::optional<float> t = fraction;
        const std::uint8_t material = mesh.materials[i];
        const bool pass = (pass_marked && (mesh.pass_marks[i] != 0 || (material & MATERIAL_PASS_THROUGH) != 0)) ||
                          (pass_class16 && (material & MATERIAL_CLASS_MASK) == 16);
        if (!best || *t < *best) {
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
        front_hits(static_mesh.triangles, node.first, node.end, start, d, [&](std::uint64_t i, float t) {
            test(static_mesh, i, t, [&] { return std::pair{RayOwner::in_world(), std::optional<std::uint32_t>(*n)}; });
        });
    }
    if (with_second_mesh) {
        NodeCandidates seconds = WorldGrid::candidates(second_mesh, start, end);
        while (const std::optional<std::uint32_t> n = seconds.next()) {
            const Node& node = second_mesh.nodes[*n];
            front_hits(second_mesh.triangles, node.first, node.end, start, d, [&](std::uint64_t i, float t) {
                test(second_mesh, i, t, [] { return std::pair{RayOwner::in_world(), std::optional<std::uint32_t>()}; });
            });
        }
    }

    const CollisionMesh& moving = dynamic_.mesh;
    const std::vector<ObjectMotion>& motions = dynamic_.motions;
    for (std::size_t o = 0; o < moving.nodes.size(); ++o) {
        const bool has_motion = o < motions.size();
        if (has_motion && (motions[o].key & KEY_RAYS_IGNORE) != 0) continue;
        const Node& node = moving.nodes[o];
        if (!segment_enters_grown_box(start, d, node.min, node.max)) continue;
        front_hits(moving.triangles, node.first, node.end, start, d, [&](std::uint64_t i, float t) {
            test(moving, i, t, [&] {
                const RayOwner who = has_motion ? RayOwner::of_object({motions[o].key, motions[o].transform})
                                                : RayOwner::in_world();
                return std::pair{who, std::optional<std::uint32_t>()};
            });
        });
    }
    lock.unlock();

    if (best) std::erase_if(found, [&](const FoundHit& h) { return !(h.hit.fraction < *best); });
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
    const Vec3 from{p.x, p.y + 0.5f, p.z};
    const Vec3 to{p.x, p.y - depth, p.z};
    const std::optional<float> f = cast_ray(from, to, true, false, false).nearest;
    if (!f) return std::nullopt;
    return from.y + (to.y - from.y) * *f;
}

}  // namespace gw::world
