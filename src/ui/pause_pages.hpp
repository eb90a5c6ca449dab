// The pause page over a running mission and the pages after one: the
// results (failed or completed) with their save question, the statistics,
// the bonus page, the end-of-game page that starts the closing credits and
// the cheat-medal page.
#pragma once

#include "ui/menu_state.hpp"

namespace gw::ui {

// The pages' actions go through `after_mission_input` (ui/menu_input).
// Leaves the completed mission's results: the bonus page, the end-of-game
// page after the last mission, else the mission list.
void leave_results(MenuState& state);
// Starts the closing credits from the end-of-game page; true when they were due.
bool open_end_credits(MenuState& state);
// Takes the cheat medal under the cursor.
void cheat_medal_accept(MenuState& state);

}  // namespace gw::ui
