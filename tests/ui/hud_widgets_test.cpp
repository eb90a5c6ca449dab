// The HUD's widgets: the projection against a look-at reference in double,
// the radar against a hand rotation, outlined text, the caption clock, the
// screen overlay's stacking and fade, the box layout's tables and the
// match's display names.
#include "ui/hud_widgets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "game/sim/sim.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/hud_kit.hpp"
#include "ui/menu_aids.hpp"
#include "ui/mp_contents.hpp"

namespace gw::ui {
namespace hud_widgets_test {

using render::Rgba;

TEST(HudView, ReadsTheLocalPlayersView) {
    const sim::Sim s =
        test::HudSimKit().eye({1, 2, 3}).yaw(0.5f).pitch(-0.25f).zoom(4.0f, 2.5f).weapon(0x55).sun({0, 1000, 0}).build();
    const HudView v = hud_view(s);
    EXPECT_EQ(v.eye, (Vec3{1, 2, 3}));
    EXPECT_EQ(v.yaw, 0.5f);
    EXPECT_EQ(v.pitch, -0.25f);
    EXPECT_EQ(v.view_zoom, 4.0f);
    EXPECT_EQ(v.projection_zoom, 2.5f);
    EXPECT_EQ(v.weapon, 0x55);
    EXPECT_EQ(v.sun, (Vec3{0, 1000, 0}));
    // Without a body the eye stands at the origin.
    sim::Sim bodiless;
    // A default Sim has no player body to read, and hud_view has to cope with that instead of
    // following an absent one.
    EXPECT_EQ(hud_view(bodiless).eye, (Vec3{}));
}

// The reference camera: a look-at basis from yaw and pitch, in double.
std::optional<std::pair<double, double>> reference_projection(const HudView& v, Vec3 p) {
    // Yaw is in radians but pitch is in quarter turns: a pitch of 1 is 90 degrees and −0.25 is
    // 22.5 degrees downwards.
    const double yaw = v.yaw, pitch = static_cast<double>(v.pitch) * std::numbers::pi / 2.0;
    const double fwd[3] = {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)};
    // Facing +z, right is −x. The sign must agree with the projection under test, or every x would
    // be mirrored about 256.
    const double right[3] = {-std::cos(yaw), 0.0, std::sin(yaw)};
    // up = right × forward, so that the three form the camera's frame.
    const double up[3] = {right[1] * fwd[2] - right[2] * fwd[1], right[2] * fwd[0] - right[0] * fwd[2],
                          right[0] * fwd[1] - right[1] * fwd[0]};
    const double d[3] = {double(p.x) - v.eye.x, double(p.y) - v.eye.y, double(p.z) - v.eye.z};
    const auto dot = [&](const double* a) { return a[0] * d[0] + a[1] * d[1] + a[2] * d[2]; };
    const double f = dot(fwd);
    // A depth of zero or less has no image; this also keeps the division below away from zero.
    if (f <= 0) return std::nullopt;
    // The field of view is 60 degrees divided by the zoom, so zoom 2 gives a half angle of 15
    // degrees and t ≈ 0.268. The floor of 0.001 keeps a zoom of zero from dividing by zero.
    const double t = std::tan((std::numbers::pi / 3.0 / std::max(double(v.projection_zoom), 0.001)) / 2.0);
    // Half the height is 224, but the x scale is 192 = 256 · 3/4, which accounts for a 4:3 picture
    // on a grid of 512 × 448.
    return std::pair{256.0 + 192.0 * dot(right) / (f * t), 224.0 - 224.0 * dot(up) / (f * t)};
}

TEST(ProjectToScreen, MatchesALookAtReferenceOverRandomPoints) {
    // The seed fixes the generator's numbers, but how the distributions turn them into floats is
    // left to the standard library, so the points may differ between platforms. The count at the
    // end is therefore only a lower bound.
    std::mt19937 rng(185);
    // Pitch is drawn in quarter turns, so ±0.6 is ±54 degrees and the view stays clear of straight
    // up and down.
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f), ang(-3.0f, 3.0f), pit(-0.6f, 0.6f), zoom(0.5f, 4.0f);
    int compared = 0;
    for (int i = 0; i < 10000; ++i) {
        HudView v;
        v.eye = {pos(rng), pos(rng), pos(rng)};
        v.yaw = ang(rng);
        v.pitch = pit(rng);
        v.projection_zoom = zoom(rng);
        const Vec3 p{pos(rng), pos(rng), pos(rng)};
        const auto ref = reference_projection(v, p);
        const std::optional<ScreenPoint> got = project_to_screen(v, p);
        // In view means at least half a unit inside the bounds; a point counts as outside only
        // when it is half a unit beyond them. Whatever falls between is not judged.
        const bool in_view = ref && ref->first >= 0.5 && ref->first <= 511.5 && ref->second >= 0.5 &&
                             ref->second <= 447.5;
        // Points on the bounds may fall either way in single precision.
        if (!in_view) {
            if (!ref || ref->first < -0.5 || ref->first > 512.5 || ref->second < -0.5 || ref->second > 448.5) {
                EXPECT_FALSE(got.has_value()) << i;
            }
            continue;
        }
        // Nearly grazing points magnify rounding; the HUD never shows them.
        const double f = std::hypot(double(p.x) - v.eye.x, double(p.y) - v.eye.y, double(p.z) - v.eye.z);
        // `f` is the distance to the eye here, not the depth; points closer than one unit are left
        // out.
        if (f < 1.0) continue;
        ASSERT_TRUE(got.has_value()) << i;
        EXPECT_NEAR(got->x, ref->first, 1e-3) << i;
        EXPECT_NEAR(got->y, ref->second, 1e-3) << i;
        ++compared;
    }
    // Most random points are off the screen, and without this check the test could pass with
    // hardly any position compared.
    EXPECT_GT(compared, 300);
}

