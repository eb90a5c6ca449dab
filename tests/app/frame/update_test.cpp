// The frame update on a level of the scene kits: the phases in their order
// for each kind of frame, the simulation's ticks per frame, the developer
// panel, replays and recording, the game sound and the online match's ticks
// against a scripted session.
#include "app/frame/update.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/draw/frame_requests.hpp"
#include "app/frame/level_audio.hpp"
#include "app/frame/tick_loop.hpp"
#include "app/reports/crash_report.hpp"
#include "app/reports/session_recording.hpp"
#include "game/world/body.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/scripted_session.hpp"

namespace gw::app {
namespace update_test {

using test::AppKit;
using test::ScriptedSession;
using Trace = std::vector<std::string_view>;

constexpr float FRAME = 1.0f / 60.0f;

// Phases that run in each kind of frame tested below, in this order; the expected traces append
// what follows them. Views of literals stay valid for the whole program.
const Trace BEFORE_TICKS{"pad and menu script", "front-end movies", "online lobby", "front-end music and sound",
                         "options", "level start", "developer requests", "online match events"};

// Takes the trace by value, so the shared prefix is copied and stays as it is.
Trace with(Trace t, std::initializer_list<std::string_view> more) {
    t.insert(t.end(), more.begin(), more.end());
    return t;
}

ui::MenuState page(ui::Page p) {
    ui::MenuState m;
    m.page = p;
    return m;
}

DevPanel frame_panel(bool open, float time_scale) {
    DevPanel p;
    p.open = open;
    p.time_scale = time_scale;
    return p;
}

// The rows differ in what stops the ticks. Without a front end the developer pause does. With one,
// ticks need a match, the pause page, no developer pause and a match clock that is not waiting to
// start; otherwise the frame goes straight to the front-end tick.
TEST(FrameUpdate, PhaseOrderPerKindOfFrame) {
    struct Row {
        const char* name;
        bool front_end;
        ui::Page page;
        bool dev_pause, match, start_match_clock;
        Trace trace;
    };
    // Tick count and frame tail appear together or not at all. The developer pause without a front
    // end drops the closing front-end tick too, so that row expects the bare prefix.
    const Trace ticking = with(BEFORE_TICKS, {"tick count", "frame tail", "front-end tick"});
    const Trace straight_to_front_end = with(BEFORE_TICKS, {"front-end tick"});
    for (const Row& row : {
             Row{"no front end", false, ui::Page::Start, false, false, false, ticking},
             Row{"no front end, developer pause: nothing after the match events", false, ui::Page::Start, true, false, false,
                 BEFORE_TICKS},
             Row{"single player under a front end page", true, ui::Page::Difficulty, false, false, false, straight_to_front_end},
             Row{"single player on the pause page", true, PAUSE_PAGE, false, false, false, straight_to_front_end},
             Row{"match on the pause page", true, PAUSE_PAGE, false, true, false, ticking},
             Row{"match on another page", true, ui::Page::Difficulty, false, true, false, straight_to_front_end},
             Row{"match on the pause page, developer pause", true, PAUSE_PAGE, true, true, false,
                 straight_to_front_end},
             Row{"match waiting for its clock", true, PAUSE_PAGE, false, true, true, straight_to_front_end},
         }) {
        SCOPED_TRACE(row.name);
        AppKit k;
        if (row.front_end) k.app.front_end = page(row.page);
        k.app.input.dev_pause = row.dev_pause;
        if (row.match) k.app.match_session = ScriptedSession::make().first;
        k.app.start_match_clock = row.start_match_clock;
        k.frame(FRAME);
        EXPECT_EQ(k.trace, row.trace);
    }
}

TEST(FrameUpdate, TicksPerFrame) {
    struct Row {
        const char* name;
        float dt;
        int frames;
        std::uint32_t ticks;  // simulated in all
        std::uint32_t due;    // of the last frame
    };
    // The last column is the count after the cap: 0.1 s holds six ticks, four run, and the two
    // dropped are not made up later, so three frames give 12.
    for (const Row& row : {
             Row{"a sixtieth: one a frame", FRAME, 90, 90, 1},
             Row{"a thirtieth: two", 1.0f / 30.0f, 5, 10, 2},
             Row{"the 0.1 s clamp: six due, four run", 0.1f, 3, 12, 4},
             Row{"no time: no tick", 0.0f, 4, 0, 0},
         }) {
        SCOPED_TRACE(row.name);
        AppKit k;
        const std::uint32_t start = k.sim().drones.frame;
        for (int f = 0; f < row.frames; ++f) k.frame(row.dt);
        EXPECT_EQ(k.sim().drones.frame - start, row.ticks);
        EXPECT_EQ(k.app.clocks.ticks_due, row.due);
        EXPECT_EQ(k.app.clocks.ticked_this_frame, row.ticks != 0);
    }
}

TEST(FrameUpdate, WithoutALevelTheClocksRunAndNothingTicks) {
    AppKit k(std::nullopt);
    k.frame(FRAME);
    // The count does not depend on a level: one tick is due although there is nothing to run it.
    EXPECT_EQ(k.app.clocks.ticks_due, 1u);
    EXPECT_EQ(k.trace.back(), "front-end tick");
}

TEST(FrameUpdate, DeveloperPanelStepsAndTimeScale) {
    struct Row {
        const char* name;
        DevPanel panel;
        std::vector<bool> steps;
        std::vector<std::uint32_t> ticks;
    };
    for (const Row& row : {
             Row{"open: still until a step request", frame_panel(true, 1.0f), {false, true, false, true, true},
                 {0, 1, 0, 1, 1}},
             Row{"half speed", frame_panel(false, 0.5f), {false, false, false, false}, {0, 1, 0, 1}},
             Row{"scale 0 with a step", frame_panel(false, 0.0f), {false, true, false}, {0, 1, 0}},
         }) {
        SCOPED_TRACE(row.name);
        AppKit k;
        k.app.dev_panel = std::make_unique<DevPanel>(row.panel);
        std::vector<std::uint32_t> ticks;
        for (const bool step : row.steps) {
            // Written before each frame, since a request is good for one frame. Half speed gathers
            // 0.5 tick a frame and runs 0, 1, 0, 1, while a stopped panel runs exactly the
            // requested steps.
            k.app.dev_panel->step_request = step;
            const std::uint32_t before = k.sim().drones.frame;
            k.frame(FRAME);
            ticks.push_back(k.sim().drones.frame - before);
        }
        EXPECT_EQ(ticks, row.ticks);
    }
}

TEST(FrameUpdate, TheSceneStepsTheGameSoundOncePerTick) {
    AppKit k;
    auto audio = std::make_unique<LevelAudio>();
    audio->sound_system = audio::SoundSystem::create();
    // Points into the heap object, which stays put when the owning pointer moves into the scene
    // below.
    const audio::SoundSystem* sound = &*audio->sound_system;
    // Has to come before the move: afterwards audio is null and get would hand the scene a null
    // pointer.
    k.app.scene->game_audio = audio.get();
    k.app.scene->scene.sound = std::move(audio);
    // Three ticks in one frame, below the cap of four, so a sound step made once per frame would
    // show 17 instead of 51.
    k.frame(3.0f / 60.0f);
    EXPECT_EQ(sound->clock, 3 * 17);  // one update a tick, each 17 clock units
    EXPECT_EQ(sound->frame_number, k.sim().drones.frame);
    EXPECT_TRUE(k.app.sound_stepped);
}

TEST(FrameUpdate, ThePauseReachesTheSimulationAndTheSound) {
    AppKit k;
    auto audio = std::make_unique<LevelAudio>();
    audio->sound_system = audio::SoundSystem::create();
    const audio::SoundSystem* sound = &*audio->sound_system;
    k.app.scene->game_audio = audio.get();
    k.app.scene->scene.sound = std::move(audio);
    k.app.front_end = page(PAUSE_PAGE);
    const std::uint32_t before = k.sim().drones.frame;
    k.frame(FRAME);
    EXPECT_TRUE(k.app.clocks.game_paused);
    EXPECT_EQ(k.sim().drones.paused, 1);
    EXPECT_TRUE(sound->paused());
    EXPECT_EQ(k.app.scene->pause_fade, 1.0f);
    EXPECT_EQ(k.sim().drones.frame, before);  // single player stands still under the page
    k.app.front_end.reset();
    k.frame(FRAME);
    EXPECT_FALSE(k.app.clocks.game_paused);
    EXPECT_EQ(k.sim().drones.paused, 0);
    EXPECT_FALSE(sound->paused());
    // One tick, not two: the time that passed under the page is not caught up.
    EXPECT_EQ(k.sim().drones.frame, before + 1);
}

TEST(FrameUpdate, DefaultOptionsNeverAskTheMissionForARetry) {
    AppKit k;
    // Permission is granted so that a missing one cannot be the reason why no retry is asked for.
    k.sim().player.retry_permission = 1;
    k.hold(platform::Key::KeyW);
    for (int f = 0; f < 300; ++f) {
        if (f % 20 == 0) k.press(platform::Key::KeyC);
        if (f % 20 == 10) k.release(platform::Key::KeyC);
        k.frame(FRAME);
        ASSERT_EQ(k.sim().player.retry_word[0], 0) << "frame " << f;
        ASSERT_EQ(k.sim().player.retry_flag, 0) << "frame " << f;
    }
}

TEST(FrameUpdate, AReplayDrivesTheTicksAndEndsTheGameWhenItRunsOut) {
    AppKit k;
    ReplayPlayback replay;
    for (std::uint8_t i = 0; i < 5; ++i) {
        ReplayTick t;
        t.forward = 1.0f;
        // The flags vary along the run, so a skipped record or two neighbours swapped show in the
        // final comparison.
        t.arg_a = i % 2 == 1;
        t.arg_b = i == 2;
        replay.replay.header.ticks.push_back(t);
    }
    const std::vector<ReplayTick> ticks = replay.replay.header.ticks;
    k.app.replay_playback = replay;
    k.app.recorder = Replay{};
    k.hold(platform::Key::KeyS);  // live keys do not count while a replay plays
    const std::uint32_t start = k.sim().drones.frame;
    // Four is the cap for one frame, which leaves a single record over.
    k.frame(4.0f / 60.0f);
    EXPECT_EQ(k.sim().drones.frame - start, 4u);
    EXPECT_FALSE(k.app.exit_requested);
    k.frame(4.0f / 60.0f);  // the fifth record, then none is left
    EXPECT_EQ(k.sim().drones.frame - start, 5u);
    // Asked for only when a tick finds no record: after the fourth tick one was still left, so the
    // first frame did not end the game.
    EXPECT_TRUE(k.app.exit_requested);
    EXPECT_EQ(k.app.recorder->header.ticks, ticks);
}

TEST(FrameUpdate, AnyBitsFromAReplayArePassedOn) {
    // A replay may hand over anything, NaN floats included; what a record
    // can say comes back out of the recorder bit for bit.
    AppKit k;
    ReplayPlayback replay;
    // The low bit decides the flags below: 0xFF and 0x7F set them all, 0x80 clears them.
    for (const std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x7F}, std::uint8_t{0x80}}) {
        ReplayTick t;
        // A quiet NaN with the fill in its lowest byte, so each record has its own payload to
        // lose.
        t.forward = t.strafe = t.turn = t.look = std::bit_cast<float>(0x7FC00000u | fill);
        t.step_a = t.step_b = fill;
        t.dpad = fill & 0x0F;
        t.switch_weapon = fill;
        t.button0 = t.button1 = t.button2 = t.button3 = t.arg_a = t.arg_b = t.flag_x = t.flag_y = (fill & 1) != 0;
        replay.replay.header.ticks.push_back(t);
    }
    ReplayHeader want;
    want.ticks = replay.replay.header.ticks;
    k.app.replay_playback = replay;
    k.app.recorder = Replay{};
    const std::uint32_t start = k.sim().drones.frame;
    k.frame(3.0f / 60.0f);
    EXPECT_EQ(k.sim().drones.frame - start, 3u);
    ReplayHeader got;
    got.ticks = k.app.recorder->header.ticks;
    // Encoded bytes are compared, since NaN fields would make equal records compare unequal.
    EXPECT_EQ(encode_replay(got), encode_replay(want));
}

