/*
 * Pins down what activate_goal and drop_goals_for_item do to a bot's two goal slots and to the
 * fields tied to them: current_goal, goal_flags and the state request. The cases start from a
 * fresh bot, write the fields they need straight into it, make the call and read the fields back.
 * Activation cases also pass a random source primed with a chosen 16-bit value; its draw count
 * matters as much as the limit, since one draw too many or too few would shift the results of
 * later draws.
 */
#include <bit>
#include <cstdint>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw {
namespace {

using mp::MpBot;

// The fixed seed gives every case the same starting bot. This source ends with the function, so
// its draws never mix with the ones the cases count.
MpBot fresh_bot() {
    Rng rng = Rng::from_seed(3);
    return MpBot::create(mp::BUILT_IN_PROFILES[0], 5, {}, 0.0f, 1, rng);
}

// Limits are whole numbers, with the fraction dropped: for kind 7, 65535 * 600 / 65536 is 599.99,
// so the limit is 1099 and not 1099.99. Role 5 on team 0 gets 0, yet for kinds 4 and 9 the draw is
// still made and its value ignored.
TEST(BotGoalActivation, GoalOneLimitFollowsKindRoleTeamAndDraw) {
    struct Row {
        std::uint8_t kind, role;
        std::uint16_t team, r16;
        float limit;
        std::uint64_t draws;
    };
    const Row rows[] = {
        // Scenario-item kinds: fixed limits, no draw; the patient role waits on team 0.
        {2, 0, 0, 65535, 1500.0f, 0},
        {2, 5, 0, 65535, 0.0f, 0},
        {5, 5, 1, 0, 1500.0f, 0},
        {5, 0, 1, 0, 1500.0f, 0},
        // 500 + r16·600/65536.
        {1, 0, 0, 0, 500.0f, 1},
        {3, 0, 1, 32768, 800.0f, 1},
        {7, 0, 0, 65535, 1099.0f, 1},
        {4, 5, 0, 65535, 0.0f, 1},
        {6, 5, 1, 65535, 1099.0f, 1},
        // 250 + r16·600/65536 and 250 + r16·500/65536.
        {8, 0, 0, 32768, 550.0f, 1},
        {8, 0, 1, 65535, 849.0f, 1},
        {9, 0, 0, 0, 250.0f, 1},
        {9, 0, 1, 32768, 500.0f, 1},
        {9, 0, 0, 65535, 749.0f, 1},
        {9, 5, 0, 65535, 0.0f, 1},
        {9, 5, 1, 65535, 749.0f, 1},
        // Unknown kinds: no limit and no draw.
        {0, 0, 1, 65535, 0.0f, 0},
        {10, 0, 1, 65535, 0.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << int{row.kind} << " role " << int{row.role} << " team " << row.team
                                        << " r16 " << row.r16);
        MpBot bot = fresh_bot();
        bot.role = row.role;
        bot.team = row.team;
        bot.goals[1].kind = row.kind;
        // A leftover value that no row expects, so a limit the call fails to write shows up.
        // Unknown kinds must overwrite it with 0 as well.
        bot.goals[1].time_limit = 77.0f;
        Rng rng = test::rng_giving_r16(row.r16);
        ASSERT_TRUE(bot.activate_goal(rng, 1, 0xF9));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(bot.goals[1].time_limit), std::bit_cast<std::uint32_t>(row.limit));
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(bot.current_goal, 1);
    }
}

// Kind 1 in slot 1 would draw once and get at least 500; in slot 0 the same kind keeps the 12
// already there.
TEST(BotGoalActivation, GoalZeroTakesNoLimitAndNoDraw) {
    MpBot bot = fresh_bot();
    bot.goals[0].kind = 1;
    bot.goals[0].time_limit = 12.0f;
    Rng rng = test::rng_giving_r16(100);
    ASSERT_TRUE(bot.activate_goal(rng, 0, 0xF7));
    EXPECT_EQ(bot.goals[0].time_limit, 12.0f);
    EXPECT_EQ(rng.draws, 0u);
}

TEST(BotGoalActivation, AnIndexOfTwoOrMoreChangesNothing) {
    for (const std::size_t index : {std::size_t{2}, std::size_t{255}}) {
        MpBot bot = fresh_bot();
        bot.current_goal = 0;
        bot.goals[0].kind = 1;
        // Comparing with a whole copy catches a write to any field that MpBot's equality covers,
        // including the live goal 0 that a normal switch would empty.
        const MpBot before = bot;
        Rng rng = test::rng_giving_r16(1);
        EXPECT_FALSE(bot.activate_goal(rng, index, 0xF9));
        EXPECT_EQ(bot, before);
        EXPECT_EQ(rng.draws, 0u);
    }
}

