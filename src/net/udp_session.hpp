// A network session over its UDP endpoint: the session core and the
// operations the other steps share (sending to everyone, the roster,
// dropping a slot), and the receiving half that reads every waiting
// datagram and acts on the match datagrams among them. The session reads
// no clock of its own: the clock pair is handed in, so a test can step it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/match_start.hpp"
#include "net/lan_discovery.hpp"
#include "net/lobby_server.hpp"
#include "net/lobby_service.hpp"
#include "net/local_address.hpp"
#include "net/mp_event.hpp"
#include "net/reach.hpp"
#include "net/roster.hpp"
#include "net/session_core.hpp"
#include "net/session.hpp"
#include "net/session_event.hpp"

namespace gw::net {

// Milliseconds: `monotonic` since the session began, `wall` since the epoch.
struct SessionClock {
    std::function<std::uint64_t()> monotonic;
    std::function<std::uint64_t()> wall;

    // The wall clock in nanoseconds (its milliseconds × 10⁶, wrapping) as the
    // seeds and nonces read it: a seed is never 0 (a clock reading 0 gives
    // 1); a nonce is its low 32 bits with the lowest set, so odd.
    std::uint64_t wall_nanoseconds() const { return wall() * 1'000'000; }
    std::uint64_t wall_seed() const {
        const std::uint64_t ns = wall_nanoseconds();
        return ns == 0 ? 1 : ns;
    }
    std::uint32_t wall_nonce() const { return static_cast<std::uint32_t>(wall_nanoseconds()) | 1U; }

    // The steady clock from the moment of the call, and the system clock.
    static SessionClock system();
};

// An inputs datagram for one peer and the last tick it carries (which does
// not travel).
struct BuiltInputs {
    InputsMessage message;
    std::uint32_t last_tick = 0;
};

// The host's match start message, sent again this often until its deadline.
inline constexpr std::uint64_t MATCH_START_REPEAT_MS = 67;
struct PendingLobbyMessage {
    std::vector<std::uint8_t> bytes;
    std::uint64_t next_send_ms = 0;
    std::uint64_t deadline_ms = 0;
};

class UdpSession final : public Session {
public:
    UdpSession(SessionCore core, SessionClock clock) : core_(std::move(core)), clock_(std::move(clock)) {}
    UdpSession(UdpSession&& other) noexcept;
    UdpSession& operator=(UdpSession&&) = delete;
    UdpSession(const UdpSession&) = delete;
    UdpSession& operator=(const UdpSession&) = delete;
    // Says goodbye (a graceful leave of the own slot) unless the leave
    // notice went out already; the endpoint closes with the core.
    ~UdpSession() override;

    // A session on "0.0.0.0:<port>" whose host core admits nobody until
    // `host` runs, or "bind {address}: {system text}".
    static std::expected<UdpSession, std::string> bind(std::uint16_t port, SessionClock clock);

    SessionCore& core() { return core_; }
    const SessionCore& core() const { return core_; }
    const SessionClock& clock() const { return clock_; }
    // Takes the time of this step: whole ms since the clock origin.
    void read_clock() { core_.now_ms = session_time_ms(); }
    // A new role counts its time from now.
    void reset_clock_origin() {
        origin_ms_ = clock_.monotonic();
        read_clock();
    }
    // Set once the leave notice has been sent, so tear-down sends no second one.
    void mark_left() { left_ = true; }

    // The own name becomes the first 31 characters of `name`.
    void set_name(std::string_view name) override;
    // To the host (joiner), or to every connected peer in admission order (host).
    void broadcast(const Message& message) override;
    void broadcast_roster();
    // Bit s set for each present slot.
    RosterMessage roster_message() const;
    // The own entry, the host's or every connected peer's, sorted by slot (stably).
    std::vector<SessionPlayer> roster() const override;
    // The host's reach advice with the code to show, or the joiner's with
    // its own code; none without a reach state.
    std::optional<MpReach> reach_advice() const override;
    // The code this machine shows for others to type: the lobby service's
    // while it is current, else the lobby server's, else the long join code.
    std::optional<std::string> join_code() const override;
    bool add_punch_target(std::string_view text) override {
        return host_reach_ != nullptr && host_reach_->add_punch_target(text).has_value();
    }
    // Takes a slot out of the match; slot 0 and slots above 15 are ignored.
    void drop_slot(std::uint8_t slot, std::string_view name, DropReason reason, SessionEvents& events);
    // The host's address as a joiner; 127.0.0.1:0 as a host.
    SocketAddress host_address() const;

