// The tick of a script player: clocks, waits, loops, ends, passes, fades and skips.
#include <gtest/gtest.h>

#include "game/script/script_player.hpp"
#include "script_rig.hpp"

namespace gw::script {
namespace {

using test::script_of;
using test::ScriptAsm;
using test::ScriptRig;

constexpr std::uint32_t TICK_SCRIPT_ID = 0x06001000;

// State 0 is not playing, yet the tick still hands out the pending flag sets and empties the
// queue. {0, 7} reaches the AnimEntity, {1, 8} meets an ActorEntity and changes nothing, and {9,
// 9} is past the end of the two-entity scene, so the index has to be checked.
TEST(ScriptTick, AppliesFlagSetsBeforeThePlayingTestAndHonoursTheDelay) {
    ScriptRig rig;
    rig.add(TICK_SCRIPT_ID, script_of(100, {ScriptAsm{}.line(1, 2).wait(50)}));
    rig.start(TICK_SCRIPT_ID, 0);
    rig.scene.entities.push_back({AnimEntity{}});
    rig.scene.entities.push_back({ActorEntity{}});
    rig.player.pending_flag_sets = {{0, 7}, {1, 8}, {9, 9}};
    EXPECT_TRUE(rig.tick().empty());
    EXPECT_EQ(rig.scene.entities[0].get<AnimEntity>()->flag, 7);  // only kind 1 takes the value
    EXPECT_TRUE(rig.player.pending_flag_sets.empty());

    struct Row {
        std::int32_t delay;
        std::int32_t after;
        bool runs;
    };
    // A positive delay uses up one tick per count without running the script: 2 becomes 1 and the
    // clock stays at 0. A delay of -1 is not counted down and holds the player; with 0 the script
    // runs in the same tick.
    for (const Row row : {Row{2, 1, false}, Row{-1, -1, false}, Row{0, 0, true}}) {
        SCOPED_TRACE(row.delay);
        rig.start(TICK_SCRIPT_ID);
        rig.player.delay = row.delay;
        rig.tick();
        EXPECT_EQ(rig.player.delay, row.after);
        EXPECT_EQ(rig.events.size(), row.runs ? 1u : 0u);
        EXPECT_EQ(rig.player.time, row.runs ? 1.0f : 0.0f);
    }
}

TEST(ScriptTick, AdvancesTheClocksOncePerTickAndWaits) {
    ScriptRig rig;
    rig.add(TICK_SCRIPT_ID, script_of(100, {ScriptAsm{}.wait(3).line(7, 1).end(100), ScriptAsm{}.line(8, 1)}));
    rig.start(TICK_SCRIPT_ID);
    std::vector<std::vector<std::uint32_t>> lines;
    for (int t = 0; t < 5; ++t) {
        std::vector<std::uint32_t> ids;
        for (const auto& e : rig.tick()) ids.push_back(e.get<ev::Line>()->line_id);
        lines.push_back(ids);
    }
    EXPECT_EQ(lines, (std::vector<std::vector<std::uint32_t>>{{8}, {}, {}, {7}, {}}));
    EXPECT_EQ(rig.player.time, 5.0f);
    EXPECT_EQ(rig.player.streams[0].now, 5.0f);
    EXPECT_EQ(rig.player.streams[1].cursor, std::nullopt);  // ran off its code
}

TEST(ScriptTick, EndsWithoutLoopingAndMarkEndAloneStopsTheNextTick) {
    ScriptRig rig;
    rig.add(TICK_SCRIPT_ID, script_of(3, {ScriptAsm{}.end(2).line(1, 1)}));
    rig.start(TICK_SCRIPT_ID, STATE_PLAYING | 0x04);
    // An end instruction acts once the clock is past its number, so end(2) ends the player on the
    // fourth tick, when the clock reads 3.
    for (int t = 0; t < 4; ++t) rig.tick();
    EXPECT_EQ(rig.player.state, STATE_END | 0x04);  // playing, end and loop bits cleared, end set
    EXPECT_EQ(rig.player.streams[0].cursor, 0u);    // stays on the instruction
    EXPECT_TRUE(rig.events.empty());

    rig.add(TICK_SCRIPT_ID + 1, script_of(2, {ScriptAsm{}.wait(5).mark_end()}));
    rig.start(TICK_SCRIPT_ID + 1);
    for (int t = 0; t < 6; ++t) rig.tick();
    // mark_end sets the end bit but leaves the playing bit, unlike end above. The tick therefore
    // has to test both bits, or this player would go on running.
    EXPECT_EQ(rig.player.state, STATE_PLAYING | STATE_END);
    const float before = rig.player.time;
    rig.tick();
    EXPECT_EQ(rig.player.time, before);  // ended: nothing runs
}

TEST(ScriptTick, LoopsToTheLoopStartAndStopsAZeroLengthLoopAt64Restarts) {
    ScriptRig rig;
    rig.add(TICK_SCRIPT_ID, script_of(10, {ScriptAsm{}.line(1, 0).end(4)}, {}, 2));
    rig.start(TICK_SCRIPT_ID, STATE_PLAYING | STATE_LOOPING);
    std::vector<float> times;
    for (int t = 0; t < 6; ++t) {
        rig.tick();
        times.push_back(rig.player.time);
    }
    // On the sixth tick the stream wraps: time = 2, now = 1, and it runs from byte 0 again.
    EXPECT_EQ(times, (std::vector<float>{1, 2, 3, 4, 5, 3}));
    EXPECT_EQ(rig.player.state, STATE_PLAYING | STATE_LOOPING | STATE_END);
    // Tag 17 is ev::Line. The wrap runs the stream again within the same tick, so the line is
    // emitted in the tick that loops and not one tick later.
    EXPECT_EQ(rig.tags(), std::vector<std::uint32_t>{17});
    EXPECT_EQ(rig.player.streams[0].now, 2.0f);

    // A loop whose end lies behind its start: every restart comes straight back.
    rig.add(TICK_SCRIPT_ID + 1, script_of(10, {ScriptAsm{}.line(1, 0).end(0)}, {}, 5));
    rig.start(TICK_SCRIPT_ID + 1, STATE_PLAYING | STATE_LOOPING);
    // A clock of 20 is already past end(0), so the first tick wraps at once. Each run from byte 0
    // emits one line before it meets the end again, which makes the event count equal to the
    // number of runs. Without the limit of 64 the tick would not return.
    rig.player.streams[0].now = 20.0f;
    rig.tick();
    EXPECT_EQ(rig.events.size(), 64u);
}

TEST(ScriptTick, AutoFadeNearTheEndByScriptId) {
    struct Row {
        std::uint32_t id;
        int fades_per_pass;
        bool stops;
    };
    // The outcome depends on the script id alone, since length, stream, control and auto_fade are
    // the same in every row. Ids with no automatic fade still differ in whether they also hold
    // back a skip fade, which is the last column.
    const Row rows[] = {
        {0x06001000, 1, false}, {0x060004FA, 0, false}, {0x060008C8, 0, false}, {0x06000952, 0, true},
        {0x0600098A, 0, true},  {0x06000991, 0, true},  {0x06000080, 0, false}, {0x06000994, 0, false},
        {0x06000081, 1, false}, {0x06000500, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        ScriptRig rig;
        rig.add(row.id, script_of(30, {ScriptAsm{}.wait(100)}));
        rig.start(row.id, STATE_PLAYING, CONTROL_AUTO_FADE);
        rig.player.auto_fade = 1;
        int fades = 0;
        for (int t = 0; t < 12; ++t) fades += static_cast<int>(rig.tick().size());
        // Twelve ticks are run, so ticks ten, eleven and twelve each give one fade event, three in
        // all.
        EXPECT_EQ(fades, row.fades_per_pass * 3);  // time reaches 10 = L - 20 on the tenth tick
        rig.player.fade = 1.0f;                    // a skip fade in progress
        rig.player.fade_length = 5;
        rig.tick();
        EXPECT_EQ(rig.player.fade, row.stops ? 1.0f : 2.0f);
    }
}

TEST(ScriptTick, SkipFadesThenFastForwardsToTheEndWithinOneTick) {
    ScriptRig rig;
    ScriptAsm cam;
    // The camera instruction together with the script's key is what grants SKIP_ALLOWED, and only
    // after the first tick has run it.
    cam.camera(0, 1).line(1, 5).wait(50).line(2, 5).line(3, 5).sound(0x42).wait(90).end(100);
    rig.add(TICK_SCRIPT_ID, script_of(100, {cam}, {test::ScriptKey{}}));
    rig.start(TICK_SCRIPT_ID);
    rig.tick();
    ASSERT_EQ(rig.player.skip, SKIP_ALLOWED);
    std::vector<ScriptEvent> skip_events;
    rig.player.time = 90.0f;  // ten frames left
    begin_skip(rig.player, rig.subs, rig.scene, skip_events);
    EXPECT_EQ(rig.player.fade_length, 10);
    ASSERT_EQ(skip_events.size(), 3u);
    EXPECT_EQ(skip_events[0], (ScriptEvent{ev::Command{{TICK_SCRIPT_ID}, 0x40}}));
    EXPECT_EQ(skip_events[1], (ScriptEvent{ev::Fade{10.0f, 0, 1}}));
    EXPECT_EQ(skip_events[2], (ScriptEvent{ev::BeginSkip{}}));
    for (int t = 0; t < 9; ++t) EXPECT_TRUE(rig.tick().empty());
    // The fade gains one per tick and has now reached its length of 10. Equal is not enough; it
    // takes the next tick to pass the length and start the fast forward.
    EXPECT_EQ(rig.player.fade, 10.0f);
    EXPECT_EQ(rig.player.time, 99.0f);
    rig.tick();  // the fade passes its length: passes until the end instruction
    EXPECT_EQ(rig.player.skip & SKIP_STARTED, 0);
    EXPECT_EQ(rig.player.state, STATE_END);
    EXPECT_EQ(rig.player.fade, 0.0f);
    // Only the newest line survives, the sound is not started, the closing fade comes last.
    EXPECT_EQ(rig.tags(), (std::vector<std::uint32_t>{17, 16}));
    EXPECT_EQ(rig.events[0], (ScriptEvent{ev::Line{3, 5}}));
    EXPECT_EQ(rig.events[1], (ScriptEvent{ev::Fade{-22.0f, 1, 1}}));
    EXPECT_EQ(rig.player.streams[0].role, ROLE_CAMERA);
}

TEST(ScriptTick, FastForwardOfAScriptThatNeverEndsStopsAtThePassLimit) {
    ScriptRig rig;
    rig.add(TICK_SCRIPT_ID, script_of(7, {ScriptAsm{}.camera(0, 1).wait(60000)}, {test::ScriptKey{}}));
    rig.start(TICK_SCRIPT_ID);
    rig.tick();
    std::vector<ScriptEvent> ignored;
    begin_skip(rig.player, rig.subs, rig.scene, ignored);
    EXPECT_EQ(rig.player.fade_length, 6);
    for (int t = 0; t < 5; ++t) rig.tick();
    EXPECT_EQ(rig.player.time, 6.0f);
    rig.tick();
    // The sixth tick moves the clock from 6 to 276 in one go. The limit grows with the script
    // length, 256 + 2 * 7 = 270 frames, and is what ends the tick here, because the wait of 60000
    // would not.
    EXPECT_EQ(rig.player.time, 6.0f + 256 + 2 * 7);
    EXPECT_EQ(rig.player.skip, SKIP_ALLOWED | SKIP_STARTED | SKIP_FAST_FORWARD);  // still playing
    EXPECT_TRUE(rig.events.empty());
}

TEST(ScriptTick, BeginSkipWithoutPermissionOrTwiceOnlyClearsTheFadeBit) {
    ScriptRig rig;
    rig.add(TICK_SCRIPT_ID, script_of(100, {ScriptAsm{}.camera(0, 1).wait(99)}, {test::ScriptKey{}}));
    rig.start(TICK_SCRIPT_ID);
    std::vector<ScriptEvent> evs;
    rig.player.state |= STATE_SKIP_FADE;
    begin_skip(rig.player, rig.subs, rig.scene, evs);  // camera has not run yet
    EXPECT_EQ(rig.player.state, STATE_PLAYING);
    EXPECT_TRUE(evs.empty());
    rig.tick();
    rig.player.time = 120.0f;  // past the end: the fade is 0 frames
    begin_skip(rig.player, rig.subs, rig.scene, evs);
    // The length left would be 100 - 120 = -20, so it is held at 0. The skip still starts and
    // still gives its three events.
    EXPECT_EQ(rig.player.fade_length, 0);
    EXPECT_EQ(evs.size(), 3u);
    begin_skip(rig.player, rig.subs, rig.scene, evs);
    EXPECT_EQ(evs.size(), 3u);
    EXPECT_EQ(rig.player.state, STATE_PLAYING);
    // With cameras disabled the skip releases the camera streams instead.
    rig.start(TICK_SCRIPT_ID);
    rig.tick();
    rig.player.control |= CONTROL_NO_CAMERA;
    begin_skip(rig.player, rig.subs, rig.scene, evs);
    // Losing the role stops the stream from driving the camera. The release goes into
    // pending_events and not into the caller's list, and no skip is started, so there is no fast
    // forward to follow.
    EXPECT_EQ(rig.player.streams[0].role, ROLE_NONE);
    EXPECT_EQ(rig.player.pending_events, (std::vector<ScriptEvent>{{ev::ScriptCamera{TICK_SCRIPT_ID, 0}}}));
    EXPECT_EQ(rig.player.skip & SKIP_STARTED, 0);
}

TEST(ScriptTick, StartEventsFollowTheAutoFadeControl) {
    struct Row {
        std::uint32_t id;
        std::uint16_t control;
        std::vector<std::uint32_t> tags;
    };
    const Row rows[] = {
        {TICK_SCRIPT_ID, 0, {}}, {TICK_SCRIPT_ID, CONTROL_AUTO_FADE, {7}}, {0x0600098A, CONTROL_AUTO_FADE, {8, 7}}};
    for (const Row& row : rows) {
        NisScript s;
        s.id = row.id;
        std::vector<ScriptEvent> evs;
        // Only the id and the control word are filled in, so the start events must not depend on
        // streams, keys or length.
        player_start_events(s, row.control, evs);
        std::vector<std::uint32_t> tags;
        for (const auto& e : evs) tags.push_back(e.tag());
        EXPECT_EQ(tags, row.tags);
        if (tags.size() == 2) {
            EXPECT_EQ(evs[0], (ScriptEvent{ev::Command{{}, 0x41}}));
        }
    }
}

}  // namespace
}  // namespace gw::script
