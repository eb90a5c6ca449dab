// The front-end pages of a fixed layout, built as element lists each frame:
// the bonus page with a mission's picture and reward texts, the program
// page's dark screen with its framed lines, the cheat-medal box with its
// arrows and the screen adjustment with its corner bars and lit arrows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/text/text_table.hpp"
#include "ui/menu_state.hpp"
#include "ui/page_elements.hpp"

namespace gw::ui {

// Texts the drawing replaces by prompt boxes of its own.
inline constexpr std::uint32_t BONUS_TITLE_TEXT = 709;
inline constexpr std::uint32_t BONUS_PROMPT_TEXT = 720;
inline constexpr std::uint32_t SCREEN_ADJUST_HELP_TEXT = 1659;

// The bonus lines joined by line feeds: a single space when there is no
// bonus to show; a first reward that was earned is set apart by an empty
// line, otherwise every text starts on a line of its own.
std::string bonus_text(const BonusState* state, const TextTable* texts);

// The bonus page's six elements; without a state its stand-in picture and " ".
std::vector<PageElement> page_bonus(const BonusState* state, const TextTable* texts);

// The program page's measured lines, their number and their height.
struct TextLines {
    std::vector<MeasuredLine> lines;
    std::uint8_t line_count = 0;
    float line_height = 0.0f;
};

// The program page: a black screen, and while its box is shown a band at the
// bottom and the framed lines.
std::vector<PageElement> page_paris_enum(bool shown, const TextLines* lines);

// The cheat-medal box and its arrows; `highlight` pulses the fixed pieces.
std::vector<PageElement> page_cheat_medal(std::int16_t highlight);

// The screen adjustment: the alignment picture, its 24 corner bars, the help
// line and the two arrow pairs, lit by the held keys (0 or 32 both dim, 64
// the left or up arrow, 128 the right or down arrow).
std::vector<PageElement> page_screen_adjust(std::uint16_t horizontal, std::uint16_t vertical,
                                            std::int16_t highlight, const TextTable* texts);

}  // namespace gw::ui
