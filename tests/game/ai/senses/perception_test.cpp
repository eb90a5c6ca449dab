/*
 * Checks how a guard turns what it perceives into a decision: how long it must see a target,
 * whether it attacks, whether it is alerted, and what it does while watching in state 0x31. Most
 * tests build a fresh fixture, set a few guard fields, call one function and read the result from
 * the guard itself, where requests for speech, events and state changes are left. The number of
 * random draws is checked as well, because an extra or missing draw would shift every later result
 * from the same generator.
 */
#include "game/ai/senses/perception.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/switches.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/guard_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// The refs member points at other members of the same object, so a copy would still point into the
// original: use a fixture where it was built. The 200 speech lines cover the highest line index
// expected below, 146.
struct PerceptionFixture {
    DroneTypes types = test::plain_property_types();
    DroneAnimTables tables = test::AnimTablesBuilder{}.build();
    std::vector<SpeechLine> lines;
    TickRefs refs;
    Rng rng = Rng::for_level(0);
    Drone g;

    PerceptionFixture() {
        for (std::uint32_t i = 0; i < 200; ++i) lines.push_back(test::speech_line(1000 + i, 0x6000999));
        refs.drone_types = &types;
        refs.anim_tables = &tables;
        refs.speech_lines = &lines;
        refs.level_id = 0x7000001;
        g.team = 1;
        g.held_weapon = 5;
    }
};

// Captures what is logged in one scope.
struct AiLog {
    // Each AiLog needs exactly one take() call, because the capture starts here and only
    // GetCapturedStderr ends it.
    AiLog() { testing::internal::CaptureStderr(); }
    std::string take() { return testing::internal::GetCapturedStderr(); }
};

TEST(ReactionTime, ShortensWithAlertAndSkillOnTheFiveLevels) {
    struct Row {
        std::uint32_t level;
        float alert;
        std::uint8_t skill, zero;
        std::uint32_t ticks;
    };
    // On the five levels the results fit 60 * (1 - alert) * (1 - skill / 200) - 1, held at 0 or
    // above. Skill 50 at alert 0 gives 60 * 0.75 - 1 = 44, and alert -1 gives 120 - 1 = 119. The
    // zero flag forces 0 there. Other levels give a flat 10, whatever the alert, skill or flag.
    const Row rows[] = {
        {0x7000002, 0.0f, 0, 0, 59},   {0x7000003, 0.0f, 50, 0, 44},  {0x7000005, 0.0f, 100, 0, 29},
        {0x7000009, 0.0f, 150, 0, 14}, {0x700000A, 0.0f, 200, 0, 0},  {0x7000002, 0.0f, 255, 0, 0},
        {0x7000002, 1.0f, 0, 0, 0},    {0x7000002, 0.5f, 0, 0, 29},   {0x7000002, 0.0f, 0, 1, 0},
        {0x7000001, 1.0f, 0, 0, 10},   {0x7000004, 0.0f, 200, 1, 10}, {0x7000002, -1.0f, 0, 0, 119},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.level << " " << row.alert << " " << int{row.skill});
        Drone g;
        g.alert = row.alert;
        g.reaction_skill = row.skill;
        g.reaction_zero = row.zero;
        EXPECT_EQ(reaction_time(g, row.level), row.ticks);
    }
}

// Converting NaN to an integer is undefined in C++, so the result for such an alert is pinned down
// here.
TEST(ReactionTime, ANaNAlertGivesZero) {
    Drone g;
    g.alert = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(reaction_time(g, 0x7000002), 0u);
    EXPECT_EQ(reaction_time(g, 0x7000001), 10u);
}

