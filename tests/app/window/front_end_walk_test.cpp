// The real program on the demo disc walks its front end by the menu script
// from the title to the disc's mission, on a virtual display of its own.
#include <gtest/gtest.h>

#include <string>

#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/platform/xvfb.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace {

std::size_t count_of(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(FrontEndWalk, KeysOfTheScriptWalkFromTheTitleToTheMission) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    // Each entry waits for its page, then 400 ms; the hero movie may be
    // skipped after three seconds. The list opens on mission 12: five Downs
    // reach mission 5, the disc's level.
    const std::string script =
        "0:page=0,400:confirm,0:page=43,3500:confirm,0:page=1,400:confirm,0:page=2,400:confirm,400:confirm,"
        "0:page=3,400:confirm,0:page=4,400:down*5,400:confirm";
    const std::string env = "DISPLAY=" + *display + " SDL_VIDEODRIVER=x11 " + test::GPU_RUN +
                            " GW_MENU_SCRIPT=" + test::quoted(script) + " timeout -s TERM -k 5 30";
    const test::GameRun run = test::run_game(GW_PROGRAM, dir, {iso, "--no-intro"}, env);
    // The walk is ended by the signal after 30 s: the program closes on it
    // (timeout's 124) rather than waiting for the kill five seconds later (137).
    EXPECT_EQ(run.status, 124) << run.err;
    std::string walk;
    for (const char* page : {"0", "42", "43", "1", "2", "3", "4"}) {
        const std::string line = std::string("-> page Some(") + page + ")";
        EXPECT_NE(run.err.find(line), std::string::npos) << page << "\n" << run.err;
    }
    const std::size_t mission = run.err.find("+400 confirm -> page Some(4)");
    const std::size_t loading = run.err.find("level: loading 07000001.bin (cold)\n");
    ASSERT_NE(mission, std::string::npos) << run.err;
    ASSERT_NE(loading, std::string::npos) << run.err;
    EXPECT_LT(mission, loading);
    EXPECT_EQ(count_of(run.err, "level: loading "), 1u) << run.err;
    EXPECT_NE(run.err.find("loadout: level 07000001 switch request", loading), std::string::npos) << run.err;
}

}  // namespace
}  // namespace gw::app