    void send_message(const SocketAddress& to, const Message& message);
    // The host's acceptance of a joiner into `slot`; nothing on a joiner.
    void send_hello_accept(const SocketAddress& to, std::uint8_t slot);

    // The input of `slot` at `tick` as the match steps it: a stored or a
    // neutral record, or none while it is not known. Ends a catch-up once
    // the own slot is asked for a tick of its own from its join tick on.
    std::optional<InputRecord> input_at(std::uint8_t slot, std::uint32_t tick);
    // The same for filling inputs datagrams, without the catch-up rules.
    std::optional<InputRecord> outgoing_input(std::uint8_t slot, std::uint32_t tick) const;
    // The inputs datagram for `peer` from tick `first`, at most up to
    // `limit`: none when the first tick is not known for every slot it
    // carries, or the window is empty.
    std::optional<BuiltInputs> build_inputs_message(const PeerRecord& peer, std::uint32_t first,
                                                    std::uint32_t limit) const;
    // The sending half of a step at `now_ms`: inputs, resends,
    // acknowledgements, pings, delay announcements, keep-alives and the
    // start repeats, sent in one batch at the end.
    void exchange_inputs(std::uint64_t now_ms) override;

    // The local input of the frame about to take tick `t`, stored at t plus
    // the input delay in force.
    void set_local_input(std::uint32_t t, const InputRecord& record) override;
    // The row of tick `t` once every slot's input is known; a stall is noted once.
    std::optional<TickRow> tick_inputs(std::uint32_t t) override;
    // Logs the row the game took for tick `t`.
    void put_tick_row(std::uint32_t t, const TickRow& row) override;
    // Keeps the state hash of simulated tick `t`; every hash interval it is
    // reported to the peers with the previous report.
    void record_state_hash(std::uint32_t t, std::uint64_t hash) override;
    NetStats net_stats() const override;

    // The host starts the match: the settings, the seed and the go signal to
    // every peer, and the first input delay from the measured round trips.
    // Nothing on a joiner or after leaving.
    void start_match(const MatchStart& match) override;
    // Every 30 ticks of a started match, the host moves the input delay
    // towards what the worst round trip asks for.
    void adapt_input_delay();

    std::optional<MatchStart> match_start() const override { return match_start_; }
    const std::optional<PendingLobbyMessage>& pending_lobby() const { return pending_lobby_; }
    // The queued front-end events in the order they happened; the queue is left empty.
    std::vector<MpEvent> take_events() override { return std::exchange(mp_events_, {}); }

    // The per-frame step in its fixed order: announcements, reach, the
    // reach line, the match start repeats, receive, hello, delay schedule,
    // exchange, time-outs, stall notes, translation.
    void poll() override;
    // A host's upkeep at `now` with the previous poll's set-aside datagrams:
    // the lobby server registration, LAN answers, the lobby service listing.
    void announce(std::uint64_t now, const std::deque<SetAside>& previous);
    // The host's match start message again, every 67 ms to its deadline.
    void repeat_match_start(std::uint64_t now);
    // Logs the reach advice as one line whenever it changes.
    void log_reach_line();
    // Turns one poll's internal events into front-end events and flags.
    void translate(SessionEvents& events);
    // A lobby payload from `sender_slot` (the host is 0): the set-up, the
    // match start, the lobby state, a lobby event or a debriefing notice.
    // Nothing received is passed on to the other peers.
    void dispatch_lobby(std::span<const std::uint8_t> payload, std::uint8_t sender_slot);
    std::uint64_t session_time_ms() const override { return clock_.monotonic() - origin_ms_; }

    // The openers: a host on "0.0.0.0:<port>" (loopback first, so the port
    // is free to take), a client on any port, and the loopback fallback.
    std::expected<void, std::string> host(std::uint16_t port) override;
    std::expected<void, std::string> open_client(const SocketAddress& address);
    void open_loopback();
    // Hands the host's reach state to a thread that only drops it (which
    // removes the router's mapping without holding up the frame) and drops
    // the joiner's at once.
    void release_reach();
    // The reach states while they exist; the joiner's is made by joining.
    const HostReach* host_reach() const { return host_reach_.get(); }
    const JoinReach* join_reach() const { return join_reach_.get(); }
    std::expected<void, std::string> join(std::string_view target) override;
    void leave() override;

