/*
 * Checks how a bot judges room to step aside or back off, and how it draws attack moves at random.
 * Tests place a bot at a chosen spot, ask it one question and compare the answer. They count the
 * generator's draws too: choose_attack_move spends any aim reaction draws first, then one on the
 * gate, then one on the move, all from one generator, so an extra draw shifts what follows.
 */
#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"
#include "support/game/mp/bot_context_kit.hpp"
#include "support/game/mp/bot_kit.hpp"
#include "support/game/mp/thrown_kit.hpp"

namespace gw::mp {
namespace {

// The floor of the strips world is y = 0 for x in [-60, 100]; a wall across
// it at z = 50 faces the bots coming from smaller z. An eye at 1.8 stands on it.
constexpr float EYE = 1.8f;

// Built on the first call and then shared by the tests that ask for it, so it is handed out const.
const world::World& strips() {
    static const std::unique_ptr<world::World> w = test::thrown_world();
    return *w;
}

TEST(BotSideStep, NeedsAFreeLineAndGroundBeyond) {
    struct Row {
        const char* name;
        Vec3 eye;
        float yaw, sign, distance;
        bool clear;
    };
    // With yaw 0, sign +1 steps toward +z: from 49 a 1.5 m step would end at 50.5, past the wall,
    // while 0.9 m ends at 49.9. With HALF_PI it steps toward -x, from -59.5 to -61, off the
    // floor's edge at -60.
    const Row rows[] = {
        {"open floor", {0, EYE, 0}, 0.0f, 1.0f, 1.5f, true},
        {"into the wall", {0, EYE, 49}, 0.0f, 1.0f, 1.5f, false},
        {"short of the wall", {0, EYE, 49}, 0.0f, 1.0f, 0.9f, true},
        {"away from the wall", {0, EYE, 49}, 0.0f, -1.0f, 1.5f, true},
        {"over the edge", {-59.5f, EYE, 0}, HALF_PI, 1.0f, 1.5f, false},
        {"back from the edge", {-59.5f, EYE, 0}, HALF_PI, -1.0f, 1.5f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MpBot bot = test::goal_bot(4, row.eye, row.yaw);
        EXPECT_EQ(bot.side_step_clear(strips(), row.sign, row.distance), row.clear);
    }
}

TEST(BotBackOff, NeedsRoomBehindByTheBotsSize) {
    struct Row {
        const char* name;
        float z;
        std::uint8_t size, no_walk;
        bool room;
    };
    // Facing -z, so backing off goes toward the wall: 1.26, 1.8 or 2.34 m.
    const Row rows[] = {
        {"small, room", 48.5f, 0, 0, true},
        {"small, wall", 49.0f, 0, 0, false},
        {"middle, room", 48.0f, 1, 0, true},
        {"middle, wall", 48.5f, 1, 0, false},
        {"large, wall", 48.0f, 2, 0, false},
        {"larger still", 47.5f, 9, 0, true},
        {"may not walk", 0.0f, 0, 1, false},
    };
    // Size 0 backs from 48.5 to 49.76, but from 49.0 it would reach 50.26, through the wall. Size
    // 9 still fits into 2.5 m, so sizes past 2 do not keep growing by 0.54 m.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BotScene s(4, SCENARIO_KILLS);
        s.ctx.world = &strips();
        s.ctx.no_walk = row.no_walk;
        MpBot bot = test::goal_bot(4, {0, EYE, row.z}, NEG_HALF_PI);
        bot.size = row.size;
        EXPECT_EQ(bot.can_back_off(s.ctx), row.room);
    }
}

TEST(BotBackOff, AsksTheNavigationWallsWhenThereAreAny) {
    test::BotScene s(4, SCENARIO_KILLS);
    s.ctx.world = &strips();
    const MpBot bot = test::goal_bot(4, {0, EYE, 0}, NEG_HALF_PI);
    nav::NavGraph nav;
    // A graph without has_walls leaves the answer to the world. Once it is set, the wall at z = 1
    // blocks even the shortest step back, 1.26 m.
    s.ctx.nav = &nav;
    EXPECT_TRUE(bot.can_back_off(s.ctx));
    nav.has_walls = true;
    nav.walls.push_back({.zone_a = std::nullopt,
                         .zone_b = std::nullopt,
                         .a = {-5, 0, 1},
                         .b = {5, 0, 1},
                         .headroom_a = 5.0f,
                         .headroom_b = 5.0f,
                         .flags = 0});
    EXPECT_FALSE(bot.can_back_off(s.ctx));
    s.ctx.nav = nullptr;  // the world alone has room
    EXPECT_TRUE(bot.can_back_off(s.ctx));
}

// Slot 5 stands 10 m along +x from a bot at the origin, heading `yaw`.
void place_opponent_heading(test::BotScene& s, MpBot& bot, float yaw, bool alive = true) {
    s.ctx.targets[5] = test::bot_target(5, {10, EYE, 0}, TARGET_HOSTILE, 100.0f, alive);
    // Target yaw counts from another axis than the bot's own: NEG_HALF_PI here means looking along
    // -x at the bot, whereas a bot with that yaw looks along -z.
    s.ctx.targets[5].yaw = yaw;
    bot.opponent = 5;
}

TEST(BotAimReaction, DrawsOnlyWhenTheOpponentFacesTheBot) {
    struct Row {
        const char* name;
        float yaw;
        std::uint16_t r16;
        std::uint64_t draws;
    };
    const Row rows[] = {
        {"facing, f = 2", NEG_HALF_PI, 0, 3},
        {"facing, f = 3", NEG_HALF_PI, 30000, 2},
        {"facing, f = 4", NEG_HALF_PI, 65535, 1},
        {"nearly facing", NEG_HALF_PI + 0.12f, 65535, 1},
        {"turned away", NEG_HALF_PI + 0.14f, 0, 0},
        {"side on", 0.0f, 0, 0},
    };
    // The values of f fit 2 + ((r16 x 3) >> 16): 30000 x 3 = 90000 gives 3. The rows then expect 5
    // - f draws in all. The limit for facing lies between 0.12 and 0.14 radians.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BotScene s(4, SCENARIO_KILLS);
        MpBot bot = test::goal_bot(4, {0, EYE, 0});
        place_opponent_heading(s, bot, row.yaw);
        Rng rng = test::rng_giving_r16(row.r16);
        bot.aim_reaction(s.ctx, rng);
        EXPECT_EQ(rng.draws, row.draws);
    }
}

// The opponent faces the bot and r16 is 0, which would cost three draws, so zero draws proves the
// refusal. The cases are a dead opponent, no walking, no opponent, opponent number 16, and an
// entry whose own slot field says 16.
TEST(BotAimReaction, NeedsALiveOpponentInTheTableAndLegs) {
    for (int c = 0; c < 5; ++c) {
        SCOPED_TRACE(c);
        test::BotScene s(4, SCENARIO_KILLS);
        MpBot bot = test::goal_bot(4, {0, EYE, 0});
        place_opponent_heading(s, bot, NEG_HALF_PI, c != 0);
        if (c == 1) s.ctx.no_walk = 1;
        if (c == 2) bot.opponent.reset();
        if (c == 3) bot.opponent = 16;
        if (c == 4) s.ctx.targets[5].slot = 16;
        Rng rng = test::rng_giving_r16(0);
        bot.aim_reaction(s.ctx, rng);
        EXPECT_EQ(rng.draws, 0u);
    }
}

// The state the second draw of an attack-move choice picks after a first draw of `r16`.
std::uint8_t drawn_state(std::uint16_t r16) {
    // Replays an equal generator to predict the move. The index is the top two bits of b's low
    // half: 0x4000 to 0x7FFF gives 1, hence 0xD5.
    Rng probe = test::rng_giving_r16(r16);
    probe.step();
    probe.step();
    constexpr std::uint8_t STATES[] = {0xD4, 0xD5, 0xDB, 0xDC};
    return STATES[((probe.b & 0xFFFFu) >> 14) & 3u];
}

TEST(BotAttackMove, TheFirstDrawGatesAndTheSecondPicksTheMove) {
    struct Row {
        const char* name;
        std::uint8_t memory, size, no_walk;
        std::uint16_t r16;
        bool passes;
    };
    // n = memory - size + 4; the move is found when (r16 x n) >> 16 = n - 1.
    const Row rows[] = {
        {"first draw fails", 0, 0, 1, 49151, false},
        {"first draw passes, may not walk", 0, 0, 1, 49152, true},
        {"first draw passes", 0, 0, 0, 65535, true},
        {"skilled bot, n = 8", 6, 2, 0, 57344, true},
        {"skilled bot fails", 6, 2, 0, 57343, false},
        {"n = 1 always passes", 0, 3, 0, 0, true},
        {"n below 1 never passes", 0, 9, 0, 65535, false},
    };
    // Memory 0 and size 0 give n = 4: 49151 x 4 >> 16 is 2 and fails, 49152 x 4 >> 16 is 3 and
    // passes. Size 9 gives n = -5, which no draw can match.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::BotScene s(4, SCENARIO_KILLS);
        s.ctx.world = &strips();
        s.ctx.no_walk = row.no_walk;
        MpBot bot = test::goal_bot(4, {0, EYE, 49.2f}, 0.0f);  // +1 steps into the wall
        bot.memory_skill = row.memory;
        bot.size = row.size;
        Rng rng = test::rng_giving_r16(row.r16);
        const BotMove move = bot.choose_attack_move(s.ctx, rng);
        EXPECT_EQ(rng.draws, row.passes ? 2u : 1u);
        if (!row.passes) {
            EXPECT_EQ(move, BotMove{});
            continue;
        }
        const std::uint8_t state = drawn_state(row.r16);
        // The drawn state is reported even when there is no room or the bot may not walk; found
        // alone tells the difference.
        EXPECT_EQ(move.state, state);
        const bool away_from_wall = state == 0xD5 || state == 0xDC;
        EXPECT_EQ(move.found, row.no_walk == 0 && away_from_wall);
    }
}

TEST(BotAttackMove, TheAimReactionDrawsFirst) {
    test::BotScene s(4, SCENARIO_KILLS);
    s.ctx.world = &strips();
    MpBot bot = test::goal_bot(4, {0, EYE, 0});
    place_opponent_heading(s, bot, NEG_HALF_PI);
    Rng rng = test::rng_giving_r16(0);  // f = 2: three reaction draws before the gate
    bot.choose_attack_move(s.ctx, rng);
    // A lower bound, because the gate is the fourth draw and whether a fifth follows depends on
    // its value.
    EXPECT_GE(rng.draws, 4u);
}

}  // namespace
}  // namespace gw::mp
