/*
 * Drives a bot's goal logic from end to end: a goal is valued, chosen, checked on later ticks and
 * ended. Most cases are rows of a table, and a row gets a new scene and bot, so no carried item,
 * claim or last choice leaks from one row to the next. The scene owns the context, the objectives
 * snapshot and the pick-up list that the bot's methods read, while results are checked on the
 * returned value and on the bot's own fields. Random choices come from a generator fixed to one
 * 16-bit value, and its draw counter shows whether chance was consulted at all. Valuation has to
 * come before choosing, since the choice reads the range, weight and needs that valuation leaves
 * in the goal.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_objectives.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/mp/mp_state.hpp"
#include "support/game/mp/bot_context_kit.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw::mp {
namespace {

using test::BotScene;

// A bot on its way to goal `index` of `kind` and `target`, started at tick 0.
MpBot bot_on_goal(std::size_t index, std::uint8_t kind, std::uint64_t target) {
    MpBot bot = test::goal_bot(4);
    // Sixty ticks make one second, so the goal is 1 s old against a duration of 300 s and cannot
    // time out unless a test moves the clock.
    bot.think_ticks = 60;
    // Together with resume state 0xF9 this makes the ending of the goal visible: from state 0xEB
    // an ending goal files a request for its resume state. Tests that must not see that request
    // overwrite the brain state.
    bot.brain_state = 0xEB;
    BotGoal& g = bot.goals[index];
    g.kind = kind;
    g.target = target;
    g.duration = 300.0f;
    g.resume_state = 0xF9;
    // Status 1 stands for still under way; tests set 3 for arrived, which ends the goal whatever
    // its target is doing.
    g.status = 1;
    g.source = 5;
    bot.current_goal = static_cast<std::uint8_t>(index);
    return bot;
}

// The goal is 1 s old and not yet arrived, so the item itself is the sole thing that can end it
// here.
TEST(BotGoalCheck, AScenarioItemGoalLastsWhileItsItemStillCalls) {
    struct Row {
        const char* name;
        std::uint16_t id;
        std::uint16_t slot_carry, team_carry;
        std::uint16_t status;  // of the item
        bool ends;
    };
    // The top four bits of an id select the category and the low bits the side or index, so 0x1001
    // is flag 1 and 0x2000 is base 0. The status of an uplink is the side that owns it, with
    // 0xFFFF for none. For halves the team's carry word is a mask: value 2 is half 1, so it ends
    // goal 0x6001, while value 1 ends 0x6000 and leaves 0x6001 running.
    const Row rows[] = {
        {"enemy flag, nobody holds one", 0x1001, 0, 0, 0, false},
        {"enemy flag, the bot holds one", 0x1001, CARRY_FLAG, 0, 0, true},
        {"enemy flag, the team holds it", 0x1001, 0, 1, 0, true},
        {"own base with the flag", 0x2000, CARRY_FLAG, 0, 0, false},
        {"own base without the flag", 0x2000, 0, 0, 0, true},
        {"uplink of the other side", 0x3000, 0, 0, 1, false},
        {"uplink of no side", 0x3000, 0, 0, 0xFFFF, false},
        {"uplink owned", 0x3000, 0, 0, 0, true},
        {"hill, outside", 0x4000, 0, 0, 0, false},
        {"hill, inside", 0x4000, CARRY_HILL, 0, 0, true},
        {"destructible item present", 0x5000, 0, 0, 0, false},
        {"half at rest", 0x6001, 0, 0, 0, false},
        {"half, status bit 1 ignored", 0x6001, 0, 0, 2, false},
        {"half moved", 0x6001, 0, 0, 1, true},
        {"half held by the team", 0x6001, 0, 2, 0, true},
        {"other half held by the team", 0x6001, 0, 1, 0, false},
        {"first half held by the team", 0x6000, 0, 1, 0, true},
        {"carried item free", 0x7000, 0, 0, 0, false},
        {"carried item in the bot's hands", 0x7000, CARRY_ITEM, 0, 0, true},
        {"approach point with the item", 0x8001, CARRY_ITEM, 0, 0, false},
        {"approach point without it", 0x8001, 0, 0, 0, true},
        {"absent item", 0x1000, 0, 0, 0, true},
        {"unknown category", 0x9000, 0, 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, SCENARIO_KILLS);
        BotObjectives& o = s.objectives;
        // Flag 0 is left unset on purpose: it is the absent item of the row with id 0x1000. The
        // other items share the row's status, so the category in the id decides how that status is
        // read.
        o.flags[1] = test::objective_at({1, 0, 0}, row.status);
        o.bases[0] = test::objective_at({2, 0, 0}, row.status);
        o.uplinks = {test::objective_at({3, 0, 0}, row.status)};
        o.hill = o.item = o.carried = o.sites[0] = test::objective_at({4, 0, 0}, row.status);
        o.halves = {test::objective_at({5, 0, 0}, row.status), test::objective_at({6, 0, 0}, row.status)};
        o.slot_carry[4] = row.slot_carry;
        o.team_carry[0] = row.team_carry;
        MpBot bot = bot_on_goal(1, 2, row.id);
        EXPECT_EQ(bot.check_goal(s.ctx), row.ends);
        // Ending a goal does three things at once: it deselects the goal (0xFF means none),
        // empties its record and files the resume request. A goal that goes on must show none of
        // them.
        EXPECT_EQ(bot.current_goal, row.ends ? 0xFF : 1);
        EXPECT_EQ(bot.goals[1].kind, row.ends ? 0 : 2);
        EXPECT_EQ(bot.request_pending, row.ends ? 1 : 0);
    }
}

TEST(BotGoalCheck, EndingAGoalRequestsItsResumeStateOnlyOnTheWayToIt) {
    struct Row {
        const char* name;
        std::uint8_t state, resume, source;
        std::uint8_t status, mark;
        std::uint32_t ticks;
        bool request;
    };
    // The rows cover three ways to end: arrival (status 3), a set mark, and age. In the last one
    // 301 x 60 ticks are 301 s, just past the duration of 300 s.
    const Row rows[] = {
        {"arrived, going to it", 0xEB, 0xF9, 1, 3, 0, 60, true},
        {"marked, at it", 0xF8, 0xF7, 2, 1, 1, 60, true},
        {"arrived while fighting", 0xD2, 0xF9, 1, 3, 0, 60, false},
        {"no resume state", 0xEB, 0, 1, 3, 0, 60, false},
        {"timed out", 0xEB, 0xF9, 1, 1, 0, 301 * 60, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, SCENARIO_HILL);
        // The hill exists and the bot is not in it, so the item keeps calling and cannot be what
        // ends the goal.
        s.objectives.hill = test::objective_at({});
        MpBot bot = bot_on_goal(1, 2, 0x4000);
        bot.brain_state = row.state;
        bot.think_ticks = row.ticks;
        // An arbitrary value that must survive when the bot is in neither of the two goal states,
        // which tells an untouched field from a written one.
        bot.forced_state = 0x33;
        BotGoal& g = bot.goals[1];
        g.resume_state = row.resume;
        g.source = row.source;
        g.status = row.status;
        g.mark = row.mark;
        // Being non-zero, it lets the later check see that the field is cleared. It also shows
        // that age is measured against the duration: the timed-out row ends at 301 s, well below
        // 900.
        g.time_limit = 900.0f;
        ASSERT_TRUE(bot.check_goal(s.ctx));
        EXPECT_EQ(bot.request_pending, row.request ? 1 : 0);
        if (row.request) {
            EXPECT_EQ(bot.requested_state, row.resume);
        }
        const bool on_way = row.state == 0xEB || row.state == 0xF8;
        // In the goal states the resume state is copied here even when it is zero. The row without
        // a resume state therefore ends with 0 in this field and yet no pending request.
        EXPECT_EQ(bot.forced_state, on_way ? row.resume : 0x33u);
        // Bit 2 is raised for a goal of source 1 and stays clear for source 2. The source has to
        // be read before the record is wiped, since it is zero afterwards.
        EXPECT_EQ(bot.goal_flags & 4u, row.source == 1 ? 4u : 0u);
        EXPECT_EQ(g.kind, 0);
        EXPECT_EQ(g.status, 0);
        EXPECT_EQ(g.mark, 0);
        EXPECT_EQ(g.source, 0);
        EXPECT_EQ(g.time_limit, 0.0f);
    }
}

TEST(BotGoalCheck, NoGoalOrAnEmptyOneEndsNothing) {
    BotScene s(4, SCENARIO_KILLS);
    MpBot none = test::goal_bot(4);
    EXPECT_FALSE(none.check_goal(s.ctx));
    // The selected record has kind 0, so there is nothing to end even with the arrived status. The
    // call returns false and files no request, but it still deselects the record.
    MpBot empty = bot_on_goal(0, 0, 0);
    empty.goals[0].status = 3;
    EXPECT_FALSE(empty.check_goal(s.ctx));
    EXPECT_EQ(empty.current_goal, 0xFF);
    EXPECT_EQ(empty.request_pending, 0);
    // A scenario-item goal without a snapshot ends.
    s.ctx.objectives = nullptr;
    MpBot blind = bot_on_goal(1, 2, 0x4000);
    EXPECT_TRUE(blind.check_goal(s.ctx));
}

TEST(BotGoalCheck, AReachedPickUpIsClaimedForFortyFiveSeconds) {
    BotScene s(4, SCENARIO_KILLS);
    // A goal still under way must leave no trace in the list of visited items; that list grows on
    // arrival.
    MpBot going = bot_on_goal(0, 1, 7);
    EXPECT_FALSE(going.check_goal(s.ctx));
    EXPECT_TRUE(going.visited_items.empty());

    MpBot bot = bot_on_goal(0, 1, 7);
    // 90 ticks are 1.5 s, and 1.5 + 45 gives the claim time of 46.5 expected below.
    bot.think_ticks = 90;
    bot.goals[0].status = 3;
    ASSERT_TRUE(bot.check_goal(s.ctx));
    EXPECT_EQ(bot.visited_items, (std::vector<std::uint64_t>{7}));
    EXPECT_EQ(bot.pickup_claim, 7u);
    EXPECT_EQ(bot.pickup_value, 46.5f);
    EXPECT_EQ(bot.current_goal, 0xFF);
}

// Two independent outcomes are tested: whether the follow goal ends, and whether the bot turns on
// the slot it follows. A turn needs role 2 and a living slot that is both hostile and a team mate,
// and it can happen with or without the goal ending.
TEST(BotGoalCheck, AFollowGoalEndsWithItsSlotAndTurnsOnANearTeamMateForRoleTwo) {
    struct Row {
        const char* name;
        std::uint8_t role;
        std::uint32_t flags;
        float dist2, height;
        bool alive;
        std::uint8_t status;
        bool ends, turns;
    };
    // Both limits are exclusive. The squared distance must be below 20.25, which is 4.5 squared,
    // so 20.0 turns and 20.25 does not; the height must be below 2.0, so 1.9 turns and 2.0 does
    // not.
    const Row rows[] = {
        {"on the way", 0, TARGET_HOSTILE, 4.0f, 0.0f, true, 1, false, false},
        {"arrived", 0, TARGET_HOSTILE, 4.0f, 0.0f, true, 3, true, false},
        {"slot dead", 0, TARGET_HOSTILE, 4.0f, 0.0f, false, 1, true, false},
        {"near hostile mate", 2, TARGET_HOSTILE | TARGET_TEAM_MATE, 20.0f, 1.9f, true, 1, false, true},
        {"near hostile mate, arrived", 2, TARGET_HOSTILE | TARGET_TEAM_MATE, 4.0f, 0.0f, true, 3, true, true},
        {"mate too far", 2, TARGET_HOSTILE | TARGET_TEAM_MATE, 20.25f, 0.0f, true, 1, false, false},
        {"mate too high", 2, TARGET_HOSTILE | TARGET_TEAM_MATE, 4.0f, 2.0f, true, 1, false, false},
        {"mate not hostile", 2, TARGET_TEAM_MATE, 4.0f, 0.0f, true, 1, false, false},
        {"other role", 4, TARGET_HOSTILE | TARGET_TEAM_MATE, 4.0f, 0.0f, true, 1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, SCENARIO_KILLS);
        // The squared distance is handed in separately and does not follow from the position, so a
        // row can vary distance and height on their own.
        s.ctx.targets[9] = test::bot_target(9, {0, row.height, 1}, row.flags, row.dist2, row.alive);
        MpBot bot = bot_on_goal(0, 3, 9);
        bot.role = row.role;
        bot.brain_state = 0xD0;  // not going to the goal: only a turn requests
        bot.goals[0].status = row.status;
        EXPECT_EQ(bot.check_goal(s.ctx), row.ends);
        EXPECT_EQ(bot.opponent.has_value(), row.turns);
        // When the goal goes on, the turn is stored in it as the new resume state. When the goal
        // ends in the same call its record is wiped, so state 0xF7 has to be requested at once
        // instead, as the checks below expect.
        if (row.turns && !row.ends) {
            EXPECT_EQ(bot.goals[0].resume_state, 0xF7);
        }
        EXPECT_EQ(bot.request_pending, row.turns && row.ends ? 1 : 0);
        if (row.turns && row.ends) {
            EXPECT_EQ(bot.requested_state, 0xF7);
        }
    }
    BotScene s(4, SCENARIO_KILLS);
    // Slot 16 lies outside the slots 0 to 15, so the goal must end rather than look the slot up.
    MpBot past_table = bot_on_goal(0, 3, 16);
    EXPECT_TRUE(past_table.check_goal(s.ctx));
}

TEST(BotRoleTarget, EachRoleNamesItsSlot) {
    constexpr std::uint32_t H = TARGET_HOSTILE, M = TARGET_TEAM_MATE;
    struct Row {
        const char* name;
        std::uint8_t role;
        std::uint8_t want;
    };
    // Slot 4 is the bot; slots 1, 2 mates; 3, 5, 6 foes; 7 a dead foe.
    const auto scene = [&](BotScene& s) {
        // The values set traps for the search: slot 7 is nearest and has the best score and the
        // lowest health but is dead, and slot 6 is nearer than the hostile foes but lacks the
        // hostile flag.
        auto& t = s.ctx.targets;
        t[1] = test::bot_target(1, {}, M, 30.0f);
        t[2] = test::bot_target(2, {}, M, 25.0f);
        t[3] = test::bot_target(3, {}, H, 9.0f);
        t[5] = test::bot_target(5, {}, H, 4.0f);
        t[6] = test::bot_target(6, {}, 0, 1.0f);
        t[7] = test::bot_target(7, {}, H, 0.5f, false);
        t[4] = test::bot_target(4, {}, 0, 0.0f);  // the bot itself never counts
        t[3].score = 5.0f;
        t[5].score = 5.0f;
        t[6].score = 2.0f;
        t[7].score = 9.0f;
        t[3].hp = 40.0f;
        t[5].hp = 60.0f;
        t[6].hp = 40.0f;
        t[7].hp = 0.0f;
    };
    // Role 2 takes slot 2 since 25 is less than 30. Roles 4 and 8 meet ties, a score of 5 in slots
    // 3 and 5 and 40 health in slots 3 and 6, and the lower slot wins. Role 5 takes slot 5 at 4
    // over slot 3 at 9. The value 255 means no target.
    const Row rows[] = {
        {"nearest mate", 2, 2},
        {"best scorer, first of equals", 4, 3},
        {"nearest hostile foe", 5, 5},
        {"weakest, first of equals", 8, 3},
        {"no role", 0, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, SCENARIO_KILLS);
        scene(s);
        MpBot bot = test::goal_bot(4);
        bot.role = row.role;
        EXPECT_EQ(bot.choose_role_target(s.ctx), row.want);
    }
    BotScene s(4, SCENARIO_KILLS);
    scene(s);
    MpBot bot = test::goal_bot(4);
    bot.role = 2;
    // The nearest mate is picked first and its distance judged afterwards. Slot 1 at 30 is far
    // enough away, yet it does not step in for slot 2, and the answer is no target.
    s.ctx.targets[2].dist2 = 20.0f;  // the nearest mate stands within 4.5 m
    EXPECT_EQ(bot.choose_role_target(s.ctx), 255);
    bot.role = 5;
    // With role 5 an opponent already set is returned as it stands, even a number outside the
    // slots, and the nearest foe is not searched for.
    bot.opponent = 16;
    EXPECT_EQ(bot.choose_role_target(s.ctx), 16);
}

TEST(BotRoleTarget, TheHuntedBotGoesForItsHunter) {
    BotScene s(4, SCENARIO_TARGET);
    s.ctx.targets[5] = test::bot_target(5, {}, TARGET_HOSTILE, 4.0f);
    MpBot bot = test::goal_bot(4);
    bot.role = 8;
    // Being the hunted slot switches the role off. Role 8 would find the foe in slot 5, but while
    // no hunter is known the answer is 255.
    s.objectives.target = 4;
    EXPECT_EQ(bot.choose_role_target(s.ctx), 255);
    // Slot 11 was never filled in as a target, so the hunter is returned without its entry having
    // to show a live foe.
    s.objectives.hunter = 11;
    EXPECT_EQ(bot.choose_role_target(s.ctx), 11);
    s.objectives.target = 6;  // someone else is hunted: the role decides
    EXPECT_EQ(bot.choose_role_target(s.ctx), 5);
}

TEST(BotValuation, NeedsFollowHealthAndRounds) {
    struct Row {
        std::uint16_t profile;
        float health, rounds, most;
        std::uint8_t ready;
        float health_need, ammo_need;
    };
    // Both needs follow 25 x (1 - have / full), with the amount held raised to at least 1. So 50
    // of 100 health gives 12.5, zero health gives 24.75 and not 25, and 0 of 4 rounds counts as 1
    // of 4, which gives 18.75. Health above full goes negative, 200 giving -25, while surplus
    // rounds stop at 0. Without a ready inventory the ammunition need is 0.
    const Row rows[] = {
        {100, 50.0f, 5.0f, 20.0f, 1, 12.5f, 18.75f},
        {100, 100.0f, 20.0f, 20.0f, 1, 0.0f, 0.0f},
        {100, 10.0f, 0.0f, 4.0f, 1, 22.5f, 18.75f},
        {100, 200.0f, 25.0f, 20.0f, 1, -25.0f, 0.0f},
        {100, 0.0f, 5.0f, 20.0f, 0, 24.75f, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.health << " hp, " << row.rounds << "/" << row.most);
        BotScene s(4, SCENARIO_KILLS);
        s.ctx.health = row.health;
        MpBot bot = test::goal_bot(4);
        bot.profile_health = row.profile;
        bot.round_figure = row.rounds;
        bot.max_round_figure = row.most;
        bot.inventory.ready = row.ready;
        // Left-over flags, to prove that valuation clears them.
        bot.goals[0].flags = 0x12;
        for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {
            bot.set_valuation(i, s.ctx);
            const BotGoal& g = bot.goals[i];
            EXPECT_EQ(g.health_need, row.health_need);
            EXPECT_EQ(g.ammo_need, row.ammo_need);
            EXPECT_EQ(g.ammo_need_again, row.ammo_need);
            // The weight depends on the goal's index alone: goal 1 is worth 1 and goal 0 nothing.
            // The objective search finds nothing at weight 0, so goal 1 has to be valued before it
            // is searched for.
            EXPECT_EQ(g.weight, i == 1 ? 1.0f : 0.0f);
            EXPECT_EQ(g.flags, 0);
            // 0xFE is 254, the distance within which the choosing code looks for targets.
            EXPECT_EQ(g.flags_mark, 0xFE);
        }
    }
}

// A bot at the origin whose goal 0 carries fresh figures with equal needs.
MpBot chooser() {
    MpBot bot = test::goal_bot(4);
    // 255 means that no role target is set, so choosing goes straight to the pick-ups unless a
    // test sets a slot here.
    bot.think_result = 255;
    bot.think_ticks = 600;  // now = 10 s
    bot.goals[0].flags_mark = 254;
    return bot;
}

TEST(BotGoalChoice, FollowsTheRoleTargetWhileItLives) {
    BotScene s(4, SCENARIO_KILLS);
    s.ctx.targets[6] = test::bot_target(6, {3, 0, 4}, TARGET_HOSTILE, 25.0f);
    // This pick-up is 1 away and the role target 5 away, so the choice below shows that a living
    // role target comes before even a nearer pick-up.
    s.pickups = {test::pickup_entry({1, 0, 0}, 3)};
    MpBot bot = chooser();
    bot.think_result = 6;
    Rng rng = test::rng_giving_r16(0);
    ASSERT_TRUE(bot.choose_goal(s.ctx, rng, 0, true));
    const BotGoal& g = bot.goals[0];
    EXPECT_EQ(g.kind, 3);
    EXPECT_EQ(g.source, 9);
    EXPECT_EQ(g.target, 6u);
    EXPECT_EQ(g.point, (Vec3{3, 0, 4}));
    EXPECT_EQ(bot.current_goal, 0);
    EXPECT_EQ(rng.draws, 0u);

    // A dead role target is forgotten and a pick-up taken instead.
    s.ctx.targets[6].alive = false;
    MpBot other = chooser();
    other.think_result = 6;
    ASSERT_TRUE(other.choose_goal(s.ctx, rng, 0, true));
    EXPECT_EQ(other.think_result, 255);
    EXPECT_EQ(other.goals[0].kind, 1);
    EXPECT_EQ(other.goals[0].target, 0u);
    EXPECT_EQ(other.count, 0);
}

TEST(BotGoalChoice, NeverTakesTheLastChoiceAgainEvenWhenItIsTheOnlyOne) {
    BotScene s(4, SCENARIO_KILLS);
    s.pickups = {test::pickup_entry({1, 0, 0}, 3)};
    MpBot bot = chooser();
    Rng rng = test::rng_giving_r16(0);
    ASSERT_TRUE(bot.choose_goal(s.ctx, rng, 0, false));
    // This field holds the index of the pick-up taken last, and the next choice leaves that index
    // out.
    EXPECT_EQ(bot.count, 0);
    bot.current_goal = 0xFF;
    // The kind is set again so that the failed choice can be seen to empty the record.
    bot.goals[0].kind = 1;
    EXPECT_FALSE(bot.choose_goal(s.ctx, rng, 0, false));
    EXPECT_EQ(bot.goals[0].kind, 0);  // cleared
}

TEST(BotGoalChoice, SkipsHiddenSameSpotAndOutOfRangePickUps) {
    BotScene s(4, SCENARIO_KILLS);
    // One entry stands for each reason to be passed over: hidden, on the bot's own spot, and too
    // far at 254.5. The range of 254 is inclusive, so the entry at exactly 254.0 is still taken.
    s.pickups = {test::pickup_entry({1, 0, 0}, 3, 0, 0), test::pickup_entry({0, 0, 0}, 3),
                 test::pickup_entry({0, 0, 254.5f}, 3), test::pickup_entry({0, 0, 254.0f}, 3)};
    MpBot bot = chooser();
    Rng rng = test::rng_giving_r16(0);
    ASSERT_TRUE(bot.choose_goal(s.ctx, rng, 0, false));
    EXPECT_EQ(bot.count, 3);
}

TEST(BotGoalChoice, ClaimedPickUpsWaitForTheirPass) {
    struct Row {
        const char* name;
        float near_claim, far_claim;  // 0: none; now is 10 s
        std::uint8_t flags;
        std::uint8_t want;
    };
    // The lower weighted distance wins the last pass. The near entry at 1 under a running claim
    // costs 4500. The far one at 3 costs 3 x 1000 = 3000 when its claim lapsed 20 s ago and wins,
    // but 3 x 2000 = 6000 after 40 s and loses. In the last row the near claim ends exactly now
    // and still counts as running; were it lapsed, it would cost 1 and beat the far entry's 3.
    const Row rows[] = {
        {"claims skipped before the last pass", 9.0f, 0.0f, 0, 1},
        {"flag bit 5 lets claims in", 9.0f, 0.0f, 0x20, 0},
        // Last pass: the near one's distance x4500, the far one's x max(|now - c| x 50, 1).
        {"a running claim weighs 4500", 20.0f, 9.9f, 0, 1},
        {"a claim lapsed 20 s ago weighs 1000", 20.0f, -10.0f, 0, 1},
        {"a claim lapsed 40 s ago weighs 2000", 20.0f, -30.0f, 0, 0},
        {"a claim just lapsed weighs 1", 10.0f, 9.99f, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, SCENARIO_KILLS);
        s.pickups = {test::pickup_entry({1, 0, 0}, 3), test::pickup_entry({3, 0, 0}, 3)};
        // Zero in the table means no claim, so the entry is left unclaimed and an earlier pass can
        // take it.
        if (row.near_claim != 0.0f) test::claim(s.pickups[0], 0, row.near_claim);
        if (row.far_claim != 0.0f) test::claim(s.pickups[1], 0, row.far_claim);
        MpBot bot = chooser();
        bot.goals[0].flags = row.flags;
        bot.think_result = 0;  // not alive: no role target
        Rng rng = test::rng_giving_r16(0);
        ASSERT_TRUE(bot.choose_goal(s.ctx, rng, 0, false));
        EXPECT_EQ(bot.count, row.want);
    }
}

TEST(BotGoalChoice, TheFirstPassFiltersByKindAndStyle) {
    struct Row {
        const char* name;
        std::uint8_t state;
        std::uint16_t id;
        bool held, logic;
        std::uint8_t style;
        std::uint32_t scenario, team;
        bool summary;
        bool near;  // the near entry wins the first pass
    };
    // Entry states are 0 for a weapon, 1 for rounds and 3 for health. A weapon already held or not
    // fitting the style is filtered out, except that the attacking side takes a heavy one
    // regardless; team 1 attacks in SCENARIO_ATTACK_0 and team 0 in SCENARIO_ATTACK_1. Rounds need
    // the opposite, a weapon that is held. With the logic off, any weapon but the one in hand
    // passes and rounds do not.
    const Row rows[] = {
        {"new weapon", 0, 10, false, true, 0, 1, 0, true, true},
        {"held weapon", 0, 10, true, true, 0, 1, 0, true, false},
        {"weapon past the summary", 0, 90, true, true, 0, 1, 0, true, true},
        {"style 1 kind 1", 0, 10, false, true, 1, 1, 0, true, true},
        {"style 2 kind 1", 0, 10, false, true, 2, 1, 0, true, false},
        {"style 5 kind 4", 0, 12, false, true, 5, 1, 0, true, true},
        {"style 3 listed", 0, 7, false, true, 3, 1, 0, true, true},
        {"style 3 unlisted", 0, 8, false, true, 3, 1, 0, true, false},
        {"style 6", 0, 10, false, true, 6, 1, 0, true, false},
        {"style 6, weapon 6", 0, 6, false, true, 6, 1, 0, true, true},
        {"no summary", 0, 10, false, true, 0, 1, 0, false, false},
        {"attacker, held heavy", 0, 12, true, true, 0, SCENARIO_ATTACK_0, 1, true, true},
        {"attacker, wrong style heavy", 0, 12, false, true, 1, SCENARIO_ATTACK_1, 0, true, true},
        {"defender, held heavy", 0, 12, true, true, 0, SCENARIO_ATTACK_0, 0, true, false},
        {"attacker, held light", 0, 10, true, true, 0, SCENARIO_ATTACK_0, 1, true, false},
        {"no logic, weapon 0", 0, 0, false, false, 0, 1, 0, true, true},
        {"no logic, own weapon", 0, 33, false, false, 0, 1, 0, true, false},
        {"no logic, other weapon", 0, 10, false, false, 0, 1, 0, true, true},
        {"rounds for a held weapon", 1, 10, true, true, 0, 1, 0, true, true},
        {"rounds for another", 1, 10, false, true, 0, 1, 0, true, false},
        {"rounds without logic", 1, 10, true, false, 0, 1, 0, true, false},
        {"rounds past the summary", 1, 83, true, true, 0, 1, 0, true, false},
        {"other kind", 2, 0, false, true, 0, 1, 0, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, row.scenario, row.team);
        s.weapons = test::BotSummaryBuilder{}.heavy(12, 3.0f).info();
        if (!row.summary) s.ctx.weapons = nullptr;
        // The near entry scores (254 - 1) x need, the far health entry (254 - 99) x need.
        s.pickups = {test::pickup_entry({100, 0, 0}, 3), test::pickup_entry({1, 0, 0}, row.state, row.id)};
        MpBot bot = chooser();
        // The weapon in hand, which the row with id 33 must refuse when the logic is off.
        bot.weapon = 33;
        bot.weapon_choice = row.style;
        // The remainder keeps the index inside the inventory for ids past the summary. Id 90 thus
        // marks weapon 7 as held, and id 83 marks weapon 0.
        bot.inventory = row.held ? test::inventory_with({static_cast<std::uint8_t>(row.id % 83)})
                                 : test::inventory_with({});
        bot.inventory.ready = row.logic ? 1 : 0;
        Rng rng = test::rng_giving_r16(0);
        ASSERT_TRUE(bot.choose_goal(s.ctx, rng, 0, false));
        EXPECT_EQ(bot.count, row.near ? 1 : 0);
    }
}

TEST(BotGoalChoice, NeedsWeighTheFirstTwoPassesOnly) {
    // Both claims lapsed just now: only the last pass sees them, with needs of 1.
    BotScene s(4, SCENARIO_KILLS);
    // With equal weights the nearer health entry at 10 wins the last pass. Had the needs counted
    // there, the rounds at 20 would have won by far, their need being ten thousand times larger.
    s.pickups = {test::pickup_entry({10, 0, 0}, 3), test::pickup_entry({20, 0, 0}, 1, 10)};
    test::claim(s.pickups[0], 0, 9.99f);
    test::claim(s.pickups[1], 0, 9.99f);
    MpBot bot = chooser();
    bot.inventory = test::inventory_with({10});
    bot.goals[0].health_need = 0.001f;
    bot.goals[0].ammo_need = 10.0f;
    Rng rng = test::rng_giving_r16(0);
    ASSERT_TRUE(bot.choose_goal(s.ctx, rng, 0, false));
    EXPECT_EQ(bot.count, 0);

    // Unclaimed, the first pass weighs the rounds far above the health.
    s.pickups[0].per_bot[0] = 0;
    s.pickups[1].per_bot[0] = 0;
    // A new bot is required: the first one has just taken entry 0 and would leave it out, so entry
    // 1 would win whatever the needs were.
    MpBot fresh = chooser();
    fresh.inventory = test::inventory_with({10});
    fresh.goals[0].health_need = 0.001f;
    fresh.goals[0].ammo_need = 10.0f;
    // The rounds score over 2000 with a need of 10, the health less than 1 with a need of 0.001,
    // so the farther entry wins.
    ASSERT_TRUE(fresh.choose_goal(s.ctx, rng, 0, false));
    EXPECT_EQ(fresh.count, 1);

    // The second pass still weighs by the needs: a held weapon (second
    // ammunition need) and rounds for a weapon not held, both passed over first.
    s.pickups = {test::pickup_entry({20, 0, 0}, 0, 10), test::pickup_entry({10, 0, 0}, 1, 11)};
    MpBot second = chooser();
    second.inventory = test::inventory_with({10});
    // The held weapon is weighed by the second ammunition need and the rounds by the first.
    // Setting them far apart lets the weapon at 20 beat the rounds at 10, which pure distance
    // would not allow.
    second.goals[0].ammo_need = 0.001f;
    second.goals[0].ammo_need_again = 10.0f;
    ASSERT_TRUE(second.choose_goal(s.ctx, rng, 0, false));
    EXPECT_EQ(second.count, 0);
}

TEST(BotGoalChoice, FlagBitOneAllowsASinglePass) {
    BotScene s(4, SCENARIO_KILLS);
    s.pickups = {test::pickup_entry({1, 0, 0}, 0, 10)};
    MpBot bot = chooser();
    bot.inventory = test::inventory_with({10});  // held: the first pass skips it
    bot.goals[0].flags = 2;
    Rng rng = test::rng_giving_r16(0);
    EXPECT_FALSE(bot.choose_goal(s.ctx, rng, 0, false));
    // With the flag gone the later passes run, and they accept the weapon although it is held.
    bot.goals[0].flags = 0;
    EXPECT_TRUE(bot.choose_goal(s.ctx, rng, 0, false));
}

TEST(BotGoalChoice, GoalOneTakesTheObjectiveOrFallsBackToGoalZero) {
    BotScene s(4, SCENARIO_HILL);
    s.objectives.hill = test::objective_at({0, 0, 30});
    s.pickups = {test::pickup_entry({1, 0, 0}, 3)};
    MpBot bot = chooser();
    // Gives goal 1 its weight of 1 and its range; the search would find nothing at weight 0.
    bot.set_valuation(1, s.ctx);
    Rng rng = test::rng_giving_r16(0);
    ASSERT_TRUE(bot.choose_goal(s.ctx, rng, 1, true));
    const BotGoal& g = bot.goals[1];
    EXPECT_EQ(g.kind, 2);
    // The source is the reason the objective search returns for the hill, and the target is the id
    // it found.
    EXPECT_EQ(g.source, 7);
    EXPECT_EQ(g.target, 0x4000u);
    EXPECT_EQ(g.point, (Vec3{0, 0, 30}));
    EXPECT_EQ(g.time_limit, 1500.0f);
    EXPECT_EQ(bot.current_goal, 1);

    // In the hill: nothing more.
    s.objectives.slot_carry[4] = CARRY_HILL;
    MpBot inside = chooser();
    inside.set_valuation(1, s.ctx);
    // Being in the hill already differs from finding no objective: the bot does not fall back to
    // the pick-up at 1 and is left without a goal.
    EXPECT_FALSE(inside.choose_goal(s.ctx, rng, 1, true));
    EXPECT_EQ(inside.current_goal, 0xFF);

    // Without the search: goal 0 gets fresh figures and a pick-up.
    MpBot plain = chooser();
    // Stale figures that must be replaced. With a range of 3 and a weight of 5 on entry, the
    // checks below prove that the fallback values goal 0 itself before it picks.
    plain.goals[0].flags_mark = 3;
    plain.goals[0].weight = 5.0f;
    // The snapshot still says that slot 4 is in the hill, yet a goal is found: with the last
    // argument false the objectives are not searched at all.
    ASSERT_TRUE(plain.choose_goal(s.ctx, rng, 1, false));
    EXPECT_EQ(plain.goals[0].kind, 1);
    EXPECT_EQ(plain.goals[0].flags_mark, 0xFE);
    EXPECT_EQ(plain.goals[0].weight, 0.0f);
    EXPECT_EQ(plain.current_goal, 0);
}

// A bot of slot 4 (team `team`) whose goal 1 has fresh figures.
MpBot searcher(Vec3 eye = {0, 0.7f, 0}) {
    MpBot bot = test::goal_bot(4, eye);
    bot.goals[1].weight = 1.0f;
    bot.goals[1].flags_mark = 254;
    return bot;
}

TEST(BotObjectiveSearch, FindsEachScenariosItem) {
    struct Row {
        const char* name;
        std::uint32_t scenario, team;
        std::uint16_t slot_carry, team_carry;
        std::uint8_t result, reason;
        std::uint16_t id;
    };
    // Result 0 is found, 1 is already where it should be, and 2 is nothing to go for. Team 2 means
    // no side: it can still go for the plain hill, but not for flags, attack items or the team
    // hill. Flags are taken from the other side and carried to the own base, so team 1 goes for
    // 0x1000 and then 0x2001.
    const Row rows[] = {
        {"enemy flag", SCENARIO_TEAM_FLAGS, 0, 0, 0, 0, 1, 0x1001},
        {"enemy flag of side 1", SCENARIO_TEAM_FLAGS, 1, 0, 0, 0, 1, 0x1000},
        {"carrier to own base", SCENARIO_TEAM_FLAGS, 1, CARRY_FLAG, 1, 0, 2, 0x2001},
        {"team holds the flag", SCENARIO_TEAM_FLAGS, 0, 0, 1, 2, 0, 0},
        {"flags without a side", SCENARIO_TEAM_FLAGS, 2, 0, 0, 2, 0, 0},
        {"destructible item", SCENARIO_ATTACK_0, 1, 0, 0, 0, 8, 0x5000},
        {"destructible item, no side", SCENARIO_ATTACK_1, 2, 0, 0, 2, 0, 0},
        {"carried item", SCENARIO_CARRY, 0, 0, 0, 0, 4, 0x7000},
        {"carried item, team has it", SCENARIO_CARRY, 0, 0, 1, 2, 0, 0},
        {"carrier to the nearest approach", SCENARIO_CARRY, 1, CARRY_ITEM, 1, 0, 5, 0x8007},
        {"hill", SCENARIO_HILL, 2, 0, 0, 0, 7, 0x4000},
        {"in the hill", SCENARIO_HILL, 0, CARRY_HILL, 0, 1, 0, 0},
        {"team hill without a side", SCENARIO_TEAM_HILL, 2, 0, 0, 2, 0, 0},
        {"team hill", SCENARIO_TEAM_HILL, 1, 0, 0, 0, 7, 0x4000},
        {"no scenario item", SCENARIO_KILLS, 0, 0, 0, 2, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, row.scenario, row.team);
        BotObjectives& o = s.objectives;
        o.flags = {test::objective_at({0, 0, 10}), test::objective_at({0, 0, 11})};
        o.bases = {test::objective_at({0, 0, 20}), test::objective_at({0, 0, 21})};
        o.item = o.carried = o.hill = test::objective_at({0, 0, 30});
        // Site 1 is the one site set up here, so the approach point found for the carrier belongs
        // to it.
        o.sites[1] = test::objective_at({});
        o.sites[1].point = {20, 0, 0};
        o.sites[1].radius = 1.0f;
        o.slot_carry[4] = row.slot_carry;
        // The team carry words exist for two sides only, so a bot without a side must not be used
        // as an index.
        if (row.team < 2) o.team_carry[row.team] = row.team_carry;
        const MpBot bot = searcher();
        Rng rng = test::rng_giving_r16(0);
        const ObjectiveGoal found = find_objective_goal(bot, s.ctx, rng);
        EXPECT_EQ(found.result, row.result);
        EXPECT_EQ(found.reason, row.reason);
        EXPECT_EQ(found.id, row.id);
        EXPECT_EQ(rng.draws, 0u);
    }
}

TEST(BotObjectiveSearch, JudgesByRangeWeightAndPresence) {
    BotScene s(4, SCENARIO_HILL);
    s.objectives.hill = test::objective_at({0, 0, 30});
    Rng rng = test::rng_giving_r16(0);
    MpBot bot = searcher();
    EXPECT_EQ(find_objective_goal(bot, s.ctx, rng).point, (Vec3{0, 0, 30}));
    // The hill is 30 away. A range of 29 misses it and a range of 30 finds it, so the limit is
    // inclusive.
    bot.goals[1].flags_mark = 29;  // out of range
    EXPECT_EQ(find_objective_goal(bot, s.ctx, rng).result, ObjectiveGoal::NOTHING);
    bot.goals[1].flags_mark = 30;
    EXPECT_EQ(find_objective_goal(bot, s.ctx, rng).result, ObjectiveGoal::FOUND);
    // A score below -1 is never taken: range 30, distance 30, weight -2.
    bot.goals[1].weight = -2.0f;
    EXPECT_EQ(find_objective_goal(bot, s.ctx, rng).result, ObjectiveGoal::NOTHING);
    bot.goals[1].weight = 0.0f;
    EXPECT_EQ(find_objective_goal(bot, s.ctx, rng).result, ObjectiveGoal::NOTHING);
    bot.goals[1].weight = 1.0f;
    // State 2 marks the hill as not present; the position is unchanged and in range, so presence
    // alone turns the result.
    s.objectives.hill.state = 2;
    EXPECT_EQ(find_objective_goal(bot, s.ctx, rng).result, ObjectiveGoal::NOTHING);
    s.objectives.hill.state = 0;
    s.ctx.objectives = nullptr;
    EXPECT_EQ(find_objective_goal(bot, s.ctx, rng).result, ObjectiveGoal::NOTHING);
}

TEST(BotObjectiveSearch, HalvesOtherBotsGoForAreRememberedByDraw) {
    struct Row {
        const char* name;
        std::vector<BotGoalRow> rows;
        std::uint64_t slot;
        std::uint32_t team;
        std::uint16_t r16;
        std::uint16_t id;
        std::uint64_t draws;
    };
    // A goal row reads slot, goal kind, item id. A half counts as taken when another slot has a
    // kind 2 goal on it. The draw is made when both are taken and its bit 5 selects the second
    // half: on a scale of 100, 20971 x 100 >> 16 is 31, with bit 5 clear, and 20972 gives 32, with
    // bit 5 set.
    const Row rows[] = {
        {"both free: the nearer", {}, 4, 0, 0, 0x6000, 0},
        {"first taken: the second", {{9, 2, 0x6000}}, 4, 0, 0, 0x6001, 0},
        {"own row does not count", {{4, 2, 0x6000}}, 4, 0, 0, 0x6000, 0},
        {"row of another kind", {{9, 1, 0x6000}}, 4, 0, 0, 0x6000, 0},
        {"both taken, draw without bit 5", {{9, 2, 0x6000}, {10, 2, 0x6001}}, 4, 0, 20971, 0x6000, 1},
        {"both taken, draw with bit 5", {{9, 2, 0x6000}, {10, 2, 0x6001}}, 4, 0, 20972, 0x6001, 1},
        {"no side: rows not looked at", {{9, 2, 0x6000}}, 4, 2, 0, 0x6000, 0},
        {"no side, outside the slots", {{9, 2, 0x6000}}, 16, 2, 0, 0x6001, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The slot varies in the scene alone, as searcher() builds its bot for slot 4. The last
        // row therefore reaches slot 16 through the context.
        BotScene s(row.slot, SCENARIO_HALVES, row.team);
        s.objectives.halves = {test::objective_at({0, 0, 10}), test::objective_at({0, 0, 12})};
        s.objectives.goal_rows = row.rows;
        const MpBot bot = searcher();
        Rng rng = test::rng_giving_r16(row.r16);
        const ObjectiveGoal found = find_objective_goal(bot, s.ctx, rng);
        EXPECT_EQ(found.result, ObjectiveGoal::FOUND);
        EXPECT_EQ(found.reason, 3);
        EXPECT_EQ(found.id, row.id);
        EXPECT_EQ(rng.draws, row.draws);
    }
}

TEST(BotObjectiveSearch, HalvesPassedOverAreNeitherJudgedNorRemembered) {
    BotScene s(4, SCENARIO_HALVES);
    s.objectives.halves = {test::objective_at({0, 0, 10}, 1), test::objective_at({0, 0, 12})};
    // Bit 1 says that the team holds half 1, and half 0 has been moved, so neither is open.
    // Nothing may be remembered as a second-best choice either, or the search would return it.
    s.objectives.team_carry[0] = 2;
    Rng rng = test::rng_giving_r16(0);
    EXPECT_EQ(find_objective_goal(searcher(), s.ctx, rng).result, ObjectiveGoal::NOTHING);
    s.objectives.halves[0].status = 2;  // bit 1 does not count
    EXPECT_EQ(find_objective_goal(searcher(), s.ctx, rng).id, 0x6000);
}

TEST(BotObjectiveSearch, AnUplinkAfterOwnedOnesIsExaminedInEachTurn) {
    struct Row {
        const char* name;
        std::uint16_t first_status, second_status;
        std::vector<BotGoalRow> rows;
        std::uint32_t team;
        std::uint16_t r16;
        std::uint8_t result;
        std::uint16_t id;
        std::uint64_t draws;
    };
    // An owned uplink is stepped over to the next one, so with the first owned both turns examine
    // the second. If that one is taken, the first turn remembers it without a draw and the second
    // turn draws once to decide whether to replace it, which gives one draw in total.
    const Row rows[] = {
        {"second free", 0, 1, {}, 0, 0, 0, 0x3001, 0},
        {"second taken: remembered, drawn once more", 0, 1, {{9, 2, 0x3001}}, 0, 0, 0, 0x3001, 1},
        {"both taken: one draw per later turn", 1, 1, {{9, 2, 0x3001}, {10, 2, 0x3000}}, 0, 0, 0, 0x3000, 1},
        // Three rows: the second turn's draw keeps its uplink when (r16 x 3) >> 16 = 2.
        {"both taken, draw misses", 1, 1, {{9, 2, 0x3001}, {10, 2, 0x3000}, {11, 0, 0}}, 0, 43690, 0, 0x3000, 1},
        {"both taken, draw hits", 1, 1, {{9, 2, 0x3001}, {10, 2, 0x3000}, {11, 0, 0}}, 0, 43691, 0, 0x3001, 1},
        {"both owned", 0, 0, {}, 0, 0, 2, 0, 0},
        {"no side", 1, 1, {}, 2, 0, 2, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BotScene s(4, SCENARIO_UPLINKS, row.team);
        s.objectives.uplinks = {test::objective_at({0, 0, 10}, row.first_status),
                                test::objective_at({0, 0, 12}, row.second_status)};
        s.objectives.goal_rows = row.rows;
        Rng rng = test::rng_giving_r16(row.r16);
        const ObjectiveGoal found = find_objective_goal(searcher(), s.ctx, rng);
        EXPECT_EQ(found.result, row.result);
        EXPECT_EQ(found.id, row.id);
        // The reason is checked for a found uplink alone, where it is 6.
        if (row.result == 0) {
            EXPECT_EQ(found.reason, 6);
        }
        EXPECT_EQ(rng.draws, row.draws);
    }
}

}  // namespace
}  // namespace gw::mp
