// The local multiplayer setup pages: the two four-panel pages (who joins,
// and each player's team, character or handicap), the five picture lists
// (scenario, map, option groups, bots, a bot's character) and the four
// pages of value rows (rules, player and environment options, a bot's
// settings). They only read the menu state; the menu flow changes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// One row of a value-row page, built afresh every frame: its value's text,
// its label's text id, its top (640 × 480 space), the option key and value
// its help text is looked up by.
struct ValueRow {
    std::string value_text;
    std::uint32_t label_id = 0;
    float top = 0.0f;
    std::uint32_t key = 0;
    std::int32_t value = 0;
    bool operator==(const ValueRow&) const = default;
};

// The rows of the current page when it is MpRules, MpPlayerMods,
// MpEnviroMods or MpBotSetup; empty on every other page.
std::vector<ValueRow> mp_value_rows(const MenuState& menu, const TextTable* text);

// Whether item `item` of the current picture list is shown locked (greyed,
// its description replaced by the locked notice).
bool mp_item_locked(const MenuState& menu, std::uint64_t item);

// The page cases of MpJoin, MpSetup, MpScenario, MpMap, MpOptions, MpRules,
// MpPlayerMods, MpEnviroMods, MpBots, MpBotChoose and MpBotSetup; nothing
// for any other page. The reachability lines of MpJoin ask the menu's
// network interface, hence the state is not const.
void draw_mp_setup_page(render::DrawList2d& list, MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                        const MenuColours& colours);

}  // namespace gw::ui
