// The menu frame in real pictures on lavapipe: the front-end shot of the
// program draws the Intro page's backdrop over the 4:3 part of the picture,
// and the same frame with a pending notice lays the message box's panel over
// it. The expected colours are the 2-D pass's blend worked out here: each
// quad's colour times its alpha raised by the pass's display gain (the text
// sheet's texel and the untextured white are both 1), over 1 − alpha of what
// lay beneath.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/draw/screen_cover.hpp"
#include "app/draw/shot_hud.hpp"
#include "app/entry/game_main.hpp"
#include "app/load/loader.hpp"
#include "render/offscreen_shot.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu_draw.hpp"

namespace gw::app::menu_frame_shot {
namespace {

constexpr double ASPECT = 16.0 / 9.0, GAIN = 145.0 / 128.0;
using Colour = std::array<double, 3>;

// The pixel of a virtual-screen point with the Centre mapping at 16:9.
struct Pixel {
    std::uint32_t x = 0, y = 0;
};
Pixel centre_pixel(double vx, double vy) {
    const double ndc = (vx - 256.0) / (192.0 * ASPECT);
    return {static_cast<std::uint32_t>((ndc + 1.0) / 2.0 * render::SHOT_WIDTH),
            static_cast<std::uint32_t>(vy / 448.0 * render::SHOT_HEIGHT)};
}

Colour at(const std::vector<std::uint8_t>& rgba, Pixel p) {
    const std::size_t i = (std::size_t{p.y} * render::SHOT_WIDTH + p.x) * 4;
    return {static_cast<double>(rgba[i]), static_cast<double>(rgba[i + 1]), static_cast<double>(rgba[i + 2])};
}

Colour over(render::Rgba quad, const Colour& under) {
    const std::array<double, 3> c{quad.r, quad.g, quad.b};
    Colour out{};
    for (std::size_t k = 0; k < 3; ++k) out[k] = std::min(c[k] * quad.a * GAIN * 255.0 + under[k] * (1.0 - quad.a), 255.0);
    return out;
}

void expect_near(const Colour& got, const Colour& want) {
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 3.0) << "channel " << k;
}

// The program's shot of the demo level with `extra` arguments, as a PNG in the folder.
std::optional<test::DecodedPng> take_shot(const test::TempDir& dir, const std::string& iso,
                                          const std::vector<std::string>& extra, const std::string& name) {
    const std::filesystem::path png = dir.path() / name;
    std::vector<std::string> all{iso, test::demo::LEVEL, "--shot", png.string()};
    all.insert(all.end(), extra.begin(), extra.end());
    const test::GameRun run = test::run_game(test::GAME_PROGRAM, dir, all, test::GPU_RUN);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(test::holds(run.out + run.err, "GPU error:")) << run.err;
    return test::read_png(png);
}

// Inside the 4:3 part (top-left, bottom-right and the middle) and left of it.
const std::array<Pixel, 3> COVERED{centre_pixel(8, 8), centre_pixel(500, 440), centre_pixel(256, 100)};
const Pixel LEFT_OF_IT = centre_pixel(-40, 224);

TEST(MenuFrameShot, TheIntroPageShotLiesOnTheBackdrop) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_hud_sheet_disc_parts()).string();
    const std::optional<test::DecodedPng> plain = take_shot(dir, iso, {}, "plain.png");
    const std::optional<test::DecodedPng> intro = take_shot(dir, iso, {"--page", "intro"}, "intro.png");
    ASSERT_TRUE(plain && intro);
    ASSERT_EQ(intro->width, render::SHOT_WIDTH);
    for (const Pixel p : COVERED) {
        SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
        expect_near(at(intro->rgba, p), over(ui::menu_colour::BACKDROP, at(plain->rgba, p)));
    }
    // The strip of the wide picture left of the 4:3 part stays the level's.
    expect_near(at(intro->rgba, LEFT_OF_IT), at(plain->rgba, LEFT_OF_IT));
}

