// The element drawer per kind (sprites with and without their texture,
// fills, texts about their middle, labels), the fonts and sheets by index,
// the element colours, the placeholder box and the page title's baseline.
#include "ui/page_elements_draw.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/render/draw_list_kit.hpp"

namespace gw::ui {
namespace page_elements_draw_test {

using test::DecodedItem;

// The rig's sprite table holds this id. The tests use 0x3999999 for a sprite that the table lacks.
constexpr std::uint32_t PICTURE = 0x3000100;
// These factors take the 640 by 480 layout to the 512 by 448 page. Only the sprite-or-box test
// needs them, because page elements already carry page coordinates.
constexpr float TO_X = 512.0f / 640.0f, TO_Y = 448.0f / 480.0f;

// A sprite's key is its place in the table counted from 1, which leaves 0 for quads without a
// texture. Reordering the table would change the keys the tests expect.
struct Rig {
    HudFont title = test::kit_font();
    HudFont body = test::kit_font("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    HudFont third = test::kit_font();
    // Keys: the body sheet 1, the title sheet 2, the third's 3, the picture 4.
    std::vector<render::HudSprite> sprites = {test::kit_font_sheet(BODY_SHEET), test::kit_font_sheet(TITLE_SHEET),
                                              test::kit_font_sheet(THIRD_SHEET), {PICTURE, 64, 32}};

    // Passing false leaves the third font null, which exercises the fallback to the body font. The
    // list is moved into the submission, so each call builds a new one.
    std::vector<DecodedItem> draw(const std::vector<PageElement>& elements, bool with_third = true) const {
        render::DrawList2d list(sprites, 4.0f / 3.0f);
        draw_page_elements(list, elements, MenuFonts{title, body, with_third ? &third : nullptr});
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
};

// Each byte of the default colour is 128, which scales to 1.0. The odd height matters to the text
// tests: half of 31 is 15 in integers, not 15.5.
PageElement element(decltype(PageElement::kind) kind, std::uint32_t colour = 0x80808080) {
    return PageElement{.kind = std::move(kind), .x = 40, .y = 60, .w = 200, .h = 31, .colour = colour};
}

TEST(ElementColour, ScalesBytesBy128AndCapsTheAlphaAtFull) {
    // Red is the top byte and alpha the lowest: 0x80, 0x40, 0x20 and 0x00 over 128 give 1, 0.5,
    // 0.25 and 0. In the next case red stays at 255/128, above 1, and only alpha is held to 1.
    EXPECT_EQ(element_colour(0x80402000), (render::Rgba{1.0f, 0.5f, 0.25f, 0.0f}));
    EXPECT_EQ(element_colour(0xFF0000FF), (render::Rgba{255.0f / 128.0f, 0, 0, 1.0f}));
    EXPECT_EQ(element_colour(0x00000040), (render::Rgba{0, 0, 0, 0.5f}));
}

TEST(DrawPageElements, SpritesFillsAndSkippedElements) {
    const Rig rig;
    struct Row {
        const char* name;
        PageElement e;
        std::size_t items;
        std::uint64_t key;
    };
    // Key 0 marks a quad drawn without a texture. A missing sprite still yields one item in the
    // element's own colour, whereas alpha 0 and text made only of white space yield none.
    const Row rows[] = {
        {"a sprite of the table", element(PageElement::Sprite{0, 0, 64, 32, PICTURE}), 1, 4},
        {"a sprite the table lacks: a plain quad", element(PageElement::Sprite{0, 0, 64, 32, 0x3999999}), 1, 0},
        {"a fill", element(PageElement::Fill{}), 1, 0},
        {"alpha 0", element(PageElement::Fill{}, 0x80808000), 0, 0},
        {"a blank text", element(PageElement::Text{.text = " \n\t"}), 0, 0},
        {"a blank label", element(PageElement::Label{.text = "  "}), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<DecodedItem> items = rig.draw({row.e});
        // This must stop the test on a mismatch, since the checks below read the first item.
        ASSERT_EQ(items.size(), row.items);
        if (row.items == 0) continue;
        EXPECT_EQ(items[0].key, row.key);
        EXPECT_EQ(items[0].colour, element_colour(row.e.colour));
        // The position comes out as it went in: an element's x of 40 is not scaled by 512/640.
        EXPECT_FLOAT_EQ(items[0].x, 40.0f);
        EXPECT_FLOAT_EQ(items[0].y, 60.0f);
        EXPECT_FLOAT_EQ(items[0].width, 200.0f);
        EXPECT_NEAR(items[0].height, 31.0f, 1e-3);
    }
}

// The distinct glyph tops of a key, top to bottom.
std::vector<float> tops(const std::vector<DecodedItem>& items, std::uint64_t key) {
    // Shadow glyphs are black, so the test on red leaves them out. Tops within 0.001 of each other
    // count as one line, which reduces the two glyphs of "Ab" to a single entry.
    std::vector<float> out;
    for (const DecodedItem& item : items)
        if (item.key == key && item.colour.r > 0.5f &&
            std::none_of(out.begin(), out.end(), [&](float y) { return std::fabs(y - item.y) < 1e-3f; }))
            out.push_back(item.y);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(DrawPageElements, TextsSitAboutTheMiddleInTheFontOfTheirIndex) {
    const Rig rig;
    // The rows use the title's line height for the body and third fonts as well, so the three kit
    // fonts must agree on it.
    const float lh = rig.title.line_height();
    const float middle = 60 + 31 / 2;  // the height halved by integer division
    const float glyph = test::KIT_GLYPH_HEIGHT;
    struct Row {
        const char* name;
        PageElement e;
        bool third;
        std::uint64_t key;
        std::vector<float> baselines;
    };
    // The middle is 60 + 15 = 75. One line has its baseline at 75 plus half a line less 1, cut to
    // a whole number. Text with a line feed starts at 74, and later lines add whole line heights
    // to that cut value. The expected keys show how indices pick fonts: 0 and 1 the title, 2 the
    // body, 7 the third.
    const Row rows[] = {
        {"one line: half a line below the middle", element(PageElement::Text{.text = "Ab", .font = 2}), true, 1,
         {std::trunc(middle + lh * 0.5f - 1)}},
        {"a line feed: from the middle", element(PageElement::Text{.text = "Ab\nCd", .font = 2}), true, 1,
         {std::trunc(middle - 1), std::trunc(middle - 1) + lh}},
        {"an empty line keeps its place", element(PageElement::Text{.text = "Ab\n\nCd", .font = 2}), true, 1,
         {std::trunc(middle - 1), std::trunc(middle - 1) + 2 * lh}},
        {"index 0 is the title font", element(PageElement::Text{.text = "Ab", .font = 0}), true, 2,
         {std::trunc(middle + lh * 0.5f - 1)}},
        {"index 7 is the third font", element(PageElement::Text{.text = "Ab", .font = 7}), true, 3,
         {std::trunc(middle + lh * 0.5f - 1)}},
        {"without a third font the body's", element(PageElement::Text{.text = "Ab", .font = 3}), false, 1,
         {std::trunc(middle + lh * 0.5f - 1)}},
        {"a label stands on its y", element(PageElement::Label{.text = "Ab", .font = 1}), true, 2, {60}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<DecodedItem> items = rig.draw({row.e}, row.third);
        std::vector<float> want;
        // Rows state baselines but decoded items carry glyph tops, so the glyph height comes off
        // each one.
        for (const float b : row.baselines) want.push_back(b - glyph);
        const std::vector<float> got = tops(items, row.key);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-3) << "line " << i;
    }
}

TEST(DrawPageElements, FlushLeftAndCentredLinesPlaceTheirInk) {
    const Rig rig;
    // Each glyph is 6 wide and advances 7: "Ab" has ink 13 wide.
    const std::vector<DecodedItem> left = rig.draw({element(PageElement::Text{.text = "Ab", .font = 1})});
    // The ink is 7 + 6 = 13 wide, so centring it in the 200-wide element starts it at 40 + 100 -
    // 6.5 = 133.5. The shadow's two glyphs come first, which makes item 2 the first glyph of the
    // text itself.
    const std::vector<DecodedItem> centred =
        rig.draw({element(PageElement::Text{.text = "Ab", .centred = 1, .shadow = 1, .font = 1})});
    ASSERT_EQ(left.size(), 2u);      // no shadow
    ASSERT_EQ(centred.size(), 4u);   // shadow first
    EXPECT_FLOAT_EQ(left[0].x, 40.0f);
    EXPECT_FLOAT_EQ(centred[2].x, 40.0f + 100.0f - 6.5f);
    // The shadow is black with an alpha of 127/128, just short of full.
    EXPECT_EQ(centred[0].colour, (render::Rgba{0, 0, 0, 0.9921875f}));
}

TEST(DrawSpriteOrBox, ThePlaceholderIsBrownOnTheTextSheet) {
    const Rig rig;
    render::DrawList2d list(rig.sprites, 4.0f / 3.0f);
    // Both calls take the same rectangle and a white tint, so any difference between the two items
    // comes from the sprite being in the table or not.
    draw_sprite_or_box(list, PICTURE, 100, 60, 200, 120, {0, 0, 64, 32}, {1, 1, 1, 1});
    draw_sprite_or_box(list, 0x3999999, 100, 60, 200, 120, {0, 0, 64, 32}, {1, 1, 1, 1});
    const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
    ASSERT_EQ(items.size(), 2u);
    // The sprite at layer 0 is drawn before the box at -5.
    EXPECT_EQ(items[0].key, 4u);
    EXPECT_EQ(items[1].key, 1u);
    // The box ignores the white tint. Its colour in 128ths is 30, 18, 16 and 104.
    EXPECT_EQ(items[1].colour, (render::Rgba{0.234375f, 0.140625f, 0.125f, 0.8125f}));
    EXPECT_FLOAT_EQ(items[1].u0, 0.03f);
    // The sprite and the box must both cover the scaled rectangle: 100, 60, 200 and 120 become 80,
    // 56, 160 and 112.
    for (const DecodedItem& item : items) {
        EXPECT_NEAR(item.x, 100 * TO_X, 1e-3);
        EXPECT_NEAR(item.y, 60 * TO_Y, 1e-3);
        EXPECT_NEAR(item.width, 200 * TO_X, 1e-3);
        EXPECT_NEAR(item.height, 120 * TO_Y, 1e-3);
    }
}

// At y 40, t is 37.79999 in single precision, 37 toward zero.
TEST(DrawPageTitle, SitsAtX40OnItsBaseline) {
    const Rig rig;
    // The rows fit (y + 0.5) × 448/480 cut toward zero: 40.5 gives 37.8, and 232.5 gives exactly
    // 217, where a slight rounding down would yield 216.
    struct Row {
        std::int32_t y;
        std::int32_t t;
    };
    // At y 0, t is 0.46667: 0.
    for (const Row row : {Row{40, 37}, Row{232, 217}, Row{0, 0}}) {
        SCOPED_TRACE(row.y);
        const std::int32_t t = row.t;
        render::DrawList2d list(rig.sprites, 4.0f / 3.0f);
        draw_page_title(list, rig.title, "Ab", row.y);
        const std::vector<DecodedItem> items = test::decode_frame(render::submit_draw_list(std::move(list)));
        // Two glyphs and their two shadows make four items, with the shadows first, so the checks
        // below look at item 2.
        ASSERT_EQ(items.size(), 4u);
        // The sum is cut to a whole number once, at the end. For y 40 it is half a line height
        // plus 37 + 7 - 1 = 43.
        const float baseline = std::trunc(rig.title.line_height() * 0.5f + static_cast<float>(t + 7) - 1.0f);
        EXPECT_EQ(items[2].key, 2u);
        EXPECT_FLOAT_EQ(items[2].x, 40.0f);
        EXPECT_NEAR(items[2].y, baseline - test::KIT_GLYPH_HEIGHT, 1e-3);
        EXPECT_EQ(items[2].colour, menu_colour::TEXT);
    }
}

}  // namespace page_elements_draw_test
}  // namespace gw::ui
