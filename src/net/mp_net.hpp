// The front end's network interface: everything the online pages ask of the
// lobby's session (hosting, joining, the roster, the lobby's records, the
// LAN search and the lobby-service list, its reachability advice, a friend's
// pasted code) and whether the session's match has begun. The box holds a
// reference to the shared session; the front end owns the box. Every
// operation returns at once; nothing waits on the network.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/match_start.hpp"
#include "net/lan_discovery.hpp"
#include "net/lobby.hpp"
#include "net/lobby_replies.hpp"
#include "net/roster.hpp"
#include "net/session.hpp"

namespace gw::net {

// Whether the lobby's match has begun, as the window adopts it.
enum class AdoptAnswer : std::uint8_t {
    Nothing = 0,         // the session has ended, or no match has begun
    MatchStarted = 1,    // the host has started the match
    JoinInProgress = 2,  // a join into a running match is under way
};

// What `MpNet::phase` answers; 5 is never given.
inline constexpr std::uint8_t PHASE_LEFT = 0;       // the session is closed
inline constexpr std::uint8_t PHASE_HOSTING = 1;    // this machine hosts
inline constexpr std::uint8_t PHASE_IDLE = 2;       // still joining: no slot and no match start yet
inline constexpr std::uint8_t PHASE_JOINED = 3;     // a slot other than 0, or the host's match start held
inline constexpr std::uint8_t PHASE_REFUSED = 4;    // the host refused the join
inline constexpr std::uint8_t PHASE_HOST_GONE = 6;  // the host left or the connection to it was lost

// The answers of `MpNet::host` and `MpNet::join`.
inline constexpr std::uint8_t NET_STARTED = 0xFF;
inline constexpr std::uint8_t HOST_BIND_FAILED = 1;
inline constexpr std::uint8_t JOIN_NOT_A_TARGET = 0;

class MpNet {
public:
    virtual ~MpNet() = default;

    // One frame of the session: upkeep, the join driver, the receive pump.
    virtual void poll() = 0;
    // One of the PHASE_ values.
    virtual std::uint8_t phase() = 0;
    // Hosts on `port` on every interface: NET_STARTED, or HOST_BIND_FAILED.
    virtual std::uint8_t host(std::uint16_t port) = 0;
    // Joins the trimmed target text: NET_STARTED, or JOIN_NOT_A_TARGET when
    // the text is no target or its look-up could not start.
    virtual std::uint8_t join(std::string_view target) = 0;
    // This machine's player name: the first 31 characters (not bytes).
    virtual void set_name(std::string_view name) = 0;
    // This machine first, then each connected peer (on a client, the host too).
    virtual std::vector<RosterEntry> roster() = 0;
    // This machine's slot; 0 on the host.
    virtual std::uint8_t own_slot() = 0;
    // The held match options: the last set here or received from the host.
    virtual std::optional<LobbySetup> setup() = 0;
    // Holds the options and sends them (a client to the host, the host to every peer).
    virtual void set_setup(const LobbySetup& setup) = 0;
    // The held lobby page: the last published here or received from the host.
    virtual std::optional<LobbyState> lobby_state() = 0;
    virtual void publish_lobby_state(const LobbyState& state) = 0;
    // A client's change to its own row, sent to the host.
    virtual void send_lobby_event(const LobbyEvent& event) = 0;
    // The oldest lobby event received and not yet taken.
    virtual std::optional<LobbyEvent> next_lobby_event() = 0;
    // The host's started match: the session keeps its own copy of the record.
    virtual void start_match(const MatchStart& start) = 0;
    // A copy of the started match once the host has started it.
    virtual std::optional<MatchStart> match_start() = 0;
    // True on a client while a late-join transfer is under way or after it.
    virtual bool late_join_active() = 0;
    // Leaves the session: the peers are told, the listing withdrawn.
    virtual void leave() = 0;
    // Switches the LAN search (and the lobby-service list) on or off.
    virtual void set_lan_search(bool on) = 0;
    // The games found on the LAN, sorted; empty while the search is off.
    virtual std::vector<LanGame> lan_games() = 0;
    // The lobby service's listings in the order received.
    virtual std::vector<LobbyEntry> lobby_list() = 0;
    // The hosted game's listing that the LAN answers and the lobby service publish.
    virtual void set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                             std::uint8_t players) = 0;

    // None when the interface has no advice.
    virtual std::optional<MpReach> reach_advice() = 0;
    // A host starts punching toward a friend's pasted code or address;
    // false when the text is neither or this machine does not host.
    virtual bool add_punch_target(std::string_view code) = 0;
    // The code friends type to join this machine, once it has one.
    virtual std::optional<std::string> join_code() = 0;
    // What the session last had to say to the user; none when nothing.
    virtual std::optional<std::string> status_text() = 0;
    // Whether the lobby service lists the hosted game publicly.
    virtual bool is_public() = 0;
    virtual void set_public(bool on) = 0;
    // Asked by the window every frame on its own handle of the session.
    virtual AdoptAnswer adopt_match(const SharedSession& lobby) = 0;
};

// The interface over `session`; it keeps nothing of its own, so every
// handle of the session sees what it changes.
std::unique_ptr<MpNet> make_mp_net(SharedSession session);

// The answer `phase` gives for the session's flags, and the window's
// adoption answer: one reading each for every caller.
std::uint8_t session_phase(const Session& session);
AdoptAnswer adopt_answer(const Session& session);
bool late_join_under_way(const Session& session);

}  // namespace gw::net