TEST(ProjectToScreen, AheadBehindAndPastTheEdge) {
    HudView v;  // at the origin looking down +z
    const std::optional<ScreenPoint> ahead = project_to_screen(v, {0, 0, 10});
    ASSERT_TRUE(ahead);
    EXPECT_FLOAT_EQ(ahead->x, 256.0f);
    EXPECT_FLOAT_EQ(ahead->y, 224.0f);
    EXPECT_FALSE(project_to_screen(v, {0, 0, -10}));
    // x = 256 + 192·r/(10·t) just above 512: r = −1.5 t × 10.
    const float t = std::tan(1.0471976f / 2.0f);
    // With a half angle of 30 degrees the factor t cancels out: 13.4 gives x = 256 + 192 · 1.34 ≈
    // 513.3, just past the edge at 512, and 13.3 gives ≈ 511.4, just inside. The points have a
    // negative x because right is −x.
    EXPECT_FALSE(project_to_screen(v, {-13.4f * t, 0, 10}));
    EXPECT_TRUE(project_to_screen(v, {-13.3f * t, 0, 10}));
}

TEST(SunScreenPosition, NoneWithoutASunAndUnboundedOtherwise) {
    HudView v;
    // A default view has a zero sun vector, which stands for no sun.
    EXPECT_FALSE(sun_screen_position(v));
    v.sun = {0, 0, -1};  // the sun straight ahead: eye − direction lies at +z
    const std::optional<ScreenPoint> centre = sun_screen_position(v);
    ASSERT_TRUE(centre);
    EXPECT_FLOAT_EQ(centre->x, 256.0f);
    // Eye minus direction is (−5, 0, 1), which projects to x = 256 + 192 · 5 / 0.577 ≈ 1919.
    // project_to_screen would drop such a point, but the sun's position is still given.
    v.sun = {5, 0, -1};  // far to the right of the screen, still given
    const std::optional<ScreenPoint> off = sun_screen_position(v);
    ASSERT_TRUE(off);
    EXPECT_GT(off->x, 512.0f);
    v.sun = {0, 0, 1};
    // With the light coming from behind the viewer there is no position, so the missing bound
    // applies to the edges and not to depth.
    EXPECT_FALSE(sun_screen_position(v));
}