    std::vector<InputRecord> queued_local_inputs(std::uint32_t from) const override;
    std::optional<InputRecord> pending_local_input() const override { return core_.pending_local_input; }
    RunLog run_log() const override { return RunLog{core_.run_log_base, core_.run_log}; }
    std::uint8_t local_slot() const override { return core_.local_slot; }
    std::uint32_t hash_interval() const override { return core_.config.hash_interval; }
    bool hosting() const override { return hosting_; }
    bool refused() const override { return refused_; }
    bool host_lost() const override { return host_lost_; }
    bool host_left() const override { return host_left_; }
    bool has_left() const override { return left_; }
    std::string status_text() const override { return status_; }
    // A joiner receiving the host's run log, or one that joined a running match.
    bool late_join_active() const override {
        const JoinerRole* joiner = core_.joiner();
        return joiner != nullptr && (joiner->catch_up.has_value() || core_.late_joined);
    }
    bool lobby_made() const override { return lobby_made_; }
    void mark_lobby_made() override { lobby_made_ = true; }
    bool closing() const override { return closing_; }
    void mark_closing() override { closing_ = true; }
    // Stops the join-ready requests of a finished catch-up.
    void clear_pending_join() override { core_.join_ready_ms.reset(); }
    std::array<std::uint8_t, SLOT_COUNT> peer_table() const override;

    void set_reach_settings(ReachSettings settings) override { reach_settings_ = std::move(settings); }
    std::optional<ReachSettings> reach_settings() const override { return reach_settings_; }
    void set_lobby_service(std::optional<std::string> address) override { lobby_service_ = std::move(address); }
    std::optional<std::string> lobby_service() const override { return lobby_service_; }
    void set_lobby_setup(const LobbySetup& setup) override;
    std::optional<LobbySetup> lobby_setup() const override { return lobby_setup_; }
    void publish_lobby_state(const LobbyState& state) override;
    std::optional<LobbyState> lobby_state() const override { return lobby_state_; }
    void send_lobby_event(const LobbyEvent& event) override;
    std::optional<LobbyEvent> next_lobby_event() override;
    void set_listing(std::string_view game_name, std::uint32_t map, std::uint32_t scenario,
                     std::uint8_t players) override;
    std::optional<OwnLobbyEntry> own_lobby_entry() const override { return own_lobby_entry_; }
    // Whether the lobby service lists the hosted game publicly; on from the start.
    void set_public_listing(bool on) override { public_listing_ = on; }
    bool public_listing() const override { return public_listing_; }
    // On: a search that also asks the lobby server's directory, and the
    // lobby service's list when one is set.
    void set_lan_search(bool on, std::uint32_t seed) override;
    std::vector<LanGame> lan_games() const override;
    // The lobby server registration while hosting, once one was sent.
    const std::optional<LobbyServerRegistration>& registration() const { return registration_; }
    const std::optional<LobbyHostState>& lobby_host() const { return lobby_host_; }
    // How the announcements find the outward interface's address (tests fix it).
    void set_interface_probe(std::function<std::optional<Ipv4>()> probe) { interface_probe_ = std::move(probe); }
    std::vector<LobbyEntry> lobby_list() const override {
        return lobby_list_state_ ? lobby_list_state_->entries : std::vector<LobbyEntry>{};
    }
    // The LAN search the join page runs, stepped first in every poll; none
    // while nobody searches.
    std::optional<LanDiscovery>& lan_discovery() { return lan_discovery_; }
    const std::optional<LanDiscovery>& lan_discovery() const { return lan_discovery_; }

    // One message of the batch and the index of the peer it goes to.
    struct Outgoing {
        std::size_t peer = 0;
        Message message;
    };

    // A hello from `address` while the match runs: a late joiner is given a
    // slot (the one its name had, else the lowest free) and the run log up
    // to the newest hashed tick; a known address gets its acceptance again.
    void begin_late_join(const SocketAddress& address, std::string_view name, SessionEvents& events);
    // The host's run-log chunks due to each transferring peer that answered.
    void chunk_pass(std::vector<PeerRecord>& peers, std::vector<Outgoing>& batch);
    // The poll's catch-up and hash steps at the poll's time: the join-ready
    // and resync requests of a joiner, the comparison of every peer's
    // hashes with the own, and the pruning of every per-tick history to the
    // last 512 ticks.
    void join_ready_step();
    void resync_step(SessionEvents& events);
    void compare_hashes(SessionEvents& events);
    void prune_history();