// The window's and the shot's frame of the front end (the same function)
// with a notice pending: within the panel, clear of its lines, the dim and
// the panel lie over the backdrop; outside the panel the dim alone.
TEST(MenuFrameShot, APendingNoticeLaysTheMessageBoxOverThePage) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_hud_sheet_disc_parts()).string();
    std::expected<LoadedLevel, Error> level = load_level_default(iso, test::demo::LEVEL, false);
    ASSERT_TRUE(level) << level.error().message();
    ASSERT_TRUE(level->scene.hud_sprites);

    const CameraState camera = start_camera(*level, std::nullopt);
    const auto draw = [&](std::optional<render::DrawFrame2d> frame) {
        render::ShotRequest request;
        request.camera = {camera.position.x, camera.position.y, camera.position.z, camera.yaw, camera.pitch, camera.fov};
        if (frame) request.hud = [list = std::move(*frame)](const scene::Scene&, float, bool) { return list; };
        render::CameraAxes axes{};
        return render::render_offscreen_pixels(level->scene, request, axes);
    };
    ui::MenuState menu = ui::MenuState::reset(false);
    menu.page = ui::Page::Intro;
    menu.notice = "Ab";
    const auto plain = draw(std::nullopt);
    const auto boxed = draw(draw_front_end(menu, *level, nullptr, static_cast<float>(ASPECT)));
    ASSERT_TRUE(plain) << plain.error().message;
    ASSERT_TRUE(boxed) << boxed.error().message;

    constexpr double TO_X = 512.0 / 640.0, TO_Y = 448.0 / 480.0;
    const Pixel in_panel = centre_pixel(120 * TO_X, 200 * TO_Y), below_panel = centre_pixel(320 * TO_X, 400 * TO_Y);
    const Colour backdrop_at_panel = over(ui::menu_colour::BACKDROP, at(plain->rgba, in_panel));
    expect_near(at(boxed->rgba, in_panel),
                over(ui::menu_colour::BOX_PANEL, over(ui::menu_colour::BOX_DIM, backdrop_at_panel)));
    const Colour backdrop_below = over(ui::menu_colour::BACKDROP, at(plain->rgba, below_panel));
    expect_near(at(boxed->rgba, below_panel), over(ui::menu_colour::BOX_DIM, backdrop_below));
}

// The help line "~V Scroll  ~A Select" of the Main page, measured here:
// the arrow cap (17.6 wide) at 0, the run's ink 4.8 after it, 8 more after
// the run's last glyph the "Enter" cap (its label's advance × 0.8 + 8),
// the next run's ink 4.8 after that; the line's ink centred on x 256 of
// the virtual screen, its caps' middle 6.0666666 above the baseline
// (423.5 + 15) of the layout space. The first glyph of the cap's label, at
// scale 0.8 on the cap's middle + 5.6, lies in the text colour over the
// cap's fill over its frame (the text colour at 0.85 of its alpha).
void expect_enter_cap(const HudFont& font, const test::DecodedPng& plain, const test::DecodedPng& shot) {
    constexpr double ARROW_CAP = 17.6, GAP = 4.8, RUN_GAP = 8.0, LABEL_SCALE = 0.8;
    const auto ink = [&](std::string_view run) {
        const LaidOutText laid = font.layout(run, 0.0f, 0.0f);
        const GlyphPlacement& last = laid.placements.back();
        return std::array<double, 3>{laid.placements.front().x, last.x + static_cast<double>(font.glyphs()[last.glyph].width),
                                     laid.width};
    };
    const auto [scroll_first, scroll_last, scroll_advance] = ink("Scroll  ");
    const double scroll_pen = ARROW_CAP + GAP - scroll_first;
    const double cap_left = std::max(scroll_pen + scroll_advance, scroll_pen + scroll_last + RUN_GAP);
    const double label_advance = font.layout("Enter", 0.0f, 0.0f).width;
    const double cap_width = label_advance * LABEL_SCALE + 8.0;
    const auto [select_first, select_last, select_advance] = ink("Select");
    const double ink_right = cap_left + cap_width + GAP - select_first + select_last;
    ASSERT_LT(ink_right, 424.0);  // not shrunk
    const double x0 = 256.0 - ink_right / 2.0;
    const double middle = (423.5 + 15.0) * 448.0 / 480.0 - 6.0666666;

    const double label_x = x0 + cap_left + (cap_width - label_advance * LABEL_SCALE) / 2.0;
    const double label_y = middle + 5.6;
    const LaidOutText laid = font.layout("Enter", 0.0f, static_cast<float>(label_y));
    const GlyphPlacement& first = laid.placements.front();
    const Glyph& glyph = font.glyphs()[first.glyph];
    const double left = label_x + first.x * LABEL_SCALE, top = label_y + (first.y - label_y) * LABEL_SCALE;
    const Pixel p = centre_pixel(left + glyph.width * LABEL_SCALE / 2.0, top + glyph.height * LABEL_SCALE / 2.0);
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    render::Rgba frame = ui::menu_colour::TEXT;
    frame.a *= 0.85f;
    constexpr render::Rgba CAP_FILL{0.109375f, 0.078125f, 0.0625f, 0.875f};
    constexpr render::Rgba CAP_TEXT{0.78125f, 0.703125f, 0.5703125f, 0.9921875f};
    expect_near(at(shot.rgba, p), over(CAP_TEXT, over(CAP_FILL, over(frame, at(plain.rgba, p)))));
    // Beside the label, inside the cap's border: the fill alone over the frame.
    const Pixel fill = centre_pixel(x0 + cap_left + 2.5, middle);
    expect_near(at(shot.rgba, fill), over(CAP_FILL, over(frame, at(plain.rgba, fill))));
}

