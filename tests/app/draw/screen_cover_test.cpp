// What covers the picture and how the 2-D layers stack, read off the marked
// vertices of stand-in layers; the woman picture's clock and the Pause page's
// statistics.
#include "app/draw/screen_cover.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/screen_layers_kit.hpp"
#include "support/render/draw_list_kit.hpp"

namespace gw::app {
namespace screen_cover_test {

using test::MARK_DEV;
using test::MARK_FPS;
using test::MARK_HUD;
using test::MARK_HUD_ITEMS;
using test::MARK_PAGE;
using test::MARK_SCREEN_OVERLAY;
using Marks = std::vector<int>;

// The baseline input: a 720-high surface, a frame of one sixtieth of a second and no cut-scene
// camera. Tests that vary the height, the frame time or the camera spell out their own
// CoverInputs.
constexpr CoverInputs IN_GAME{1.5f, {}, 720.0f, 1.0f / 60.0f, false};

// A running mission with every layer connected, both overlays on and an fps value.
struct CoverRig {
    // Must stay declared before app, because members are initialised in declaration order and app
    // binds to the App inside this kit.
    test::AppKit kit;
    App& app = kit.app;
    CoverRig() {
        app.screen_layers = test::marked_layers();
        app.dev_panel = std::make_unique<DevState>();
        // The first flag alone is enough to draw the developer overlay.
        app.dev_panel->overlay_flags = {1, 0};
        // Any positive value brings out the fps mark; zero and negative values suppress it.
        app.frame_timing.fps.value = 60.0f;
    }
};

TEST(ScreenCover, StacksTheLayersAndLetMoviesCoverThem) {
    // One scenario: setup alters a fresh CoverRig, then screen_cover runs on it with in. The marks
    // are compared as an ordered list, back to front, so a layer that is present but stacked
    // wrongly fails too.
    struct Case {
        const char* name;
        std::function<void(App&)> setup;
        CoverInputs in;
        Marks marks;
        bool movie;
        bool movie_shown;  // with a front end
    };
    // The full stack when no page is up. The HUD items are a layer of their own, drawn last, and
    // can stay when the HUD itself is gone.
    const Marks all{MARK_SCREEN_OVERLAY, MARK_HUD, MARK_DEV, MARK_FPS, MARK_HUD_ITEMS};
    // An ordinary page takes the HUD's place in the stack.
    const Marks with_page{MARK_SCREEN_OVERLAY, MARK_PAGE, MARK_DEV, MARK_FPS, MARK_HUD_ITEMS};
    // Pause and in-game results keep the HUD and draw the page over it.
    const Marks page_over_hud{MARK_SCREEN_OVERLAY, MARK_HUD, MARK_PAGE, MARK_DEV, MARK_FPS, MARK_HUD_ITEMS};
    // What remains over a movie that was asked for: the two diagnostic overlays still draw, while
    // the fade, HUD, page and HUD items do not.
    const Marks overlays_only{MARK_DEV, MARK_FPS};
    const std::vector<Case> cases = {
        {"in game", [](App&) {}, IN_GAME, all, false, false},
        {"cut-scene camera", [](App&) {}, {1.5f, {}, 720.0f, 0.016f, true},
         {MARK_SCREEN_OVERLAY, MARK_DEV, MARK_FPS, MARK_HUD_ITEMS}, false, false},
        {"front-end level", [](App& a) { a.level_id = 0x07350048; }, IN_GAME, {MARK_HUD, MARK_DEV, MARK_FPS}, false,
         false},
        {"options page", [](App& a) { a.front_end = test::front_end_on(ui::Page::Options); }, IN_GAME, with_page, false,
         false},
        {"pause page", [](App& a) { a.front_end = test::front_end_on(ui::Page::Pause); }, IN_GAME, page_over_hud,
         false, false},
        {"pause page in the movie state without a movie",
         [](App& a) { a.front_end = test::front_end_on(ui::Page::Pause, {2, 6}); }, IN_GAME, with_page, false, false},
        {"results in game",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::Results);
             // This flag alone separates the case from the next one: with it the HUD stays under
             // the page, without it the page replaces the HUD.
             a.front_end->results_in_game = true;
         },
         IN_GAME, page_over_hud, false, false},
        {"results of the front end", [](App& a) { a.front_end = test::front_end_on(ui::Page::Results); }, IN_GAME,
         with_page, false, false},
        {"hidden page",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::Options);
             // Hiding the menu does not bring the HUD back. The page still displaces it, so both
             // marks are missing while the HUD items remain.
             a.front_end->menu_hidden = true;
         },
         IN_GAME, {MARK_SCREEN_OVERLAY, MARK_DEV, MARK_FPS, MARK_HUD_ITEMS}, false, false},
        {"page without the HUD's tables",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::Options);
             // With no function to draw the page, the front end no longer displaces the HUD and
             // the full in-game stack returns.
             a.screen_layers.draw_menu = nullptr;
         },
         IN_GAME, all, false, false},
        {"movie state with a movie",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::Options, {2, 6});
             // The movie covers only when the state and a playing movie come together: the Pause
             // case above has the same state but no player, and its page still draws.
             a.movie_player = test::playing_movie(0);
         },
         IN_GAME, overlays_only, true, false},
        {"story sequence",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::Options, {2, 6});
             a.front_end->story_sequence = true;
             a.movie_player = test::playing_movie(0);
         },
         IN_GAME, overlays_only, true, false},
        {"win page's movie",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::WinGame);
             // The front end is not put in the movie state here; this flag is what asks for the
             // movie.
             a.front_end->win_movie = true;
             a.movie_player = test::playing_movie(0);
         },
         IN_GAME, overlays_only, true, false},
        {"a movie nobody asked for", [](App& a) { a.movie_player = test::playing_movie(0); }, IN_GAME, all, false,
         false},
        // Without a front end the HUD stays; only the fade and the HUD items give way to the movie.
        {"show-always movie without a front end", [](App& a) { a.movie_player = test::playing_movie(1); }, IN_GAME,
         {MARK_HUD, MARK_DEV, MARK_FPS}, true, false},
        {"show-always movie under a page",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::Options);
             // The argument is the show-always flag. With 1 the movie shows without being asked
             // for, and the page still draws over it, unlike in the movie-state cases.
             a.movie_player = test::playing_movie(1);
         },
         IN_GAME, {MARK_PAGE, MARK_DEV, MARK_FPS}, true, true},
        {"show-always movie held back",
         [](App& a) {
             a.front_end = test::front_end_on(ui::Page::Options);
             // Suppression beats the show-always flag, so the fade and the HUD items come back as
             // if no movie were playing.
             a.front_end->movie_suppressed = true;
             a.movie_player = test::playing_movie(1);
         },
         IN_GAME, with_page, false, false},
        {"show-always flag other than 1", [](App& a) { a.movie_player = test::playing_movie(2); }, IN_GAME, all, false,
         false},
        {"no layer connected", [](App& a) { a.screen_layers = {}; }, IN_GAME, {}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, since both setup and screen_cover write to the App.
        CoverRig rig;
        c.setup(rig.app);
        const ScreenCover cover = screen_cover(rig.app, c.in);
        EXPECT_EQ(test::marks_of(cover.overlay), c.marks);
        EXPECT_EQ(cover.movie != nullptr, c.movie);
        // movie_shown lives in the front end, so cases without one cannot check it. It is true
        // only for the show-always movie under a page, not for each movie that covers.
        if (rig.app.front_end) {
            EXPECT_EQ(rig.app.front_end->movie_shown, c.movie_shown);
        }
    }
}

