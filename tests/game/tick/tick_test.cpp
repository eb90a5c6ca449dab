// The guard tick's frame: its scopes in order with the generator's draw count
// at each, which control-list entries give a guard its turn, the pause wrap of
// `run_tick`, and the golden state of 600 ticks.
#include "game/tick/tick.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/profiler.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using Mark = TickTrace::Mark;

std::vector<std::string> scope_lines(const TickTrace& trace) {
    std::vector<std::string> out;
    for (const Mark& m : trace.marks) out.push_back(fmt::format("{} {}", m.open ? "+" : "-", m.scope));
    return out;
}

// The scopes before the control-list loop, and after it, as every tick opens them.
const std::vector<std::string> HEAD = {
    "+ drones.tick (total)",  "+ drones: shared passes",     "+ phase: bullets",        "- phase: bullets",
    "+ phase: world objects", "- phase: world objects",      "- drones: shared passes", "+ drones: Trigger_Calc",
    "- drones: Trigger_Calc", "+ drones: scripts head",      "- drones: scripts head",  "+ phase: pickups",
    "- phase: pickups",       "+ drones: control-list loop",
};
const std::vector<std::string> TAIL = {
    "- drones: control-list loop", "+ drones: set_dynamic parts", "- drones: set_dynamic parts",
    "+ drones: set_dynamic",       "- drones: set_dynamic",       "+ phase: sound batch",
    "- phase: sound batch",        "- drones.tick (total)",
};
const std::vector<std::string> GUARD_TURN = {
    "+ drone: drawn gate",        "- drone: drawn gate",           "+ drone: clones + misc",
    "- drone: clones + misc",     "+ drone: UPDATE msg (AI)",      "- drone: UPDATE msg (AI)",
    "+ drone: handle_firing",     "- drone: handle_firing",        "+ drone: update_anim",
    "- drone: update_anim",       "+ drone: anim events + sounds", "- drone: anim events + sounds",
    "+ drone: collision_handler", "- drone: collision_handler",
};

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(DronesTick, RunsEveryScopeInOrderOnAnEmptyLevel) {
    auto level = test::empty_level_refs();
    TickTrace trace;
    level->refs.trace = &trace;
    Drones d;
    d.rng = Rng::for_level(0);
    d.tick(level->refs, level->view, nullptr);
    EXPECT_EQ(scope_lines(trace), joined({HEAD, TAIL}));
    for (const Mark& m : trace.marks) EXPECT_EQ(m.draws, 0u) << m.scope;
    EXPECT_EQ(d.frame, 1u);
    EXPECT_EQ(d.frame_counter, 1u);
}

TEST(DifficultyFactor, IsOneOnTheEasiestWordOnly) {
    const float want[] = {1.0f, 2.0f, 2.0f, 2.0f};
    for (std::uint32_t word = 1; word <= 4; ++word) EXPECT_EQ(difficulty_factor(word), want[word - 1]) << word;
}

// A switch trigger (key 10) and three guards (keys 1 to 3): guard 1 is out of
// play and guard 2 was spawned by this very tick, so only guard 0 takes a turn.
Drones mixed_control_list() {
    Drones d;
    d.guards = test::guard_line(3);
    d.guards[1].in_play = 0;
    d.guards[2].spawn_tick = 1;  // the tick about to run
    script::Trigger trigger;
    trigger.type = script::TRIGGER_SWITCH;
    trigger.placement_index = 10;
    d.triggers.push_back(trigger);
    return d;
}

TEST(DronesTick, GivesATurnOnlyToGuardsInPlayThatWereNotSpawnedThisTick) {
    auto level = test::empty_level_refs();
    TickTrace trace;
    level->refs.trace = &trace;
    Drones d = mixed_control_list();
    d.tick(level->refs, level->view, nullptr);
    EXPECT_EQ(d.control_list, (std::vector<ControlEntry>{{10, 1, 0}, test::guard_entry(2), test::guard_entry(0)}));
    EXPECT_EQ(scope_lines(trace), joined({HEAD, {"+ ctl: kind 1", "- ctl: kind 1"}, GUARD_TURN, TAIL}));

    // The next tick the spawned guard takes its turn too.
    trace.marks.clear();
    d.tick(level->refs, level->view, nullptr);
    EXPECT_EQ(scope_lines(trace), joined({HEAD, {"+ ctl: kind 1", "- ctl: kind 1"}, GUARD_TURN, GUARD_TURN, TAIL}));
}

