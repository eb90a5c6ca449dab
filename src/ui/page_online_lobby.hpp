// The online lobby page: the match settings on the left (a window of rows
// that follows the cursor, with the help text of the row under it), the
// roster on the right (a window of lines that follows the focused player,
// with the open slots), the readiness message, the map's and the focused
// character's pictures, and this machine's reachability lines when the
// network session has advice to give.
//
// Everything scales with the surface: s = min(1.25, max(0.8, 720 / height)).
// Positions are of the 640 × 480 layout space.
#pragma once

#include <cstdint>

#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_draw.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The page's scale for a layout height (heights below 1 count as 1).
float online_lobby_scale(float view_height);
// The settings rows that fit the left panel: ⌊272 / (17 s)⌋, or 3 when that is below 4.
std::uint32_t lobby_settings_rows(float scale);
// The roster lines that fit the right panel: at least one, ⌊150 / (17 s)⌋.
std::uint32_t lobby_roster_lines(float scale);
// The first settings row shown: the cursor row `cursor` keeps two rows
// below it in view, and the window never runs past the last of `rows`.
std::uint64_t lobby_settings_first(std::uint64_t cursor, std::uint64_t visible, std::uint64_t rows);
// The first roster line shown: the focused line `focus` is the last one in
// view at the latest, and the window never runs past the last of `lines`.
std::uint64_t lobby_roster_first(std::uint64_t focus, std::uint64_t visible, std::uint64_t lines);

// The MpOnlineLobby page case.
void draw_online_lobby_page(render::DrawList2d& list, const MenuState& menu, const MenuFonts& fonts,
                            const TextTable* text, const MenuColours& colours);

}  // namespace gw::ui
