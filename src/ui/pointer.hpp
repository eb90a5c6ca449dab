// The mouse pointer and typed text on the front end's pages: which row or
// arrow a point of the 640 × 480 menu space lies on, what a click there does,
// and the characters typed or pasted into the host page's port and the join
// page's address. Every range holds its lower bound and not its upper one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ui/menu_state.hpp"

namespace gw::ui {

// The join page's address holds at most this many characters; a paste looks
// at no more than the first `PASTE_SCAN_BYTES` bytes of the clipboard.
inline constexpr std::size_t JOIN_TEXT_MAX = 22;
inline constexpr std::size_t PASTE_SCAN_BYTES = 4096;

// The top y of each row of a page with fixed rows; empty for the others.
std::span<const float> page_row_positions(Page page);
// Whether the page lays its rows out around the cursor.
bool is_list_page(Page page);

// The pointer moved to (x, y): true when it changed a selection (a move cue was queued).
bool menu_hover(MenuState& state, float x, float y);
// A left click at (x, y): the answer of the action it became, or false.
bool menu_click(MenuState& state, float x, float y);

// Typed text; true when the text changed.
bool menu_type_char(MenuState& state, char32_t c);
bool menu_paste(MenuState& state, std::string_view text);
bool menu_erase_char(MenuState& state);
// The join page's confirm key takes the typed address; true on that page.
bool menu_join_commit(MenuState& state);

}  // namespace gw::ui