TEST(LookForOpponent, AttacksOnlyWhenEveryGateOpens) {
    struct Row {
        const char* name;
        void (*setup)(Drone&, PerceptionFixture&);
        bool attack;
    };
    // Opens every gate with little to spare, and each row then changes what it tests. The
    // fixture's level 0x7000001 has a reaction time of 10, so 10 seen ticks just pass and 9 fail.
    // Alert must be above 0.5, unless property 81 is set.
    const auto base = [](Drone& g, PerceptionFixture&) {
        g.player_los = 1;
        g.seen_ticks = 10;
        g.alert = 0.7f;
        test::set_property(g, 60);
    };
    const Row rows[] = {
        {"all gates open", [](Drone&, PerceptionFixture&) {}, true},
        {"no sight", [](Drone& g, PerceptionFixture&) { g.player_los = 0; }, false},
        {"reaction not reached", [](Drone& g, PerceptionFixture&) { g.seen_ticks = 9; }, false},
        {"without property 60", [](Drone& g, PerceptionFixture&) { g.bit_words = {}; }, false},
        {"alert 0.5", [](Drone& g, PerceptionFixture&) { g.alert = 0.5f; }, false},
        {"alert 0.5 with property 81",
         [](Drone& g, PerceptionFixture&) {
             g.alert = 0.5f;
             test::set_property(g, 81);
         },
         true},
        {"running to a point", [](Drone& g, PerceptionFixture&) { g.point_run = 1; }, false},
        {"holding", [](Drone& g, PerceptionFixture&) { g.status_flags = 0x20; }, false},
        {"type 7 in state 0x63",
         [](Drone& g, PerceptionFixture&) {
             g.drone_type = 7;
             g.state = 0x63;
         },
         false},
        {"type 14 in state 0x85 with property 87",
         [](Drone& g, PerceptionFixture&) {
             g.drone_type = 14;
             g.state = 0x85;
             test::set_property(g, 87);
         },
         true},
        {"state 3 fully alert",
         [](Drone& g, PerceptionFixture&) {
             g.state = 3;
             // Full alert passes the alert gate, so the refusal comes from the state.
             g.alert = 1.0f;
         },
         false},
        {"team 3 elsewhere", [](Drone& g, PerceptionFixture&) { g.team = 3; }, false},
        {"team 3 on level 9",
         [](Drone& g, PerceptionFixture& f) {
             g.team = 3;
             f.refs.level_id = 0x7000009;
             // The flat 10 ticks do not apply on this level. At alert 0.7 and skill 0 the guard
             // would need about 17 ticks and has 10; at alert 1 it needs 0.
             g.alert = 1.0f;
         },
         true},
        {"team 2 without opponent", [](Drone& g, PerceptionFixture&) { g.team = 2; }, false},
        {"team 2 seeing its opponent",
         [](Drone& g, PerceptionFixture&) {
             // Team 2 is judged by its opponent fields, so the sight of the player set up in base
             // does not open the gate for it.
             g.team = 2;
             g.opponent = 4;
             g.opponent_los = 1;
         },
         true},
        {"team 2 unarmed",
         [](Drone& g, PerceptionFixture&) {
             g.team = 2;
             g.opponent = 4;
             g.opponent_los = 1;
             g.held_weapon = 71;
         },
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PerceptionFixture f;
        base(f.g, f);
        row.setup(f.g, f);
        EXPECT_EQ(look_for_opponent(f.g, f.refs), row.attack);
        EXPECT_EQ(f.g.engaged, row.attack ? 1 : 0);
        EXPECT_EQ(f.g.engaged_seen, row.attack ? 1 : 0);
    }
}

TEST(LookForOpponent, SetsEngagedOnlyOnce) {
    PerceptionFixture f;
    f.g.player_los = 1;
    f.g.seen_ticks = 10;
    f.g.alert = 1.0f;
    test::set_property(f.g, 60);
    ASSERT_TRUE(look_for_opponent(f.g, f.refs));
    // Both fields are written only when engaged goes from 0 to 1, so the second call still answers
    // true but does not set this one again.
    f.g.engaged_seen = 0;  // cleared elsewhere: a second answer leaves it
    ASSERT_TRUE(look_for_opponent(f.g, f.refs));
    EXPECT_EQ(f.g.engaged, 1);
    EXPECT_EQ(f.g.engaged_seen, 0);
}

// Its own suite: the log switch is read once per process, so it is set before
// anything in this program reads it (each suite runs as its own process).
TEST(LookForOpponentLog, LogsItsDecisionWhenTheAiLogIsOn) {
    ::setenv("GW_AILOG", "1", 1);
    // Skips instead of failing, because once the switch has been read as off, setting the variable
    // cannot turn logging on.
    if (!ailog_on()) GTEST_SKIP() << "GW_AILOG was read before this suite ran";
    PerceptionFixture f;
    f.g.id = 7;
    f.g.team = 2;
    std::string text;
    {
        AiLog log;
        look_for_opponent(f.g, f.refs);
        // The same refusal is logged again on a repeated call, so the expected text holds that
        // line twice.
        look_for_opponent(f.g, f.refs);
        f.g.opponent = 3;
        f.g.seen = 1;
        look_for_opponent(f.g, f.refs);
        f.g.team = 1;
        f.g.state = 3;
        f.g.alert = 1.0f;
        look_for_opponent(f.g, f.refs);
        // Leaving state 3 lets the remaining gates be reached. The 12 seen ticks are past the 10
        // needed on this level and appear as hold=12.
        f.g.state = 4;
        f.g.player_los = 1;
        f.g.seen_ticks = 12;
        test::set_property(f.g, 60);
        look_for_opponent(f.g, f.refs);
        f.g.team = 3;
        look_for_opponent(f.g, f.refs);
        text = log.take();
    }
    ::unsetenv("GW_AILOG");
    // The property numbers in the log are hexadecimal: prop_3c is property 60 and prop_51 is
    // property 81.
    EXPECT_EQ(text,
              "[ailog] guard 7 look_for_opponent: team 2 — no drone opponent\n"
              "[ailog] guard 7 look_for_opponent: team 2 — no drone opponent\n"
              "[ailog] guard 7 look_for_opponent: team 2 opp Some(3) los 0 seen 1 -> none\n"
              "[ailog] guard 7 look_for_opponent: state 3 at alert 1.00 — the script is not interrupted\n"
              "[ailog] guard 7 look_for_opponent: sight_now=true los=1 hold=12 prop_3c=true alert=1.00 "
              "prop_51=false -> ATTACK\n"
              "[ailog] guard 7 look_for_opponent: team 3 — no player opponent\n");
}

TEST(Alerted, NeedsPropertySixtySightAndAnArmedPlayer) {
    const DroneTypes types = test::plain_property_types();
    struct Row {
        std::uint32_t level;
        std::uint16_t voice;
        bool prop, seen, armed, alerted;
    };
    // Voice 13 blocks the alert on level 0x7000001 even with everything else in place, while on
    // 0x7000009 a guard with that voice is alerted by an unarmed player.
    const Row rows[] = {
        {0x7000001, 1, true, true, true, true},   {0x7000001, 1, true, true, false, false},
        {0x7000001, 13, true, true, true, false}, {0x7000001, 1, false, true, true, false},
        {0x7000009, 13, true, true, false, true}, {0x700000A, 1, true, false, true, false},
    };
    for (const Row& row : rows) {
        Drone g;
        g.voice = row.voice;
        g.seen = row.seen;
        g.player_armed = row.armed;
        if (row.prop) test::set_property(g, 60);
        EXPECT_EQ(alerted(g, types, row.level), row.alerted);
    }
}

TEST(WatchState, DrawsWhereTheStateSaysAndCyclesItsIdles) {
    PerceptionFixture f;
    f.g.state = 0x31;
    // The answer is 2 when the state passed in is not the watcher's own, 1 when the message is
    // handled and 0 when it is left alone, as with ScriptCue at the end.
    EXPECT_EQ(drone_state_watch(f.g, f.refs, f.rng, 100, 0x30, DroneMsg::Update), 2);
    EXPECT_EQ(drone_state_watch(f.g, f.refs, f.rng, 100, 0x31, DroneMsg::Enter), 1);
    EXPECT_EQ(f.rng.draws, 1u);
    EXPECT_EQ(f.g.sight_enabled, 1);
    EXPECT_EQ(f.g.after_arrival_state, 0x56);
    EXPECT_EQ(f.g.state_entry.set, 1u);
    EXPECT_EQ(f.g.state_entry.tick, 100u);
    EXPECT_EQ(f.g.idle_applied, 4);
    ASSERT_TRUE(f.g.state_timer.has_value());
    // The one draw on entry picks a whole number of seconds from 0 to 24, at 60 ticks each, added
    // to the entry tick.
    EXPECT_EQ((*f.g.state_timer - 100) % 60, 0u);
    EXPECT_LT(*f.g.state_timer, 100u + 25 * 60);

    // Three animations take turns, and the fourth step shows the wrap. The cycle starts at 0x25
    // because Enter comes first; without it the first is 0x24, as the dispatch test shows. Every
    // step draws once and sets the timer at least 300 ticks ahead.
    const std::uint16_t cycle[] = {0x25, 0x26, 0x24, 0x25};
    for (const std::uint16_t anim : cycle) {
        EXPECT_EQ(drone_state_watch(f.g, f.refs, f.rng, 200, 0x31, DroneMsg::StateTimer), 1);
        EXPECT_EQ(f.g.idle_anim, anim);
        EXPECT_GE(*f.g.state_timer, 500u);
    }
    EXPECT_EQ(f.rng.draws, 5u);

    // Mode 2 says a line once, when the guard has lines; mode 3 every update.
    struct Row {
        std::uint8_t mode, line_set, applied;
        std::uint64_t draws;
    };
    // An applied value of 4, which Enter also leaves, matches no mode, so the mode counts as new.
    // In mode 2 that allows one line; an applied value of 2 means it was already said, and line
    // set 0xFF means the guard has none.
    const Row rows[] = {{0, 0, 4, 0}, {1, 0, 4, 0}, {2, 0, 4, 1}, {2, 0xFF, 4, 0}, {2, 0, 2, 0}, {3, 0, 4, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.mode});
        PerceptionFixture m;
        m.g.idle_mode = row.mode;
        m.g.line_set = row.line_set;
        m.g.idle_applied = row.applied;
        m.g.idle_heading = 0.5f;
        m.g.angle_to_player = 1.5f;
        EXPECT_EQ(drone_state_watch(m.g, m.refs, m.rng, 10, 0x31, DroneMsg::Update), 1);
        EXPECT_EQ(m.rng.draws, row.draws);
        EXPECT_EQ(m.g.speech_requests.size(), row.draws);
        if (row.mode < 3) {
            // Mode 0 holds the idle heading, while modes 1 and 2 turn to the player, even in the
            // rows where no line is said.
            EXPECT_EQ(m.g.facing_goal, row.mode == 0 ? 0.5f : 1.5f);
        }
        if (row.mode == 2 && row.draws == 1) {
            const std::uint64_t line = m.g.speech_requests[0].line;
            EXPECT_TRUE(line == 79 || line == 80) << line;
        }
        if (row.mode == 3) {
            EXPECT_GE(m.g.speech_requests[0].line, 143u);
            EXPECT_LE(m.g.speech_requests[0].line, 146u);
            EXPECT_EQ(m.g.pending_mission_event->event, 0x04000033u);
            EXPECT_EQ(m.g.pending_mission_event->channel, 99);
            EXPECT_EQ(m.g.state_request, 0x56);
            // A second update draws again, which separates mode 3 from the single line of mode 2.
            EXPECT_EQ(drone_state_watch(m.g, m.refs, m.rng, 11, 0x31, DroneMsg::Update), 1);
            EXPECT_EQ(m.rng.draws, 2u);
        }
    }
    EXPECT_EQ(drone_state_watch(f.g, f.refs, f.rng, 10, 0x31, DroneMsg::Exit), 1);
    EXPECT_EQ(drone_state_watch(f.g, f.refs, f.rng, 10, 0x31, DroneMsg::ScriptCue), 0);
}

