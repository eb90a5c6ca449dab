// Starting a multiplayer match from the front end: who takes part, whether
// the setup can be played, the match record handed to the game and the
// network session (with the bots' 18-byte entries and a hosted match's
// seed), and the level request that leaves the front end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/match_start.hpp"
#include "ui/lobby_state.hpp"

namespace gw::ui {

struct MenuState;

// The notices of an unplayable setup: a team side is empty, two humans on
// team 1 in a local free-for-all, fewer than two players.
inline constexpr std::uint32_t EMPTY_SIDE_NOTICE = 905;
inline constexpr std::uint32_t TWO_ON_TEAM_NOTICE = 0x01000311;
inline constexpr std::uint32_t TOO_FEW_NOTICE = 926;

// The fade the flow runs before a match's arena: its state and ticks.
inline constexpr std::uint8_t MATCH_FADE_STATE = 7;
inline constexpr std::uint32_t MATCH_FADE_TICKS = 84;

// One human taking part, in its own slot.
struct Participant {
    std::uint64_t slot = 0;
    std::uint32_t team = 0;
    std::uint32_t skin = 0;
    std::string name;
    bool operator==(const Participant&) const = default;
};
// When hosting, the lobby's present slots; else the joined local players. In slot order.
std::vector<Participant> participants(const MenuState& state);

// The 18 bytes the match record keeps for a bot, its settings limited to what each byte holds.
BotProfile bot_entry(const LobbyBot& bot);

// The seed of a hosted match from the wall clock's signed nanoseconds
// since 1970: the sub-second part with bit 0 set, 1 before 1970.
std::uint32_t match_seed_from(std::int64_t wall_clock_ns);

// The wall clock a hosted match's seed is taken from: signed nanoseconds since 1970.
using WallClock = std::int64_t (*)();
std::int64_t system_wall_clock_ns();

// 0 when the setup can be played, else the notice's text id.
std::uint32_t check_setup(const MenuState& state);
// Row 0 of the options page: the confirm page when the setup can be played, else the notice.
bool confirm_setup(MenuState& state);
// Builds the match record from the setup and asks for the arena; refused
// while a load is pending or without a human taking part.
bool start_local_match(MenuState& state);
// The host's start from the lobby once every present player is ready.
bool start_online_match(MenuState& state);

}  // namespace gw::ui
