// The match's phases: how play ends by the limit, the time or elimination,
// how the winner is named, and how the destructible item's rounds start
// again. Tick counts are those of the single-precision timers.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "game/mp/mp_test_values.hpp"
#include "support/game/mp/match_kit.hpp"

namespace gw::mp {
namespace {

// The unit box volume is the same for every item, so placements differ only in type, position and
// side. Side 0 is the default, used where the scenario's items belong to no side.
test::ItemPlacement spot(std::uint32_t type, Vec3 pos, std::uint32_t side = 0) {
    test::ItemPlacement p;
    p.type = type;
    p.pos = pos;
    p.side = side;
    p.volume = test::box_volume({0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f});
    return p;
}

// Pairs one loaded match with the generator that drives it. The fixed seed makes every run
// repeatable, and the tests read the generator's draw count to see how much randomness a step
// used.
struct PhaseMatch {
    MpState s;
    Rng rng = Rng::for_level(0x77);

    // Both members are initialised before this body runs, so loading already draws from the seeded
    // generator. Tests that count draws therefore take their starting count after construction.
    PhaseMatch(const test::Arena& arena, const MatchStart& settings) { s = arena.load(settings, rng); }
    // The scene's order: the item rules, then the phases.
    void tick() {
        // The rules run before the phase step moves the clock, so a limit passed in this tick is
        // seen by the rules only on the next one. The out-of-time test below depends on that
        // one-tick gap.
        s.tick_rules(DT, rng);
        s.tick_phase(DT, false, rng);
    }
    // The ticks (counted from 1) on which the phase changed, with the new phase.
    std::vector<std::pair<int, std::uint32_t>> run(int ticks) {
        // The phase is compared across a whole tick, so two changes inside one tick would show as
        // a single entry. Counting starts again at 1 on each call, whatever was run before.
        std::vector<std::pair<int, std::uint32_t>> changes;
        for (int t = 1; t <= ticks; ++t) {
            const std::uint32_t before = s.phase;
            tick();
            if (s.phase != before) changes.emplace_back(t, s.phase);
        }
        return changes;
    }
};

using Changes = std::vector<std::pair<int, std::uint32_t>>;

// Each row gives a match, a change made after loading, and the exact ticks on which the phase may
// change. An empty list is a check too: the match must stay in its first phase for the whole run.
TEST(MatchPhase, PlayEndsByTheLimitTheTimeOrElimination) {
    const test::Arena arena;
    struct Row {
        const char* name;
        test::MatchStartBuilder settings;
        std::function<void(MpState&)> setup;
        int ticks;
        Changes changes;
        WinnerName::Kind winner;
        std::uint64_t winner_slot;
    };
    // Shared base for the rows. A row that needs another value calls the setter again, and the
    // later call wins, as with score_limit(2) in the elimination rows.
    const auto limit_10 = [](std::uint32_t scenario) {
        return test::MatchStartBuilder{}.scenario(scenario).score_limit(10).duration(60).humans(4);
    };
    // Reaching a limit goes through phase 1 and running out of time through phase 2; both then go
    // on to 3, 4 and 5. Rows that end at 3 or 4 simply stop ticking before the rest happens.
    const Row rows[] = {
        {"a slot reaches the limit",
         limit_10(SCENARIO_KILLS).name(3, "Dee"),
         [](MpState& s) { s.scores[3].score = 10.0f; },
         10,
         {{1, 1}, {2, 3}, {3, 4}, {4, 5}},
         WinnerName::Kind::Named,
         3},
        {"two slots at the limit",
         limit_10(SCENARIO_KILLS),
         [](MpState& s) { s.scores[1].score = s.scores[3].score = 10.0f; },
         10,
         {{1, 1}, {2, 3}, {3, 4}, {4, 5}},
         WinnerName::Kind::NoSingleWinner,
         0},
        {"time up on the 3601st tick", limit_10(SCENARIO_KILLS), [](MpState&) {}, 3610,
         {{3601, 2}, {3602, 3}, {3603, 4}, {3604, 5}}, WinnerName::Kind::Undecided, 0},
        {"no duration: never time up", limit_10(SCENARIO_KILLS).duration(-1),
         [](MpState& s) { s.clock = 1.0e6f; }, 20, {}, WinnerName::Kind::Undecided, 0},
        {"no score limit: only the time ends it",
         limit_10(SCENARIO_KILLS).score_limit(-1),
         [](MpState& s) { s.scores[2].score = 1000.0f; },
         3602,
         {{3601, 2}, {3602, 3}},
         WinnerName::Kind::Undecided,
         0},
        {"team play: a slot's own score is no top score",
         limit_10(SCENARIO_TEAM_KILLS),
         [](MpState& s) {
             // Slot 3 is far above the limit of 10, but only the teams count here, and 9.9 is
             // still short of it. Rounding the team score up would end the match and fail this
             // row.
             s.scores[3].score = 50.0f;
             s.team_scores = {3.0f, 9.9f};
         },
         20,
         {},
         WinnerName::Kind::Undecided,
         0},
        {"team play: a team at the limit, no single winner",
         limit_10(SCENARIO_TEAM_KILLS),
         [](MpState& s) { s.team_scores = {3.0f, 10.0f}; },
         3,
         {{1, 1}, {2, 3}, {3, 4}},
         WinnerName::Kind::NoSingleWinner,
         0},
        {"elimination: every human out, five seconds of results",
         limit_10(SCENARIO_ELIMINATION).score_limit(2).humans(2),
         [](MpState& s) {
             // In elimination the score limit of 2 is a limit on deaths, so two deaths put a slot
             // out. With both out nobody is left to name, and phase 3 holds from tick 2 to tick
             // 302, which is 300 ticks or five seconds.
             for (std::size_t k : {0u, 1u}) {
                 s.scores[k].present = 1;
                 s.scores[k].dead = 1;
                 s.scores[k].deaths = 2;
             }
         },
         400,
         {{1, 1}, {2, 3}, {302, 4}, {303, 5}},
         WinnerName::Kind::NoSingleWinner,
         0},
        {"elimination: all but one out",
         limit_10(SCENARIO_ELIMINATION).score_limit(2).humans(4).name(0, "Ann"),
         [](MpState& s) {
             // The player total is set by hand to match the three slots marked present. Slots 1
             // and 2 are past the limit of 2, which leaves slot 0 as the only one in play and so
             // the named winner.
             s.setup.player_total = 3;
             for (std::size_t k : {0u, 1u, 2u}) s.scores[k].present = 1;
             for (std::size_t k : {1u, 2u}) {
                 s.scores[k].dead = 1;
                 s.scores[k].deaths = 3;
             }
         },
         2,
         {{1, 1}, {2, 3}},
         WinnerName::Kind::Named,
         0},
        {"elimination: one out of three is not the end",
         limit_10(SCENARIO_ELIMINATION).score_limit(2).humans(4),
         [](MpState& s) {
             // Only slot 1 is out: slot 2 is dead but has one death against a limit of 2. Two of
             // three players remain, so play goes on.
             s.setup.player_total = 3;
             for (std::size_t k : {0u, 1u, 2u}) s.scores[k].present = 1;
             s.scores[1].dead = 1;
             s.scores[1].deaths = 2;
             s.scores[2].dead = 1;  // dead, but below the limit
             s.scores[2].deaths = 1;
         },
         20,
         {},
         WinnerName::Kind::Undecided,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh match, and its setup runs after loading so that loading cannot
        // overwrite the values it sets.
        PhaseMatch m(arena, row.settings.build());
        row.setup(m.s);
        EXPECT_EQ(m.run(row.ticks), row.changes);
        EXPECT_EQ(m.s.winner_name.kind, row.winner);
        // The slot number means something only for a named winner; the 0 in the other rows is a
        // filler and is not compared.
        if (row.winner == WinnerName::Kind::Named) {
            EXPECT_EQ(m.s.winner_name.name, m.s.setup.slots[row.winner_slot].name);
        }
        // The results and finished flags are checked only for rows that run as far as phase 5.
        if (!row.changes.empty() && row.changes.back().second == 5) {
            EXPECT_EQ(m.s.results_shown, 1);
            EXPECT_EQ(m.s.finished, 1);
        }
    }
}

TEST(MatchPhase, TheClockAndTheLimitFigures) {
    const test::Arena arena;
    PhaseMatch m(arena, test::MatchStartBuilder{}.scenario(SCENARIO_KILLS).score_limit(10).duration(60).build());
    m.s.scores[5].score = 7.9f;
    // 3.0e10 is above the largest 32-bit signed integer, 2147483647, so the top score has to be
    // clamped; a plain cast of such a float is undefined in C++.
    m.s.team_scores = {2.0f, 3.0e10f};  // saturates, then is the top
    // Taking the limit away after loading keeps the huge top score from ending the match, which is
    // why limit_reached stays 0 below.
    m.s.setup.score_limit = -1;
    m.tick();
    EXPECT_EQ(m.s.clock, DT);
    EXPECT_EQ(m.s.run_time, DT);
    EXPECT_EQ(m.s.top_score, 0x7FFFFFFF);
    EXPECT_EQ(m.s.limit_reached, 0);
    m.s.team_scores = {2.0f, 3.0f};
    m.tick();
    // Slot 5's 7.9 now beats both teams and is cut to 7, not rounded to 8.
    EXPECT_EQ(m.s.top_score, 7);

    // The feed pauses count down even when the rest is skipped.
    m.s.scores[2].team_hit_timer = 2;
    m.s.scores[2].own_item_timer = 1;
    const float clock = m.s.clock;
    // Calling the phase step directly leaves the item rules out. Over two calls the timer at 2
    // reaches 0, and the one at 1 reaches 0 and stays there instead of going negative.
    m.s.tick_phase(DT, true, m.rng);
    m.s.tick_phase(DT, true, m.rng);
    EXPECT_EQ(m.s.scores[2].team_hit_timer, 0);
    EXPECT_EQ(m.s.scores[2].own_item_timer, 0);
    EXPECT_EQ(m.s.clock, clock);
}

TEST(MatchPhase, EliminationWinnerIsTheFirstWithFewestDeathsUnlessTied) {
    struct Row {
        std::vector<std::int32_t> deaths;  // slots 0.. in order, all present
        // Empty means no single winner; slot 0 is a real answer, so it could not stand for that.
        std::optional<std::uint64_t> winner;
    };
    const Row rows[] = {
        {{2, 2, 3}, 0},
        {{2, 3, 2}, std::nullopt},
        {{3, 1}, 1},
        {{1, 5, 5}, 0},  // slots at the limit (5) do not count
        {{5, 6}, std::nullopt},
        {{4, 0, 0, 0}, std::nullopt},
    };
    const test::Arena arena;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(row.deaths));
        PhaseMatch m(arena, test::MatchStartBuilder{}.scenario(SCENARIO_ELIMINATION).score_limit(5).build());
        for (std::size_t k = 0; k < row.deaths.size(); ++k) {
            m.s.scores[k].present = 1;
            m.s.scores[k].deaths = row.deaths[k];
        }
        // Called without any tick, so the phase checked next is set by this call itself, whether
        // or not it finds a winner.
        EXPECT_EQ(m.s.decide_winner(), row.winner);
        EXPECT_EQ(m.s.phase, 3u);
    }
}

// The destructible item's rounds: destroyed or out of time, phase 6 holds
// for five seconds and a new round starts with the item in a new place.
TEST(MatchPhase, DestructibleItemRoundsStartAgain) {
    test::Arena arena;
    arena.item(spot(8, {0.0f, 0.0f, 0.0f})).item(spot(8, {5.0f, 0.0f, 0.0f})).item(spot(8, {10.0f, 0.0f, 0.0f}));
    {
        SCOPED_TRACE("destroyed at 12 seconds");
        PhaseMatch m(arena, test::MatchStartBuilder{}.scenario(SCENARIO_ATTACK_1).duration(-1).build());
        // A duration of -1 does not mean endless play in this scenario: the round still gets sixty
        // seconds.
        EXPECT_EQ(m.s.time_limit, 60.0f);
        EXPECT_EQ(m.run(721), Changes{});
        // The hit alone moves the match to phase 6, before another tick runs. Its 5000 is well
        // over the 2000 that the new item's status shows after the restart.
        m.s.hit_objective(5000.0f, 0);
        ASSERT_EQ(m.s.phase, 6u);
        ASSERT_FALSE(m.s.pending_blasts.empty());
        const float clock = m.s.clock;
        const std::uint64_t draws = m.rng.draws;
        EXPECT_EQ(m.run(300), (Changes{{300, 0}}));
        EXPECT_EQ(m.rng.draws, draws + 1);  // the item's new spot
        EXPECT_GE(clock, 12.0f);
        EXPECT_EQ(m.s.clock, 0.0f);
        EXPECT_EQ(m.s.restarted, 1);
        // Three spots were placed, but a single item is in play, so one id is taken out.
        EXPECT_EQ(m.s.removed_items, std::vector<std::uint64_t>{0x5000});
        const ObjectiveItem& it = m.s.objectives[TARGET_ITEM];
        EXPECT_EQ(it.state, ObjectiveItem::IN_WORLD);
        EXPECT_EQ(it.status, 2000);
        EXPECT_EQ(it.flag2, 0);
        EXPECT_EQ(it.side, 1);
        EXPECT_TRUE(m.s.pending_blasts.empty());
        EXPECT_EQ(m.s.banner.shown, 0u);
    }
    {
        SCOPED_TRACE("out of time");
        PhaseMatch m(arena, test::MatchStartBuilder{}.scenario(SCENARIO_ATTACK_1).duration(-1).build());
        // Time running out leads to phase 6 here, not to phase 2 as in the score matches.
        EXPECT_EQ(m.run(3601), (Changes{{3601, 6}}));
        // The item rules see the clock past the limit on the next tick.
        m.tick();
        EXPECT_EQ(m.s.team_scores[1], 1.0f);
        EXPECT_EQ(m.s.banner, (Banner{1, 0x200002D}));
        // The single tick above already used one of the 300 ticks of phase 6, so 299 are left.
        EXPECT_EQ(m.run(299), (Changes{{299, 0}}));
        // Still 1: the point is given once, not on every tick of the wait, and the new round keeps
        // the team scores.
        EXPECT_EQ(m.s.team_scores[1], 1.0f);
    }
}

TEST(MatchPhase, NewRoundTakesOutOnlyTheItemsStillThere) {
    struct Row {
        std::uint32_t scenario;
        std::vector<test::ItemPlacement> items;
        std::function<void(MpState&)> change;
        std::vector<std::uint64_t> removed;
        std::uint64_t draws;
    };
    // Ids follow the side, not the order of placement: the only type 1 item in the second row is
    // on side 1 and gets 0x2001. The attack rows expect one draw for the new spot, even when the
    // item is absent and nothing is removed.
    const Row rows[] = {
        {SCENARIO_TEAM_FLAGS,
         {spot(0, {}, 0), spot(0, {5.0f, 0.0f, 0.0f}, 1), spot(1, {}, 0), spot(1, {9.0f, 0.0f, 0.0f}, 1)},
         [](MpState&) {},
         {0x1000, 0x1001, 0x2000, 0x2001},
         0},
        {SCENARIO_TEAM_FLAGS,
         {spot(0, {}, 0), spot(0, {5.0f, 0.0f, 0.0f}, 1), spot(1, {9.0f, 0.0f, 0.0f}, 1)},
         [](MpState& s) { s.objectives[FLAG_0].state = ObjectiveItem::ABSENT; },
         {0x1001, 0x2001},
         0},
        {SCENARIO_UPLINKS, {spot(2, {}), spot(2, {4.0f, 0.0f, 0.0f})}, [](MpState&) {}, {0x3000, 0x3001}, 0},
        {SCENARIO_HILL, {spot(9, {})}, [](MpState&) {}, {0x4000}, 0},
        {SCENARIO_ATTACK_0, {spot(3, {}), spot(3, {3.0f, 0.0f, 0.0f})}, [](MpState&) {}, {0x5000}, 1},
        {SCENARIO_ATTACK_0,
         {spot(3, {})},
         [](MpState& s) { s.objectives[TARGET_ITEM].state = ObjectiveItem::ABSENT; },
         {},
         1},
        {SCENARIO_HALVES, {spot(6, {}), spot(7, {3.0f, 0.0f, 0.0f})}, [](MpState&) {}, {0x6000, 0x6001}, 0},
        {SCENARIO_CARRY,
         {spot(5, {}), spot(4, {7.0f, 0.0f, 0.0f}, 0), spot(4, {9.0f, 0.0f, 0.0f}, 1)},
         [](MpState&) {},
         {0x7000, 0x8000, 0x8001},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.scenario);
        test::Arena arena;
        for (const test::ItemPlacement& p : row.items) arena.item(p);
        PhaseMatch m(arena, test::MatchStartBuilder{}.scenario(row.scenario).build());
        row.change(m.s);
        // Everything a new round must clear is given a non-empty value first, so the checks below
        // cannot pass on values left from loading.
        m.s.clock = 30.0f;
        m.s.restart_timer = 5.5f;
        m.s.banner = {1, 0x200002D};
        m.s.pending_blasts.push_back({});
        m.s.scores[4].last_killer = 2;
        m.s.scores[4].last_attacker = 3;
        const std::uint64_t draws = m.rng.draws;
        m.s.new_round(m.rng);
        EXPECT_EQ(m.s.removed_items, row.removed);
        EXPECT_EQ(m.rng.draws, draws + row.draws);
        EXPECT_EQ(m.s.clock, 0.0f);
        EXPECT_EQ(m.s.restart_timer, 0.0f);
        EXPECT_EQ(m.s.banner.shown, 0u);
        EXPECT_TRUE(m.s.pending_blasts.empty());
        // The reset value is -1 because 0 is a valid slot number.
        EXPECT_EQ(m.s.scores[4].last_killer, -1);
        EXPECT_EQ(m.s.scores[4].last_attacker, -1);
    }
}

}  // namespace
}  // namespace gw::mp
