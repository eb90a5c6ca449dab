/*
 * Keeps a guard on the ground and moves it through the world without entering walls. The ground
 * step picks one mode per call, from thrown flight to normal walking; walking first applies the
 * push from walk_step, then casts for ground at the pushed position, and finally rides a moving
 * object, settles the height or falls. Horizontal steps share one clearance test at two heights,
 * which the supported step extends with a navigation check and the sliding move repeats for its
 * deflected step. The outcome is left in the guard's position, velocity and contact fields.
 */
#include "game/ai/body/feet.hpp"

#include <cmath>

#include "core/host_libm.hpp"
#include "core/profiler.hpp"
#include "game/ai/route.hpp"
#include "game/ai/tick_refs.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// The two levels on which a blocked step may slide along the wall.
constexpr std::uint32_t SLIDE_LEVEL_A = 0x7000014;
constexpr std::uint32_t SLIDE_LEVEL_B = 0x7000007;

// Velocity is in units per second; one call covers a sixtieth of a second.
void move_by_velocity(Drone& g) {
    g.pos.x += g.velocity.x / 60.0f;
    g.pos.y += g.velocity.y / 60.0f;
    g.pos.z += g.velocity.z / 60.0f;
}

bool no_physics_anim(const Drone& g) {
    if ((g.anim_flags & 0x2u) == 0 || g.voice == 12 || g.voice == 19 || g.blend_pushed != 0) return false;
    // Written as a negation so that a NaN distance counts as near and keeps physics on.
    for (const float d : g.player_distances)
        if (!(d >= 2.0f)) return false;
    return g.feet_forced == 0;
}

// The lead of one component: 0.4 ahead in its direction (NaN stays NaN).
float lead(float d) {
    if (std::isnan(d)) return d;
    if (std::fabs(d) > 1e-6f) return d > 0.0f ? 0.4f : -0.4f;
    return 0.0f;
}

// The tested point lies beyond the real step: a dx of 0.05 is tested 0.45 ahead. The lead applies
// to each axis, so a diagonal step looks about 0.57 further.
Vec3 step_destination(const Drone& g, float dx, float dz) {
    return {g.pos.x + dx + lead(dx), g.pos.y, g.pos.z + dz + lead(dz)};
}

bool walks_on_nav(const Drone& g, const StepContext& ctx) { return g.feet_on != 0 && ctx.nav != nullptr; }

// Off the navigation mesh, a blocked segment gets a second query with the guard's own object, and
// that answer decides.
bool line_clear(const Drone& g, const StepContext& ctx, Vec3 from, Vec3 to) {
    if (walks_on_nav(g, ctx)) return ctx.world.body_line_clear(from, to);
    if (ctx.world.segment_clear(from, to, 12)) return true;
    if (g.own_object) return ctx.world.query_g(1, *g.own_object, from, to, 12);
    return false;
}

Vec3 raised(Vec3 p) { return {p.x, p.y + 0.5f, p.z}; }

}  // namespace

FeetRay feet_ray(const Drone& g, const GuardWorld& world) {
    const float y0 = g.pos.y;
    const float bottom = y0 - (0.6f + g.foot_height);
    const auto cast = [&](float ox, float oz) {
        return world.cast_ray({g.pos.x + ox, y0, g.pos.z + oz}, {g.pos.x + ox, bottom, g.pos.z + oz}, true, false,
                              false);
    };
    RayProbe best = cast(0.0f, 0.0f);
    // When the centre ray misses, as over a narrow gap, four rays 0.02 to the sides are tried and
    // the highest hit is kept.
    if (!best.hit) {
        static constexpr float PROBES[4][2] = {{0.02f, 0.0f}, {-0.02f, 0.0f}, {0.0f, 0.02f}, {0.0f, -0.02f}};
        for (const auto& p : PROBES) {
            const RayProbe r = cast(p[0], p[1]);
            if (r.hit && (!best.hit || r.fraction < best.fraction)) best = r;
        }
        if (!best.hit) return {false, bottom};
    }
    const float g_height = y0 + best.fraction * (bottom - y0);
    return {g_height >= y0 - g.foot_height - 0.2f, g_height};
}

