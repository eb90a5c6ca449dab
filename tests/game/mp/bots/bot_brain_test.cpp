// The bots' state machine: the class table, how requests are judged and
// chained, the class and state work, the weapon states' turn, and the
// entries that reload and switch weapons.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/rng.hpp"
#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/bot_test_values.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace gw::mp {
namespace {

// Puts a bot straight into `state` without going through a request. The class is set along with
// the state, because requests are judged by both, and the pending mark is cleared so that a test
// sees only its own requests. Tick 100 is the clock all tests count from: a reload that ends at
// 145 takes 45 ticks.
MpBot bot_in(std::uint8_t state) {
    Rng rng = Rng::from_seed(3);
    MpBot bot = MpBot::create(BUILT_IN_PROFILES[1], 5, {0.0f, 1.7f, 0.0f}, 0.0f, 1, rng);
    bot.brain_state = state;
    bot.state_class = bot_state_class(state);
    bot.request_pending = 0;
    bot.think_ticks = 100;
    return bot;
}

// A context with 16 dead entries and no world: the bot may not walk, so
// no move is ever found and nothing is asked of the world.
BotContext still_context() {
    BotContext ctx;
    ctx.slot = 5;
    ctx.no_walk = 1;
    ctx.targets.resize(16);
    for (std::size_t k = 0; k < 16; ++k) ctx.targets[k].slot = k;
    return ctx;
}

// Makes entry `k` a live hostile opponent at `pos` of the bot.
void set_opponent(MpBot& bot, BotContext& ctx, std::size_t k, Vec3 pos) {
    // Keeps the entry, its squared distance and the bot's own distance in step, since they are
    // read separately. It also resets `unseen` to 0, so a test that needs a stale opponent must
    // set that after this call.
    BotTarget& t = ctx.targets[k];
    t.alive = true;
    t.flags = TARGET_HOSTILE | TARGET_VISIBLE;
    t.pos = pos;
    const float dx = pos.x - bot.position.x, dy = pos.y - bot.position.y, dz = pos.z - bot.position.z;
    t.dist2 = (dx * dx + dy * dy) + dz * dz;
    bot.opponent = k;
    bot.opponent_distance = std::sqrt(t.dist2);
    bot.unseen = 0;
}

// Returns the state in which the whole chain ended, not a verdict on the request. An accepted
// state whose entry asks for another one shows up as that later state.
std::uint8_t judged(MpBot& bot, BotContext& ctx, std::uint8_t request) {
    Rng rng = Rng::from_seed(11);
    request_state(bot, request);
    bot_request_loop(bot, ctx, rng);
    return bot.brain_state;
}

TEST(BotBrainClasses, TableBoundaries) {
    // Each range is tested at both ends. The class numbers do not rise with the state: 246 is
    // class 7 again, after class 10. The last row, 0x1F9, would be class 13 if it were cut to its
    // low byte 0xF9 (249), so the lookup must take the full value.
    const std::vector<std::pair<std::uint32_t, std::uint8_t>> rows = {
        {0, 0},     {194, 0},   {195, 1},   {196, 1},   {197, 2},   {198, 3},   {206, 3},
        {207, 4},   {223, 4},   {224, 12},  {233, 12},  {234, 5},   {236, 5},   {237, 6},
        {239, 6},   {240, 7},   {242, 7},   {243, 10},  {245, 10},  {246, 7},   {247, 8},
        {248, 13},  {249, 13},  {250, 0},   {0x1F9, 0},
    };
    for (const auto& [state, cls] : rows) EXPECT_EQ(bot_state_class(state), cls) << state;
}

TEST(BotBrainRequests, JudgedByTargetAndCurrentClass) {
    struct Row {
        std::string name;
        std::uint8_t from;
        std::uint8_t request;
        std::uint32_t goal_flags;
        std::uint32_t perception;
        std::uint8_t expected;
    };
    // By the table above, 0xC4 is class 1, 0xD1 class 4, 0xE0 class 12 and 0xF3 class 10. The goal
    // flags are bit masks: 2 is the flag that forbids a chase and 4 the one that keeps weapon
    // states out.
    const std::vector<Row> rows = {
        {"state 0 takes anything, even a class-12 state", 0, 0xE0, 0, 0, 0xE0},
        {"class 12 never", 0xC4, 0xE0, 0, 0, 0xC4},
        {"0xEF never", 0xC4, 0xEF, 0, 0, 0xC4},
        {"0xF1 never", 0xC4, 0xF1, 0, 0, 0xC4},
        {"chase allowed", 0xC4, BOT_CHASE, 0, 0, BOT_CHASE},
        {"chase forbidden by goal flag 1", 0xC4, BOT_CHASE, 2, 0, 0xC4},
        {"weapon state from outside the goal state", 0xC4, 0xD1, 0, 0, 0xD1},
        {"weapon state refused after an enemy-flag goal", 0xC4, 0xD1, 4, 0, 0xC4},
        {"weapon state from the goal state needs a sighting", BOT_GO_TO_GOAL, 0xD1, 0, 0, BOT_GO_TO_GOAL},
        {"weapon state from the goal state with a sighting", BOT_GO_TO_GOAL, 0xD1, 0, SIGHTING, 0xD1},
        {"a weapon state does not go back to the goal sighting", 0xD1, BOT_GOAL_SIGHTING, 0, 0, 0xD1},
        {"a weapon state goes to think", 0xD1, BOT_THINK, 0, 0, BOT_THINK},
        {"class 10 takes 0xC4", 0xF3, 0xC4, 0, 0, 0xC4},
        {"class 10 takes class 10", 0xF3, 0xF4, 0, 0, 0xF4},
        {"class 10 refuses the rest", 0xF3, BOT_THINK, 0, 0, 0xF3},
    };
    for (const Row& row : rows) {
        MpBot bot = bot_in(row.from);
        BotContext ctx = still_context();
        bot.goal_flags = row.goal_flags;
        bot.perception_flags = row.perception;
        EXPECT_EQ(judged(bot, ctx, row.request), row.expected) << row.name;
        // A refused request is used up as well; it does not wait for a better moment.
        EXPECT_EQ(bot.request_pending, 0) << row.name;
    }
}

TEST(BotBrainRequests, ObjectiveReachedIsOnlyAMark) {
    MpBot bot = bot_in(0xC4);
    BotContext ctx = still_context();
    // The state is the same with and without an opponent. The difference is the mark, which is set
    // only while the bot has nobody to fight.
    EXPECT_EQ(judged(bot, ctx, BOT_OBJECTIVE_REACHED), 0xC4);
    EXPECT_EQ(bot.objective_reached, 1);
    MpBot fighting = bot_in(0xC4);
    set_opponent(fighting, ctx, 2, {3, 1.7f, 0});
    EXPECT_EQ(judged(fighting, ctx, BOT_OBJECTIVE_REACHED), 0xC4);
    EXPECT_EQ(fighting.objective_reached, 0);
}

TEST(BotBrainRequests, GoalTimerHoldsTheGoalUntilItsLimit) {
    MpBot bot = bot_in(BOT_GO_TO_GOAL);
    BotContext ctx = still_context();
    bot.current_goal = 1;
    bot.goals[1].kind = 2;
    bot.goals[1].time_limit = 3.0f;
    bot.goal_timer = 0.0f;
    // Without an opponent the sighting request adds 1.7 a time.
    EXPECT_EQ(judged(bot, ctx, BOT_GOAL_SIGHTING), BOT_GO_TO_GOAL);
    // The first request is held back: 0 + 1.7 is below the limit of 3. The second would reach 3.4,
    // so the timer is cut to 3.0 and the request goes through.
    EXPECT_FLOAT_EQ(bot.goal_timer, 1.7f);
    // The second reaches the limit: the timer stops there and the request
    // passes; its entry goes on to the engage decision.
    EXPECT_EQ(judged(bot, ctx, BOT_GOAL_SIGHTING), BOT_ENGAGE);
    EXPECT_EQ(bot.goal_timer, 3.0f);
    // Only accepted states are recorded, so the request that was held back leaves no entry and the
    // two records belong to the second call.
    ASSERT_EQ(bot.state_trace.size(), 2u);
    // A trace record packs three values: the tick in the low 32 bits, the state left in bits 32 to
    // 39 and the state entered in bits 40 to 47.
    EXPECT_EQ(bot.state_trace[0] >> 32, std::uint64_t{BOT_GO_TO_GOAL} | std::uint64_t{BOT_GOAL_SIGHTING} << 8);
    EXPECT_EQ(bot.state_trace[1] >> 32, std::uint64_t{BOT_GOAL_SIGHTING} | std::uint64_t{BOT_ENGAGE} << 8);
    EXPECT_EQ(bot.state_trace[1] & 0xFFFFFFFFu, 100u);

    // A near opponent speeds the timer: x = 1.7 × (30 − 5) / 6.
    MpBot near = bot_in(BOT_GO_TO_GOAL);
    near.current_goal = 0;
    near.goals[0].kind = 3;
    // The limit is far above the expected 7.08, so the cut at the limit cannot hide a wrong step.
    near.goals[0].time_limit = 100.0f;
    set_opponent(near, ctx, 1, {5.0f, 1.7f, 0.0f});
    judged(near, ctx, BOT_GOAL_SIGHTING);
    EXPECT_FLOAT_EQ(near.goal_timer, 1.7f * (25.0f / 6.0f));
}

TEST(BotBrainRequests, ZoneRuleTurnsAChaseIntoAnEvasiveMove) {
    BotObjectives objectives;
    // The index is the bot's own slot from still_context; the carry entry of another slot would
    // not bring the rule into play for this bot.
    objectives.slot_carry[5] = CARRY_HILL;
    BotContext ctx = still_context();
    ctx.objectives = &objectives;
    MpBot bot = bot_in(0xC4);
    Rng rng = Rng::from_seed(11);
    request_state(bot, BOT_CHASE);
    bot_request_loop(bot, ctx, rng);
    // No side is free and a close attack needs room: no move, one draw.
    EXPECT_EQ(bot.brain_state, 0xC4);
    EXPECT_EQ(rng.draws, 1u);
    // 0xF0 does not get through under this rule either, while a request for the lost state is
    // still accepted.
    EXPECT_EQ(judged(bot, ctx, 0xF0), 0xC4);
    EXPECT_EQ(judged(bot, ctx, BOT_LOST), BOT_LOST);
}

TEST(BotBrainRequests, EntriesChainInOneLoop) {
    // A switch without weapon logic goes straight on to the engage decision,
    // whose entry draws once (the move it may look for needs room to walk).
    MpBot bot = bot_in(0xC4);
    BotContext ctx = still_context();
    Rng rng = Rng::from_seed(11);
    request_state(bot, BOT_SWITCH);
    bot_request_loop(bot, ctx, rng);
    EXPECT_EQ(bot.brain_state, BOT_ENGAGE);
    // Two records from a single call show that the switch was really entered and then left by its
    // own entry's request, not skipped on the way to the engage decision.
    ASSERT_EQ(bot.state_trace.size(), 2u);
    EXPECT_EQ((bot.state_trace[0] >> 40) & 0xFF, BOT_SWITCH);
    EXPECT_EQ((bot.state_trace[1] >> 40) & 0xFF, BOT_ENGAGE);
    EXPECT_EQ(bot.request_pending, 0);
}

TEST(BotBrainRequests, AnEntryThatAlwaysAsksAgainStopsAtTheChainLimit) {
    // Each accepted state's entry asks for the next one; a refusal in between
    // does not count toward the limit.
    MpBot bot = bot_in(0xC4);
    std::size_t judged = 0, accepted = 0;
    const auto judge = [&](std::uint8_t state) {
        ++judged;
        // Every third request is refused. The judge raises the next request either way, as a
        // state's entry would, so nothing but the limit can end the loop.
        const bool accept = judged % 3 != 0;
        if (accept) ++accepted;
        request_state(bot, static_cast<std::uint8_t>(state + 1));
        return accept;
    };
    request_state(bot, 0xC5);
    bot_chain_requests(bot, judge);
    EXPECT_EQ(accepted, BOT_CHAIN_LIMIT);
    // With two acceptances per refusal, the last pair has no refusal after it. For a limit of 8
    // the order would be two accepted, one refused, and so on: 8 + 4 - 1 = 11 judgements. The
    // formula relies on an even limit.
    EXPECT_EQ(judged, BOT_CHAIN_LIMIT + BOT_CHAIN_LIMIT / 2 - 1);
    // The last entry's request waits for the next step, which takes it first.
    EXPECT_EQ(bot.request_pending, 1);
    // Has to be read before the second chain runs, because that chain consumes the request.
    const auto waiting = bot.requested_state;
    std::uint8_t first = 0;
    // This judge refuses and asks for nothing new, so the chain ends after the waiting request and
    // leaves none pending.
    bot_chain_requests(bot, [&](std::uint8_t state) {
        if (first == 0) first = state;
        return false;
    });
    EXPECT_EQ(first, waiting);
    EXPECT_EQ(bot.request_pending, 0);
}

TEST(BotBrainRequests, TraceKeepsItsNewestRecords) {
    MpBot bot = bot_in(0xC4);
    BotContext ctx = still_context();
    Rng rng = Rng::from_seed(1);
    // The two states alternate, so each round is an accepted change and adds exactly one record,
    // marked with its round number. The oldest record left is therefore 10000 minus the limit, and
    // the odd last round ends in 0xC4.
    for (std::uint32_t n = 0; n < 10000; ++n) {
        bot.think_ticks = n;
        request_state(bot, n % 2 == 0 ? 0xC5 : 0xC4);
        bot_request_loop(bot, ctx, rng);
    }
    ASSERT_EQ(bot.state_trace.size(), BOT_TRACE_LIMIT);
    EXPECT_EQ(bot.state_trace.back() & 0xFFFFFFFFu, 9999u);
    EXPECT_EQ(bot.state_trace.front() & 0xFFFFFFFFu, 10000u - BOT_TRACE_LIMIT);
    EXPECT_EQ(bot.brain_state, 0xC4);
}

// A bot armed with weapon 2 (ammunition type 3, clips of 10).
struct Armed {
    test::BotSummaryBuilder summary;
    MpBot bot = bot_in(0xC4);
    BotContext ctx = still_context();
    Armed() {
        summary.row(2).ammo_type = 3;
        summary.row(2).clip_size = 10;
        // Both owned weapons start with 3 rounds in the clip. The bot's own `clip` repeats the
        // count of the weapon in hand, so the two must be set alike here.
        bot.inventory = test::inventory_with({1, 2}, 3);
        bot.weapon = 2;
        bot.clip = 3;
        // The context holds only a pointer, so the summary has to live as long as the context is
        // used. Keeping both in one object ensures this.
        ctx.weapons = &summary.info();
    }
};

TEST(BotBrainEntries, ReloadTakesFromThePoolOrSwitches) {
    {
        Armed a;
        a.bot.inventory.ammo[3] = 20;
        EXPECT_EQ(judged(a.bot, a.ctx, BOT_RELOAD), BOT_RELOAD);
        // The clip lacks 10 - 3 = 7 rounds. These leave the pool, 20 - 7 = 13, and both copies of
        // the clip count must show the new 10.
        EXPECT_EQ(a.bot.inventory.clip[2], 10);
        EXPECT_EQ(a.bot.inventory.ammo[3], 13);
        EXPECT_EQ(a.bot.clip, 10);
        EXPECT_EQ(a.bot.reload_until, 145u);
        EXPECT_EQ(a.bot.fire_latch, 0);
    }
    {
        // A pool with less than the clip lacks gives what it has.
        Armed a;
        a.bot.inventory.ammo[3] = 2;
        judged(a.bot, a.ctx, BOT_RELOAD);
        // 7 rounds are missing but the pool has 2, which gives 3 + 2 = 5 and an empty pool.
        EXPECT_EQ(a.bot.inventory.clip[2], 5);
        EXPECT_EQ(a.bot.inventory.ammo[3], 0);
    }
    for (const bool full : {false, true}) {
        // An empty pool, or a full clip, takes nothing and switches weapons.
        Armed a;
        a.bot.inventory.ammo[3] = full ? 20 : 0;
        // Only the inventory's count is raised while the bot's own `clip` stays at 3. That nothing
        // is taken shows that the reload measures the gap from the inventory.
        if (full) a.bot.inventory.clip[2] = 10;
        EXPECT_NE(judged(a.bot, a.ctx, BOT_RELOAD), BOT_RELOAD) << full;
        EXPECT_EQ(a.bot.inventory.ammo[3], full ? 20 : 0);
        EXPECT_EQ(a.bot.inventory.clip[2], full ? 10 : 3);
        ASSERT_GE(a.bot.state_trace.size(), 2u);
        // The first record is the reload itself. It is accepted before its entry finds nothing to
        // load, so the switch comes second.
        EXPECT_EQ((a.bot.state_trace[1] >> 40) & 0xFF, BOT_SWITCH);
    }
}

TEST(BotBrainEntries, SwitchTakesTheRequestedWeaponOnce) {
    Armed a;
    // Values of their own for weapon 1, so that the checks below can tell that burst and interval
    // were taken from the new weapon's row.
    a.summary.row(1).burst = 4;
    a.summary.row(1).interval = 9;
    a.bot.requested_weapon = 1;
    EXPECT_EQ(judged(a.bot, a.ctx, BOT_SWITCH), BOT_ENGAGE);
    EXPECT_EQ(a.bot.weapon, 1);
    EXPECT_EQ(a.bot.clip, 3);
    EXPECT_EQ(a.bot.burst_interval, 9);
    EXPECT_EQ(a.bot.burst_count, 4);
    EXPECT_EQ(a.bot.weapon_class, bot_weapon_class(1));
    // The wish is cleared once it is met; otherwise every later switch would pick the same weapon
    // again.
    EXPECT_EQ(a.bot.requested_weapon, 0);
    // A weapon it does not own is not taken.
    a.bot.requested_weapon = 7;
    judged(a.bot, a.ctx, BOT_SWITCH);
    EXPECT_EQ(a.bot.weapon, 1);
}

TEST(BotBrainClassWork, ForcedStateTakesTheTickOver) {
    MpBot bot = bot_in(0xD1);
    BotContext ctx = still_context();
    Rng rng = Rng::from_seed(2);
    bot.forced_state = BOT_FIGHT;
    // False tells the caller that the forced state has replaced this tick's work. The word is
    // cleared at the same time, so a state is forced once and not again on the next tick.
    EXPECT_FALSE(bot_class_work(bot, ctx, rng));
    EXPECT_EQ(bot.forced_state, 0u);
    EXPECT_EQ(bot.request_pending, 1);
    EXPECT_EQ(bot.requested_state, BOT_FIGHT);
    // Forcing the state it is in only clears the word.
    bot.request_pending = 0;
    bot.forced_state = 0xD1;
    EXPECT_TRUE(bot_class_work(bot, ctx, rng));
    EXPECT_EQ(bot.forced_state, 0u);
}

TEST(BotBrainClassWork, RegenerationPerk) {
    // The NaN case pins down the cap: 97 + 5 = 102 is cut to a maximum of 100, but a comparison
    // with NaN is false, so 102 stays as it is.
    for (const float max : {100.0f, std::numeric_limits<float>::quiet_NaN()}) {
        MpBot bot = bot_in(0xC4);
        BotContext ctx = still_context();
        Rng rng = Rng::from_seed(2);
        bot.perk = 0x10;
        // Equal to the bot's tick, so the perk is just due. The next turn is 60 ticks later, at
        // 160.
        bot.regen_tick = 100;
        bot.health = 97.0f;
        bot.max_health = max;
        bot_class_work(bot, ctx, rng);
        EXPECT_EQ(bot.regen_tick, 160u);
        // The new health is handed over through the override and its flag, and that is where the
        // test looks for it.
        EXPECT_EQ(bot.health_override_flag, 1u);
        EXPECT_EQ(bot.health_override, std::isnan(max) ? 102.0f : 100.0f);
    }
}

TEST(BotBrainClassWork, DefendersNearTheItemThink) {
    // The item's box is given with its x bounds the wrong way round.
    BotObjectives objectives;
    objectives.item.state = 0;
    objectives.item.radius = 1.0f;
    objectives.item.box_min = {4.0f, -1.0f, -1.0f};
    objectives.item.box_max = {-4.0f, 3.0f, 1.0f};
    objectives.objective_team = 1;
    // Slot 5 is on the team named as the objective's, which makes this bot a defender.
    objectives.teams[5] = 1;
    for (const float z : {3.5f, 4.5f}) {
        MpBot bot = bot_in(0xEA);
        // x = 2 lies between -4 and 4 once the bounds are put in order, so only z counts: 3.5 is
        // 2.5 m from the side at z = 1 and 4.5 is 3.5 m from it. Without the ordering, x would add
        // distance of its own.
        bot.position = {2.0f, 1.7f, z};
        BotContext ctx = still_context();
        ctx.objectives = &objectives;
        Rng rng = Rng::from_seed(2);
        bot_class_work(bot, ctx, rng);
        const bool near = z < 4.0f;  // within 3 m of the box's side at z = 1
        EXPECT_EQ(bot.near_objective, near ? 1 : 0) << z;
        EXPECT_EQ(bot.request_pending, near ? 1 : 0) << z;
    }
}

TEST(BotBrainClassWork, WeaponReview) {
    {
        // An empty clip with rounds in the pool reloads.
        Armed a;
        a.bot.brain_state = 0xD1;
        // Only the bot's own count is emptied; the inventory still says 3. The review goes by the
        // bot's count.
        a.bot.clip = 0;
        a.bot.inventory.ammo[3] = 5;
        Rng rng = Rng::from_seed(2);
        bot_class_work(a.bot, a.ctx, rng);
        EXPECT_EQ(a.bot.requested_state, BOT_RELOAD);
    }
    {
        // A close opponent in front makes a bot drop a weapon of 52..55 for weapon 1.
        Armed a;
        a.bot.brain_state = 0xD1;
        a.bot.inventory.owned[53] = 1;
        a.bot.inventory.clip[53] = 4;
        a.bot.weapon = 53;
        set_opponent(a.bot, a.ctx, 2, {1.0f, 1.7f, 0.0f});
        Rng rng = Rng::from_seed(2);
        bot_class_work(a.bot, a.ctx, rng);
        EXPECT_EQ(rng.draws, 1u);
        EXPECT_EQ(a.bot.requested_weapon, 1);
        EXPECT_EQ(a.bot.requested_state, BOT_SWITCH);
        // With perk bit 2 it keeps it and draws nothing.
        a.bot.request_pending = 0;
        a.bot.requested_weapon = 0;
        a.bot.perk = 0x04;
        // A new generator starts its draw count at 0, which lets the test show that the perk is
        // looked at before any draw.
        Rng quiet = Rng::from_seed(2);
        bot_class_work(a.bot, a.ctx, quiet);
        EXPECT_EQ(quiet.draws, 0u);
        EXPECT_EQ(a.bot.request_pending, 0);
    }
    {
        // A distant opponent: the first heavy weapon whose blast stays short of it.
        Armed a;
        a.bot.brain_state = 0xD1;
        // Both weapons are owned and loaded, so the radius decides. At 10 m the blast of 12 would
        // reach the opponent and weapon 44 is passed over; the 6 of weapon 42 falls short of it.
        a.summary.heavy(44, 12.0f).heavy(42, 6.0f);
        for (const std::size_t w : {44u, 42u}) {
            a.bot.inventory.owned[w] = 1;
            a.bot.inventory.clip[w] = 2;
        }
        set_opponent(a.bot, a.ctx, 2, {10.0f, 1.7f, 0.0f});
        Rng rng = Rng::from_seed(2);
        bot_class_work(a.bot, a.ctx, rng);
        EXPECT_EQ(a.bot.requested_weapon, 42);
        EXPECT_EQ(a.bot.requested_state, BOT_SWITCH);
    }
}

TEST(BotBrainClassWork, RecentSightingInterruptsTheGoal) {
    MpBot bot = bot_in(0xC6);  // class 3: the default work
    BotContext ctx = still_context();
    Rng rng = Rng::from_seed(2);
    set_opponent(bot, ctx, 3, {6.0f, 1.7f, 0.0f});
    // Sighting times are in seconds and ticks run at 60 a second, so tick 100 is about 1.67 s.
    // This puts the sighting 4 s back, which still counts; the 5 s below does not.
    bot.sighting_time = 100.0f / 60.0f - 4.0f;
    bot_class_work(bot, ctx, rng);
    EXPECT_NE(bot.perception_flags & SIGHTING, 0u);
    EXPECT_EQ(bot.requested_state, BOT_GOAL_SIGHTING);
    // Five seconds later only a sighting of this tick counts.
    MpBot later = bot_in(0xC6);
    set_opponent(later, ctx, 3, {6.0f, 1.7f, 0.0f});
    later.sighting_time = 100.0f / 60.0f - 5.0f;
    bot_class_work(later, ctx, rng);
    EXPECT_EQ(later.request_pending, 0);
}

TEST(BotBrainStateWork, RequestsByState) {
    struct Row {
        std::string name;
        std::uint8_t state;
        bool opponent;
        float distance;  // along x
        std::uint32_t unseen;
        bool sighting;
        bool walk;
        std::uint32_t timer;  // the state timer
        std::optional<std::uint8_t> request;
    };
    // Ranges: A 4, B 12, C 20.
    const std::vector<Row> rows = {
        {"engage without opponent", BOT_ENGAGE, false, 0, 0, false, false, 0, BOT_LOST},
        {"engage in range and seen", BOT_ENGAGE, true, 8, 0, true, false, 0, BOT_FIGHT},
        {"engage in range, no sighting", BOT_ENGAGE, true, 8, 0, false, false, 0, std::nullopt},
        {"engage lost sight, may walk", BOT_ENGAGE, true, 8, 20, false, true, 0, BOT_CHASE},
        {"engage lost sight, may not walk", BOT_ENGAGE, true, 8, 20, true, false, 0, BOT_FIGHT},
        {"chase without opponent", BOT_CHASE, false, 0, 0, false, false, 0, BOT_THINK},
        {"chase in range B", BOT_CHASE, true, 8, 0, true, false, 0, BOT_ENGAGE},
        {"fight without opponent", BOT_FIGHT, false, 0, 0, false, false, 0, BOT_LOST},
        {"fight beyond C", BOT_FIGHT, true, 25, 0, false, true, 0, BOT_CHASE},
        {"lost", BOT_LOST, false, 0, 0, false, false, 0, BOT_THINK},
        {"strafe without opponent", BOT_STRAFE_LEFT, false, 0, 0, false, false, 0, BOT_LOST},
        {"strafe timed out", BOT_STRAFE_RIGHT, true, 8, 0, false, false, 100, BOT_ENGAGE},
        {"diagonal timed out", BOT_DIAGONAL_LEFT, true, 8, 0, false, false, 99, BOT_FIGHT},
        {"close without opponent", BOT_CLOSE, false, 0, 0, false, false, 0, BOT_THINK},
        {"close, may not walk", BOT_CLOSE, true, 2, 0, false, false, 500, BOT_ENGAGE},
        {"reload done, near", BOT_RELOAD, true, 3, 0, false, false, 0, BOT_CLOSE},
        {"reload done, far", BOT_RELOAD, true, 8, 0, false, false, 0, BOT_ENGAGE},
    };
    for (const Row& row : rows) {
        MpBot bot = bot_in(row.state);
        bot.ranges = {4.0f, 12.0f, 20.0f};
        BotContext ctx = still_context();
        ctx.no_walk = row.walk ? 0 : 1;
        if (row.opponent) set_opponent(bot, ctx, 4, {row.distance, 1.7f, 0.0f});
        // Must follow set_opponent, which sets the count to 0 and would wipe out the row's value.
        bot.unseen = row.unseen;
        bot.perception_flags = row.sighting ? SIGHTING : 0;
        bot.state_timer = row.timer;
        // Earlier than tick 100, so the reload rows find their reload finished. The other states
        // are given the same value.
        bot.reload_until = 90;
        Rng rng = Rng::from_seed(5);
        bot_state_work(bot, ctx, rng);
        if (row.request)
            EXPECT_TRUE(bot.request_pending == 1 && bot.requested_state == *row.request)
                << row.name << ": " << int{bot.request_pending} << " " << int{bot.requested_state};
        else
            EXPECT_EQ(bot.request_pending, 0) << row.name;
    }
}

TEST(BotBrainStateWork, DiagonalSteersAndDraws) {
    MpBot bot = bot_in(BOT_DIAGONAL_RIGHT);
    BotContext ctx = still_context();
    set_opponent(bot, ctx, 4, {8.0f, 1.7f, 0.0f});
    bot.yaw = 0.0f;
    // Well after tick 100: the move has not timed out, and the work goes on to steering instead of
    // asking for another state.
    bot.state_timer = 500;
    Rng rng = test::rng_giving_r16(0);  // (0 × 5) >> 16 = 0: no move looked for
    bot_state_work(bot, ctx, rng);
    EXPECT_EQ(rng.draws, 1u);
    EXPECT_EQ(bot.steer_flag, 1u);
    EXPECT_EQ(bot.steer_strength, 0.8f);
    EXPECT_LT(bot.steer_x, -0.99f);
    EXPECT_EQ(bot.request_pending, 0);
}

TEST(BotBrainStateWork, FollowsTheNearestOtherSlotWhenNothingElseCalls) {
    MpBot bot = bot_in(BOT_THINK);
    BotContext ctx = still_context();
    // The bot's own entry stands for a live slot at distance 0 from nothing but itself; it must be
    // left out, or the bot would choose to follow itself.
    ctx.targets[5].alive = true;  // the bot itself
    ctx.targets[9] = {.slot = 9, .pos = {6, 1.7f, 0}, .team = 0, .flags = TARGET_HOSTILE, .dist2 = 0, .hp = 100,
                      .score = 0, .yaw = 0, .alive = true};
    ctx.targets[11] = {.slot = 11, .pos = {2, 1.7f, 2}, .team = 0, .flags = TARGET_TEAM_MATE, .dist2 = 0,
                       .hp = 100, .score = 0, .yaw = 0, .alive = true};
    ctx.targets[12] = {.slot = 12, .pos = {0, 5.7f, 3}, .team = 0, .flags = TARGET_HOSTILE, .dist2 = 0, .hp = 100,
                       .score = 0, .yaw = 0, .alive = true};
    Rng rng = Rng::from_seed(5);
    bot_state_work(bot, ctx, rng);
    // Slot 12: |dy| 4 + 3 = 7 against slot 9's 6; the team-mate is passed over.
    EXPECT_EQ(bot.current_goal, 0);
    EXPECT_EQ(bot.goals[0].kind, 3);
    // The measure adds up the axes. In a straight line slot 12 would be only 5 away and would win
    // over slot 9 at 6. The entries' `dist2` is 0 throughout, so the choice must come from the
    // positions.
    EXPECT_EQ(bot.goals[0].target, 9u);
    EXPECT_EQ(bot.goals[0].source, 9);
    EXPECT_EQ(bot.goals[0].duration, 300.0f);
    // The goal remembers the state that set it up, so the bot can go back to thinking when
    // following ends.
    EXPECT_EQ(bot.goals[0].resume_state, BOT_THINK);
    EXPECT_EQ(bot.goal_start_state, BOT_THINK);
    EXPECT_EQ(bot.requested_state, BOT_GO_TO_GOAL);
}

TEST(BotBrainStateWork, GoalNavigation) {
    BotContext ctx = still_context();
    Rng rng = Rng::from_seed(5);
    {
        MpBot bot = bot_in(BOT_GO_TO_GOAL);
        // 0xFF stands for no current goal. The goal state then has nothing to walk to and asks for
        // the forced state instead.
        bot.current_goal = 0xFF;
        bot.forced_state = BOT_FIGHT;
        bot_state_work(bot, ctx, rng);
        EXPECT_EQ(bot.requested_state, BOT_FIGHT);
    }
    {
        // Arrived within the radius of the bot's size (0.7 for size 0).
        MpBot bot = bot_in(BOT_GO_TO_GOAL);
        bot.size = 0;
        bot.current_goal = 0;
        bot.goals[0].kind = 1;
        // The bot stands at height 1.7, so the full distance would be about 0.92 and outside the
        // radius. Arrival counts because only the flat distance of 0.6 is compared with 0.7.
        bot.goals[0].point = {0.6f, 1.0f, 0.0f};
        bot_state_work(bot, ctx, rng);
        EXPECT_EQ(bot.goals[0].status, 3);
        bot.goals[0].point = {0.8f, 1.0f, 0.0f};
        bot_state_work(bot, ctx, rng);
        // The status is worked out again at each call: the same goal, moved out to 0.8, falls back
        // from arrived to under way.
        EXPECT_EQ(bot.goals[0].status, 1);
        EXPECT_EQ(bot.request_pending, 0);
    }
    {
        // Beside the goal, but the bot's route there goes round a wall: its
        // remaining length counts while the route ends within 3 m of the goal.
        nav::NavGraph graph;
        graph.paths.resize(1);
        graph.paths[0].nodes = {{.zone = std::nullopt, .x = 0.0f, .y = 0.3f, .z = 5.0f, .flags = 0},
                                {.zone = std::nullopt, .x = 0.6f, .y = 0.3f, .z = 5.0f, .flags = 0}};
        BotContext routed = still_context();
        routed.nav = &graph;
        MpBot bot = bot_in(BOT_GO_TO_GOAL);
        bot.size = 0;
        bot.current_goal = 0;
        bot.goals[0].kind = 1;
        bot.goals[0].point = {0.6f, 1.0f, 0.0f};
        bot.route = {0, 1};
        bot.route_valid = 1;
        bot.waypoint = {0.0f, 1.0f, 5.0f};
        bot.destination = {0.6f, 1.0f, 0.0f};
        // The straight distance is 0.6, which would count as arrived, but the waypoint alone is 5
        // m away, so the remaining route is far longer than 0.7.
        bot_state_work(bot, routed, rng);
        EXPECT_EQ(bot.goals[0].status, 1);
        // The route now ends 3.5 m from the goal, beyond the 3 m allowed. Its length no longer
        // says anything about this goal, and the straight 0.6 decides again.
        bot.destination = {0.6f, 1.0f, 3.5f};
        bot_state_work(bot, routed, rng);
        EXPECT_EQ(bot.goals[0].status, 3);
    }
    {
        // A stuck bot plans no route: the pick-up is claimed and the bot thinks again.
        MpBot bot = bot_in(BOT_GO_TO_GOAL);
        BotContext walking = still_context();
        // Walking has to be allowed here, so that the missing route is due to the stuck count and
        // not to the ban on walking.
        walking.no_walk = 0;
        bot.stuck_count = 3;
        bot.current_goal = 0;
        bot.goals[0].kind = 1;
        bot.goals[0].target = 7;
        bot.goals[0].point = {9.0f, 1.0f, 0.0f};
        bot_state_work(bot, walking, rng);
        EXPECT_EQ(bot.goals[0].status, 12);
        // Item 7 goes on the visited list although the bot never got there.
        EXPECT_EQ(bot.visited_items, std::vector<std::uint64_t>{7});
        EXPECT_EQ(bot.pickup_claim, 7u);
        EXPECT_EQ(bot.requested_state, BOT_THINK);
    }
}

TEST(BotBrainTurn, WeaponStatesTurnAtMostAFifthOfARadian) {
    BotContext ctx = still_context();
    MpBot bot = bot_in(0xD1);
    set_opponent(bot, ctx, 2, {0.0f, 1.7f, 5.0f});  // a quarter turn away
    bot.yaw = 0.0f;
    bot_face_opponent(bot, ctx);
    // The opponent is about 1.57 radians away, and one call covers only the 0.2 step.
    EXPECT_EQ(bot.yaw, 0.2f);
    // Across the half turn the result stays within [-π, π].
    bot.yaw = 3.1f;
    // The direction is now about -3.10. The short way from 3.1 leads across the half turn and is
    // only some 0.08, less than one step, so the bot ends up facing it; turning the long way would
    // leave the yaw positive.
    ctx.targets[2].pos = {-5.0f, 1.7f, -0.2f};
    bot_face_opponent(bot, ctx);
    EXPECT_LE(std::fabs(bot.yaw), 3.1415927f);
    EXPECT_LT(bot.yaw, -3.0f);
    // Other states do not turn.
    MpBot idle = bot_in(0xC4);
    set_opponent(idle, ctx, 2, {0.0f, 1.7f, 5.0f});
    bot_face_opponent(idle, ctx);
    EXPECT_EQ(idle.yaw, 0.0f);
}

TEST(BotBrainTurn, StaleOpponentIsDropped) {
    BotContext ctx = still_context();
    // 300 is still kept and 301 is dropped. The largest value is kept too, so a plain test for
    // more than 300 would be wrong.
    for (const std::uint32_t unseen : {300u, 301u, 0xFFFFFFFFu}) {
        MpBot bot = bot_in(0xD1);
        set_opponent(bot, ctx, 16 - 1, {3.0f, 1.7f, 0.0f});
        bot.unseen = unseen;
        bot.fire_latch = 1;
        bot_face_opponent(bot, ctx);
        const bool dropped = unseen == 301u;
        // Dropping the opponent does three things together: the opponent is cleared, the fire
        // latch is released and a new state is requested.
        EXPECT_EQ(bot.opponent.has_value(), !dropped) << unseen;
        EXPECT_EQ(bot.fire_latch, dropped ? 0 : 1) << unseen;
        EXPECT_EQ(bot.request_pending, dropped ? 1 : 0) << unseen;
    }
}

TEST(BotBrainStep, StateZeroThinks) {
    MpBot bot = bot_in(0);
    BotContext ctx = still_context();
    Rng rng = Rng::from_seed(5);
    BotBrain::step(bot, ctx, rng, true);
    EXPECT_EQ(bot.brain_state, BOT_THINK);
    // The tick is advanced before the request is judged, which is why the record below carries 101
    // and not 100. Its bits 32 to 39 are empty because the state left was 0.
    EXPECT_EQ(bot.think_ticks, 101u);
    ASSERT_EQ(bot.state_trace.size(), 1u);
    EXPECT_EQ(bot.state_trace[0], std::uint64_t{101} | std::uint64_t{BOT_THINK} << 40);
}

}  // namespace
}  // namespace gw::mp
