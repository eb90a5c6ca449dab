#include "ui/menu_logic.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

#include "ui/page_switch.hpp"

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
    if (menu.flow.top() != MOVIE_STATE) return false;
    menu.flow.pop();
    return true;
}

void LeastMenuLogic::menu_page_enter(MenuState& menu) { ui::menu_page_enter(menu); }

bool LeastMenuLogic::menu_restore_page(MenuState& menu) { return ui::menu_restore_page(menu); }

void LeastMenuLogic::menu_follow_request(MenuState& menu) { ui::menu_follow_request(menu); }

bool LeastMenuLogic::menu_pause_open(MenuState& menu) { return ui::menu_pause_open(menu); }

void LeastMenuLogic::menu_bonus_page(MenuState& menu, const script::Profile& profile,
                                     const std::optional<MissionSummary>& /*record*/) {
    ui::menu_bonus_page(menu, profile, 0);
}

}  // namespace gw::ui
