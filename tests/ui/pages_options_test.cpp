// The codename option pages: the help table's first-match lookup, the List
// row's shown value, the slider's fill as stored, the arrow marks and help
// texts of the focused row, the screen adjustment's help line and the
// controls page's two values with their markers.
#include "ui/pages_options.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/game/kit/exe_kit.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/ui/menu_draw_kit.hpp"
#include "ui/menu_pieces.hpp"

namespace gw::ui {
namespace pages_options_test {

using test::DecodedItem;

constexpr float ASPECT = 4.0f / 3.0f;
// The filled part of the slider. Its channels are multiples of 1/128, as are those of UNSELECTED,
// so a float holds them exactly and items can be found by equality.
constexpr render::Rgba FILL{0.828125f, 0.578125f, 0.1640625f, 0.9921875f};
constexpr render::Rgba UNSELECTED{0.8984375f, 0.3984375f, 0.1171875f, 0.75f};

// Draws into a list of its own and decodes the submitted frame into items, which the tests read by
// colour. Members are initialised in the order they are declared, so font has to stay above fonts,
// which is built from it.
struct Rig {
    HudFont font = test::kit_font();
    std::vector<render::HudSprite> sprites = {test::kit_font_sheet(render::HUD_TEXT_SHEET)};
    MenuFonts fonts{font, font, nullptr};