// The Main page of the menu disc, whose backdrop texel is clear: the first
// glyph of each of the three rows, worked out here from the disc's title
// font, lies over its black shadow in the text colour on the cursor's row
// and in the row orange on the others; so does the first glyph of the
// cursor row's description, in the text colour, and the first glyph of the
// help line's "Enter" cap.
TEST(MenuFrameShot, TheMainPageShowsItsThreeRowsWithTheCursorRowLit) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_menu_disc_parts()).string();
    const std::optional<test::DecodedPng> plain = take_shot(dir, iso, {}, "plain.png");
    const std::optional<test::DecodedPng> main_page = take_shot(dir, iso, {"--page", "main"}, "main.png");
    ASSERT_TRUE(plain && main_page);

    const HudTables hud = test::demo_hud_tables();
    const HudFont& title = hud.fonts[1];
    const std::array<std::string_view, 3> labels{test::demo::MENU_TEXTS[0].second, test::demo::MENU_TEXTS[1].second,
                                                 test::demo::MENU_TEXTS[2].second};
    for (std::size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]);
        const LaidOutText at_zero = title.layout(labels[i], 0.0f, 0.0f);
        ASSERT_FALSE(at_zero.placements.empty());
        const GlyphPlacement& last = at_zero.placements.back();
        const double centre =
            (at_zero.placements.front().x + last.x + static_cast<double>(title.glyphs()[last.glyph].width)) / 2.0;
        const double baseline = (285.0 + 32.0 * static_cast<double>(i)) * 448.0 / 480.0;
        const LaidOutText laid = title.layout(labels[i], 0.0f, static_cast<float>(baseline));
        const GlyphPlacement& first = laid.placements.front();
        const Glyph& glyph = title.glyphs()[first.glyph];
        // The middle of the first glyph's quad (its shadow lies one unit right and down).
        const Pixel p = centre_pixel(256.0 - centre + first.x + glyph.width / 2.0, first.y + glyph.height / 2.0);
        const render::Rgba colour = i == 0 ? ui::menu_colour::TEXT : ui::menu_colour::ROW_ORANGE;
        const render::Rgba shadow{0.0f, 0.0f, 0.0f, std::min(colour.a, 0.9921875f)};
        expect_near(at(main_page->rgba, p), over(colour, over(shadow, at(plain->rgba, p))));
    }
    // The cursor row's description, one line centred on x 320 at y 385 of
    // the layout space, in the body font on the text sheet.
    const HudFont& body = hud.fonts[0];
    const std::string_view description = test::demo::MENU_TEXTS[4].second;
    const LaidOutText at_zero = body.layout(description, 0.0f, 0.0f);
    const GlyphPlacement& last = at_zero.placements.back();
    const double half = (at_zero.placements.front().x + last.x + static_cast<double>(body.glyphs()[last.glyph].width)) / 2.0;
    const LaidOutText laid = body.layout(description, 0.0f, static_cast<float>(385.0 * 448.0 / 480.0));
    const GlyphPlacement& first = laid.placements.front();
    const Glyph& glyph = body.glyphs()[first.glyph];
    const Pixel p = centre_pixel(256.0 - half + first.x + glyph.width / 2.0, first.y + glyph.height / 2.0);
    const render::Rgba shadow{0.0f, 0.0f, 0.0f, 0.9921875f};
    expect_near(at(main_page->rgba, p), over(ui::menu_colour::TEXT, over(shadow, at(plain->rgba, p))));

    SCOPED_TRACE("the help line's Enter cap");
    expect_enter_cap(body, *plain, *main_page);
}

