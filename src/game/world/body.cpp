/*
 * Advances a body one tick at a time: its mode picks a handler, and walking, swimming and flying
 * share one push step that moves the body, pushes its capsule out of the world and settles whether
 * it stands. Ladders use a shorter step, while ledges and guides place the body by geometry or
 * animation. Position, velocity and the smoothed inputs carry over between handlers and ticks, and
 * leaving a ladder, ledge or guide starts a cooldown that delays the next grab. Water, breath and
 * drowning are settled after the handler, from the position it left.
 */
#include "game/world/body.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include <fmt/core.h>

#include "core/host_libm.hpp"
#include "core/switches.hpp"
#include "game/world/segment_geometry.hpp"
#include "game/world/tick_length.hpp"
#include "game/world/world.hpp"

namespace gw::world {
namespace {

constexpr float PI = SIN_PI;                // 3.1415927
constexpr float THREE_HALF_PI = 4.712389f;  // 3π/2
constexpr float PUSH_RADIUS = 0.55f;
constexpr float SMALL_RADIUS = 0.275f;
constexpr float CROUCHED_BOTTOM = float_from_bits(0x3EE66667u);  // 0.45000002
// The two hang values are how far below the ledge line the body's position is held, on a sloping
// and on a plain ledge.
constexpr float SLOPING_HANG = 1.17363f;
constexpr float PLAIN_HANG = 1.0207f;

// Animations of the ledge modes.
constexpr std::uint32_t ANIM_GRAB = 0x60005E5;
constexpr std::uint32_t ANIM_HANG_RIGHT = 0x60005EC;
constexpr std::uint32_t ANIM_HANG_LEFT = 0x60005ED;
constexpr std::uint32_t ANIM_TURN_LEFT = 0x60005EA;
constexpr std::uint32_t ANIM_TURN_RIGHT = 0x60005EE;
constexpr std::uint32_t ANIM_SIDLE_LEFT = 0x60000B4;
constexpr std::uint32_t ANIM_SIDLE_RIGHT = 0x60000B5;
constexpr std::uint32_t ANIM_SLOPE_GRAB = 0x6000095;
constexpr std::uint32_t ANIM_SLOPE_HANG = 0x6000096;
constexpr std::uint32_t ANIM_SLOPE_CLIMB = 0x6000094;

// The three sounds of entering or leaving a special mode.
void queue_mode_sounds(Body& b) {
    b.sounds.push_back(18);
    b.sounds.push_back(61);
    b.sounds.push_back(240);
}

float clamp_unit(float v) { return std::clamp(v, -1.0f, 1.0f); }

Vec3 vec(float x, float y, float z) { return {x, y, z}; }

float horizontal_distance2(Vec3 p, Vec3 q) {
    const float dx = p.x - q.x, dz = p.z - q.z;
    return dx * dx + dz * dz;
}

// The point of segment a -> b nearest p, the parameter clamped to [0, 1] and
// 0 when the squared length is below `degenerate`.
Vec3 nearest_on_segment(Vec3 a, Vec3 b, Vec3 p, float degenerate) {
    const Vec3 d = sub(b, a);
    const float len2 = dot(d, d);
    if (len2 < degenerate) return a;
    const float t = std::clamp(dot(sub(p, a), d) / len2, 0.0f, 1.0f);
    return add(a, scale(d, t));
}

// How far below its start a downward ray from height y to end_y hit at
// fraction t, less 0.1: a body stands when this is at most its eye height.
float ray_hit_distance(float y, float end_y, float t) { return std::fabs(y - (y + (end_y - y) * t)) - 0.1f; }

// Diagnostic switches of the push step: read once, on first use.
bool walk_ghost() {
    static const OnceSwitch s("GW_WALK_GHOST", SwitchRule::Text);
    return s.on();
}
bool walk_clip() {
    static const OnceSwitch s("GW_WALK_CLIP", SwitchRule::Text);
    return s.on();
}

// Floats in their debug form: shortest round-trip digits, always with a
// decimal point or an exponent ("1.0", not "1").
std::string debug_float(float v) {
    std::string t = fmt::format("{}", v);
    if (t.find_first_of(".eEn") == std::string::npos) t += ".0";
    return t;
}
std::string debug_vec(Vec3 v) {
    return fmt::format("Vec3 {{ x: {}, y: {}, z: {} }}", debug_float(v.x), debug_float(v.y), debug_float(v.z));
}

// The rotation E(h, a) of the free flight: rows side, up, forward, with the
// console's sines and cosines and plain products and sums.
std::array<Vec3, 3> flight_rotation(float h, float a) {
    const float sh = console_sin(h), ch = console_cos(h);
    const float sa = console_sin(a), ca = console_cos(a);
    // The third angle is fixed at zero, its cosine taken as the sine of a quarter turn. With h and
    // a both zero the rows come out as the x, y and z axes; a positive a tips the forward row
    // downwards, which is why callers negate pitch and look.
    const float s0 = console_sin(0.0f), c0 = console_sin(HALF_PI);
    return {vec(ch * c0, ca * s0 + sa * sh * c0, sa * s0 - sh * ca * c0),
            vec(-ch * s0, ca * c0 - sa * sh * s0, sh * ca * s0 + sa * c0), vec(sh, -sa * ch, ca * ch)};
}

Vec3 row_times(Vec3 r, const std::array<Vec3, 3>& m) {
    return {r.x * m[0].x + r.y * m[1].x + r.z * m[2].x, r.x * m[0].y + r.y * m[1].y + r.z * m[2].y,
            r.x * m[0].z + r.y * m[1].z + r.z * m[2].z};
}

Vec3 normalised(Vec3 v) {
    // A zero vector comes back unchanged rather than being divided by zero.
    const float l = length(v);
    return l > 0.0f ? scale(v, 1.0f / l) : v;
}

// The flight's smoothing: 0.04 of the way per tick, the target on an
// overshoot, within ±0.05.
float flight_smooth(float u, float target) {
    // Full input asks for 0.1, so the clamp is what sets the top speed: from 0.05 the next value
    // would be 0.052, which is cut back to 0.05 per tick.
    float n = u + 0.04f * (target - u);
    if ((target - n) * (target - u) < 0.0f) n = target;
    return std::clamp(n, -0.05f, 0.05f);
}

Mat4 axes_matrix(const std::array<Vec3, 3>& axes) {
    Mat4 m{};
    for (std::size_t r = 0; r < 3; ++r) m[r] = {axes[r].x, axes[r].y, axes[r].z, 0.0f};
    m[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

}  // namespace

// ---- Small operations ----

LedgeEnds ledge_end_points(const Ledge& ledge) {
    // A ledge's yaw points across it, so the ledge itself runs along yaw plus a quarter turn,
    // rising or falling with the tilt.
    const Vec3 v = vector_from_angles(ledge.half_length, ledge.yaw + HALF_PI, ledge.tilt);
    return {add(ledge.centre, v), sub(ledge.centre, v)};
}

LedgeEnds ledge_end_points_inset(const Ledge& ledge) {
    const Vec3 v = vector_from_angles(ledge.half_length - 2.0f, ledge.yaw + HALF_PI, ledge.tilt);
    return {add(ledge.centre, v), sub(ledge.centre, v)};
}

float smooth_step(float u, float target) {
    // Covers a fifth of the remaining way per tick. The decay alone would only creep towards zero,
    // so small values are snapped: released at 0.06, the value falls by a fifth each tick to about
    // 0.0101 on the eighth and is set to 0 on the ninth.
    float n = u + 0.2f * (target - u);
    if ((target - n) * (target - u) < 0.0f) n = target;
    if (std::fabs(target) <= 2e-4f && std::fabs(n) < 0.01f) n = 0.0f;
    return std::clamp(n, -0.1f, 0.1f);
}

Vec3 Body::push_top() const {
    // Both capsule ends are offsets from the eye position. Crouched, the eye height cancels out
    // between them and they lie 0.2 apart; standing, they lie eye_height - 0.275 apart, so the eye
    // height has to change together with the crouched flag.
    const float y = position.y;
    return {position.x, crouched ? y + 0.1f - (eye_height - 0.55f) : y + 0.275f, position.z};
}

Vec3 Body::push_bottom() const {
    // The feet are eye_height below the position, so a standing body's lower sphere, of radius
    // 0.55, just reaches them.
    const float y = position.y;
    return {position.x, crouched ? y + CROUCHED_BOTTOM - eye_height : y + 0.55f - eye_height, position.z};
}

Body Body::spawn(const World& world, Vec3 p, float heading) {
    // The ray runs from 1.5 above the given point to 9 below it, and the body is set 1.1 above
    // what it hits. For a point at height 0 on a floor at 0 the body starts at 1.1; with nothing
    // hit it keeps the given height.
    const Vec3 from{p.x, (1.0f + p.y) + 0.5f, p.z};
    const Vec3 to{p.x, (1.0f + p.y) - 10.0f, p.z};
    float y = p.y;
    if (const RayCast cast = world.cast_ray(from, to, true, false, false); cast.nearest)
        y = (to.y - from.y) * *cast.nearest + from.y + 1.1f;
    Body b;
    b.position = b.spawn_position = b.previous_position = {p.x, y, p.z};
    b.heading = heading;
    return b;
}

Vec3 Body::view_dir() const {
    if (flying) return fly_axes[2];
    // Each pair gives console_sin and console_cos bit for bit, for about the price of one.
    const SineCosine a = console_sin_cos(rtz_mul(pitch, HALF_PI));
    // Pitch is a fraction of a quarter turn from -1 to 1, not an angle, while the heading is in
    // radians with 0 looking along +z.
    const SineCosine h = console_sin_cos(heading);
    return {rtz_mul(h.sin, a.cos), a.sin, rtz_mul(h.cos, a.cos)};
}

Vec3 hand_point_at(Vec3 p, float heading) {
    // At heading 0 the hand is 0.2402 ahead along z, 0.1347 towards negative x, the side of
    // negative strafe, and 0.1267 below the given point.
    const float s = console_sin(heading), c = console_cos(heading);
    return {p.x + 0.2402f * s - 0.1347f * c, p.y - 0.1267f, p.z + 0.2402f * c + 0.1347f * s};
}

Vec3 Body::eye_point() const { return {position.x, position.y - crouch_blend, position.z}; }

Vec3 Body::hand_point() const { return hand_point_at(position, heading); }

void Body::set_mode(std::uint8_t new_mode) {
    // Codes 0, 4 and those above 16 switch silently. The test looks at the new code alone, so
    // setting the current mode again queues the sounds again.
    if (new_mode != 0 && new_mode != 4 && new_mode <= 16) queue_mode_sounds(*this);
    mode = new_mode;
}

// Refreshes the standing state without moving the body: the capsule push is asked for its support
// verdict and its displacement is not applied. Either the downward ray or that support counts as
// ground, but the slope comes from the ray alone and is taken as flat without a hit in reach.
bool Body::ground_check(World& world) {
    grab_permit = 0xFF;
    head_blocked = false;
    const Vec3 a = push_top(), b = push_bottom();
    const float h = eye_height;
    const Vec3 end{position.x, b.y - (h + 0.6f), position.z};
    bool by_ray = false;
    float ny = 1.0f;
    if (const auto hit = world.segment_sweep_near(cell, position, end)) {
        by_ray = ray_hit_distance(position.y, end.y, hit->fraction) <= h;
        if (by_ray) ny = hit->normal.y;
    }
    const auto push = world.capsule_push_out(cell, a, b, PUSH_RADIUS, false, anchor);
    grounded = push.supported || by_ray;
    ground_ny = ny;
    // A sliding record of the last four ticks: the newest enters at bit 3 and older ones move
    // down. After a grounded tick, ungrounded ones take the value through 4, 2 and 1 to 0, so zero
    // means four ticks in a row without ground.
    ground_history = static_cast<std::uint16_t>((ground_history >> 1) | (grounded ? 8 : 0));
    if (ground_history == 0 && velocity.y < 0.0f)
        ++air_ticks;
    else
        air_ticks = 0;
    fall_damage.reset();
    fell_out = position.y < -10.0f && ground_history == 0;
    // A rising jump keeps its velocity, since the ground can still be in reach just after take-off
    // and clearing it would cancel the jump.
    if (grounded && jump_state != 1) velocity = {};
    return grounded;
}

void Body::attach_guide(std::uint64_t index, const World& world, const WalkContext& context) {
    mount_ladder(index, world, context.guides);
}

// Snaps the body onto a guide segment, drops it to the ground there and enters the guide mode. The
// index is stored and later looked up in the walk context's guides, so the span passed in has to
// be that same list. A running cooldown, a ledge or a guide already held, or an index past the end
// leaves the body untouched.
void Body::mount_ladder(std::uint64_t index, const World& world, std::span<const HeadingSegment> ladders) {
    if (index >= ladders.size() || mode_cooldown != 0 || mode == body_mode::LEDGE || mode == body_mode::GUIDE_LINE)
        return;
    const HeadingSegment& g = ladders[index];
    position = closest_point_on_heading_segment(g, position);
    velocity = {};
    const Vec3 from{position.x, position.y + 5.0f, position.z};
    const Vec3 to{position.x, position.y - 5.5f, position.z};
    // The ray starts 5 above the segment point and ends 5.5 below it; the body ends 1.0 above the
    // hit, or stays on the segment if there is none.
    if (const RayCast cast = world.cast_ray(from, to, true, false, false); cast.nearest)
        position.y = from.y + (to.y - from.y) * *cast.nearest + 1.0f;
    heading = g.heading + PI;
    move_smooth = {};
    forward_boost = 0.0f;
    queue_mode_sounds(*this);
    mode = body_mode::GUIDE_LINE;
    substate = 0;
    action = 11;
    guide = index;
}

// ---- The walk ----

bool Body::walk(World& world, const WalkContext& context, const MoveInput& in) {
    // Counted down before the handler runs, so a cooldown of 5 set in one tick reaches 0 at the
    // start of the fifth tick after it, and grabs are possible again in that tick.
    if (mode_cooldown > 0) --mode_cooldown;
    fall_damage.reset();
    drown_damage.reset();
    // Handlers may change the mode, so the one that ran is remembered. After a tick of another
    // mode the flying flag is dropped, and the next flight builds its axes afresh from heading and
    // pitch.
    const std::uint8_t dispatched = mode;
    switch (mode) {
        case body_mode::LADDER: ladder_mode(world, context, in); break;
        case body_mode::GUIDED: guided_mode(in); break;
        case body_mode::WATER: water_mode(world, context, in); break;
        case body_mode::LEDGE: ledge_mode(world, context, in); break;
        case body_mode::GUIDE_LINE: guide_mode(context, in); break;
        case body_mode::FLY:
        case body_mode::FLY_B: push_step(world, context, in, false, true); break;
        case body_mode::SLOPING_LEDGE: sloping_ledge_mode(world, context, in); break;
        default: walk_mode(world, context, in); break;
    }
    if (dispatched != body_mode::FLY && dispatched != body_mode::FLY_B) flying = false;
    // Every mode that is not plain walking (or one of the unused codes) keeps the air time at 0.
    if (mode < 16 && ((0xE3EEu >> mode) & 1u) != 0) air_ticks = 0;

    // Without a water level -500 stands in, which the -400 bound below rules out. The tested point
    // lies 0.7 above the eye, so a swimmer resting 0.3 under the surface is not underwater and
    // gets breath back.
    const float w = context.water_level.value_or(-500.0f);
    underwater = w > -400.0f && position.y + 0.7f - crouch_blend < w;
    const bool in_flight = mode == body_mode::FLY || mode == body_mode::FLY_B;
    if (underwater) {
        underwater_blend = std::min(underwater_blend + (1.0f - underwater_blend) / 60.0f, 1.0f);
        if (!in_flight) {
            // A full breath of 100 loses a twelfth per tick and falls below 1 after about 1190
            // ticks, near 20 seconds. The drown counter advances only from then on, giving 2.0
            // damage on every thirtieth tick until the body surfaces.
            breath -= 0.083333336f;
            if (breath < 1.0f && ++drown_ticks == 30) {
                drown_ticks = 0;
                drown_damage = 2.0f;
            }
        } else {
            breath = std::min(breath + 0.33333334f, 100.0f);
        }
    } else {
        underwater_blend = std::max(underwater_blend + underwater_blend / -120.0f, 0.0f);
        drown_ticks = 0;
        breath = std::min(breath + 0.33333334f, 100.0f);
    }
    breath = std::clamp(breath, 0.0f, 100.0f);
    // Moves a tenth of the way per tick towards 0 underwater and 0.7 otherwise; during other
    // actions it holds its value.
    if (action == 0 || action == 14) water_ease += ((underwater ? 0.0f : 0.7f) - water_ease) * 0.1f;
    return underwater;
}

void Body::walk_mode(World& world, const WalkContext& context, const MoveInput& in) {
    // Water counts once its surface is higher than 0.3 below the position. The tick ends at the
    // switch, without a step, and the cooldown of 5 holds off ladder grabs just after the plunge.
    if (context.water_level && *context.water_level > position.y - 0.3f) {
        queue_mode_sounds(*this);
        mode = body_mode::WATER;
        jump_state = 0;
        mode_cooldown = 5;
        substate = 0;
        velocity = {};
        move_smooth = {};
        ladder.reset();
        return;
    }
    push_step(world, context, in, false, false);
    // Has to follow the step, which records the previous position that the ladder test reads.
    grab_ladder(context);
}

void Body::ladder_mode(World& world, const WalkContext& context, const MoveInput& in) {
    // The index refers to this tick's ladder list, so it is checked on every call; if it no longer
    // fits, the body takes a normal walking step and the tick is not lost.
    if (!ladder || *ladder >= context.ladders.size()) {
        mode = body_mode::WALK;
        ladder.reset();
        push_step(world, context, in, false, false);
        return;
    }
    const Ladder& l = context.ladders[*ladder];
    const float target = l.heading + PI;
    const float delta = wrap_angle(target - heading);
    // The heading never turns more than 90 degrees away from facing the ladder.
    const float f = delta > HALF_PI ? target - HALF_PI : delta < -HALF_PI ? target + HALF_PI : heading;
    float g = 0.0f;
    if (in.hold_still) {
        heading = f + in.turn;
    } else {
        // Turns a fifth of the remaining angle towards the ladder each tick, on top of the
        // player's own turn. Holding still stops both this pull and the climbing.
        heading = 0.2f * delta + f + in.turn;
        g = clamp_unit(in.forward);
    }
    pitch = clamp_unit(pitch + in.look);
    move_smooth.side *= 0.8f;
    move_smooth.forward *= 0.8f;
    velocity = {};

    // The long cooldown keeps the next ticks from grabbing the same ladder again. The boost set
    // before this call is spent by the next push step, while the step here still resolves
    // collisions for the current tick.
    auto leave = [&] {
        exit_code = 1;
        mode = body_mode::WALK;
        mode_cooldown = 60;
        ladder.reset();
        move_smooth.forward = 0.0f;
        fall_step(world);
    };
    // Jumping lets go only without upward input, and the small negative boost moves the body back
    // from the ladder.
    if (g < 0.05f && in.jump) {
        forward_boost = -0.05f;
        move_raw.forward = -0.05f;
        leave();
        return;
    }
    // For a centre at height 10 and a half height of 2, the body may climb between 9 and 12.85.
    // Past the top, a forward boost of 0.6 carries it over the edge; below the bottom it lets go.
    ladder_top = l.centre.y + l.half_height + 0.85f;
    ladder_bottom = l.centre.y - l.half_height + 1.0f;
    if (position.y > ladder_top) {
        forward_boost = 0.6f;
        move_raw.forward = 0.6f;
        leave();
        return;
    }
    if (position.y >= ladder_bottom) {
        const auto hit = world.segment_sweep_near(cell, vec(position.x, position.y + 0.5f, position.z),
                                                  vec(position.x, position.y - 1.2f, position.z));
        // A ceiling found by the last step stops the climb upwards but still allows the way down.
        const float d = head_blocked && g > 0.0f ? 0.0f : g;
        // Climbing down with a floor between 0.5 above and 1.2 below the position falls through to
        // letting go. Otherwise full input climbs 0.02 per tick, 1.2 per second.
        if (!hit || d >= 0.0f) {
            velocity.y = d * 0.02f * 60.0f;
            fall_step(world);
            return;
        }
    }
    leave();
}

void Body::guided_mode(const MoveInput& in) {
    if (!guided) {
        mode = body_mode::WALK;
        return;
    }
    pitch = clamp_unit(pitch + in.look);
    bool move = false;
    // Phase 1 draws the body to the target, gaining 0.05 per tick up to 1.5. It ends within 2
    // units, so a step cannot pass the target and the division by the distance cannot meet zero.
    // Phase 2 lets the body drift and turn until the hold is released.
    if (guided_phase == 1) {
        guided_speed = std::min(guided_speed + 0.05f, 1.5f);
        const Vec3 d = sub(*guided, position);
        const float m = length(d);
        if (m < 2.0f) {
            guided_phase = 2;
            move = true;
        } else {
            position = add(position, scale(d, guided_speed / m));
        }
    } else if (guided_phase == 2) {
        if (!in.hold) {
            velocity = {};
            grounded = false;
            guided.reset();
            guided_smooth = {};
            mode = body_mode::WALK;
            return;
        }
        heading += in.turn;
        move = true;
    }
    if (move) {
        // The same curve as the walking one but without the snap to zero, so a released drift
        // fades out gradually.
        auto smooth = [](float u, float input) {
            const float target = input * 0.075f;
            const float n = u + 0.2f * (target - u);
            if ((target - n) * (target - u) < 0.0f) return target;
            return std::clamp(n, -0.1f, 0.1f);
        };
        guided_smooth.side = smooth(guided_smooth.side, in.strafe);
        guided_smooth.forward = smooth(guided_smooth.forward, in.forward);
        const float s = guided_smooth.side, f = guided_smooth.forward;
        const float sh = console_sin(heading), ch = console_cos(heading);
        position.x += f * sh + s * ch;
        position.z += f * ch - s * sh;
    }
    // Cleared every tick, so that a released body starts to fall from rest.
    velocity = {};
    grounded = false;
}

void Body::water_mode(World& world, const WalkContext& context, const MoveInput& in) {
    // The swimming step leaves the height alone and only sets the vertical velocity; the height is
    // changed below, once the surface limit is known.
    push_step(world, context, in, true, false);
    if (!context.water_level) {
        mode = body_mode::WALK;
        return;
    }
    const float w = *context.water_level;
    if (grounded && w <= position.y - 0.3f) {
        mode = body_mode::WALK;
        ladder.reset();
        return;
    }
    // The surface holds a swimmer's eye 0.3 below it: rising stops there.
    float v = velocity.y;
    const float b = w - 0.3f;
    // With the surface at 10 the limit is 9.7: a body at 9.69 may rise at no more than 0.6 per
    // second, which brings it to 9.7 in one tick. At or above the limit, only sinking is left.
    if (position.y < b)
        v = std::min(v, (b - position.y) * 60.0f);
    else if (v > 0.0f)
        v = 0.0f;
    position.y += v / 60.0f;
    grab_ladder(context);
}

void Body::ledge_mode(World& world, const WalkContext& context, const MoveInput& in) {
    if (!ledge || *ledge >= context.ledges.size()) {
        mode = body_mode::WALK;
        ledge.reset();
        push_step(world, context, in, false, false);
        return;
    }
    const Ledge& l = context.ledges[*ledge];
    velocity = {};
    // The walkable stretch stops 0.5 short of both ends and ignores the tilt.
    const Vec3 e = vector_from_angles(l.half_length - 0.5f, l.yaw + HALF_PI, 0.0f);
    const Vec3 p1 = add(l.centre, e), p0 = sub(l.centre, e);
    const float g = horizontal_distance2(p1, p0);
    // A body farther from one end than the whole stretch is long must be past the other end, so it
    // is put back there. Distances are compared squared throughout.
    if (horizontal_distance2(position, p1) > g) {
        position.x = p0.x;
        position.z = p0.z;
    } else if (g < horizontal_distance2(position, p0)) {
        position.x = p1.x;
        position.z = p1.z;
    }
    const Vec3 pl = closest_point_on_segment(p1, p0, position);

    // Grows by an eighteenth per tick once the grab has ended, so the hang lasts about 1800 ticks,
    // or 30 seconds, before the body drops by itself.
    if (substate != 12) ledge_time += 0.055555556f;
    if (in.jump || ledge_time > 100.0f) {
        exit_code = 6;
        action = 0;
        mode = body_mode::WALK;
        mode_cooldown = 30;
        ledge_time = 0.0f;
        anim_id = 0;
        ledge.reset();
        return;
    }
    float i = clamp_unit(in.strafe);
    // No sidling past either end: beyond an end, or within √0.5 of it.
    const float to_p1 = horizontal_distance2(position, p1), to_p0 = horizontal_distance2(position, p0);
    // Negative strafe leads towards p1 and positive towards p0, so each direction is stopped by
    // its own end.
    if (i < 0.0f && (to_p0 > g || to_p1 <= 0.5f)) i = 0.0f;
    if (i > 0.0f && (to_p1 > g || to_p0 <= 0.5f)) i = 0.0f;

    const bool done = play_root_motion(context);
    const std::uint8_t r = i > 0.0f ? 7 : i < 0.0f ? 8 : 6;
    if (substate == 6 && i == 0.0f) {
        if (done) {
            // The last animation tells which hand the body hangs from, and the idle hang is
            // restarted on that side.
            if (anim_id == ANIM_GRAB || anim_id == ANIM_HANG_RIGHT || anim_id == ANIM_TURN_RIGHT ||
                anim_id == ANIM_SIDLE_LEFT)
                place_for_anim(ANIM_HANG_RIGHT, 1.0f, 1.0f, pl);
            else
                place_for_anim(ANIM_HANG_LEFT, 1.0f, -1.0f, pl);
        }
        return;
    }
    // Outside the idle hang, a running animation plays to its end before new input counts, since
    // its root motion is what carries the body along.
    if (substate != 6 && !done) return;
    if (i == 0.0f) {
        // Read before the substate is overwritten. A turn animation leaves the heading as it was,
        // so a body that stops after one gets the opposite direction along the ledge here.
        const bool turning =
            (substate == 7 || substate == 8) && (anim_id == ANIM_TURN_LEFT || anim_id == ANIM_TURN_RIGHT);
        substate = 6;
        if (turning) {
            heading =
                std::fabs(wrap_angle(heading - (l.yaw + HALF_PI))) < 2e-4f ? l.yaw + THREE_HALF_PI : l.yaw + HALF_PI;
            substate = 10;
        }
        return;
    }
    const float t = i < 0.0f ? l.yaw + HALF_PI : l.yaw + THREE_HALF_PI;
    std::uint32_t id = 0;
    float side = 1.0f;
    // Tells which hand led last. Facing the way of travel, the body alternates the two sidles;
    // facing the other way it first plays a turn, and the tick after that turn ends adopts the new
    // heading.
    const bool after_left = anim_id == ANIM_SIDLE_RIGHT || anim_id == ANIM_HANG_LEFT;
    if (std::fabs(wrap_angle(t - heading)) <= 2e-4f) {
        heading = t;
        id = after_left ? ANIM_SIDLE_LEFT : ANIM_SIDLE_RIGHT;
        side = after_left ? -1.0f : 1.0f;
    } else if (after_left) {
        id = ANIM_TURN_LEFT;
        side = -1.0f;
    } else if (anim_id == ANIM_TURN_LEFT || anim_id == ANIM_TURN_RIGHT) {
        heading = t;
        id = ANIM_SIDLE_RIGHT;
    } else {
        id = ANIM_TURN_RIGHT;
    }
    place_for_anim(id, 1.2f, side, pl);
    substate = r;
}

void Body::guide_mode(const WalkContext& context, const MoveInput& in) {
    if (!guide || *guide >= context.guides.size()) {
        mode = body_mode::WALK;
        guide.reset();
        return;
    }
    const HeadingSegment& gl = context.guides[*guide];
    const float f = console_add(gl.heading, PI);
    heading = f;
    const SegmentEnds ends = heading_segment(gl);
    // The place on the segment is found anew each tick, with 0.275 added along the facing
    // direction, so sideways errors do not build up.
    const Vec3 on = closest_point_on_heading_segment(gl, position);
    position.x = console_add(on.x, rtz_mul(console_sin(f), 0.275f));
    position.z = console_add(on.z, rtz_mul(console_cos(f), 0.275f));

    const float g = clamp_unit(in.forward);
    // Less than half input leaves the body hanging still; beyond that the speed is 0.02 per tick
    // whatever the strength.
    if (std::fabs(g) < 0.5f) {
        substate = 0;
        return;
    }
    const float a = std::sqrt(horizontal_distance2(position, ends.first));
    const float b = std::sqrt(horizontal_distance2(position, ends.second));
    // Positive input leaves within 1 unit of the first end, negative within 1 unit of the second.
    // The body turns a quarter and gets a small forward boost for its next step.
    if ((g > 0.0f && a < 1.0f) || (g < 0.0f && b < 1.0f)) {
        exit_code = 7;
        action = 0;
        mode = body_mode::WALK;
        mode_cooldown = 120;
        guide.reset();
        heading = f + (a < b ? -HALF_PI : HALF_PI);
        forward_boost += 0.05f;
        move_raw.forward += 0.05f;
        return;
    }
    const float along = gl.heading + HALF_PI;
    const float dir = g > 0.0f ? 1.0f : -1.0f;
    position.x += console_sin(along) * 0.02f * dir;
    position.z += console_cos(along) * 0.02f * dir;
    substate = g > 0.0f ? 2 : 1;
}

void Body::sloping_ledge_mode(World& world, const WalkContext& context, const MoveInput& in) {
    if (!ledge || *ledge >= context.ledges.size()) {
        mode = body_mode::WALK;
        ledge.reset();
        push_step(world, context, in, false, false);
        return;
    }
    const Ledge& l = context.ledges[*ledge];
    if (substate != 9) {
        if (play_root_motion(context)) {
            anim_id = ANIM_SLOPE_HANG;
            anim_time = 1.0f;
            anim_speed = 1.0f;
        }
        const LedgeEnds ends = ledge_end_points(l);
        // Back up to the height of the ledge line, from which the body hangs, so that the distance
        // to the lower end is measured along the ledge.
        const Vec3 raised{position.x, position.y + SLOPING_HANG, position.z};
        const Vec3 lower = ends.first.y < ends.second.y ? ends.first : ends.second;
        const Vec3 to_lower = sub(raised, lower);
        if (dot(to_lower, to_lower) < 1.0f) {
            substate = 9;
            anim_id = ANIM_SLOPE_CLIMB;
            anim_time = 1.0f;
            anim_speed = 1.0f;
        }
        const Vec3 q = closest_point_on_segment(ends.first, ends.second, raised);
        move_raw = {0.0f, 0.15f};
        // The 0.15 ahead is the slide itself: the heading points downhill, and the next tick
        // projects this point back onto the ledge a little farther down.
        position = {q.x + 0.15f * host_sinf(heading), q.y - SLOPING_HANG, q.z + 0.15f * host_cosf(heading)};
    }
    // Not an else: the tick that reaches the lower end already plays the first part of the climb
    // animation.
    if (substate == 9 && play_root_motion(context)) {
        exit_code = 15;
        action = 0;
        mode = body_mode::WALK;
        mode_cooldown = 60;
        ledge.reset();
        anim_id = 0;
    }
}

// ---- Grabs ----

bool ladder_overlaps(const Ladder& l, Vec3 p, float a, float b, float r) {
    const Vec3 top{p.x, p.y + a, p.z}, bottom{p.x, p.y + b, p.z};
    const Vec3 near = nearest_on_segment(top, bottom, l.centre, 1e-9f);
    if (length(sub(near, l.centre)) >= 1.5f * l.half_height + r) return false;
    if (l.triangles.empty()) return false;
    const float s = std::fabs(host_sinf(l.heading)), c = std::fabs(host_cosf(l.heading));
    const float m = r + 0.1f;
    // World half extents of the turned box: at heading 0 they are half_x and half_z, after a
    // quarter turn they have changed places.
    const float ez = l.half_z * c + l.half_x * s, ex = l.half_z * s + l.half_x * c;
    if (p.z > l.centre.z + ez + m || p.z < l.centre.z - ez - m) return false;
    if (p.x > l.centre.x + ex + m || p.x < l.centre.x - ex - m) return false;
    const float high = std::max(top.y, bottom.y), low = std::min(top.y, bottom.y);
    if (l.bottom > high + m || low - m > l.top) return false;
    return capsule_overlaps_triangles(top, bottom, r, l.triangles);
}

void Body::grab_ladder(const WalkContext& context) {
    if (mode == body_mode::LADDER || mode == body_mode::GUIDED || mode_cooldown != 0 || context.ladders.empty()) return;
    const float h = eye_height;
    const float a = crouched ? 0.1f - (h - 0.55f) : 0.275f;
    const float b = crouched ? 0.45f - h : 0.55f - h;
    for (std::uint64_t i = 0; i < context.ladders.size(); ++i) {
        const Ladder& l = context.ladders[i];
        // An empty id list turns the filter off altogether, including the enabled flag.
        if (!context.ladder_ids.empty() &&
            (l.enabled == 0 || std::find(context.ladder_ids.begin(), context.ladder_ids.end(), std::uint64_t{l.id}) ==
                                   context.ladder_ids.end()))
            continue;
        if (!ladder_overlaps(l, previous_position, a, b, PUSH_RADIUS)) continue;
        // The ladder's heading points out towards the climber, so the body has to look more than a
        // quarter turn away from it, that is, towards the ladder.
        if (!(std::fabs(wrap_angle(l.heading - heading)) > HALF_PI)) continue;
        ladder_top = l.centre.y + l.half_height + 0.85f;
        ladder_bottom = l.centre.y - l.half_height + 1.0f;
        // Lifted just above the lower limit, since at the limit itself the strict test below would
        // fail.
        position.y = std::max(position.y, ladder_bottom + 0.02f);
        if (ladder_bottom < position.y && position.y < ladder_top) {
            const float facing = console_add(l.heading, PI);
            // The body is put 0.5 from the ladder's centre on the side it climbs from.
            position.x = console_add(l.centre.x, flip_sign(rtz_mul(console_sin(facing), 0.5f)));
            position.z = console_add(l.centre.z, flip_sign(rtz_mul(console_cos(facing), 0.5f)));
            velocity = {};
            substate = 1;
            queue_mode_sounds(*this);
            mode = body_mode::LADDER;
            ladder = i;
            return;
        }
    }
}

bool Body::fall_step(World& world) {
    // Applies the velocity as it stands and adds no gravity, which lets the ladder set its own
    // climbing speed.
    position = add(position, vec(velocity.x / 60.0f, velocity.y / 60.0f, velocity.z / 60.0f));
    const float h = eye_height;
    const Vec3 a{position.x, position.y + 0.55f, position.z};
    const Vec3 b{position.x, position.y + 0.275f - h, position.z};
    const auto push = world.capsule_push_out(cell, a, b, SMALL_RADIUS, false, anchor);
    // A push downwards means that something overhead is in the way; the ladder reads this in its
    // next tick.
    head_blocked = push.push.y < -1e-4f;
    position = add(position, push.push);
    anchor = add(anchor, push.push);
    const Vec3 end{position.x, b.y - (h + 0.6f), position.z};
    const auto hit = world.segment_sweep_near(cell, position, end);
    if (hit && ray_hit_distance(position.y, end.y, hit->fraction) <= h) {
        grounded = true;
        ground_ny = hit->normal.y;
    } else {
        grounded = push.supported;
        ground_ny = 1.0f;
    }
    return grounded;
}

void Body::grab_ledge(std::uint64_t index, const WalkContext& context) {
    if (index >= context.ledges.size() || mode_cooldown != 0) return;
    const Ledge& l = context.ledges[index];
    const bool sloping = l.kind == LEDGE_SLOPING;
    if (l.kind == LEDGE_NEVER || mode == (sloping ? body_mode::SLOPING_LEDGE : body_mode::LEDGE)) return;
    const Vec3 e = vector_from_angles(l.half_length - 2.0f, l.yaw + HALF_PI, l.tilt);
    const Vec3 p0 = add(l.centre, e), p1 = sub(l.centre, e);
    if (sloping) {
        const Vec3 low = p0.y < p1.y ? p0 : p1;
        // A sloping ledge is refused within half its inset length of the lower end, where little
        // would be left to slide.
        const Vec3 to_low = sub(position, low), span = sub(p0, p1);
        if (dot(to_low, to_low) < dot(span, span) / 4.0f) return;
    }
    const Vec3 pl = closest_point_on_segment(p0, p1, position);
    velocity = {};
    move_smooth = {};
    forward_boost = 0.0f;
    queue_mode_sounds(*this);
    mode = sloping ? body_mode::SLOPING_LEDGE : body_mode::LEDGE;
    ledge = index;
    ledge_time = 0.0f;
    float offset = 0.0f;
    std::uint32_t anim = 0;
    if (sloping) {
        // Faces downhill, the direction in which the sloping mode then moves the body.
        heading = p0.y < p1.y ? l.yaw + HALF_PI : l.yaw - HALF_PI;
        anim = ANIM_SLOPE_GRAB;
        substate = 6;
        offset = -SLOPING_HANG;
    } else {
        float facing = l.yaw - HALF_PI;
        // Both directions across the ledge would do, so the one within a quarter turn of the
        // present heading is taken. With facing 0 and a heading of 3, the difference of 3 exceeds
        // π/2 and the body faces π.
        if (std::fabs(wrap_angle(facing - heading)) > HALF_PI) facing += PI;
        heading = facing;
        anim = ANIM_GRAB;
        substate = 12;
        offset = -PLAIN_HANG;
    }
    position = {pl.x, pl.y + offset, pl.z};
    anim_id = anim;
    anim_time = 1.0f;
    anim_speed = 1.0f;
    action = 11;
    if (context.root_motion) {
        if (const auto it = context.root_motion->find(ANIM_GRAB); it != context.root_motion->end()) {
            // Placed so that the grab animation's own motion ends on the ledge.
            const MotionTrack& track = it->second;
            const Vec3 end = track.sample(static_cast<float>(track.key_count())), start = track.sample(1.0f);
            const float dx = end.x - start.x - 0.082f, dz = end.z - start.z;
            const float s = host_sinf(heading), c = host_cosf(heading);
            position = {position.x - (s * dz + c * dx), position.y + (start.y - end.y), position.z - (c * dz - s * dx)};
        }
    }
}

void Body::place_for_anim(std::uint32_t id, float speed, float side, Vec3 p) {
    const float c = console_cos(flip_sign(heading)), s = console_sin(flip_sign(heading));
    // Shifts the body 0.0542 sideways, towards positive strafe for side 1 and the other way for
    // -1. The position is set from the ledge point and not added to, so leftovers of earlier root
    // motion are dropped.
    const float w = side * -0.0542f;
    position = {console_add(p.x, flip_sign(rtz_mul(c, w))), p.y - PLAIN_HANG,
                console_add(p.z, flip_sign(rtz_mul(w, s)))};
    anim_id = id;
    anim_time = 1.0f;
    anim_speed = speed;
}

bool Body::play_root_motion(const WalkContext& context) {
    // Nothing to play counts as finished, so modes that wait for an animation still move on
    // without motion data.
    if (anim_id == 0 || !context.root_motion || context.root_motion->empty()) return true;
    const auto it = context.root_motion->find(anim_id);
    if (it == context.root_motion->end()) return true;
    const MotionTrack& track = it->second;
    const float n = static_cast<float>(track.key_count());
    if (anim_time >= n) return true;
    // Keys count from 1 to n. At 9.8 of 10 keys with speed 1.2 the time stops at 10, only the last
    // 0.2 of motion is added, and the call reports the end.
    const float u = std::min(anim_time + anim_speed, n);
    const Vec3 d = sub(track.sample(u), track.sample(std::max(anim_time, 1.0f)));
    const float s = host_sinf(heading), c = host_cosf(heading);
    position.x += d.z * s + d.x * c;
    position.y += d.y;
    position.z += d.z * c - d.x * s;
    anim_time = u;
    return u >= n;
}

// ---- The push step ----

bool headroom_clear(const World& world, Vec3 p, Vec3 q) {
    return world.segment_clear(p, vec(q.x, q.y + 0.95f, q.z), 0xD, {}, false);
}

std::optional<std::uint64_t> nearest_ledge(std::span<const Ledge> ledges, Vec3 p) {
    std::optional<std::uint64_t> best;
    // Compared with squared distances: ledges 1000 units away or more are not found, and on a tie
    // the earlier one wins.
    float best_d = 1000000.0f;
    for (std::uint64_t i = 0; i < ledges.size(); ++i) {
        const Vec3 d = sub(ledges[i].centre, p);
        const float d2 = dot(d, d);
        if (d2 < best_d) {
            best_d = d2;
            best = i;
        }
    }
    return best;
}

void Body::fly_steer(const MoveInput& in) {
    forward_boost = 0.0f;
    // Heading and pitch only seed the flight. From then on the axes hold the orientation and the
    // heading is derived from them.
    if (!flying) {
        fly_axes = flight_rotation(heading, pitch * -HALF_PI);
        flying = true;
        level_out_ticks = 0;
    }
    velocity = {};
    const std::array<Vec3, 3> d = flight_rotation(in.turn, in.look * -HALF_PI);
    fly_axes = {row_times(fly_axes[0], d), row_times(fly_axes[1], d), row_times(fly_axes[2], d)};
    fly_rise = flight_smooth(fly_rise, in.rise * 0.1f);
    move_smooth.side = flight_smooth(move_smooth.side, in.strafe * 0.1f);
    move_smooth.forward = flight_smooth(move_smooth.forward, in.forward * 0.1f);

    if (in.level_out || level_out_ticks > 0) {
        // One press levels for 90 ticks, counting its own, and pressing again restarts the count.
        // At a twentieth of the remaining turn per tick, about 1% of the tilt is left at the end.
        level_out_ticks = static_cast<std::uint16_t>((in.level_out ? 90 : level_out_ticks) - 1);
        const Vec3 up = fly_axes[1], fwd = fly_axes[2];
        Vec3 v = fwd;
        // Looking almost straight up or down, the forward axis has hardly any level part to keep.
        // The up axis then lies nearly level and gives the direction, reversed when looking up.
        if (fwd.y > 0.995f)
            v = scale(up, -1.0f);
        else if (fwd.y < -0.995f)
            v = up;
        else
            v.y = 0.0f;
        const Vec3 ts = normalised(vec(v.z, 0.0f, -v.x));
        const std::array<Vec3, 3> level{ts, vec(0.0f, 1.0f, 0.0f), normalised(vec(-ts.z, 0.0f, ts.x))};
        const Quat q = quat_slerp(matrix_to_quat(axes_matrix(fly_axes)), matrix_to_quat(axes_matrix(level)), 0.05f);
        const Mat4 m = quat_to_matrix(q, {});
        // Rebuilt orthonormal around the turned forward axis.
        const Vec3 f = normalised(vec(m[2][0], m[2][1], m[2][2]));
        const Vec3 side = normalised(cross(vec(m[1][0], m[1][1], m[1][2]), f));
        fly_axes = {side, cross(f, side), f};
    }
    position = add(add(add(position, scale(fly_axes[2], move_smooth.forward)), scale(fly_axes[0], move_smooth.side)),
                   scale(fly_axes[1], fly_rise));
    // The console's accurate arctangent, as every heading of the player side.
    heading = gw::atan2(fly_axes[2].x, fly_axes[2].z);
}

// The order matters: posture and jump first, then the movement, then the push out of the world at
// the new place, then the ground test, and the obstacles after that because they depend on it.
// Swimming leaves the height to its caller, and flying skips posture, jumping and gravity.
void Body::push_step(World& world, const WalkContext& context, const MoveInput& in, bool swimming, bool flying_on) {
    const Vec3 entry = position;
    fall_damage.reset();
    // Emptied here too, so a step that ends at a ledge grab reports no contacts.
    touched_obstacles.clear();
    bool forced = false, ended = false;
    // With 3 ticks set, the velocity builds up during all three, but only the third moves the body
    // vertically, by one tick's worth, and then stops it.
    if (gravity_ticks > 0) {
        velocity.y += gravity / 60.0f;
        --gravity_ticks;
        forced = gravity_ticks > 0;
        ended = gravity_ticks == 0;
    }
    if (crouch_cooldown > 0) --crouch_cooldown;

    // Crouched and slow multiply to 0.675. The swimming reset comes before the slow factor, so a
    // slowed swimmer keeps it, while the flight reset comes last and drops both.
    float k = crouched ? 0.75f : 1.0f;
    if (swimming) k = 1.0f;
    if (slow) k *= 0.9f;
    if (flying_on) k = 1.0f;

    const float f = in.hold_still ? 0.0f : clamp_unit(in.forward);
    // Squared for finer control at small inputs: half forward gives 0.03 and full backward -0.08.
    // Full forward gives 0.105, which the smoothing cuts to 0.1, or 6 units per second.
    const float forward_target = f > 0.0f ? 0.1f * (f * f) + 0.005f : f < 0.0f ? -0.075f * (f * f) - 0.005f : 0.0f;

    if (!swimming && !flying_on) {
        if (crouch_cooldown < 2 && !crouched && jump_state == 0 && in.crouch) {
            crouched = true;
            crouch_cooldown = 60;
            eye_height = CROUCHED_EYE_HEIGHT;
        } else if (crouch_cooldown < 2 && crouched && !head_blocked) {
            // With hold the body stands up once crouch is released; without it, a press of crouch
            // or jump does it. The jump test below sees the new posture, so one press can stand up
            // and jump in the same tick.
            const bool stand = in.crouch_hold ? !in.crouch : (in.crouch || in.jump);
            if (stand && headroom_clear(world, position, entry)) {
                crouched = false;
                crouch_cooldown = 60;
                eye_height = STANDING_EYE_HEIGHT;
            }
        }
        if (!crouched && jump_state == 0 && in.jump) {
            // Judged by the four-tick record and not by the current contact, so a jump still works
            // for a moment after stepping off an edge.
            const bool airborne = ground_history == 0 || head_blocked;
            if (!airborne && slow) {
                jump_refused = true;
            } else if (!airborne && headroom_clear(world, position, entry)) {
                if (grab_permit == 3) {
                    if (const auto near = nearest_ledge(context.ledges, position)) {
                        grab_ledge(*near, context);
                        return;
                    }
                }
                velocity = {0.0f, 3.92f, 0.0f};
                // The guard is needed because the ground stays in reach just after take-off: a
                // landing counts only from the third tick after this one.
                jump_state = 1;
                land_guard = 4;
                grounded = false;
                sounds_at.push_back({0xA3, position});
            }
        }
    }

    if (flying_on) {
        fly_steer(in);
    } else {
        // The smoothed values are kept before the speed factor, so a crouched
        // body settles at 0.75 of the full step.
        const float side_value = smooth_step(move_smooth.side, clamp_unit(in.strafe) * 0.075f);
        const float forward_value = smooth_step(move_smooth.forward, forward_target);
        const float side = k * side_value;
        float fwd = k * forward_value;
        // Recorded before the boost, which is a single push spent in this tick.
        move_raw = {side, fwd};
        fwd += forward_boost;
        forward_boost = 0.0f;
        heading += in.turn;
        pitch = clamp_unit(pitch + in.look);
        const float s = console_sin(heading), c = console_cos(heading);
        if (!swimming) {
            position.x += fwd * s + side * c;
            position.z += fwd * c - side * s;
            move_smooth = {side_value, forward_value};
        } else {
            const Vec3 d = view_dir();
            position.x += d.x * fwd + c * side;
            position.z += d.z * fwd - s * side;
            const float cos_pitch = console_cos(rtz_mul(pitch, HALF_PI));
            move_raw = {side, cos_pitch * fwd};
            // A swimmer moves along the view. The vertical share becomes a velocity in units per
            // second, which the water mode limits at the surface and applies; adding it to the
            // height here as well would count it twice.
            velocity.y = fwd * d.y * 60.0f;
            move_smooth = {side, cos_pitch * fwd};
        }
    }

    if (ended) {
        velocity.y = std::clamp(velocity.y, -45.0f, 45.0f);
        position.y += velocity.y * TICK;
        velocity = {};
    } else if (forced) {
        velocity.y = std::clamp(velocity.y, -45.0f, 45.0f);
    } else {
        if (!swimming && !flying_on) {
            // Uses the ground state from the previous check. Ground steeper than 60 degrees still
            // lets gravity pull, so the body slides off it.
            if (!grounded || ground_ny < 0.5f)
                velocity.y += gravity / 60.0f;
            else if (jump_state != 1)
                velocity = {};
        }
        velocity.y = std::clamp(velocity.y, -45.0f, 45.0f);
        position.x += velocity.x / 60.0f;
        if (!swimming) position.y += velocity.y / 60.0f;
        position.z += velocity.z / 60.0f;
    }

    const float h = eye_height;
    const Vec3 a = push_top(), b = push_bottom();
    const bool clip = walk_clip(), ghost = walk_ghost();
    const Vec3 moved = sub(position, entry);
    Vec3 p;
    bool supported = false;
    if (clip) {
        const auto r =
            world.capsule_retract_from_cell(cell ? 1u : 0u, cell.value_or(0), a, b, PUSH_RADIUS, swimming, moved);
        p = r.displacement;
        supported = r.supported;
    } else {
        const auto r = world.capsule_push_out(cell, a, b, PUSH_RADIUS, swimming, anchor);
        p = r.push;
        supported = r.supported;
        if (ghost) p = {};
    }

    const Vec3 end{position.x, b.y - (h + 0.6f), position.z};
    auto take_ground = [&](float fraction, Vec3 normal) {
        // The floor's slope counts only when the floor is within eye height. A body held up by its
        // capsule alone is treated as standing on level ground, so the steep-slope rule does not
        // make it slide.
        const float d = ray_hit_distance(position.y, end.y, fraction);
        grounded = d <= h || supported;
        ground_ny = d <= h ? normal.y : 1.0f;
    };
    if (const auto hit = world.segment_sweep_near(cell, position, end)) {
        if (ghost) p = {};
        take_ground(hit->fraction, hit->normal);
    } else {
        // No floor from the held cell may mean that the cell no longer fits the body, so the push
        // is worked out again over the whole level. It replaces the first push and is not added to
        // it.
        if (clip) {
            const auto r = world.capsule_retract(a, b, PUSH_RADIUS, swimming, moved);
            p = r.displacement;
            supported = r.supported;
        } else {
            const auto r = world.capsule_push_out_grid(a, b, PUSH_RADIUS, swimming, anchor);
            p = r.push;
            supported = r.supported;
            if (ghost) p = {};
        }
        if (const auto whole = world.segment_sweep(position, end, true, false))
            take_ground(whole->fraction, whole->normal);
        else {
            grounded = supported;
            ground_ny = 1.0f;
        }
    }
    head_blocked = p.y < -1e-4f;
    if (!clip) anchor = add(anchor, p);

    push_from_obstacles(world, context, p);

    // Kept from before the push, because the push may already have moved the body clear of the
    // ladder that the grab test looks for.
    previous_position = position;
    position = add(position, p);
    ground_history = static_cast<std::uint16_t>((ground_history >> 1) | (grounded ? 8 : 0));

    if (!swimming) {
        if (ground_history == 0) {
            if (velocity.y < 0.0f)
                ++air_ticks;
            else
                air_ticks = 0;
            fell_out = position.y < -10.0f;
        } else {
            // The first 60 falling ticks are free, and up to 9 more still do no damage: a fall of
            // 69 ticks costs nothing, one of 70 costs 10.
            if (air_ticks > 60 && air_ticks - 60 > 9) fall_damage = static_cast<float>(air_ticks - 60);
            air_ticks = 0;
            fell_out = false;
        }
    } else {
        fell_out = false;
    }

    const std::uint8_t guard = land_guard;
    land_guard = guard > 0 ? static_cast<std::uint8_t>(guard - 1) : 0;
    if (!forced) {
        bool descending = velocity.y <= 0.0f;
        // Hitting a ceiling ends the rise at once, and the body may land from here even in the
        // same tick.
        if (jump_state == 1 && head_blocked) {
            velocity = {};
            jump_state = 2;
            descending = true;
        }
        if (jump_state != 0 && guard < 2 && grounded && descending) {
            velocity = {};
            jump_state = 0;
            std::uint32_t sound = 0xA3;
            if (!underwater) {
                const auto below =
                    world.segment_sweep(position, vec(position.x, position.y - (h + 0.6f), position.z), false, false);
                if (below && (below->material == 13 || below->material == 14)) sound = 0x5FB;
            }
            sounds_at.push_back({sound, position});
            landed = true;
            land_ticks = 8;
        }
        // Standing bodies carry no vertical speed into the next tick; a jump in progress keeps its
        // own.
        if (grounded && jump_state == 0) velocity.y = 0.0f;
    }
    // Takes 20 ticks from one posture to the other and lowers the eye by up to 0.45.
    crouch_blend = crouched ? std::min(crouch_blend + 0.0225f, 0.45f) : std::max(crouch_blend - 0.0225f, 0.0f);
}

// Adds the push away from obstacle capsules to p, the wall push not yet applied to the position.
// On the ground only the first n entries count, so those that matter there have to lead the list;
// in the air all of them do.
void Body::push_from_obstacles(const World& world, const WalkContext& context, Vec3& p) {
    touched_obstacles.clear();
    const std::size_t n = context.grounded_obstacles;
    if (context.obstacles.empty() || (grounded && n == 0)) return;
    const Vec3 a = push_top(), b = push_bottom();
    if (switch_text("GW_PUSH_DEBUG")) {
        std::string list = "[";
        for (std::size_t i = 0; i < context.obstacles.size(); ++i) {
            const ObstacleCapsule& o = context.obstacles[i];
            list += fmt::format("{}ObstacleCapsule {{ a: {}, b: {}, radius: {} }}", i ? ", " : "", debug_vec(o.a),
                                debug_vec(o.b), debug_float(o.radius));
        }
        list += "]";
        std::fputs(fmt::format("[pushdbg] n={} ja={} jb={} bots={}\n", context.obstacles.size(), debug_vec(a),
                               debug_vec(b), list)
                       .c_str(),
                   stderr);
    }
    const bool airborne = !grounded;
    Vec3 o;
    for (std::size_t i = 0; i < context.obstacles.size(); ++i) {
        if (!airborne && i >= n) continue;
        const ObstacleCapsule& ob = context.obstacles[i];
        // Approximates the closest points of the two capsule axes by projecting back and forth
        // three times, starting from the body's top.
        const Vec3 q = nearest_on_segment(ob.a, ob.b, a, 1e-12f);
        const Vec3 sp = nearest_on_segment(a, b, q, 1e-12f);
        const Vec3 q2 = nearest_on_segment(ob.a, ob.b, sp, 1e-12f);
        const Vec3 e = sub(q2, sp);
        const float reach = ob.radius + PUSH_RADIUS;
        if (dot(e, e) < reach * reach) {
            touched_obstacles.push_back(i);
            const float len = std::max(length(e), 1e-6f);
            // Scales the gap to the depth of the overlap: with a reach of 1.0 and a distance of
            // 0.8 the factor is 0.25 and the push 0.2. The lower bound on the length avoids a
            // division by zero when the axes meet.
            const float qf = (reach - len) / len;
            o.x -= e.x * qf;
            o.z -= e.z * qf;
            if (airborne) o.y -= e.y * qf;
        }
    }
    // The sideways part stops short of walls.
    const float l = std::sqrt(o.x * o.x + o.z * o.z);
    if (l >= 1e-6f) {
        const float ux = o.x / l, uz = o.z / l;
        // Looks 1.1 past the push, the largest clearance the formula below can ask for.
        const float m = l + 1.1f;
        const Vec3 reach{ux * m, 0.0f, uz * m};
        float allowed = l;
        const Vec3 mid = scale(add(a, b), 0.5f);
        // Tested at the height of the capsule's top and of its middle, both shifted by the wall
        // push, since the position does not hold it yet.
        for (const Vec3 from : {add(a, p), add(mid, p)}) {
            const auto hit = world.segment_sweep(from, add(from, reach), true, false);
            if (!hit || !(std::fabs(hit->normal.y) < 0.7f)) continue;
            const float facing = std::max(std::fabs(ux * hit->normal.x + uz * hit->normal.z), 0.5f);
            // Keeps the body's radius of 0.55 off the wall, more when it is met at a slant. For a
            // push of 0.2 and a wall straight ahead at half of the 1.3 sweep, 0.65 - 0.55 leaves
            // 0.1.
            allowed = std::min(allowed, std::max(0.0f, hit->fraction * m - 0.55f / facing));
        }
        o.x = ux * allowed;
        o.z = uz * allowed;
    }
    p = add(p, o);
}

}  // namespace gw::world
