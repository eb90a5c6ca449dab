// The game window carrying out the front end's requests: a movie over the front end, Back on the Pause page, the order
// of the requests, leaving an online match, the carry marks, the settings
// file in a private configuration folder, and capturing the pointer.
#include "app/frame/menu_requests.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/entry/settings_file.hpp"
#include "support/app/app_kit.hpp"
#include "support/memory_folder.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "ui/page_switch.hpp"

namespace gw::app {
namespace menu_requests_test {

using test::AppKit;
using test::FakeWindow;
using test::ScriptedSession;

// A private configuration folder and temporary folder for the test.
struct PrivateFolders {
    // Members are built top to bottom and destroyed bottom to top, so dir must stay first: both
    // variables read its path while they are built, and both are gone before the folder is.
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    test::ScopedVariable tmp{"TMPDIR", dir.path().string().c_str()};
};

// Only the page is set; everything else keeps the values of a default-built MenuState. Tests that
// need the state of a real start use MenuState::reset instead.
ui::MenuState front_end(ui::Page page) {
    ui::MenuState m;
    m.page = page;
    return m;
}

// The movie is state 6 on top of the flow stack. A confirm pops it if no player exists or its
// clock has run long enough, and the state that is then on top decides the requested flag. For
// example {3, 6} becomes {3} with flag 1, while {7, 6} becomes {7} with flag 0.
TEST(MenuAction, ConfirmOverAMovie) {
    using namespace std::chrono_literals;
    struct Row {
        const char* name;
        // Three cases in one field: empty makes no player at all, a negative value makes a player
        // whose clock_start is left alone, and zero or more starts the clock that long ago.
        std::optional<std::chrono::milliseconds> played;  // none: no player; negative: clock not started
        std::vector<std::uint8_t> stack;
        ui::MenuAction input;
        std::vector<std::uint8_t> want_stack;
        std::uint8_t want_flag;
    };
    const auto confirm = ui::MenuAction::Accept;
    // The two timed rows bracket the limit: 500 ms is still too early and 1000 ms is enough, so
    // the shortest playing time lies above the first and at or below the second.
    for (const Row& r : {
             Row{"no player: at once", std::nullopt, {3, 6}, confirm, {3}, 1},
             Row{"0.5 s after the start: nothing", 500ms, {3, 6}, confirm, {3, 6}, 7},
             Row{"1.0 s after the start", 1000ms, {3, 6}, confirm, {3}, 1},
             Row{"clock not started: nothing", -1ms, {3, 6}, confirm, {3, 6}, 7},
             Row{"a lone state 6 stays, flag from 6", std::nullopt, {6}, confirm, {6}, 0},
             Row{"[9, 6]", std::nullopt, {9, 6}, confirm, {9}, 1},
             Row{"[7, 6]", std::nullopt, {7, 6}, confirm, {7}, 0},
             Row{"Back over a movie: nothing", std::nullopt, {3, 6}, ui::MenuAction::Back, {3, 6}, 7},
         }) {
        SCOPED_TRACE(r.name);
        AppKit k;
        k.app.front_end = front_end(ui::Page::Main);
        k.app.front_end->flow.states = r.stack;
        // 7 is neither of the flags a confirm can leave here (0 or 1), so finding 7 afterwards
        // proves that the input was swallowed without touching the flow.
        k.app.front_end->flow.requested = 7;
        if (r.played) {
            ui::MoviePlayer& p = k.app.movie_player.emplace();
            p.movie_id = 0x07300001;
            // The start is counted back from the kit's own clock, so the elapsed time is exact and
            // does not depend on how fast the test runs.
            if (*r.played >= 0ms) p.clock_start = k.clock_now - *r.played;
        }
        k.app.menu_input(r.input);
        EXPECT_EQ(k.app.front_end->flow.states, r.want_stack);
        EXPECT_EQ(k.app.front_end->flow.requested, r.want_flag);
        EXPECT_EQ(k.app.front_end->pending_page, ui::NO_PENDING_PAGE);  // the page never sees it
    }
}

// Back closes the page only when nothing is open on top of it. A box or the detail view gets the
// input first, and then the front end must survive with the pointer still free.
TEST(MenuAction, BackOnThePausePage) {
    struct Row {
        const char* name;
        std::uint8_t restart_box, quit_box;
        std::uint32_t detail;
        bool level;
        bool want_closed, want_captured;
    };
    for (const Row& r : {
             Row{"resumes and captures the pointer", 0, 0, 0, true, true, true},
             Row{"no level: closes, pointer stays free", 0, 0, 0, false, true, false},
             Row{"restart box: the page has it", 1, 0, 0, true, false, false},
             Row{"quit box: the page has it", 0, 1, 0, true, false, false},
             Row{"detail view: the page has it", 0, 0, 1, true, false, false},
         }) {
        SCOPED_TRACE(r.name);
        AppKit k(r.level ? std::optional(test::mission_level()) : std::nullopt);
        // The window refuses neither a lock nor a confine. Without a window the capture could not
        // succeed, and the first row would fail for the wrong reason.
        k.give_window(false, false);
        k.app.front_end = front_end(ui::Page::Pause);
        k.app.front_end->restart_box = r.restart_box;
        k.app.front_end->quit_box = r.quit_box;
        k.app.front_end->pause_detail = r.detail;
        k.app.front_end->music_toggle = 1;
        // The hover is a probe: it is cleared only if the input travels on to the page's own
        // handling, which is how the rows that stay open are told from an input that was dropped.
        k.app.front_end->hover = 3;
        k.app.menu_input(ui::MenuAction::Back);
        EXPECT_EQ(!k.app.front_end.has_value(), r.want_closed);
        EXPECT_EQ(k.app.input.mouse_captured, r.want_captured);
        // The page's own input clears the hover.
        EXPECT_EQ(k.app.front_end && !k.app.front_end->hover, !r.want_closed);
        if (r.want_closed) {
            EXPECT_EQ(k.app.menu_music.second, 1u);  // the music pair is kept while the level plays
        }
    }
}

// The values have to survive the destruction of the MenuState: Back drops it, the App keeps what
// is to be handed on, and ensure_front_end puts that into a new one.
TEST(MenuHandOver, ProfilesAndMusicComeBackWholeInAFreshFrontEnd) {
    PrivateFolders folders;
    AppKit k(test::mission_level());
    k.give_window(false, false);
    // The folder lives in memory and is shared with the menu, so the profile list can come back as
    // "al" although /cfg is never created on disk.
    auto files = std::make_shared<test::MemoryFolder>();
    files->files["al.profile"] = {};
    ui::MenuState menu = ui::MenuState::reset(false);
    menu.page = ui::Page::Pause;
    menu.profile_folder = files;
    ui::menu_set_settings_folder(menu, ui::SettingsFolder{"/cfg", 1});
    menu.loaded_name = "al";
    menu.profile = script::Profile::make("al");
    menu.music_choice = 56;
    menu.music_toggle = 1;
    k.app.front_end = std::move(menu);
    k.app.menu_input(ui::MenuAction::Back);  // back to the level: the menu is dropped
    ASSERT_FALSE(k.app.front_end);

    // The reference points into the App's front end, so it is good only until that is reset or
    // replaced.
    const ui::MenuState& fresh = k.app.ensure_front_end();
    EXPECT_EQ(fresh.settings_folder, (ui::SettingsFolder{"/cfg", 1}));
    EXPECT_EQ(fresh.profile_names, (std::vector<std::string>{"al"}));
    EXPECT_EQ(fresh.loaded_name, "al");
    EXPECT_EQ(fresh.profile, script::Profile::make("al"));
    EXPECT_EQ(fresh.music_choice, 56u);
    EXPECT_EQ(fresh.music_toggle, 1);
}

// A front end with no profiles handed back takes the configuration folder
// as its profiles' folder and lists it; without that folder it has none.
TEST(MenuHandOver, AFirstFrontEndListsTheProfilesOfTheConfigurationFolder) {
    // The names are written as bea, then al, and expected as al, bea: the list is sorted and does
    // not follow the order of creation. settings.toml must not show up in it, since only .profile
    // files count.
    PrivateFolders folders;
    folders.dir.write_text("bea.profile", "");
    folders.dir.write_text("al.profile", "");
    folders.dir.write_text("settings.toml", "");
    AppKit k(test::mission_level());
    k.app.config_folder = folders.dir.path();
    const ui::MenuState& fresh = k.app.ensure_front_end();
    EXPECT_EQ(fresh.settings_folder, (ui::SettingsFolder{folders.dir.path().string(), 0}));
    EXPECT_EQ(fresh.profile_names, (std::vector<std::string>{"al", "bea"}));
    // Both are dropped, the front end so that the next call has to build a new one, and the folder
    // so that this new one finds nothing to list.
    k.app.front_end.reset();
    k.app.config_folder.reset();
    EXPECT_FALSE(k.app.ensure_front_end().settings_folder);
    EXPECT_TRUE(k.app.front_end->profile_names.empty());
}

// The snapshot depends on the settings folder, not on the loaded name: here a name is set but no
// folder, so nothing is kept and the next front end starts without a name.
TEST(MenuHandOver, NoSnapshotWithoutASettingsFolder) {
    PrivateFolders folders;
    AppKit k(test::mission_level());
    k.give_window(false, false);
    k.app.front_end = ui::MenuState::reset(false);
    k.app.front_end->page = ui::Page::Pause;
    k.app.front_end->loaded_name = "al";
    k.app.menu_input(ui::MenuAction::Back);
    ASSERT_FALSE(k.app.front_end);
    EXPECT_FALSE(k.app.profile_snapshot);
    EXPECT_FALSE(k.app.ensure_front_end().loaded_name);
}

// All requests are raised at once and the traces they leave show the order. The two lines on
// stderr prove that the settings are saved before the match is left.
TEST(MenuRequests, CarriedOutInTheirOrder) {
    PrivateFolders folders;
    // A file where the configuration folder should be: the save fails, and
    // its line shows where it came in the order.
    const std::filesystem::path config = folders.dir.write_text("not-a-folder", "");
    // This replaces the value set by PrivateFolders for the rest of the test. Being declared
    // later, it is destroyed first, so the two nest properly.
    const test::ScopedVariable at("GW_CONFIG_DIR", config.string().c_str());
    // The expected text comes from making the same failing call directly, so the test does not
    // depend on how the system words the error.
    const std::string save_line =
        fmt::format("[settings] {}\n", save_settings(config / "settings.toml", {}).error());
    AppKit k;
    // The App gets the shared session, while the test keeps its own handle to count in left how
    // often the match was left.
    auto [shared, session] = ScriptedSession::make();
    k.app.match_session = shared;
    k.app.profile_copy.emplace();
    k.app.profile_copy->name = "Agent";
    k.app.mission_record = ui::MissionSummary{"run", {1}, {2}};
    k.app.difficulty = 1;
    k.app.front_end = front_end(ui::Page::Stats);
    {
        ui::MenuState& m = *k.app.front_end;
        m.difficulty_set = 1;
        m.difficulty_level = 3;
        m.options_dirty = true;
        m.sound_cues = {{5, 7}, {6, 7}};
        m.load_pending = 1;
        // The front end's own level is the one that makes the App leave the match; any other level
        // would produce no second line on stderr.
        m.load_level = ui::FRONT_END_LEVEL;
        m.close_pause = 1;
    }
    testing::internal::CaptureStderr();
    k.app.apply_menu_actions();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(k.app.difficulty, 3u);
    EXPECT_EQ(session->left, 1u);
    // The level request lives in the MenuState that close_pause destroys. That pending_level is
    // set and the front end is gone shows the request was taken out before the close.
    EXPECT_EQ(k.app.pending_level, ui::FRONT_END_LEVEL);
    EXPECT_FALSE(k.app.front_end);
    EXPECT_EQ(err, save_line + "[net] left the online match\n");
}

// Two conditions must both hold before the match is left: the level asked for is the front end's,
// and there is a match. In each case the level itself is still passed on as pending.
TEST(MenuRequests, TheLevelOfTheFrontEndLeavesAnOnlineMatchFirst) {
    struct Row {
        const char* name;
        bool match;
        std::uint32_t level;
        bool want_left;
    };
    for (const Row& r : {Row{"front-end level in a match", true, ui::FRONT_END_LEVEL, true},
                         Row{"front-end level without a match", false, ui::FRONT_END_LEVEL, false},
                         Row{"another level in a match", true, 0x07000004, false}}) {
        SCOPED_TRACE(r.name);
        AppKit k;
        auto [shared, session] = ScriptedSession::make();
        if (r.match) {
            // Every piece of match state gets a value that differs from empty, so that the checks
            // below can tell a cleared field from one that was never set. A new field that leaving
            // must clear belongs in both places.
            k.app.match_session = shared;
            k.app.lobby_session = shared;
            k.app.close_menu_for_match = true;
            k.app.late_join = 3;
            k.app.join_arm = JoinArm{2, 40};
            k.app.handover_record.emplace();
            k.app.pending_match_start.emplace();
            k.app.start_match_clock = true;
            k.app.rejoin_target = RejoinTarget{"7777", true};
        }
        k.app.front_end = front_end(ui::Page::Main);
        {
            ui::MenuState& m = *k.app.front_end;
            m.load_pending = 1;
            m.load_level = r.level;
        }
        testing::internal::CaptureStderr();
        k.app.apply_menu_actions();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(k.app.pending_level, r.level);
        // The request is used up, but no close was asked for, so the front end is still there to
        // be read.
        EXPECT_EQ(k.app.front_end->load_pending, 0u);
        EXPECT_EQ(session->left, r.want_left ? 1u : 0u);
        EXPECT_EQ(err, r.want_left ? "[net] left the online match\n" : "");
        if (r.want_left) {
            EXPECT_FALSE(k.app.match_session);
            EXPECT_FALSE(k.app.lobby_session);
            EXPECT_FALSE(k.app.close_menu_for_match);
            EXPECT_FALSE(k.app.late_join);
            EXPECT_FALSE(k.app.join_arm);
            EXPECT_FALSE(k.app.handover_record);
            EXPECT_FALSE(k.app.pending_match_start);
            EXPECT_FALSE(k.app.start_match_clock);
            EXPECT_FALSE(k.app.rejoin_target);
        } else {
            // When nothing is left, the session must remain just as the row set it up: present in
            // a match, null without one.
            EXPECT_EQ(k.app.match_session != nullptr, r.match);
        }
    }
}

// The two marks are independent: no_carry_mark is the opposite of carry_allowed, and
// stored_carry_mark follows carry_request. Not allowed plus requested therefore sets both.
TEST(MenuRequests, CarryMarksOfTheLoadedLevel) {
    struct Row {
        const char* name;
        bool allowed, request, level;
        bool want_without, want_stored;
    };
    for (const Row& r : {
             Row{"carry allowed, no request", true, false, true, false, false},
             Row{"carry not allowed", false, false, true, true, false},
             Row{"carry from the stored state", true, true, true, false, true},
             Row{"both marks", false, true, true, true, true},
             Row{"no level: nothing to mark", false, true, false, false, false},
         }) {
        SCOPED_TRACE(r.name);
        AppKit k(r.level ? std::optional(test::mission_level()) : std::nullopt);
        k.app.front_end = front_end(ui::Page::MissionSelect);
        k.app.front_end->carry_allowed = r.allowed;
        // A match setup travels with the load request. Afterwards it has to be gone from the front
        // end and present in mp_setup, with or without a loaded level.
        k.app.front_end->match_start.emplace();
        {
            ui::MenuState& m = *k.app.front_end;
            m.load_pending = 1;
            m.load_level = 0x07000004;
            m.carry_request = r.request;
        }
        k.app.apply_menu_actions();
        // The request is cleared even in the row without a level; left standing, it would mark
        // whichever level is loaded next.
        EXPECT_FALSE(k.app.front_end->carry_request);
        EXPECT_FALSE(k.app.front_end->match_start);
        EXPECT_TRUE(k.app.mp_setup);
        // Marks sit on the scene, so the row without a level has none to look at and ends with the
        // checks above.
        if (k.app.scene) {
            EXPECT_EQ(k.app.scene->no_carry_mark, r.want_without);
            EXPECT_EQ(k.app.scene->stored_carry_mark, r.want_stored);
        }
    }
}

// The screen offsets are kept apart from the option map and are merged in only for the file. The
// test therefore compares two things: the front end's map without them and the loaded file with
// them.
TEST(MenuSettings, SavedOnceAsACopyWithTheScreenOffsets) {
    PrivateFolders folders;
    AppKit k;
    k.app.front_end = front_end(ui::Page::Options);
    k.app.front_end->options = ui::OptionSettings::defaults();
    k.app.front_end->screen_offset = {-4, 6};
    // Two changes before the requests are carried out.
    k.app.front_end->options.set(ui::MUSIC_VOLUME_OPTION, 1);
    k.app.front_end->options.set(ui::EFFECTS_VOLUME_OPTION, 70);
    k.app.front_end->options_dirty = true;
    // Both changes share the one dirty flag, so a single call writes them together.
    k.app.apply_menu_actions();
    const std::filesystem::path file = folders.dir.path() / "settings.toml";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Removing the file turns a second write into something visible: it would bring the file back.
    std::filesystem::remove(file);
    k.app.apply_menu_actions();  // nothing changed since: no second write
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(k.app.front_end->options_dirty);

    // Raising the flag is enough to cause a write; the App does not compare the options with what
    // it saved before.
    k.app.front_end->options_dirty = true;
    k.app.apply_menu_actions();
    ui::OptionSettings want = ui::OptionSettings::defaults();
    want.set(ui::MUSIC_VOLUME_OPTION, 1);
    want.set(ui::EFFECTS_VOLUME_OPTION, 70);
    EXPECT_EQ(k.app.front_end->options, want);  // the front end's own map is left as it was
    // Added to want only after the comparison with the front end's map, which must not contain the
    // offsets: {-4, 6} becomes X = -4 and Y = 6 in the file alone.
    want.set(ui::SCREEN_X_OPTION, -4);
    want.set(ui::SCREEN_Y_OPTION, 6);
    // Loading takes the folder and finds settings.toml in it, whereas save_settings is given the
    // full path of the file.
    const LoadedSettings loaded = load_settings(folders.dir.path());
    EXPECT_EQ(loaded.note, std::nullopt);
    EXPECT_EQ(loaded.options.pairs(), want.pairs());
}

// A change kept on the audio-and-picture page reaches the settings file at
// once, and the next start-up reads it back onto the page's row.
TEST(MenuSettings, AKeptOptionPageChangeIsWrittenAndReadBack) {
    PrivateFolders folders;
    AppKit k;
    // The reference stays good throughout, because no input in this test closes the front end.
    ui::MenuState& m = k.app.front_end.emplace(ui::MenuState::reset(false));
    m.page = ui::Page::CnMenu;
    m.fade = 0;
    m.options = ui::OptionSettings::defaults();
    m.cursor = 5;  // Audio and picture
    k.app.menu_input(ui::MenuAction::Accept);
    ASSERT_EQ(m.page, ui::Page::CnAv);
    k.app.menu_input(ui::MenuAction::Right);  // the music row
    k.app.menu_input(ui::MenuAction::Accept);
    EXPECT_EQ(m.page, ui::Page::CnMenu);
    // apply_menu_actions is never called here, so a cleared flag means that menu_input carried out
    // the request itself before returning.
    EXPECT_FALSE(m.options_dirty);
    std::ifstream in(folders.dir.path() / "settings.toml");
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    // One step to the right leaves the music row at 90. The text is checked first, then the same
    // value is read back through the loader, so an error made alike in writing and reading cannot
    // hide.
    EXPECT_NE(text.find("0x0194 = 90\n"), std::string::npos) << text;

    // The next start-up reads the folder the first one wrote into.
    const LoadedSettings loaded = load_settings(folders.dir.path());
    ui::MenuState fresh = ui::MenuState::reset(false);
    ui::apply_option_settings(fresh, loaded.options);
    EXPECT_EQ(fresh.options.get(ui::MUSIC_VOLUME_OPTION), 90);
}

// A save that fails is reported once and not tried again until the next
// change; the file it would have replaced stays whole.
TEST(MenuSettings, AFailedWriteIsReportedOncePerChange) {
    PrivateFolders folders;
    const std::filesystem::path config = folders.dir.path() / "locked";
    const std::filesystem::path file = config / "settings.toml";
    // The folder "locked" does not exist yet, so a successful save also shows that missing folders
    // are created. It has to come before the chmod, which forbids new files in it.
    ASSERT_TRUE(save_settings(file, ui::OptionSettings::defaults()));
    const std::vector<std::uint8_t> before = test::read_bytes(file);
    // A read-only folder; for a user whom no permission stops, a file in the
    // folder's place.
    std::filesystem::path blocked = config;
    ::chmod(config.c_str(), 0555);
    // Root ignores permission bits and would write into the locked folder all the same. A plain
    // file used as a folder fails for every user.
    if (::geteuid() == 0) blocked = folders.dir.write_text("a-file", "not a folder");
    const test::ScopedVariable at("GW_CONFIG_DIR", blocked.string().c_str());
    const std::string line = fmt::format("[settings] {}\n", save_settings(blocked / "settings.toml", {}).error());
    // The exact wording is checked only for an ordinary user, since for root the path and the
    // cause of the failure are different.
    if (::geteuid() != 0) {
        EXPECT_EQ(line, fmt::format("[settings] settings write {}: Permission denied\n", file.string()));
    }
    AppKit k;
    k.app.front_end = front_end(ui::Page::Options);
    // The music volume is set apart from the defaults saved above, so a write that did get through
    // would change the bytes compared at the end.
    k.app.front_end->options = ui::OptionSettings::from_pairs({{ui::MUSIC_VOLUME_OPTION, 5}});

    testing::internal::CaptureStderr();
    k.app.front_end->options_dirty = true;
    k.app.apply_menu_actions();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    // The flag goes down although the save failed. If it stayed up, every later call would try
    // again and repeat the message.
    EXPECT_FALSE(k.app.front_end->options_dirty);

    testing::internal::CaptureStderr();
    k.app.apply_menu_actions();  // nothing changed: no second try
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    testing::internal::CaptureStderr();
    k.app.front_end->options_dirty = true;  // the next change tries again
    k.app.apply_menu_actions();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    ::chmod(config.c_str(), 0755);
    EXPECT_EQ(test::read_bytes(file), before);
}

// With no place to save to, the request is dropped quietly: nothing on stderr, no file, and the
// flag cleared as after a normal save.
TEST(MenuSettings, NotSavedWithoutAConfigurationFolder) {
    PrivateFolders folders;
    // All three variables have to go, because each is a way to find a configuration folder; with
    // one left, the test could write into the real one of whoever runs it.
    const test::ScopedVariable none("GW_CONFIG_DIR", nullptr);
    const test::ScopedVariable xdg("XDG_CONFIG_HOME", nullptr);
    const test::ScopedVariable home("HOME", nullptr);
    AppKit k;
    k.app.front_end = front_end(ui::Page::Options);
    k.app.front_end->options_dirty = true;
    testing::internal::CaptureStderr();
    k.app.apply_menu_actions();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // TMPDIR still points at this folder, so a stray temporary file would be noticed as well.
    EXPECT_TRUE(std::filesystem::is_empty(folders.dir.path()));
    EXPECT_FALSE(k.app.front_end->options_dirty);
}

// Cues, music stops and music requests are queues that must be emptied by each call; entries left
// behind would be handled again the next time.
TEST(MenuRequests, SoundsAreTakenOutOfTheFrontEnd) {
    AppKit k;
    k.app.front_end = front_end(ui::Page::Main);
    k.app.front_end->sound_cues = {{1, 7}, {2, 7}};
    k.app.front_end->music_stops = {471};
    k.app.front_end->music_requests = {{ui::MUSIC_STOP}};
    k.app.apply_menu_actions();
    EXPECT_TRUE(k.app.front_end->sound_cues.empty());
    EXPECT_TRUE(k.app.front_end->music_stops.empty());
    EXPECT_TRUE(k.app.front_end->music_requests.empty());
}

// Each request alone, on a page that asks for nothing else, is carried out:
// none of them may be mistaken for the common case of nothing requested.
TEST(MenuRequests, EachRequestAloneIsCarriedOut) {
    // The rows hold plain function pointers, which works because none of the lambdas captures
    // anything. ask raises one request and done looks for its effect.
    struct Row {
        const char* name;
        void (*ask)(App&);
        bool (*done)(const App&);
    };
    // A new kind of request needs a row here as well as a place in menu_actions_pending, or it
    // could be skipped whenever it is raised alone.
    const Row rows[] = {
        {"difficulty",
         [](App& a) {
             a.front_end->difficulty_set = 1;
             a.front_end->difficulty_level = 2;
         },
         [](const App& a) { return a.difficulty == 2 && a.front_end->difficulty_set == 0; }},
        {"settings", [](App& a) { a.front_end->options_dirty = true; },
         [](const App& a) { return !a.front_end->options_dirty; }},
        {"one sound cue", [](App& a) { a.front_end->sound_cues = {{7, 7}}; },
         [](const App& a) { return a.front_end->sound_cues.empty(); }},
        {"one music stop", [](App& a) { a.front_end->music_stops = {471}; },
         [](const App& a) { return a.front_end->music_stops.empty(); }},
        {"one music request", [](App& a) { a.front_end->music_requests = {{ui::MUSIC_STOP}}; },
         [](const App& a) { return a.front_end->music_requests.empty(); }},
        {"stats page",
         [](App& a) {
             a.profile_copy.emplace().progress.run_stats.stat_c0 = 2;
             a.front_end->page = ui::Page::Stats;
             a.front_end->bonus_level = 0x07000005;
         },
         // The lines score the run into a copy: the App's profile keeps its best of 0.
         [](const App& a) {
             return !a.front_end->stats_lines.empty() && a.profile_copy->progress.missions[1].best == 0;
         }},
        {"level",
         [](App& a) {
             a.front_end->load_pending = 1;
             a.front_end->load_level = 0x0700000C;
         },
         [](const App& a) { return a.pending_level == 0x0700000Cu; }},
        {"close", [](App& a) { a.front_end->close_pause = 1; },
         [](const App& a) { return !a.front_end.has_value(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Made anew for each row, so that the settings row writes into a private folder and no
        // file carries over to the next row.
        PrivateFolders folders;
        AppKit k;
            k.app.front_end = front_end(ui::Page::Main);
        r.ask(k.app);
        // Checked before the requests are carried out, because carrying them out clears what this
        // looks at.
        EXPECT_TRUE(k.app.menu_actions_pending());
        k.app.apply_menu_actions();
        EXPECT_TRUE(r.done(k.app));
    }
    // Nothing asked: nothing is called.
    AppKit k;
    k.app.front_end = front_end(ui::Page::Main);
    EXPECT_FALSE(k.app.menu_actions_pending());
    k.app.apply_menu_actions();
}

// Capturing tries the lock first and falls back to confining. Only if both are refused does the
// pointer stay free and visible, and then mouse_captured must be false too, so that the field
// tells what really happened.
TEST(PointerCapture, LockElseConfine) {
    struct Row {
        const char* name;
        bool refuse_lock, refuse_confine;
        FakeWindow::Grab want_grab;
        bool want_captured;
    };
    for (const Row& r : {
             Row{"locked", false, false, FakeWindow::Grab::Locked, true},
             Row{"lock refused: confined", true, false, FakeWindow::Grab::Confined, true},
             Row{"confine refused, lock granted", false, true, FakeWindow::Grab::Locked, true},
             Row{"both refused: free and visible", true, true, FakeWindow::Grab::Free, false},
         }) {
        SCOPED_TRACE(r.name);
        AppKit k;
        std::shared_ptr<FakeWindow> w = k.give_window(r.refuse_lock, r.refuse_confine);
        k.app.set_mouse_captured(true);
        EXPECT_EQ(w->grab, r.want_grab);
        EXPECT_EQ(k.app.input.mouse_captured, r.want_captured);
        EXPECT_EQ(w->pointer_visible, !r.want_captured);

        // Both buttons are held when the capture ends. Releasing must clear them, or a button let
        // go outside the window could seem held for good. The last row releases without a capture
        // and must end in the same state.
        k.buttons(true, true);
        k.app.set_mouse_captured(false);
        EXPECT_EQ(w->grab, FakeWindow::Grab::Free);
        EXPECT_TRUE(w->pointer_visible);
        EXPECT_FALSE(k.app.input.mouse_captured);
        EXPECT_FALSE(k.app.input.left_button_held);
        EXPECT_FALSE(k.app.input.right_button_held);
    }
}

TEST(PointerCapture, WithoutAWindowOnlyTheFieldsChange) {
    AppKit k;
    // Set directly, because set_mouse_captured(true) cannot raise the field without a window, as
    // the last check shows.
    k.app.input.mouse_captured = true;
    k.buttons(true, true);
    k.app.set_mouse_captured(false);
    EXPECT_FALSE(k.app.input.mouse_captured);
    EXPECT_FALSE(k.app.input.left_button_held);
    k.app.set_mouse_captured(true);
    EXPECT_FALSE(k.app.input.mouse_captured);
}

}  // namespace menu_requests_test
}  // namespace gw::app