    // Takes the drawing as a callable, so that a function that draws just a part of a page, such
    // as draw_controls_values, goes through the same path. Submitting takes the list over, which
    // is why each call builds a new one.
    template <typename Draw>
    std::vector<DecodedItem> draw(Draw&& draw_it) const {
        render::DrawList2d list(sprites, ASPECT);
        draw_it(list);
        return test::decode_frame(render::submit_draw_list(std::move(list)));
    }
    std::vector<DecodedItem> page(const MenuState& menu, const TextTable* text) const {
        return draw([&](render::DrawList2d& list) {
            // The screen adjustment has a drawing function of its own; the other pages passed here
            // go through the option list.
            if (menu.page == Page::ScreenAdjust) draw_screen_adjust_page(list, menu, fonts, text, MenuColours{});
            else draw_option_list_page(list, menu, fonts, text, MenuColours{});
        });
    }
};

std::size_t count_of(const std::vector<DecodedItem>& items, render::Rgba colour) {
    return static_cast<std::size_t>(std::ranges::count(items, colour, &DecodedItem::colour));
}

// The first entry whose key matches and whose value is equal or ANY_OPTION_VALUE wins. A value
// entry therefore has to stand above the any entry of its key: for 0x10000008, 0 gives 0x0100002F
// and 7 gives 0x0100030D. Placed below, the value entry would not be reached.
TEST(PagesOptions, TheHelpTableTakesTheFirstEntryOfTheKeyForTheValueOrAny) {
    struct Case {
        std::uint32_t key;
        std::int32_t value;
        std::optional<std::uint32_t> help;
    };
    const Case cases[] = {
        {0x10000008, 0, 0x0100002F},           // the value entry near the top before the any entry
        {0x10000008, 7, 0x0100030D},           // then the any entry
        {0x10000226, 1, std::nullopt},         // On is stored as 2: no entry for 1
        {0x10000226, 2, 0x01000302},
        {0x10000135, -5, 0x01000306},          // any matches every value
        {0x10000198, 2, 0x0100030B},
        {0x10000084, 10, 0x01000327},
        {0x10000222, ANY_OPTION_VALUE, 0x01000308},
        {0x12345678, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(option_help_id(c.key, c.value), c.help) << std::hex << c.key << " " << c.value;
    // Pins the key that ends the table, so an entry appended under another key has to change this
    // line too.
    EXPECT_EQ(OPTION_HELP.back().key, 0x10000222u);
}

TEST(PagesOptions, AStoredValueNoListEntryHoldsShowsTheFirstValueAndNoHelp) {
    test::kit::ExeKit kit;
    kit.text(535, "Z").text(1463, "Pulse").text(439, "On").text(438, "Off").text(0x01000302, "Pulsing").text(0x01000303, "Still");
    const TextTable texts = kit.text_table();
    MenuState menu = test::menu_on(Page::CnAdvanced, 6);
    // 1 is no value of this option: On is stored as 2 and Off as 0. The row shows its first value,
    // On, but the help is looked up with the stored 1, finds no entry, and Pulsing is not drawn.
    menu.options.set(0x10000226, 1);
    const Rig rig;
    std::vector<DecodedItem> items = rig.page(menu, &texts);
    // The focused row's label and value, in the text colour; no help text.
    EXPECT_EQ(test::glyphs_in(items, menu_colour::TEXT), "PulseOnZ");
    menu.options.set(0x10000226, 0);
    items = rig.page(menu, &texts);
    EXPECT_EQ(test::glyphs_in(items, menu_colour::TEXT), "PulseOffStillZ");
}

// The fill ends at 365 + v * 187 / 100 layout units, with no clamping: 50 ends at 458.5 and 100 at
// 552. -20 ends at 327.6, left of the track, which makes the width negative, and 150 ends at
// 645.5, past the track. Limiting v while drawing would break the last two.
TEST(PagesOptions, TheSliderFillsAsStoredAndTheFocusedRowHasItsArrows) {
    const Rig rig;
    for (const std::int32_t v : {0, 50, 100, -20, 150}) {
        SCOPED_TRACE(v);
        MenuState menu = test::menu_on(Page::CnAv, 0);
        menu.options.set(MUSIC_VOLUME_OPTION, v);
        const std::vector<DecodedItem> items = rig.page(menu, nullptr);
        const auto fill = std::ranges::find(items, FILL, &DecodedItem::colour);
        // A value of 0 gives a fill of zero width, but its item is still drawn, so it must be
        // found for all five values.
        ASSERT_NE(fill, items.end());
        const float right = fill->x + fill->width;
        EXPECT_NEAR(right, (365.0f + static_cast<float>(v) * 187.0f / 100.0f) * LAYOUT_X, 1e-3);
        EXPECT_NEAR(fill->x, 365.0f * LAYOUT_X, 1e-3);
        EXPECT_EQ(count_of(items, menu_colour::MARKER), 2u);  // the row's two arrows
    }
    // 100 fills exactly the track.
    EXPECT_NEAR((365.0f + 187.0f) * LAYOUT_X, 552.0f * LAYOUT_X, 1e-6);
}

TEST(PagesOptions, TheActionRowsShowNoValueNorArrowsButTheirHelp) {
    test::kit::ExeKit kit;
    kit.text(535, "Z");
    const std::array<std::uint32_t, 4> helps{0x0100030C, 0x01000073, 0x01000074, 0x01000308};
    for (std::size_t k = 0; k < helps.size(); ++k) kit.text(helps[k], std::string("Help") + static_cast<char>('a' + k));
    const TextTable texts = kit.text_table();
    const Rig rig;
    // Rows 6 to 9 take helps[0] to helps[3], so row 8 reads Helpc, followed by the Z of the help
    // line. These rows have no value to step through, hence no arrows.
    for (std::uint64_t row = 6; row <= 9; ++row) {
        SCOPED_TRACE(row);
        const std::vector<DecodedItem> items = rig.page(test::menu_on(Page::CnAv, row), &texts);
        EXPECT_EQ(count_of(items, menu_colour::MARKER), 0u);
        EXPECT_EQ(test::glyphs_in(items, menu_colour::TEXT), std::string("Help") + static_cast<char>('a' + (row - 6)) + "Z");
    }
    // Past the rows: no row is focused and no help is drawn.
    const std::vector<DecodedItem> items = rig.page(test::menu_on(Page::CnAv, 10), &texts);
    // Row 10 is not brought back to row 9, unlike a cursor past the rows of the multiplayer value
    // pages.
    EXPECT_EQ(count_of(items, menu_colour::MARKER), 0u);
    EXPECT_EQ(test::glyphs_in(items, menu_colour::TEXT), "Z");
}

TEST(PagesOptions, TheScreenAdjustmentDrawsItsHelpTextAsTheHelpLineOnce) {
    test::kit::ExeKit kit;
    kit.text(1659, "Move");
    const TextTable texts = kit.text_table();
    const Rig rig;
    const std::vector<DecodedItem> items = rig.page(test::menu_on(Page::ScreenAdjust, 0), &texts);
    // A shadow is black, so its channels add up to 0. Without this filter the glyphs of the shadow
    // would be read as a second copy of the text.
    std::vector<DecodedItem> lit;  // every glyph but the shadows
    std::ranges::copy_if(items, std::back_inserter(lit),
                         [](const DecodedItem& i) { return i.colour.r + i.colour.g + i.colour.b > 0.0f; });
    const std::string all = test::glyph_text(lit, test::MENU_SHEET_KEY, test::MENU_SHEET_WIDTH);
    EXPECT_EQ(test::glyphs_in(items, menu_colour::TEXT), "Move");
    ASSERT_NE(all.find("Move"), std::string::npos);
    // The first and the last occurrence being the same means there is just one. The check before
    // it is needed, as two failed searches would compare equal too.
    EXPECT_EQ(all.find("Move"), all.rfind("Move"));
}

TEST(PagesOptions, TheControlsValuesMarkTheFocusedOne) {
    test::kit::ExeKit kit;
    kit.text(0x82, "Alpha").text(1170, "Look").text(957, "Normal");
    const TextTable texts = kit.text_table();
    const Rig rig;
    // The values are drawn without the rest of the page, so no title or help line mixes with the
    // texts read below.
    const auto draw = [&](std::uint64_t cursor) {
        return rig.draw([&](render::DrawList2d& list) {
            draw_controls_values(list, test::menu_on(Page::CnControls, cursor), rig.font, &texts);
        });
    };
    std::vector<DecodedItem> items = draw(2);
    // Cursor 2 is past the two values, so neither is marked. The first value changes its colour
    // with the focus; Look and Normal are in the text colour either way, and only the marks tell
    // that the second value is focused.
    EXPECT_EQ(count_of(items, menu_colour::MARKER), 0u);
    EXPECT_EQ(test::glyphs_in(items, UNSELECTED), "Alpha");
    EXPECT_EQ(test::glyphs_in(items, menu_colour::TEXT), "LookNormal");

    items = draw(0);
    EXPECT_EQ(count_of(items, menu_colour::MARKER), 2u);
    EXPECT_EQ(test::glyphs_in(items, menu_colour::TEXT), "AlphaLookNormal");

    // Around row 1's value: the pair's points 2 (L + 7) apart, centred on 510.5.
    items = draw(1);
    std::vector<DecodedItem> marks;
    std::ranges::copy_if(items, std::back_inserter(marks),
                         [](const DecodedItem& i) { return i.colour == menu_colour::MARKER; });
    ASSERT_EQ(marks.size(), 2u);
    const HudFont& f = rig.font;
    const LaidOutText laid = f.layout("Normal", 0.0f, 0.0f);
    // The ink runs from the first glyph's left edge to the last one's right edge, drawn at scale
    // 1.3. For Normal, with glyphs 6 wide and 7 apart, that is (5 * 7 + 6) * 1.3 = 53.3.
    const float w = (laid.placements.back().x + static_cast<float>(test::KIT_GLYPH_WIDTH) - laid.placements.front().x) * 1.3f;
    // 53.3 / 0.8 * 0.5 + 12 is about 45.3, below the minimum of 55.5, so the minimum decides here.
    // The left mark's base then stands at 510.5 - 55.5 + 7 = 462 and its point at 448; on the
    // right they are at 559 and 573.
    const float l = std::max(w / 0.8f * 0.5f + 12.0f, 55.5f);
    // Each triangle's first vertex is the top of its base, its third its point.
    EXPECT_NEAR(marks[0].x, (510.5f - l + 7.0f) * LAYOUT_X, 1e-3);
    EXPECT_NEAR(marks[0].x + marks[0].width, (510.5f - l - 7.0f) * LAYOUT_X, 1e-3);
    EXPECT_NEAR(marks[1].x, (510.5f + l - 7.0f) * LAYOUT_X, 1e-3);
    EXPECT_NEAR(marks[1].x + marks[1].width, (510.5f + l + 7.0f) * LAYOUT_X, 1e-3);
    EXPECT_FALSE(marks[0].quad);
}

}  // namespace pages_options_test
}  // namespace gw::ui