// A disc of `parts` written into a fresh folder, the program's shot of its
// level without a page, and the level loaded here with its texts.
struct LevelShot {
    test::TempDir dir;
    std::string iso;
    std::optional<test::DecodedPng> plain;
    std::expected<LoadedLevel, Error> level;

    explicit LevelShot(const test::DemoDiscParts& disc)
        : iso(test::write_demo_disc(dir, disc).string()),
          plain(take_shot(dir, iso, {}, "plain.png")),
          level(load_level_default(iso, test::demo::LEVEL, false)) {}
    // The shot was taken and the level has its HUD tables and simulation.
    bool ready() const { return plain && level && level->scene.hud_sprites && level->scene.sim; }
    std::string problem() const { return level ? std::string(plain ? "no HUD or simulation" : "no shot") : level.error().message(); }
    const TextTable* text() const { return level && level->text_table ? &*level->text_table : nullptr; }
};

// The panel page's probes: a clear point of the panel's box, the title's
// first glyph under the box and a HUD item clear of the page's pieces.
void check_panel_page(const test::DecodedPng& plain, const test::DecodedPng& paused,
                      const std::vector<test::DecodedItem>& page, const std::vector<test::DecodedItem>& hud) {
    // The placeholder box over the panel's rectangle (640 × 480: (45, 107), 550 × 266).
    constexpr render::Rgba BROWN{0.234375f, 0.140625f, 0.125f, 0.8125f};
    constexpr double TO_X = 512.0 / 640.0, TO_Y = 448.0 / 480.0;
    const auto in_panel = [&](double x, double y) {
        return x > 45 * TO_X && x < 595 * TO_X && y > 107 * TO_Y && y < 373 * TO_Y;
    };
    const auto covered_by_page = [&](double x, double y) {
        return std::ranges::any_of(page, [&](const test::DecodedItem& i) {
            return !(i.colour == BROWN) && x >= i.x - 2 && x <= i.x + i.width + 2 && y >= i.y - 2 &&
                   y <= i.y + i.height + 2;
        });
    };
    const Pixel clear = centre_pixel(60, 250);
    SCOPED_TRACE("the panel's box");
    ASSERT_FALSE(covered_by_page(60, 250));
    expect_near(at(paused.rgba, clear), over(BROWN, at(plain.rgba, clear)));

    // The title's first glyph in the panel's title colour, under the
    // placeholder box (layer -5 lies in front of the texts' -2).
    constexpr render::Rgba PANEL_TITLE{0.9765625f, 0.8515625f, 0.6953125f, 0.9921875f};
    const auto glyph = std::ranges::find_if(page, [&](const test::DecodedItem& i) { return i.colour == PANEL_TITLE; });
    ASSERT_NE(glyph, page.end());
    const double gx = glyph->x + glyph->width / 2, gy = glyph->y + glyph->height / 2;
    EXPECT_LT(gx, 256.0);  // the title's first letter, left of its middle
    const Pixel g = centre_pixel(gx, gy);
    SCOPED_TRACE(testing::Message() << "the title's glyph at " << gx << "," << gy << " " << glyph->width << "x"
                                    << glyph->height);
    expect_near(at(paused.rgba, g), over(BROWN, over(PANEL_TITLE, at(plain.rgba, g))));

    // A HUD item clear of the page's pieces: the paused picture keeps it,
    // under the box where the panel covers it.
    const auto item = std::ranges::find_if(hud, [&](const test::DecodedItem& i) {
        const double x = i.x + i.width / 2, y = i.y + i.height / 2;
        return i.width >= 2 && i.height >= 2 && i.colour.a > 0.25f && x > 0 && x < 512 && y > 0 && y < 448 &&
               !covered_by_page(x, y);
    });
    ASSERT_NE(item, hud.end()) << "the demo level's HUD draws nothing clear of the page";
    const double hx = item->x + item->width / 2, hy = item->y + item->height / 2;
    const Pixel h = centre_pixel(hx, hy);
    SCOPED_TRACE(testing::Message() << "HUD pixel " << h.x << "," << h.y);
    expect_near(at(paused.rgba, h), in_panel(hx, hy) ? over(BROWN, at(plain.rgba, h)) : at(plain.rgba, h));
}

