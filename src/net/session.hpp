// The network session as the game window uses it: the operations of an
// online match that the frame update calls, and the handle that the update
// and the front end share. The session's workers fill its input rows on
// their own threads; everything here is called from the window-loop thread
// only, one borrow per call.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/borrow_cell.hpp"
#include "net/input_record.hpp"
#include "net/lan_discovery.hpp"
#include "net/lan_beacon.hpp"
#include "net/lobby.hpp"
#include "net/lobby_replies.hpp"
#include "net/mp_event.hpp"
#include "net/net_settings.hpp"
#include "net/roster.hpp"
#include "net/session_config.hpp"
#include "net/session_messages.hpp"

namespace gw::net {

using Instant = std::chrono::steady_clock::time_point;

// The network figures the game shows.
struct NetStats {
    bool rtt_known = false;   // some counted peer has a round-trip sample
    double worst_rtt_ms = 0;  // the largest smoothed round trip among them
    std::uint64_t bytes_sent = 0;
    std::uint64_t packets_sent = 0;
    std::uint32_t current_delay = 0;  // ticks, for the next tick
    bool operator==(const NetStats&) const = default;
};

// How reachable this machine is from the Internet, in two lines, with the
// codes to exchange.
struct MpReach {
    bool hosting = false;                // about this machine as a host, not a join attempt
    std::string state;                   // first line: the Internet connection's state
    std::optional<std::string> code;     // the code friends type to join this host
    std::optional<std::string> my_code;  // a joiner's own code, sent to the host
    std::string note;                    // second line: what to do, or empty
    bool operator==(const MpReach&) const = default;
};

// The session's input log: the first tick of the match and one row of the
// 16 slots' inputs per tick since, as the peers stepped them.
struct RunLog {
    std::uint32_t first_tick = 0;
    std::vector<TickRow> rows;
    bool operator==(const RunLog&) const = default;
};

class Session {
public:
    virtual ~Session() = default;

    // The per-frame step: sockets, joins, timers and time-outs; the events
    // it produced wait in the queue until `take_events`.
    virtual void poll() = 0;
    // The queued events in the order they happened; the queue is left empty.
    virtual std::vector<MpEvent> take_events() = 0;
    // Whole milliseconds since the session's clock origin.
    virtual std::uint64_t session_time_ms() const = 0;

    // The local input of the frame about to take tick `t`.
    virtual void set_local_input(std::uint32_t t, const InputRecord& record) = 0;
    // The row of tick `t` once every slot's input is known, else none.
    virtual std::optional<TickRow> tick_inputs(std::uint32_t t) = 0;
    // Stores a completed row as simulated.
    virtual void put_tick_row(std::uint32_t t, const TickRow& row) = 0;
    // Keeps the combined state hash of simulated tick `t`; every hash
    // interval it is reported to the peers.
    virtual void record_state_hash(std::uint32_t t, std::uint64_t hash) = 0;
    // This machine's inputs stored for the ticks from `from` on, in tick
    // order: the ticks the input delay still holds back.
    virtual std::vector<InputRecord> queued_local_inputs(std::uint32_t from) const = 0;
    // The local input waiting to be merged into the next stored one.
    virtual std::optional<InputRecord> pending_local_input() const = 0;
    virtual NetStats net_stats() const = 0;
    // The frame's send of inputs, acknowledgements and timers, at `now_ms`.
    virtual void exchange_inputs(std::uint64_t now_ms) = 0;
    // Sends one message to the host (joiner) or to every peer (host).
    virtual void broadcast(const Message& message) = 0;

    // Hosts on "0.0.0.0:<port>", or the bind error.
    virtual std::expected<void, std::string> host(std::uint16_t port) = 0;
    // Dials `target`: an address, or a join code.
    virtual std::expected<void, std::string> join(std::string_view target) = 0;
    // Leaves: tells the peers once and reopens on loopback.
    virtual void leave() = 0;
    // The host starts the match with these settings; nothing on a joiner or after leaving.
    virtual void start_match(const MatchStart& match) = 0;
    // The match's settings once it started.
    virtual std::optional<MatchStart> match_start() const = 0;
    // The input log of the match so far.
    virtual RunLog run_log() const = 0;
    // The name shown to the other players, cut to 31 characters.
    virtual void set_name(std::string_view name) = 0;

