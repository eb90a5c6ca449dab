// The capture of the current picture: which of the movie picture and the
// front end cover the scene (the table of situations, first match first),
// the front end's picture-present flag, and one capture drawn on lavapipe
// with a movie picture letterboxed into the PNG.
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "app/draw/screenshots.hpp"
#include "support/render/png_reader.hpp"
#include "support/scene/regression_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace capture_frame_test {

ui::MoviePlayer player(bool looping) {
    ui::MoviePlayer p;
    p.movie_id = 0x07100001;
    p.looping = looping;
    return p;
}

TEST(CaptureCover, FirstMatchingSituationDecides) {
    struct Case {
        const char* name;
        bool front_end;
        std::uint8_t top;
        std::uint8_t page_flag, second_flag;
        bool briefing_ahead;
        std::optional<bool> player;  // looping when set
        CaptureCover want;
    };
    using O = CaptureOverlay;
    const std::vector<Case> cases = {
        {"no front end, no movie", false, 0, 0, 0, false, std::nullopt, {false, O::None}},
        {"no front end, a looping movie", false, 0, 0, 0, false, true, {true, O::None}},
        {"no front end, a movie that ends", false, 0, 0, 0, false, false, {false, O::None}},
        {"movie state with a player, flag clear", true, 6, 0, 0, false, false, {true, O::Empty}},
        {"movie state, looping, second flag only", true, 6, 0, 1, true, true, {true, O::Empty}},
        {"movie state with a player, flag set", true, 6, 1, 0, false, false, {true, O::MenuUnlessPicture}},
        {"movie state, no player, second flag", true, 6, 0, 1, false, std::nullopt, {false, O::MenuUnlessPicture}},
        {"movie state, no player, no flags", true, 6, 0, 0, false, std::nullopt, {false, O::Menu}},
        {"a page with the movie-page flag", true, 2, 1, 0, false, true, {true, O::MenuUnlessPicture}},
        {"a page with the second flag, no player", true, 0, 0, 1, false, std::nullopt,
         {false, O::MenuUnlessPicture}},
        {"a page over a looping movie", true, 0, 0, 0, false, true, {true, O::Menu}},
        {"a page, briefing decoded ahead", true, 0, 0, 0, true, true, {false, O::Menu}},
        {"a page over a movie that ends", true, 0, 0, 0, false, false, {false, O::Menu}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ui::MenuState> fe;
        if (c.front_end) {
            fe.emplace();
            if (c.top != 0) fe->flow.states = {1, c.top};
            fe->movie_page_flag = c.page_flag;
            fe->second_movie_flag = c.second_flag;
            fe->briefing_ahead = c.briefing_ahead;
        }
        std::optional<ui::MoviePlayer> p;
        if (c.player) p = player(*c.player);
        EXPECT_EQ(capture_cover(fe, p), c.want);
    }
}

struct CaptureRig : ::testing::Test {
    void SetUp() override {
        const char* driver = std::getenv("VK_DRIVER_FILES");
        if (!driver || !std::filesystem::exists(driver))
            GTEST_SKIP() << "no lavapipe ICD (CTest sets VK_DRIVER_FILES to it)";
        app.scene.emplace();
        app.scene->scene = test::build_regression(test::mission_level());
        app.level_id = 0x07000048;
        app.camera = {{0, 1.7f, -2}, 0, 0, 1.0f};
        app.front_end.emplace();
        app.movie_player = player(true);
        // A 2 × 2 picture: red, green / blue, white.
        app.movie_player->picture = ui::MoviePicture{
            2, 2, {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255}};
    }
    std::vector<std::uint8_t> capture() {
        const auto path = dir.path() / "capture.png";
        testing::internal::CaptureStderr();
        const auto drawn = app.capture_frame(path);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(drawn) << (drawn ? "" : drawn.error().message());
        EXPECT_EQ(err.find("GPU error"), std::string::npos) << err;
        const auto png = test::decode_png(test::read_bytes(path));
        if (!png) {
            ADD_FAILURE() << "no PNG";
            return {};
        }
        EXPECT_EQ(png->width, 1280u);
        EXPECT_EQ(png->height, 720u);
        return png->rgba;
    }
    static std::array<int, 3> at(const std::vector<std::uint8_t>& rgba, std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * 1280 + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    test::TempDir dir;
    App app;
};

// A page over a looping movie: the movie's picture fills the middle 4:3 of
// the frame between black bands, the (empty) front end over it, and the
// front end learns that a picture lies behind it.
TEST_F(CaptureRig, LetterboxesTheMoviePictureUnderTheFrontEnd) {
    app.front_end->picture_present = false;
    const std::vector<std::uint8_t> rgba = capture();
    ASSERT_EQ(rgba.size(), std::size_t{1280} * 720 * 4);
    EXPECT_TRUE(app.front_end->picture_present);
    const std::uint32_t shown = 960, left = 160;
    const std::array<std::array<int, 3>, 4> want = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
    for (std::uint32_t j = 0; j < 2; ++j)
        for (std::uint32_t i = 0; i < 2; ++i) {
            SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
            const std::array<int, 3> got = at(rgba, left + shown * (2 * i + 1) / 4, 720 * (2 * j + 1) / 4);
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[j * 2 + i][ch], 12) << "channel " << ch;
        }
    for (const std::uint32_t x : {0u, left - 2, left + shown + 2, 1279u})
        EXPECT_EQ(at(rgba, x, 360), (std::array<int, 3>{0, 0, 0})) << x;
}

// With a briefing decoded ahead the picture is not taken: the scene alone,
// and the front end is told no picture lies behind it.
TEST_F(CaptureRig, LeavesThePictureOutWhileABriefingIsDecodedAhead) {
    app.front_end->briefing_ahead = true;
    app.front_end->picture_present = true;
    const std::vector<std::uint8_t> rgba = capture();
    ASSERT_EQ(rgba.size(), std::size_t{1280} * 720 * 4);
    EXPECT_FALSE(app.front_end->picture_present);
    const std::array<int, 3> centre = at(rgba, 480, 180);
    EXPECT_FALSE(std::abs(centre[0] - 255) < 12 && centre[1] < 12 && centre[2] < 12) << "the movie's red cell";
    EXPECT_NE(at(rgba, 0, 360), (std::array<int, 3>{0, 0, 0}));  // no black band
}

}  // namespace capture_frame_test
}  // namespace gw::app
