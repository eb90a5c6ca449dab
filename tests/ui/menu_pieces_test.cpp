// The help line's measure and placement (key caps, arrow caps, button
// glyphs, unknown tokens, spaces after tokens, the shrink to 424 units and
// the left start) with its debug line, the key cap's quads, and the page
// pieces: descriptions, fixed pictures, column tables, message boxes and
// texts in rectangles.
#include "ui/menu_pieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/scoped_variable.hpp"

namespace gw::ui {
namespace menu_pieces_test {

using test::DecodedItem;

// A key is the sprite's place in the table, counted from 1. Key 0 is an item without a sprite.
constexpr std::uint64_t SHEET_KEY = 1, GLYPH_KEY = 2;
// The parts are exact in binary (0.9921875 = 127/128), so decoded colours can be compared with ==.
constexpr render::Rgba INK{0.78125f, 0.703125f, 0.5703125f, 0.9921875f};
// The line is asked for at y 423.5 and its glyphs stand 15 layout units lower: 438.5 × 448 / 480 =
// 409.27 on the virtual screen.
constexpr float BASELINE = (423.5f + 15.0f) * 448.0f / 480.0f;
// The line on which caps and button glyphs are centred: 409.2667 - 6.0667 = 403.2.
constexpr float MIDDLE = BASELINE - 6.0666666f;

// The order of the sprites fixes the keys above: the text sheet must come first and the button
// glyphs second.
struct Rig {
    HudFont font = test::kit_font();
    std::vector<render::HudSprite> sprites = {test::kit_font_sheet(render::HUD_TEXT_SHEET),
                                              {BUTTON_GLYPH_SHEET, 256, 128}};