TEST(BotGoalActivation, StartsTheNewGoalAndEmptiesTheOldOne) {
    MpBot bot = fresh_bot();
    bot.think_ticks = 90;
    bot.brain_state = 0xD4;
    bot.goal_flags = 0x2;
    bot.current_goal = 0;
    bot.goals[0] = {
        .point = {1, 2, 3}, .target = 4, .time_limit = 9.0f, .mark = 1, .kind = 1, .status = 3, .source = 1};
    bot.goals[1].kind = 3;
    Rng rng = test::rng_giving_r16(0);
    ASSERT_TRUE(bot.activate_goal(rng, 1, 0xF7));

    const mp::BotGoal& old = bot.goals[0];
    EXPECT_EQ(old.kind, 0);
    EXPECT_EQ(old.source, 0);
    EXPECT_EQ(old.mark, 0);
    EXPECT_EQ(old.status, 0);
    EXPECT_EQ(old.time_limit, 0.0f);
    EXPECT_EQ(old.target, 4u);  // where it led stays
    EXPECT_EQ(old.point, (Vec3{1, 2, 3}));

    const mp::BotGoal& now = bot.goals[1];
    // 90 think ticks / 60 = 1.5.
    EXPECT_EQ(now.start_time, 1.5f);
    EXPECT_EQ(now.duration, 300.0f);
    EXPECT_EQ(now.resume_state, 0xF7);
    EXPECT_EQ(now.source, 9);  // a follow goal
    // The state the bot was in before the call, whereas resume_state above takes the call's last
    // argument.
    EXPECT_EQ(bot.goal_start_state, 0xD4u);
    // The old goal's source-1 mark is dropped again at the end; other flags stay.
    EXPECT_EQ(bot.goal_flags, 0x2u);
    EXPECT_EQ(bot.current_goal, 1);
}

// The slot being activated is also the current one, so the emptying done to an outgoing goal must
// be skipped here; otherwise kind 3 would be wiped to 0 before the goal starts.
TEST(BotGoalActivation, ReactivatingTheCurrentGoalKeepsWhatTheCallerFilledIn) {
    MpBot bot = fresh_bot();
    bot.current_goal = 0;
    bot.goals[0].kind = 3;
    bot.goals[0].target = 6;
    Rng rng = test::rng_giving_r16(0);
    ASSERT_TRUE(bot.activate_goal(rng, 0, 0xF9));
    EXPECT_EQ(bot.goals[0].kind, 3);
    EXPECT_EQ(bot.goals[0].source, 9);
    EXPECT_EQ(bot.current_goal, 0);
}

// Kind 2 matches when its target is the item or 0, kind 3 only on the exact target, and kind 1 not
// at all. Both slots are tested independently, but the answer is true only if the current goal was
// among those dropped.
TEST(BotGoalDrop, DropsTheGoalsLeadingToARemovedItem) {
    constexpr std::uint64_t ITEM = 7;
    struct Row {
        const char* name;
        std::uint8_t kind0;
        std::uint64_t target0;
        std::uint8_t kind1;
        std::uint64_t target1;
        std::uint8_t current;
        bool dropped0, dropped1, answer;
    };
    const Row rows[] = {
        {"scenario item on any handle", 2, 0, 0, 0, 0, true, false, true},
        {"scenario item on this handle", 2, ITEM, 1, ITEM, 0, true, false, true},
        {"scenario item on another handle", 2, 8, 0, 0, 0, false, false, false},
        {"follow goal on this index", 3, ITEM, 0, 0, 0, true, false, true},
        {"follow goal ignores handle 0", 3, 0, 0, 0, 0, false, false, false},
        {"pick-up goals never match", 1, ITEM, 1, 0, 0, false, false, false},
        {"goal 1 alone, not current", 1, ITEM, 2, 0, 0, false, true, false},
        {"goal 1 alone, current", 1, ITEM, 2, ITEM, 1, false, true, true},
        {"both, goal 1 current", 3, ITEM, 2, 0, 1, true, true, true},
        {"both, none current", 2, 0, 2, 0, 0xFF, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = fresh_bot();
        bot.goals[0].kind = row.kind0;
        bot.goals[0].target = row.target0;
        bot.goals[1].kind = row.kind1;
        bot.goals[1].target = row.target1;
        bot.current_goal = row.current;
        bot.requested_state = 0;
        bot.request_pending = 0;
        EXPECT_EQ(bot.drop_goals_for_item(ITEM), row.answer);
        EXPECT_EQ(bot.goals[0].kind, row.dropped0 ? 0 : row.kind0);
        EXPECT_EQ(bot.goals[1].kind, row.dropped1 ? 0 : row.kind1);
        // Losing the current goal sets current_goal to 0xFF, meaning none, and asks for state
        // 0xF9. Losing only the other goal must leave current_goal and the request fields as they
        // were.
        const bool current_dropped = (row.current == 0 && row.dropped0) || (row.current == 1 && row.dropped1);
        EXPECT_EQ(bot.current_goal, current_dropped ? 0xFF : row.current);
        EXPECT_EQ(bot.forced_state, row.answer ? 0xF9u : 0u);
        EXPECT_EQ(bot.request_pending, row.answer ? 1 : 0);
        EXPECT_EQ(bot.requested_state, row.answer ? 0xF9 : 0);
    }
}

// Source 1 sets flag 0x4 and another source clears it, while 0x2 is left alone. Slot 0 is handled
// before slot 1, so slot 1 has the last word: sources 0 then 1 give 0x6.
TEST(BotGoalDrop, TheLastDroppedGoalsSourceSetsTheFlag) {
    MpBot bot = fresh_bot();
    bot.goal_flags = 0x2;
    auto scenario_goals = [&bot](std::uint8_t source0, std::uint8_t source1) {
        bot.goals[0].kind = bot.goals[1].kind = 2;
        bot.goals[0].source = source0;
        bot.goals[1].source = source1;
    };
    scenario_goals(0, 1);
    bot.drop_goals_for_item(3);
    EXPECT_EQ(bot.goal_flags, 0x6u);

    // Starts with 0x4 still set from the call above. Slot 0's source 1 would keep it, but slot 1's
    // source 4 then clears it, leaving 0x2.
    scenario_goals(1, 4);
    bot.drop_goals_for_item(3);
    EXPECT_EQ(bot.goal_flags, 0x2u);
}

}  // namespace
}  // namespace gw
