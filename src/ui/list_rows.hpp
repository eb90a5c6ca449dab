// Three small aids of the list pages: the rows drawn around the selected one,
// a multi-line text wrapped for the 320-unit column, and (from core's number
// text) `parse_number_list`, the comma list reader the game's switches use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/number_text.hpp"
#include "formats/exe/hud.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The column width `wrapped_lines` wraps to, in font units.
inline constexpr float WRAPPED_LINES_WIDTH = 320.0f;

// For each offset o from `first` to `last`, the row r = (the low 32 bits of
// the cursor, as signed) + o when 0 <= r < count, paired with o.
std::vector<std::pair<std::uint64_t, std::int32_t>> rows_around_cursor(const MenuState& state, std::int32_t first,
                                                                       std::int32_t last, std::uint64_t count);

// The text cut at every line feed (a trailing one gives a last, empty piece),
// each piece wrapped to WRAPPED_LINES_WIDTH by `wrap_text_lines`, all the
// lines in order.
std::vector<std::string> wrapped_lines(std::string_view text, const HudFont& font);

}  // namespace gw::ui