// The paused game and the failed mission through the program: `--page
// pause` and `--page failed` over the demo level lay the panel (its
// placeholder box: the demo disc has no panel sprite; the box lies in front
// of the page's texts) over the game and its HUD, with the selected MISSION
// tab's title, or the MISSION FAILED title, in the panel's title colour.
// Where the page's pieces and a HUD item stand is read from the same frames
// built here from the loaded level's fonts and texts.
TEST(MenuFrameShot, ThePausePageAndTheFailedResultsLieOverTheHud) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const LevelShot shot(test::demo_hud_sheet_disc_parts());
    ASSERT_TRUE(shot.ready()) << shot.problem();
    const test::TempDir& dir = shot.dir;
    const LoadedLevel& level = *shot.level;
    const TextTable* text = shot.text();
    const std::vector<test::DecodedItem> hud = test::decode_frame(
        shot_hud_draw_list(level.scene, level.scene.sim->drones.level_id, 4.0f / 3.0f, std::nullopt, false, text));

    for (const std::string page_name : {"pause", "failed"}) {
        SCOPED_TRACE(page_name);
        const std::optional<test::DecodedPng> paused = take_shot(dir, shot.iso, {"--page", page_name}, page_name + ".png");
        ASSERT_TRUE(paused);
        ui::MenuState menu = ui::MenuState::reset(false);
        menu.page = page_name == "pause" ? ui::Page::Pause : ui::Page::Results;
        menu.results_failed = page_name == "failed" ? 1 : 0;
        // Read at 4:3, where the decoded rectangles are of the virtual screen.
        const std::vector<test::DecodedItem> page =
            test::decode_frame(draw_front_end(menu, level, text, 4.0f / 3.0f));
        check_panel_page(*shot.plain, *paused, page, hud);
    }
}

// The 2-D pass worked out at one pixel of the picture, over `under`: every
// item of the frame that covers the pixel's middle, in the frame's order,
// blended as the pass does (the colour times the texel, clamped to 1, times
// its alpha raised by the display gain, over 1 − alpha). It knows the
// untextured white and the menu disc's two sheets (the text sheet clear in
// its top-left square, white elsewhere; the title sheet all white); none for
// a pixel within two pixels of an item's edge, on another texture or under
// an additive item. With it, the colour of the frontmost item there.
struct SheetKeys {
    std::uint64_t text = 0, title = 0;
};
struct Point {
    double x = 0, y = 0;
};
double edge_distance(Point a, Point b, Point p, double orientation) {
    const double ex = b.x - a.x, ey = b.y - a.y, length = std::hypot(ex, ey);
    return orientation * (ex * (p.y - a.y) - ey * (p.x - a.x)) / length;
}
struct Composite {
    Colour colour{};
    std::optional<render::Rgba> front;
};
std::optional<Composite> composite(const render::DrawFrame2d& frame, SheetKeys keys, Pixel pixel, Colour under) {
    constexpr double MARGIN = 2.0;
    const Point p{pixel.x + 0.5, pixel.y + 0.5};
    const auto to_pixel = [](const render::Vertex2d& v) {
        return Point{(v.x + 1.0) / 2.0 * render::SHOT_WIDTH, (1.0 - v.y) / 2.0 * render::SHOT_HEIGHT};
    };
    Composite out{under, std::nullopt};
    for (const render::DrawBatch2d& batch : frame.batches) {
        for (std::uint32_t at = batch.first; at + 6 <= batch.first + batch.count; at += 6) {
            const render::Vertex2d* v = &frame.vertices[at];
            // Each of the item's two triangles: inside, outside or on its edge.
            bool inside = false, near_edge = false;
            std::array<double, 3> weights{};
            const render::Vertex2d* hit = nullptr;
            for (const std::size_t first : {0u, 3u}) {
                const std::array<Point, 3> t{to_pixel(v[first]), to_pixel(v[first + 1]), to_pixel(v[first + 2])};
                const double area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
                if (std::abs(area) < 1e-9) continue;
                const double o = area > 0 ? 1.0 : -1.0;
                const std::array<double, 3> d{edge_distance(t[0], t[1], p, o), edge_distance(t[1], t[2], p, o),
                                              edge_distance(t[2], t[0], p, o)};
                const double least = std::min({d[0], d[1], d[2]});
                if (least > 0.0 && !inside) {
                    inside = true;
                    hit = &v[first];
                    const auto sub = [&](Point a, Point b, Point c) {
                        return std::abs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
                    };
                    weights = {sub(p, t[1], t[2]) / std::abs(area), sub(t[0], p, t[2]) / std::abs(area),
                               sub(t[0], t[1], p) / std::abs(area)};
                }
                if (std::abs(least) <= MARGIN) near_edge = true;
            }
            if (!inside && !near_edge) continue;
            // A quad's two triangles share a diagonal: only its outer edges count.
            if (near_edge && inside && v[3].x == v[0].x && v[3].y == v[0].y && v[4].x == v[2].x && v[4].y == v[2].y) {
                const Point a = to_pixel(v[0]), c = to_pixel(v[2]);
                near_edge = std::min({std::abs(p.x - a.x), std::abs(p.x - c.x), std::abs(p.y - a.y), std::abs(p.y - c.y)}) <=
                            MARGIN;
            }
            if (near_edge) return std::nullopt;
            if (batch.blend != render::BlendMode2d::Normal) return std::nullopt;
            double texel = 1.0;
            if (batch.key == keys.text) {
                const double u = (weights[0] * hit[0].u + weights[1] * hit[1].u + weights[2] * hit[2].u) * 128.0;
                const double w = (weights[0] * hit[0].v + weights[1] * hit[1].v + weights[2] * hit[2].v) * 128.0;
                const bool clear = u < 8.0 && w < 8.0;
                if ((u > 7.0 && u < 9.0 && w < 9.0) || (w > 7.0 && w < 9.0 && u < 9.0)) return std::nullopt;
                texel = clear ? 0.0 : 1.0;
            } else if (batch.key != 0 && batch.key != keys.title) {
                return std::nullopt;
            }
            const render::Vertex2d& c = hit[0];
            const double a = std::min(texel * c.a, 1.0);
            if (a <= 0.0) continue;
            const std::array<double, 3> rgb{c.r, c.g, c.b};
            for (std::size_t k = 0; k < 3; ++k)
                out.colour[k] = std::min(
                    std::min(std::min(texel * rgb[k], 1.0) * a * GAIN, 1.0) * 255.0 + out.colour[k] * (1.0 - a), 255.0);
            out.front = render::Rgba{c.r, c.g, c.b, c.a};
        }
    }
    return out;
}

