// The real program's front-end shots of the menu disc on lavapipe, one
// process per picture, without a display: the page names it takes and the
// ones it refuses, the intro's still that the disc does not have, the
// debriefing's player counts and the credits roll.
#include <algorithm>
#include <filesystem>
#include <utility>
#include <variant>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/draw/headless_shot.hpp"
#include "render/offscreen_shot.hpp"
#include "support/app/built_programs.hpp"
#include "ui/credits.hpp"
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
    Shot shot{test::run_game(test::GAME_PROGRAM, dir, all, test::GPU_RUN + " " + env), std::nullopt};
    EXPECT_EQ(shot.run.status, 0) << shot.run.err;
    EXPECT_FALSE(test::holds(shot.run.out + shot.run.err, "GPU error:")) << shot.run.err;
    if (std::filesystem::exists(png)) shot.png = test::read_png(png);
    return shot;
}

// The pixel of a point of the 512 × 448 page at 16:9, the page centred.
std::pair<double, double> page_pixel(double x, double y) {
    constexpr double ASPECT = 16.0 / 9.0;
    const double ndc = (x - 256.0) / (192.0 * ASPECT);
    return {(ndc + 1.0) / 2.0 * render::SHOT_WIDTH, y / 448.0 * render::SHOT_HEIGHT};
}

// The roll after its default 1200 steps against the same page before it:
// every pixel the lines changed lies in the rectangle of a line's cell (the
// glyphs stand about the cell's middle, so a few units past its top and
// bottom), and every cell with a text on the page changed some.
void expect_credit_lines_in_their_rectangles(const test::DecodedPng& rolled, const test::DecodedPng& empty) {
    std::expected<PreparedFrontEnd, std::string> prepared =
        prepare_front_end_shot(GameArgs(std::vector<std::string>{"gw", "--page", "credits"}), nullptr);
    ASSERT_TRUE(prepared);
    struct Box {
        double x0, y0, x1, y1;
        bool texted;
        std::size_t changed = 0;
    };
    std::vector<Box> boxes;
    constexpr double ABOVE_BELOW = 6.0;
    for (const ui::PageElement& e : ui::page_credits(prepared->menu, nullptr)) {
        const auto* text = std::get_if<ui::PageElement::Text>(&e.kind);
        if (!text) continue;
        const auto [x0, y0] = page_pixel(e.x, e.y - ABOVE_BELOW);
        const auto [x1, y1] = page_pixel(e.x + e.w, e.y + e.h + ABOVE_BELOW);
        const bool on_page = e.y >= 0 && e.y + e.h <= 448;
        boxes.push_back({x0, y0, x1, y1, on_page && text->text.find_first_not_of(' ') != std::string::npos});
    }
    ASSERT_FALSE(boxes.empty());
    std::size_t stray = 0;
    for (std::uint32_t y = 0; y < rolled.height; ++y)
        for (std::uint32_t x = 0; x < rolled.width; ++x) {
            const std::size_t i = (std::size_t{y} * rolled.width + x) * 4;
            if (std::equal(&rolled.rgba[i], &rolled.rgba[i] + 3, &empty.rgba[i])) continue;
            bool inside = false;
            for (Box& b : boxes)
                if (x + 1 >= b.x0 && x <= b.x1 && y + 1 >= b.y0 && y <= b.y1) {
                    ++b.changed;
                    inside = true;
                }
            if (!inside) ++stray;
        }
    EXPECT_EQ(stray, 0u);
    std::size_t texted = 0;
    for (const Box& b : boxes) {
        if (!b.texted) continue;
        ++texted;
        EXPECT_GT(b.changed, 0u) << "the cell at " << b.x0 << "," << b.y0;
    }
    EXPECT_GT(texted, 0u);
}

TEST(FrontEndShotProgram, ThePageNamesDrawTheirPagesAndAnUnknownOneDrawsNone) {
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

    // An unknown name is said, and no page is drawn: the level's own shot.
    const Shot unknown = take_shot(dir, iso, {"--page", "Main"}, "unknown.png");
    const Shot level = take_shot(dir, iso, {}, "level.png");
    EXPECT_TRUE(test::holds(unknown.run.err, "unknown --page 'Main' (start|main|codename|difficulty|missions|dossier|"
                                             "pause|results|complete)\n"))
        << unknown.run.err;
    ASSERT_TRUE(unknown.png && level.png);
    EXPECT_EQ(unknown.png->rgba, level.png->rgba);
}

TEST(FrontEndShotProgram, TheDebriefingAndTheCreditsTakeTheirCountsFromTheCommandLine) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_menu_disc_parts()).string();

    const Shot one = take_shot(dir, iso, {"--page", "mpdebrief"}, "one.png", "GW_DEBRIEF_N=0");
    const Shot sixteen = take_shot(dir, iso, {"--page", "mpdebrief"}, "sixteen.png", "GW_DEBRIEF_N=40");
    ASSERT_TRUE(one.png && sixteen.png);
    // One row (0 counts as 1) is drawn in the grid, sixteen (40 is capped) in the ranking.
    EXPECT_NE(one.png->rgba, sixteen.png->rgba);

    const Shot empty = take_shot(dir, iso, {"--page", "credits", "--roll", "0"}, "empty.png");
    const Shot rolled = take_shot(dir, iso, {"--page", "credits"}, "rolled.png");
    const Shot same = take_shot(dir, iso, {"--page", "credits", "--roll", "+1200"}, "same.png");
    // Past the end the roll is held at its cap and returns at once.
    const Shot over = take_shot(dir, iso, {"--page", "credits", "--roll", "4294967295"}, "over.png");
    ASSERT_TRUE(empty.png && rolled.png && same.png && over.png);
    EXPECT_EQ(rolled.png->rgba, same.png->rgba);
    EXPECT_NE(rolled.png->rgba, empty.png->rgba);
    expect_credit_lines_in_their_rectangles(*rolled.png, *empty.png);
}

}  // namespace
}  // namespace gw::app::front_end_shot_program