TEST(VisibleTargetMarkers, SkipsPointsTheWallHidesOrTheScreenMisses) {
    const std::unique_ptr<world::World> world = test::one_wall_world(5.0f);
    const HudView view = hud_view(test::HudSimKit().eye({0, 0, 0}).build());  // looking along +z
    const Vec3 points[] = {
        {1, 0, 4},     // in front of the wall
        {0, 0, 10},    // behind it
        {0, 0, -3},    // behind the eye
        {20, 0, 4},    // off the screen's right edge
        {-1, 0.5f, 2}  // in front again
    };
    // The reference lies off the eye on purpose, to show which of them distances count from: the
    // first point is √26 ≈ 5.10 from the reference but only √17 ≈ 4.12 from the eye.
    const Vec3 reference{0, 0, -1};
    const std::vector<TargetMarker> got = visible_target_markers(*world, view, view.eye, reference, points);
    ASSERT_EQ(got.size(), 2u);
    // An ASSERT inside the lambda leaves only the lambda, so a missing projection for one marker
    // does not keep the other from being checked.
    const auto expect_marker = [&](const TargetMarker& m, Vec3 p) {
        const std::optional<ScreenPoint> at = project_to_screen(view, p);
        ASSERT_TRUE(at);
        // Exact equality is meant: marker and expectation come from the same projection of the
        // same point.
        EXPECT_EQ(m.x, at->x);
        EXPECT_EQ(m.y, at->y);
        EXPECT_NEAR(m.distance, std::hypot(p.x - reference.x, p.y - reference.y, p.z - reference.z), 1e-5);
    };
    expect_marker(got[0], points[0]);
    // The markers keep the order of the input, so the second one is the fifth point.
    expect_marker(got[1], points[4]);
    // Tested from a point behind the wall, the point beyond it is in the open.
    EXPECT_EQ(visible_target_markers(*world, view, {0, 0, 8}, reference, std::span(points + 1, 1)).size(), 1u);
}

TEST(ScopedGuardPositions, TheRosterGuardsInPlayWhileTheScopeIsZoomed) {
    // Each guard from the second to the sixth breaks exactly one condition, so a dropped check
    // adds its own position to the result and can be told by its coordinates.
    const auto sim_with = [](std::uint8_t weapon, float zoom) {
        test::HudSimKit k;
        k.zoom(zoom, zoom).weapon(weapon);
        k.guard({.pos = {1, 0, 1}});
        k.guard({.pos = {2, 0, 2}, .state = 1});
        k.guard({.pos = {3, 0, 3}, .health = 0.0f});
        k.guard({.pos = {4, 0, 4}, .in_play = 0});
        k.guard({.pos = {5, 0, 5}, .awake = 0});
        k.guard({.pos = {6, 0, 6}, .listed = false});
        k.listed_index(99);  // no such guard
        // This guard comes after the bad roster index, which shows that such an index is skipped
        // and does not end the walk. State 9 is accepted, while state 1 above is not.
        k.guard({.pos = {7, 0, 7}, .state = 9});
        return k.build();
    };
    const std::vector<Vec3> shown{{1, 0, 1}, {7, 0, 7}};
    // Only weapons 0x54 and 0x55 show guards; 0x53 and 0x56 test the range from both sides. A zoom
    // of 1.5 is enough, and 1.0 is not.
    const struct {
        std::uint8_t weapon;
        float zoom;
        bool shows;
    } cases[] = {{0x54, 2.0f, true}, {0x55, 1.5f, true}, {0x56, 2.0f, false}, {0x53, 2.0f, false},
                 {0x54, 1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.weapon) << " zoom " << c.zoom);
        EXPECT_EQ(scoped_guard_positions(sim_with(c.weapon, c.zoom)), c.shows ? shown : std::vector<Vec3>{});
    }
}

