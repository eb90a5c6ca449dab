// The launcher's application without a desktop: its window events, actions,
// per-loop update and game watch, on the launcher kit's fake clock, fake
// window and stub games.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/launcher/game_watch.hpp"
#include "app/launcher/launcher_app.hpp"
#include "app/launcher/launcher_gpu.hpp"
#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/page.hpp"
#include "app/reports/report_archive.hpp"
#include "support/app/launcher/launcher_kit.hpp"
#include "support/platform/fake_gpu.hpp"

namespace gw::app {
namespace launcher_app_test {

using platform::WindowEventKind;
using namespace std::chrono_literals;

// Takes the first hit target with the wanted id from the same list the launcher tests clicks
// against, so the tests need no coordinates of their own. The state matters: a button that the
// state doesn't offer has no target.
Rect rect_of(const LauncherState& state, LauncherButton id) {
    for (const HitTarget& t : launcher_hit_targets(state))
        if (t.id == id) return t.rect;
    // This failure doesn't stop the test; the empty rectangle returned next only lets the helper
    // finish.
    ADD_FAILURE() << "no target " << static_cast<int>(id);
    return {};
}

WindowEventKind move_to(float x, float y) { return platform::WindowPointerMoved{x, y}; }
// The middle of a button lies clear of its edges, so rows that aren't about edges don't depend on
// how those count.
WindowEventKind centre_of(const Rect& r) { return move_to(r.x + r.w / 2, r.y + r.h / 2); }
WindowEventKind left(bool pressed) { return platform::WindowMouseButton{platform::MouseButton::Left, pressed}; }
// The defaults make a fresh press. A release passes false for pressed, and the repeats of a held
// key pass true for both flags.
WindowEventKind key(platform::Key k, bool pressed = true, bool repeat = false) {
    return platform::WindowKey{k, pressed, repeat};
}

// Stands for a disc that has already passed the check; the path need not exist, because these
// tests put it straight into the state. Its folder, /discs/x9, is what the chooser test expects to
// be opened.
CheckedDisc some_disc() { return CheckedDisc{"/discs/x9/game.iso", {}, 1}; }

// What the pointer and its left button do: an action runs only when the
// button goes down and up on the same target; edges count on the left and
// top only; nothing is clickable while the game starts or an update runs.
TEST(LauncherEvents, TheMouseRunsTheButtonPressedAndReleasedOnIt) {
    // The rectangles come from an idle state with a disc, matching the disc each row gives its
    // launcher. The rows that are starting or updating therefore click exactly where the button
    // would otherwise answer.
    LauncherState with_disc;
    with_disc.disc = some_disc();
    const Rect quit = rect_of(with_disc, LauncherButton::Quit);
    const Rect change = rect_of(with_disc, LauncherButton::ChangeDisc);
    const Rect play = rect_of(with_disc, LauncherButton::Play);
    struct Row {
        const char* name;
        bool starting = false, updating = false;
        std::vector<WindowEventKind> events;
        bool quits = false;
        int picks = 0;
    };
    // The edge rows pin down a half-open rectangle: a point at x is inside, one at x + w is
    // outside, and the same holds for y and h. Each outside row keeps the other coordinate one
    // unit inside, so just the edge under test can refuse the click.
    const Row rows[] = {
        {"click on Quit", false, false, {centre_of(quit), left(true), left(false)}, true},
        {"press on PLAY, release elsewhere", false, false, {centre_of(play), left(true), move_to(1, 1), left(false)}},
        {"press on Quit, release on Change disc", false, false,
         {centre_of(quit), left(true), centre_of(change), left(false)}},
        {"click on the left and top edges", false, false, {move_to(quit.x, quit.y), left(true), left(false)}, true},
        {"click on the right edge", false, false,
         {move_to(quit.x + quit.w, quit.y + 1), left(true), left(false)}},
        {"click on the bottom edge", false, false,
         {move_to(quit.x + 1, quit.y + quit.h), left(true), left(false)}},
        {"the pointer left before the release", false, false,
         {centre_of(quit), left(true), platform::WindowPointerLeft{}, left(false)}},
        {"the right button", false, false,
         {centre_of(quit), platform::WindowMouseButton{platform::MouseButton::Right, true},
          platform::WindowMouseButton{platform::MouseButton::Right, false}}},
        {"while starting", true, false, {centre_of(quit), left(true), left(false)}},
        {"while updating", false, true, {centre_of(quit), left(true), left(false)}},
        {"click on Change disc", false, false, {centre_of(change), left(true), left(false)}, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LauncherKit kit;
        kit.attach_window();
        kit.app.state.disc = some_disc();
        kit.app.state.starting = row.starting;
        kit.app.state.updating = row.updating;
        // The events go through the same entry point as real window events, so moving, pressing
        // and releasing build on the hover and pressed state that the earlier ones left.
        for (const WindowEventKind& e : row.events) kit.app.window_event(e);
        EXPECT_EQ(kit.app.loop.exit, row.quits);
        EXPECT_EQ(kit.picks.size(), static_cast<std::size_t>(row.picks));
        // Holds for every row, also where the release missed or the pointer left: a button
        // remembered as pressed would let a later release run an action nobody began.
        EXPECT_EQ(kit.app.state.pressed, LauncherButton::None);
        // No row completes a click on PLAY, so a start here would mean that a press alone, or a
        // release elsewhere, had launched the game.
        EXPECT_TRUE(kit.starts.empty());
    }
}

TEST(LauncherEvents, HoverFollowsThePointerAndTheHandShowsOverAButton) {
    test::LauncherKit kit;
    test::FakeWindow& window = kit.attach_window();
    const Rect quit = rect_of(kit.app.state, LauncherButton::Quit);
    kit.app.window_event(centre_of(quit));
    EXPECT_EQ(kit.app.state.hover, LauncherButton::Quit);
    EXPECT_EQ(window.pointer_shape, platform::PointerShape::Hand);
    // The point (1, 1) is inside the window but on no button, so both the hover and the hand have
    // to be undone by an ordinary move.
    kit.app.window_event(move_to(1, 1));
    EXPECT_EQ(kit.app.state.hover, LauncherButton::None);
    EXPECT_EQ(window.pointer_shape, platform::PointerShape::Arrow);
    kit.app.window_event(centre_of(quit));
    kit.app.window_event(platform::WindowPointerLeft{});
    EXPECT_EQ(kit.app.state.hover, LauncherButton::None);
    // Leaving also resets the stored position to (-1, -1), a point outside the window, so the old
    // position over Quit doesn't linger.
    EXPECT_EQ(kit.app.cursor, (std::array<float, 2>{-1.0f, -1.0f}));
}

// Keys by their place on the keyboard; a held key acts once, nothing acts
// while the game starts.
TEST(LauncherEvents, KeysChooseStartOrQuit) {
    struct Row {
        const char* name;
        bool disc = false, starting = false;
        std::vector<WindowEventKind> events;
        int picks = 0, starts = 0;
        bool quits = false;
    };
    // Enter, Space and the keypad's Enter share one meaning that depends on the disc: without one
    // they open the chooser, with one they start the game. O opens the chooser even when a disc is
    // set.
    const Row rows[] = {
        {"Enter without a disc", false, false, {key(platform::Key::Enter)}, 1},
        {"Enter with a disc", true, false, {key(platform::Key::Enter)}, 0, 1},
        {"held Enter", true, false,
         {key(platform::Key::Enter), key(platform::Key::Enter, true, true), key(platform::Key::Enter, true, true),
          key(platform::Key::Enter, false)},
         0, 1},
        {"Space", true, false, {key(platform::Key::Space)}, 0, 1},
        {"keypad Enter", false, false, {key(platform::Key::NumpadEnter)}, 1},
        {"O with a disc", true, false, {key(platform::Key::KeyO)}, 1},
        {"a release alone", true, false, {key(platform::Key::Enter, false)}},
        {"Escape", false, false, {key(platform::Key::Escape)}, 0, 0, true},
        {"while starting", true, true, {key(platform::Key::Enter), key(platform::Key::Escape)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LauncherKit kit;
        // A refused start also puts the starting flag back to false. In the held Enter row the two
        // repeats thus arrive at an idle launcher, and ignoring repeats is the one thing that
        // keeps the count at 1.
        kit.start_error = "refused";  // no game runs
        if (row.disc) kit.app.state.disc = some_disc();
        kit.app.state.starting = row.starting;
        for (const WindowEventKind& e : row.events) kit.app.window_event(e);
        EXPECT_EQ(kit.picks.size(), static_cast<std::size_t>(row.picks));
        EXPECT_EQ(kit.starts.size(), static_cast<std::size_t>(row.starts));
        EXPECT_EQ(kit.app.loop.exit, row.quits);
    }
}

TEST(LauncherEvents, ADroppedDiscIsCheckedThenRememberedUnlessTheGameStarts) {
    test::LauncherKit kit;
    const std::filesystem::path good = kit.good_disc();
    kit.app.window_event(platform::WindowFileHovered{});
    EXPECT_TRUE(kit.app.state.drop);
    kit.app.window_event(platform::WindowFileHoverEnded{});
    EXPECT_FALSE(kit.app.state.drop);

    // A leftover message is planted so that the accepted disc can be seen to clear it.
    kit.app.state.message = "old message";
    kit.app.window_event(platform::WindowFileDropped{good.string()});
    ASSERT_TRUE(kit.app.state.disc);
    EXPECT_EQ(kit.app.state.disc->path, good);
    EXPECT_EQ(kit.app.state.message, std::nullopt);
    // The settings file holds the canonical path, whereas the state keeps the path as it was
    // dropped. Reading the file back proves that the disc was saved and not just shown.
    EXPECT_EQ(load_launcher_settings(kit.cfg / "launcher.toml").iso, std::filesystem::canonical(good).string());

    // Not a disc image: the check's text, the disc stays.
    const std::filesystem::path text = kit.dir.write_text("notes.txt", "hello");
    // A refused file must leave the earlier disc usable, so the state is compared with the good
    // path again and only the message changes.
    kit.app.window_event(platform::WindowFileDropped{text.string()});
    EXPECT_EQ(kit.app.state.disc->path, good);
    ASSERT_TRUE(kit.app.state.message);
    EXPECT_EQ(*kit.app.state.message, check_disc(text).error());

    // While the game starts a drop only ends the hover.
    kit.app.state.message.reset();
    kit.app.state.starting = true;
    kit.app.state.drop = true;
    // The second image is a good one, so the starting flag alone can be the reason it isn't taken.
    // A game being started must not have its disc swapped underneath it.
    kit.app.window_event(platform::WindowFileDropped{kit.good_disc("other.iso").string()});
    EXPECT_FALSE(kit.app.state.drop);
    EXPECT_EQ(kit.app.state.disc->path, good);
    EXPECT_EQ(kit.app.state.message, std::nullopt);
}

TEST(LauncherEvents, TheChooserStartsInTheDiscsFolderAndACancelChangesNothing) {
    test::LauncherKit kit;
    // No answer is set for the first two picks, so both act as a cancel. The first has no disc and
    // suggests no folder; the second suggests the folder that holds the current image.
    kit.app.action(LauncherButton::SelectDisc);
    kit.app.state.disc = some_disc();
    kit.app.action(LauncherButton::ChangeDisc);
    EXPECT_EQ(kit.picks, (std::vector<std::optional<std::filesystem::path>>{std::nullopt, "/discs/x9"}));
    EXPECT_EQ(kit.app.state.disc, some_disc());
    EXPECT_EQ(kit.app.state.message, std::nullopt);
    // From here on the chooser returns a real image, which has to pass the same check as a dropped
    // one before it replaces the disc.
    kit.pick_answer = kit.good_disc();
    kit.attach_window().native = 0x4a00007;  // the chooser belongs to the window once it exists
    kit.app.action(LauncherButton::ChangeDisc);
    EXPECT_EQ(kit.app.state.disc->path, *kit.pick_answer);
    // One owner is recorded for each pick: the first two came before the window existed and have
    // none, the third carries the native handle set above.
    EXPECT_EQ(kit.pick_owners, (std::vector<std::optional<std::uint64_t>>{std::nullopt, std::nullopt, 0x4a00007}));
}

TEST(LauncherActions, ReportCrashSaysWhetherTheBrowserOpenedAndTheButtonGoes) {
    for (const bool browser : {true, false}) {
        SCOPED_TRACE(browser);
        test::LauncherKit kit;
        // Makes the fake opener fail with this text, which has to turn up inside the message in
        // brackets.
        if (!browser) kit.opener->url_error = "no browser here";
        const std::filesystem::path archive = report_archive_path(kit.cfg, "20261229-101010-abcd");
        kit.app.state.crash = PendingCrashReport{archive, "kind: crash\n"};
        kit.app.action(LauncherButton::ReportCrash);
        // The report is taken out of the state whether or not the browser opened. After a failure
        // the message still names the archive, so the user can find the file without the button.
        EXPECT_EQ(kit.app.state.crash, std::nullopt);
        EXPECT_EQ(kit.app.state.message,
                  browser ? std::string(REPORT_THANKS)
                          : "Couldn't open the browser (no browser here). The report is " + archive.string());
        // Without a report the button does nothing more.
        kit.app.state.message.reset();
        kit.app.action(LauncherButton::ReportCrash);
        EXPECT_EQ(kit.app.state.message, std::nullopt);
    }
}

// The switch changes in memory first and is then saved, so a save that can't happen must not undo
// it. The three kits cover a usable folder, an unknown one and one that can't hold the file.
TEST(LauncherActions, TheDeveloperSwitchIsSavedWhereTheFolderIsKnown) {
    test::LauncherKit kit;
    kit.app.action(LauncherButton::DevToggle);
    EXPECT_TRUE(kit.app.state.dev);
    EXPECT_TRUE(load_launcher_settings(kit.cfg / "launcher.toml").dev);
    kit.app.action(LauncherButton::DevToggle);
    EXPECT_FALSE(load_launcher_settings(kit.cfg / "launcher.toml").dev);

    test::LauncherKit unknown;
    // With no settings folder there is nowhere to save; that counts as normal, so no message
    // appears and no file is made.
    unknown.folder.reset();
    unknown.app.action(LauncherButton::DevToggle);
    EXPECT_TRUE(unknown.app.state.dev);
    EXPECT_EQ(unknown.app.state.message, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(unknown.cfg / "launcher.toml"));

    // A folder that is a file: the save's error is the message.
    test::LauncherKit blocked;
    // The folder's path names an ordinary file, so launcher.toml can't be created beneath it and
    // the save has to fail on any platform.
    blocked.folder = blocked.dir.write_text("file", "");
    blocked.app.action(LauncherButton::DevToggle);
    EXPECT_TRUE(blocked.app.state.dev);
    EXPECT_TRUE(blocked.app.state.message.has_value());
}

TEST(LauncherActions, QuitEndsTheLoopAndEveryActionAsksForARedraw) {
    test::LauncherKit kit;
    test::FakeWindow& window = kit.attach_window();
    kit.app.action(LauncherButton::Quit);
    EXPECT_TRUE(kit.app.loop.exit);
    // The flag is checked on Quit, the action that has the least to draw.
    EXPECT_TRUE(window.redraw);
}

TEST(LauncherPlay, StartsTheGameWithTheAbsoluteImageAndExplainsAFailure) {
    test::LauncherKit kit;
    kit.start_error = "The game couldn't start: Permission denied";
    // A relative path shows that play() makes it absolute against the current folder before
    // handing it on; the game then doesn't depend on the folder it is started in.
    kit.app.state.disc = CheckedDisc{"relative/game.iso", {}, 1};
    kit.app.state.dev = true;
    kit.app.play();
    ASSERT_EQ(kit.starts.size(), 1u);
    // The kit records a start as the image path followed by the word dev when the developer switch
    // is on.
    EXPECT_EQ(kit.starts[0], (std::filesystem::current_path() / "relative/game.iso").string() + " dev");
    EXPECT_EQ(kit.app.state.message, "The game couldn't start: Permission denied");
    // Had the flag stayed set after a failure, buttons and keys would remain dead and the user
    // couldn't try again.
    EXPECT_FALSE(kit.app.state.starting);

    kit.start_error.reset();
    // Set by hand so that the start can be seen to clear it: no button answers while the game
    // starts, so none may stay lit.
    kit.app.state.hover = LauncherButton::Play;
    kit.app.play();
    EXPECT_TRUE(kit.app.game);
    EXPECT_TRUE(kit.app.state.starting);
    EXPECT_EQ(kit.app.state.message, std::nullopt);
    EXPECT_EQ(kit.app.state.hover, LauncherButton::None);
    // This time is where the watch's one-minute limit counts from, so it must come from the
    // launcher's clock at the moment of the start.
    EXPECT_EQ(kit.app.game_started_at, kit.now);

    // While an update runs PLAY does nothing.
    test::LauncherKit updating;
    updating.app.state.disc = some_disc();
    updating.app.state.updating = true;
    updating.app.play();
    EXPECT_TRUE(updating.starts.empty());
}

// The update thread's messages, all that wait at each tick, in order.
TEST(LauncherTick, AppliesEveryWaitingUpdateMessageAndRestartsAfterAnInstall) {
    struct Row {
        const char* name;
        std::vector<UpdateMsg> messages;
        std::optional<std::string> restart_error;
        std::optional<std::string> status;
        bool updating, receiver, exits;
    };
    // A Status replaces the text and keeps the update running. Done and Installed both end it and
    // drop the receiver. Done without a text clears the status, and only an install whose restart
    // worked leaves the loop.
    const Row rows[] = {
        {"several statuses", {{UpdateMsg::Status{"one"}}, {UpdateMsg::Status{"two"}}}, {}, "two", true, true, false},
        {"done with a text", {{UpdateMsg::Status{"one"}}, {UpdateMsg::Done{"Up to date"}}}, {}, "Up to date", false,
         false, false},
        {"done without", {{UpdateMsg::Done{}}}, {}, std::nullopt, false, false, false},
        {"installed, restarted", {{UpdateMsg::Installed{}}}, {}, "Checking for updates\u2026", false, false, true},
        {"installed, restart failed", {{UpdateMsg::Installed{}}}, "No such file or directory",
         "Updated \u2014 restart the launcher to use it (No such file or directory).", false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LauncherKit kit;
        kit.restart_error = row.restart_error;
        // The sender stays in scope until the row ends, so the channel is still open during the
        // tick and the outcome rests on the messages alone.
        auto [sender, receiver] = platform::make_channel<UpdateMsg>();
        kit.app.updates = std::move(receiver);
        kit.app.state.updating = true;
        // The status shown while an update begins. The restarted row expects it unchanged, since a
        // launcher that is about to be replaced has nothing new to say.
        kit.app.state.status = std::string(CHECKING_FOR_UPDATES);
        // The send reports an error only when it fails, so false means that the message is
        // waiting. The copy is needed because the rows are const.
        for (const UpdateMsg& m : row.messages) ASSERT_FALSE(sender.send(UpdateMsg(m)));
        launcher_update_tick(kit.app);
        EXPECT_EQ(kit.app.state.status, row.status);
        EXPECT_EQ(kit.app.state.updating, row.updating);
        EXPECT_EQ(kit.app.updates.has_value(), row.receiver);
        EXPECT_EQ(kit.app.loop.exit, row.exits);
    }
}

TEST(LauncherTick, AutoplayPressesPlayOnceWhenTheDiscIsReadyAndNothingIsSaid) {
    struct Row {
        const char* name;
        bool autoplay, disc;
        std::optional<std::string> message;
        std::size_t starts;
    };
    const Row rows[] = {
        {"ready", true, true, std::nullopt, 1},
        {"no switch", false, true, std::nullopt, 0},
        {"no disc", true, false, std::nullopt, 0},
        {"a crash notice", true, true, std::string(CRASHED_LAST_TIME), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LauncherKit kit;
        kit.start_error = "refused";  // a failed start still counts as the one press
        kit.app.services.autoplay = row.autoplay;
        if (row.disc) kit.app.state.disc = some_disc();
        kit.app.state.message = row.message;
        launcher_update_tick(kit.app);
        // The failed start left its own message, and a message holds autoplay back. Putting the
        // row's message back removes that obstacle, so a second start could only be stopped by
        // autoplay remembering that it has already pressed.
        kit.app.state.message = row.message;
        launcher_update_tick(kit.app);
        EXPECT_EQ(kit.starts.size(), row.starts);
    }
    // While the update thread works autoplay waits for its Done.
    test::LauncherKit kit;
    kit.start_error = "refused";
    kit.app.services.autoplay = true;
    kit.app.state.disc = some_disc();
    auto [sender, receiver] = platform::make_channel<UpdateMsg>();
    kit.app.updates = std::move(receiver);
    kit.app.state.updating = true;
    launcher_update_tick(kit.app);
    // Disc and switch are both ready here, so the running update is all that holds the start back.
    EXPECT_TRUE(kit.starts.empty());
    ASSERT_FALSE(sender.send(UpdateMsg{UpdateMsg::Done{}}));
    launcher_update_tick(kit.app);
    // Done is applied before autoplay is considered, within the same tick, so the start doesn't
    // wait for another one.
    EXPECT_EQ(kit.starts.size(), 1u);
}

// A game that ends before its window shows: 0 closes the launcher, anything
// else stays with the crash notice or the status and the log's last line.
TEST(LauncherWatch, AnEndedGameClosesOnZeroOrExplainsItsEnd) {
    struct Row {
        const char* name;
        std::vector<std::string> mode;
        bool exits;
        bool crash;
        std::string message;  // "<log>" stands for the log's path
    };
    // The longest piece of the log's last line that the message quotes: the row expects exactly
    // 140 characters after the status text.
    const std::string cut(140, 'x');
    // The status comes first, then the log's last line if there is one, otherwise the log's path.
    // A crash report takes precedence over both and gives the crash notice instead.
    const Row rows[] = {
        {"exit 0", {"exit0"}, true, false, ""},
        {"exit 3 with a long last line", {"exit3"}, false, false, "The game stopped (exit code: 3): " + cut},
        {"exit 3 with an empty log", {"quiet3"}, false, false, "The game stopped (exit code: 3). See <log>."},
        {"a signal", {"signal"}, false, false, "The game stopped (signal: 9): about to be killed"},
        {"a crash report", {"crash", "<marker>"}, false, true, std::string(GAME_CRASHED)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LauncherKit kit;
        const std::filesystem::path archive = report_archive_path(kit.cfg, "20261229-101010-abcd");
        // The folder has to exist before the game runs, because the marker path handed to the stub
        // is derived from the archive inside it.
        std::filesystem::create_directories(archive.parent_path());
        kit.game_mode = row.mode;
        // The marker's path depends on this kit's temporary folder, so the table can hold only a
        // placeholder that is filled in here.
        for (std::string& a : kit.game_mode)
            if (a == "<marker>") a = marker_path(archive).string();
        kit.app.state.disc = some_disc();
        kit.app.play();
        ASSERT_TRUE(kit.app.state.starting);
        // The stub is a real child process that ends in its own time, so the test keeps ticking
        // until the launcher has noticed instead of counting ticks.
        kit.tick_until_game_ends();
        EXPECT_FALSE(kit.app.game);
        EXPECT_FALSE(kit.app.state.starting);
        EXPECT_EQ(kit.app.loop.exit, row.exits);
        std::string expected = row.message;
        // The 5 is the length of the placeholder, which is replaced by the log's path in the kit's
        // folder.
        if (const auto at = expected.find("<log>"); at != std::string::npos)
            expected.replace(at, 5, (kit.cfg / "gw-view.log").string());
        // An absent message compares as the empty text, which is what the exit 0 row expects: the
        // launcher closes without a word.
        EXPECT_EQ(kit.app.state.message.value_or(""), expected);
        EXPECT_EQ(kit.app.state.crash.has_value(), row.crash);
        if (row.crash) {
            EXPECT_EQ(kit.app.state.crash->archive, archive);
        }
        EXPECT_EQ(kit.app.state.disc, some_disc());  // left for another try
    }
}

// A running game: its window on screen ends the watch at once; without one
// the launcher gives up only after more than 60 seconds.
TEST(LauncherWatch, TheGamesWindowOrAMinuteEndsTheWatch) {
    using platform::TopLevelWindow;
    using platform::WindowRect;
    struct Row {
        const char* name;
        std::vector<TopLevelWindow> desktop;
        bool at_once;
    };
    // The first field tells whose window it is: 0 in the rows for the game's own, 1 for another
    // process. A window counts only if it belongs to the game, is visible and has a title, and
    // each of the three middle rows breaks one of these.
    const Row rows[] = {
        {"the game's window", {{0, true, WindowRect{0, 0, 640, 480}, "gw-view"}}, true},
        {"another process's window", {{1, true, WindowRect{0, 0, 640, 480}, "gw-view"}}, false},
        {"hidden", {{0, false, WindowRect{0, 0, 640, 480}, "gw-view"}}, false},
        {"untitled", {{0, true, WindowRect{0, 0, 640, 480}, ""}}, false},
        {"no windows", {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LauncherKit kit;
        kit.desktop = row.desktop;
        kit.app.state.disc = some_disc();
        kit.app.play();
        launcher_update_tick(kit.app);
        EXPECT_EQ(kit.app.loop.exit, row.at_once);
        if (row.at_once) continue;
        // The limit is strict: at exactly 60 s the launcher still waits, and the extra
        // millisecond, 60.001 s in all, ends the watch.
        kit.advance(60s);
        launcher_update_tick(kit.app);
        EXPECT_FALSE(kit.app.loop.exit);
        kit.advance(1ms);
        launcher_update_tick(kit.app);
        EXPECT_TRUE(kit.app.loop.exit);
        // Giving up closes only the launcher; the game is still held and hasn't been ended, so a
        // slow start can go on by itself.
        EXPECT_TRUE(kit.app.game);  // the game is left to itself
    }
}

TEST(LauncherTick, PacesAVisibleWindowAt16MsAndAMinimisedOneAt250) {
    test::LauncherKit kit;
    launcher_update_tick(kit.app);
    EXPECT_EQ(kit.app.loop.wake_at, std::nullopt);  // no window yet
    test::FakeWindow& window = kit.attach_window();
    launcher_update_tick(kit.app);
    EXPECT_EQ(kit.app.loop.wake_at, kit.now + 16ms);
    EXPECT_TRUE(window.redraw);
    // Cleared so that the check after the next tick shows that this tick asked for no redraw. A
    // size of 0 by 0 is how the launcher sees a minimised window.
    window.redraw = false;
    window.size = {0, 0};
    launcher_update_tick(kit.app);
    EXPECT_EQ(kit.app.loop.wake_at, kit.now + 250ms);
    EXPECT_FALSE(window.redraw);
}

TEST(LauncherWindow, OpensCentredALittleAboveTheMiddleAndNeverBeforeTheMonitor) {
    struct Row {
        const char* name;
        platform::DesktopRect monitor;
        double scale;
        std::pair<std::int32_t, std::int32_t> position;
    };
    // The window is 960 x 560 times the scale, with half the spare width to its left and 0.4 of
    // the spare height above it. At scale 1 on 1920 x 1080 that is 960 / 2 = 480 and 520 * 0.4 =
    // 208; at 1.5 it is 480 / 2 = 240 and 240 * 0.4 = 96. Spare room below zero counts as zero,
    // which gives the monitor's corner. The last row lies so near the 32-bit limit that left plus
    // 960 would overflow.
    const Row rows[] = {
        {"1920 x 1080", {0, 0, 1920, 1080}, 1.0, {480, 208}},
        {"1920 x 1080 at 1.5", {0, 0, 1920, 1080}, 1.5, {240, 96}},
        {"smaller than the window", {100, 50, 900, 550}, 1.0, {100, 50}},
        {"a second monitor", {1920, -200, 3840, 880}, 1.0, {2400, 8}},
        {"far out", {2147483000, 0, 2147483647, 1080}, 1.0, {2147483000, 208}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(launcher_window_position(row.monitor, row.scale), row.position);
    }
}

namespace gpu = platform::gpu;

// Answers every request with the same Vulkan adapter, so the tests of the window don't depend on
// the machine's graphics hardware.
test::FakeGpuScript one_adapter() {
    return test::fake_script(
        [](int, const gpu::InstanceOptions&) { return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan)); });
}

// Counts lines that contain the text, not exact matches: "configure surface" finds every
// configuration, and with a size added it finds only those of that size.
std::size_t count(const std::vector<std::string>& lines, std::string_view text) {
    return static_cast<std::size_t>(std::ranges::count_if(lines, [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// The window is made hidden, fixed and placed from the primary monitor's
// density; the first frame is presented before it is shown; a second call
// makes nothing new.
TEST(LauncherWindow, TheFirstFrameIsPresentedBeforeTheWindowShows) {
    const std::optional<FontSet> fonts = find_system_fonts();
    if (!fonts) GTEST_SKIP() << "no system font";
    test::FakeGpu fake(one_adapter());
    test::FakeWindowSystem windows;
    // 144 dots per inch is 1.5 times the usual 96. The position below is therefore the one for a
    // 1440 x 840 window, while the size is still requested as 960 x 560.
    windows.dpi = 144.0;
    test::LauncherKit kit;
    kit.app.fonts = *fonts;
    launcher_window_new(kit.app, windows, fake.maker());
    ASSERT_EQ(windows.windows.size(), 1u);
    const test::FakeWindow& window = *windows.windows[0];
    EXPECT_EQ(window.title(), "X-9: Glasswing \u2014 GlasswingPort");
    EXPECT_EQ(window.attributes.inner_size, (std::pair<std::uint32_t, std::uint32_t>{960, 560}));
    EXPECT_FALSE(window.attributes.resizable);
    EXPECT_EQ(window.attributes.position, (std::pair<std::int32_t, std::int32_t>{240, 96}));
    ASSERT_TRUE(window.attributes.icon);
    EXPECT_EQ(window.attributes.icon->side, 64u);
    EXPECT_EQ(window.attributes.icon->rgba.size(), 64u * 64 * 4);
    EXPECT_TRUE(window.attributes.visible);  // after the first frame
    EXPECT_EQ(window.raised, 1);
    ASSERT_TRUE(kit.app.gpu);
    EXPECT_EQ(kit.app.gpu->config.format, gpu::TextureFormat::Bgra8Unorm);  // the sRGB twin removed
    const test::FakeGpuLog& log = fake.log();
    EXPECT_EQ(count(log.events, "present"), 1u);
    // The whole picture is one triangle of three vertices; the frame is painted into memory and
    // reaches the GPU as a single texture, whose bytes must equal the launcher's pixels.
    EXPECT_EQ(count(log.commands, "draw 0..3 instances 0..1"), 1u);
    EXPECT_EQ(count(log.commands, "write texture"), 1u);
    ASSERT_FALSE(log.textures.empty());
    EXPECT_EQ(log.textures.front()->label, "launcher frame");
    EXPECT_EQ(log.textures.front()->bytes, kit.app.pixels);

    launcher_window_new(kit.app, windows, fake.maker());
    EXPECT_EQ(windows.windows.size(), 1u);
    EXPECT_EQ(count(log.events, "present"), 1u);
}

TEST(LauncherWindow, FailuresEndTheLoopAndKeepNothing) {
    test::LauncherKit no_window;
    test::FakeWindowSystem refusing;
    refusing.failure = "no display";
    test::FakeGpu fake(one_adapter());
    launcher_window_new(no_window.app, refusing, fake.maker());
    EXPECT_TRUE(no_window.app.loop.exit);
    EXPECT_FALSE(no_window.app.window);

    test::LauncherKit no_device;
    test::FakeWindowSystem windows;
    // Here the window can be made but the device request fails with this text. The window must go
    // as well, otherwise a hidden one with nothing to draw would be left behind.
    test::FakeGpu failing(test::fake_script(
        [](int, const gpu::InstanceOptions&) { return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan)); },
        "out of devices"));
    launcher_window_new(no_device.app, windows, failing.maker());
    EXPECT_TRUE(no_device.app.loop.exit);
    EXPECT_FALSE(no_device.app.window);
    EXPECT_FALSE(no_device.app.gpu);
}

// An outdated surface is configured again and its frame skipped; the next
// frame draws. A new size makes a new frame texture; a zero size is ignored.
TEST(LauncherWindow, PresentRecoversFromAnOutdatedSurfaceAndFollowsTheSize) {
    const std::optional<FontSet> fonts = find_system_fonts();
    if (!fonts) GTEST_SKIP() << "no system font";
    test::FakeGpuScript script = one_adapter();
    // Attempts count from 1, and opening the window uses the first, so the second belongs to the
    // first explicit frame below.
    script.acquire_outcome = [](int n) -> std::expected<bool, gpu::AcquireError> {
        if (n == 2) return std::unexpected(gpu::AcquireError::Outdated);
        return false;
    };
    test::FakeGpu fake(script);
    test::FakeWindowSystem windows;
    test::LauncherKit kit;
    kit.app.fonts = *fonts;
    launcher_window_new(kit.app, windows, fake.maker());
    ASSERT_TRUE(kit.app.gpu);
    const test::FakeGpuLog& log = fake.log();
    // Opening the window configures the surface already, so the test measures the increase from
    // here and doesn't fix the number made during the set-up.
    const std::size_t configures = count(log.events, "configure surface");
    launcher_frame(kit.app);  // outdated
    EXPECT_EQ(count(log.events, "present"), 1u);
    EXPECT_EQ(count(log.events, "configure surface"), configures + 1);
    launcher_frame(kit.app);
    EXPECT_EQ(count(log.events, "present"), 2u);

    // One zero side is enough for the size to be ignored: a surface can't be configured with zero
    // width, so the old 960 has to stay.
    kit.app.window_event(platform::WindowResized{0, 560});
    EXPECT_EQ(kit.app.gpu->config.width, 960u);
    kit.app.window_event(platform::WindowResized{1440, 840});
    EXPECT_EQ(count(log.events, "configure surface 1440x840"), 1u);
    // The resize configures the surface at once, but the page, the frame texture and the pixels
    // take the new size when the next frame is drawn. At four bytes a pixel that is 1440 * 840 * 4
    // = 4838400 bytes.
    launcher_frame(kit.app);
    EXPECT_EQ(kit.app.page.width, 1440u);
    EXPECT_EQ(kit.app.gpu->frame->width, 1440u);
    EXPECT_EQ(kit.app.pixels.size(), 1440u * 840 * 4);
}

// The backdrop is the costly layer: it is painted again only when the size
// or the scale changes.
TEST(LauncherFrame, RepaintsTheBackdropOnlyForANewSize) {
    const std::optional<FontSet> fonts = find_system_fonts();
    if (!fonts) GTEST_SKIP() << "no system font";
    test::LauncherKit kit;
    kit.app.fonts = *fonts;
    launcher_frame(kit.app);  // no window: nothing
    EXPECT_TRUE(kit.app.pixels.empty());
    test::FakeWindow& window = kit.attach_window();
    launcher_frame(kit.app);
    EXPECT_TRUE(window.attributes.visible);
    EXPECT_EQ(kit.app.pixels.size(), 960u * 560 * 4);
    // A colour written into the kept backdrop works as a tell-tale: it survives as long as the
    // layer is reused and vanishes when it is painted again.
    const Rgb mark = rgb8(1, 2, 3);
    kit.app.backdrop.at(0, 0) = mark;
    kit.advance(500ms);
    launcher_frame(kit.app);
    EXPECT_EQ(kit.app.backdrop.at(0, 0), mark);
    // The animation time is in seconds since the first drawn frame, so 500 ms on the fake clock
    // give 0.5. Time moving on must not repaint the backdrop.
    EXPECT_FLOAT_EQ(kit.app.state.t, 0.5f);
    window.size = {480, 280};
    launcher_frame(kit.app);
    EXPECT_EQ(kit.app.backdrop.width, 480u);
    // A canvas painted from nothing at the new size and scale 1 gives the expected pixel, which
    // shows that the mark was painted over and not merely cut off or moved.
    Canvas fresh = Canvas::create(480, 280);
    fresh.paint_backdrop(1.0f);
    EXPECT_EQ(kit.app.backdrop.at(0, 0), fresh.at(0, 0));
    EXPECT_EQ(window.raised, 1);  // shown once
}

TEST(GameWatchTexts, StatusOfAnEndAndTheLogsPath) {
    // An end carries either an exit code or a signal, and the text follows whichever is set. Code
    // 0 has a text too, although the watch closes the launcher without showing it.
    EXPECT_EQ(ended_status_text({3, std::nullopt}), "exit code: 3");
    EXPECT_EQ(ended_status_text({0, std::nullopt}), "exit code: 0");
    EXPECT_EQ(ended_status_text({std::nullopt, 11}), "signal: 11");
    // Without a known folder there is no log path at all, so callers have to handle its absence.
    EXPECT_EQ(game_log_path(std::nullopt), std::nullopt);
    EXPECT_EQ(game_log_path("/cfg"), std::filesystem::path("/cfg/gw-view.log"));
}

}  // namespace launcher_app_test
}  // namespace gw::app
