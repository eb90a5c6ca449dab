// The option pages of the profile menu: their rows change the live option
// values in place, Accept keeps the changes and Back takes them back to the
// snapshot the profile menu took. The audio-and-picture page also resets its
// defaults, opens the screen adjustment and starts the credits.
#pragma once

#include <cstdint>
#include <span>

#include "ui/menu_state.hpp"

namespace gw::ui {

// The rows of an option page (empty for any other page).
std::span<const OptionRow> option_page_rows(Page page);

// Steps an option row's value by `direction` (+1 or -1): percentages by 10
// within 0..100, choices through the allowed values with wrap-around. A cue
// is queued only when the value changed.
void option_step(MenuState& state, const OptionRow& row, int direction);
// Moves the picture on `axis` (0 across, 1 up and down); both axes are kept
// within their limits after every move, and the cue plays even at a limit.
void adjust_screen(MenuState& state, int axis, int direction);
// Starts the credits roll, coming back to `return_screen`; false when they already run.
bool open_credits_from_options(MenuState& state, std::uint32_t return_screen, std::uint32_t value, std::uint8_t bonus);

}  // namespace gw::ui
