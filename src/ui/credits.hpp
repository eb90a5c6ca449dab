// The credits page: a fixed table of lines that rolls up the screen, one
// line entering every 14 ticks, and fades to black once the roll is over.
// The roll itself lives in the menu state and `credits_step` advances it;
// here are the table, the lines on screen and the page's elements.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/text/text_table.hpp"
#include "ui/menu_state.hpp"
#include "ui/page_elements.hpp"

namespace gw::ui {

// One cell of a credits line.
struct CreditCell {
    enum Kind : std::uint32_t { TableText = 0, Literal = 1, Blank = 2, None = 3 };
    std::uint32_t kind = None;
    std::uint32_t text_id = 0;
    std::string_view literal;
};

struct CreditLine {
    CreditCell left, right;
    // 1 selects font 1, 2 font 3, anything else font 2.
    std::uint8_t left_font = 0, right_font = 0;
    std::uint8_t single_column = 0;  // 1: one cell centred across the page
};

inline constexpr std::size_t CREDIT_LINE_COUNT = 578;

// The credits in their order. The names themselves are not part of the
// program: every cell that names someone, or a text the table would give, is
// a neutral line of the same place and style.
extern const std::array<CreditLine, CREDIT_LINE_COUNT> CREDIT_LINES;

// A line on screen this frame: its index in the table, its y on the page
// and whether it is one centred cell.
struct VisibleCredit {
    std::uint64_t index = 0;
    std::int32_t y = 0;
    std::uint8_t single_column = 0;
    bool operator==(const VisibleCredit&) const = default;
};

inline constexpr std::uint32_t CREDITS_VISIBLE_LINES = 26;
inline constexpr std::uint32_t CREDITS_FADE_TICKS = 8358;

// The last 26 lines that have entered (fewer at the start), oldest first;
// each enters at y 510, below the page, and climbs 2 units a tick.
std::vector<VisibleCredit> credits_visible(const MenuState& menu,
                                           std::span<const CreditLine> lines = CREDIT_LINES);

// The cell's text: the table's for a table cell, the literal for a literal
// one, a single space for a blank or absent cell.
std::string credits_cell_text(const CreditCell& cell, const TextTable* texts);

// The page: the backdrop, the visible lines' texts and, once the roll is
// over, the fade to black; at most 54 elements.
std::vector<PageElement> page_credits(const MenuState& menu, const TextTable* texts,
                                      std::span<const CreditLine> lines = CREDIT_LINES);

}  // namespace gw::ui
