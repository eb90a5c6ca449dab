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

// ---- The multiplayer match and online pages ----
//
//   test::MpDrawRig rig;                                    // a font with digits and signs, the portraits, the maps
//   ui::MenuState menu = test::debrief_menu(20);            // the ranking layout
//   const auto items = rig.draw(menu, &texts);
//   EXPECT_EQ(test::mp_line(items, ui::menu_colour::HIGHLIGHT, 381.0f), "Alwins");  // blanks draw nothing
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "support/net/scripted_mp_net.hpp"
#include "ui/lobby_state.hpp"
#include "ui/mp_contents.hpp"

namespace gw::test {

inline constexpr std::string_view MP_FONT_CHARS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-:/%.<>_()|";
inline constexpr std::uint32_t MP_SHEET_WIDTH = 1024;
// The three layout heights of the online lobby: scale 1.25, 1 and 0.8.
inline constexpr std::array<float, 3> LAYOUT_HEIGHTS{576.0f, 720.0f, 900.0f};

// The rig of the multiplayer pages: its sprite table holds the text sheet,
// every portrait and character picture and every map picture (64 × 64).
struct MpDrawRig {
    HudFont font = kit_font(MP_FONT_CHARS);
    std::vector<render::HudSprite> sprites = [] {
        std::vector<render::HudSprite> table{kit_font_sheet(render::HUD_TEXT_SHEET, MP_FONT_CHARS)};
        for (const std::uint32_t id : ui::PORTRAITS) table.push_back({id, 64, 64});
        for (const ui::CharacterInfo& c : ui::CHARACTERS) table.push_back({c.sprite_id, 64, 64});
        for (const ui::MapInfo& m : ui::MAPS) table.push_back({m.sprite_id, 64, 64});
        return table;
    }();
    ui::MenuFonts fonts{font, font, nullptr};

