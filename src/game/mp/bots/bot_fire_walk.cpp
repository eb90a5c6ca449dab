#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_constants.hpp"
#include "game/mp/bots/bot_math.hpp"
#include "game/world/body.hpp"
#include "game/world/world.hpp"

namespace gw::mp {

namespace {

constexpr float UNARMED_FACING = 0.9998f;         // the plain clip fires only straight ahead
constexpr float ARMED_FACING = 0.9396926f;        // cos 20°: the cone an armed bot fires within
constexpr float LENGTH_FLOOR = 1e-6f;
constexpr float AIM_DROP = 0.3f;                  // armed bots aim this far below the opponent's eye
constexpr std::int16_t REFILLED_CLIP = 12;
constexpr float PUSH_HEIGHT = 2.0f;               // bots further apart in height do not push each other
constexpr float PUSH_RADIUS = 1.5f;
constexpr float PUSHED_STRENGTH = 0.6f;           // a pushed bot walks at least this hard
constexpr float SLIDE_PER_TICK = 0.105f;          // metres per tick at full strength without a body
constexpr float STRAFE_GAIN = 1.4f;
constexpr float STUCK_STRENGTH = 0.3f;            // weaker steering is never called stuck
constexpr std::uint32_t STUCK_TICKS = 44;         // a check once more than this many ticks passed
constexpr float STUCK_DISTANCE = 0.4f;

const BotTarget* live_opponent(const MpBot& bot, const BotContext& ctx) {
    if (!bot.opponent || *bot.opponent >= ctx.targets.size()) return nullptr;
    const BotTarget& t = ctx.targets[*bot.opponent];
    return t.alive ? &t : nullptr;
}

// Turns the bot by at most FIRING_TURN_LIMIT toward the horizontal direction (dx, dz).
void turn_toward(MpBot& bot, float dx, float dz) {
    float delta = console_atan2(dz, dx) - bot.yaw;
    // A yaw far outside one turn (or infinite) would step without end; a few
    // steps cover every yaw the bot reaches, and the clamp bounds the rest.
    for (int k = 0; k < 4 && delta > SIN_PI; ++k) delta -= SIN_TWO_PI;
    for (int k = 0; k < 4 && delta < SIN_NEG_PI; ++k) delta += SIN_TWO_PI;
    bot.yaw += std::clamp(delta, -FIRING_TURN_LIMIT, FIRING_TURN_LIMIT);
}

// The dot product of the bot's facing with the horizontal direction (dx, dz).
float facing_dot(const MpBot& bot, float dx, float dz) {
    const float length = std::max(std::sqrt(dx * dx + dz * dz), LENGTH_FLOOR);
    const SineCosine f = console_sin_cos(bot.yaw);
    return f.cos * (dx / length) + f.sin * (dz / length);
}

Vec3 normalised(Vec3 v) {
    const float length = std::max(std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z), LENGTH_FLOOR);
    return {v.x / length, v.y / length, v.z / length};
}

// The clip counts down without wrapping past its lowest value.
void spend_clip_round(MpBot& bot) {
    if (bot.clip > std::numeric_limits<std::int16_t>::min()) bot.clip = static_cast<std::int16_t>(bot.clip - 1);
}

// The plain clip of a bot without the weapon logic: timed shots straight at
// the opponent's eye.
void fire_unarmed(MpBot& bot, BotContext& ctx) {
    if (bot.fire_latch == 0) return;
    const float now = static_cast<float>(bot.think_ticks) / 60.0f;
    if (!(bot.next_fire_time > 0.0f) || bot.next_fire_time > now || bot.unseen >= UNSEEN_FRESH) return;
    const BotTarget* opp = live_opponent(bot, ctx);
    if (opp == nullptr) return;
    if (bot.clip < 1) {
        bot.clip = REFILLED_CLIP;
        return;
    }
    const float dx = opp->pos.x - bot.position.x, dy = opp->pos.y - bot.position.y, dz = opp->pos.z - bot.position.z;
    turn_toward(bot, dx, dz);
    if (!(facing_dot(bot, dx, dz) > UNARMED_FACING)) return;

    bot.shots.push_back({.tick = bot.think_ticks,
                         .origin = bot.position,
                         .direction = normalised({dx, dy, dz}),
                         .weapon = bot.weapon});
    spend_clip_round(bot);
    // A burst started with no shots counts as spent by this one rather than
    // wrapping to an endless burst.
    bot.burst_left = bot.burst_left > 0 ? bot.burst_left - 1 : 0;
    if (bot.burst_left == 0) {
        bot.burst_finished = 1;
        bot.burst_end_tick = bot.think_ticks;
        bot.next_fire_time = 0.0f;
    } else {
        bot.next_fire_time += std::max(static_cast<float>(bot.burst_interval), 0.0f) / 60.0f;
    }
}

// True when the shot went and the burst goes on; the burst's end is then
// left to a later tick.
bool fire_armed_shot(MpBot& bot, BotContext& ctx, Rng& rng) {
    if (bot.think_ticks < bot.next_shot_tick) return true;
    const BotTarget* opp = live_opponent(bot, ctx);
    if (opp == nullptr) return true;
    const BotWeaponInfo& info = *ctx.weapons;
    const BotWeaponRow* row = info.row(bot.weapon);
    const std::uint32_t pellets = row != nullptr ? row->pellets : 0;
    const bool needs_rounds = row != nullptr && row->ammo_type != 0;
    if (needs_rounds && bot.inventory.clip_rounds(info, bot.weapon) < 1) return true;

    const float dx = opp->pos.x - bot.position.x, dz = opp->pos.z - bot.position.z;
    turn_toward(bot, dx, dz);
    if (!(facing_dot(bot, dx, dz) > ARMED_FACING)) return true;

    if (pellets > 0) {
        const Vec3 aim = normalised({dx, (opp->pos.y - AIM_DROP) - bot.position.y, dz});
        // The weapon's own spread, as the summary copies it from the weapon
        // record; a table value that is not a finite number scatters nothing.
        const float spread = std::bit_cast<float>(row->word_24);
        const float used = std::isfinite(spread) ? spread : 0.0f;
        for (std::uint32_t k = 0; k < pellets; ++k) {
            bot.shots.push_back({.tick = bot.think_ticks,
                                 .origin = bot.position,
                                 .direction = apply_random_spread(aim, used, rng),
                                 .weapon = bot.weapon});
        }
    }
    bot.last_shot_tick = bot.think_ticks;
    spend_clip_round(bot);
    if (needs_rounds) bot.inventory.take_rounds(info, bot.weapon, 1);
    const std::uint32_t before = bot.burst_left;
    bot.burst_left = before > 0 ? before - 1 : 0;
    if (before != 0 && bot.burst_left != 0) {
        bot.restart_burst(rng, false);
        return true;
    }
    return false;
}

void fire_armed(MpBot& bot, BotContext& ctx, Rng& rng) {
    if (bot.fire_latch == 0) return;
    if (bot.burst_finished != 0 && bot.think_ticks != bot.burst_end_tick) bot.burst_finished = 0;
    if (bot.burst_left == 0) bot.restart_burst(rng, true);
    if (bot.unseen < UNSEEN_FRESH && fire_armed_shot(bot, ctx, rng)) return;
    bot.burst_finished = 1;
    bot.burst_end_tick = bot.think_ticks;
}

}  // namespace