// Read as rows, it takes (x, y, z) to (z, y, −x), which is where the rotated positions in the next
// test come from.
constexpr ViewRotation TURN_90{0, 0, 1, 0, 1, 0, -1, 0, 0};  // a quarter turn about y

TEST(RadarBlips, RimHalfwayCentreAndTheLimit) {
    const RadarRect rect{100, 20, 64, 64};
    // The middle is half the size plus half a unit from the corner: 100 + 32 + 0.5 = 132.5 across
    // and 20 + 32 + 0.5 = 52.5 down.
    const float cx = 100 + 0.5f + 32, cy = 20 + 0.5f + 32;
    std::vector<RadarBlip> blips{
        {100, 0, 0, 0xFF0000FF, 2},  // rotated to (0, 0, -100): straight up on the radar, at the rim
        {0, 0, 25, 0x00FF00FF, 5},   // rotated to (25, 0, 0): halfway to the left
        {0, 0, 0, 0x0000FFFF, 9},    // at the eye: the centre; kind 9 counts as 7
    };
    const std::vector<RadarPlacement> got = radar_blips(TURN_90, {}, rect, blips);
    ASSERT_EQ(got.size(), 3u);
    // A hand rotation in double: direction −(A, C)/d, times min(0.02 d, 1).
    struct Want {
        double a, c;
    };
    const Want want[] = {{0, -100}, {25, 0}, {0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        const double d = std::hypot(want[i].a, want[i].c);
        // Distance scales linearly up to 50 units and is then held at the rim, 0.45 · 64 = 28.8
        // from the middle. The blip at 100 lands at y = 52.5 + 28.8 = 81.3, the one at 25 at x =
        // 132.5 − 14.4 = 118.1.
        const double k = std::min(0.02 * d, 1.0);
        // A blip at the eye has no direction; without the test for zero, 0 / 0 would make its
        // position a NaN.
        const double dx = d == 0 ? 0 : -want[i].a / d, dy = d == 0 ? 0 : -want[i].c / d;
        EXPECT_NEAR(got[i].x, cx + dx * k * 0.45 * 64, 1e-4) << i;
        EXPECT_NEAR(got[i].y, cy + dy * k * 0.45 * 64, 1e-4) << i;
        EXPECT_EQ(got[i].layer, 28);
    }
    // Kind 5 takes its picture from x 8 of the blip texture, and kind 9, read as 7, from x 0; both
    // are 8 wide.
    EXPECT_EQ((std::array{got[1].tex_x, got[1].width}), (std::array{8.0f, 8.0f}));
    EXPECT_EQ((std::array{got[2].tex_x, got[2].width}), (std::array{0.0f, 8.0f}));

    std::vector<RadarBlip> many(25, RadarBlip{1, 0, 0, 0xFFFFFFFF, 0});
    // At most 24 blips are placed; the twenty-fifth is dropped without an error.
    EXPECT_EQ(radar_blips(TURN_90, {}, rect, many).size(), 24u);
}

TEST(BuildRadarMarkers, PlacesTheRadarInTheSafeCornerBehindItsBlips) {
    const std::vector<RadarBlip> blips{{0, 0, 0, 0x80000080, 0}};
    const std::vector<HudMarker> got =
        build_radar_markers(TURN_90, {}, 64, 64, SafeRect{16, 496, 16, 432}, true, blips);
    ASSERT_EQ(got.size(), 2u);
    // The radar sits against the right and upper limits of the safe area: x = 496 − 64 = 432 and y
    // = 16. Layer 30 puts it behind the blips, which are on 28, as higher layers are drawn first.
    EXPECT_EQ(got[0], (HudMarker{{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f}, 30, RADAR_BACKGROUND_SPRITE,
                                 432, 16, 64, 64, {}}));
    EXPECT_EQ(got[1].sprite, RADAR_BLIP_SPRITE);
    EXPECT_EQ(got[1].colour, render::packed_colour(0x80000080));
    // A blip of kind 0 is 4 units wide and is centred, so 2 comes off the radar's middle at 464.5.
    EXPECT_FLOAT_EQ(got[1].x, 432 + 0.5f + 32 - 2);
    EXPECT_EQ(got[1].tex, (render::TexRect{0, 0, 4, 4}));
    // With the flag off the blips are left out and the background stays.
    EXPECT_EQ(build_radar_markers(TURN_90, {}, 64, 64, SafeRect{16, 496, 16, 432}, false, blips).size(), 1u);
}

std::vector<test::DecodedItem> outlined(Rgba colour, Rgba outline) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    render::DrawList2d list(table, 4.0f / 3.0f);
    // Text goes on layer 5 and its outline on the layer behind it. A one-letter string makes each
    // copy a single item, so the counts below are counts of copies.
    draw_text_outlined(list, render::ScreenAnchor::Centre, font, render::HUD_TEXT_SHEET, 5, "A", 100, 50, true, colour,
                       outline);
    return test::decode_frame(render::submit_draw_list(std::move(list)));
}