TEST(WatchState, AnAlertedGuardPostsItsAlarmOnceAndLeaves) {
    PerceptionFixture f;
    f.g.state = 0x31;
    f.g.seen = 1;
    f.g.player_armed = 1;
    f.g.pos = {1, 2, 3};
    // Together with seen and player_armed above, property 60 makes the guard alerted on this
    // level.
    test::set_property(f.g, 60);
    test::set_property(f.g, 51);
    EXPECT_EQ(drone_state_watch(f.g, f.refs, f.rng, 10, 0x31, DroneMsg::Update), 1);
    EXPECT_EQ(f.g.engaged_seen, 1);
    EXPECT_EQ(f.g.status_flags & 1u, 1u);
    ASSERT_TRUE(f.g.pending_event.has_value());
    EXPECT_EQ(f.g.pending_event->kind, 17);
    EXPECT_EQ(f.g.pending_event->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(f.g.state_request, 0x56);
    // Emptied by hand so that a second post would show; the guard is still alerted, yet the next
    // update leaves it empty.
    f.g.pending_event.reset();
    drone_state_watch(f.g, f.refs, f.rng, 11, 0x31, DroneMsg::Update);
    EXPECT_FALSE(f.g.pending_event.has_value());
    EXPECT_EQ(f.rng.draws, 0u);
}

}  // namespace
}  // namespace gw::ai

namespace gw::ai {
namespace {

TEST(WatchStateDispatch, TheGuardsTableRoutesState31ToTheWatcher) {
    PerceptionFixture f;
    f.g.state = 0x31;
    f.g.started = 1;
    f.refs.drone_types = &f.types;
    // Going through the production table instead of calling the watcher directly makes this fail
    // if state 0x31 is routed elsewhere; the draw and the animation are the watcher's own marks.
    dispatch_message(f.g, production_state_handlers(), f.refs, f.rng, 50, DroneMsg::StateTimer);
    EXPECT_EQ(f.rng.draws, 1u);
    EXPECT_EQ(f.g.idle_anim, 0x24);  // a fresh guard cycles from idle index 0
}

}  // namespace
}  // namespace gw::ai
