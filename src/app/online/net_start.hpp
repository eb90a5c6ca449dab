// Starting a network match from the command line, without the front end:
// --net-host hosts one on a UDP port, --net-join dials a host. Neither ever
// stops start-up; what they did or why they failed is one line each. The
// two entry points are the start-up's (startup_services.hpp).
#pragma once

#include <chrono>
#include <cstdint>

#include "game/mp/match_start.hpp"

namespace gw::app {

// The names this machine shows in the lobby when the command line starts the match.
inline constexpr std::string_view NET_GAME_NAME = "Player's game";
inline constexpr std::string_view NET_PLAYER_NAME = "Player";
// At most this many bots, and team words for this many slots.
inline constexpr std::uint32_t NET_BOT_LIMIT = 15;
inline constexpr std::size_t NET_TEAM_LIMIT = 16;

// The hosted match's settings for `level_id`: the defaults with a ten-minute
// match, then the GW_NET_ switches that are set and parse, then `seed`.
mp::MatchStart net_host_setup(std::uint32_t level_id, std::uint32_t seed);
// The sub-second nanoseconds of `now` with bit 0 set; 1 before 1970.
std::uint32_t net_match_seed(std::chrono::system_clock::time_point now);

}  // namespace gw::app