TEST(DrawTextOutlined, EightNeighboursBehindThenTheText) {
    const Rgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    const std::vector<test::DecodedItem> both = outlined(white, black);
    ASSERT_EQ(both.size(), 9u);
    // Centred on 100 by the advance width 7; the outline (layer 6) sorts first.
    const float x0 = 100 - 3.5f;
    const float offsets[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}};
    for (int i = 0; i < 8; ++i) {
        // Compared with the text's own item, so the check holds whatever rounding the screen
        // mapping adds to both.
        EXPECT_NEAR(both[i].x - both[8].x, offsets[i][0], 1e-3) << i;
        EXPECT_NEAR(both[i].y - both[8].y, offsets[i][1], 1e-3) << i;
        EXPECT_EQ(both[i].colour, black);
    }
    EXPECT_NEAR(both[8].x, x0, 1e-3);
    EXPECT_EQ(both[8].colour, white);
    // A fully transparent outline is not drawn at all, and the same holds for transparent text
    // below: the copies are left out, not submitted with alpha 0.
    EXPECT_EQ(outlined(white, {0, 0, 0, 0}).size(), 1u);
    const std::vector<test::DecodedItem> only_outline = outlined({1, 1, 1, 0}, black);
    EXPECT_EQ(only_outline.size(), 8u);
}

// The kit font with its character range set, which the width breaker measures.
HudFont measured_font() {
    const HudFont kit = test::kit_font();
    // The space lies outside 'A' to 'z' and is measured by its own width, so text for this font
    // may hold only letters of that range and spaces.
    return HudFont(kit.glyphs(), kit.line_gap(), kit.space_width(), 'A', 'z');
}

TEST(CaptionCurrentLine, EachLineHoldsItsShareOfTheBytes) {
    const HudFont font = measured_font();
    const std::string text = std::string(10, 'a') + " " + std::string(30, 'b');
    // Glyphs advance by 7, so the two words take 70 and 210 units; together they pass 250 and have
    // to break. The shares below rest on this split.
    ASSERT_EQ(break_text_to_width(text, font, 250.0f), (std::vector<std::string>{std::string(10, 'a'),
                                                                                   std::string(30, 'b')}));
    struct Case {
        float remaining;
        std::string line;
        float left;
    };
    // The lines hold 10 and 30 of 40 bytes, the space at the break not counted, so in a duration
    // of 40 they last 10 and 30. With 35 remaining, 5 have passed and the first line has 5 left.
    // With 25 remaining the second line has all of it left. Past the end, the last line stays with
    // 0.
    const Case cases[] = {{35, std::string(10, 'a'), 5}, {25, std::string(30, 'b'), 25}, {-3, std::string(30, 'b'), 0}};
    for (const Case& c : cases) {
        const auto [line, left] = caption_current_line(font, text, c.remaining, 40, 250.0f);
        EXPECT_EQ(line, c.line) << c.remaining;
        EXPECT_FLOAT_EQ(left, c.left) << c.remaining;
    }
    // Empty text has no lines to share the time between, so the remaining time comes back
    // unchanged.
    EXPECT_EQ(caption_current_line(font, "", 7, 40, 250.0f), (std::pair<std::string, float>{"", 7.0f}));
}

