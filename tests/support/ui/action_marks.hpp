// A front end on which each menu action leaves a mark of its own, for tests
// that follow an input from the window to the page:
//
//   test::ready_for_marks(menu);
//   app.window_event(...);
//   EXPECT_EQ(test::action_mark(menu, app.pending_level.has_value()), "input 1");
#pragma once

#include <optional>
#include <string>

#include "ui/menu_state.hpp"

namespace gw::test {

// The mission list with every mission open, on mission 5, idle.
inline void ready_for_marks(ui::MenuState& m) {
    m.page = ui::Page::MissionSelect;
    m.all_unlocked = 1;
    m.cursor = 5;
    m.idle_ticks = 99;
}

// "input N" for the action the list took (Left and Right arrive there as
// Back and Accept), "input" for one that reached another page, none when no
// action reached a page. `level_requested`: the window took a level.
inline std::optional<std::string> action_mark(const ui::MenuState& m, bool level_requested) {
    if (m.idle_ticks != 0) return std::nullopt;
    if (m.page == ui::Page::Main) return "input 3";
    if (m.page != ui::Page::MissionSelect) return "input";
    if (m.cursor == 4) return "input 0";
    if (m.cursor == 6) return "input 1";
    if (level_requested) return "input 2";
    if (m.pending_page == static_cast<std::uint8_t>(ui::Page::Dossier)) return "input 4";
    return "input";
}

}  // namespace gw::test
