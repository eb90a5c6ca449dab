// The multiplayer pages around a match: the last look before it starts
// (MpConfirm), the results after it (MpDebriefing, as a grid of up to four
// columns or a ranking of five and more), the mode choice (MpMode), and the
// three quick-list pages of the online flow (MpHost, MpNetJoin, MpLobby)
// with their own lines and status line. Each only reads the menu state and
// the flow's producers (`mp_confirm_page_rows`, `mp_debrief_rows`,
// `lobby_page_rows`…); the host page alone keeps its address line in the
// state between frames.
//
// Positions are of the 640 × 480 layout space; names that came from other
// machines are drawn as valid UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_state.hpp"
#include "ui/online_flow.hpp"

namespace gw::ui {

// The English ordinal of a place number: "1st", "2nd", "3rd", "4th", "11th",
// "12th", "13th", "21st", "103rd".
std::string ordinal_text(std::uint32_t n);

// A bot's name on the results pages: the character's name text (0x10002E2 +
// character) when the character is below 29 and the table has it not
// empty, else "Bot".
std::string bot_name(const TextTable* texts, std::uint32_t character);

// A level's name where a games list or a lobby shows it: the multiplayer
// map's name text for one of the eight maps, else the id as eight
// upper-case hexadecimal digits.
std::string map_label(const TextTable* texts, std::uint32_t level_id);

// One row of the join page's games list: name, map, players, where it is
// (the code for a lobby-service game, else the ping) and its status.
std::string found_game_line(const GameListing& game, const TextTable* texts);

// The status line of MpHost, MpNetJoin and MpLobby (empty for none): on the
// join page a client's connection outranks a network error; the lobby
// waits for the host's options whatever else is reported.
std::string mp_status_line(const MenuState& menu);

// The page cases of MpConfirm, MpDebriefing, MpMode, MpHost, MpNetJoin and MpLobby.
void draw_mp_match_page(render::DrawList2d& list, MenuState& menu, const MenuFonts& fonts, const TextTable* text,
                        const MenuColours& colours);

}  // namespace gw::ui