TEST(FrameUpdate, EveryTickOfALevelGoesIntoTheSessionRecording) {
    // The recording is shared by the whole process; ticks of earlier tests would be counted
    // otherwise.
    reset_session_recording();
    AppKit k;
    k.app.difficulty = 1;
    k.frame(3.0f / 60.0f);
    EXPECT_EQ(session_summary().line, "session: 3 ticks of 07000005.bin, difficulty 1, entry save no (a cold level load)");
    // A level entered with an entry save; the tick number going back begins a new session.
    k.app.entry_save = EntrySave{};
    // The step from 3 back to 0 separates the sessions: the next summary counts 2 ticks, not 5.
    k.sim().drones.frame = 0;
    k.frame(2.0f / 60.0f);
    const SessionSummary s = session_summary();
    EXPECT_EQ(s.line, "session: 2 ticks of 07000005.bin, difficulty 1, entry save yes");
    ASSERT_EQ(s.entries.size(), 2u);
    // The first entry is the encoded replay; its header must carry the options of the running
    // scene.
    const std::expected<ReplayHeader, Error> h = read_replay(s.entries[0].data);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->options, replay_options_of(k.app.scene->options));
    reset_session_recording();
}

TEST(FrameUpdate, TheStartPointGuardRebuildsTheBodyAfterADeath) {
    AppKit k;
    const Vec3 spot{3.0f, 0.5f, 2.0f};
    k.app.start_point = StartPointGuard{spot, 1.25f, false};
    k.frame(FRAME);
    EXPECT_TRUE(k.app.start_point.has_value());  // armed: no death yet
    // The death is made by hand from both flags, which the guard is to notice in the following
    // frame.
    k.sim().player.player_dead = 1;
    k.sim().player.player_alive = 0;
    k.frame(FRAME);
    // Read now, because the guard is gone after the next frame; a missing guard counts as no
    // death.
    const bool died = k.app.start_point && k.app.start_point->died;
    k.sim().player.player_dead = 0;
    k.sim().player.player_alive = 1;
    k.frame(FRAME);
    EXPECT_TRUE(died);
    EXPECT_FALSE(k.app.start_point.has_value());
    ASSERT_TRUE(k.sim().local_slot.body.has_value());
    // The reference goes through the same spawn, so anything spawn does to the spot is in both
    // bodies.
    const world::Body fresh = world::Body::spawn(*k.sim().world, spot, 1.25f);
    EXPECT_EQ(k.sim().local_slot.body->position, fresh.position);
    EXPECT_EQ(k.sim().local_slot.body->heading, fresh.heading);
}

