// The level start of the frame update against a load worker the test drives:
// when a load's outcome is adopted, the loading screen's emblem steps, the
// carry-over each mark selects, held-back starts, replaced loads, the front
// end's requests and a returned mission state.
#include "app/frame/level_start.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/draw/frame_timing.hpp"
#include "app/draw/loading_screen.hpp"
#include "app/draw/palette_frames.hpp"
#include "app/frame/level_audio.hpp"
#include "platform/thread.hpp"
#include "render/camera.hpp"
#include "scene/frame_state.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/fake_load_worker.hpp"
#include "support/audio/sfx_kit.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"

namespace gw::app {
namespace level_start_test {

using test::AppKit;
using test::FakeLoadWorker;

constexpr std::uint32_t GAME_LEVEL = 0x07000004;
constexpr std::uint32_t OTHER_LEVEL = 0x07000005;
// A whole number of microseconds a little over a 60 Hz frame, so that 300
// steps reach five seconds.
constexpr std::chrono::microseconds STEP{16667};

// Couples the app kit with a fake load worker, so a test decides when a load answers and with
// what. The constructor body runs after both members are built, which lets it take the starter
// from a worker declared below the kit.
struct Kit {
    Kit() {
        kit.app.load_starter = worker.starter();
        // A value the tests can recognise: the carry-over test expects the same 2 in the worker's
        // request.
        kit.app.difficulty = 2;
    }
    // One level start step after the clock moved a frame; true while the loading screen stays.
    bool step() {
        // The clock moves before the step runs, so a load started by this step begins at the new
        // time. A test that measures from the load's start has to add one STEP to the clock it
        // reads beforehand.
        kit.clock_now += STEP;
        return kit.app.level_start_step();
    }
    // Converts the integer clock difference to fractional seconds, for comparison with the times
    // in the rows.
    double seconds_since(app::Instant from) const { return std::chrono::duration<double>(kit.clock_now - from).count(); }