TEST(ScreenCover, ConnectedOverlaysDrawTheFrameFadeUnderTheScriptsBars) {
    test::AppKit kit;
    App& app = kit.app;
    connect_screen_overlays(app.screen_layers);
    ai::Drones& d = kit.sim().drones;
    std::vector<std::pair<std::uint32_t, scene::DecodedTexture>>& named = app.scene->scene.named_textures;
    // Adds an 8 by 8 entry only if the scene has none under this id, so the list never gains a
    // duplicate.
    if (std::ranges::none_of(named, [](const auto& t) { return t.first == 0x3000002; }))
        named.push_back({0x3000002, scene::DecodedTexture{{}, {}, 0, 0, 8, 8}});
    d.fade = ai::FrameFade{60, 60};
    d.letterbox = 1;
    const std::vector<test::DecodedItem> items = test::decode_frame(screen_cover(app, IN_GAME).overlay);
    // Stops the test here on a wrong count, because the checks below index the items.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].colour, (render::Rgba{0, 0, 0, 1}));  // the whole screen black
    EXPECT_NEAR(items[0].height, 448, 1e-3);
    EXPECT_NEAR(items[1].height, 64, 1e-3);  // the bars in front
    // The lower bar ends at the bottom of the screen: 448 - 64 = 384.
    EXPECT_NEAR(items[2].y, 384, 1e-3);
    d.fade.reset();
    d.letterbox = 0;
    // With the fade and the letterbox both off, the connected overlays add no vertices at all, not
    // even transparent ones.
    EXPECT_TRUE(screen_cover(app, IN_GAME).overlay.vertices.empty());
}