TEST(FrameUpdate, TheStartPointGuardDisarmsPastTick900) {
    AppKit k;
    k.app.start_point = StartPointGuard{Vec3{}, 0.0f, false};
    for (int f = 0; f < 900; ++f) k.frame(FRAME);
    EXPECT_TRUE(k.app.start_point.has_value());  // the simulation stands at tick 900
    // Tick 900 itself still falls under the guard; one more frame takes it away.
    k.frame(FRAME);
    EXPECT_FALSE(k.app.start_point.has_value());
}

TEST(FrameUpdate, TheCrashContextIsKeptEverySixtyTicks) {
    AppKit k;
    // The text outlives a kit, so one left by an earlier test is cleared before the first tick.
    reset_crash_context();
    k.frame(FRAME);
    // Written with the number of the tick about to run: 0 in the first frame, although the
    // simulation stands at 1 after it.
    const std::string text = read_crash_context();
    EXPECT_TRUE(text.starts_with("level: 07000005\ntick: 0\ndifficulty: ")) << text;
    EXPECT_TRUE(text.ends_with("\nonline: false")) << text;
    // These frames run ticks 1 to 59 and leave the text alone; the one after runs tick 60 and
    // renews it.
    for (int f = 0; f < 59; ++f) k.frame(FRAME);
    EXPECT_NE(read_crash_context().find("\ntick: 0\n"), std::string::npos);
    k.frame(FRAME);
    EXPECT_NE(read_crash_context().find("\ntick: 60\n"), std::string::npos);
}