    virtual std::uint8_t local_slot() const = 0;
    // Ticks between two state-hash reports; 0 counts as 1.
    virtual std::uint32_t hash_interval() const = 0;
    virtual bool hosting() const = 0;
    virtual bool refused() const = 0;
    virtual bool host_lost() const = 0;
    virtual bool host_left() const = 0;
    // The session was left.
    virtual bool has_left() const = 0;
    // What the session last had to say to the user; empty when nothing.
    virtual std::string status_text() const = 0;
    // A late join of this machine is under way.
    virtual bool late_join_active() const = 0;

    // The update's own flags and requests.
    // The session was made by the front end's lobby (not by the command line).
    virtual bool lobby_made() const = 0;
    virtual void mark_lobby_made() = 0;
    // The session is to close once its last datagrams are out.
    virtual bool closing() const = 0;
    virtual void mark_closing() = 0;
    // Forgets a late join this machine asked for and was not yet answered.
    virtual void clear_pending_join() = 0;
    // One byte per slot: 1 where a connected peer holds it (a client's only
    // peer is the host, slot 0).
    virtual std::array<std::uint8_t, SLOT_COUNT> peer_table() const = 0;
    // The players: this machine's entry first, then each connected peer.
    virtual std::vector<SessionPlayer> roster() const = 0;
    // How reachable this machine is from the Internet; none while the
    // session knows nothing of it.
    virtual std::optional<MpReach> reach_advice() const = 0;
    // A host starts punching toward a friend's join code or "a.b.c.d:port";
    // false when the text is neither, or this session does not host with
    // network settings.
    virtual bool add_punch_target(std::string_view text) = 0;

    // The network settings. The traversal settings replace the earlier ones;
    // the lobby service's address replaces the earlier one (none: no
    // service), and a hosting session lists itself afresh with it.
    virtual void set_reach_settings(ReachSettings settings) = 0;
    virtual std::optional<ReachSettings> reach_settings() const = 0;
    virtual void set_lobby_service(std::optional<std::string> address) = 0;
    virtual std::optional<std::string> lobby_service() const = 0;

    // The lobby page. The set-up is held and sent (a joiner to its host, a
    // host to every peer); the held one is the last set here or received.
    virtual void set_lobby_setup(const LobbySetup& setup) = 0;
    virtual std::optional<LobbySetup> lobby_setup() const = 0;
    // Keeps a copy of the state and sends it; the held one is the last
    // published here or received from the host.
    virtual void publish_lobby_state(const LobbyState& state) = 0;
    virtual std::optional<LobbyState> lobby_state() const = 0;
    // Sends a change of this machine's own row to the host; nothing is kept.
    virtual void send_lobby_event(const LobbyEvent& event) = 0;
    // The oldest change a client sent this host, taken from the queue.
    virtual std::optional<LobbyEvent> next_lobby_event() = 0;
    // The game this machine announces: its name, level, scenario and player
    // count, with this machine's name, port and whether its match runs.
    virtual void set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                             std::uint8_t players) = 0;
    virtual std::optional<OwnLobbyEntry> own_lobby_entry() const = 0;
    // The lobby service's list of published lobbies, in the order received;
    // empty while this machine is not browsing them.
    virtual std::vector<LobbyEntry> lobby_list() const = 0;
    // The code this machine shows for others to type, once it has one.
    virtual std::optional<std::string> join_code() const = 0;
    // On: a LAN search with this seed (one that runs is kept) and, with a
    // lobby service set, its list of lobbies; off: both dropped with what
    // they found.
    virtual void set_lan_search(bool on, std::uint32_t seed) = 0;
    // The games the LAN search found, sorted; empty while it is off.
    virtual std::vector<LanGame> lan_games() const = 0;
    // Whether the lobby service lists the hosted game publicly.
    virtual bool public_listing() const = 0;
    virtual void set_public_listing(bool on) = 0;
};

using SharedSession = std::shared_ptr<BorrowCell<Session>>;

// Binds "0.0.0.0:<port>" (0: any) and builds a session that admits nobody
// until it hosts.
std::expected<SharedSession, std::string> bind_session(std::uint16_t port);

// How the game window makes its sessions: `bind_session` in play, a scripted
// session in tests.
using SessionFactory = std::function<std::expected<SharedSession, std::string>(std::uint16_t port)>;

}  // namespace gw::net
