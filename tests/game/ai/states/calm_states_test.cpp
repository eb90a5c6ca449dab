/*
 * Sends numbered messages straight to the calm-state code and checks what each leaves on one
 * guard: a requested state, timers, animation and speech requests, random draws. Nothing here
 * carries a requested state out, so a change shows up in state_request and the next send must name
 * its own state. Fields and the random stream carry over between sends to the same fixture, so the
 * order of sends matters and table tests build a new fixture for each row. Helpers that need no
 * level are called on a bare Drone instead.
 */
#include "game/ai/states/calm_states.hpp"

#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "game/ai/behaviour.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// Tests change level.nav after construction and expect the handlers to see the change, so refs has
// to keep leading into the level held beside it.
struct CalmFixture {
    test::CalmLevel level;
    TickRefs refs;
    Rng rng = Rng::for_level(11);
    Drone g;
    // The listed numbers are the animations the tables can supply. With the empty default, a state
    // that would play one makes no request, as TheVariantIsDrawnOnlyWithTheAnimation shows.
    explicit CalmFixture(std::initializer_list<std::uint16_t> anims = {}) {
        level.tables = test::anim_tables_with(anims);
        level.nav = test::row_graph(12);
        level.rows = test::type_rows({});
        level.wire(refs);
        refs.level_id = 0x7000007;
        // A height of 0.6 puts the guard's floor point at 0, because the code takes 0.6 off the
        // body position when it notes a place to return to.
        g.pos = {0.0f, 0.6f, 0.0f};
        g.health = 10.0f;
    }
    // The answer has three values: true when the state takes the message, false when it leaves it,
    // and nullopt for a state this code does not handle, such as 0x56. Message 1 enters a state, 4
    // is the random timer, 20 a heard sound and 30 an alarm. The guard's own state field is not
    // set here, so a test that needs it sets it first.
    std::optional<bool> send(DroneState s, std::uint8_t m, std::uint32_t now = 100) {
        return calm_state_code(g, refs, rng, now, s, static_cast<DroneMsg>(m));
    }
};

// The rows pin an order of precedence. Dormant beats a script, activation cancels dormancy and
// lets the script decide, type 0x17 beats a script, and a script beats the default of 0x08.
TEST(CalmStart, StateZeroChoosesTheFirstState) {
    struct Row {
        const char* name;
        std::uint8_t dormant, activated, type;
        std::uint32_t script;
        DroneState want;
    };
    const Row rows[] = {
        {"dormant", 1, 0, 3, 0x6000168, 0x01},
        {"woken dormant with a script", 1, 1, 3, 0x6000168, 0x03},
        {"type 0x17", 0, 0, 0x17, 0x6000168, 0x32},
        {"script", 0, 0, 3, 0x60001, 0x03},
        {"default", 0, 0, 4, 0, 0x08},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CalmFixture f;
        f.g.starts_dormant = r.dormant;
        f.g.activated = r.activated;
        f.g.drone_type = r.type;
        f.g.script_id = r.script;
        EXPECT_EQ(f.send(0x00, 1), true);
        EXPECT_EQ(f.g.state_request, r.want);
        // The four rows that start in different states share 0x04 here; the type 4 row alone gets
        // 0x08.
        EXPECT_EQ(f.g.after_arrival_state, r.type == 4 ? 0x08 : r.type == 0x17 ? 0x04 : 0x04);
        EXPECT_EQ(f.send(0x00, 20), false);  // the base state takes no event
    }
}

TEST(CalmStart, DormantGuardWakesOnMessage14OrActivation) {
    CalmFixture f;
    // All three start at 1 so that the zero checks prove that Enter cleared them.
    f.g.awake = 1;
    f.g.sight_enabled = 1;
    f.g.watchful = 1;
    f.send(0x01, 1);
    EXPECT_EQ(f.g.awake, 0);
    EXPECT_EQ(f.g.sight_enabled, 0);
    EXPECT_EQ(f.g.watchful, 0);
    // An update without activation leaves the guard asleep.
    f.send(0x01, 3);
    EXPECT_FALSE(f.g.state_request.has_value());
    EXPECT_EQ(f.send(0x01, 33), false);
    EXPECT_EQ(f.send(0x01, 14), true);
    EXPECT_EQ(f.g.awake, 1);
    EXPECT_EQ(f.g.state_request, 0x04);
    // Activation needs no message 14: the next update wakes the guard. Type 24 is the 0x18 that a
    // script stand also sends to 0x36 instead of 0x04.
    CalmFixture a;
    a.g.activated = 1;
    a.g.drone_type = 24;
    a.send(0x01, 3);
    EXPECT_EQ(a.g.awake, 1);
    EXPECT_EQ(a.g.state_request, 0x36);
}

