/*
 * Keeps track of the cel the eye is in and adds nearby object cels to a visibility mask. The
 * tracking prefers continuity: it tries the portals of the last known cel, then that cel's box,
 * and searches the whole graph only when both fail. The rescue runs its cheap tests first and asks
 * for a blocked segment last, keeping each answer with the eye position it was found for. Both
 * write their results back into state that the caller must pass in again next time.
 */
#include "scene/vis_steps.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

#include "game/world/cel_queries.hpp"
#include "game/world/world.hpp"

namespace gw::scene {
namespace {

// Doubles, because float rounding near 1 is about 6e-8 and would swamp the edge slack of 1e-9.
struct D3 {
    double x, y, z;
};
D3 d3(const Vec3& v) { return {v.x, v.y, v.z}; }
D3 sub(const D3& a, const D3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const D3& a, const D3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(const D3& a, const D3& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Slightly outside an edge still counts, so a path along the seam of the
// portal's two triangles is not lost between them.
constexpr double EDGE_SLACK = 1e-9;
// Below this the path runs parallel to the triangle or one of them has no extent. An eye that has
// not moved gives exactly 0 and so crosses nothing.
constexpr double FLAT_DET = 1e-12;

// Splits the four corners along the diagonal from c[0] to c[2], so they must be listed in order
// around the portal.
bool portal_crossed(const world::CelGraphPortal& portal, const Vec3& from, const Vec3& to) {
    const auto& c = portal.corners;
    return segment_crosses_triangle(from, to, c[0], c[1], c[2]) || segment_crosses_triangle(from, to, c[2], c[3], c[0]);
}

// A NaN bound would slip through the later minimum-above-maximum test, since comparisons with NaN
// are false.
bool box_finite(const world::CelGraphCell& cel) {
    for (float v : {cel.box_min.x, cel.box_min.y, cel.box_min.z, cel.box_max.x, cel.box_max.y, cel.box_max.z})
        if (!std::isfinite(v)) return false;
    return true;
}

bool all_zero(const world::CelGraphCell& cel) {
    const Vec3 zero{};
    return cel.box_min == zero && cel.box_max == zero && cel.radius == 0.0f;
}

bool is_object_kind(std::uint32_t kind) { return kind == 0x8017 || kind == 0x8018 || kind == 0x8019; }

// Compares bits, so a NaN coordinate matches itself, while 0.0 and -0.0 count as different and
// merely cause a new test.
bool same_bits(const Vec3& a, const Vec3& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

}  // namespace

bool segment_crosses_triangle(const Vec3& from, const Vec3& to, const Vec3& a, const Vec3& b, const Vec3& c) {
    const D3 origin = d3(from), corner = d3(a);
    const D3 e1 = sub(d3(b), corner), e2 = sub(d3(c), corner), d = sub(d3(to), origin);
    const D3 p = cross(d, e2);
    const double det = dot(e1, p);
    if (std::abs(det) < FLAT_DET) return false;
    const D3 s = sub(origin, corner);
    const double u = dot(s, p) / det;
    const D3 q = cross(s, e1);
    const double v = dot(d, q) / det;
    const double t = dot(e2, q) / det;
    // The slack widens only the edges u = 0 and v = 0. A portal's diagonal is the u = 0 edge of
    // both its triangles, so the seam is covered from either side.
    if (u < -EDGE_SLACK || u > 1.0 || v < -EDGE_SLACK || v > 1.0 || u + v > 1.0) return false;
    return t >= 0.0 && t <= 1.0;
}

EyeCel track_eye_cel(const world::CelGraph& graph, EyeCelState& state, const Vec3& eye, const world::World* world) {
    const std::uint64_t count = graph.cells.size();
    if (state.valid != 0) {
        const std::uint64_t from = state.cel;
        // Tried before the box test, because the old cel's box may still hold the eye after it has
        // gone through a portal. The first crossing ends the call, so one call passes at most one
        // portal.
        for (const auto& portal : graph.portals) {
            if (portal.cell_a != from && portal.cell_b != from) continue;
            if (!portal_crossed(portal, state.last_eye, eye)) continue;
            state.cel = portal.cell_a == from ? portal.cell_b : portal.cell_a;
            state.last_eye = eye;
            return {true, state.cel};
        }
        // The remembered index may lie outside this graph, so it is checked before use.
        if (from < count && world::cel_holds(graph.cells[from], eye)) {
            state.last_eye = eye;
            return {true, from};
        }
    }
    const auto found = world::cel_at_point(graph, eye, world);
    state.last_eye = eye;
    if (found) {
        state.valid = 1;
        state.cel = *found;
        return {true, *found};
    }
    // With no cel found, the last one is kept, or cel 0 if there was none. The range check leaves
    // the state invalid for an empty graph.
    const std::uint64_t cel = state.valid != 0 ? state.cel : 0;
    state.cel = cel;
    state.valid = cel < count ? 1 : 0;
    return {state.valid != 0, cel};
}

std::uint64_t rescue_near_cels(const world::CelGraph& graph, std::span<std::uint8_t> mask, const Vec3& eye,
                               std::span<const world::Plane> planes, const SegmentBlocked& blocked, float reach,
                               RescueCache& cache) {
    const std::size_t count = graph.cells.size();
    if (cache.size() != count) cache.assign(count, RescueEntry{});
    const std::size_t cull = std::min<std::size_t>(planes.size(), 4);
    const std::size_t walked = std::min(count, mask.size());
    std::uint64_t added = 0;
    for (std::size_t i = 0; i < walked; ++i) {
        const auto& cel = graph.cells[i];
        if (mask[i] != 0 || !is_object_kind(cel.kind()) || all_zero(cel) || !box_finite(cel)) continue;
        // std::clamp requires its lower bound not to exceed the upper one, so inverted boxes must
        // be gone before the nearest point is taken.
        if (cel.box_min.x > cel.box_max.x || cel.box_min.y > cel.box_max.y || cel.box_min.z > cel.box_max.z) continue;
        bool outside = false;
        for (std::size_t k = 0; k < cull && !outside; ++k) {
            const auto& pl = planes[k];
            // Positive distances are inside. A centre 3 behind a plane is dropped with radius 2
            // and kept with radius 4.
            outside = pl[0] * cel.centre.x + pl[1] * cel.centre.y + pl[2] * cel.centre.z + pl[3] + cel.radius < 0.0f;
        }
        if (outside) continue;
        const Vec3 near{std::clamp(eye.x, cel.box_min.x, cel.box_max.x), std::clamp(eye.y, cel.box_min.y, cel.box_max.y),
                        std::clamp(eye.z, cel.box_min.z, cel.box_max.z)};
        const Vec3 to{near.x - eye.x, near.y - eye.y, near.z - eye.z};
        const float dist = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
        if (dist > reach) continue;
        auto& entry = cache[i];
        bool clear = false;
        // The cached answer depends on the eye's position alone. The planes and the reach are
        // tested anew above, so turning the view does not make it stale.
        if (entry.result != RESCUE_UNTESTED && same_bits(entry.eye, eye)) {
            clear = entry.result == RESCUE_CLEAR;
        } else {
            // Half a unit short of the box, so the cel's own surface does not block the line.
            const float s = dist > 0.5f ? (dist - 0.5f) / dist : 1.0f;
            const Vec3 end{eye.x + s * to.x, eye.y + s * to.y, eye.z + s * to.z};
            clear = !blocked(eye, end);
            entry.eye = eye;
            entry.result = clear ? RESCUE_CLEAR : RESCUE_BLOCKED;
        }
        if (clear) {
            mask[i] = 1;
            ++added;
        }
    }
    return added;
}

std::uint64_t rescue_near_cels(const world::CelGraph& graph, std::span<std::uint8_t> mask, const Vec3& eye,
                               std::span<const world::Plane> planes, const world::World& world, float reach,
                               RescueCache& cache) {
    const SegmentBlocked blocked = [&world](const Vec3& a, const Vec3& b) {
        return world.segment_blocked(a, b, false, false);
    };
    return rescue_near_cels(graph, mask, eye, planes, blocked, reach, cache);
}

}  // namespace gw::scene