    std::vector<DecodedItem> line(std::string_view text, std::optional<float> left = std::nullopt,
                                  bool shadow = false) const {
        // The list is moved into the submit call and is used up by it, so every line gets a list
        // of its own.
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        menu_hint_line(list, font, text, 50.0f, 423.5f, INK, left, shadow);
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
};

// The left edges of the text glyphs, of the caps' frames and of the glyph sprites.
struct Placed {
    // Filled in draw order and compared without sorting, so the expected lists must run from left
    // to right.
    std::vector<float> glyphs, quads, sprites;
};
// Sorts a decoded line into its kinds by key, colour and height. Shadows drop out because their
// colour isn't INK. The height limits separate a cap's parts: its frame is 16.8 high and passes
// 16.
Placed placed(const std::vector<DecodedItem>& items) {
    Placed p;
    for (const DecodedItem& item : items) {
        // Full-size glyphs only: a key cap's name is drawn at 0.8.
        if (item.key == SHEET_KEY && item.colour == INK && item.height > 9.0f) p.glyphs.push_back(item.x);
        // A cap's frame, not its fill.
        if (item.key == 0 && item.height > 16.0f) p.quads.push_back(item.x);
        if (item.key == GLYPH_KEY) p.sprites.push_back(item.x);
    }
    return p;
}

// On a size mismatch the ASSERT leaves this helper and not the test that called it, so the
// caller's next checks still run.
void expect_near(const std::vector<float>& got, const std::vector<float>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 2e-3) << "at " << i;
}

// Kit glyphs are 6 wide and step 7; "Ab" has ink 0 to 13. "Enter" is 35
// units at scale 1, so its cap is 35 × 0.8 + 8 = 36 wide. The band's centre
// is (50 + 270) × 0.8 = 256.
TEST(MenuHintLine, MeasuresTokensAndCentresTheInk) {
    const Rig rig;
    struct Row {
        const char* name;
        std::string text;
        Placed want;  // left edges, virtual screen
    };
    // The ink's middle goes to 256, so the start is 256 less half of the ink's first and last edge
    // added together. For "~A Ab" the ink is 0 to 53.8, and 256 - 26.9 = 229.1. An unknown token
    // takes room but is no ink: for "~Q Ab" the ink is 16.8 to 29.8, its middle 23.3, and the pen
    // starts at 232.7.
    const Row rows[] = {
        {"a run alone", "Ab", {{249.5f, 256.5f}, {}, {}}},
        // Cap 0..36, then the run's ink 4.8 after it: 40.8..53.8.
        {"a key cap, a space, a run", "~A Ab", {{229.1f + 40.8f, 229.1f + 47.8f}, {229.1f}, {}}},
        // Unknown token 12.8 and the space 4: the run's pen at 16.8, ink 16.8..29.8.
        {"an unknown token", "~Q Ab", {{232.7f + 16.8f, 232.7f + 23.8f}, {}, {}}},
        // The run ends at pen max(14, 13 + 8) = 21; the arrow cap 21..38.6.
        {"a run, then an arrow cap", "Ab~V", {{236.7f, 243.7f}, {236.7f + 21.0f}, {}}},
        // The glyph 0..16, the run's ink at 20.8..33.8.
        {"a button glyph", "~J Ab", {{239.1f + 20.8f, 239.1f + 27.8f}, {}, {239.1f}}},
        {"a lone tilde at the end", "Ab~", {{249.5f, 256.5f}, {}, {}}},
        {"an empty text", "", {{}, {}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Placed got = placed(rig.line(row.text));
        // Three separate comparisons, so a row shows whether the text, the caps or the button
        // glyphs are misplaced.
        expect_near(got.glyphs, row.want.glyphs);
        expect_near(got.quads, row.want.quads);
        expect_near(got.sprites, row.want.sprites);
    }
}

TEST(MenuHintLine, StandsOnItsBaselineWithCapsOnTheMiddleLine) {
    const Rig rig;
    // This text has a cap, a run and a button glyph, so one line covers the three kinds of item.
    // Its shadow flag is on, which matters for the glyph's colour below.
    const std::vector<DecodedItem> items = rig.line("~A Ab~J", std::nullopt, true);
    for (const DecodedItem& item : items) {
        if (item.key == SHEET_KEY && item.colour == INK && item.height > 9.0f) {
            EXPECT_NEAR(item.y, BASELINE - test::KIT_GLYPH_HEIGHT, 2e-3);
        }
        if (item.key == 0 && item.height > 16.0f) {
            // The middle is compared and not the top, because caps and button glyphs have
            // different heights and share just their centre line.
            EXPECT_NEAR(item.y + item.height / 2.0f, MIDDLE, 2e-3);
        }
        if (item.key == GLYPH_KEY) {
            EXPECT_NEAR(item.y + item.height / 2.0f, MIDDLE, 2e-3);
            EXPECT_EQ(item.colour, INK);  // with the shadow flag the glyph takes the colour
        }
    }
    // Without the shadow flag the button glyph ignores the colour it is given and is drawn near
    // white.
    const std::vector<DecodedItem> plain = rig.line("~J");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].colour, (render::Rgba{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f}));
    EXPECT_NEAR(plain[0].width, 16.0f, 1e-3);
    // 12 × 1.25 = 15 layout units, which is 14 on the virtual screen.
    EXPECT_NEAR(plain[0].height, 12.0f * 1.25f * 448.0f / 480.0f, 1e-3);
}

TEST(MenuHintLine, AWideLineShrinksTo424AndALeftStartKeepsScaleOne) {
    const Rig rig;
    // 69 steps of 7 and the last glyph's 6 make 489, which is wider than 424.
    const std::string wide(70, 'a');  // ink 0..489
    std::vector<float> shrunk;  // no caps here: every glyph of the sheet
    for (const DecodedItem& item : rig.line(wide)) shrunk.push_back(item.x);
    // One item for each letter shows that there is no shadow, so first and last in the list are
    // the ends of the line.
    ASSERT_EQ(shrunk.size(), 70u);
    // About 0.867. The shrunk ink fills 424 units around the centre 256, from 44 to 468.
    const float scale = 424.0f / 489.0f;
    EXPECT_NEAR(shrunk.front(), 256.0f - 212.0f, 2e-3);
    // A glyph's ink is 6 wide and shrinks with the line, so its scaled width is added to reach the
    // right end.
    EXPECT_NEAR(shrunk.back() + 6.0f * scale, 256.0f + 212.0f, 2e-3);
    // With a left x the ink begins at it, whatever the width.
    const Placed left = placed(rig.line(wide, 135.0f));
    // 135 is in layout units: 135 × 0.8 = 108. The step of 7 to the next glyph shows that the line
    // kept its full size.
    EXPECT_NEAR(left.glyphs.front(), 108.0f, 2e-3);
    EXPECT_NEAR(left.glyphs[1] - left.glyphs[0], 7.0f, 2e-3);
}

TEST(MenuHintLine, TheDebugSwitchPrintsTheMeasureOnEveryCall) {
    const Rig rig;
    {
        const test::ScopedVariable on("GW_DEBUG_HINT", "");
        testing::internal::CaptureStderr();
        // The decoded items are ignored here; the text printed to stderr is what counts.
        rig.line("Ab");
        rig.line("~Q");
        // An unknown token has no ink, so the bounds keep their starting values, the largest float
        // and its negative. The pen then starts at the centre itself, 256, where "Ab" starts at
        // 256 - 6.5 = 249.5.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "[hint] text=\"Ab\" items=1 ink=(0,13) bar_c=256 pen0=249.5\n"
                  "[hint] text=\"~Q\" items=0 ink=(3.4028235e+38,-3.4028235e+38) bar_c=256 pen0=256\n");
    }
    const test::ScopedVariable off("GW_DEBUG_HINT", nullptr);
    testing::internal::CaptureStderr();
    rig.line("Ab");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(DrawKeyCap, FrameFillAndContent) {
    const Rig rig;
    render::DrawList2d list(rig.sprites, 4.0f / 3.0f);
    // The x is the cap's left edge and the y its middle: a height of 16.8 puts the top at 200 -
    // 8.4.
    draw_key_cap(list, rig.font, KeyCapLabel{std::string("Esc")}, 100.0f, 200.0f, {1, 1, 1, 1}, 1.0f);
    // Drawn into the same list at x 200, well away from the first cap, so its frame can be found
    // by position. The scale of 2 shows that the size follows the last argument.
    draw_key_cap(list, rig.font, KeyCapLabel{KeyCapLabel::UpDown{}}, 200.0f, 200.0f, {1, 1, 1, 1}, 2.0f);
    const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
    // "Esc": 21 × 0.8 + 8 = 24.8 wide; the frame's alpha 0.85 of the colour.
    ASSERT_GE(items.size(), 5u);
    EXPECT_NEAR(items[0].x, 100.0f, 1e-3);
    EXPECT_NEAR(items[0].width, 24.8f, 1e-3);
    EXPECT_NEAR(items[0].y, 200.0f - 8.4f, 1e-3);
    EXPECT_NEAR(items[0].height, 16.8f, 1e-3);
    EXPECT_FLOAT_EQ(items[0].colour.a, 0.85f);
    // The frame is drawn first and the fill over it, 0.96 further in. In the other order the frame
    // would cover the fill.
    EXPECT_NEAR(items[1].x, 100.96f, 1e-3);
    EXPECT_EQ(items[1].colour, (render::Rgba{0.109375f, 0.078125f, 0.0625f, 0.875f}));
    // The arrow cap: 17.6 × 2 wide, its frame, fill and two triangles.
    const std::size_t arrows = static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const DecodedItem& i) { return i.key == 0 && !i.quad; }));
    // The triangles are the items here that aren't quads, one for up and one for down.
    EXPECT_EQ(arrows, 2u);
    // The exact comparison finds the frame because the fill starts further in and has another x.
    const auto frame = std::find_if(items.begin(), items.end(), [](const DecodedItem& i) { return i.x == 200.0f; });
    ASSERT_NE(frame, items.end());
    EXPECT_NEAR(frame->width, 35.2f, 1e-3);
}