TEST(ScreenCover, DrawsTheDeveloperOverlayForAnyFirstFlagOrASecondFlagOfOne) {
    const struct {
        std::uint8_t first, second;
        bool drawn;
    } cases[] = {{0, 0, false}, {1, 0, true}, {200, 0, true}, {0, 1, true}, {0, 2, false}, {0, 255, false}};
    for (const auto& c : cases) {
        // The flags are widened to int because a std::uint8_t would be streamed as a character.
        SCOPED_TRACE(testing::Message() << int{c.first} << "," << int{c.second});
        CoverRig rig;
        rig.app.frame_timing.fps.value = 0.0f;
        rig.app.dev_panel->overlay_flags = {c.first, c.second};
        const Marks marks = test::marks_of(screen_cover(rig.app, IN_GAME).overlay);
        EXPECT_EQ(std::count(marks.begin(), marks.end(), MARK_DEV), c.drawn ? 1 : 0);
        EXPECT_EQ(std::count(marks.begin(), marks.end(), MARK_FPS), 0);
    }
    CoverRig rig;
    // No panel at all must count as no overlay, and a negative fps value is treated like zero.
    rig.app.dev_panel.reset();
    rig.app.frame_timing.fps.value = -1.0f;
    EXPECT_EQ(test::marks_of(screen_cover(rig.app, IN_GAME).overlay), (Marks{MARK_SCREEN_OVERLAY, MARK_HUD, MARK_HUD_ITEMS}));
}

TEST(ScreenCover, OnlyThePausePageGetsTheNetworkPanelAndStatistics) {
    for (const ui::Page page : {ui::Page::Pause, ui::Page::Options}) {
        CoverRig rig;
        rig.app.scene->mission_counters.first = 3;
        rig.app.scene->mission_counters.second = 2;
        rig.app.front_end = test::front_end_on(page);
        // The returned cover is ignored: the test looks at what the call writes into the front
        // end.
        screen_cover(rig.app, IN_GAME);
        const bool pause = page == ui::Page::Pause;
        EXPECT_EQ(rig.app.front_end->pause_panel, pause ? std::vector<std::string>{"panel"} : std::vector<std::string>{});
        // Index 2 is the percentage: 2 of 3 is 66.67, rounded to 67. On the other page the
        // statistics stay zero.
        EXPECT_EQ(rig.app.front_end->pause_stats[2], pause ? 67u : 0u);
        // The height is passed on for both pages, not just for Pause.
        EXPECT_EQ(rig.app.front_end->view_height, 720.0f);
    }
}

TEST(ScreenCover, KeepsTheScreenHeightOfTheLastSurfaceWithOne) {
    CoverRig rig;
    screen_cover(rig.app, {1.5f, {}, 480.0f, 0.016f, false});
    EXPECT_EQ(SCREEN_HEIGHT.load(), 480.0f);
    // A height of zero leaves the stored value alone, so the 480 from the call before survives.
    screen_cover(rig.app, {1.5f, {}, 0.0f, 0.016f, false});
    EXPECT_EQ(SCREEN_HEIGHT.load(), 480.0f);
    // SCREEN_HEIGHT is shared by the whole process and outlives the test, so it is set back to the
    // height IN_GAME uses.
    SCREEN_HEIGHT = 720.0f;
}

TEST(ScreenCover, CountsTheMovieFramesItAskedFor) {
    CoverRig rig;
    rig.app.movie_player = test::playing_movie(0);
    screen_cover(rig.app, IN_GAME);  // nobody asks for it
    rig.app.front_end = test::front_end_on(ui::Page::Options);
    // A non-zero movie id here is enough to ask for the movie, without the movie state.
    rig.app.front_end->attract_movie = 0x07000001;
    screen_cover(rig.app, IN_GAME);
    screen_cover(rig.app, IN_GAME);
    // Three covers were computed, but the first had no front end asking for the movie, so only two
    // count.
    EXPECT_EQ(rig.app.movie_player->stats.calls, 2u);
}