void feet_and_ground(Drone& g, const GuardWorld& world) {
    g.feet_step_flag = 0;
    if (g.thrown != 0 || g.drone_type == 29) {
        if (g.thrown != 0) {
            // Cast before the move, so the flags describe the position the tick began with.
            const FeetRay r = feet_ray(g, world);
            g.on_ground = r.on_ground ? 1 : 0;
            g.falling = r.on_ground ? 0 : 1;
        }
        move_by_velocity(g);
        if (g.fall_damped != 0) {
            // Damping follows the move and so takes effect from the next tick.
            g.velocity.x *= 0.98f;
            g.velocity.y *= 0.98f;
            g.velocity.z *= 0.98f;
        }
        return;
    }
    if (g.body_still != 0) return;
    // A guard off its feet falls without any ground test, or stays where it is when falls_when_off
    // is 0.
    if (g.feet_on == 0) {
        if (g.falls_when_off != 0) {
            g.falling = 1;
            g.on_ground = 0;
            g.velocity.y += world.gravity() / 60.0f;
            move_by_velocity(g);
        }
        return;
    }
    // The animation carries the guard: position is untouched, and clearing the vertical velocity
    // keeps an earlier fall from resuming afterwards.
    if (no_physics_anim(g)) {
        g.falling = 0;
        g.on_ground = 0;
        g.velocity.y = 0.0f;
        return;
    }
    g.falling = 0;
    float h = 0.0f, start_y = 0.0f, end_y = 0.0f;
    // With pos.y 10 and foot_height 1, low_step gives 9.3 for both ends; otherwise the ends are
    // 10.4 and 9.4, or 10.55 and 9.55 for voice 12.
    if (g.low_step != 0) {
        h = 0.3f;
        start_y = end_y = g.pos.y + 0.3f - g.foot_height;
    } else {
        h = g.voice == 12 ? 0.55f : 0.4f;
        start_y = g.pos.y + h;
        end_y = g.pos.y + h - g.foot_height;
    }
    // Applied before the ground ray, so that ground is sought where the guard ends up.
    const WalkPush push = world.walk_step({g.pos.x, start_y, g.pos.z}, {g.pos.x, end_y, g.pos.z}, h);
    g.pos.x += push.dx;
    g.pos.z += push.dz;
    g.feet_contact = push.contact;
    g.push_distance = std::sqrt(push.dx * push.dx + push.dz * push.dz);

    FeetRay ground;
    {
        ProfScope scope("ch: feet ray");
        ground = feet_ray(g, world);
    }
    g.on_ground = ground.on_ground ? 1 : 0;
    if (ground.on_ground) {
        {
            ProfScope scope("ch: ground_motion");
            const Vec3 below{g.pos.x, g.pos.y - (g.foot_height + 0.6f), g.pos.z};
            if (const std::optional<GroundMotion> m = world.object_query(g.pos, below)) {
                // Shifts by the object's motion, then rotates about its pivot. An offset of X 1, Z
                // 0 under a quarter turn becomes X 0, Z -1.
                const float X = g.pos.x + m->delta.x - m->pivot_x;
                const float Z = g.pos.z + m->delta.z - m->pivot_z;
                const float s = host_sinf(m->turn);
                const float c = host_cosf(m->turn);
                g.pos.x = c * X + s * Z + m->pivot_x;
                g.pos.y = g.pos.y + m->delta.y;
                g.pos.z = -s * X + c * Z + m->pivot_z;
                // Goal and facing turn together; otherwise the guard would seem to need a turn
                // back.
                g.facing += m->turn;
                g.facing_goal += m->turn;
            }
        }
        g.velocity = {0.0f, 0.0f, 0.0f};
        const float d = g.pos.y - g.foot_height - ground.height;
        // Small gaps close by an eighth per tick, larger ones at once. With foot_height 0.3 the
        // limit is 0.2: feet 0.16 above the ground sink by 0.02, and feet below it rise the same
        // way.
        if (d < 0.5f - g.foot_height)
            g.pos.y = g.pos.y - 0.125f * d;
        else
            g.pos.y = ground.height + g.foot_height;
        return;
    }
    g.falling = 1;
    g.velocity.y += world.gravity() / 60.0f;
    move_by_velocity(g);
}

