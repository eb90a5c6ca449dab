#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "core/switches.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/route.hpp"
#include "game/ai/voice.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/nav/kit_nav.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// The level of the run: animation tables in which every state's animation
// leads on to its state's own, speech lines, and one row of flagged nodes
// with a wall across it.
struct RunLevel {
    DroneAnimTables tables;
    DroneTypes types = test::plain_property_types();
    std::vector<SpeechLine> lines;
    world::SequenceTables records;
    world::AnimationTable blocks;
    // A wall across the middle of the row keeps the walkers off the straight
    // line, so they walk the row's nodes.
    test::KitNav nav = test::kit_nav(
        {test::row_path(12, {0, 0, 0}, {0, 0x10000, 0x20, 0x04, 0x04, 0x80000, 0, 0x20000, 0x20, 0x40000, 0, 0}),
         test::wall_path({5.5f, -0.4f, -3.0f}, {5.5f, -0.4f, 3.0f})});

    RunLevel() {
        test::AnimTablesBuilder b;
        // Animation 0x100 + s plays state s. A request from state 0 goes
        // straight there (holding for its blend frames); from any other state
        // it passes through animation 0x30 of state 0x5F first.
        for (std::uint16_t s = 1; s < 0x60; ++s) {
            const auto anim = static_cast<std::uint16_t>(0x100 + s);
            b.anim(anim,
                   {.flags = (s % 3 == 0 ? 0x1u : 0x100u) | (s % 5 == 0 ? 0x2u : 0u),
                    .state = s,
                    .kind = static_cast<std::uint8_t>(s % 4)},
                   {{0, static_cast<std::uint16_t>(s)}});
            b.transition(
                0,
                {.event = static_cast<std::uint8_t>(s), .variants = 0, .anim_set = anim, .param = 4, .param_flag = 1});
            if (s != 0x5F) b.transition(s, {.event = 0, .variants = 0, .anim_set = 0x30, .param = 2, .param_flag = 0});
        }
        b.anim(0x30, {.state = 0x5F, .kind = 1, .rate = 0.5f}, {{0, 0x30}});
        tables = b.build();
        for (std::uint16_t s = 1; s < 0x60; ++s) tables.states[s].anim_set = static_cast<std::uint16_t>(0x100 + s);
        for (std::uint32_t i = 0; i < 300; ++i) lines.push_back(test::speech_line(2000 + i, 0x6000999, 30));
        lines[84] = test::speech_line(2084);
        lines[86] = test::speech_line(2086);
    }

    void wire(TickRefs& refs) {
        refs.anim_tables = &tables;
        refs.drone_types = &types;
        refs.speech_lines = &lines;
        refs.anim_records = &records;
        refs.channel_blocks = &blocks;
        refs.nav = &nav.graph();
        refs.setup = nav.setup.get();
        refs.level_id = 0x7000007;
    }
};

std::uint8_t watch_state_handler(Drone& g, test::GuardHarness& h, DroneMsg m) {
    if (m == DroneMsg::Update && h.now == 100) {
        g.seen = 1;
        g.player_armed = 1;
    }
    if (m == DroneMsg::Update && h.now % 30 == 15 && g.state == 0x31)
        g.idle_mode = static_cast<std::uint8_t>((g.idle_mode + 1) % 3);
    if (g.state == 0x31) return drone_state_watch(g, h.refs, h.rng, h.now, g.state, m);
    if (m == DroneMsg::Update && h.now % 20 == 0) {
        idle_bark(g, h.refs, h.rng);
        alert_bark(g, h.rng, h.now);
        look_for_opponent(g, h.refs);
    }
    return 1;
}

std::uint8_t walker(Drone& g, test::GuardHarness& h, DroneMsg m) {
    if (g.state == 0x20 && m == DroneMsg::Update) {
        walk_to_goal(g, h.refs, 0x21);
        // The body moves 0.1 a tick toward the route's steer point.
        if (g.move_route) test::step_toward(g.pos, g.move_route->steer_point);
    }
    if (g.state != 0x20 && m == DroneMsg::Enter) request_anim_state(g, *h.refs.anim_tables, 0x22, 1, 0, DroneMsg::None);
    if (m == DroneMsg::Update && h.now % 90 == 0) level_bark(g, h.refs, h.rng);
    return 1;
}

