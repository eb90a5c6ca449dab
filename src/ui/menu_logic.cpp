/*
 * Gives the printed form of a setup row's kind, using the enum value as an index into a name
 * table.
 */
#include "ui/menu_logic.hpp"

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace gw::ui {

std::string mp_setup_kind_text(const MpSetupRow& row) {
    // Must stay in MpSetupKind's order; a value past the end prints as empty text.
    static constexpr std::array<std::string_view, 14> NAMES{
        "Scenario", "Map",      "WeaponSet", "Limit", "Duration", "FriendlyFire", "Radar",
        "Start",    "PlayerMod", "Enviro",   "Bot",   "BotSkill", "Player",       "PlayerTeam",
    };
    const auto k = static_cast<std::size_t>(row.kind);
    if (k >= NAMES.size()) return {};
    // Kinds before PlayerMod carry no number.
    if (row.kind < MpSetupKind::PlayerMod) return std::string(NAMES[k]);
    return fmt::format("{}({})", NAMES[k], row.number);
}

}  // namespace gw::ui
