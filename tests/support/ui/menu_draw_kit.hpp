// Pages drawn on the 2-D kit's font and read back: a rig holding the kit
// font (standing in for all three menu fonts) and its text sheet, and the
// glyphs of the frame's items in one colour.
//
//   const test::MenuDrawRig rig;
//   const std::vector<test::DecodedItem> items = rig.draw(menu);            // draw_menu at 4:3
//   EXPECT_EQ(test::glyphs_in(items, ui::menu_colour::HIGHLIGHT), "QUIT");  // blanks draw nothing
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "ui/menu_draw.hpp"

namespace gw::test {

// The kit sheet is the table's first sprite; 52 glyphs of 8 texels fit 512.
inline constexpr std::uint64_t MENU_SHEET_KEY = 1;
inline constexpr std::uint32_t MENU_SHEET_WIDTH = 512;

struct MenuDrawRig {
    HudFont font = kit_font();
    std::vector<render::HudSprite> sprites = {kit_font_sheet(render::HUD_TEXT_SHEET)};
    ui::MenuFonts fonts{font, font, nullptr};

    std::vector<DecodedItem> draw(ui::MenuState& menu, const TextTable* text = nullptr) const {
        return decode_frame(ui::draw_menu(menu, fonts, text, sprites, 4.0f / 3.0f));
    }
};

// A fresh menu state on one page with its cursor on a row.
inline ui::MenuState menu_on(ui::Page page, std::uint64_t cursor) {
    ui::MenuState menu = ui::MenuState::reset(false);
    menu.page = page;
    menu.cursor = cursor;
    return menu;
}

inline std::vector<DecodedItem> items_in(const std::vector<DecodedItem>& items, render::Rgba colour) {
    std::vector<DecodedItem> kept;
    std::ranges::copy_if(items, std::back_inserter(kept), [&](const DecodedItem& i) { return i.colour == colour; });
    return kept;
}
inline std::string glyphs_in(const std::vector<DecodedItem>& items, render::Rgba colour) {
    return glyph_text(items_in(items, colour), MENU_SHEET_KEY, MENU_SHEET_WIDTH);
}

}  // namespace gw::test
