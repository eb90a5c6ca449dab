// Pages drawn on the 2-D kit's font and read back: a rig holding the kit
// font (standing in for all three menu fonts) and its text sheet, and the
// glyphs of the frame's items in one colour.
//
//   const test::MenuDrawRig rig;
//   const std::vector<test::DecodedItem> items = rig.draw(menu);            // draw_menu at 4:3
//   EXPECT_EQ(test::glyphs_in(items, ui::menu_colour::HIGHLIGHT), "QUIT");  // blanks draw nothing
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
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

// ---- The local multiplayer setup pages ----
// A rig whose font also has digits and ':' (the pages draw numbers and
// "Team : "), and whose sprite table holds a plain sprite for each picture
// id a test looks for; the states of those pages.
//
//   const test::MpPageRig rig({0x30000A4});
//   const std::vector<test::DecodedItem> items = rig.draw(test::mp_list_state(ui::Page::MpScenario, 4, false));
//   rig.items_of(items, 0x30000A4);  // the round picture's strips
inline constexpr std::string_view MP_KIT_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789:";

struct MpPageRig {
    HudFont font = kit_font(MP_KIT_CHARS);
    std::vector<render::HudSprite> sprites;
    ui::MenuFonts fonts{font, font, nullptr};

    explicit MpPageRig(std::initializer_list<std::uint32_t> pictures = {}) {
        sprites.push_back(kit_font_sheet(render::HUD_TEXT_SHEET, MP_KIT_CHARS));
        for (const std::uint32_t id : pictures) sprites.push_back(kit_font_sheet(id));
    }
    std::vector<DecodedItem> draw(ui::MenuState& menu, const TextTable* text = nullptr) const {
        return decode_frame(ui::draw_menu(menu, fonts, text, sprites, 4.0f / 3.0f));
    }
    std::string glyphs(const std::vector<DecodedItem>& items, render::Rgba colour) const {
        return glyph_text(items_in(items, colour), MENU_SHEET_KEY, MENU_SHEET_WIDTH, MP_KIT_CHARS);
    }
    // The items drawn from the picture `id` (one of the rig's).
    std::vector<DecodedItem> items_of(const std::vector<DecodedItem>& items, std::uint32_t id) const {
        std::uint64_t key = 0;
        for (std::size_t i = 0; i < sprites.size(); ++i)
            if (sprites[i].id == id) key = i + 1;
        std::vector<DecodedItem> kept;
        std::ranges::copy_if(items, std::back_inserter(kept), [&](const DecodedItem& i) { return i.key == key; });
        return kept;
    }
};

// The join page with the first player's join state, name choice and the cursor.
inline ui::MenuState mp_join_state(std::uint32_t join_state, std::uint64_t name_choice, std::uint64_t cursor) {
    ui::MenuState menu = menu_on(ui::Page::MpJoin, cursor);
    menu.local_players[0].join_state = join_state;
    menu.local_players[0].index = name_choice;
    return menu;
}

// The setup page with the first player joined, choosing in `mode` (2 team,
// 3 character, 4 handicap), and the scenario's flag word.
inline ui::MenuState mp_setup_state(std::uint32_t mode, std::uint64_t choice, std::uint32_t scenario = 0) {
    ui::MenuState menu = menu_on(ui::Page::MpSetup, 0);
    menu.local_players[0].joined = 1;
    menu.mp_setup.page_mode = mode;
    menu.mp_setup.page_value = choice;
    menu.mp_setup.scenario = scenario;
    return menu;
}

// A picture list (MpScenario, MpMap, MpOptions, MpBots or MpBotChoose) on
// item `item`, with every unlock or none.
inline ui::MenuState mp_list_state(ui::Page page, std::uint64_t item, bool unlock_all) {
    ui::MenuState menu = menu_on(page, 0);
    menu.all_unlocked = unlock_all ? 1 : 0;
    switch (page) {
        case ui::Page::MpScenario: menu.scenario_cursor = item; break;
        case ui::Page::MpMap: menu.map_cursor = item; break;
        case ui::Page::MpOptions: menu.options_cursor = item; break;
        case ui::Page::MpBots: menu.bots_cursor = item; break;
        default: menu.bot_choice_cursor = item; break;
    }
    return menu;
}

// Bot slot `slot` playing character `skin` with the seven settings.
inline void set_bot(ui::MenuState& menu, std::size_t slot, std::uint32_t skin, std::array<std::int32_t, 7> params) {
    ui::LobbyBot& bot = menu.mp_setup.bots[slot];
    bot.skin = skin;
    bot.enabled = 1;
    bot.params = params;
}

}  // namespace gw::test