// The distinct baselines of the full-size glyphs in `colour`, top to bottom.
std::vector<float> ink_baselines(const std::vector<DecodedItem>& items, render::Rgba colour) {
    // Adds the glyph height to each top to get back to the base line, so the expected values can
    // be the y the text was placed at. Glyphs of one line fall together within 0.001.
    std::vector<float> out;
    for (const DecodedItem& item : items)
        if (item.key == SHEET_KEY && item.colour == colour && item.height > 9.0f) {
            const float baseline = item.y + test::KIT_GLYPH_HEIGHT;
            if (std::none_of(out.begin(), out.end(), [&](float b) { return std::abs(b - baseline) < 1e-3f; }))
                out.push_back(baseline);
        }
    // Top to bottom, whatever the draw order, as the expected lists are written.
    std::sort(out.begin(), out.end());
    return out;
}

// Turns 640 × 480 heights into virtual ones; 372 becomes 347.2.
std::vector<float> to_virtual_ys(const std::vector<float>& ys) {
    std::vector<float> out;
    for (const float y : ys) out.push_back(y * 448.0f / 480.0f);
    return out;
}

TEST(MenuDrawDescription, CentresUpToFourLinesOn372) {
    const Rig rig;
    struct Row {
        const char* text;
        std::vector<float> want;  // 640 × 480 baselines
        const char* drawn;
    };
    // Lines stand 28 apart and are centred on 372, so the first of n is at 372 - 14 × (n - 1).
    // Five lines are cut to four before centring: they start at 330, and the "Ij" line is left out
    // of the drawn text.
    const Row rows[] = {
        {"Ab", {372}, "Ab"},
        {"Ab\nCd", {358, 386}, "AbCd"},
        {"Ab\nCd\nEf", {344, 372, 400}, "AbCdEf"},
        {"Ab\nCd\nEf\nGh\nIj", {330, 358, 386, 414}, "AbCdEfGh"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        render::DrawList2d list(rig.sprites, 4.0f / 3.0f);
        menu_draw_description(list, rig.font, row.text, INK);
        const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
        expect_near(ink_baselines(items, INK), to_virtual_ys(row.want));
        // Keeps the letters and drops their shadows, which would otherwise double the text that is
        // read back.
        std::vector<DecodedItem> inked;
        std::copy_if(items.begin(), items.end(), std::back_inserter(inked),
                     [](const DecodedItem& i) { return i.colour == INK; });
        EXPECT_EQ(test::glyph_text(inked, SHEET_KEY, 512), row.drawn);
        // Every two-letter line's ink (0..13) centred on 256, behind its shadow.
        EXPECT_NEAR(inked.front().x, 249.5f, 2e-3);
        // Exactly half of the items are ink, so every letter has one shadow.
        EXPECT_EQ(inked.size() * 2, items.size());
    }
}

void expect_rect(const DecodedItem& item, float x, float y, float width, float height) {
    EXPECT_NEAR(item.x, x, 1e-3);
    EXPECT_NEAR(item.y, y, 1e-3);
    EXPECT_NEAR(item.width, width, 1e-3);
    EXPECT_NEAR(item.height, height, 1e-3);
}

TEST(MenuFixedPictures, StandWhereTheyBelong) {
    // This id is handed to the round picture by the test. The other two ids in the table are not
    // handed over: the corner logo and the side picture look for them by themselves, so the table
    // has to hold them.
    constexpr std::uint32_t PORTRAIT = 0x3000200;
    constexpr render::Rgba WHITE{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f};
    constexpr render::Rgba DIM{0.9921875f, 0.9921875f, 0.9921875f, 0.375f};
    // The order gives the keys checked below: 1 for the logo, 2 for the side picture, 3 for the
    // portrait.
    const std::vector<render::HudSprite> sprites = {{0x300016D, 256, 128}, {0x300014C, 256, 256}, {PORTRAIT, 128, 128}};
    // Gives each picture a fresh list, so the items decoded belong to that picture alone.
    const auto draw = [&](auto&& piece) {
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        piece(list);
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    };
    const std::vector<DecodedItem> logo = draw([](render::DrawList2d& l) { menu_draw_corner_logo(l); });
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_EQ(logo[0].key, 1u);
    // In layout units this is (434, 38), 156 wide and 43 high.
    expect_rect(logo[0], 347.2f, 35.466667f, 124.8f, 40.133335f);
    EXPECT_FLOAT_EQ(logo[0].u1, 1.0f);
    EXPECT_EQ(logo[0].colour, WHITE);

    const std::vector<DecodedItem> side = draw([](render::DrawList2d& l) { menu_draw_side_picture(l); });
    ASSERT_EQ(side.size(), 1u);
    EXPECT_EQ(side[0].key, 2u);
    // These are virtual units: the right edge is 340 + 172 = 512, the screen's edge, and the
    // bottom is 453, five units below the screen.
    expect_rect(side[0], 340.0f, 198.0f, 172.0f, 255.0f);
    EXPECT_FLOAT_EQ(side[0].u0, 1.0f / 256.0f);
    // From 1 to 173 are 172 texels on 172 units, so the picture is neither stretched nor squeezed
    // across.
    EXPECT_FLOAT_EQ(side[0].u1, 173.0f / 256.0f);

    // The round picture's strips fill the circle's box and take the colour given.
    const std::vector<DecodedItem> round =
        draw([&](render::DrawList2d& l) { menu_draw_round_picture(l, PORTRAIT, DIM); });
    ASSERT_FALSE(round.empty());
    // The bounds start at the wrong extremes, so the first strip replaces all four.
    float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
    for (const DecodedItem& strip : round) {
        EXPECT_EQ(strip.key, 3u);
        EXPECT_EQ(strip.colour, DIM);
        left = std::min(left, strip.x), right = std::max(right, strip.x + strip.width);
        top = std::min(top, strip.y), bottom = std::max(bottom, strip.y + strip.height);
    }
    // The outer strips' far edges lie on the rim: they are left out.
    EXPECT_NEAR(left, (114.0f + 150.0f / 96.0f) * 0.8f, 0.01f);
    // The circle's box runs from 114 to 264 in x and 118 to 268 in y. One slice of 150 / 96 is
    // missing at either side, which leaves 92.45 to 209.95 on the virtual screen.
    EXPECT_NEAR(right, (264.0f - 150.0f / 96.0f) * 0.8f, 0.01f);
    EXPECT_GT(top, 118.0f * 448.0f / 480.0f);
    EXPECT_LT(bottom, 268.0f * 448.0f / 480.0f);
    // Top and bottom are checked against the box's middle, 193, since their own exact values
    // depend on the strips.
    EXPECT_NEAR((top + bottom) / 2.0f, 193.0f * 448.0f / 480.0f, 0.01f);
}

TEST(MenuDrawColumnTable, DrawsFifteenBandedRowsOfFourColumns) {
    constexpr std::uint32_t BAND_SHEET = 0x3000042;
    constexpr render::Rgba WHITE{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f};
    const HudFont font = test::kit_font();
    // The band sheet comes second, so bands decode with key 2 and can be told from the texts.
    const std::vector<render::HudSprite> sprites = {test::kit_font_sheet(render::HUD_TEXT_SHEET), {BAND_SHEET, 64, 64}};
    std::vector<ColumnRow> rows;
    // Twenty rows go in, more than the table draws. The one-letter names then spell out which rows
    // were used.
    for (std::size_t i = 0; i < 20; ++i) {
        const std::string name(1, static_cast<char>('A' + i));
        // Column 2 stays empty on odd rows.
        rows.push_back({name, "Ab", i % 2 == 0 ? "abc" : "", "ab"});
    }
    render::DrawList2d list(sprites, 4.0f / 3.0f);
    menu_draw_column_table(list, font, rows);
    const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));

    std::vector<float> bands, want_bands;
    std::vector<std::pair<float, float>> starts, want_starts;  // (top, x) of each text's first glyph
    std::string firsts;
    for (std::size_t i = 0; i < 15; ++i) {
        // Rows are 19.8 apart and each place is cut to a whole number. Row 1 starts at 92.8, so
        // its base line is at 112.6, cut to 112; row 2's band is at 115.6, cut to 115.
        const float r = 73.0f + 19.8f * static_cast<float>(i);
        // Even rows have a band, which makes eight bands for the fifteen rows.
        if (i % 2 == 0) want_bands.push_back(std::trunc(r + 3.0f));
        const float top = std::trunc(r + 19.8f) - test::KIT_GLYPH_HEIGHT;
        // Column 0 at 50; "Ab" (14) ends at 277, "abc" (21) at 361, "ab" at 457.
        for (const float x : {50.0f, 263.0f, 340.0f, 443.0f})
            if (x != 340.0f || i % 2 == 0) want_starts.emplace_back(top, x);
    }
    for (const DecodedItem& item : items) {
        if (item.key == 2) {
            // Decoded from the window's coordinates: every place here is whole.
            bands.push_back(std::round(item.y));
            EXPECT_NEAR(item.x, 48.0f, 1e-3);
            EXPECT_NEAR(item.width, 416.0f, 1e-3);
            EXPECT_NEAR(item.height, 19.0f, 1e-3);
            EXPECT_EQ(item.colour, (render::Rgba{0.1171875f, 0.0390625f, 0.0390625f, 0.5f}));
            continue;
        }
        // Row 1 ("B") alone is white.
        const bool row_one = std::round(item.y) == std::trunc(73.0f + 19.8f + 19.8f) - test::KIT_GLYPH_HEIGHT;
        // This covers every item that isn't a band, so a shadow in another colour would fail here
        // as well.
        EXPECT_EQ(item.colour, row_one ? WHITE : INK) << "at y " << item.y;
        // Just the first column starts at 50, so this gathers one letter for each drawn row.
        if (std::abs(item.x - 50.0f) < 1e-3f) firsts += test::glyph_text({item}, SHEET_KEY, 512);
    }
    std::sort(bands.begin(), bands.end());
    // Equality works because both sides are whole numbers after the rounding.
    EXPECT_EQ(bands, want_bands);
    EXPECT_EQ(firsts, "ABCDEFGHIJKLMNO");
    for (std::size_t at = 0; at < items.size(); ++at) {
        const DecodedItem& item = items[at];
        if (item.key != SHEET_KEY) continue;
        // Letters within a text are 7 apart, so a step of more than 7.5 begins a new text, as do
        // another height and an item that isn't text. From the "b" of "Ab" at 270 to the next
        // column at 340 the step is 70.
        const bool first_glyph =
            at == 0 || items[at - 1].key != SHEET_KEY || items[at - 1].y != item.y || item.x - items[at - 1].x > 7.5f;
        if (first_glyph) starts.emplace_back(std::round(item.y), std::round(item.x));
    }
    std::sort(starts.begin(), starts.end());
    std::sort(want_starts.begin(), want_starts.end());
    // An empty cell must add no start: x 340 appears for the eight even rows and not for the
    // others.
    EXPECT_EQ(starts, want_starts);
}