// The three dossier and controls pages of the menu disc through the
// program's shot, checked against the same page's frame worked out here
// over the level's picture: across a grid of the 4:3 part, every pixel that
// lies clear of the items' edges, of other textures and of the HUD (the
// shot without a page has it; a front-end page does not) matches; and at
// the points where the page puts its marks, the mark's colour lies in front.
TEST(MenuFrameShot, TheDossierAndControlsPagesMatchTheirFramesPixelByPixel) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const LevelShot shot(test::demo_menu_disc_parts());
    ASSERT_TRUE(shot.ready()) << shot.problem();
    const test::TempDir& dir = shot.dir;
    const LoadedLevel& level = *shot.level;
    const TextTable* text = shot.text();
    const std::vector<render::HudSprite> sprites = render::hud_sprite_table(level.scene);
    const std::optional<std::size_t> text_sheet = render::find_sprite(sprites, render::HUD_TEXT_SHEET);
    const std::optional<std::size_t> title_sheet = render::find_sprite(sprites, test::demo::TITLE_SHEET);
    ASSERT_TRUE(text_sheet && title_sheet);
    const SheetKeys keys{*text_sheet + 1, *title_sheet + 1};
    const std::vector<test::DecodedItem> hud = test::decode_frame(shot_hud_draw_list(
        level.scene, level.scene.sim->drones.level_id, static_cast<float>(ASPECT), std::nullopt, false, text));
    const auto under_hud = [&](Pixel p) {
        const double x = (p.x + 0.5) / render::SHOT_WIDTH * 512.0, y = (p.y + 0.5) / render::SHOT_HEIGHT * 448.0;
        return std::ranges::any_of(hud, [&](const test::DecodedItem& i) {
            // Decoded at 16:9 the rectangle is in the NDC's 0..512 span across the picture.
            return x >= i.x - 4 && x <= i.x + i.width + 4 && y >= i.y - 4 && y <= i.y + i.height + 4;
        });
    };

    struct Case {
        const char* name;
        ui::Page page;
        std::vector<std::array<double, 2>> marks;  // points of the 640 × 480 layout inside the page's marks
    };
    const std::vector<Case> cases = {
        // The left and right marks beside the mission's name.
        {"records", ui::Page::Records, {{147, 133}, {494, 133}}},
        {"rewards", ui::Page::Rewards, {}},
        // The first value's marks of the controls page (its cursor on row 0).
        {"controls", ui::Page::CnControls, {{73, 121}, {353, 121}}},
    };
    constexpr double TO_X = 512.0 / 640.0, TO_Y = 448.0 / 480.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<test::DecodedPng> page = take_shot(dir, shot.iso, {"--page", c.name}, std::string(c.name) + ".png");
        ASSERT_TRUE(page);
        ui::MenuState menu = ui::MenuState::reset(false);
        menu.page = c.page;
        const render::DrawFrame2d frame = draw_front_end(menu, level, text, static_cast<float>(ASPECT));
        const auto check = [&](Pixel p) -> std::optional<render::Rgba> {
            if (under_hud(p)) return std::nullopt;
            const std::optional<Composite> want = composite(frame, keys, p, at(shot.plain->rgba, p));
            if (!want) return std::nullopt;
            SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
            expect_near(at(page->rgba, p), want->colour);
            return want->front.value_or(render::Rgba{0, 0, 0, 0});
        };
        for (const auto& [x, y] : c.marks) {
            SCOPED_TRACE(testing::Message() << "mark at " << x << "," << y);
            const std::optional<render::Rgba> front = check(centre_pixel(x * TO_X, y * TO_Y));
            ASSERT_TRUE(front) << "the mark's point is not clear";
            EXPECT_EQ(*front, ui::menu_colour::MARKER);
        }
        std::size_t checked = 0;
        for (double y = 4; y < 448; y += 12)
            for (double x = 4; x < 512; x += 12) checked += check(centre_pixel(x, y)) ? 1 : 0;
        EXPECT_GT(checked, 200u);
    }
}

