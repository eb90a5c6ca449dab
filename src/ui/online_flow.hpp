// The online pages' side of the network interface: hosting, joining and
// leaving a lobby, with the records the join page lists and the automatic
// re-host or re-join after a match.
#pragma once

#include <cstdint>
#include <string>

namespace gw::ui {

struct MenuState;

// `net_error` when there is none to show.
inline constexpr std::uint8_t NO_NET_ERROR = 0xFF;

// An automatic re-host (the port as text) or re-join (the target) and its attempts.
struct NetRetry {
    std::string text;
    std::uint32_t attempts = 0;
    std::uint8_t host = 0;  // 1 re-host, 0 re-join
    std::uint32_t delay = 0;  // frames before the next attempt
    bool operator==(const NetRetry&) const = default;
};

// One row of the join page's games list.
struct GameListing {
    std::string name;
    std::string source;
    std::string target;  // the text to join with
    std::uint32_t map = 0;
    std::uint32_t scenario = 0;
    std::uint32_t ping_ms = 0;
    std::uint8_t in_progress = 0;
    std::uint8_t same_version = 0;
    std::uint8_t players = 0;
    std::uint8_t max_players = 0;
    bool operator==(const GameListing&) const = default;
};

// Starts joining `join_text`; whether the join was started.
bool menu_join_start(MenuState& state);
// Starts hosting on `port`; whether hosting began.
bool menu_host_start(MenuState& state);
// Leaves the session and clears the online state; the lobby keeps its options and bots.
void menu_net_reset(MenuState& state);

}  // namespace gw::ui