    // Reads every waiting datagram: match datagrams are handled, the others
    // kept aside (the 64 newest).
    void receive_step(SessionEvents& events);
    // Acts on one decoded message from `source`; every rejection is silent.
    void handle_datagram(const SocketAddress& source, Message message, SessionEvents& events);

    // The poll's join steps: the look-ups' answers (offered the previous
    // poll's set-aside datagrams) and the dial of what they found, then the
    // re-dial of a host found on this machine's own network.
    void lookup_steps(const std::deque<SetAside>& previous);
    void same_network_redial();
    const std::optional<LobbyServerLookup>& server_lookup() const { return server_lookup_; }
    const std::optional<CodeLookupState>& code_lookup() const { return code_lookup_; }

private:
    // Sends raw bytes through the endpoint, counted like a message.
    void send_counted(const SocketAddress& to, std::span<const std::uint8_t> bytes);
    // The joiner's reach record for `target`, when network settings are loaded.
    void start_join_reach(std::string_view target, const std::optional<SocketAddress>& host_lan);
    // The own player name as the roster has it.
    std::optional<std::string> own_roster_name() const;
    void dial_found(std::string_view code, const SocketAddress& host, const std::optional<SocketAddress>& host_lan);
    // A new core in place of the old one, keeping the own name, with the
    // role flag and fresh role state.
    void take_role(SessionCore core, bool hosting);
    void reset_role();
    void host_datagram(HostRole& host, const SocketAddress& source, Message& message, SessionEvents& events);
    void joiner_datagram(JoinerRole& joiner, const SocketAddress& source, Message& message, SessionEvents& events);
    void host_hello(HostRole& host, const SocketAddress& source, const HelloMessage& hello, SessionEvents& events);
    void host_inputs(PeerRecord& peer, const InputsMessage& inputs);
    void joiner_inputs(JoinerRole& joiner, const InputsMessage& inputs);
    void joiner_accept(JoinerRole& joiner, HelloAcceptMessage& accept, SessionEvents& events);
    void joiner_leave(const LeaveMessage& leave, SessionEvents& events);
    void joiner_delay(const DelayMessage& delay);
    void take_pong(PeerRecord& peer, std::uint32_t echoed);
    void host_resync(PeerRecord& peer, SessionEvents& events);
    void host_chunk_ack(PeerRecord& peer, std::uint16_t index);
    void host_join_ready(PeerRecord& peer, SessionEvents& events);
    void joiner_catch_up(JoinerRole& joiner, CatchUpMessage& head);
    void joiner_chunk(JoinerRole& joiner, ChunkMessage& chunk, SessionEvents& events);
    void joiner_join_tick(JoinerRole& joiner, const JoinTickMessage& join, SessionEvents& events);
    void compare_source(std::uint8_t slot, const std::map<std::uint32_t, std::uint64_t>& hashes,
                        SessionEvents& events);
    // The catch-up head for a transfer to `target` (hash `hash`) whose joiner
    // takes its own inputs as neutral up to `end_tick`.
    CatchUpMessage catch_up_head(std::uint32_t target, std::uint64_t hash, std::uint32_t end_tick) const;
    // The newest tick a catch-up may target: min(log base + rows, consumed
    // tick), 0 while no tick was consumed.
    std::uint32_t catch_up_reach() const;
    // Takes the leave notices of `slot` out of the repeat queue.
    void cancel_departures(std::uint8_t slot);

    const InputRecord* find_input(std::uint8_t slot, std::uint32_t tick);
    const InputRecord* find_outgoing(std::uint8_t slot, std::uint32_t tick) const;

    void exchange_with(std::vector<PeerRecord>& peers, std::size_t index, std::optional<std::uint32_t> bound,
                       std::vector<Outgoing>& batch);
    void send_batch(std::vector<PeerRecord>& peers, std::vector<Outgoing>& batch);
    void advance_complete_tick();
    std::optional<std::uint32_t> send_bound() const;

