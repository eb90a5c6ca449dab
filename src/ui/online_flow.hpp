// The online pages' side of the network interface: hosting, joining and
// leaving a lobby, the per-frame network tick (the games list, the host's
// listing, options, roster and lobby page, the client's connection), the
// start of a client's match and the way back to the online pages after an
// online match. Everything runs on the window-loop thread; every call to
// the interface returns at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/match_start.hpp"
#include "net/lobby.hpp"

namespace gw::ui {

struct MenuState;
struct OnlineEntry;

// `net_error` when there is none to show, and the codes the pages show:
// the typed target or port is not valid, the port is in use (the host
// answer 1, stored as it came), there is no network session.
inline constexpr std::uint8_t NO_NET_ERROR = 0xFF;
inline constexpr std::uint8_t NET_ERROR_BAD_TARGET = 0;
inline constexpr std::uint8_t NET_ERROR_PORT_IN_USE = 1;
inline constexpr std::uint8_t NET_ERROR_NO_SESSION = 2;

// `net_state`: a client's connection.
inline constexpr std::uint8_t NET_IDLE = 0;
inline constexpr std::uint8_t NET_CONNECTING = 1;
inline constexpr std::uint8_t NET_REFUSED = 2;
inline constexpr std::uint8_t NET_TIMED_OUT = 3;
inline constexpr std::uint8_t NET_IN_LOBBY = 4;
inline constexpr std::uint8_t NET_JOINING_MATCH = 5;

// Frames a join waits for the host's answer; the ports a host may take.
inline constexpr std::uint32_t JOIN_WAIT_FRAMES = 600;
inline constexpr std::uint32_t LOWEST_HOST_PORT = 1024;
inline constexpr std::uint32_t HIGHEST_HOST_PORT = 65535;
// Frames between automatic re-host and re-join attempts.
inline constexpr std::uint32_t HOST_RETRY_DELAY = 60;
inline constexpr std::uint32_t JOIN_RETRY_DELAY = 90;
// The longest text of a games-list row.
inline constexpr std::size_t LISTING_TEXT_BYTES = 64;

// An automatic re-host (the port as text) or re-join (the target) and its attempts.
struct NetRetry {
    std::string text;
    std::uint32_t attempts = 0;
    std::uint8_t host = 0;    // 1 re-host, 0 re-join
    std::uint32_t delay = 0;  // frames before the next attempt
    bool operator==(const NetRetry&) const = default;
};

// One row of the join page's games list.
struct GameListing {
    std::string name;
    std::string source;  // "LAN", or "Internet" for the lobby service's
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

// The host's match options as they travel to the clients: the 57-byte
// payload whose record the session holds.
using MatchOptions = net::LobbySetup;

// What a client last reported of its own lobby slot.
struct OwnSlotReport {
    std::uint32_t skin = 0;
    std::uint32_t team = 0;
    std::uint32_t ready = 0;
    bool operator==(const OwnSlotReport&) const = default;
};

// One frame of the online pages' network work; the menu tick calls it.
void menu_net_tick(MenuState& state);
// Starts joining `join_text`; whether the join was started.
bool menu_join_start(MenuState& state);
// Starts hosting on `port`; whether hosting began.
bool menu_host_start(MenuState& state);
// Leaves the session and clears the online state; the lobby keeps its options and bots.
void menu_net_reset(MenuState& state);
// Back on the online pages after an online match, with `message` as the
// page's notice: the host page, the join page, or the mode page without an entry.
void menu_lobby_event(MenuState& state, const std::optional<OnlineEntry>& entry, std::string_view message);
// A client's match begins with the host's record.
void menu_begin_online_match(MenuState& state, const MatchStart& start);
// Keeps the local players in step with the session's roster (hosting or in a lobby).
void sync_local_players(MenuState& state);
// The player name to use online: the profile's codename, else (when the
// game entry started the process) the newest profile file's name.
std::optional<std::string> online_name(const MenuState& state);
// The options the local setup gives a hosted match.
MatchOptions match_options_of(const MenuState& state);
// A port typed as decimal text (one leading "+" allowed); none when it does not read.
std::optional<std::uint32_t> port_from_text(std::string_view text);
// The status line of the online pages, empty when there is none.
std::string online_status_text(const MenuState& state);
// Its pieces: the message of a `net_error` code and of a client's
// `net_state` (each empty for a code without one), the line of a host that
// listens, and the line a client shows until the host's options have come.
std::string_view net_error_text(std::uint8_t error);
std::string_view join_state_text(std::uint8_t net_state);
inline constexpr std::string_view LISTENING = "Listening";
inline constexpr std::string_view WAITING_FOR_HOST = "Waiting for the host...";

}  // namespace gw::ui
