#include "ui/menu_logic.hpp"

namespace gw::ui {

bool LeastMenuLogic::menu_skip_movie(MenuState& menu) {
    if (menu.top_state() != MOVIE_STATE) return false;
    if (menu.state_stack.size() > 1) menu.state_stack.pop_back();
    menu.state_flag = state_flag_for(menu.top_state());
    return true;
}

bool LeastMenuLogic::menu_pause_open(MenuState& menu) {
    if (menu.level_id == 0 || menu.level_id == FRONT_END_LEVEL) return false;
    if (menu.page == Page::Pause) return false;
    menu.page = Page::Pause;
    return true;
}

MenuEvents LeastMenuLogic::menu_events_drain(MenuState& menu) {
    MenuEvents drained = menu.event_source ? std::move(*menu.event_source) : MenuEvents{};
    if (menu.event_source) *menu.event_source = MenuEvents{};
    return drained;
}

}  // namespace gw::ui