    SessionCore core_;
    SessionClock clock_;
    std::uint64_t origin_ms_ = 0;  // the monotonic reading the session's time counts from
    std::vector<std::uint8_t> scratch_;  // the datagram being encoded
    bool left_ = false;
    bool hosting_ = core_.host() != nullptr;
    std::optional<MatchStart> match_start_;
    std::vector<MpEvent> mp_events_;
    std::optional<PendingLobbyMessage> pending_lobby_;
    bool refused_ = false;
    bool host_lost_ = false;
    bool host_left_ = false;
    bool lobby_made_ = false;
    bool closing_ = false;
    std::string status_;
    std::vector<Outgoing> batch_;  // kept between steps for its room
    // The network settings and the lobby page; they outlive every core.
    std::optional<ReachSettings> reach_settings_;
    std::unique_ptr<HostReach> host_reach_;
    std::unique_ptr<JoinReach> join_reach_;
    std::optional<std::string> lobby_service_;
    std::optional<LobbySetup> lobby_setup_;
    std::optional<LobbyState> lobby_state_;
    std::deque<LobbyEvent> lobby_events_;  // a host's, oldest first
    std::optional<OwnLobbyEntry> own_lobby_entry_;
    // The lobby service's client and its states: the host's publishing (made
    // when the first listing falls due), the browsed list and a short-code
    // look-up; each is stepped by the poll while it exists.
    LobbyService lobby_client_;
    std::optional<LobbyHostState> lobby_host_;
    std::optional<LobbyListState> lobby_list_state_;
    std::optional<CodeLookupState> code_lookup_;
    // A short code asked of the lobby server, while its answer is awaited.
    std::optional<LobbyServerLookup> server_lookup_;
    std::uint64_t next_listing_ms_ = 0;
    std::optional<LanDiscovery> lan_discovery_;
    // The host's lobby server registration and when the next goes out;
    // the time survives a new hosting (whose clock starts again).
    std::optional<LobbyServerRegistration> registration_;
    std::uint64_t next_registration_ms_ = 0;
    bool public_listing_ = true;
    std::function<std::optional<Ipv4>()> interface_probe_ = outgoing_interface_probe;
    std::optional<std::string> last_reach_line_;  // the reach advice last logged
    bool live_ = true;  // false once moved from
};

// The record input_at and outgoing_input answer with, without copying it;
// here, so the game's 16 look-ups a tick are inlined.
namespace session_detail {
inline const InputRecord NEUTRAL_INPUT = InputRecord::neutral();
inline const InputRecord* stored_in(const SlotInputs& table, std::uint32_t tick) {
    const auto found = table.find(tick);
    return found == table.end() ? nullptr : &found->second;
}
}  // namespace session_detail

inline const InputRecord* UdpSession::find_input(std::uint8_t slot, std::uint32_t tick) {
    using session_detail::NEUTRAL_INPUT;
    using session_detail::stored_in;
    if (slot != core_.local_slot) return find_outgoing(slot, tick);
    const SlotInputs& table = core_.inputs[slot];
    if (core_.catch_up_requested) return nullptr;
    if (core_.catching_up) {
        if (tick <= core_.catch_up_base) {
            const InputRecord* record = stored_in(table, tick);
            return record != nullptr ? record : &NEUTRAL_INPUT;
        }
        if (tick < core_.first_tick[slot]) return &NEUTRAL_INPUT;
        core_.catching_up = false;
        return stored_in(table, tick);
    }
    if (!core_.present[slot] || tick < core_.first_tick[slot]) return &NEUTRAL_INPUT;
    return stored_in(table, tick);
}

inline const InputRecord* UdpSession::find_outgoing(std::uint8_t slot, std::uint32_t tick) const {
    using session_detail::NEUTRAL_INPUT;
    using session_detail::stored_in;
    const SlotInputs& table = core_.inputs[slot];
    const bool local = slot == core_.local_slot;
    if (!local && core_.joiner() != nullptr) return stored_in(table, tick);
    if (core_.present[slot]) {
        if (tick < core_.first_tick[slot]) return &NEUTRAL_INPUT;
        return stored_in(table, tick);
    }
    // A departed slot counts over the ticks it played, neutral outside them;
    // the own slot counts only while present.
    if (!local && tick >= core_.first_tick[slot] && tick < core_.last_tick[slot]) return stored_in(table, tick);
    return &NEUTRAL_INPUT;
}

}  // namespace gw::net