TEST(DronesTick, SkipsEveryGuardWhileTheAiIsOffButRunsTheRest) {
    auto level = test::empty_level_refs();
    TickTrace trace;
    level->refs.trace = &trace;
    Drones d = mixed_control_list();
    d.guards[2].spawn_tick = 0;
    d.ai_active = 0;
    d.tick(level->refs, level->view, nullptr);
    EXPECT_EQ(scope_lines(trace), joined({HEAD, {"+ ctl: kind 1", "- ctl: kind 1"}, TAIL}));
    EXPECT_EQ(d.frame, 1u);
}

TEST(DronesRunTick, KeepsGuardsStillForAPausedCallOnly) {
    auto level = test::empty_level_refs();
    TickTrace trace;
    level->refs.trace = &trace;
    struct Row {
        const char* name;
        std::uint8_t paused, ai_active;
        bool guard_turns;
        std::uint8_t ai_after;
    };
    const Row rows[] = {
        {"running", 0, 1, true, 1},
        {"paused", 1, 1, false, 1},
        {"paused with the AI off", 1, 0, false, 0},
        {"AI off", 0, 0, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drones d;
        d.guards = test::guard_line(1);
        d.control_list = {test::guard_entry(0)};
        d.paused = row.paused;
        d.ai_active = row.ai_active;
        trace.marks.clear();
        d.run_tick(level->refs, level->view, nullptr);
        const std::vector<std::string> lines = scope_lines(trace);
        EXPECT_EQ(std::ranges::count(lines, "+ drone: drawn gate"), row.guard_turns ? 1 : 0);
        EXPECT_EQ(d.ai_active, row.ai_after);
        EXPECT_EQ(d.paused_tick, 0);
        EXPECT_EQ(d.frame, 1u);
    }
}

// The guards learn their allies from the tick: the shown guards in the order
// the control list updates them (a spawned guard first, then larger
// placements), each with its `seen` byte; guards out of play are never
// updated and hidden ones are not listed.
TEST(DronesRunTick, EveryGuardTakesTheShownGuardsInUpdateOrderAsItsAllies) {
    auto level = test::empty_level_refs();
    Drones d;
    d.guards = test::guard_line(5);
    d.guards[1].seen = 1;
    d.guards[2].spawn_order = 3;  // spawned: updated before every placed guard
    d.guards[3].awake = 0;        // in play but hidden
    d.guards[4].in_play = 0;
    for (std::size_t i = 0; i < d.guards.size(); ++i) d.guards[i].id = i;
    d.run_tick(level->refs, level->view, nullptr);
    EXPECT_EQ(d.update_order, (std::vector<std::uint64_t>{2, 3, 1, 0}));
    ASSERT_EQ(d.shown_in_order.size(), 3u);
    const std::uint64_t ids[] = {2, 1, 0};
    const std::uint8_t flags[] = {0, 1, 0};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d.shown_in_order[k].id, ids[k]);
        EXPECT_EQ(d.shown_in_order[k].flags, flags[k]);
    }
    for (const std::size_t i : {0u, 1u, 2u}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(d.guards[i].allies.size(), 3u);
        for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(d.guards[i].allies[k].id, ids[k]);
    }
    EXPECT_TRUE(d.guards[4].allies.empty()) << "a guard out of play takes no turn";
}

Drones golden_level() {
    Drones d;
    d.rng = Rng::for_level(0x7000001);
    d.guards = test::guard_line(3);
    d.control_list = {test::guard_entry(0), test::guard_entry(1), test::guard_entry(2)};
    return d;
}

// Run again by CTest with GW_PROFILE and with GW_AILOG set: the switches must
// not move the state.
TEST(DronesTickGolden, SixHundredTicksOfThreeGuards) {
    auto level = test::empty_level_refs();
    Drones d = golden_level();
    const Rng start = d.rng;
    for (int i = 0; i < 600; ++i) d.tick(level->refs, level->view, nullptr);
    EXPECT_EQ(d.frame, 600u);
    // The frame itself draws nothing; the calm guards' state code (their
    // fidgets and random timers) makes these draws.
    EXPECT_EQ(d.rng.draws - start.draws, 12u);
    EXPECT_EQ(test::hash_tick_state(d), 0x20BA62EA9FDFF111u);
    if (profile_on()) {
        // One call of the tick's total scope per tick, each guard scope once per guard and tick.
        const std::vector<ProfEntry> entries = ProfTable::global().entries();
        auto calls = [&entries](std::string_view name) {
            const auto it = std::ranges::find(entries, name, &ProfEntry::name);
            return it == entries.end() ? 0u : it->calls;
        };
        EXPECT_EQ(calls("drones.tick (total)"), 600u);
        EXPECT_EQ(calls("drone: collision_handler"), 1800u);
    }
}

}  // namespace
}  // namespace gw::ai