TEST(FrameUpdate, TheWeaponLockDropsRequestsUntilItsChannelRisesThenDrawsThePistol) {
    AppKit k;
    // The app's level number alone turns the lock on; the scene remains the kit's usual level.
    k.app.level_id = WEAPON_LOCK_LEVEL;
    k.app.recorder = Replay{};
    auto& channels = k.sim().drones.channels;
    // A rise needs a low value first; the 1 written later is then an edge.
    channels.values[WEAPON_LOCK_CHANNEL] = 0;
    k.app.input.weapon_select_request = 22;
    testing::internal::CaptureStderr();
    k.frame(FRAME);
    k.app.input.weapon_select_request = 1;  // weapon 1 is always let through
    k.frame(FRAME);
    channels.values[WEAPON_LOCK_CHANNEL] = 1;
    k.frame(FRAME);
    // Read before the fourth frame, which is there to show that the message is not repeated while
    // the channel stays at 1.
    const std::uint8_t requested = k.sim().player.weapon.requested;
    k.frame(FRAME);
    const std::string err = testing::internal::GetCapturedStderr();
    const auto& rec = k.app.recorder->header.ticks;
    ASSERT_EQ(rec.size(), 4u);
    EXPECT_EQ(rec[0].switch_weapon, NO_WEAPON_SWITCH);
    EXPECT_EQ(rec[1].switch_weapon, 1);
    EXPECT_EQ(requested, 2);
    EXPECT_EQ(err, "[weapon-lock] ch 0x48 rising edge: switch request \u2192 2 (PISTOL)\n");
}

