// The shots' two bare segment tests, inline for the loops that make one per
// target (a guard's sphere, a breakable's box); `segment_sphere` and
// `segment_box` of shot_tests.hpp answer these same functions. And the
// nearest-guard search over any callable clearance test.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "core/console_math.hpp"
#include "game/objects/drone.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/world/geometry.hpp"

namespace gw::ai::inline_tests {

inline std::optional<float> segment_box(const Vec3& start, const Vec3& end, const Vec3& min, const Vec3& max) {
    const Vec3 d = world::sub(end, start);
    float enter = 0.0f, leave = 1.0f;
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const float p = world::axis_of(start, axis);
        const float v = world::axis_of(d, axis);
        const float lo = world::axis_of(min, axis);
        const float hi = world::axis_of(max, axis);
        if (std::fabs(v) < 1e-9f) {
            if (p < lo || p > hi) return std::nullopt;
            continue;
        }
        float t1 = (lo - p) / v;
        float t2 = (hi - p) / v;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > enter) enter = t1;
        if (t2 < leave) leave = t2;
        if (!(enter <= leave)) return std::nullopt;
    }
    return enter;
}

inline std::optional<float> segment_sphere(const Vec3& start, const Vec3& seg, const Vec3& centre, float radius) {
    const Vec3 c = world::sub(start, centre);
    const float k = world::dot(c, c) - radius * radius;
    if (k <= 0.0f) return 0.0f;
    const float a = world::dot(seg, seg);
    if (!(a > 0.0f)) return std::nullopt;
    const float b = 2.0f * world::dot(c, seg);
    const float disc = b * b - 4.0f * a * k;
    if (disc < 0.0f) return std::nullopt;
    const float t = (-b - std::sqrt(disc)) / (2.0f * a);
    if (!(t >= 0.0f && t <= 1.0f)) return std::nullopt;
    return t;
}

}  // namespace gw::ai::inline_tests

namespace gw::ai {

// `shot_nearest_guard` with `clearance` any callable of a guard and the
// segment answering a `GuardClearance`.
template <class Clearance>
void shot_nearest_guard_with(std::uint8_t enable, std::span<const objects::Drone> guards, std::uint64_t shooter,
                             Clearance&& clearance, const Vec3& start, const Vec3& end, NearestGuard& out) {
    if (enable != 1) return;
    bool found = false;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        const objects::Drone& g = guards[i];
        if (i == shooter || g.in_play != 1 || g.awake != 1 || g.dead != 0) continue;
        const GuardClearance c = clearance(g, start, end);
        if (c.hit && (!found || c.t < out.t)) {
            found = true;
            out = {true, i, c.part, c.t};
        }
    }
}

}  // namespace gw::ai
