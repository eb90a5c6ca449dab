// The front end's page logic that is not built as free functions yet: the
// pointer, typed text and the pages after a mission. One interface, so that
// the window runs the same calls whatever logic is held.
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

    // Each of these returns true when the window must carry out the front
    // end's requests.
    // A left click at (x, y) of the 640 × 480 space.
    virtual bool menu_window_event(MenuState& menu, float x, float y) = 0;
    virtual bool menu_pointer_move(MenuState& menu, float x, float y) = 0;

    // Text entry; true when handled.
    virtual bool menu_type_char(MenuState& menu, char32_t c) = 0;
    virtual bool menu_backspace(MenuState& menu) = 0;
    virtual bool menu_join_commit(MenuState& menu) = 0;
    virtual void menu_paste_text(MenuState& menu, std::string_view text) = 0;
    // The setup page's rows and the current row's index.
    virtual std::pair<std::vector<MpSetupRow>, std::size_t> draw_mp_setup_rows(const MenuState& menu) = 0;
};

// The front end without these parts: no pointer or typed key changes anything.
class LeastMenuLogic final : public MenuLogic {
public:
    bool menu_window_event(MenuState&, float, float) override { return false; }
    bool menu_pointer_move(MenuState&, float, float) override { return false; }
    bool menu_type_char(MenuState&, char32_t) override { return false; }
    bool menu_backspace(MenuState&) override { return false; }
    bool menu_join_commit(MenuState&) override { return false; }
    void menu_paste_text(MenuState&, std::string_view) override {}
    std::pair<std::vector<MpSetupRow>, std::size_t> draw_mp_setup_rows(const MenuState&) override { return {}; }
};

}  // namespace gw::ui
