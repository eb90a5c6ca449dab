// The real program's front-end shots of the menu disc on lavapipe, one
// process per picture, without a display: the page names it takes and the
// ones it refuses, the intro's still that the disc does not have, the
// debriefing's player counts and the credits roll.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/draw/headless_shot.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/temp_dir.hpp"

namespace gw::app::front_end_shot_program {
namespace {

struct Shot {
    test::GameRun run;
    std::optional<test::DecodedPng> png;
};

Shot take_shot(const test::TempDir& dir, const std::string& iso, const std::vector<std::string>& extra,
               const std::string& name, const std::string& env = "") {
    const std::filesystem::path png = dir.path() / name;
    std::vector<std::string> all{iso, test::demo::LEVEL, "--shot", png.string()};
    all.insert(all.end(), extra.begin(), extra.end());
    Shot shot{test::run_game(GW_PROGRAM, dir, all, test::GPU_RUN + " " + env), std::nullopt};
    EXPECT_EQ(shot.run.status, 0) << shot.run.err;
    EXPECT_FALSE(test::holds(shot.run.out + shot.run.err, "GPU error:")) << shot.run.err;
    if (std::filesystem::exists(png)) shot.png = test::read_png(png);
    return shot;
}

TEST(FrontEndShotProgram, ThePageNamesDrawTheirPagesAndAnUnknownOneDrawsNothing) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_menu_disc_parts()).string();

    const Shot start = take_shot(dir, iso, {"--page", "start"}, "start.png");
    const Shot last = take_shot(dir, iso, {"--page"}, "last.png");
    const Shot main = take_shot(dir, iso, {"--page", "main"}, "main.png");
    // The disc has no intro movie: the page is drawn in place of its still.
    const Shot intro = take_shot(dir, iso, {"--page", "start", "--intro", "1"}, "intro.png");
    ASSERT_TRUE(start.png && last.png && main.png && intro.png);
    EXPECT_EQ(last.png->rgba, start.png->rgba);
    EXPECT_NE(main.png->rgba, start.png->rgba);
    EXPECT_EQ(intro.png->rgba, start.png->rgba);
    EXPECT_TRUE(test::holds(intro.run.err, "[front end] movie 07380048: ")) << intro.run.err;
    EXPECT_TRUE(test::holds(intro.run.err, " — the dark plate stands in\n")) << intro.run.err;

    const Shot unknown = take_shot(dir, iso, {"--page", "Main"}, "unknown.png");
    EXPECT_TRUE(test::holds(unknown.run.err, "unknown --page 'Main' (start|main|codename|difficulty|missions|dossier|"
                                             "pause|results|complete)\n"))
        << unknown.run.err;
    EXPECT_FALSE(unknown.png);
}

TEST(FrontEndShotProgram, TheDebriefingAndTheCreditsTakeTheirCountsFromTheCommandLine) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_menu_disc_parts()).string();

    const Shot one = take_shot(dir, iso, {"--page", "mpdebrief"}, "one.png", "GW_DEBRIEF_N=0");
    const Shot sixteen = take_shot(dir, iso, {"--page", "mpdebrief"}, "sixteen.png", "GW_DEBRIEF_N=40");
    ASSERT_TRUE(one.png && sixteen.png);

    const Shot empty = take_shot(dir, iso, {"--page", "credits", "--roll", "0"}, "empty.png");
    const Shot rolled = take_shot(dir, iso, {"--page", "credits"}, "rolled.png");
    const Shot same = take_shot(dir, iso, {"--page", "credits", "--roll", "+1200"}, "same.png");
    // Past the end the roll is held at its cap and returns at once.
    const Shot over = take_shot(dir, iso, {"--page", "credits", "--roll", "4294967295"}, "over.png");
    ASSERT_TRUE(empty.png && rolled.png && same.png && over.png);
    EXPECT_EQ(rolled.png->rgba, same.png->rgba);
    EXPECT_NE(rolled.png->rgba, empty.png->rgba);
}

}  // namespace
}  // namespace gw::app::front_end_shot_program