// A sound is taken in each row, even where it changes nothing. The first row would pass on type,
// alert and distance, so its silence comes from the script. For type 0x12 the alert limit is
// strict: 0.7 stays and 0.71 goes to 0x56.
TEST(ScriptStand, SoundsByScriptTypeAndAlert) {
    struct Row {
        const char* name;
        std::uint32_t script;
        std::uint8_t type;
        float alert;
        float dist;
        std::optional<DroneState> want;
    };
    const Row rows[] = {
        {"deaf script, however alert", 0x6000168, 0x12, 1.0f, 1.0f, std::nullopt},
        {"deaf stand script", 0x60007AC, 3, 1.0f, 1.0f, std::nullopt},
        {"type 0x12 at 0.7", 0x6000100, 0x12, 0.7f, 10.0f, std::nullopt},
        {"type 0x12 at 0.71", 0x6000100, 0x12, 0.71f, 10.0f, 0x56},
        {"type 0x16 beyond 50", 0x6000100, 0x16, 0.9f, 50.5f, std::nullopt},
        {"other type answers as usual", 0x6000100, 3, 0.7f, 10.0f, 0xA2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CalmFixture f;
        f.g.script_id = r.script;
        f.g.drone_type = r.type;
        f.g.alert = r.alert;
        f.g.dist_to_player = r.dist;
        f.g.pos = {1.0f, 2.0f, 3.0f};
        test::set_property(f.g, 31);
        EXPECT_EQ(f.send(0x03, 20), true);
        EXPECT_EQ(f.g.state_request, r.want);
        if (r.want == 0x56) {
            EXPECT_EQ(f.g.return_state, 0x03);
            // The return point is the spot on the floor below the body: a y of 2.0 becomes 1.4.
            EXPECT_EQ(f.g.return_point, (Vec3{1.0f, 2.0f - 0.6f, 3.0f}));
            EXPECT_EQ(f.g.alert_causes, CAUSE_SOUND);
        }
    }
    // Alarms: types 0x09, 0x12 and 0x1E stay; others go to 0x56 without engaging.
    for (const int type : {0x09, 0x12, 0x1E, 0x13}) {
        CalmFixture f;
        f.g.drone_type = static_cast<std::uint8_t>(type);
        EXPECT_EQ(f.send(0x03, 30), true);
        // Types that stay still take the alarm, so the answer is true for them as well and only
        // the request tells them apart.
        EXPECT_EQ(f.g.state_request.has_value(), type == 0x13) << int(type);
        EXPECT_EQ(f.g.engaged, 0);
    }
}

TEST(ScriptStand, EnterPlaysTheScriptAndTheEndGoesOn) {
    CalmFixture f({0x0A});
    f.g.script_id = 0x6000169;
    f.g.voice = 3;
    f.send(0x03, 1, 100);
    EXPECT_EQ(f.g.sight_enabled, 1);
    EXPECT_EQ(f.g.anim_resource, 0x6000169u);
    // Speech falls due 30 ticks after Enter, so entering at 100 gives 130.
    EXPECT_EQ(f.g.speech_at, 130u);
    // The end of a talking script plays 0x0A, then 0x68.
    f.g.anim_present = 1;
    f.send(0x03, 5);
    EXPECT_EQ(f.g.script_id, 0u);
    EXPECT_EQ(f.g.anim_request->then_state, 0x68);
    // The move to 0x68 hangs on the end of the animation. A state request at this point would take
    // the guard away before it had played.
    EXPECT_FALSE(f.g.state_request.has_value());
    // With script 0x6000123 and no animation in the tables, the end of the script requests 0x04
    // directly.
    CalmFixture o;
    o.g.script_id = 0x6000123;
    o.send(0x03, 1);
    o.g.anim_present = 1;
    o.send(0x03, 5);
    EXPECT_EQ(o.g.state_request, 0x04);
    // Type 0x18 does not wait for the script to end: Enter itself requests 0x36.
    CalmFixture t;
    t.g.drone_type = 0x18;
    t.g.script_id = 0x6000123;
    t.send(0x03, 1);
    EXPECT_EQ(t.g.state_request, 0x36);
}

// CTest runs this suite once with GW_AILOG set and once without it.
TEST(AiLog, ScriptStandLinesOnlyWhileTheSwitchIsSet) {
    // The switch as it stands now is compared with the answer ailog_on gives. If they differ,
    // neither expected text would fit, so the test skips instead of failing.
    const bool on = switch_present("GW_AILOG");
    if (on != ailog_on())
        GTEST_SKIP() << "GW_AILOG changed after this process first read it; run this test as the CTest entries "
                        "game.ai_log_on and game.ai_log_off";
    CalmFixture f;
    f.g.id = 3;
    f.g.script_id = 0x6000168;
    // Capture spans just the three sends, and the text is compared whole, so one extra line on
    // stderr from them fails the test.
    testing::internal::CaptureStderr();
    f.send(0x03, 20);
    f.g.script_id = 0x6000100;
    f.g.drone_type = 5;
    f.g.alert = 0.25f;
    f.g.dist_to_player = 12.34f;
    f.g.hearing_gain = 0.5f;
    f.send(0x03, 20);
    f.send(0x03, 30);
    const std::string text = testing::internal::GetCapturedStderr();
    // Mode is the drone type in hex and share is hearing_gain. Distance keeps one decimal, so
    // 12.34 prints as 12.3. The second sound logs its inputs but no state line, as it changes
    // nothing; the alarm logs its reason first and then the change. The old state reads 0x0
    // because send never sets it.
    EXPECT_EQ(text, on ? "[ailog] guard 3 PlayScript SOUND: script 0x6000168 — deaf to gunfire\n"
                         "[ailog] guard 3 PlayScript SOUND: mode 0x5 alert 0.25 dist 12.3 share 0.50 prop1f false "
                         "script 0x6000100\n"
                         "[ailog] guard 3 PlayScript ALARM: mode 0x5 alert 0.25 script 0x6000100\n"
                         "[ailog] guard 3 state 0x0 -> 0x56\n"
                       : "");
}

// Enter arms the timer in all three states. When it fires, each plays an animation that leads back
// to the same state, but 0x07 leaves the timer unset.
TEST(WatchStand, TheRandomTimerReArmsIn04And05Only) {
    for (const DroneState s : {DroneState{0x04}, DroneState{0x05}, DroneState{0x07}}) {
        SCOPED_TRACE(int(s));
        CalmFixture f({0x22, 0x4B, 0x24, 0x21});
        f.g.state = s;
        test::set_property(f.g, 70);
        f.send(s, 1, 100);
        ASSERT_TRUE(f.g.random_timer.has_value());
        // Both are cleared so that what Enter left cannot pass for the work of the timer message.
        f.g.random_timer.reset();
        f.g.anim_request.reset();
        EXPECT_EQ(f.send(s, 4, 200), true);
        EXPECT_EQ(f.g.random_timer.has_value(), s != 0x07);
        EXPECT_TRUE(f.g.anim_request.has_value());
        EXPECT_EQ(f.g.anim_request->then_state, s);
    }
    CalmFixture n;
    EXPECT_EQ(n.send(0x04, 4), false);  // without property 70 the message is not taken
}

TEST(WatchStand, TheVariantIsDrawnOnlyWithTheAnimation) {
    for (const bool has : {false, true}) {
        CalmFixture f(has ? std::initializer_list<std::uint16_t>{0x4B} : std::initializer_list<std::uint16_t>{});
        f.g.state = 0x07;
        test::set_property(f.g, 70);
        // Draws are counted because later random choices read the same stream: a draw made without
        // an animation would shift all that follow.
        const std::uint64_t before = f.rng.draws;
        f.send(0x07, 4);
        EXPECT_EQ(f.rng.draws - before, has ? 1u : 0u);
        EXPECT_EQ(f.g.anim_request.has_value(), has);
    }
}

TEST(WatchStand, EnterJoinsThePathOrClearsProperty29) {
    CalmFixture f({0x24});
    f.g.state = 0x04;
    test::set_property(f.g, 29);
    f.g.pos = {20.0f, 0.6f, 0.0f};  // no node underfoot
    // The path carries the same flag as in the joining case below, so it is the guard's place that
    // makes the join fail. Property 29 is then dropped.
    f.level.nav.paths[0].flags = 8;
    f.send(0x04, 1);
    EXPECT_FALSE(has_bits(f.g, f.level.types, 29));
    EXPECT_EQ(f.g.sight_enabled, 1);
    EXPECT_EQ(f.g.watchful, 1);
    CalmFixture j({0x24});
    j.g.state = 0x04;
    test::set_property(j.g, 29);
    j.level.nav.paths[0].flags = 8;
    j.g.alert = 0.7f;
    j.send(0x04, 1);
    EXPECT_EQ(j.g.state_request, 0x05);  // the later request wins
    EXPECT_TRUE(j.g.patrol_route.has_value());
    // State 0x06 is tested with property 37 and path flag 4, which lead to 0x07. A plain fixture
    // falls back to 0x04.
    CalmFixture c;
    test::set_property(c.g, 37);
    c.level.nav.paths[0].flags = 4;
    c.send(0x06, 1);
    EXPECT_EQ(c.g.state_request, 0x07);
    CalmFixture d;
    d.send(0x06, 1);
    EXPECT_EQ(d.g.state_request, 0x04);
}

// Message 31 is taken even when it does nothing. In 0x04 it has no effect without
// level_event_flag, nor once a fight has started.
TEST(LevelEvent, Message31InTheCalmStates) {
    CalmFixture f;
    EXPECT_EQ(f.send(0x04, 31), true);
    EXPECT_FALSE(f.g.state_request.has_value());
    f.g.level_event_flag = 1;
    f.g.fight_started = 1;
    EXPECT_EQ(f.send(0x04, 31), true);
    EXPECT_FALSE(f.g.state_request.has_value());
    // The flag is not set again, so this send relies on the blocked one having left it pending.
    // Acting on it clears it.
    f.g.fight_started = 0;
    EXPECT_EQ(f.send(0x1B, 31), true);
    EXPECT_EQ(f.g.state_request, 0x56);
    EXPECT_EQ(f.g.level_event_flag, 0);
    EXPECT_EQ(f.g.alert_causes, 0x20000000u);
    // State 0x7E needs no flag: the message alone sends it to 0x56.
    CalmFixture o;
    EXPECT_EQ(o.send(0x7E, 31), true);
    EXPECT_EQ(o.g.state_request, 0x56);
    EXPECT_EQ(o.send(0x56, 31), std::nullopt);
}

// The share column is hearing_gain, and it decides how far a sound takes the guard. In 0x62 a
// share of 0.25 leads to 0x56 but 0.1 just to 0xA2; in 0xA3 the limit is strict, so 0.11 moves on
// and 0.1 does not. State 0x34 ignores the sound yet follows the alarm.
TEST(CalmSounds, OtherStatesAnswerSoundsAndAlarms) {
    struct Row {
        DroneState s;
        std::uint8_t m;
        float share;
        std::optional<DroneState> want;
    };
    const Row rows[] = {
        {0x11, 30, 0.0f, 0x56}, {0x34, 20, 0.0f, std::nullopt}, {0x34, 30, 0.0f, 0x56},         {0x62, 20, 0.25f, 0x56},
        {0x62, 20, 0.1f, 0xA2}, {0xA3, 20, 0.11f, 0xA4},        {0xA3, 20, 0.1f, std::nullopt}, {0xA4, 20, 0.0f, 0x56},
        {0x19, 21, 0.0f, 0x1A}, {0x36, 22, 0.0f, 0xA2},         {0x32, 30, 0.0f, 0x33},         {0x7E, 30, 0.0f, 0x56},
        {0x3D, 21, 0.0f, 0xA2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(fmt::format("{:#x} {}", r.s, r.m));
        CalmFixture f;
        test::set_property(f.g, 31);
        f.g.alert = 0.7f;
        f.g.dist_to_player = 5.0f;
        f.g.hearing_gain = r.share;
        const auto took = f.send(r.s, r.m);
        EXPECT_EQ(f.g.state_request, r.want);
        // A row that wants a state must also have its message taken. Where none is wanted, either
        // answer passes, and nullopt counts as not taken.
        EXPECT_TRUE(took.value_or(false) || !r.want);
    }
    // On this level state 0x19 swallows the sound, even at full alert.
    CalmFixture q;
    q.refs.level_id = 0x7000016;
    test::set_property(q.g, 31);
    q.g.alert = 1.0f;
    EXPECT_EQ(q.send(0x19, 20), true);
    EXPECT_FALSE(q.g.state_request.has_value());
    // The guard will go back to 0x04, not to the 0x36 in which it heard the sound. A script stand,
    // by contrast, notes its own state.
    CalmFixture r;
    r.send(0x36, 20);
    EXPECT_EQ(r.g.return_state, 0x04);
}

// A conversation advances by updates. The first posts message 26, the second speaks the line, and
// phase 2 then holds until partner_speech goes from 1 to 2, which ends the talk and puts the phase
// back to 1.
TEST(Talking, ConversationStepsAndTheEnd) {
    CalmFixture f({0x09});
    f.g.talk_line = 12;
    f.g.state = 0x08;
    f.send(0x08, 1);
    EXPECT_EQ(f.g.anim_request->state, 0x09);
    f.send(0x08, 3);
    EXPECT_EQ(f.g.posted_msg, 26);
    EXPECT_EQ(f.g.talk_phase, 1);
    f.send(0x08, 3);
    ASSERT_EQ(f.g.speech_requests.size(), 1u);
    EXPECT_EQ(f.g.speech_requests[0].line, 12u);
    EXPECT_EQ(f.g.speech_requests[0].flag, 26);
    EXPECT_EQ(f.g.talk_phase, 2);
    f.g.speech_requests.clear();
    f.g.posted_msg.reset();
    f.g.pair.partner_speech = 1;
    f.send(0x08, 3);
    EXPECT_EQ(f.g.talk_phase, 2);
    f.g.pair.partner_speech = 2;
    f.send(0x08, 3);
    EXPECT_EQ(f.g.conversation_ended, 1);
    EXPECT_EQ(f.g.talk_phase, 1);
    f.send(0x08, 5);
    EXPECT_EQ(f.g.timed_events, (std::vector<objects::TimedEvent>{{12, 11, 10}}));
    EXPECT_EQ(f.g.state_request, 0x56);
    CalmFixture n;
    n.send(0x09, 1);
    EXPECT_EQ(n.g.state_request, 0x56);
    // With a line to speak, the same Enter sets a timer of 60 ticks instead: 50 + 60 = 110.
    n.g.talk_line = 4;
    n.g.state_request.reset();
    n.send(0x09, 1, 50);
    EXPECT_EQ(n.g.state_timer, 110u);
}

TEST(CalmSounds, IdleAlertAndVoiceSoundsForAFixedSeed) {
    Drone g;
    g.health = 1.0f;
    g.drone_type = 4;
    Rng rng = Rng::for_level(21);
    // The copy predicts each line, so it must be taken before the first draw and advanced by the
    // same calls in the same order.
    Rng copy = rng;
    type_idle_sound(g, rng);
    ASSERT_EQ(g.speech_requests.size(), 1u);
    EXPECT_EQ(g.speech_requests[0].line, 41 + copy.below_int(6));
    EXPECT_EQ(g.speech_requests[0].flag, 0);
    g.drone_type = 5;
    type_idle_sound(g, rng);
    copy.step();
    // Two bits of the stepped generator pick one of four lines, 47 to 50; bits of 2, for example,
    // give 49.
    EXPECT_EQ(g.speech_requests[1].line, 47 + ((copy.b >> 14) & 3u));
    g.drone_type = 6;
    type_idle_sound(g, rng);
    // Type 6 adds no draw: the two counted belong to types 4 and 5.
    EXPECT_EQ(rng.draws, 2u);
    g.speech_requests.clear();
    // The voice flag gates the alert sound; the level adds one draw and line 159..161.
    alert_sound(g, rng, 0x7000009);
    EXPECT_TRUE(g.speech_requests.empty());
    g.voice_flag = 1;
    alert_sound(g, rng, 0x7000009);
    ASSERT_EQ(g.speech_requests.size(), 2u);
    EXPECT_EQ(g.speech_requests[0].line, 159 + copy.below_int(3));
    EXPECT_EQ(g.speech_requests[1].line, 72u);
    alert_sound(g, rng, 0x7000007);
    EXPECT_EQ(g.speech_requests.size(), 3u);
    EXPECT_EQ(rng.draws, 3u);
    g.voice = 1;
    voice1_sound(g, 1);
    EXPECT_EQ(g.speech_requests.size(), 3u);
    voice1_sound(g, 0);
    EXPECT_EQ(g.speech_requests.back().line, 38u);
}

TEST(CalmRoutines, ChangeBackMarkersAndPlayerInFront) {
    Drone g;
    EXPECT_EQ(change_back(g), 0);
    // With no base type recorded, the guard becomes type 25 and goes to 0x56, and its saved bits
    // come back. A guard with a base type, like h below, regains that type and its converted
    // state.
    g.converted_state = 0x12;
    g.drone_type = 2;
    g.saved_bits = std::array<std::uint32_t, 3>{1, 2, 3};
    EXPECT_EQ(change_back(g), 0x56);
    EXPECT_EQ(g.drone_type, 25);
    EXPECT_EQ(g.stay, 1);
    EXPECT_EQ(g.bit_words, (std::array<std::uint32_t, 3>{1, 2, 3}));
    EXPECT_EQ(g.bits_swapped, 1);
    Drone h;
    h.converted_state = 0x12;
    h.base_type = 7;
    h.drone_type = 2;
    EXPECT_EQ(change_back(h), 0x12);
    EXPECT_EQ(h.drone_type, 7);

    Drone m;
    EXPECT_EQ(nearest_marker_kind(m), 0);
    // The distances are 3, 2 and 2. On the tie the marker listed first wins, giving kind 5.
    m.markers = {{{3, 0, 0}, 4}, {{0, 0, 2}, 5}, {{-2, 0, 0}, 6}};
    EXPECT_EQ(nearest_marker_kind(m), 5);

    Drone p;
    p.facing = 0.0f;  // facing +z
    p.player_pos = {0.0f, 0.0f, 2.9f};
    EXPECT_TRUE(player_in_front(p, 3.0f, 0.523599f));
    p.player_pos = {0.0f, 0.0f, 3.0f};
    EXPECT_FALSE(player_in_front(p, 3.0f, 0.523599f));
    // The player is 2.5 away, well in range, but about 37 degrees off the facing. That fails the
    // 30 degree limit and passes the 60 degree one.
    p.player_pos = {1.5f, 0.0f, 2.0f};
    EXPECT_FALSE(player_in_front(p, 3.0f, 0.523599f));
    EXPECT_TRUE(player_in_front(p, 3.0f, 1.0472f));
}

// Leading gives way to waiting beyond 9.0 behind and resumes only under 7.0. The gap keeps a
// player near one limit from flipping the guard between the two states.
TEST(Escort, LeadsWaitsAndHides) {
    // Twelve nodes along +x; the first link is 0.1 long, the rest 1.0.
    const auto level = [](CalmFixture& f, float player_x) {
        // The short link separates route length from x. Node 10 lies 0.1 + 9 × 1.0 = 9.1 along the
        // route, so a player at x = 1 is at 0.1 and the offset is -9.0, while x = 0 gives -9.1.
        f.level.nav.paths[0].links[0].length = 0.1f;
        f.g.patrol_route = *f.level.fake.path_route(f.level.nav, 0, 0);
        f.g.patrol_index = 10;
        f.g.pos = {10.0f, 0.6f, 0.0f};
        f.g.facing = 1.5707964f;
        f.g.player_pos = {player_x, 0.6f, 0.0f};
    };
    {
        CalmFixture f({0x1E});
        level(f, 1.0f);  // 9.0 behind: keeps leading
        f.send(0x1D, 3);
        EXPECT_EQ(f.g.path_offset, -9.0f);
        EXPECT_FALSE(f.g.state_request.has_value());
        level(f, 0.0f);  // 9.1 behind: waits
        f.send(0x1D, 3);
        EXPECT_LT(f.g.path_offset, -9.0f);
        EXPECT_EQ(f.g.state_request, 0x20);
    }
    {
        CalmFixture f;
        level(f, 3.0f);  // exactly -7.0: stays waiting
        f.send(0x20, 3);
        EXPECT_EQ(f.g.path_offset, -7.0f);
        EXPECT_FALSE(f.g.state_request.has_value());
        // One node nearer makes the offset 3.1 - 9.1 = -6.0, inside the limit.
        level(f, 4.0f);
        f.send(0x20, 3);
        EXPECT_EQ(f.g.state_request, 0x1D);
    }
    {
        CalmFixture f;
        level(f, 11.0f);  // ahead on the route, in front within 3.0
        f.send(0x1D, 3);
        EXPECT_EQ(f.g.state_request, 0x1E);
        f.g.state_request.reset();
        f.send(0x1E, 3);  // within 3.5 and 60 degrees: stays
        EXPECT_FALSE(f.g.state_request.has_value());
        // Now 4.0 ahead, past the 3.5 that holds 0x1E; that reach exceeds the 3.0 needed to enter
        // it.
        f.g.player_pos = {14.0f, 0.6f, 0.0f};
        f.send(0x1E, 3);
        EXPECT_EQ(f.g.state_request, 0x1D);
    }
    {
        // The lead-hide test: property 80 and a peer within 10.0 start the AI point search.
        CalmFixture f;
        level(f, 1.0f);
        test::set_property(f.g, 80);
        f.g.near_guard_dist = 10.0f;
        f.send(0x1D, 3);
        EXPECT_EQ(f.g.state_request, 0x1F);  // no AI point: straight to 0x1F
        f.g.state_request.reset();
        f.g.near_guard_min = 14.5f;
        f.send(0x1F, 3, 40);
        // The wait is two ticks from the update: 40 + 2.
        EXPECT_EQ(f.g.state_timer, 42u);
        f.g.marker_word = 0;
        f.send(0x21, 1);
        EXPECT_EQ(f.g.marker_value, 0x99);
        f.g.release_flag = 1;
        f.send(0x21, 3);
        EXPECT_EQ(f.g.state_request, 0x1D);
    }
}

TEST(TurnState, GroupHandlerTakesEveryMessage) {
    CalmFixture f({0x49});
    // An answer of 2 means the state belongs to another handler; 1 means the message was taken.
    EXPECT_EQ(drone_state_0x2d(f.g, f.refs, f.rng, 0, 0x2C, DroneMsg::Update), 2);
    EXPECT_EQ(drone_state_0x2d(f.g, f.refs, f.rng, 0, 0x2D, DroneMsg::Enter), 1);
    EXPECT_EQ(f.g.anim_request->then_state, 0x56);
    f.g.angle_to_player = 1.25f;
    EXPECT_EQ(drone_state_0x2d(f.g, f.refs, f.rng, 0, 0x2D, DroneMsg::Update), 1);
    EXPECT_EQ(f.g.facing_goal, 1.25f);
    // The pending flee request is used up, not acted on, so it cannot fire later.
    f.g.flee_request.set = 1;
    f.g.state = 0x2D;
    EXPECT_EQ(drone_state_0x2d(f.g, f.refs, f.rng, 0, 0x2D, DroneMsg::FleeExplosive), 1);
    EXPECT_EQ(f.g.flee_request.set, 0u);
    EXPECT_EQ(drone_state_0x2d(f.g, f.refs, f.rng, 0, 0x2D, DroneMsg::SoundHeard), 1);
}

}  // namespace
}  // namespace gw::ai
