// The real program's --bug-replay on the reports the real program wrote: a
// player report asked for at a tick in a real window on the demo disc, and
// the crash report of a run that failed in its level, each replayed by its
// own process to the tick and place the report recorded; and an archive
// that is no report, refused with nothing printed on the standard output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/reports/report_archive.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/app/report_entries.hpp"
#include "support/platform/xvfb.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace bug_replay_program_test {

// The rest of the line after `key` in `text`, or "(missing)".
std::string line_after(const std::string& text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return "(missing)";
    const std::size_t from = at + key.size();
    return text.substr(from, text.find('\n', from) - from);
}

// The archive an err stream names after `said`, up to ".zip".
std::filesystem::path archive_named(const std::string& err, std::string_view said) {
    const std::size_t line = err.find(said);
    if (line == std::string::npos) return {};
    const std::size_t from = err.find(" saved: ", line) + 8;
    return err.substr(from, err.find(".zip", from) + 4 - from);
}

std::string window_env(const std::string& display, const test::TempDir& dir, std::string_view extra) {
    return "DISPLAY=" + display + " SDL_VIDEODRIVER=x11 " + test::GPU_RUN + " XDG_CACHE_HOME=" +
           test::quoted(dir.path() / "cache") + " " + std::string(extra);
}

TEST(BugReplayProgram, AnArchiveThatIsNoReportPrintsItsErrorAndNoLine) {
    const test::TempDir dir;
    const std::filesystem::path zip = dir.write_text("notes.zip", "not an archive at all");
    const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, {"--bug-replay", zip.string()},
                                             "GW_ISO=" + test::quoted(dir.path() / "x.iso"));
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(test::holds(run.err, "not a GlasswingPort report zip")) << run.err;
}

class BugReplayWindow : public testing::Test {
protected:
    void SetUp() override {
        const auto display = test::virtual_display();
        if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
        if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
        display_ = *display;
        iso_ = test::write_demo_disc(dir_).string();
    }
    // The replay of `archive` in a process of its own, with its picture.
    test::GameRun replay(const std::filesystem::path& archive, const std::filesystem::path& shot) {
        return test::run_game(test::GAME_PROGRAM, dir_, {"--bug-replay", archive.string(), "--shot", shot.string()},
                              test::GPU_RUN + " GW_ISO=" + test::quoted(iso_));
    }
    test::TempDir dir_;
    std::string display_, iso_;
};

TEST_F(BugReplayWindow, APlayerReportReplaysToTheTickAndPlaceItRecorded) {
    const test::GameRun run = test::run_game(
        test::GAME_PROGRAM, dir_, {iso_, "07000001"},
        window_env(display_, dir_, "GW_BUG_REPORT_AT=600 GW_BUG_REPORT_NO_OPEN=1 timeout -s TERM -k 5 30"));
    const std::filesystem::path archive = archive_named(run.err, "[bug-report] bug report ");
    ASSERT_FALSE(archive.empty()) << run.err;
    const auto entries = read_report_zip(test::read_bytes(archive));
    ASSERT_TRUE(entries) << entries.error();
    const std::string report = test::entry_text(*entries, "report.txt");
    const std::string tick = line_after(report, "\ntick: ");
    const std::string player = line_after(report, "\nplayer: ");
    // The report is taken at the end of the frame that ran the tick it was
    // asked for, and a frame runs at most 8 ticks.
    ASSERT_NE(tick, "(missing)") << report;
    EXPECT_GE(std::stoul(tick), 600u) << report;
    EXPECT_LT(std::stoul(tick), 608u) << report;
    // "pos [x, y, z] yaw …": the replay prints the position the same way.
    const std::string position = player.substr(4, player.find(']') - 3);

    const std::filesystem::path shot = dir_.path() / "end.png";
    const test::GameRun replayed = replay(archive, shot);
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_TRUE(test::holds(replayed.out, "\nstart state matches the recording (rng, player, weapon)\n")) << replayed.out;
    EXPECT_TRUE(test::holds(replayed.out, "\nafter the replay: tick " + tick + " player " + position + " yaw "))
        << replayed.out << report;
    EXPECT_TRUE(test::holds(replayed.out, "\nthe report recorded: tick " + tick + " player " + player + "\n"))
        << replayed.out;
    EXPECT_TRUE(test::holds(replayed.out, "\nwrote " + shot.string() + "\n")) << replayed.out;
    const auto picture = test::read_png(shot);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 1280u);
    EXPECT_EQ(picture->height, 720u);
}

TEST_F(BugReplayWindow, ACrashReportReplaysTheRecordingToTheTickOfTheFailure) {
    const test::GameRun run =
        test::run_game(test::GAME_PROGRAM, dir_, {iso_, "07000001"},
                       window_env(display_, dir_, "GW_TEST_PANIC_AT=300 timeout -s TERM -k 5 30"));
    EXPECT_EQ(run.status, 1) << run.err;
    const std::filesystem::path archive = archive_named(run.err, "[bug-report] crash report");
    ASSERT_FALSE(archive.empty()) << run.err;
    const auto entries = read_report_zip(test::read_bytes(archive));
    ASSERT_TRUE(entries) << entries.error();
    const std::string report = test::entry_text(*entries, "report.txt");
    // The recording holds every tick up to the failing one.
    const std::string session = line_after(report, "\nsession: ");
    const std::string ticks = session.substr(0, session.find(' '));

    const test::GameRun replayed = replay(archive, dir_.path() / "crash.png");
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_TRUE(test::holds(replayed.out, "\nlevel 07000001.bin difficulty 1, " + ticks + " ticks, entry save false\n"))
        << replayed.out << report;
    EXPECT_TRUE(test::holds(replayed.out, "\nstart state matches the recording (rng, player, weapon)\n")) << replayed.out;
    EXPECT_TRUE(test::holds(replayed.out, "\nafter the replay: tick " + ticks + " player ")) << replayed.out << report;
    EXPECT_TRUE(test::holds(replayed.out, "\nthe report recorded: tick " + line_after(report, "\ntick: ") + " player "))
        << replayed.out;
}

}  // namespace bug_replay_program_test
}  // namespace gw::app