// The online lobby through the program (`--page mplobby`, hosted here) on
// the menu disc, whose backdrop texel is clear: the first glyph of its
// "Online Lobby" title over its shadow in the text colour, and a clear point
// of the settings panel in the panel's colour over the level's picture.
// Where the title and the panel stand is read from the same frame built
// here from the loaded level's fonts and texts.
TEST(MenuFrameShot, TheOnlineLobbyShowsItsTitleAndItsSettingsPanel) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_menu_disc_parts()).string();
    const std::optional<test::DecodedPng> plain = take_shot(dir, iso, {}, "plain.png");
    const std::optional<test::DecodedPng> lobby = take_shot(dir, iso, {"--page", "mplobby"}, "lobby.png");
    ASSERT_TRUE(plain && lobby);
    std::expected<LoadedLevel, Error> level = load_level_default(iso, test::demo::LEVEL, false);
    ASSERT_TRUE(level) << level.error().message();
    ASSERT_TRUE(level->scene.hud_sprites);
    ui::MenuState menu = ui::MenuState::reset(false);
    menu.page = ui::Page::MpOnlineLobby;
    menu.hosting = 1;
    const TextTable* text = level->text_table ? &*level->text_table : nullptr;
    const std::vector<test::DecodedItem> page = test::decode_frame(draw_front_end(menu, *level, text, 4.0f / 3.0f));

    // The title's first glyph: the leftmost item in the text colour on the title's line.
    const test::DecodedItem* glyph = nullptr;
    for (const test::DecodedItem& i : page)
        if (i.colour == ui::menu_colour::TEXT && i.key != 0 && i.y < 48.0f && (!glyph || i.x < glyph->x)) glyph = &i;
    ASSERT_NE(glyph, nullptr);
    const auto shadow = std::ranges::find_if(page, [&](const test::DecodedItem& i) {
        return i.colour.r == 0.0f && i.colour.a > 0.0f && std::abs(i.x - glyph->x - 1.0f) < 0.01f &&
               std::abs(i.y - glyph->y - 1.0f) < 0.01f;
    });
    ASSERT_NE(shadow, page.end());
    const Pixel g = centre_pixel(glyph->x + glyph->width / 2, glyph->y + glyph->height / 2);
    SCOPED_TRACE(testing::Message() << "title glyph pixel " << g.x << "," << g.y);
    expect_near(at(lobby->rgba, g), over(ui::menu_colour::TEXT, over(shadow->colour, at(plain->rgba, g))));

    // The settings panel: the untextured item from (56, 64) of the layout space.
    const auto panel = std::ranges::find_if(page, [](const test::DecodedItem& i) {
        return i.key == 0 && std::abs(i.x - 56.0f * 0.8f) < 0.01f && std::abs(i.y - 64.0f * 448.0f / 480.0f) < 0.01f;
    });
    ASSERT_NE(panel, page.end());
    const auto covered = [&](double x, double y) {
        return std::ranges::any_of(page, [&](const test::DecodedItem& i) {
            return &i != &*panel && !(i.colour == ui::menu_colour::BACKDROP) && x >= i.x - 2 &&
                   x <= i.x + i.width + 2 && y >= i.y - 2 && y <= i.y + i.height + 2;
        });
    };
    std::optional<Pixel> clear;
    for (double y = panel->y + 4; y < panel->y + panel->height - 4 && !clear; y += 3)
        for (double x = panel->x + 4; x < panel->x + panel->width - 4 && !clear; x += 3)
            if (!covered(x, y)) clear = centre_pixel(x, y);
    ASSERT_TRUE(clear) << "the panel has no point clear of the page's texts";
    SCOPED_TRACE(testing::Message() << "panel pixel " << clear->x << "," << clear->y);
    expect_near(at(lobby->rgba, *clear), over(panel->colour, at(plain->rgba, *clear)));
}