    AppKit kit;
    FakeLoadWorker worker;
};

// Builds a level with nothing but its scene text set. The text comes back out of the installed
// scene and tells which load was adopted.
LoadedLevel marked_level(std::string text) {
    LoadedLevel level;
    level.scene_text = std::move(text);
    return level;
}

// Drives one load per row, answers it at a chosen time and records when the loading screen ends. A
// game level that loads early is held to five seconds, while errors, a dead worker and the
// front-end level end the wait as soon as they are seen.
TEST(LevelStart, AdoptsEachOutcomeAtItsTime) {
    enum class Answer { Level, Error, Death };
    struct Row {
        const char* name;
        std::uint32_t level;
        Answer answer;
        double answer_at;   // seconds after the load started
        double adopted_at;  // seconds after the load started
        bool installed;
        // Looked up as a substring of the captured log, so a row may stop before the line's end.
        // The slow row spells out the tail because the reported 6.0 s is part of what it checks.
        const char* line;
    };
    const std::vector<Row> rows{
        {"front-end level at once", FRONT_END_LEVEL, Answer::Level, 1.0, 1.0, true, "level: loaded 07000048.bin"},
        {"game level held five seconds", GAME_LEVEL, Answer::Level, 1.0, 5.0, true, "level: loaded 07000004.bin"},
        {"slow game level at once", GAME_LEVEL, Answer::Level, 6.0, 6.0, true,
         "level: loaded 07000004.bin (loading screen 6.0 s)\n"},
        {"error at once", GAME_LEVEL, Answer::Error, 1.0, 1.0, false,
         "level: failed to load 07000004.bin: no such level\n"},
        {"dead worker at once", GAME_LEVEL, Answer::Death, 1.0, 1.0, false,
         "level: load of 07000004.bin panicked (worker thread died)\n"},
        {"exit id names its base archive", 0x07100004, Answer::Error, 1.0, 1.0, false,
         "level: failed to load 07000004.bin: no such level\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Kit k;
        // Read before the first step, so that the failing rows can show the level id did not move.
        const std::uint32_t old_level = k.kit.app.level_id;
        k.kit.app.pending_level = row.level;
        testing::internal::CaptureStderr();
        // Kit::step advances the clock first, so this is the time at which the load really starts.
        // After the step below, seconds_since(started) is exactly zero.
        const app::Instant started = k.kit.clock_now + STEP;
        ASSERT_TRUE(k.step());
        ASSERT_EQ(k.worker.requests.size(), 1u);
        // Starting the load uses the request up; if it stayed set, the next step would have a
        // level to start again.
        EXPECT_FALSE(k.kit.app.pending_level);
        bool answered = false;
        // Negative means not adopted yet. If the loop runs out, the value stays at -1 and the time
        // check below fails.
        double adopted = -1.0;
        // 600 frames are about ten seconds, well past the latest expected adoption at six.
        for (int frame = 0; frame < 600 && adopted < 0.0; ++frame) {
            // The answer goes out before the step of the same turn, so that step can already see
            // it. For 1.0 s it is sent at frame 60 (60 * 0.016667 = 1.00002) and adopted by the
            // step that reaches 1.01669. The 1e-9 absorbs rounding in the conversion to double.
            if (!answered && k.seconds_since(started) + 1e-9 >= row.answer_at) {
                answered = true;
                if (row.answer == Answer::Level) {
                    EXPECT_TRUE(k.worker.finish(0, marked_level("new")));
                } else if (row.answer == Answer::Error) {
                    EXPECT_TRUE(k.worker.fail(0, "no such level"));
                } else {
                    // Ends the load without any outcome, which is reported differently from an
                    // error: the log line names a panic, not a failed load.
                    k.worker.die(0);
                }
            }
            // A false result means the loading screen is gone, whether the load succeeded or
            // failed.
            if (!k.step()) adopted = k.seconds_since(started);
        }
        const std::string err = testing::internal::GetCapturedStderr();
        // Two frames of slack: one because the answer can go out up to a frame late, and one for
        // the step that adopts it.
        EXPECT_NEAR(adopted, row.adopted_at, 2.0 / 60.0);
        // The load handle is dropped after failures too, so later steps do not keep waiting on a
        // finished load.
        EXPECT_FALSE(k.kit.app.pending_load);
        EXPECT_NE(err.find(row.line), std::string::npos) << err;
        if (row.installed) {
            EXPECT_EQ(k.kit.app.level_id, row.level);
            EXPECT_EQ(k.kit.app.scene->scene_text, "new");
        } else {
            EXPECT_EQ(k.kit.app.level_id, old_level);
            EXPECT_TRUE(k.kit.app.scene->scene.sim.has_value());  // the old level runs on
        }
    }
}

// Checks the frame-to-step mapping over one full round, then the conversion from seconds to
// frames. A round has twelve changes of eleven frames each, 132 frames; the closing 0 of the table
// is already the first step of the next round.
TEST(LevelStart, LoadingEmblemRunsForwardAndBack) {
    // One step every 11 frames: 0..6 and back to 0, then again.
    const std::vector<std::uint32_t> steps{0, 1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1, 0};
    for (std::uint32_t frames = 0; frames <= 140; ++frames)
        EXPECT_EQ(loading_phase(frames), steps[frames / 11]) << frames;
    EXPECT_EQ(loading_phase(12 * 11), 0u);
    // Both counts lie in the same group of eleven, since 4294967295 = 11 * 390451572 + 3, so they
    // must give the same step. Arithmetic that overflowed at the top of the range could split
    // them.
    EXPECT_EQ(loading_phase(std::numeric_limits<std::uint32_t>::max()),
              loading_phase(std::numeric_limits<std::uint32_t>::max() - 1));

    struct Row {
        double seconds;
        std::uint32_t frames;
    };
    // Sixty frames count as a second. Negative times and NaN give 0, and a time too long for 32
    // bits stops at the largest count. These rows matter because converting an out-of-range or NaN
    // double to an integer is undefined in C++, so the range has to be settled before the cast.
    for (const Row& row : std::vector<Row>{{0.0, 0},
                                           {-3.0, 0},
                                           {1.0, 60},
                                           {5.0, 300},
                                           {1e12, std::numeric_limits<std::uint32_t>::max()},
                                           {std::numeric_limits<double>::quiet_NaN(), 0}})
        EXPECT_EQ(loading_frames(row.seconds), row.frames) << row.seconds;
}

// The scene's two marks decide what the worker is given: the current player's state with neither
// set, the stored state with the stored mark, and nothing with the no-carry mark, even when both
// are set. The log calls a start with a carry-over warm and one without it cold.
TEST(LevelStart, MarksChooseTheCarryOver) {
    struct Row {
        const char* name;
        bool no_carry, stored;
        bool carried;
        // Compared just for the rows that carry something; the 0 in the others is a filler.
        float health;
        const char* line;
    };
    const std::vector<Row> rows{
        {"current player", false, false, true, 33.0f, "level: loading 07000004.bin (warm)\n"},
        {"nothing carried", true, false, false, 0.0f, "level: loading 07000004.bin (cold)\n"},
        {"nothing wins over stored", true, true, false, 0.0f, "level: loading 07000004.bin (cold)\n"},
        {"restart from the stored state", false, true, true, 50.0f, "level: loading 07000004.bin (warm)\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Kit k;
        // Differs from the stored health, so the number in the request reveals which source was
        // used.
        k.kit.sim().drones.player_health.health = 33.0f;
        CarriedState stored;
        // The restart row stores 10 here and expects 50 in the request, so the stored health does
        // not arrive unchanged. Keep this in mind when changing either number.
        stored.carry.health = 10.0f;
        // Set in every row, including those without the stored mark. The first row therefore also
        // shows that stored state alone is not enough to be used.
        k.kit.app.stored_carry = stored;
        k.kit.app.scene->no_carry_mark = row.no_carry;
        k.kit.app.scene->stored_carry_mark = row.stored;
        k.kit.app.pending_level = GAME_LEVEL;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(k.step());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(row.line), std::string::npos) << err;
        ASSERT_EQ(k.worker.requests.size(), 1u);
        const WorkerRequest& request = k.worker.requests[0];
        // An assertion that stops the test, because the health check below dereferences the
        // optional.
        ASSERT_EQ(request.carry_over.has_value(), row.carried);
        if (row.carried) {
            EXPECT_EQ(request.carry_over->health, row.health);
        }
        // The worker gets a file name, not an id: the eight hex digits of the level followed by
        // .bin.
        EXPECT_EQ(request.level_file, "07000004.bin");
        EXPECT_EQ(request.difficulty, 2u);
    }
}

// Offline the setup rides as the level's own match setup; with a match
// session it is the online match's, whose arena the worker sets up.
TEST(LevelStart, WorkerRequestTakesTheMatchSetupAndTheFrontEndsValue) {
    // Both turns put the same setup into the app; the presence of a match session alone decides
    // which field of the request receives it.
    for (const bool online : {false, true}) {
        SCOPED_TRACE(online ? "online" : "offline");
        Kit k;
        if (online) k.kit.app.match_session = test::ScriptedSession::make().first;
        k.kit.app.mp_setup.emplace();
        k.kit.app.mp_setup->match_seed = 77;
        k.kit.app.all_instances = true;
        // The path is just compared with the one in the request, so no file needs to exist there.
        k.kit.app.image_path = "/nowhere/disc.iso";
        k.kit.app.front_end.emplace();
        k.kit.app.front_end->loading_screen_value = 2.5;
        k.kit.app.pending_level = GAME_LEVEL;
        testing::internal::CaptureStderr();
        ASSERT_TRUE(k.step());
        (void)testing::internal::GetCapturedStderr();
        ASSERT_EQ(k.worker.requests.size(), 1u);
        const WorkerRequest& request = k.worker.requests[0];
        // Both branches are lvalues of the same type, so this binds to the field in the request
        // without a copy.
        const std::optional<mp::MatchStart>& taken = online ? request.match_start : request.mp_setup;
        ASSERT_TRUE(taken.has_value());
        EXPECT_EQ(taken->match_seed, 77u);
        // The other field must stay empty, or the worker would be handed the same match in two
        // roles.
        EXPECT_FALSE((online ? request.mp_setup : request.match_start).has_value());
        // The setup leaves the app with the request, so a later load does not pick up an old match
        // by accident.
        EXPECT_FALSE(k.kit.app.mp_setup.has_value());
        // The app's all_instances switch reaches the worker under this other name.
        EXPECT_TRUE(request.all_parts);
        EXPECT_FALSE(request.dev);
        EXPECT_EQ(request.iso_path, "/nowhere/disc.iso");
        EXPECT_EQ(request.loading_screen_value, 2.5);
    }
}

// While the front end holds the start, a step reports no loading screen, starts no load and leaves
// the pending level in place. That remaining request is what makes the retry work: no separate
// record of the held start is needed.
TEST(LevelStart, HeldBackStartIsRetriedEveryFrame) {
    Kit k;
    k.kit.app.front_end.emplace();
    k.kit.app.front_end->start_hold = true;
    k.kit.app.pending_level = GAME_LEVEL;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_FALSE(k.step());
        EXPECT_EQ(k.kit.app.pending_level, GAME_LEVEL);
        EXPECT_TRUE(k.worker.requests.empty());
    }
    // Lifting the hold is enough. Nothing sets the pending level again, and the next step starts
    // the load.
    k.kit.app.front_end->start_hold = false;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(k.step());
    (void)testing::internal::GetCapturedStderr();
    EXPECT_FALSE(k.kit.app.pending_level);
    // Exactly one request, so the three held steps did not queue starts of their own.
    EXPECT_EQ(k.worker.requests.size(), 1u);
}

// Starts a second load while the first is still running. The first answer has to vanish entirely:
// no install, no log line and no effect on the level that follows.
TEST(LevelStart, NewerLoadReplacesTheOlderWhoseOutcomeIsNeverRead) {
    Kit k;
    testing::internal::CaptureStderr();
    k.kit.app.pending_level = GAME_LEVEL;
    ASSERT_TRUE(k.step());
    k.kit.app.pending_level = OTHER_LEVEL;
    ASSERT_TRUE(k.step());
    ASSERT_EQ(k.worker.requests.size(), 2u);
    // The first receiver went with its handle: the send finds nobody listening.
    EXPECT_FALSE(k.worker.finish(0, marked_level("first")));
    EXPECT_TRUE(k.worker.finish(1, marked_level("second")));
    // The second answer is already there, but a game level keeps its loading screen for five
    // seconds. The loop therefore turns about 300 times, and the limit of 400 ends it if the level
    // never arrives.
    int frames = 0;
    while (k.step() && frames < 400) ++frames;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(k.kit.app.level_id, OTHER_LEVEL);
    EXPECT_EQ(k.kit.app.scene->scene_text, "second");
    EXPECT_NE(err.find("level: loading 07000005.bin"), std::string::npos) << err;
    // The replaced load may log that it was loading, but a line saying it was loaded would mean
    // its outcome had been adopted.
    EXPECT_EQ(err.find("level: loaded 07000004.bin"), std::string::npos) << err;
    EXPECT_NE(err.find("level: loaded 07000005.bin"), std::string::npos) << err;
}

// Calls the install directly, without a worker, with state from an earlier game still in the
// clocks. Install has to clear that state, place the camera at the level's start and let the front
// end follow its flow.
TEST(LevelStart, InstallResetsClocksAndFollowsTheFrontEnd) {
    AppKit kit;
    kit.app.clocks.sim_clock = 42.0;
    kit.app.clocks.game_paused = true;
    kit.app.front_end.emplace();
    kit.app.front_end->flow.states = {3, 6};  // the front end's flow plays the level: it stays
    kit.app.front_end->flow.screen_id = 0x40000002;
    LoadedLevel level;
    level.start.flag = 1;
    level.start.position = {1.0f, 2.0f, 3.0f};
    level.start.yaw = 0.5f;
    install_loaded_level(kit.app, std::move(level), GAME_LEVEL);
    EXPECT_EQ(kit.app.clocks.sim_clock, 0.0);
    EXPECT_FALSE(kit.app.clocks.game_paused);
    EXPECT_EQ(kit.app.level_id, GAME_LEVEL);
    EXPECT_EQ(kit.app.front_end->page, ui::Page::Main);  // the front end followed its screen
    // Install leaves a stored state behind, which is what a restart marked with stored_carry_mark
    // later reads.
    EXPECT_TRUE(kit.app.stored_carry.has_value());
    // The eye sits 1.6 above the start position: a start at height 2 puts the camera at 3.6. The
    // sum is done in float here because the comparison is exact.
    EXPECT_EQ(kit.app.camera.position, (Vec3{1.0f, 2.0f + 1.6f, 3.0f}));
    EXPECT_EQ(kit.app.camera.yaw, 0.5f);
    EXPECT_EQ(kit.app.camera.pitch, 0.0f);
    // Compared by bit pattern, so a field of view that is merely close does not pass.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(kit.app.camera.fov), START_FOV_BITS);
}

// Installs a warm level and then a cold one into the same app. The order matters: the second
// install must clear the save the first one left, or a cold level would offer an entry state from
// another level.
TEST(LevelStart, ALevelEnteredWarmKeepsItsEntrySaveAndAColdOneNone) {
    AppKit kit;
    objects::LevelCarry carry;
    carry.rounds = {4, 5};
    carry.health = 60.0f;
    carry.word = 9;
    LoadedLevel warm;
    warm.entry_carry = carry;
    install_loaded_level(kit.app, std::move(warm), GAME_LEVEL);
    // The level received a copy of the carry, so the local one is still intact after the move and
    // can serve as the expected value.
    EXPECT_EQ(kit.app.entry_save, entry_save_of(carry));
    EXPECT_FALSE(kit.app.scene->entry_carry);  // moved, not kept twice
    install_loaded_level(kit.app, LoadedLevel{}, GAME_LEVEL);
    EXPECT_FALSE(kit.app.entry_save);
}

// The first row fills both sources and shows that the front end wins. The second has just the
// app's copy, the third has neither.
TEST(LevelStart, InstallTakesTheProfileFromTheFrontEndElseTheMissionEndsCopy) {
    struct Row {
        const char* name;
        bool front_end_slot;
        bool app_copy;
        std::optional<std::string> want;
    };
    const Row rows[] = {
        {"front end", true, true, "Slot"},
        {"mission-end copy", false, true, "Copy"},
        {"neither", false, false, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AppKit kit;
        // Present in all rows, so the second row tests a front end without a profile slot, not an
        // absent front end. The fallback has to look at the slot itself.
        kit.app.front_end.emplace();
        if (r.front_end_slot) {
            kit.app.front_end->profile_slot.emplace().name = "Slot";
            kit.app.front_end->profile_values = ui::ProfileValues{1, 2, 3, 4};
        }
        if (r.app_copy) {
            kit.app.profile_copy.emplace().name = "Copy";
            kit.app.profile_values = ui::ProfileValues{5, 6, 7, 8};
        }
        install_loaded_level(kit.app, LoadedLevel{}, GAME_LEVEL);
        // Checked before the contents, because the row with neither source has no profile to
        // dereference and leaves the loop body right after.
        ASSERT_EQ(kit.app.scene->profile.has_value(), r.want.has_value());
        if (!r.want) continue;
        EXPECT_EQ(kit.app.scene->profile->name, *r.want);
        EXPECT_EQ(kit.app.scene->profile_values,
                  r.front_end_slot ? (ui::ProfileValues{1, 2, 3, 4}) : (ui::ProfileValues{5, 6, 7, 8}));
    }
}

// Same order of sources as for the profile, but here the fallback rows have no front end at all.
// With neither source, the scene ends up with default settings and extras.
TEST(LevelStart, InstallTakesTheSettingsFromTheFrontEndElseTheGamesCopies) {
    // Both sets give a value for the same option, 7 here and 3 in the kept set, so the installed
    // rows show where they came from.
    const ui::OptionSettings front_rows = ui::OptionSettings::from_pairs({{0x10000134, 7}, {ui::INVERT_LOOK_OPTION, 1}});
    const ui::OptionSettings kept_rows = ui::OptionSettings::from_pairs({{0x10000134, 3}});
    struct Row {
        const char* name;
        bool front_end;
        bool app_copies;
        ui::OptionSettings want_rows;
        ui::SettingsExtras want_extras;
    };
    const Row rows[] = {
        {"front end", true, true, front_rows, {0.25f, 9}},
        {"the game's copies", false, true, kept_rows, {1.5f, 2}},
        {"neither", false, false, {}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AppKit kit;
        if (r.front_end) {
            kit.app.front_end.emplace();
            kit.app.front_end->options = front_rows;
            kit.app.front_end->settings_extras = {0.25f, 9};
        }
        if (r.app_copies) {
            kit.app.settings_copy = kept_rows;
            kit.app.settings_extras = ui::SettingsExtras{1.5f, 2};
        }
        install_loaded_level(kit.app, LoadedLevel{}, GAME_LEVEL);
        EXPECT_EQ(kit.app.scene->settings, r.want_rows);
        EXPECT_EQ(kit.app.scene->settings_extras, r.want_extras);
    }
}

// A game level's start closes the front end before the load; the level
// still gets the front end's settings.
TEST(LevelStart, AGameLevelStartedFromTheFrontEndKeepsItsSettings) {
    AppKit kit;
    kit.app.front_end.emplace();
    kit.app.front_end->settings_extras = {0.75f, 4};
    kit.app.front_end->options = ui::OptionSettings::from_pairs({{0x10000134, 5}});
    // The option rows are copied into the app by hand, but the extras are not. They can reach the
    // level only if take_front_end_start saves them before it closes the front end.
    kit.app.settings_copy = kit.app.front_end->options;
    kit.app.front_end->start_request = GAME_LEVEL;
    ASSERT_TRUE(take_front_end_start(kit.app));
    // Makes sure the install below has no front end to read from; otherwise the settings checks
    // would pass without testing what was saved.
    ASSERT_FALSE(kit.app.front_end.has_value());
    install_loaded_level(kit.app, LoadedLevel{}, GAME_LEVEL);
    EXPECT_EQ(kit.app.scene->settings_extras, (ui::SettingsExtras{0.75f, 4}));
    EXPECT_EQ(kit.app.scene->settings, ui::OptionSettings::from_pairs({{0x10000134, 5}}));
}

// Online, the duel aid turns the players to face each other at install, and
// the view turns with the local player; without its switch the view keeps
// the start camera's yaw.
TEST(LevelStart, OnlineTheDuelAidTurnsTheViewWithThePlayer) {
    for (const bool face_other : {true, false}) {
        SCOPED_TRACE(face_other ? "GW_MP_FACE_OTHER set" : "unset");
        // An optional, so the second row builds no scoped variable. The one from the first row
        // ends with its loop turn.
        std::optional<test::ScopedVariable> face;
        if (face_other) face.emplace("GW_MP_FACE_OTHER", "");
        AppKit kit(test::match_arena());
        auto [shared, script] = test::ScriptedSession::make();
        kit.app.match_session = shared;
        // Takes the kit's level out and leaves the app without one. The test changes it while it
        // is detached and hands it back through the install, which is where the players are
        // turned.
        LoadedLevel level = std::move(*std::exchange(kit.app.scene, std::nullopt));
        ASSERT_TRUE(level.scene.sim && level.scene.sim->local_slot.body && level.scene.sim->world);
        // Refers into the level that is moved away below. After the install the players have to be
        // reached through kit.sim() instead.
        sim::Sim& sim = *level.scene.sim;
        const Vec3 me = sim.local_slot.body->position;
        sim.local_slot.body->heading = 0.5f;
        // The other player stands three units along x at the same height and depth, which makes
        // the expected direction easy to compute.
        sim.slots[1].body = world::Body::spawn(*sim.world, {me.x + 3.0f, me.y, me.z}, 0.0f);
        level.start.flag = 1;
        level.start.position = me;
        // Equal to the player's heading, so without the aid both the body and the view should stay
        // at 0.5.
        level.start.yaw = 0.5f;
        install_loaded_level(kit.app, std::move(level), GAME_LEVEL);
        // The x difference comes first, so a heading of 0 looks along z. With x = 3 and z = 0 the
        // result is a quarter turn, about 1.5708, far enough from 0.5 to tell the rows apart.
        const float want = face_other ? std::atan2(3.0f, 0.0f) : 0.5f;
        EXPECT_NEAR(kit.sim().local_slot.body->heading, want, 1e-5f);
        EXPECT_NEAR(kit.app.camera.yaw, want, 1e-5f);
    }
}

// The palette a fresh history of the installed level starts from, built
// straight from its scene.
CapturedPalette fresh_palette(const App& app) {
    const render::CameraPose pose{app.camera.position.x, app.camera.position.y, app.camera.position.z,
                                  app.camera.yaw,        app.camera.pitch,      app.camera.fov};
    scene::ViewRecord view;
    // The view's axes come from the installed camera. A captured palette can be expected to match
    // only if install captured it with that same camera, so the camera has to be placed before the
    // capture.
    view.camera_right = pose.right();
    view.camera_up = pose.up();
    CapturedPalette out;
    ScenePaletteQueries(app.scene->scene).skin_palette(0.0f, view, out.matrices, out.colours);
    return out;
}

// Exact comparison: the matrices byte by byte, the colours with their own operator. The sizes are
// compared first, which keeps the loop within both vectors. With memcmp, 0 and -0 count as
// different and identical NaN patterns as equal.
bool same_palette(const CapturedPalette& a, const CapturedPalette& b) {
    if (a.matrices.size() != b.matrices.size() || a.colours != b.colours) return false;
    for (std::size_t i = 0; i < a.matrices.size(); ++i)
        if (std::memcmp(&a.matrices[i], &b.matrices[i], sizeof(Mat4)) != 0) return false;
    return true;
}

// The palette history keeps a previous and a current entry. Both must belong to the new level
// after an install, or drawing between them would mix in the old level.
TEST(LevelStart, InstallStartsThePaletteHistoryFromTheNewLevel) {
    struct Row {
        const char* name;
        bool window;
    };
    for (const Row& row : std::vector<Row>{{"no window: history dropped", false},
                                           {"window: one capture in both entries", true}}) {
        SCOPED_TRACE(row.name);
        AppKit kit;
        if (row.window) kit.give_window(false, false);
        // The old level's palettes, which must not survive into the new level.
        CapturedPalette stale;
        stale.matrices.assign(3, Mat4{});
        // Values a fresh palette is not expected to contain, so a surviving old entry shows up in
        // the comparison.
        stale.matrices[0][0][0] = 99.0f;
        stale.colours.assign(3, PaletteColour{0.5f, 0.5f, 0.5f, 0.5f});
        kit.app.palette_frames.current = stale;
        kit.app.palette_frames.previous = stale;
        kit.app.palette_frames.stamp_counters = std::array<std::uint32_t, 2>{7, 8};

        LoadedLevel level = std::move(*kit.app.scene);
        // Moving from the optional's content leaves the optional itself engaged, so it is reset to
        // leave the app without a level.
        kit.app.scene.reset();
        // The counter keeps running across rows, so the test uses the difference over the install
        // rather than the total.
        const std::uint32_t captures_before = palette_capture_counter().load();
        install_loaded_level(kit.app, std::move(level), GAME_LEVEL);
        const std::uint32_t captures = palette_capture_counter().load() - captures_before;

        const PaletteFrames& frames = kit.app.palette_frames;
        // Without a window nothing is captured, and all three parts of the old history must be
        // gone, the stamps included.
        if (!row.window) {
            EXPECT_EQ(captures, 0u);
            EXPECT_FALSE(frames.current);
            EXPECT_FALSE(frames.previous);
            EXPECT_FALSE(frames.stamp_counters);
            continue;
        }
        // One capture fills both entries, so both can be compared with the same fresh palette and
        // there is no change to report between them.
        EXPECT_EQ(captures, 1u);
        ASSERT_TRUE(frames.current);
        ASSERT_TRUE(frames.previous);
        const CapturedPalette fresh = fresh_palette(kit.app);
        // Guards against a comparison of two empty palettes, which would succeed without showing
        // anything.
        ASSERT_FALSE(fresh.matrices.empty());
        EXPECT_TRUE(same_palette(*frames.current, fresh));
        EXPECT_TRUE(same_palette(*frames.previous, fresh));
        EXPECT_TRUE(frames.changed_rows.empty());
    }
}

TEST(LevelStart, EachBackdropLoadAlternatesTheFrontEndMusic) {
    // One kit serves the whole sequence, because the toggle left by one load decides the next. The
    // backdrop loads give 12, 56 and 12 with toggles 1, 0 and 1; the movie between the first two
    // changes neither.
    AppKit kit;
    kit.app.front_end.emplace();
    struct Load {
        std::uint32_t level;
        std::uint32_t want_choice;
        std::uint8_t want_toggle;
    };
    // A movie leaves the pair alone; each backdrop load takes the other sound.
    for (const Load& step : {Load{FRONT_END_LEVEL, 12, 1}, Load{0x07300004, 12, 1}, Load{FRONT_END_LEVEL, 56, 0},
                             Load{FRONT_END_LEVEL, 12, 1}}) {
        // Set again before each load, so that the backdrop's reset to 0 is visible and the movie
        // can be seen leaving it at 1.
        kit.app.front_end->front_end_music = 1;
        install_loaded_level(kit.app, LoadedLevel{}, step.level);
        EXPECT_EQ(kit.app.front_end->music_choice, step.want_choice);
        EXPECT_EQ(kit.app.front_end->music_toggle, step.want_toggle);
        EXPECT_EQ(kit.app.front_end->front_end_music, step.level == FRONT_END_LEVEL ? 0u : 1u);
    }
}

// A loaded game level drops the front end, keeping its profiles and music
// pair; the backdrop level, a movie or a level the flow's movie state plays keep it.
TEST(LevelStart, ALoadedGameLevelDropsTheFrontEndAndKeepsItsRecords) {
    struct Row {
        const char* name;
        std::uint32_t level;
        // The flow's state stack. The last two game-level cases differ in its top entry: with 3 on
        // top the front end is dropped, with 6 it stays.
        std::vector<std::uint8_t> states;
        bool dropped;
    };
    const Row rows[] = {
        {"game level", GAME_LEVEL, {2, 3}, true},
        {"backdrop level", FRONT_END_LEVEL, {2, 3}, false},
        {"briefing movie", 0x07100001, {2, 3}, false},
        {"results movie", 0x07300004, {2, 3}, false},
        {"played by the movie state", GAME_LEVEL, {2, 6}, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AppKit kit;
        kit.app.front_end = ui::MenuState::reset(false);
        kit.app.front_end->flow.states = r.states;
        kit.app.front_end->settings_folder = ui::SettingsFolder{"cfg", 1};
        kit.app.front_end->music_choice = 56;
        install_loaded_level(kit.app, LoadedLevel{}, r.level);
        EXPECT_EQ(!kit.app.front_end.has_value(), r.dropped);
        // The records are looked for just where the front end is gone; in the other rows they
        // still live in the front end itself.
        if (r.dropped) {
            ASSERT_TRUE(kit.app.profile_snapshot);
            EXPECT_EQ(kit.app.profile_snapshot->settings_folder, (ui::SettingsFolder{"cfg", 1}));
            EXPECT_EQ(kit.app.menu_music.first, 56u);
        }
    }
}

// Covers the request side, before any load has run: asking for a game level closes the front end
// at once, while asking for the front-end level leaves it and the pointer alone.
TEST(LevelStart, GameLevelStartClosesTheFrontEndAsClosingDoes) {
    struct Row {
        const char* name;
        std::uint32_t level;
        bool closed;
    };
    for (const Row& row : std::vector<Row>{{"game level", GAME_LEVEL, true}, {"front-end level", FRONT_END_LEVEL, false}}) {
        SCOPED_TRACE(row.name);
        AppKit kit;
        // The row that closes the front end expects the mouse to be captured, so the kit is given
        // a window first.
        kit.give_window(false, false);
        kit.app.front_end.emplace();
        kit.app.front_end->settings_folder = ui::SettingsFolder{"cfg", 0};
        kit.app.front_end->music_choice = 56;
        kit.app.front_end->start_request = row.level;
        ASSERT_TRUE(take_front_end_start(kit.app));
        if (row.closed) {
            // The profiles and the music pair are kept for the next front end, and play takes the pointer.
            ASSERT_TRUE(kit.app.profile_snapshot);
            EXPECT_EQ(kit.app.profile_snapshot->settings_folder, (ui::SettingsFolder{"cfg", 0}));
            EXPECT_EQ(kit.app.menu_music.first, 56u);
            EXPECT_TRUE(kit.app.input.mouse_captured);
        } else {
            EXPECT_FALSE(kit.app.profile_snapshot);
            EXPECT_FALSE(kit.app.input.mouse_captured);
            EXPECT_TRUE(kit.app.front_end);
        }
    }
}

// Translates the status byte of a returned mission into a mission state. In these rows 0 becomes 6
// and 4 becomes 3, while the others, up to the largest byte 255, become 2.
TEST(LevelStart, ReturnedMissionStateByStatusByte) {
    struct Row {
        std::uint8_t status;
        std::uint32_t state;
    };
    for (const Row& row : std::vector<Row>{{0, 6}, {4, 3}, {1, 2}, {3, 2}, {5, 2}, {255, 2}}) {
        // Widened to int because a stream would print an unsigned 8-bit value as a character.
        SCOPED_TRACE(int{row.status});
        AppKit kit(std::nullopt);
        LoadedLevel level;
        MissionReturn back;
        back.status = row.status;
        // The log speaks of twelve slots, so index 11 is the last one. A copy that stopped one
        // short would miss it.
        back.slots[11] = 0xABCD;
        back.difficulty = 3;
        level.mission_return = back;
        testing::internal::CaptureStderr();
        install_loaded_level(kit.app, std::move(level), GAME_LEVEL);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(kit.app.scene->returned_mission_state, row.state);
        EXPECT_EQ(kit.app.scene->returned_slots[11], 0xABCDu);
        EXPECT_EQ(kit.app.scene->returned_difficulty, 3u);
        EXPECT_NE(err.find(fmt::format("[ptp] return applied: MissionState {} (status byte {}), 12 slots carried, "
                                       "difficulty 3\n",
                                       row.state, row.status)),
                  std::string::npos)
            << err;
    }
}

TEST(LevelStart, FrontEndRequests) {
    struct Row {
        const char* name;
        std::uint32_t level;
        bool front_end_stays;
    };
    for (const Row& row : std::vector<Row>{{"game level closes it", GAME_LEVEL, false},
                                           {"its own level keeps it", FRONT_END_LEVEL, true}}) {
        SCOPED_TRACE(row.name);
        AppKit kit;
        // Three calls in order: without a front end, with one that asks for nothing, and with a
        // real request. The first two must return false and leave no level pending.
        EXPECT_FALSE(take_front_end_start(kit.app));
        kit.app.front_end.emplace();
        EXPECT_FALSE(take_front_end_start(kit.app));
        kit.app.front_end->start_request = row.level;
        EXPECT_TRUE(take_front_end_start(kit.app));
        EXPECT_EQ(kit.app.pending_level, row.level);
        EXPECT_EQ(kit.app.front_end.has_value(), row.front_end_stays);
    }
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        AppKit kit;
        kit.app.mp_setup.emplace();
        // The old setup has duration 1 and the new game's has 2, so the check below proves that
        // the new one replaces it.
        kit.app.mp_setup->duration = 1;
        kit.app.front_end.emplace();
        kit.app.front_end->new_game_request = GAME_LEVEL;
        kit.app.front_end->new_game_setup.emplace();
        kit.app.front_end->new_game_setup->duration = 2;
        kit.app.front_end->keep_player = keep;
        EXPECT_TRUE(take_front_end_new_game(kit.app));
        // The first call uses the request up, so asking again does not start the game a second
        // time.
        EXPECT_FALSE(take_front_end_new_game(kit.app));
        EXPECT_EQ(kit.app.pending_level, GAME_LEVEL);
        ASSERT_TRUE(kit.app.mp_setup);
        EXPECT_EQ(kit.app.mp_setup->duration, 2);
        // A player who is not kept sets the no-carry mark, which makes the next level start cold
        // even if a stored state exists.
        EXPECT_EQ(kit.app.scene->no_carry_mark, !keep);
    }
}

// Checks the small helpers of the loading screen on their own, including a window without height
// and times before the epoch.
TEST(LoadingScreen, PictureLevelAspectAndSeed) {
    struct Level {
        std::uint32_t id, picture;
    };
    // Two of these ids share the picture level 0700001B, although they differ in their middle
    // byte. The other two keep their own id, middle byte included.
    for (const Level& row : std::vector<Level>{{0x07000018, 0x0700001B},
                                               {0x07300018, 0x0700001B},
                                               {0x07000004, 0x07000004},
                                               {0x07100004, 0x07100004}})
        EXPECT_EQ(loading_picture_level(row.id), row.picture) << std::hex << row.id;
    EXPECT_EQ(loading_aspect(1280, 720), 1280.0f / 720.0f);
    // A height of 0 is divided as if it were 1, which gives 1280 instead of an infinite ratio.
    EXPECT_EQ(loading_aspect(1280, 0), 1280.0f);

    using std::chrono::system_clock;
    const system_clock::time_point epoch{};
    // The seed is the nanosecond part of the time plus one, and 1 for a time before the epoch.
    // Whole seconds drop out: 2 s gives 1, 2.5 s gives 500000001, and 3 s plus 124 ns gives 125.
    EXPECT_EQ(loading_seed(epoch - std::chrono::seconds(5)), 1u);
    EXPECT_EQ(loading_seed(epoch + std::chrono::seconds(2)), 1u);
    EXPECT_EQ(loading_seed(epoch + std::chrono::milliseconds(2500)), 500'000'001u);
    EXPECT_EQ(loading_seed(epoch + std::chrono::nanoseconds(3'000'000'124)), 125u);
}

TEST(LoadingScreen, FrontEndBackdropReadsNothing) {
    // The ids differ in the byte after 07 but all end in 0048, so the backdrop has to be
    // recognised without that byte.
    for (const std::uint32_t id : {0x07000048u, 0x07A00048u, 0x07FF0048u}) {
        AppKit kit(std::nullopt);
        kit.app.draw_loading_screen(id, 0);
        // An empty optional means the pictures were never looked for. An optional holding an empty
        // list means they were read and none were found, and the second half of the test expects
        // that.
        EXPECT_FALSE(kit.app.loading_pictures.has_value()) << std::hex << id;
    }
    // Any other level reads the pictures once; a disc without them gives none.
    AppKit kit(std::nullopt);
    // No image exists here, so the read finds nothing; the result must still be remembered, which
    // keeps later frames from trying again.
    kit.app.image_path = "/nowhere/disc.iso";
    kit.app.draw_loading_screen(0x07000004, 3);
    ASSERT_TRUE(kit.app.loading_pictures.has_value());
    EXPECT_TRUE(kit.app.loading_pictures->empty());
}

}  // namespace level_start_test
}  // namespace gw::app

namespace gw::app {
namespace level_start_test {

// The first weapon of the table whose models the level lacks.
std::optional<std::uint8_t> weapon_not_on(const sim::Sim& sim) {
    // A simulation without a weapon table has no candidate; the caller asserts on the result
    // before using it.
    if (!sim.weapons) return std::nullopt;
    // Starts at 1, so entry 0 is not offered. The bound of 256 keeps the cast exact: an index of
    // 256 would turn into weapon 0.
    for (std::size_t w = 1; w < sim.weapons->weapons.size() && w < 256; ++w)
        if (!sim.view_model_weapons.contains(static_cast<std::uint8_t>(w))) return static_cast<std::uint8_t>(w);
    return std::nullopt;
}

// Asks for a weapon whose models the level lacks and reloads the same level with them. When the
// loader succeeds, the player's place, heading and health carry over; when it fails, the old level
// goes on.
TEST(WarmReload, ReloadsTheLevelWithTheWeaponWherePlayerStood) {
    struct Row {
        const char* name;
        bool fails;
    };
    for (const Row& row : std::vector<Row>{{"loads", false}, {"fails", true}}) {
        SCOPED_TRACE(row.name);
        test::AppKit kit;
        const std::optional<std::uint8_t> weapon = weapon_not_on(kit.sim());
        ASSERT_TRUE(weapon.has_value());
        ASSERT_TRUE(kit.sim().local_slot.body.has_value());
        const Vec3 stood = kit.sim().local_slot.body->position;
        // Turned away from the heading the player had, so a reload that merely kept the new
        // level's own heading would be noticed.
        const float heading = kit.sim().local_slot.body->heading + 0.25f;
        kit.sim().local_slot.body->heading = heading;
        kit.sim().drones.player_health.health = 41.0f;
        const std::uint32_t level_id = kit.app.level_id;
        std::vector<std::uint8_t> asked;
        std::string name;
        // Stays at -1 if the loader is given no carry-over, which the health check then reports.
        float carried_health = -1.0f;
        // Stands in for the level loader and notes what it was asked for. The carry-over comes as
        // a pointer, so the health is copied out during the call instead of keeping the pointer.
        kit.app.frame_loader = [&](LoadRequest request) -> std::expected<LoadedLevel, Error> {
            asked = request.weapon_models;
            name = request.level_name;
            if (request.carry_over != nullptr) carried_health = request.carry_over->health;
            if (row.fails) return std::unexpected(Error("archive gone"));
            LoadedLevel level;
            // The new level needs a match with a local player, because the reload has to put
            // someone back at the old position.
            level.scene = test::build_regression_match(test::mission_level());
            level.scene_text = "reloaded";
            return level;
        };
        kit.app.weapon_model_request = *weapon;
        testing::internal::CaptureStderr();
        // The reload finishes within this one step and shows no loading screen, so every result
        // can be checked straight afterwards.
        EXPECT_FALSE(kit.app.level_start_step());
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(fmt::format("weapon assets: {:#04x} is not on this level — warm reload with its assets\n",
                                       *weapon)),
                  std::string::npos)
            << err;
        // Cleared on failure as well, so a level that cannot be read is not loaded again every
        // frame.
        EXPECT_FALSE(kit.app.weapon_model_request);
        EXPECT_EQ(asked, std::vector<std::uint8_t>{*weapon});
        EXPECT_EQ(name, level_file_name(level_id));
        EXPECT_EQ(carried_health, 41.0f);
        // The player's state is stored before the outcome matters: both rows expect it, including
        // the one whose loader fails.
        ASSERT_TRUE(kit.app.stored_carry.has_value());
        EXPECT_EQ(kit.app.stored_carry->carry.health, 41.0f);
        if (row.fails) {
            EXPECT_NE(err.find("weapon assets: reload failed: archive gone\n"), std::string::npos) << err;
            EXPECT_EQ(kit.app.scene->scene_text, "");
            // The old level still lacks the weapon's models, so a failed reload must not ask for
            // the weapon to be selected.
            EXPECT_FALSE(kit.app.input.weapon_select_request);
        } else {
            EXPECT_EQ(kit.app.scene->scene_text, "reloaded");
            ASSERT_TRUE(kit.sim().local_slot.body.has_value());
            // The heading is handed over unchanged and compared exactly, while the position gets a
            // small tolerance along the ground. The height is not compared.
            EXPECT_EQ(kit.sim().local_slot.body->heading, heading);
            EXPECT_NEAR(kit.sim().local_slot.body->position.x, stood.x, 1e-4f);
            EXPECT_NEAR(kit.sim().local_slot.body->position.z, stood.z, 1e-4f);
            // With the models present, the weapon first asked for is passed on as an ordinary
            // selection.
            EXPECT_EQ(kit.app.input.weapon_select_request, *weapon);
        }
    }
}

// Covers the two cases that need no reload: a weapon the level already has and a number the table
// does not reach.
TEST(WarmReload, WeaponOnTheLevelOrUnknownLoadsNothing) {
    test::AppKit kit;
    int loads = 0;
    kit.app.frame_loader = [&](LoadRequest) -> std::expected<LoadedLevel, Error> {
        ++loads;
        return std::unexpected(Error("not asked"));
    };
    std::vector<std::uint8_t> weapons;
    // The level may have no such weapon at all, and begin() of an empty set must not be
    // dereferenced.
    if (!kit.sim().view_model_weapons.empty()) weapons.push_back(*kit.sim().view_model_weapons.begin());
    weapons.push_back(255);  // past the table
    for (const std::uint8_t weapon : weapons) {
        kit.app.weapon_model_request = weapon;
        EXPECT_FALSE(kit.app.level_start_step());
        // The request goes away even though nothing was loaded, so it is not examined again in
        // later frames.
        EXPECT_FALSE(kit.app.weapon_model_request);
    }
    EXPECT_EQ(loads, 0);
}

// The real worker thread loads while the window thread keeps stepping; only
// the outcome crosses between them.
TEST(LevelStart, ALoadStopsTheOldSoundsUnlessTheSoundSystemKeepsThem) {
    // Starting a load silences what the old level was playing, except in mode 1, where the sound
    // system lets it go on.
    for (const std::uint32_t mode : {0u, 1u, 2u}) {
        Kit k;
        auto audio = std::make_unique<LevelAudio>();
        test::SfxBank bank;
        test::ByteVec loop = test::one_shot(4);
        loop[1] = 0x04;
        loop[3 * 16 + 1] = 0x03;
        bank.sample(loop, 1).sound(5, test::sfx_params(0, 0, 10, 1));
        audio->sound_system = test::sound_system_with({{0, bank}});
        audio->sound_system->set_mode_word(mode);
        audio->sound_system->update(audio::OnePlay{5, 1});
        // Taken before the audio moves into the scene. Moving a unique_ptr leaves the object where
        // it is, so the pointer stays good while the scene owns it.
        const audio::SoundSystem* sound = &*audio->sound_system;
        // The scene's plain pointer has to be set before the next line, since audio is null once
        // it has been moved.
        k.kit.app.scene->game_audio = audio.get();
        k.kit.app.scene->scene.sound = std::move(audio);
        k.kit.app.pending_level = GAME_LEVEL;
        testing::internal::CaptureStderr();
        // This step just starts the load. The old scene is still installed afterwards, so its
        // sounds can be inspected below.
        EXPECT_TRUE(k.step());
        (void)testing::internal::GetCapturedStderr();
        const bool kept = std::ranges::any_of(sound->items, [](const audio::SoundItem& i) { return !i.killed; });
        EXPECT_EQ(kept, mode == 1) << mode;
    }
}

TEST(LevelStart, RealWorkerLoadsWhileTheWindowSteps) {
    test::AppKit kit;
    // Holds the worker inside its loader until the test lets go. The thread reads this variable by
    // reference, so the test has to wait for the outcome before it returns.
    std::atomic<bool> release{false};
    kit.app.load_starter = [&](WorkerRequest request) {
        return start_load_worker(std::move(request), platform::spawn_detached,
                                 [&](LoadRequest load) -> std::expected<LoadedLevel, Error> {
                                     while (!release.load()) std::this_thread::yield();
                                     LoadedLevel level;
                                     // Returns the name it was given, which lets the last check
                                     // show that the request crossed to the thread and the level
                                     // came back.
                                     level.scene_text = load.level_name;
                                     return level;
                                 });
    };
    // The front-end level has no five-second hold, so the wait ends as soon as the worker answers.
    kit.app.pending_level = FRONT_END_LEVEL;
    testing::internal::CaptureStderr();
    // The worker cannot finish yet, so each of these steps must return at once with the loading
    // screen still up. A step that waited for the thread would hang here.
    for (int frame = 0; frame < 20; ++frame) {
        kit.clock_now += STEP;
        EXPECT_TRUE(kit.app.level_start_step());
    }
    release = true;
    bool waiting = true;
    // A generous limit, so a slow machine does not fail the test, while a lost outcome still ends
    // it.
    for (int frame = 0; frame < 100000 && waiting; ++frame) {
        kit.clock_now += STEP;
        waiting = kit.app.level_start_step();
        // The test's clock is artificial and gives the worker no real time, so a short real sleep
        // lets the other thread run.
        if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    (void)testing::internal::GetCapturedStderr();
    EXPECT_FALSE(waiting);
    EXPECT_EQ(kit.app.level_id, FRONT_END_LEVEL);
    EXPECT_EQ(kit.app.scene->scene_text, "07000048.bin");
}

}  // namespace level_start_test
}  // namespace gw::app
