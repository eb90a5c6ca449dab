// The front end's page logic that is not built as free functions yet: the
// multiplayer setup page's rows. One interface, so that the window runs the
// same calls whatever logic is held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/mission/profile.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {

// The kinds of rows of the multiplayer setup page. The last six carry a
// number: a byte for the two mods, a slot index for the others.
enum class MpSetupKind : std::uint8_t {
    Scenario,
    Map,
    WeaponSet,
    Limit,
    Duration,
    FriendlyFire,
    Radar,
    Start,
    PlayerMod,
    Enviro,
    Bot,
    BotSkill,
    Player,
    PlayerTeam,
};

// One row of the multiplayer setup page: its kind, the kind's number and the label printed by it.
struct MpSetupRow {
    MpSetupKind kind = MpSetupKind::Scenario;
    std::uint8_t number = 0;
    std::string label;
    bool operator==(const MpSetupRow&) const = default;
};

// The kind's printed form: its name, followed by its number in parentheses
// for the kinds that carry one ("Bot(1)").
std::string mp_setup_kind_text(const MpSetupRow& row);

class MenuLogic {
public:
    virtual ~MenuLogic() = default;

    // The setup page's rows and the current row's index.
    virtual std::pair<std::vector<MpSetupRow>, std::size_t> draw_mp_setup_rows(const MenuState& menu) = 0;
};

// The front end without these parts: the setup page has no rows.
class LeastMenuLogic final : public MenuLogic {
public:
    std::pair<std::vector<MpSetupRow>, std::size_t> draw_mp_setup_rows(const MenuState&) override { return {}; }
};

}  // namespace gw::ui
