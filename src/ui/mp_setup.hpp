// The local multiplayer setup: the four players at this machine, the match
// options the setup pages edit, the value tables those pages step through,
// and what each menu action does on the multiplayer and online pages.
// Nothing is committed until a match starts (ui/match_start).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "ui/lobby_state.hpp"

namespace gw::ui {

struct MenuState;
enum class MenuAction : std::uint8_t;

// One of the four players at this machine. Only player 1 is edited by the pages.
struct LocalPlayer {
    std::string name;
    std::uint64_t index = 0;       // the name source chosen while signing in
    std::uint32_t join_state = 0;  // 0 not joined, 1 choosing a name, 5 joined
    std::uint32_t team = 0;
    std::uint32_t skin = 0;
    std::uint8_t joined = 0;
    std::uint8_t connected = 0;
    bool operator==(const LocalPlayer&) const = default;
};
inline constexpr std::uint32_t JOINED_STATE = 5;

// The local match setup the multiplayer pages edit (the handicap and the
// per-player option are the menu state's copies of the option values).
struct MpSetup {
    std::uint32_t scenario = 0;
    std::uint32_t map = 0;
    std::int32_t duration = 0;  // minutes; -1 unlimited
    std::int32_t limit = 0;
    std::uint32_t friendly_fire = 0;
    std::uint32_t weapon_set = 0;  // 0..10
    std::uint32_t radar = 0;
    std::array<std::uint32_t, 5> enviro{};
    std::array<std::uint32_t, 2> player_mods{};
    std::uint64_t unlock_mask = 0;  // the multiplayer rewards the loaded profile earned
    BotTable bots{};
    // The MpSetup page: what is being chosen (2 team, 3 character, 4
    // handicap, 5 done) and the value being chosen.
    std::uint32_t page_mode = 0;
    std::uint64_t page_value = 0;
    bool operator==(const MpSetup&) const = default;
};

// The MpSetup page's modes.
inline constexpr std::uint32_t CHOOSE_TEAM = 2;
inline constexpr std::uint32_t CHOOSE_SKIN = 3;
inline constexpr std::uint32_t CHOOSE_HANDICAP = 4;
inline constexpr std::uint32_t SETUP_DONE = 5;

extern const std::array<std::int32_t, 8> HANDICAPS;

// The preset of the scenario list's first row: a free-for-all on the first
// arena against three bots, straight to the confirm page.
void quick_match(MenuState& state);
// All four local players emptied with their default teams and characters; the sign-in page.
void reset_local_players(MenuState& state);
// A profile's name for index 2 and on, else "Player " and the row's number.
std::string signin_name(const MenuState& state, std::uint64_t index);
// Whether the third environment option may be set: every unlock, or the
// unlock mask's gate bit.
bool enviro_gate(const MenuState& state);
// The value steps of the rule, player-mod, environment and bot pages, by
// the page's `cursor`; `direction` is -1 or +1.
void rules_step(MenuState& state, int direction);
void player_mods_step(MenuState& state, int direction);
void enviro_step(MenuState& state, int direction);
void bot_step(MenuState& state, int direction);

}  // namespace gw::ui