void bot_fire_step(MpBot& bot, BotContext& ctx, Rng& rng) {
    if (ctx.weapons == nullptr || !bot.weapon_logic())
        fire_unarmed(bot, ctx);
    else
        fire_armed(bot, ctx, rng);
}

void bot_walk_step(MpBot& bot, BotContext& ctx, Rng&) {
    const bool requested = bot.steer_flag != 0;
    bot.steer_flag = 0;
    const float requested_strength = bot.steer_strength;
    float mx = requested ? bot.steer_x * bot.steer_strength : 0.0f;
    float mz = requested ? bot.steer_z * bot.steer_strength : 0.0f;

    // Bots standing in one another push apart; two on the very same spot
    // part along x by slot order, so they never stay stacked.
    bool pushed = false;
    for (const BotTarget& t : ctx.targets) {
        if (t.slot >= 16 || t.slot == bot.slot || !t.alive) continue;
        if (!(std::fabs(t.pos.y - bot.position.y) <= PUSH_HEIGHT)) continue;
        const float dx = bot.position.x - t.pos.x, dz = bot.position.z - t.pos.z;
        const float h = std::sqrt(dx * dx + dz * dz);
        if (!(h < PUSH_RADIUS)) continue;
        const float w = (PUSH_RADIUS - h) / PUSH_RADIUS;
        if (h > 0.0001f) {
            mx += w * (dx / h);
            mz += w * (dz / h);
        } else {
            mx += t.slot > bot.slot ? w : -w;
        }
        pushed = true;
    }

    const float length = std::sqrt(mx * mx + mz * mz);
    float s = 0.0f, dir_x = 0.0f, dir_z = 0.0f;
    if (length > 0.0001f) {
        s = std::min(length, 1.0f);
        if (pushed) s = std::max(s, PUSHED_STRENGTH);
        dir_x = mx / length;
        dir_z = mz / length;
    }
    const bool may_walk = ctx.no_walk == 0;

    if (!bot_world_solid(ctx.world) || ctx.body_world == nullptr || ctx.walk == nullptr) {
        if (s > 0.0f && may_walk) {
            bot.position.x += (s * dir_x) * SLIDE_PER_TICK;
            bot.position.z += (s * dir_z) * SLIDE_PER_TICK;
        }
        return;
    }

    bot.body.heading = HALF_PI - bot.yaw;
    world::MoveInput input;
    if (s > 0.0f && may_walk) {
        const SineCosine h = console_sin_cos(bot.body.heading);
        const float d = dir_z * h.cos + dir_x * h.sin;
        input.forward = d > 0.0f ? std::sqrt(d * s) : flip_sign(std::sqrt(flip_sign(d) * s));
        input.strafe = (s * (dir_x * h.cos - dir_z * h.sin)) * STRAFE_GAIN;
        input.jump = bot.stuck_jump != 0;
        bot.stuck_jump = 0;
    }
    // The body is stepped every tick, standing or not, so it settles on the ground.
    bot.body.walk(*ctx.body_world, *ctx.walk, input);
    bot.position = {bot.body.position.x, bot.body.position.y + MpBot::EYE_RAISE, bot.body.position.z};

    if (requested && may_walk && requested_strength > STUCK_STRENGTH) {
        if (bot.think_ticks - bot.stuck_tick <= STUCK_TICKS) return;
        if (horizontal_distance(bot.position, bot.stuck_point) < STUCK_DISTANCE) {
            if (bot.stuck_count < 255) ++bot.stuck_count;
            bot.stuck_jump = 1;
            bot.route_valid = 0;
        } else {
            bot.stuck_count = 0;
        }
    } else {
        bot.stuck_count = 0;
    }
    bot.stuck_point = bot.position;
    bot.stuck_tick = bot.think_ticks;
}

}  // namespace gw::mp