    std::vector<DecodedItem> draw(ui::MenuState& menu, const TextTable* text = nullptr) const {
        return decode_frame(ui::draw_menu(menu, fonts, text, sprites, 4.0f / 3.0f));
    }
};

// The glyphs in `colour`, all of them or those of the lines drawn at y of
// the 640 × 480 space (the kit's glyph quads stand on the y they are drawn at).
inline std::string mp_glyphs(const std::vector<DecodedItem>& items, render::Rgba colour) {
    return glyph_text(items_in(items, colour), MENU_SHEET_KEY, MP_SHEET_WIDTH, MP_FONT_CHARS);
}
inline std::string mp_line(const std::vector<DecodedItem>& items, render::Rgba colour, float layout_y) {
    const float y = layout_y * 448.0f / 480.0f;
    std::vector<DecodedItem> kept;
    std::ranges::copy_if(items_in(items, colour), std::back_inserter(kept),
                         [&](const DecodedItem& i) { return std::abs(i.y + i.height - y) < 1.0f; });
    return glyph_text(kept, MENU_SHEET_KEY, MP_SHEET_WIDTH, MP_FONT_CHARS);
}

// A local match of the joined players `names` (slot order), each on the
// team of the same position in `teams`, with `bots` active bots of the
// characters given (a character above 28 has no portrait), on side 1 when
// `bot_sides` says so.
inline ui::MenuState confirm_menu(bool team_match, std::vector<std::string> names, std::vector<std::uint32_t> teams,
                                  std::vector<std::uint32_t> bot_skins, std::vector<std::uint8_t> bot_sides) {
    ui::MenuState menu = menu_on(ui::Page::MpConfirm, 0);
    menu.mp_setup.scenario = team_match ? ui::TEAM_SCENARIO_BIT | 0x10 : 0x10;
    for (std::size_t p = 0; p < names.size(); ++p) {
        menu.local_players[p].joined = 1;
        menu.local_players[p].name = names[p];
        menu.local_players[p].team = teams[p];
    }
    for (std::size_t b = 0; b < bot_skins.size(); ++b) {
        menu.mp_setup.bots[b].enabled = 1;
        menu.mp_setup.bots[b].skin = bot_skins[b];
        menu.mp_setup.bots[b].skin_flag = bot_sides[b];
    }
    return menu;
}

// A debriefing of `n` results, best first: humans "Pa", "Pb"… except that
// `first_bot` makes the first a bot of that character; a winner by name
// ("" for a winner named by nobody).
inline ui::MenuState debrief_menu(std::size_t n, std::optional<std::uint32_t> first_bot = std::nullopt) {
    ui::MenuState menu = menu_on(ui::Page::MpDebriefing, 0);
    mp::Debrief d;
    for (std::size_t i = 0; i < n; ++i) {
        mp::DebriefRow row;
        if (i == 0 && first_bot) row.name = *first_bot;
        else row.name = std::string("P") + static_cast<char>('a' + i % 26);
        row.character = static_cast<std::uint32_t>(i % 29);
        row.whole_score = static_cast<std::int32_t>(100 - i);
        row.kills = static_cast<std::int32_t>(i);
        row.deaths = -static_cast<std::int32_t>(i);
        row.value = 7;
        row.place = static_cast<std::uint8_t>(i);
        d.rows.push_back(row);
    }
    d.winner = first_bot ? mp::Debrief::Winner{std::string()} : mp::Debrief::Winner{std::string("Pa")};
    menu.debrief = std::move(d);
    return menu;
}

// Nine games found: LAN games on the maps in turn, the fourth on a level that
// is no map, the second from the lobby service with its code, the third of
// another version and the fifth in progress.
inline std::vector<ui::GameListing> nine_found_games() {
    std::vector<ui::GameListing> games;
    for (std::uint32_t k = 0; k < 9; ++k) {
        ui::GameListing g;
        g.name = std::string("Game") + static_cast<char>('A' + k);
        g.source = k == 1 ? "Internet" : "LAN";
        g.target = k == 1 ? "QXZW" : "10.0.0.9:7777";
        g.map = k == 3 ? 0x0700ABCDu : ui::MAPS[k % ui::MAPS.size()].id;
        g.ping_ms = 20 + k;
        g.in_progress = k == 4 ? 1 : 0;
        g.same_version = k == 2 ? 0 : 1;
        g.players = static_cast<std::uint8_t>(k + 1);
        g.max_players = 16;
        games.push_back(g);
    }
    return games;
}

// An online lobby with `present` players in slots 0 up (names "Na", "Nb"…,
// every one ready, 40 + slot ms), hosted here or joined in slot 1, on the
// first map, the cursor on row `cursor`.
inline ui::MenuState online_lobby_menu(std::size_t present, bool hosting, std::uint64_t cursor, float view_height) {
    ui::MenuState menu = menu_on(ui::Page::MpOnlineLobby, 0);
    ui::LobbyState& lobby = menu.lobby;
    lobby.map = ui::MAPS[0].id;
    lobby.scenario = 0x10;
    lobby.is_host = hosting ? 1 : 0;
    lobby.own_slot = hosting ? 0 : 1;
    lobby.cursor = cursor;
    for (std::size_t s = 0; s < present; ++s) {
        ui::LobbyPlayer& p = lobby.players[s];
        p.present = 1;
        p.ready = 1;
        p.name = std::string("N") + static_cast<char>('a' + s);
        p.ping_ms = static_cast<std::uint32_t>(40 + s);
        p.skin = static_cast<std::uint32_t>(s);
    }
    menu.hosting = hosting ? 1 : 0;
    menu.view_height = view_height;
    return menu;
}

// A network interface whose reachability advice is `reach` (none: no advice).
inline std::unique_ptr<ScriptedMpNet> net_with_advice(std::optional<net::MpReach> reach) {
    auto net = std::make_unique<ScriptedMpNet>();
    net->advice = std::move(reach);
    return net;
}

}  // namespace gw::test