TEST(DrawCaptions, ModePicksTheQueueAndTheLines) {
    const HudFont font = measured_font();
    const std::vector<render::HudSprite> table = test::sprite_table({test::kit_font_sheet(render::HUD_TEXT_SHEET)});
    const auto draw = [&](const CaptionState& s) {
        render::DrawList2d list(table, 4.0f / 3.0f);
        draw_captions(list, font, s);
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    };
    EXPECT_TRUE(draw({}).empty());
    // In caption mode an entry in the second queue alone draws nothing; the mode does not fall
    // back on the other queue.
    EXPECT_TRUE(draw({true, std::nullopt, CaptionEntry{"abc", 1, 1}}).empty());
    // Caption mode: the first queue's line, its shadow first, centred on 256 at y 426.
    const std::vector<test::DecodedItem> mode = draw({true, CaptionEntry{"ab", 1, 2}, std::nullopt});
    // Two glyphs, each drawn once for the shadow and once for the text; index 2 is therefore the
    // first glyph of the text itself.
    ASSERT_EQ(mode.size(), 4u);
    EXPECT_NEAR(mode[2].x, 256 - 7, 1e-3);
    EXPECT_NEAR(mode[2].y, 426 - test::KIT_GLYPH_HEIGHT, 1e-3);
    // Otherwise the second queue: two rows at 402 and 422, the rest not shown.
    const std::string words = std::string(30, 'a') + " " + std::string(40, 'b') + " " + std::string(60, 'c');
    const std::vector<test::DecodedItem> rows = draw({false, std::nullopt, CaptionEntry{words, 1, 1}});
    // The three words break into three rows, of which the 60 letters of the last are left out.
    // Spaces add no items, so the count is 30 + 40 glyphs, doubled by the shadow.
    ASSERT_EQ(rows.size(), 2u * (30 + 40));
    EXPECT_NEAR(rows[0].y, 402 + 1 - test::KIT_GLYPH_HEIGHT, 1e-3);  // the shadow, one unit down
    EXPECT_NEAR(rows.back().y, 422 - test::KIT_GLYPH_HEIGHT, 1e-3);
}

TEST(CaptionState, TheFrontLinesOfBothListsAndTheMode) {
    const sim::Sim s = test::HudSimKit()
                           .caption(0, "scripted", 30, 60)
                           .caption(0, "later", 10, 10)
                           .caption(1, "spoken", 5, 90)
                           .script_text_mode(true)
                           .build();
    // Only the entry at the front of each list is taken, so "later" must not show up. The text
    // mode is passed on as it is and does not decide which entries are filled in.
    const CaptionState c = caption_state(s);
    EXPECT_TRUE(c.caption_mode);
    ASSERT_TRUE(c.first && c.second);
    EXPECT_EQ(c.first->text, "scripted");
    EXPECT_EQ(c.first->remaining, 30.0f);
    EXPECT_EQ(c.first->duration, 60.0f);
    EXPECT_EQ(c.second->text, "spoken");
    const CaptionState empty = caption_state(test::HudSimKit().build());
    EXPECT_FALSE(empty.caption_mode || empty.first || empty.second);
}