// The join page of the local multiplayer setup through the program, on the
// menu disc with its title text and its panels' frame sprite (all white):
// the title's first glyph lies over its shadow in the text colour, and a
// point of the second panel clear of any text shows the white frame over
// the level. Where the glyph stands is read from the same frame built here.
TEST(MenuFrameShot, TheJoinPageShowsItsTitleAndItsPanels) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    const test::TempDir dir;
    constexpr std::uint32_t PANEL_FRAME = 0x3000199;
    const std::string iso =
        test::write_demo_disc(dir, test::demo_menu_disc_parts({{670, "Versus"}}, {PANEL_FRAME})).string();
    const std::optional<test::DecodedPng> plain = take_shot(dir, iso, {}, "plain.png");
    const std::optional<test::DecodedPng> join = take_shot(dir, iso, {"--page", "mpjoin"}, "mpjoin.png");
    ASSERT_TRUE(plain && join);
    std::expected<LoadedLevel, Error> level = load_level_default(iso, test::demo::LEVEL, false);
    ASSERT_TRUE(level) << level.error().message();
    ASSERT_TRUE(level->scene.hud_sprites);
    const TextTable* text = level->text_table ? &*level->text_table : nullptr;
    ui::MenuState menu = ui::MenuState::reset(false);
    menu.page = ui::Page::MpJoin;
    const std::vector<test::DecodedItem> page = test::decode_frame(draw_front_end(menu, *level, text, 4.0f / 3.0f));

    // The title is the first item in the text colour (the frames and the
    // logo lie behind it, the other texts in front).
    const auto glyph = std::ranges::find(page, ui::menu_colour::TEXT, &test::DecodedItem::colour);
    ASSERT_NE(glyph, page.end());
    const double gx = glyph->x + glyph->width / 2, gy = glyph->y + glyph->height / 2;
    EXPECT_LT(gy, 60.0);  // near the top, where the title stands
    const render::Rgba shadow{0.0f, 0.0f, 0.0f, 0.9921875f};
    const Pixel g = centre_pixel(gx, gy);
    {
        SCOPED_TRACE(testing::Message() << "the title's glyph at " << gx << "," << gy);
        expect_near(at(join->rgba, g), over(ui::menu_colour::TEXT, over(shadow, at(plain->rgba, g))));
    }

    // The second panel's frame: 262 × 134 at (328, 103) of the 640 × 480
    // space; the backdrop over it takes the sheet's clear texel.
    constexpr double TO_X = 512.0 / 640.0, TO_Y = 448.0 / 480.0;
    const double px = (328 + 200) * TO_X, py = (103 + 100) * TO_Y;
    ASSERT_FALSE(std::ranges::any_of(page, [&](const test::DecodedItem& i) {
        return !(i.colour == ui::menu_colour::WHITE) && !(i.colour == ui::menu_colour::BACKDROP) && px >= i.x - 2 && px <= i.x + i.width + 2 && py >= i.y - 2 &&
               py <= i.y + i.height + 2;
    })) << "the probe point is covered by more than the frame";
    const Pixel p = centre_pixel(px, py);
    SCOPED_TRACE(testing::Message() << "the panel at " << p.x << "," << p.y);
    const Colour want = over(ui::menu_colour::WHITE, at(plain->rgba, p));
    expect_near(at(join->rgba, p), want);
    // The probe tells the frame from the level behind it.
    const Colour under = at(plain->rgba, p);
    EXPECT_GT(std::max({want[0] - under[0], want[1] - under[1], want[2] - under[2]}), 20.0);
}

}  // namespace
}  // namespace gw::app::menu_frame_shot