std::uint8_t talker(Drone& g, test::GuardHarness& h, DroneMsg m) {
    if (m == DroneMsg::Update) civilian_chatter(g, h.refs, h.rng, h.now);
    if (m == DroneMsg::Update && h.now % 200 == 199) pain_cry(g, h.refs, h.rng, h.now);
    return 1;
}

struct RunResult {
    std::uint64_t draws;
    std::uint64_t hash;
    std::size_t spoken, changes;
};

RunResult run_600() {
    RunLevel level;
    test::GuardHarness h;
    level.wire(h.refs);

    Drone w;
    w.state = 0x31;
    w.drawn = 1;
    w.health = 5.0f;
    w.voice = 3;
    w.line_set = 0;
    w.idle_mode = 0;
    w.idle_heading = 0.75f;
    w.pos = {0, 0.6f, 5};
    test::set_property(w, 60);
    test::set_property(w, 51);
    test::set_property(w, 76);
    h.add(w, watch_state_handler);

    for (int k = 0; k < 2; ++k) {
        Drone g;
        g.state = 0x20;
        g.drawn = 1;
        g.health = 5.0f;
        g.voice = 2;
        g.pos = {0.0f, 0.6f, 0.0f + 0.1f * static_cast<float>(k)};
        g.goal = Vec3{11.0f - static_cast<float>(k), 0, 0};
        g.goal_radius = 1.0f;
        g.after_arrival_state = static_cast<std::uint8_t>(0x40 + k);
        g.keep_pair_mark = static_cast<std::uint8_t>(k);
        g.link_use = {std::vector<std::uint16_t>(11, 0)};
        g.weapon_class = static_cast<std::uint16_t>(3 + k);
        h.add(g, walker);
    }

    Drone t;
    t.state = 0x10;
    t.drawn = 1;
    t.health = 5.0f;
    t.voice = 18;
    t.talk_count = 3;  // from the fourth line, so that the run sees plain and lip-animated lines
    t.pos = {3, 0.6f, 3};
    t.player_pos = {3, 0.6f, 4};
    test::set_property(t, 76);
    h.add(t, talker);

    for (int i = 0; i < 600; ++i) h.tick();
    return {h.rng.draws, h.hash(), h.spoken.size(), h.state_changes.size()};
}

// Frozen from the first run; the sanitizer and optimised builds must agree.
constexpr std::uint64_t GUARD_RUN_DRAWS = 27;
constexpr std::uint64_t GUARD_RUN_HASH = 17270750317121385199u;

TEST(GuardRun, SixHundredTicksGiveTheFrozenDrawsAndHash) {
    const RunResult r = run_600();
    EXPECT_EQ(r.draws, GUARD_RUN_DRAWS);
    EXPECT_EQ(r.hash, GUARD_RUN_HASH);
    EXPECT_EQ(r.spoken, 23u);
    EXPECT_EQ(r.changes, 3u);
}

// Its own suite, so the log switch (read once per process) is on when first read.
TEST(GuardRunSwitched, TheDiagnosticSwitchesChangeNothing) {
    ::setenv("GW_SDLOG", "1", 1);
    ::setenv("GW_PHYS_TRACE", "1", 1);
    ::setenv("GW_AILOG", "1", 1);
    const bool ailog = ailog_on();
    testing::internal::CaptureStderr();
    const RunResult r = run_600();
    const std::string logged = testing::internal::GetCapturedStderr();
    ::unsetenv("GW_SDLOG");
    ::unsetenv("GW_PHYS_TRACE");
    ::unsetenv("GW_AILOG");
    EXPECT_EQ(r.draws, GUARD_RUN_DRAWS);
    EXPECT_EQ(r.hash, GUARD_RUN_HASH);
    if (ailog) {
        EXPECT_NE(logged.find("[ailog]"), std::string::npos);
    }
    EXPECT_NE(logged.find("[phys] danim"), std::string::npos);
}

}  // namespace
}  // namespace gw::ai
