#include <array>
#include <cmath>
#include <cstdint>

#include "core/console_math.hpp"
#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"

namespace gw::mp {

namespace {

// The bots' line tests ignore what a body may walk through.
constexpr std::uint32_t BOT_SEGMENT_FLAGS = 12;
// A step is tested at knee and at ankle height below the body.
constexpr float KNEE_DROP = 0.1f, ANKLE_DROP = 0.75f;
// The ground under a side step is looked for between these depths below the eye.
constexpr float GROUND_TOP = 1.3f, GROUND_BOTTOM = 2.7f;
constexpr float BACK_OFF_LENGTH = 1.8f;
// An opponent whose heading points within 7.5 degrees of the bot faces it.
constexpr float FACING_LIMIT = 0.1308997f;

Vec3 lowered(Vec3 p, float by) { return {p.x, p.y - by, p.z}; }

// Free at both test heights.
bool step_free(const world::World& world, Vec3 from, Vec3 to) {
    return world.segment_clear_simple(lowered(from, KNEE_DROP), lowered(to, KNEE_DROP), BOT_SEGMENT_FLAGS) &&
           world.segment_clear_simple(lowered(from, ANKLE_DROP), lowered(to, ANKLE_DROP), BOT_SEGMENT_FLAGS);
}

struct AttackMove {
    std::uint8_t state;
    float sign, distance;
};
constexpr std::array<AttackMove, 4> ATTACK_MOVES = {{
    {BOT_STRAFE_LEFT, 1.0f, 1.5f},
    {BOT_STRAFE_RIGHT, -1.0f, 1.5f},
    {BOT_DIAGONAL_LEFT, 1.0f, 1.0f},
    {BOT_DIAGONAL_RIGHT, -1.0f, 1.0f},
}};

}  // namespace

bool MpBot::can_back_off(const BotContext& ctx) const {
    if (ctx.no_walk != 0 || ctx.world == nullptr) return false;
    const float size_factor = size == 0 ? 0.7f : size == 1 ? 1.0f : 1.3f;
    const float k = BACK_OFF_LENGTH * size_factor;
    const SineCosine sc = console_sin_cos(yaw);
    const Vec3 from{position.x, position.y - EYE_RAISE, position.z};
    const Vec3 to{position.x - sc.cos * k, position.y - EYE_RAISE, position.z - sc.sin * k};
    if (ctx.nav != nullptr)
        return nav::nav_link_ok(*ctx.nav, *ctx.world, from, to, false, false).kind == nav::LinkVerdict::Kind::Accepted;
    return step_free(*ctx.world, from, to);
}

bool MpBot::side_step_clear(const world::World& world, float sign, float distance) const {
    const SineCosine sc = console_sin_cos(yaw);
    const float reach = sign * distance;
    const Vec3 from{position.x, position.y - EYE_RAISE, position.z};
    const Vec3 to{from.x + reach * flip_sign(sc.sin), from.y, from.z + reach * sc.cos};
    if (!step_free(world, from, to)) return false;
    const Vec3 top{to.x, position.y - GROUND_TOP, to.z}, bottom{to.x, position.y - GROUND_BOTTOM, to.z};
    return world.cast_ray(top, bottom, true, false, false).nearest.has_value();
}

BotMove MpBot::choose_attack_move(const BotContext& ctx, Rng& rng) {
    aim_reaction(ctx, rng);
    const std::int32_t n = std::int32_t{memory_skill} - std::int32_t{size} + 4;
    if ((static_cast<std::int32_t>(bot_r16(rng)) * n) >> 16 != n - 1) return {};
    const AttackMove& move = ATTACK_MOVES[(bot_r16(rng) >> 14) & 3u];
    if (ctx.no_walk != 0 || ctx.world == nullptr) return {.found = false, .state = move.state};
    return {.found = side_step_clear(*ctx.world, move.sign, move.distance), .state = move.state};
}

void MpBot::aim_reaction(const BotContext& ctx, Rng& rng) const {
    if (ctx.no_walk != 0 || !opponent || *opponent >= ctx.targets.size()) return;
    const BotTarget& t = ctx.targets[*opponent];
    if (t.slot >= 16 || !t.alive) return;
    const float dx = t.pos.x - position.x, dz = t.pos.z - position.z;
    const float toward_bot = console_atan2(flip_sign(dx), flip_sign(dz));
    if (std::fabs(wrapped_angle_delta(t.yaw, toward_bot)) >= FACING_LIMIT) return;
    // The reaction's figures are not used; its draws keep the generator in step.
    switch (rng.below_int(3)) {
        case 0:
            rng.step();
            rng.step();
            break;
        case 1: rng.step(); break;
        default: break;
    }
}

}  // namespace gw::mp
