/*
 * Runs a guard's dash by message: the handler sets flags and speeds on entry, and its updates in
 * 0xC0 and 0xC1 let the picker try random points round the guard's home. States change only
 * through request_state, which holds one pending state, so a later request in the same delivery
 * replaces an earlier one. The target and the tick of the next pick stay on the guard across state
 * changes, which lets 0xC0 and 0xC1 share one dash.
 */
#include "game/ai/states/dash_states.hpp"

#include <cmath>

#include "game/ai/states/death_states.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/state_steps.hpp"

namespace gw::ai {

using objects::Drone;
using steps::anim;
using steps::arm_timer;
using steps::ENTER;
using steps::UPDATE;

namespace {

constexpr float DASH_REACHED = 3.0f;

float length(Vec3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// A push of 5 units per second along the guard's movement of this tick.
void push(Drone& g) {
    // d points backwards, from the new position to the old, and the negative factor turns it
    // round: moving from x 0 to x 2 gives d.x = -2 and f = -2.5, so the velocity gains +5 on x.
    const Vec3 d{g.prev_pos.x - g.pos.x, g.prev_pos.y - g.pos.y, g.prev_pos.z - g.pos.z};
    const float len = length(d);
    // A guard that has not moved gives no direction, and the division below would be by zero.
    if (!(len > 0.0001f)) return;
    const float f = -5.0f / len;
    g.velocity = {g.velocity.x + d.x * f, g.velocity.y + d.y * f, g.velocity.z + d.z * f};
}

std::span<const nav::AiVolume> volumes_of(const TickRefs& refs) {
    if (refs.ai_volumes == nullptr) return {};
    return *refs.ai_volumes;
}

}  // namespace

// 2·u is exact; the console still rounds the product toward zero before the
// subtraction, which stays a plain one: the component is not truncated to a whole number.
float dash_axis(float u) { return rtz_mul(2.0f, u) - 1.0f; }

void pick_dash_point(Drone& g, std::span<const nav::AiVolume> volumes, Rng& rng, std::uint32_t now) {
    if (g.health <= 0.0f) return;
    g.aim_ready = g.player_los;
    g.facing_goal = g.angle_to_player;
    if (now < g.next_dash_pick) {
        if (g.dash_target) {
            const Vec3 t = *g.dash_target;
            if (length({t.x - g.pos.x, t.y - g.pos.y, t.z - g.pos.z}) <= DASH_REACHED) request_state(g, 0xC0);
        }
        return;
    }
    // All four draws come before the volume test, so a rejected point uses them up too.
    // next_dash_pick then stays as it was, and the next update tries again.
    const float u1 = rng.next_unit(), u2 = rng.next_unit(), u3 = rng.next_unit(), u4 = rng.next_unit();
    Vec3 dir{dash_axis(u1), dash_axis(u2), dash_axis(u3)};
    const float len = length(dir);
    if (len > 0.0001f) dir = {dir.x / len, dir.y / len, dir.z / len};
    // The reach counts from the home point, not from where the guard stands: u4 = 0.5 gives 15
    // units.
    const float reach = rtz_mul(10.0f, u4) + 10.0f;
    const Vec3 p{g.home_point.x + reach * dir.x, g.home_point.y + reach * dir.y, g.home_point.z + reach * dir.z};
    for (const nav::AiVolume& v : volumes) {
        if (v.kind != DASH_VOLUME_KIND || !nav::volume_contains(v, p)) continue;
        g.dashing = 1;
        g.dash_target = p;
        g.next_dash_pick = now + rng.below_int(150) + 60;
        // From 0xC1 this is a fresh entry into the same state, which arms its 150 tick timer
        // again.
        request_state(g, 0xC1);
        return;
    }
}

void dash_turn_anim(Drone& g, const TickRefs& refs) {
    if (!g.dash_target) return;
    const float a =
        wrapped_angle_delta(g.facing, console_atan2(g.dash_target->x - g.pos.x, g.dash_target->z - g.pos.z));
    std::uint16_t s = 0;
    // Up to 45 degrees off counts as ahead and 135 or more as behind; the sign picks the side
    // between them, so an angle of -1.2 gives 0x74.
    if (std::fabs(a) <= 0.7853982f) {
        s = 0x72;
    } else if (std::fabs(a) >= 2.3561945f) {
        s = 0x71;
    } else {
        s = a <= 0.0f ? 0x74 : 0x73;
    }
    anim(g, refs, s);
}

std::uint8_t drone_state_dash(Drone& g, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneState s, DroneMsg m) {
    if (s < 0xBD || s > 0xC1) return 2;
    const std::uint8_t k = msg_kind(m);
    switch (s) {
        case 0xBD:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.dashing = 1;
                g.fall_damped = 1;
                g.dash_speed = 6.9f;
                anim(g, refs, 0x72);
                // Zero makes a pick due at once, whatever an earlier dash left here.
                g.next_dash_pick = 0;
                return 1;
            }
            if (k == UPDATE) {
                g.facing_goal = g.angle_to_player;
                request_state(g, 0xC1);
                return 1;
            }
            return 0;
        case 0xBE:
            if (k == ENTER) {
                arm_timer(g, now, 15);
                push(g);
                g.dashing = 0;
                g.aim_ready = 0;
                return 1;
            }
            if (k == UPDATE) return 1;
            if (k == 12) {
                request_state(g, 0xC0);
                return 1;
            }
            return 0;
        case 0xBF:
            if (k == ENTER) {
                g.dead = 1;
                // enter_death sends drone type 29 here before it sets dying, so the exit from 0x44
                // hands no channel on and this entry has to.
                deliver_death_channel(g);
                g.aim_ready = 0;
                const auto v = static_cast<std::uint16_t>(rng.coin());
                anim(g, refs, 0x6F, 0, v);
                push(g);
                g.dashing = 0;
                g.fall_damped = 0;
                arm_timer(g, now, 600);
                return 1;
            }
            if (k == UPDATE) {
                if (g.fast_fade != 0) request_state(g, 0x49);
                return 1;
            }
            if (k == 12) {
                request_state(g, 0x48);
                return 1;
            }
            return 0;
        case 0xC0:
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.dash_speed = 0.0f;
                g.dashing = 0;
                anim(g, refs, 0x70);
                return 1;
            }
            if (k == UPDATE) {
                pick_dash_point(g, volumes_of(refs), rng, now);
                return 1;
            }
            return 0;
        default:  // 0xC1
            if (k == ENTER) {
                g.sight_enabled = 1;
                g.dash_speed = 2.0f;
                arm_timer(g, now, 150);
                return 1;
            }
            if (k == UPDATE) {
                if (g.prev_pos.x == 0.0f && g.prev_pos.y == 0.0f && g.prev_pos.z == 0.0f) {
                    request_state(g, 0xC0);
                } else {
                    pick_dash_point(g, volumes_of(refs), rng, now);
                    // Runs after the pick so that the guard turns toward a point chosen in this
                    // same update.
                    dash_turn_anim(g, refs);
                }
                return 1;
            }
            if (k == 12) {
                request_state(g, 0xC0);
                return 1;
            }
            return 0;
    }
}

}  // namespace gw::ai