TEST(DrawScreenOverlay, BarsOverSpritesAndTheFadeAndFlashInFront) {
    const std::vector<render::HudSprite> table = test::sprite_table({{0x3000002, 8, 8}, {0x3000100, 16, 16}});
    // The second sprite is not in the table and has to be skipped, which leaves five items: one
    // sprite, two bars, the fade and the flash.
    const std::vector<OverlaySprite> sprites{{0x3000100, 10, 20, 30, 40}, {0x3999999, 0, 0, 5, 5}};
    const std::vector<test::DecodedItem> items =
        test::decode_frame(draw_screen_overlay(0.25f, true, sprites, table, 4.0f / 3.0f, 2.0f));
    ASSERT_EQ(items.size(), 5u);
    // A key is the sprite's place in the table counted from 1, so 2 is the second entry,
    // 0x3000100.
    EXPECT_EQ(items[0].key, 2u);  // the sprite, layer 2, behind
    EXPECT_EQ(items[0].blend, render::BlendMode2d::Additive);
    EXPECT_NEAR(items[0].x, 10, 1e-3);
    EXPECT_NEAR(items[1].y, 0, 1e-3);
    // The lower bar starts at 384, which leaves 64 units down to the screen's edge at 448.
    EXPECT_NEAR(items[2].y, 384, 1e-3);
    EXPECT_EQ(items[1].colour, (Rgba{0, 0, 0, 1}));
    // The fade works at about twice its value: 0.25 gives 63/128 ≈ 0.49, and 0.6 is already
    // opaque.
    EXPECT_EQ(items[3].colour, (Rgba{0, 0, 0, 63.0f / 128.0f}));
    EXPECT_NEAR(items[3].height, 448, 1e-3);
    // The flash was given as 2.0 and is capped at full white. It comes last, so it also covers the
    // fade.
    EXPECT_EQ(items[4].colour, (Rgba{1, 1, 1, 1}));

    EXPECT_FLOAT_EQ(fade_alpha(0.6f), 1.0f);
    // With nothing to show, the frame has no vertices at all; a fade of 0 counts the same as no
    // fade.
    EXPECT_TRUE(draw_screen_overlay(std::nullopt, false, {}, table, 1.0f, 0.0f).vertices.empty());
    EXPECT_TRUE(draw_screen_overlay(0.0f, false, {}, table, 1.0f, 0.0f).vertices.empty());
}