TEST(WomanSteps, RunsSixtyStepsASecondAndAtMostEightAFrame) {
    const struct {
        // The time carried over from earlier frames and the time of this one; left is what the
        // call should carry forward. For 0.01 + 0.01, 0.02 s holds one step of 1/60 s and leaves
        // about 0.0033 s.
        float remainder, dt;
        std::uint32_t steps;
        float left;
    } cases[] = {
        {0.0f, 0.0f, 0, 0.0f},
        {0.0f, 0.01f, 0, 0.01f},
        {0.01f, 0.01f, 1, 0.02f - 1.0f / 60.0f},
        {0.0f, 0.05f, 3, 0.05f - 3.0f / 60.0f},
        // The whole owed time is spent even when only 8 steps run.
        {0.0f, 0.5f, 8, 0.0f},
        {0.0f, -0.5f, 0, -0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.remainder << " + " << c.dt);
        // A copy, because woman_steps updates its first argument in place and the table is const.
        float remainder = c.remainder;
        EXPECT_EQ(woman_steps(remainder, c.dt), c.steps);
        EXPECT_NEAR(remainder, c.left, 1e-6f);
    }
    float broken = 0.0f;
    // Converting NaN, or a float beyond the integer's range, is undefined behaviour in C++, so the
    // step count has to be bounded before it becomes an integer. NaN gives no steps and a huge
    // time gives the cap of 8.
    EXPECT_EQ(woman_steps(broken, std::numeric_limits<float>::quiet_NaN()), 0u);
    float huge = 0.0f;
    EXPECT_EQ(woman_steps(huge, 1e30f), 8u);
}

TEST(WomanSteps, TheWomanPictureRunsOnlyUnderTheInGamePages) {
    const struct {
        ui::Page page;
        bool in_game_results;
        bool runs;
    } cases[] = {{ui::Page::Pause, false, true},
                 {ui::Page::Results, true, true},
                 {ui::Page::Results, false, false},
                 {ui::Page::Options, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.page));
        CoverRig rig;
        rig.app.scene->woman = render::Woman::create({}, {}, {});
        rig.app.front_end = test::front_end_on(c.page);
        rig.app.front_end->results_in_game = c.in_game_results;
        // The frame time is deliberately under 1/60 s: no step runs and the whole 0.01 stays in
        // woman_time, which shows that the clock ran. A full step would leave about zero, the same
        // as a clock that never moved.
        screen_cover(rig.app, {1.5f, {}, 720.0f, 0.01f, false});
        EXPECT_EQ(rig.app.frame_render.woman_time, c.runs ? 0.01f : 0.0f);
    }
}

TEST(PauseStats, RoundsThePercentageAndDividesTheTime) {
    const struct {
        // The percentage is second over first, rounded to nearest, and the time is divided by 100
        // and truncated, so 99 gives 0 and 12345 gives 123. A first of zero gives 100 percent
        // instead of a division by zero, and a percentage too large for 32 bits stops at
        // 0xFFFFFFFF.
        std::uint32_t first, second, time;
        std::uint32_t percent, seconds;
    } cases[] = {{0, 5, 0, 100, 0}, {3, 2, 12345, 67, 123}, {3, 1, 99, 33, 0}, {4, 2, 100, 50, 1},
                 {1, 0xFFFFFFFFu, 0, 0xFFFFFFFFu, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.second << "/" << c.first);
        LoadedLevel level;
        level.mission_counters.first = c.first;
        level.mission_counters.second = c.second;
        level.mission_counters.third = c.time;
        level.mission_counters.further = {5, 6, 7, 8};
        level.mission_counters.ninth = 9;
        const ui::PauseStats s = pause_stats(level);
        // The raw time is not passed on: its quotient takes the fourth place, after the
        // percentage, and the remaining five counters follow unchanged.
        EXPECT_EQ(s, (ui::PauseStats{c.first, c.second, c.percent, c.seconds, 5, 6, 7, 8, 9}));
    }
}

}  // namespace screen_cover_test
}  // namespace gw::app
