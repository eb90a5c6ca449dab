// The help line's measure and placement (key caps, arrow caps, button
// glyphs, unknown tokens, spaces after tokens, the shrink to 424 units and
// the left start) with its debug line, and the key cap's quads.
#include "ui/menu_pieces.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/scoped_variable.hpp"

namespace gw::ui {
namespace {

using test::DecodedItem;

constexpr std::uint64_t SHEET_KEY = 1, GLYPH_KEY = 2;
constexpr render::Rgba INK{0.78125f, 0.703125f, 0.5703125f, 0.9921875f};
constexpr float BASELINE = (423.5f + 15.0f) * 448.0f / 480.0f;
constexpr float MIDDLE = BASELINE - 6.0666666f;

struct Rig {
    HudFont font = test::kit_font();
    std::vector<render::HudSprite> sprites = {test::kit_font_sheet(render::HUD_TEXT_SHEET),
                                              {BUTTON_GLYPH_SHEET, 256, 128}};

    std::vector<DecodedItem> line(std::string_view text, std::optional<float> left = std::nullopt,
                                  bool shadow = false) const {
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        menu_hint_line(list, font, text, 50.0f, 423.5f, INK, left, shadow);
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
};

// The left edges of the text glyphs, of the caps' frames and of the glyph sprites.
struct Placed {
    std::vector<float> glyphs, quads, sprites;
};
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
        expect_near(got.glyphs, row.want.glyphs);
        expect_near(got.quads, row.want.quads);
        expect_near(got.sprites, row.want.sprites);
    }
}

TEST(MenuHintLine, StandsOnItsBaselineWithCapsOnTheMiddleLine) {
    const Rig rig;
    const std::vector<DecodedItem> items = rig.line("~A Ab~J", std::nullopt, true);
    for (const DecodedItem& item : items) {
        if (item.key == SHEET_KEY && item.colour == INK && item.height > 9.0f) {
            EXPECT_NEAR(item.y, BASELINE - test::KIT_GLYPH_HEIGHT, 2e-3);
        }
        if (item.key == 0 && item.height > 16.0f) {
            EXPECT_NEAR(item.y + item.height / 2.0f, MIDDLE, 2e-3);
        }
        if (item.key == GLYPH_KEY) {
            EXPECT_NEAR(item.y + item.height / 2.0f, MIDDLE, 2e-3);
            EXPECT_EQ(item.colour, INK);  // with the shadow flag the glyph takes the colour
        }
    }
    const std::vector<DecodedItem> plain = rig.line("~J");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].colour, (render::Rgba{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f}));
    EXPECT_NEAR(plain[0].width, 16.0f, 1e-3);
    EXPECT_NEAR(plain[0].height, 12.0f * 1.25f * 448.0f / 480.0f, 1e-3);
}

TEST(MenuHintLine, AWideLineShrinksTo424AndALeftStartKeepsScaleOne) {
    const Rig rig;
    const std::string wide(70, 'a');  // ink 0..489
    std::vector<float> shrunk;  // no caps here: every glyph of the sheet
    for (const DecodedItem& item : rig.line(wide)) shrunk.push_back(item.x);
    ASSERT_EQ(shrunk.size(), 70u);
    const float scale = 424.0f / 489.0f;
    EXPECT_NEAR(shrunk.front(), 256.0f - 212.0f, 2e-3);
    EXPECT_NEAR(shrunk.back() + 6.0f * scale, 256.0f + 212.0f, 2e-3);
    // With a left x the ink begins at it, whatever the width.
    const Placed left = placed(rig.line(wide, 135.0f));
    EXPECT_NEAR(left.glyphs.front(), 108.0f, 2e-3);
    EXPECT_NEAR(left.glyphs[1] - left.glyphs[0], 7.0f, 2e-3);
}

TEST(MenuHintLine, TheDebugSwitchPrintsTheMeasureOnEveryCall) {
    const Rig rig;
    {
        const test::ScopedVariable on("GW_DEBUG_HINT", "");
        testing::internal::CaptureStderr();
        rig.line("Ab");
        rig.line("~Q");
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
    draw_key_cap(list, rig.font, KeyCapLabel{std::string("Esc")}, 100.0f, 200.0f, {1, 1, 1, 1}, 1.0f);
    draw_key_cap(list, rig.font, KeyCapLabel{KeyCapLabel::UpDown{}}, 200.0f, 200.0f, {1, 1, 1, 1}, 2.0f);
    const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
    // "Esc": 21 × 0.8 + 8 = 24.8 wide; the frame's alpha 0.85 of the colour.
    ASSERT_GE(items.size(), 5u);
    EXPECT_NEAR(items[0].x, 100.0f, 1e-3);
    EXPECT_NEAR(items[0].width, 24.8f, 1e-3);
    EXPECT_NEAR(items[0].y, 200.0f - 8.4f, 1e-3);
    EXPECT_NEAR(items[0].height, 16.8f, 1e-3);
    EXPECT_FLOAT_EQ(items[0].colour.a, 0.85f);
    EXPECT_NEAR(items[1].x, 100.96f, 1e-3);
    EXPECT_EQ(items[1].colour, (render::Rgba{0.109375f, 0.078125f, 0.0625f, 0.875f}));
    // The arrow cap: 17.6 × 2 wide, its frame, fill and two triangles.
    const std::size_t arrows = static_cast<std::size_t>(
        std::count_if(items.begin(), items.end(), [](const DecodedItem& i) { return i.key == 0 && !i.quad; }));
    EXPECT_EQ(arrows, 2u);
    const auto frame = std::find_if(items.begin(), items.end(), [](const DecodedItem& i) { return i.x == 200.0f; });
    ASSERT_NE(frame, items.end());
    EXPECT_NEAR(frame->width, 35.2f, 1e-3);
}

}  // namespace
}  // namespace gw::ui
