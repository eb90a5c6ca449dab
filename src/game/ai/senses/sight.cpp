/*
 * Works out which guards see the player while limiting the rays cast in a tick. sight_close_range
 * runs first: it gives the guards in the sight pass a sight value, testing those very near the
 * player directly, and returns the ray count from before its tests. sight_rotation then walks an
 * ordered list from a saved cursor, spends rays only on guards whose value reaches 0.7, and sets
 * player_los. The two share sight_value, ray_count and the player's body points in the guard
 * state.
 */
#include "game/ai/senses/sight.hpp"

#include <algorithm>
#include <cmath>

#include "formats/exe/weapon.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// How far a body point may lie from the player's centre line.
constexpr float POINT_RADIUS = 0.4f;
// The body of another guard as a sight line meets it: a vertical capsule.
constexpr float BODY_RADIUS = 0.35f;
constexpr float BODY_TOP = 0.6f;
constexpr float BODY_BOTTOM = 1.0f;

Vec3 eye_of(const Drone& g) { return {g.pos.x, g.pos.y + 0.6f, g.pos.z}; }

// Whether the segment a-b comes within r of the vertical axis through
// (cx, cz) horizontally, at a height between y0 - r and y1 + r.
bool segment_meets_capsule(Vec3 a, Vec3 b, float cx, float cz, float y0, float y1, float r) {
    const double dx = double(b.x) - a.x, dz = double(b.z) - a.z;
    const double len2 = dx * dx + dz * dz;
    double t = 0.0;
    // t is the point of the segment nearest the axis seen from above, clamped to the ends. A
    // segment without horizontal length keeps t at 0, which avoids dividing by zero.
    if (len2 > 0.0) t = std::clamp(((cx - a.x) * dx + (cz - a.z) * dz) / len2, 0.0, 1.0);
    const double px = a.x + t * dx - cx, pz = a.z + t * dz - cz;
    if (px * px + pz * pz > double(r) * r) return false;
    const double y = a.y + t * (double(b.y) - a.y);
    return y >= y0 - r && y <= y1 + r;
}

}  // namespace

bool drone_in_view(const PlayerView& view, Vec3 point) { return drone_in_view(view.eye, view.look, point); }

bool drone_drawn_test(const PlayerView& view, const GuardWorld& world, Vec3 point, Vec3 head) {
    return drone_drawn_test(
        view.eye, view.look, [&](const Vec3& a, const Vec3& b) { return world.ray_query_d(a, b, true, true); }, point,
        head);
}

// Without body points the index is ignored and the aim point is used. None means that no line is
// to be tested.
std::optional<std::pair<Vec3, Vec3>> sight_segment(const Drone& g, const GuardWorld& world, const PlayerView& view,
                                                   const PlayerPoints& points, std::uint64_t index) {
    Vec3 t = view.aim_point;
    if (points) {
        // The tick passes 0..6 only; a larger index sees nothing and asks nothing.
        if (index >= points->size()) return std::nullopt;
        t = (*points)[index];
        const float dx = t.x - view.body_pos.x, dz = t.z - view.body_pos.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        // Points too far out are pulled in horizontally and keep their height: one 0.5 from the
        // centre line along x ends up 0.4 from it.
        if (dist > POINT_RADIUS) {
            t.x = view.body_pos.x + dx / dist * POINT_RADIUS;
            t.z = view.body_pos.z + dz / dist * POINT_RADIUS;
        }
    }
    const Vec3 e = eye_of(g);
    if (view.cel_valid == 1) {
        if (!g.cell) return std::nullopt;
        // A guard in the same cell as the player's eye skips the reach test; a guard without a
        // cell has already been ruled out.
        if (view.eye_cel != *g.cell && world.segment_reaches_cel(view.eye_cel, t, e, *g.cell) == 0) return std::nullopt;
    }
    // The segment runs from the body point to the eye here, but from the eye to the aim point
    // below.
    if (points) return std::pair{t, e};
    return std::pair{e, t};
}

bool sight_line_clear(const GuardWorld& world, const PlayerView& view, Vec3 a, Vec3 b) {
    return world.query_g(view.ignore_mode, view.ignore_object, a, b, 0xA27);
}

bool drone_weapon_ready(const Drone& g) { return drone_weapon_ready(g.anim_hold, g.held_weapon, g.state); }

// Casts a short ray out to the hand, whose position is the last row of the part's matrix. Without
// a known firearm, a part or a matrix the answer is false, meaning not blocked.
bool drone_weapon_blocked(const Drone& g, const TickRefs& refs, const GuardWorld& world) {
    const std::uint32_t w = g.held_weapon;
    if (!is_firearm(w) || refs.weapons == nullptr || w >= refs.weapons->weapons.size()) return false;
    const std::uint8_t part = refs.weapons->casing_material(w);  // the same byte names the hand's part
    if (part == 0xFF) return false;
    const std::optional<Mat4> at = refs.setup->use_type_table(g, refs, part);
    if (!at) return false;
    const Vec3 q{(*at)[3][0], (*at)[3][1], (*at)[3][2]};
    const float dx = q.x - g.pos.x, dz = q.z - g.pos.z;
    const float dist = std::sqrt(dx * dx + dz * dz);
    Vec3 s = q;
    // The ray starts 0.4 from the guard's axis at the hand's height, so a hand 0.6 out has its
    // last 0.2 tested.
    if (dist > 0.4f) s = {g.pos.x + dx / dist * 0.4f, q.y, g.pos.z + dz / dist * 0.4f};
    return world.ray_query_d(s, q, false, false);
}

