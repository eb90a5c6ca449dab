// The real program on the demo disc walks its front end by the menu script
// from the title to the disc's mission, and to the audio page whose change
// the settings file keeps, on a virtual display of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/platform/xvfb.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace front_end_walk_test {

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
    const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, {iso, "--no-intro"}, env);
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

// The value of `key` in the file's `section`, as the line after its " = ".
std::optional<std::string> settings_value(const std::filesystem::path& file, std::string_view section,
                                          std::string_view key) {
    std::ifstream in(file);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.starts_with("[")) inside = line == "[" + std::string(section) + "]";
        if (inside && line.starts_with(std::string(key) + " = ")) return line.substr(key.size() + 3);
    }
    return std::nullopt;
}

TEST(FrontEndWalk, TheMusicVolumeSetOnTheAudioPageIsInTheSettingsFileAndReadBackNextRun) {
    const auto display = test::virtual_display();
    if (!display) GTEST_SKIP() << "no virtual display: " << display.error();
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    // Title, the program and hero pages, Main's third row (the profiles),
    // "Default" (the list's second row), its sixth row (audio and picture),
    // one step right on the music row and Accept, which keeps it.
    const std::string script =
        "0:page=0,400:confirm,0:page=43,3500:confirm,0:page=1,400:down*2,400:confirm,0:page=14,400:down,"
        "400:confirm,0:page=15,400:down*4,400:confirm,0:page=20,400:right,400:confirm";
    const std::string env = "DISPLAY=" + *display + " SDL_VIDEODRIVER=x11 " + test::GPU_RUN +
                            " GW_MENU_SCRIPT=" + test::quoted(script) + " timeout -s TERM -k 5 20";
    const std::filesystem::path file = dir.path() / "cfg" / "settings.toml";
    for (const char* want : {"90", "100"}) {
        SCOPED_TRACE(want);
        const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, {iso, "--no-intro"}, env);
        EXPECT_EQ(run.status, 124) << run.err;
        EXPECT_NE(run.err.find("+400 confirm -> page Some(15)"), std::string::npos) << run.err;
        EXPECT_EQ(settings_value(file, "av", "0x0194"), want) << run.err;
    }

    // A file that does not read: the defaults stand and the walk goes on.
    {
        std::ofstream out(file, std::ios::trunc);
        out << "[av]\n0x0194 90\n";
    }
    const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, {iso, "--no-intro"}, env);
    const std::string said = "[settings] corrupt settings file " + file.string() + " (";
    const std::string all = run.out + run.err;
    const std::size_t at = all.find(said);
    ASSERT_NE(at, std::string::npos) << all;
    EXPECT_NE(all.find(") — the defaults stand\n", at), std::string::npos) << all;
    // From the defaults' 80 the step goes to 90 again.
    EXPECT_EQ(settings_value(file, "av", "0x0194"), "90") << run.err;
}

}  // namespace front_end_walk_test
}  // namespace gw::app
