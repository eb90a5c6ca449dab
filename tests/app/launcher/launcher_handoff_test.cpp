#include "app/launcher/launcher_handoff.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry/config_dir.hpp"
#include "support/app/built_programs.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace launcher_handoff_test {

// Copies the bytes unchanged, so line ends and stray bytes in a log count in the comparison.
std::string file_text(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = test::read_bytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `exe` through relaunch_as_game and waits: its exit code.
int relaunch_and_wait(const std::filesystem::path& exe, const std::string& image,
                      const std::optional<std::filesystem::path>& log, bool dev) {
    auto child = relaunch_as_game(exe, image, log, dev);
    EXPECT_TRUE(child.has_value()) << (child ? "" : error_chain_text(child.error()));
    // The EXPECT above records a failure but does not return, so this line keeps an error result
    // from being dereferenced.
    if (!child) return -1;
    const auto code = child->wait();
    // -1 covers both a failed start and a wait without an exit code. The callers expect 0, 4 or 5,
    // so neither can pass for a real ending.
    return code.value_or(-1);
}

TEST(ReadTextFile, GivesTheLastLineWithTextCutTo140Characters) {
    // Each character takes two bytes, 400 in all. A cut after 140 characters leaves 280 bytes,
    // while a cut counted in bytes would leave only 70 characters.
    const std::string two_byte_200 = [] {
        std::string s;
        for (int i = 0; i < 200; ++i) s += "\xC3\xA9";  // é
        return s;
    }();
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<std::string> line;
    };
    // The search is for the last line with anything left after trimming: in "early\nthe last
    // words\n\n  \n\t\n" the three blank lines at the end are passed over. One invalid byte makes
    // the whole log give nothing, even with a good line before it.
    const Row rows[] = {
        {"plain", "first\nGlasswingPort: no disc\n", "GlasswingPort: no disc"},
        {"blank lines first", "\n\n  \t\nthird line\n", "third line"},
        {"trailing blank lines skipped", "early\nthe last words\n\n  \n\t\n", "the last words"},
        {"spaces only", "   \n \t \n", std::nullopt},
        {"CR LF lines, empty", "\r\n\r\n\r\n", std::nullopt},
        {"CR LF around text", "\r\nfirst\r\n  text  \r\n\r\n", "text"},
        {"a lone CR ends no line", "a\rb\n", "a\rb"},
        {"no final line end", "last", "last"},
        {"Unicode spaces trimmed", "\xE3\x80\x80word\xC2\xA0\n", "word"},
        {"200 two-byte characters", two_byte_200 + "\n", two_byte_200.substr(0, 280)},
        {"200 ASCII characters", std::string(200, 'a'), std::string(140, 'a')},
        {"invalid UTF-8 anywhere", "good line\n\xFF\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    test::TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(read_text_file(dir.write_text("log.txt", row.bytes)), row.line);
    }
    // A missing file and a folder give the same empty result as a blank log, so a caller needs no
    // separate error path.
    EXPECT_EQ(read_text_file(dir.path() / "absent.txt"), std::nullopt);
    EXPECT_EQ(read_text_file(dir.path()), std::nullopt);  // a folder
}

TEST(ProbeGameWindow, CountsOnlyAVisibleTitledWindowWithAnAreaOfTheGame) {
    using platform::TopLevelWindow;
    using platform::WindowRect;
    struct Row {
        const char* name;
        TopLevelWindow window;
        bool found;
    };
    // A WindowRect holds edges, not sizes: {10, 0, 10, 480} is 0 wide because left and right are
    // both 10. The inverted row comes to 0 - 640 = -640, so a check for a non-zero width would
    // wrongly accept it.
    const Row rows[] = {
        {"shown", {42, true, WindowRect{0, 0, 640, 480}, "X-9"}, true},
        {"one-character title", {42, true, WindowRect{0, 0, 1, 1}, "x"}, true},
        {"other process", {43, true, WindowRect{0, 0, 640, 480}, "X-9"}, false},
        {"invisible", {42, false, WindowRect{0, 0, 640, 480}, "X-9"}, false},
        {"no title", {42, true, WindowRect{0, 0, 640, 480}, ""}, false},
        {"zero width", {42, true, WindowRect{10, 0, 10, 480}, "X-9"}, false},
        {"zero height", {42, true, WindowRect{0, 5, 640, 5}, "X-9"}, false},
        {"inverted", {42, true, WindowRect{640, 0, 0, 480}, "X-9"}, false},
        {"no client area known", {42, true, std::nullopt, "X-9"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The probe carries the process id looked for and receives the result, so each row needs a
        // fresh one; a found left true by an earlier row would hide a miss.
        GameWindowProbe probe{42, false};
        const platform::WindowWalk walk = probe_game_window(row.window, probe);
        EXPECT_EQ(probe.found, row.found);
        // A match must also end the walk, and a window that does not count must let it go on to
        // the next one.
        EXPECT_EQ(walk, row.found ? platform::WindowWalk::Stop : platform::WindowWalk::Continue);
    }
}

TEST(ProbeGameWindow, FindsAWindowOfAnotherProcessOnAVirtualDisplay) {
    if (!test::have_program("xvfb-run")) GTEST_SKIP() << "xvfb-run is not installed: no virtual X display to test on";
    int status = 0;
    const std::string out =
        test::run_command("xvfb-run -a " + test::quoted(test::WINDOW_PROBE_CHECK) + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "titled found, untitled not counted, hidden not counted, framed found\n");
}

TEST(RelaunchAsGame, PassesTheArgumentsInOrderFromTheExecutablesFolder) {
    test::TempDir dir;
    // Neither "logs" nor "deeper" exists yet, so the start has to create both before it can open
    // the log.
    const std::filesystem::path log = dir.path() / "logs" / "deeper" / "gw-view.log";
    const std::filesystem::path exe = test::FAKE_GAME_PROGRAM;
    const std::string expected_start = "cwd " + exe.parent_path().string() + "\n";
    // Both passes use the same log. The exact comparison in the second one therefore also shows
    // that the first run's lines are gone.
    for (const bool dev : {false, true}) {
        SCOPED_TRACE(dev);
        EXPECT_EQ(relaunch_and_wait(exe, "/discs/my disc.iso", log, dev), 0);
        // The image's space must not split it into two arguments. "from stderr" shows that the
        // error stream reaches the log too, and "stdin empty" that the game gets no input from the
        // launcher.
        const std::string expected = expected_start + "arg /discs/my disc.iso\narg --game\n" +
                                     (dev ? "arg --dev\n" : "") + "from stderr\nstdin empty\n";
        EXPECT_EQ(file_text(log), expected);
    }
    // The log may hold the paths of the user's files: the user's alone.
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(RelaunchAsGame, EmptiesAnEarlierLogAndAppendsFurtherPositionals) {
    test::TempDir dir;
    // The old text is far longer than what the run writes, so opening the log without emptying it
    // would leave a tail of Z behind.
    const std::filesystem::path log = dir.write_text("gw-view.log", std::string(10000, 'Z') + "\n");
    const std::vector<std::string> extra = {"07000005", "exit:3"};
    auto child = relaunch_as_game(test::FAKE_GAME_PROGRAM, "disc.iso", log, false, extra);
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(child->wait(), 3);
    const std::string text = file_text(log);
    EXPECT_EQ(text.find('Z'), std::string::npos) << text;
    // Further positionals go between the image and --game, in the order given.
    EXPECT_NE(text.find("arg disc.iso\narg 07000005\narg exit:3\narg --game\nfrom stderr\n"), std::string::npos)
        << text;
    EXPECT_EQ(read_text_file(log), "stdin empty");
}

TEST(RelaunchAsGame, RunsWithoutALogWhenItCannotBeMade) {
    test::TempDir dir;
    // A file where the log's folder should be: neither folder nor log can be created.
    const std::filesystem::path blocker = dir.write_text("blocker", "");
    // Here the image argument itself carries the exit code. Getting 4 back proves that the game
    // ran with its arguments although its log could not be opened.
    EXPECT_EQ(relaunch_and_wait(test::FAKE_GAME_PROGRAM, "exit:4", blocker / "sub" / "gw-view.log", false), 4);
    EXPECT_FALSE(std::filesystem::exists(blocker / "sub"));
    EXPECT_EQ(relaunch_and_wait(test::FAKE_GAME_PROGRAM, "exit:5", std::nullopt, true), 5);
}

TEST(RelaunchAsGame, ReportsAProgramThatCannotStart) {
    test::TempDir dir;
    // The failure must come from relaunch_as_game itself, not later as an odd exit code from
    // wait().
    const auto missing = relaunch_as_game(dir.path() / "no-such-game", "disc.iso", std::nullopt, false);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(error_chain_text(missing.error()), "The game couldn't start: No such file or directory");
    // This file exists but has no execute permission, which gives a different system error from
    // the missing one.
    const std::filesystem::path not_executable = dir.write_text("game", "#!/bin/sh\n");
    const auto refused = relaunch_as_game(not_executable, "disc.iso", std::nullopt, false);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(error_chain_text(refused.error()), "The game couldn't start: Permission denied");
}

TEST(LauncherPath, IsTheRunningTestProgram) {
    const auto path = launcher_path();
    ASSERT_TRUE(path.has_value());
    EXPECT_TRUE(path->is_absolute());
    // The name is that of the test executable, so renaming that build target means changing it
    // here.
    EXPECT_EQ(path->filename(), "gw-app-tests");
}

// A stand-in for the desktop's chooser on PATH: it writes its arguments, one
// per line, to a file beside it, prints `answer` and ends with `code`.
std::filesystem::path fake_chooser(const test::TempDir& dir, const std::string& name, const std::string& answer,
                                   int code) {
    const std::filesystem::path script = dir.write_text(
        "bin/" + name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args\"\n"
                       "printf '%s' '" + answer + "'\nexit " + std::to_string(code) + "\n");
    ::chmod(script.c_str(), 0755);
    return script.parent_path();
}

TEST(PickDiscImage, RunsTheDesktopChooserWithoutAShell) {
    // Copied into a string at once, because a later setenv may invalidate the pointer that getenv
    // returns.
    const std::string old_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    struct Row {
        std::string name, answer;
        int code;
        std::optional<std::string> picked;
    };
    // The exit code outranks the output: with code 5 the printed path is ignored. With code 0 only
    // the first line is taken.
    const Row rows[] = {
        {"zenity", "/discs/x9.iso\n", 0, "/discs/x9.iso"},
        {"zenity", "/discs/first\n/discs/second\n", 0, "/discs/first"},
        {"zenity", "", 1, std::nullopt},  // cancelled
        {"zenity", "/discs/x9.iso\n", 5, std::nullopt},
        {"kdialog", "/discs/k.bin\n", 0, "/discs/k.bin"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + " " + std::to_string(row.code));
        test::TempDir dir;
        const std::filesystem::path bin = fake_chooser(dir, row.name, row.answer, row.code);
        setenv("PATH", (bin.string() + ":/usr/bin:/bin").c_str(), 1);
        // zenity is preferred to kdialog, so an installed one would answer in this row; PATH is
        // then narrowed to the fake's folder.
        if (row.name == "kdialog" && platform::find_program("zenity")) {
            setenv("PATH", bin.c_str(), 1);  // the real zenity would be taken first
        }
        // A shell would strip the quotes and run $(folder). Finding the text unchanged in the
        // recorded arguments shows that no shell came between.
        const std::filesystem::path folder = "/discs/a 'quoted' $(folder)";
        EXPECT_EQ(pick_disc_image(std::nullopt, folder), row.picked);
        const std::string args = file_text(bin / "args");
        if (row.name == "zenity") {
            // zenity is given the folder with a slash added at its end, kdialog the folder as it
            // stands.
            EXPECT_EQ(args, "--file-selection\n--title=Select your X-9: Glasswing disc image\n"
                            "--file-filter=Disc image (*.iso, *.bin) | *.iso *.bin\n--file-filter=All files | *\n"
                            "--filename=/discs/a 'quoted' $(folder)/\n");
        } else {
            EXPECT_EQ(args, "--title\nSelect your X-9: Glasswing disc image\n--getopenfilename\n"
                            "/discs/a 'quoted' $(folder)\n*.iso *.bin|Disc image (*.iso, *.bin)\n*|All files\n");
        }
    }
    test::TempDir empty;
    setenv("PATH", empty.path().c_str(), 1);
    EXPECT_EQ(pick_disc_image(7, std::nullopt), std::nullopt);  // no chooser at all
    setenv("PATH", old_path.c_str(), 1);
}

TEST(ConfigDir, PrefersItsOwnVariableThenTheDesktopsFolders) {
    struct Row {
        const char *own, *xdg, *home;
        std::optional<std::filesystem::path> folder;
    };
    // The first variable is used as it is, while the others get "GlasswingPort" or
    // ".config/GlasswingPort" appended. An empty value counts as unset: in the third row both ""
    // entries are passed over and "/h" decides.
    const Row rows[] = {
        {"/cfg/gw", "/x", "/h", "/cfg/gw"},
        {nullptr, "/x", "/h", "/x/GlasswingPort"},
        {"", "", "/h", "/h/.config/GlasswingPort"},
        {"\xFF", nullptr, "/h", "/h/.config/GlasswingPort"},  // not text: unset
        {nullptr, nullptr, nullptr, std::nullopt},
    };
    // The order must match that of values below, since both are indexed together.
    const char* names[] = {"GW_CONFIG_DIR", "XDG_CONFIG_HOME", "HOME"};
    // An optional keeps a variable that was unset apart from one that was empty, so that the loop
    // at the end can restore either state.
    std::vector<std::optional<std::string>> saved;
    for (const char* name : names) saved.push_back(std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt);
    for (const Row& row : rows) {
        const char* values[] = {row.own, row.xdg, row.home};
        for (int i = 0; i < 3; ++i) {
            if (values[i] != nullptr) setenv(names[i], values[i], 1);
            else unsetenv(names[i]);
        }
        EXPECT_EQ(config_dir(), row.folder);
    }
    for (int i = 0; i < 3; ++i) {
        if (saved[static_cast<std::size_t>(i)]) setenv(names[i], saved[static_cast<std::size_t>(i)]->c_str(), 1);
        else unsetenv(names[i]);
    }
}

}  // namespace launcher_handoff_test
}  // namespace gw::app
