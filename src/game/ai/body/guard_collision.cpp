/*
 * Ends a guard's turn by changing its Drone in place: homing velocity first, then the line, the
 * feet, contact with the player, the nav walls and the view counters. Each step reads the position
 * the previous one left, so the order matters. Contact is measured after the feet step, and the
 * wall push comes later, so the stored contact offset refers to the position before that push.
 * Drops leave the guard last and join the shared pickups.
 */
#include "game/ai/body/guard_collision.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "game/ai/states/dispatch.hpp"
#include "game/ai/body/feet.hpp"
#include "game/ai/body/vec3_ops.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/placement_services.hpp"
#include "game/ai/guard_state.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

namespace {

constexpr std::uint8_t MSG_CONTACT = 34;
constexpr float NAV_REACH = 0.4f;
// One sixtieth of a second, the length of a tick: a line speed of 6 moves the guard 0.1 per tick.
constexpr float PER_TICK = 0.016666668f;

Vec3 at(Vec3 p, Vec3 d, float s) { return {p.x + d.x * s, p.y + d.y * s, p.z + d.z * s}; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

void home_step(objects::Drone& g) {
    if (g.homing != 1 || g.homing_on == 0) return;
    const float dx = console_sub(g.home_point.x, g.pos.x);
    const float dy = console_sub(g.home_point.y, g.pos.y);
    const float dz = console_sub(g.home_point.z, g.pos.z);
    // Each operation rounds on its own, so regrouping these sums or products can change the last
    // bits of the result.
    const float sum = console_add(console_add(rtz_mul(dx, dx), rtz_mul(dy, dy)), rtz_mul(dz, dz));
    const float r = rtz_sqrt(sum);
    if (r == 0.0f) return;
    // The quotient of two floats is exact enough in double for the narrowing to be the console's.
    const float inv = narrow_toward_zero(1.0 / static_cast<double>(r));
    const float k = rtz_mul(g.home_speed, PER_TICK);
    g.velocity.x = console_add(g.velocity.x, rtz_mul(rtz_mul(dx, inv), k));
    g.velocity.y = console_add(g.velocity.y, rtz_mul(rtz_mul(dy, inv), k));
    g.velocity.z = console_add(g.velocity.z, rtz_mul(rtz_mul(dz, inv), k));
}

void line_step(objects::Drone& g, const GuardWorld& world) {
    if (g.line_mode == 0) {
        if (g.falling != 0) g.line_landed = feet_ray(g, world).on_ground ? 1 : 0;
        return;
    }
    // Landed: it waits for its state code to leave the line, sinking no further.
    if (feet_ray(g, world).on_ground) {
        g.line_landed = 1;
        return;
    }
    const float dx = g.line_target.x - g.pos.x, dy = g.line_target.y - g.pos.y, dz = g.line_target.z - g.pos.z;
    const float r = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float step = g.line_speed * PER_TICK;
    // The last step lands exactly on the target instead of passing it. With a speed not below 0
    // this also catches a distance of 0 before the division.
    if (r <= step) {
        g.pos = g.line_target;
    } else {
        const float k = step / r;
        g.pos = {g.pos.x + dx * k, g.pos.y + dy * k, g.pos.z + dz * k};
    }
    // The ground is probed again after the move, so a landing is known in the same tick.
    g.line_landed = feet_ray(g, world).on_ground ? 1 : 0;
}

std::pair<Vec3, Vec3> closest_points(Vec3 a, Vec3 da, Vec3 b, Vec3 db) {
    const float aa = dot(da, da), bb = dot(db, db);
    const Vec3 r{a.x - b.x, a.y - b.y, a.z - b.z};
    const float f = dot(db, r);
    float s = 0.0f, t = 0.0f;
    // Zero lengths are sorted out first, so the divisions by aa and bb below never see a zero.
    if (aa <= 0.0f && bb <= 0.0f) return {a, b};
    if (aa <= 0.0f) {
        t = clamp01(f / bb);
    } else {
        const float c = dot(da, r);
        if (bb <= 0.0f) {
            s = clamp01(-c / aa);
        } else {
            const float ab = dot(da, db);
            const float denom = aa * bb - ab * ab;
            // Parallel segments, such as an upright guard and an upright capsule, have denom 0,
            // and s simply starts at 0. With a at height 0.4 going down 1 and b at 0.2 going up 1,
            // t becomes 0.2 and both points lie at 0.4.
            s = denom > 0.0f ? clamp01((ab * f - c * bb) / denom) : 0.0f;
            t = (ab * s + f) / bb;
            // When t leaves its segment it is clamped, and s must be solved again for that end
            // point.
            if (t < 0.0f) {
                t = 0.0f;
                s = clamp01(-c / aa);
            } else if (t > 1.0f) {
                t = 1.0f;
                s = clamp01((ab - c) / aa);
            }
        }
    }
    return {at(a, da, s), at(b, db, t)};
}

BodySegment body_segment(const objects::Drone& g) {
    // Lying wins over the voice test. Top and bottom are equal, so the body is a sphere of radius
    // 0.3 centred 0.7 below pos.
    if (g.lying != 0) return {-0.7f, -0.7f, 0.3f};
    if (g.voice == 12) return {0.55f, -0.45f, 0.55f};
    return {0.4f, -0.6f, 0.4f};
}

void guard_collision_step(GuardState& d, const TickRefs& refs, const PlayerView& view, std::uint64_t guard) {
    if (guard >= d.guards.size()) return;
    objects::Drone& g = d.guards[guard];
    home_step(g);
    if (refs.world != nullptr) {
        const CollisionGuardWorld world(*refs.world);
        line_step(g, world);
        feet_and_ground(g, world);
    } else {
        line_step(g, GuardWorld::neutral());
        feet_and_ground(g, GuardWorld::neutral());
    }

    if (view.capsule_radius > 0.0f && g.in_play != 0 && g.awake != 0 && g.dead == 0) {
        const BodySegment b = body_segment(g);
        const Vec3 top{g.pos.x, g.pos.y + b.top, g.pos.z};
        const Vec3 axis{0.0f, b.bottom - b.top, 0.0f};
        const Vec3 cap = view.capsule_bottom;
        const Vec3 cap_axis{view.capsule_top.x - cap.x, view.capsule_top.y - cap.y, view.capsule_top.z - cap.z};
        const auto [p, q] = closest_points(top, axis, cap, cap_axis);
        const Vec3 gap{p.x - q.x, p.y - q.y, p.z - q.z};
        const float reach = b.radius + view.capsule_radius;
        const bool listed =
            std::find(d.contact_guards.begin(), d.contact_guards.end(), guard) != d.contact_guards.end();
        // Comparing squares saves a root: radii 0.4 and 0.3 touch when the squared gap is under
        // 0.49. A guard in contact_guards counts as touching at whatever distance.
        if (dot(gap, gap) < reach * reach || listed) {
            g.contact = 1;
            // The midpoint between the two closest points, relative to the guard. The animation
            // step uses it as the direction in which motion is blocked.
            g.contact_offset = {(p.x + q.x) * 0.5f - g.pos.x, (p.y + q.y) * 0.5f - g.pos.y,
                                (p.z + q.z) * 0.5f - g.pos.z};
            dispatch_message(g, refs, d.rng, d.frame, static_cast<DroneMsg>(MSG_CONTACT));
        }
    }

    // Needs refs.setup whenever the nav graph has walls.
    if (g.awake != 0 && g.nav_bound == 1 && refs.nav != nullptr && refs.nav->has_walls) {
        // The guard is pushed out of the network's walls, in a world of cells
        // as elsewhere; only x and z move.
        if (const std::optional<Vec3> snapped = refs.setup->snap_point(*refs.nav, g.pos, NAV_REACH)) {
            g.pos.x = snapped->x;
            g.pos.z = snapped->z;
        }
    }

    // The counter is 2 while the guard is drawn, then 1, then 0, where it stays; in_view_ticks
    // works the same way.
    g.drawn_ticks = g.drawn != 0 ? 2 : g.drawn_ticks == 0 ? 0 : g.drawn_ticks - 1;
    g.in_view_ticks = g.in_view != 0 ? 2 : g.in_view_ticks == 0 ? 0 : g.in_view_ticks - 1;

    // What the guard dropped since its last turn now lies in the level.
    for (Pickup& p : std::exchange(g.drops, {})) d.pickups.push_back(std::move(p));
}

void guard_collision(GuardState& d, const TickArgs& a, std::uint64_t guard) {
    guard_collision_step(d, a.refs, a.view, guard);
}

}  // namespace gw::ai