bool segment_meets_other_guards(std::span<const Drone> guards, std::uint64_t self, Vec3 a, Vec3 b) {
    for (std::uint64_t k = 0; k < guards.size(); ++k) {
        const Drone& o = guards[k];
        if (k == self || o.in_play == 0 || o.awake == 0 || o.dead != 0) continue;
        if (segment_meets_capsule(a, b, o.pos.x, o.pos.z, o.pos.y - BODY_BOTTOM, o.pos.y + BODY_TOP, BODY_RADIUS))
            return true;
    }
    return false;
}

bool joins_sight_pass(const Drone& g) {
    return g.in_play != 0 && g.dead == 0 && g.sight_enabled != 0 && (g.view_on != 0 || g.opponent.has_value());
}

float sight_value(const Drone& g) {
    // Reach grows from the plain sight range at alert 0 to three times that at alert 1.
    const float reach = (1.0f + 2.0f * g.alert) * g.sight_range;
    if (!(reach > 0.0f)) return 0.0f;
    // At exactly the reach this gives 0.7, the lowest value that counts; at half the reach it
    // gives 1.2.
    float value = 0.7f - (g.dist_to_player - reach) / reach;
    const float h = g.view_half_angle;
    if (h != 0.0f) {
        const float a = std::fabs(wrapped_angle_delta(g.facing, g.angle_to_player));
        // The view extends 22.5 degrees (0.3926991 radians) past the half angle. For a half angle
        // of 45 degrees the factor below is about 0.71 straight ahead, 1 at 22.5 degrees off, 0.71
        // at 45 and 0 at 67.5.
        const float m = 0.3926991f + h - a;
        if (m < 0.0f) return 0.0f;
        value = value * console_sin(m / h * 1.5707964f);
    }
    float lit = g.light_factor == 1.0f ? value : value * g.light_factor;
    // A fully alert guard with ignore_light takes the unlit value. For others a value of 0.9 at
    // light 0.5 falls to 0.45 and so to 0.
    if (g.alert >= 1.0f && g.ignore_light != 0) lit = value;
    value = std::max(lit, 0.0f);
    return value >= 0.7f ? value : 0.0f;
}

std::uint16_t sight_close_range(GuardState& d, const SightContext& ctx) {
    // Taken before any test, so that rays cast in this pass count against the budget of
    // sight_rotation.
    const std::uint16_t mark = d.ray_count;
    const std::span<const Drone> all(d.guards);
    for (std::uint64_t i = 0; i < d.guards.size(); ++i) {
        Drone& g = d.guards[i];
        if (g.in_play == 0 || g.dead != 0 || g.sight_enabled == 0) {
            g.sight_value = 0.0f;
            g.player_los = 0;
            continue;
        }
        // Such a guard keeps its previous sight value and player_los, unlike the ones cleared
        // above.
        if (!joins_sight_pass(g)) continue;
        // A successful test of point 2 sets the value to 1 and skips the distance, angle and light
        // formula; a failed one falls back to it. player_los is left to sight_rotation.
        if (g.team != 2 && g.dist_to_player < 2.0f && g.sight_range > 0.0f) {
            const SightAnswer a = drone_sees_point(
                g, ctx.world, ctx.view, d.player_points,
                [&](const Vec3& p, const Vec3& q) { return segment_meets_other_guards(all, i, p, q); }, 2);
            if (a.tested) ++d.ray_count;
            if (a.visible) {
                g.sight_value = 1.0f;
                continue;
            }
        }
        g.sight_value = sight_value(g);
    }
    return mark;
}

void GuardState::sight_rotation(const SightContext& ctx, std::span<const std::uint64_t> order, std::uint16_t mark) {
    const std::uint64_t n = order.size();
    // Without a rotation list nothing is tested and the cursor stays.
    if (n == 0) return;
    const std::span<const Drone> all(guards);
    std::uint64_t at = sight_cursor;
    for (std::uint64_t step = 0; step < n; ++step) {
        // The cursor moves before the test and is stored at the end, so the next call starts with
        // the guard after the last one visited. The modulo also brings it back into range if the
        // list has become shorter.
        at = (at + 1) % n;
        const std::uint64_t i = order[at];
        if (i < guards.size() && joins_sight_pass(guards[i])) {
            Drone& g = guards[i];
            // Clearing the sighting costs no ray, so the walk can go on to the next guard.
            if (g.sight_value < 0.7f) {
                g.player_los = 0;
            } else {
                const auto test = [&](std::uint64_t index) {
                    const SightAnswer a = drone_sees_point(
                        g, ctx.world, ctx.view, player_points,
                        [&](const Vec3& p, const Vec3& q) { return segment_meets_other_guards(all, i, p, q); }, index);
                    if (a.tested) ++ray_count;
                    return a.visible;
                };
                bool visible = false;
                if (g.team == 3) {
                    visible = test(2);
                } else if (g.player_los != 0 && g.sight_point != 0 && test(0)) {
                    g.sight_point = 0;
                    visible = true;
                } else {
                    // Only a guard without sight moves on, one point per visit and before the
                    // test: from 5 it tests 6, and from 6 it tests 0.
                    if (g.player_los == 0)
                        g.sight_point =
                            g.sight_point <= 5 ? static_cast<std::uint16_t>(g.sight_point + 1) : std::uint16_t{0};
                    visible = test(g.sight_point);
                }
                g.player_los = visible ? 1 : 0;
                // The weapon is checked only with the player visible and the weapon ready;
                // otherwise the flag is cleared.
                g.muzzle_blocked =
                    visible && drone_weapon_ready(g) && drone_weapon_blocked(g, ctx.refs, ctx.world) ? 1 : 0;
            }
        }
        // A ray cast in this tick spends the budget; the counter is compared as it wraps.
        if (ray_count > mark) break;
    }
    sight_cursor = at;
}

}  // namespace gw::ai
