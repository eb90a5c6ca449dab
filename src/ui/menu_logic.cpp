#include "ui/menu_logic.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace gw::ui {

std::string mp_setup_kind_text(const MpSetupRow& row) {
    static constexpr std::array<std::string_view, 14> NAMES{
        "Scenario", "Map",      "WeaponSet", "Limit", "Duration", "FriendlyFire", "Radar",
        "Start",    "PlayerMod", "Enviro",   "Bot",   "BotSkill", "Player",       "PlayerTeam",
    };
    const auto k = static_cast<std::size_t>(row.kind);
    if (k >= NAMES.size()) return {};
    if (row.kind < MpSetupKind::PlayerMod) return std::string(NAMES[k]);
    return fmt::format("{}({})", NAMES[k], row.number);
}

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
