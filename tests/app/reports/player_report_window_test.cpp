// The reports of the real program in a real window on the demo disc, on a
// virtual display and lavapipe. GW_BUG_REPORT_AT asks for a player report:
// the archive's picture has the window's size, and its centre is the centre
// of the off-screen shot the program draws of the same tick. GW_TEST_PANIC_AT
// fails the program: the crash log, the crash report and its marker remain.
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
namespace player_report_window_test {

// Runs the built program as a separate process under a time limit and judges it by its exit
// status, its stderr and the files it leaves. Both tests find the archive by cutting its path out
// of a "[bug-report]" line, then read the entries back. The first goes on to run the program again
// for an off-screen shot of the tick named in the report, and compares the middle pixels of the
// two pictures. Both are skipped without a virtual display or lavapipe.
std::array<int, 4> centre(const test::DecodedPng& png) {
    // Four bytes per pixel, row by row: at 1280 x 720 the middle is row 360, column 640, so (360 *
    // 1280 + 640) * 4 = 1845760.
    const std::size_t i = (std::size_t{png.height / 2} * png.width + png.width / 2) * 4;
    return {png.rgba[i], png.rgba[i + 1], png.rgba[i + 2], png.rgba[i + 3]};
}

TEST(PlayerReportWindow, TheReportAtATickHoldsThatTicksPictureAtTheWindowsSize) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    // The off-screen pictures are 1280 x 720: the window is made that size.
    std::filesystem::create_directories(dir.path() / "cfg");
    std::ofstream(dir.path() / "cfg" / "display.toml") << "fullscreen = false\nwidth = 1280\nheight = 720\n";
    // The game doesn't end by itself here, so timeout sends TERM after 15 seconds, and KILL 5
    // seconds later if it is still running. Opening is turned off so that no browser or file
    // manager starts.
    const std::string env = "DISPLAY=" + *display + " SDL_VIDEODRIVER=x11 " + test::GPU_RUN +
                            " GW_BUG_REPORT_AT=120 GW_BUG_REPORT_NO_OPEN=1 XDG_CACHE_HOME=" +
                            test::quoted(dir.path() / "cache") + " timeout -s TERM -k 5 15";
    const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, {iso, "07000001"}, env);
    // 124 is timeout's own status when the limit was reached and TERM was enough; a run that had
    // to be killed gives 137, and one that ended early gives its own status.
    EXPECT_EQ(run.status, 124) << run.err;

    const std::string said = "[bug-report] bug report ";
    const std::size_t line = run.err.find(said);
    ASSERT_NE(line, std::string::npos) << run.err;
    // 8 is the length of " saved: " and 4, on the next line, that of ".zip". The search starts at
    // the report's line, so earlier output can't match.
    const std::size_t path_at = run.err.find(" saved: ", line) + 8;
    const std::size_t path_end = run.err.find(".zip", path_at) + 4;
    const std::filesystem::path archive = run.err.substr(path_at, path_end - path_at);
    EXPECT_EQ(run.err.substr(path_end, run.err.find('\n', path_end) - path_end),
              " \u2014 finish it in the browser and drag the zip in");
    EXPECT_EQ(run.err.find(said, line + 1), std::string::npos) << "one report only\n" << run.err;

    const auto entries = read_report_zip(test::read_bytes(archive));
    ASSERT_TRUE(entries) << entries.error();
    const std::string report = test::entry_text(*entries, "report.txt");
    EXPECT_NE(report.find("\nwindow: 1280x720 scale "), std::string::npos) << report;
    EXPECT_NE(report.find("\nscreenshot: yes\n"), std::string::npos) << report;
    const std::string png_bytes = test::entry_text(*entries, "screenshot.png");
    // The entry comes as a string that holds raw bytes, so it is viewed as bytes together with its
    // size; zero bytes inside it do no harm.
    const auto picture = test::decode_png(std::span(reinterpret_cast<const std::uint8_t*>(png_bytes.data()), png_bytes.size()));
    ASSERT_TRUE(picture) << report;
    EXPECT_EQ(picture->width, 1280u);
    EXPECT_EQ(picture->height, 720u);
    // The picture's temporary file went with the report.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "cache" / "GlasswingPort"));

    // The same tick drawn by the program's own shot.
    const std::size_t tick_at = report.find("\ntick: ") + 7;
    const std::string tick = report.substr(tick_at, report.find('\n', tick_at) - tick_at);
    const std::filesystem::path shot = dir.path() / "shot.png";
    // Gets no display or time limit: with --shot the program draws its picture and ends by itself,
    // with status 0.
    const test::GameRun drawn = test::run_game(
        test::GAME_PROGRAM, dir, {iso, "07000001", "--frame", tick, "--shot", shot.string()}, test::GPU_RUN);
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    const auto expected = test::read_png(shot);
    ASSERT_TRUE(expected);
    const std::array<int, 4> got = centre(*picture), want = centre(*expected);
    // A difference of 1 in a channel is allowed. The values are held as int, so the subtraction
    // can go below zero before abs.
    for (std::size_t c = 0; c < 4; ++c) EXPECT_LE(std::abs(got[c] - want[c]), 1) << "channel " << c << " at tick " << tick;
}

TEST(CrashReportWindow, AFailureInALevelLeavesTheLogTheReportAndItsMarker) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::string env = "DISPLAY=" + *display + " SDL_VIDEODRIVER=x11 " + test::GPU_RUN +
                            " GW_TEST_PANIC_AT=30 timeout -s TERM -k 5 15";
    const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, {iso, "07000001"}, env);
    EXPECT_EQ(run.status, 1) << run.err;  // a fatal error's exit code, after the hooks
    const std::string log = test::read_text(dir.path() / "cfg" / "gw-view-crash.log");
    // The newlines at both ends make this a whole line of the log. The check for "0: " right after
    // it shows that a numbered trace follows directly.
    const std::string message = "\nGW_TEST_PANIC_AT: deliberate test panic at tick 30\n";
    EXPECT_NE(log.find("tick_loop.cpp:"), std::string::npos) << log;
    EXPECT_NE(log.find(message + "0: "), std::string::npos) << log;

    const std::string said = "[bug-report] crash report saved: ";
    const std::size_t at = run.err.find(said);
    ASSERT_NE(at, std::string::npos) << run.err;
    const std::filesystem::path archive = run.err.substr(at + said.size(), run.err.find('\n', at) - at - said.size());
    // The marker holds the log's beginning through the message and nothing of the trace. It lacks
    // the final newline, which is added here because the cut from the log includes it.
    EXPECT_EQ(test::read_text(marker_path(archive)) + "\n", log.substr(0, log.find(message) + message.size()));
    const auto entries = read_report_zip(test::read_bytes(archive));
    ASSERT_TRUE(entries) << entries.error();
    // Unlike the player's report, a crash report carries no picture; the crash text takes the last
    // place.
    EXPECT_EQ(test::entry_names(*entries), (std::vector<std::string>{"report.txt", "session.gwr", "crash.txt"}));
    const std::string report = test::entry_text(*entries, "report.txt");
    // The failure at tick 30 leaves 31 ticks in the session, as many as the numbers 0 to 30. The
    // newlines in the text require these lines to stand directly one after another.
    EXPECT_NE(report.find("\nsession: 31 ticks of 07000001.bin, difficulty 1, entry save no (a cold level load)\n"
                          "level: 07000001\ntick: 0\n"),
              std::string::npos)
        << report;
}

}  // namespace player_report_window_test
}  // namespace gw::app
