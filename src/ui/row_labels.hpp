// The texts of the front end's rows: the three lookups of a text id with
// their fallbacks, the label of every row of every page, an option row's
// value, the boxed-text line splitter, and the two-colour title writer that
// the pages and the loading screen use for their label-and-value lines.
//
// Every lookup takes the text table as optional: the front end runs without
// one (before the disc's text file is read), and each lookup then takes its
// own fallback.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/exe/hud.hpp"
#include "formats/text/text_table.hpp"
#include "render/draw_list_2d.hpp"
#include "ui/menu_state.hpp"
#include "ui/option_settings.hpp"

namespace gw::ui {

// "<0x29b>": an id in angle brackets, lower-case hexadecimal with the 0x prefix.
std::string angle_bracket_id(std::uint32_t id);
// The table's text of the id; a missing text (or no table) gives the id in angle brackets.
std::string menu_label_text(const TextTable* texts, std::uint32_t id);
// The table's text of the id; a missing text (or no table) gives an empty text.
std::string menu_page_text(const TextTable* texts, std::uint32_t id);
// The table's text of the id when it is there and not empty, else the literal.
std::string menu_page_text_or(const TextTable* texts, std::uint32_t id, std::string_view fallback);

// The list name of each of the twelve missions, in mission order.
extern const std::array<std::uint32_t, 12> MISSION_LIST_NAMES;

// The label id of row `i` of the current page, for the pages whose labels
// are all text ids; none for the other pages.
std::optional<std::uint32_t> menu_row_label_id(const MenuState& state, std::uint64_t i);

// The label of row `i` of the current page. Where a page's labels are a
// short list, a row past its end reads the last one; pages without labels
// give an empty text.
std::string menu_row_label(const MenuState& state, const TextTable* texts, std::uint64_t i);

// The text of the current value of option row `i`: the allowed value equal
// to the stored one (0 when the options lack it), else the first allowed
// value; its text id through `menu_page_text`, or its name when the id is 0.
// Empty past the rows and for a row without allowed values.
std::string option_value_text(std::span<const OptionRow> rows, std::uint64_t i, const MenuState& state,
                              const TextTable* texts);

// The text's lines (cut at every line feed, empty pieces kept) as long as
// each fits `width` with the font; the first piece that does not is cut to
// its longest fitting run of leading characters and ends the list.
std::vector<std::string> fit_lines(std::string_view text, const HudFont& font, float width);

// The width, in font units at scale 1, that a two-part title wraps to.
inline constexpr float TWO_PART_TITLE_WIDTH = 415.23813f;

// "first second" wrapped to TWO_PART_TITLE_WIDTH; each line at x 28 and
// virtual y (y + 6) × 448 / 480, scale 1.05, layer -2, the text sheet, no
// shadow. On the first line a leading `first` is written in `first_colour`
// and the rest after it (and one space) in `second_colour`; every other line
// is in `second_colour`. `y` is in the 640 × 480 layout space and grows by 16
// per line. A colour whose alpha is not above 0 writes nothing.
void draw_two_part_title(render::DrawList2d& list, const HudFont& font, std::string_view first,
                         std::string_view second, render::Rgba first_colour, render::Rgba second_colour, float& y);

}  // namespace gw::ui
