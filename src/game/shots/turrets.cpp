/*
 * Steps one gun through one tick as a state machine kept in the gun's own fields. The step first
 * counts the cooldown and takes in the pending damage, then lets destruction override the state,
 * and only then dispatches on it. The tracking state and the player-steered state aim through the
 * same easing and fire through the same helper, so they share the fire timer, the toggle and the
 * cooldown. Opening and closing wait until the caller sets `anim_done` in answer to an AnimStart
 * event.
 */
#include "game/shots/turrets.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/host_libm.hpp"

namespace gw::ai {

namespace {

constexpr float TICK_SECONDS = 0.016666668f;  // 1/60
constexpr float EASE = 0.06666667f;           // 1/15 of the way per tick
constexpr float FIRE_INTERVAL = 0.1f;
constexpr float SPIN_STEP = 0.20943953f;     // radians per tick
constexpr float STICK_SCALE = 0.024543693f;  // π/128 per unit of stick
constexpr float STICK_PITCH_LIMIT = 0.5f;
constexpr float CLOSE_DELAY = 0.5f;
constexpr float CLOSING_DELAY = 1.2f;
constexpr float SHAKE_TIME = 3.0f;
constexpr float WRECK_TIME = 10.0f;
constexpr float REACH_SQ = 2500.0f;
constexpr float NEAR_REACH_SQ = 500.0f;
constexpr std::int16_t COOLDOWN_RESTART = 2;

bool channel_set(const TurretInput& in, std::uint16_t channel) {
    return in.channels && in.channels->value(channel) != 0;
}

// A heading change brought into [-π, π] by whole turns.
float wrapped(float q) {
    while (q > SIN_PI) q -= SIN_TWO_PI;
    while (q < SIN_NEG_PI) q += SIN_TWO_PI;
    return q;
}

// The first call starts from the base heading and a level pitch; later ones go on from the stored
// aim. Yaw takes the short way round: from 3.0 to -3.0 the change of -6.0 wraps to about 0.283, so
// the aim moves by about 0.019. The stored yaw is not wrapped and may pass π.
void ease_aim(Turret& gun, float yaw, float pitch) {
    const float current = gun.aim_set != 0 ? gun.aim_yaw : gun.base_heading();
    const float old_pitch = gun.aim_set != 0 ? gun.aim_pitch : 0.0f;
    const float q = wrapped(yaw - current);
    gun.aim_set = 1;
    gun.aim_yaw = current + q * EASE;
    gun.aim_pitch = old_pitch + (pitch - old_pitch) * EASE;
}

void shoot(Turret& gun, Vec3 dir, std::uint32_t sound, std::vector<TurretEvent>& events) {
    const Vec3 muzzle{gun.pos.x + dir.x * gun.muzzle_dist, gun.pos.y + dir.y * gun.muzzle_dist,
                      gun.pos.z + dir.z * gun.muzzle_dist};
    events.push_back({TurretEventKind::Shot, muzzle, dir, sound, {}});
    // The toggle flips after this test, so every second shot flashes.
    if (gun.toggle == 0) events.push_back({TurretEventKind::MuzzleFlash, muzzle, {}, 0, {}});
    gun.toggle ^= 1u;
    if (gun.cooldown_on != 0) {
        // The next step counts this to 1 and the one after to 0, which reports CooldownDone;
        // another shot before then restarts the count.
        gun.cooldown_ticks = COOLDOWN_RESTART;
        gun.cooldown_done = 0;
    }
}

void spin_barrel(Turret& gun, float speed) {
    // The angle given out is the one before this tick's turn, folded below π: 3.3 goes out as
    // about -2.98.
    float a = std::fmod(gun.spin_angle, SIN_TWO_PI);
    if (a >= SIN_PI) a -= SIN_TWO_PI;
    gun.spin_out = 1;
    gun.spin_angle_out = a;
    gun.spin_angle = a + speed;
}

void step_active(Turret& gun, const TurretInput& in, std::vector<TurretEvent>& events) {
    if (gun.find_target(in.targets, in.player_present != 0)) {
        // Holding a target restarts the closing delay.
        gun.timer = 0.0f;
        events.push_back({TurretEventKind::TargetHeld, {}, {}, 0, {}});
        for (const TurretTarget& t : in.targets) {
            if (t.id != gun.target_id) continue;
            const Vec3 d{t.pos.x - gun.pos.x, t.pos.y - gun.pos.y, t.pos.z - gun.pos.z};
            const float h = std::sqrt(d.x * d.x + d.z * d.z);
            // Pitch is positive downwards, since the firing direction's height is -sin(pitch). A
            // target 3 up and 4 away therefore gives about -0.644.
            ease_aim(gun, gw::atan2(d.x, d.z), -host_atan2f(d.y, h));
            break;
        }
    } else if (gun.mode == 1 && ((gun.channel_on != 0 && !channel_set(in, gun.channel_on)) ||
                                 (gun.channel_off != 0 && channel_set(in, gun.channel_off)))) {
        // Reached only without a target, in mode 1, while a channel forbids the gun. Ticks on
        // which the channels allow it again leave the timer as it is, so separate stretches add
        // up.
        gun.timer += TICK_SECONDS;
        if (gun.timer > CLOSE_DELAY) {
            gun.state = 2;
            gun.timer = 0.0f;
        }
    }
    // Firing and the barrel run on every active tick, with a target or without.
    gun.fire_timer += TICK_SECONDS;
    if (gun.fire_timer > FIRE_INTERVAL) {
        gun.fire_timer = 0.0f;
        if (gun.ammo != 0) {
            // The shot that brings this to 0 makes the next step wreck the gun.
            gun.ammo = static_cast<std::int16_t>(gun.ammo - 1);
            const float y = gun.aim_set != 0 ? gun.aim_yaw : gun.base_heading();
            const float p = gun.aim_set != 0 ? gun.aim_pitch : 0.0f;
            const float cp = host_cosf(p);
            // The same direction as row 2 of `matrix()`.
            shoot(gun, {host_sinf(y) * cp, -host_sinf(p), host_cosf(y) * cp},
                  gun.mode == 1 ? TURRET_SOUND_MODE_1 : TURRET_SOUND, events);
        }
    }
    if (gun.spins != 0) spin_barrel(gun, SPIN_STEP);
}

void step_controlled(Turret& gun, const TurretInput& in, std::vector<TurretEvent>& events) {
    // Leaves before everything else, so `release` is read only when control is 0 or 1.
    if (in.control == 2) return;
    gun.stick_pitch = std::clamp(gun.stick_pitch - in.stick[1] * STICK_SCALE, -STICK_PITCH_LIMIT, STICK_PITCH_LIMIT);
    // The stick words are offsets from the base heading, not from the current aim. A sum of 64
    // stick units reaches the limit of a quarter turn to either side.
    gun.stick_yaw = std::clamp(gun.stick_yaw - in.stick[0] * STICK_SCALE, NEG_HALF_PI, HALF_PI);
    ease_aim(gun, gun.base_heading() + gun.stick_yaw, gun.stick_pitch);
    gun.spin_speed *= 0.9f;
    gun.fire_timer += TICK_SECONDS;
    if (in.control == 1) {
        if (gun.fire_timer > FIRE_INTERVAL) {
            gun.fire_timer = 0.0f;
            if (gun.ammo != 0) gun.ammo = static_cast<std::int16_t>(gun.ammo - 1);
            // The player's gun fires even with no rounds left.
            const Mat4 m = gun.matrix();
            shoot(gun, {m[2][0], m[2][1], m[2][2]}, TURRET_SOUND, events);
        }
        // Set after the decay above, so a firing tick turns the barrel at full speed and it runs
        // down by a tenth per tick afterwards.
        gun.spin_speed = SPIN_STEP;
    }
    if (gun.spin_speed != 0.0f && gun.spins != 0) spin_barrel(gun, gun.spin_speed);
    if (in.release != 0) {
        gun.controlled = 0;
        if (gun.state == 7) gun.state = 4;
    }
}

}  // namespace

float Turret::base_heading() const { return gw::atan2(base_x, base_z); }

bool Turret::find_target(std::span<const TurretTarget> targets, bool near_only) {
    // The limits are squared: 2500 is 50 units, 500 about 22.4.
    const float reach = near_only ? NEAR_REACH_SQ : REACH_SQ;
    float best = std::numeric_limits<float>::infinity();
    // Cleared first, so a failed search also drops the former target.
    target_id = 0;
    for (const TurretTarget& t : targets) {
        if (t.visible == 0) continue;
        const float dx = t.pos.x - pos.x, dy = t.pos.y - pos.y, dz = t.pos.z - pos.z;
        const float d2 = (dx * dx + dy * dy) + dz * dz;
        // In front is judged on the ground plane against the base heading, not the aim, so turning
        // the gun does not move its field. A target exactly to the side gives 0 and is refused.
        if (!(d2 < reach) || !(dx * base_x + dz * base_z > 0.0f)) continue;
        if (d2 < best) {
            best = d2;
            target_id = t.id;
        }
    }
    return best < std::numeric_limits<float>::infinity();
}

Mat4 Turret::matrix() const {
    const float y = aim_set != 0 ? aim_yaw : base_heading();
    const float p = aim_set != 0 ? aim_pitch : 0.0f;
    const float sy = host_sinf(y), cy = host_cosf(y), sp = host_sinf(p), cp = host_cosf(p);
    return {{{cy, 0.0f, -sy, 0.0f},
             {sy * sp, cp, cy * sp, 0.0f},
             {sy * cp, -sp, cy * cp, 0.0f},
             {pos.x, pos.y, pos.z, 1.0f}}};
}

void turret_step(Turret& gun, const TurretInput& input, Rng& rng, std::vector<TurretEvent>& events) {
    gun.spin_out = 0;
    if (gun.cooldown_on != 0) {
        const std::int16_t was = gun.cooldown_ticks;
        gun.cooldown_ticks = static_cast<std::int16_t>(was - 1);
        if (was == 0 || gun.cooldown_ticks == 0) {
            gun.cooldown_done = 1;
            events.push_back({TurretEventKind::CooldownDone, {}, {}, 0, {}});
        }
    }
    gun.health -= gun.damage[0];
    // Tests the state the gun entered the tick with, before destruction or the switch can change
    // it.
    if (gun.state == 4) gun.health -= gun.damage[1];
    gun.damage = {};
    // A health of exactly 0 survives. The state test keeps Destroyed to one event, and the zeroed
    // timer starts the smoking time.
    if (gun.state != 6 && (gun.health < 0.0f || gun.ammo == 0)) {
        gun.controlled = 0;
        gun.state = 6;
        gun.timer = 0.0f;
        events.push_back({TurretEventKind::Destroyed, gun.pos, {}, 0, {}});
    }

    switch (gun.state) {
        case 0:
            if (gun.mode == 1 && !((gun.channel_on == 0 || channel_set(input, gun.channel_on)) &&
                                   (gun.channel_off == 0 || !channel_set(input, gun.channel_off)) &&
                                   gun.find_target(input.targets, input.player_present != 0)))
                break;
            // Cleared before the animation is asked for; a flag left from the last one would end
            // state 1 at once.
            gun.anim_done = 0;
            events.push_back({TurretEventKind::AnimStart, {}, {}, 0, {}});
            gun.timer = 0.0f;
            gun.state = 1;
            break;
        case 1:
            if (gun.anim_done != 0) gun.state = 4;
            break;
        case 2:
            gun.timer += TICK_SECONDS;
            // No target search runs in this state, so a target that appears now does not stop the
            // closing.
            if (gun.timer > CLOSING_DELAY) {
                gun.timer = 0.0f;
                gun.anim_done = 0;
                events.push_back({TurretEventKind::AnimStart, {}, {}, 0, {}});
                gun.state = 3;
            }
            break;
        case 3:
            if (gun.anim_done == 0) break;
            gun.controlled = 0;
            if (gun.mode != 0) {
                gun.state = 0;
            } else {
                events.push_back({TurretEventKind::Closed, gun.pos, {}, 0, {}});
                gun.removed = 1;
            }
            break;
        case 4: step_active(gun, input, events); break;
        case 5: {
            gun.timer += TICK_SECONDS;
            // Drawn into named values because the order of the draws decides the random sequence;
            // the event carries them the other way round.
            const float first = rng.centered(SIN_PI);
            const float second = rng.centered(SIN_TWO_PI);
            events.push_back({TurretEventKind::Shake, {}, {}, 0, {second, first}});
            if (gun.timer > SHAKE_TIME) gun.state = gun.state_after_shake;
            break;
        }
        case 6:
            if (gun.timer < WRECK_TIME) {
                gun.timer += TICK_SECONDS;
                // After 10 seconds of smoke the wreck stands until the player is present, and in
                // mode 1 it stays.
                if (input.tick % 10 == 0) events.push_back({TurretEventKind::Smoke, gun.pos, {}, 0, {}});
            } else if (input.player_present != 0 && gun.mode != 1) {
                gun.removed = 1;
                events.push_back({TurretEventKind::WreckRemoved, gun.pos, {}, 0, {}});
            }
            break;
        case 7: step_controlled(gun, input, events); break;
        default: break;
    }
}

}  // namespace gw::ai