bool step_clear(const Drone& g, const StepContext& ctx, float dx, float dz) {
    const Vec3 to = step_destination(g, dx, dz);
    // A destination that is not a number is never clear, and the world is not asked.
    if (!std::isfinite(to.x) || !std::isfinite(to.z)) return false;
    if (!line_clear(g, ctx, g.pos, to)) return false;
    // The second line, half a unit higher, catches obstacles that the first passes under.
    return line_clear(g, ctx, raised(g.pos), raised(to));
}

bool step_supported(const Drone& g, const StepContext& ctx, float dx, float dz) {
    if (!step_clear(g, ctx, dx, dz)) return false;
    if (!walks_on_nav(g, ctx)) return true;
    // The link is checked for the real step, without the lead, 0.6 below the body's position.
    const Vec3 from{g.pos.x, g.pos.y - 0.6f, g.pos.z};
    const Vec3 to{g.pos.x + dx, g.pos.y - 0.6f, g.pos.z + dz};
    return nav::nav_link_clear(*ctx.nav, from, to, true, false).kind == nav::LinkVerdict::Kind::Accepted;
}

void move_with_slide(Drone& g, const StepContext& ctx, float dx, float dz) {
    if (step_clear(g, ctx, dx, dz)) {
        g.pos.x += dx;
        g.pos.z += dz;
        g.blocked_distance = 0.0f;
        return;
    }
    const float length = std::sqrt(dx * dx + dz * dz);
    // Stays at the full step length unless the slide below succeeds.
    g.blocked_distance = length;
    if (ctx.level_id != SLIDE_LEVEL_A && ctx.level_id != SLIDE_LEVEL_B) return;
    // The negated test also stops a NaN length.
    if (!(length >= 1e-6f)) return;

    const Vec3 to = step_destination(g, dx, dz);
    const LineSurface first = ctx.world.ray_query_e(g.pos, to);
    if (first.kind == 0) return;
    float nx = 0.0f, nz = 0.0f;
    if (first.kind == 2) {
        nx = lead(dx) / 0.4f;  // the placeholder normal the second cast replaces
        nz = 1.0f;
    } else {
        if (first.surface_class != 1) return;
        nx = first.normal.x;
        nz = first.normal.z;
    }
    // The raised cast must also meet a usable surface. Its normal is taken just when the lower
    // cast gave none; two hits of kind 2 leave no normal to slide along.
    const LineSurface second = ctx.world.ray_query_e(raised(g.pos), raised(to));
    if (second.kind == 0) return;
    if (second.kind == 2) {
        if (first.kind == 2) return;
    } else {
        if (second.surface_class != 1) return;
        if (first.kind == 2) {
            nx = second.normal.x;
            nz = second.normal.z;
        }
    }
    // Dropping the vertical part shortens the normal, so it is rescaled in the plane; a nearly
    // level surface has no usable direction.
    const float n_len = std::sqrt(nx * nx + nz * nz);
    if (n_len < 0.001f) return;
    nx /= n_len;
    nz /= n_len;
    // Removes the part of the step that runs into the wall: a step of (0.1, 0.1) against normal
    // (1, 0) leaves (0, 0.1). A head-on step leaves nothing and ends here.
    const float along = dx * nx + dz * nz;
    const float sx = dx - along * nx;
    const float sz = dz - along * nz;
    if (std::sqrt(sx * sx + sz * sz) < 1e-5f) return;
    // The deflected step may meet another wall, so it needs its own test.
    if (step_clear(g, ctx, sx, sz)) {
        g.pos.x += sx;
        g.pos.z += sz;
        g.blocked_distance = 0.0f;
    }
}

// Covers a twentieth of the remaining distance per call and snaps within 0.01, since easing alone
// would not arrive; from 1 unit away that takes about 90 calls.
void ease_to(Drone& g, Vec3 target) {
    const float dx = target.x - g.pos.x, dy = target.y - g.pos.y, dz = target.z - g.pos.z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0.01f) {
        g.pos.x += 0.05f * dx;
        g.pos.y += 0.05f * dy;
        g.pos.z += 0.05f * dz;
    } else {
        g.pos = target;
    }
}

}  // namespace gw::ai