// An online match without a front end: the match clock started at the kit's now.
AppKit& in_match(AppKit& k, ScriptedSession*& script) {
    auto [shared, raw] = ScriptedSession::make();
    script = raw;
    k.app.match_session = shared;
    // Tick targets are counted from here, which makes tick 0 due in the first frame.
    k.app.clocks.match_clock_start = k.clock_now;
    return k;
}

TEST(OnlineTicks, ALatePeerStopsTheLoopAndItsArrivalBringsNoBurst) {
    AppKit k;
    ScriptedSession* s = nullptr;
    in_match(k, s);
    // The input for tick 5 is withheld: the loop waits at 5 and does not skip to 6.
    s->missing = {5};
    std::vector<std::uint32_t> ran;
    for (int f = 0; f < 12; ++f) {
        if (f == 8) s->missing.clear();  // the late input arrives
        const std::uint32_t before = k.app.clocks.net_tick;
        k.frame(FRAME);
        ran.push_back(k.app.clocks.net_tick - before);
    }
    // Ticks 0..4 run one a frame, tick 5 waits three frames, then one a frame again.
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1}));
    // The local row of tick 5 is put once although the tick was tried in four frames.
    EXPECT_EQ(s->put_rows, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The counter is process-wide, so reading it also sets it back to 0 for the tests that follow;
    // three waiting frames gave 3.
    EXPECT_EQ(STALL_COUNT.exchange(0), 3u);
}

TEST(OnlineTicks, EveryStateHashGoesToTheSessionAndItemListsAreKeptEveryHashInterval) {
    struct Row {
        std::uint32_t every;
        std::vector<std::uint32_t> detailed;
    };
    // An interval of 0 keeps lists at every tick, as 1 does; 3 keeps ticks 0 and 3 of the six.
    for (const Row& row : {Row{0, {0, 1, 2, 3, 4, 5}}, Row{1, {0, 1, 2, 3, 4, 5}}, Row{3, {0, 3}}}) {
        SCOPED_TRACE(row.every);
        AppKit k;
        ScriptedSession* s = nullptr;
        in_match(k, s);
        s->every = row.every;
        for (int f = 0; f < 6; ++f) k.frame(FRAME);
        ASSERT_EQ(s->hashes.size(), 6u);
        ASSERT_EQ(k.app.desync.rows.size(), 6u);
        // The session announces them itself: the update sends no hash of its own.
        EXPECT_TRUE(s->sent.empty());
        std::vector<std::uint32_t> detailed;
        for (const HashDetail& d : k.app.desync.details) detailed.push_back(d.tick);
        EXPECT_EQ(detailed, row.detailed);
    }
}


TEST(OnlineTicks, ALateJoinSwapTakesTheSlotAfterTheTick) {
    for (const bool resync : {false, true}) {
        SCOPED_TRACE(resync);
        AppKit k(test::match_arena());
        ScriptedSession* s = nullptr;
        in_match(k, s);
        // Runs tick 0, so the swap below falls to tick 1, the number in the message.
        k.frame(FRAME);
        k.app.late_join_swap = LateJoinSwap{1, resync};
        testing::internal::CaptureStderr();
        k.frame(FRAME);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  resync ? "[net] late join: playing slot 1 from tick 1 (resync complete)\n"
                         : "[net] late join: playing slot 1 from tick 1\n");
        EXPECT_EQ(k.app.local_slot, 1u);
        EXPECT_FALSE(k.app.late_join_swap.has_value());
        ASSERT_TRUE(k.sim().player.replay_stream.parked.has_value());
        // The parked stream starts from the seeds of the new slot, 1, not from those of the slot
        // left behind.
        EXPECT_EQ(k.sim().player.replay_stream.parked->a, late_join_seeds(1).a);
        EXPECT_EQ(k.sim().player.replay_stream.parked->b, late_join_seeds(1).b);
        // The frame of the swap still ran its tick: two frames, two ticks.
        EXPECT_EQ(k.app.clocks.net_tick, 2u);
    }
}

TEST(OnlineTicks, AStartingMatchClockRunsNoTick) {
    AppKit k;
    ScriptedSession* s = nullptr;
    in_match(k, s);
    // in_match has already given a start time, yet this flag alone holds the ticks back.
    k.app.start_match_clock = true;
    k.frame(FRAME);
    EXPECT_EQ(k.app.clocks.net_tick, 0u);
    EXPECT_FALSE(k.app.clocks.ticked_this_frame);
    EXPECT_TRUE(s->windows.empty());
}

}  // namespace update_test
}  // namespace gw::app