TEST(MenuDrawMessageBox, PanelGrowsWithTheBodyAndCentresOn240) {
    const Rig rig;
    struct Row {
        const char* name;
        std::string body;
        float top;                 // 640 × 480
        std::vector<float> lines;  // body lines then the help line, 640 × 480
    };
    // The panel is 73 high plus 19 for each line and centred on 240. One line gives 92, so the top
    // is 240 - 46 = 194. Body lines begin 13 below the top and step by 19; the help line is at top
    // + 31 + 19 × n, here 194 + 31 + 19 = 244.
    const Row rows[] = {
        {"an empty body", "", 203.5f, {234.5f}},
        {"one line", "Ab", 194.0f, {207.0f, 244.0f}},
        {"three lines", "Ab\nCd\nEf", 175.0f, {188.0f, 207.0f, 226.0f, 263.0f}},
        // Twelve lines keep nine: H = 19 × 9 + 73 = 244.
        {"twelve lines",
         "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ\nK\nL",
         118.0f,
         {131.0f, 150.0f, 169.0f, 188.0f, 207.0f, 226.0f, 245.0f, 264.0f, 283.0f, 320.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        render::DrawList2d list(rig.sprites, 4.0f / 3.0f);
        // "Ok" has no tokens, so the help line is plain INK text and is counted as the last base
        // line of the box.
        menu_draw_message_box(list, rig.font, row.body, "Ok", INK);
        const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
        const auto panel = std::find_if(items.begin(), items.end(), [](const DecodedItem& i) { return i.key == 0; });
        ASSERT_NE(panel, items.end());
        EXPECT_NEAR(panel->x, 40.8f, 1e-3);
        EXPECT_NEAR(panel->width, 430.4f, 1e-3);
        EXPECT_NEAR(panel->y, row.top * 448.0f / 480.0f, 1e-3);
        // The bottom is 480 less the top, which holds only for a panel centred on 240.
        EXPECT_NEAR(panel->y + panel->height, (480.0f - row.top) * 448.0f / 480.0f, 1e-3);
        EXPECT_EQ(panel->colour, (render::Rgba{0.5f, 0.5f, 0.5f, 0.45f}));
        std::vector<float> want;
        for (const float y : row.lines) want.push_back((y + 15.0f) * 448.0f / 480.0f);
        expect_near(ink_baselines(items, INK), want);
    }
}

TEST(MenuDrawTextInRect, PlacesTheTextInWholeUnitsOfTheVirtualScreen) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> sprites = {test::kit_font_sheet(0x30000D8)};
    // Kept as a fraction, because it is added before the base line is cut to a whole number.
    const float half_line = font.line_height() / 2.0f;
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        float x, y, w, h;
        std::uint8_t alignment;
        // The base line is the top plus half the height, less 1, plus half a line. For the first
        // row: 336 becomes 313.6, rounded to 314; 16 becomes 14.93, rounded to 15, of which half
        // is 7. The x is 38 + 211 - 14 = 235.
        float want_x, want_baseline_less_half_line;  // before the truncation of the baseline
    };
    // (48, 336, 264, 16) becomes (38, 314, 211, 15); "Ab" is 14 wide.
    const Row rows[] = {
        {"right", 48, 336, 264, 16, 2, 235, 314 + 7 - 1},
        {"left", 48, 336, 264, 16, 0, 38, 314 + 7 - 1},
        {"alignment 1 is left", 48, 336, 264, 16, 1, 38, 314 + 7 - 1},
        // Cut first: 100.9 is 100 (80), 10.9 is 10 (9.33 to 9).
        {"fractions cut, then rounded", 100.9f, 10.9f, 0, 16.9f, 0, 80, 9 + 7 - 1},
        // -10.7 is -10 (-8); h -3 is -2.8 (-3), floor(-1.5) -2.
        {"negative", -10.7f, 0, 0, -3, 0, -8, 0 - 2 - 1},
        // 40000 saturates at 32767 (26213.6, 26214); NaN counts 0.
        {"saturated and NaN", 40000, NaN, 0, 0, 0, 26214, -1},
        // Right-aligned into a rectangle narrower than the text: 80 + 3 - 14.
        {"right past the left edge", 100, 0, 4, 0, 2, 69, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        menu_draw_text_in_rect(list, font, 0x30000D8, "Ab", row.x, row.y, row.w, row.h, row.alignment, INK);
        const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
        ASSERT_EQ(items.size(), 2u);  // two glyphs, no shadow
        EXPECT_NEAR(items[0].x, row.want_x, 1e-2);
        // The cut comes after the sum. Cutting half_line by itself first could give a different
        // result for a negative height or position.
        EXPECT_NEAR(items[0].y + test::KIT_GLYPH_HEIGHT, std::trunc(half_line + row.want_baseline_less_half_line),
                    1e-3);
        EXPECT_EQ(items[0].colour, INK);
    }
    render::DrawList2d list(sprites, 4.0f / 3.0f);
    menu_draw_text_in_rect(list, font, 0x30000D8, "", 48, 336, 264, 16, 0, INK);
    menu_draw_text_in_rect(list, font, 0x30000D8, "Ab", 48, 336, 264, 16, 0, {1, 1, 1, 0});
    // An empty text and a colour with alpha 0 both add nothing to the list, so it is checked
    // directly without being submitted.
    EXPECT_TRUE(list.items.empty());
}

// Replaced left to right without looking into what was put in; an empty
// placeholder changes nothing (it would otherwise match everywhere).
TEST(ReplacedAll, ReplacesEachPlaceholderOnce) {
    EXPECT_EQ(replaced_all("Player %s of %s", "%s", "2"), "Player 2 of 2");
    // The replacement contains the placeholder itself. A search that started again inside the new
    // text would find it there and go on forever.
    EXPECT_EQ(replaced_all("a: b: c", ": ", " : "), "a : b : c");
    EXPECT_EQ(replaced_all("%s", "%s", "%s%s"), "%s%s");
    EXPECT_EQ(replaced_all("no mark", "%s", "x"), "no mark");
    EXPECT_EQ(replaced_all("text", "", "x"), "text");
}

}  // namespace menu_pieces_test
}  // namespace gw::ui