TEST(LayoutElementBoxes, FreeSpaceSizesTheFractionalBoxesThatFollow) {
    const LayoutFrame parent{0, 0, 200, 100, 5}, reference{10, 20, 0, 0, 2};
    constexpr std::uint32_t KIND = 0x1000;  // the kind of element the boxes belong to
    struct Case {
        const char* name;
        ElementBox first;
        // The first box takes its offset of 4 plus its width of 20 from the parent's 200, on
        // whichever side it docks, so half of the rest is 88. With BOX_NO_WIDTH nothing is taken
        // and half is 100.
        float second_width;
    };
    const Case cases[] = {
        {"docked left", {0, 0, KIND, 4, 0, 20, 10}, 0.5f * (200 - 24)},
        {"takes no width", {0, 0, KIND | BOX_NO_WIDTH, 4, 0, 20, 10}, 0.5f * 200},
        {"docked right", {0, 0, KIND | BOX_DOCK_RIGHT, 4, 0, 20, 10}, 0.5f * (200 - 24)},
    };
    for (const Case& c : cases) {
        // The vector is not const because the layout writes derived sizes back into the boxes. The
        // order counts: the fractional box comes second and so sees what the first one left.
        std::vector<ElementBox> boxes{c.first, {0.5f, 0, KIND, 0, 0, 0, 0}};
        const std::vector<ElementPlacement> got =
            layout_element_boxes(parent, reference, boxes, {}, KIND, 3, 4, -1, -1);
        ASSERT_EQ(got.size(), 2u) << c.name;
        EXPECT_EQ(got[1].width, static_cast<std::int16_t>(c.second_width)) << c.name;
        EXPECT_EQ(got[0].level, 3) << c.name;
    }
    // Positions count from the parent's edges; docking, centring, hiding.
    std::vector<ElementBox> boxes{{0, 0, KIND | BOX_DOCK_RIGHT | BOX_DOCK_BOTTOM, 4, 6, 20, 10},
                                  {0, 0, KIND | BOX_CENTRE_X | BOX_CENTRE_Y, 0, 0, 21, 11},
                                  {0, 0, 0x10000, 0, 0, 5, 5}};
    const std::vector<ElementPlacement> got =
        layout_element_boxes(parent, reference, boxes, {}, KIND | 0x20, 3, 4, -1, -1);
    // The origin 13, 24 is the reference's 10, 20 plus the offsets 3, 4. Docking to the far edges
    // takes off margin and size together: x = 13 + 200 − (4 + 20) = 189 and y = 24 + 100 − (6 +
    // 10) = 108.
    EXPECT_EQ(got[0], (ElementPlacement{0, 3, 13 + 200 - 24, 24 + 100 - 16, 20, 10, 1, 0}));
    // Centring rounds down: (200 − 21) / 2 = 89.5 becomes 89, and (100 − 11) / 2 = 44.5 becomes
    // 44.
    EXPECT_EQ(got[1], (ElementPlacement{1, 3, 13 + 89, 24 + 44, 21, 11, 1, 0}));
    // A box whose kind is not asked for still gets a placement, zeroed and marked hidden, so
    // results keep the same indices as the boxes.
    EXPECT_EQ(got[2], (ElementPlacement{2, 0, 0, 0, 0, 0, 0, 1}));
    // Derived sizes are written back: width from the measured widths, height equal to it.
    std::vector<ElementBox> derived{{0, 0, KIND | BOX_WIDTH_DERIVED | BOX_HEIGHT_DERIVED, 0, 0, 0, 0}};
    const std::uint16_t widths[] = {33};
    const std::vector<ElementPlacement> d = layout_element_boxes(parent, reference, derived, widths, KIND | 0x40, 0, 0, 50, 60);
    // The measured width wins over the 50 and 60 passed in, and the caller's own box is changed,
    // so a second layout of the same vector starts from 33 × 33.
    EXPECT_EQ(derived[0].w, 33);
    EXPECT_EQ(derived[0].h, 33);
    EXPECT_EQ(d[0].state, 2);
    EXPECT_EQ(d[0].width, 33);
}

TEST(MpDisplayNames, NamesHeldTwiceAreNumbered) {
    // The ids are not in order on purpose: numbers follow the place in the list and the list's
    // order is kept, while a name held once gets no number.
    const std::vector<std::pair<std::uint64_t, std::string>> players{{7, "Al"}, {3, "Bo"}, {9, "Al"}};
    EXPECT_EQ(mp_display_names(players),
              (std::vector<std::pair<std::uint64_t, std::string>>{{7, "Al 1"}, {3, "Bo"}, {9, "Al 2"}}));
}

TEST(MpNameTags, HumansByNameOrNumberAndBotsByNumberWithoutATable) {
    // Slot 0's name is empty, which counts as none.
    const player::MatchNames names = test::match_names({"", "Cy"}, {3});
    // Slot 0 falls back to a numbered name, slot 1 uses its own, and slot 2 is a bot. It becomes
    // "Bot 1", so bots are not numbered by their slot.
    const std::uint64_t slots[] = {0, 1, 2};
    EXPECT_EQ(mp_name_tags(slots, names, nullptr),
              (std::vector<std::pair<std::uint64_t, std::string>>{{0, "Player 1"}, {1, "Cy"}, {2, "Bot 1"}}));
}

}  // namespace hud_widgets_test
}  // namespace gw::ui
