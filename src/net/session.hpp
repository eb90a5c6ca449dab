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
#include "net/mp_event.hpp"
#include "net/session_messages.hpp"

namespace gw::net {

inline constexpr std::size_t INPUT_ENTRY_SIZE = 40;

// One slot's input of one tick as the game packs it, and a tick's row of
// all slots, until the session's rows are rows of input records.
using InputEntry = std::array<std::uint8_t, INPUT_ENTRY_SIZE>;
using EntryRow = std::array<InputEntry, SLOT_COUNT>;

using Instant = std::chrono::steady_clock::time_point;

struct TransferStats {
    std::optional<double> rtt_ms;  // none while no round trip was measured
    std::uint32_t input_delay = 0;  // ticks
    std::uint64_t bytes_sent = 0;
    std::uint64_t datagrams_sent = 0;
    bool operator==(const TransferStats&) const = default;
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

    // Registers this machine's input of `tick` for sending.
    virtual void tick_window(std::uint32_t tick, const InputEntry& local) = 0;
    // The row of `tick` once every slot's input has arrived, else none.
    virtual std::optional<EntryRow> tick_inputs(std::uint32_t tick) = 0;
    // This machine's inputs stored for the ticks from `from` on, in tick
    // order: the ticks the input delay still holds back.
    virtual std::vector<InputEntry> queued_local_inputs(std::uint32_t from) const = 0;
    // The local input waiting to be merged into the next stored one (the
    // target tick was filled already), when there is one.
    virtual std::optional<InputEntry> pending_local_input() const = 0;
    // Stores a completed row as simulated.
    virtual void put_tick_row(std::uint32_t tick, const EntryRow& row) = 0;
    // Stores the combined state hash of a simulated tick.
    virtual void record_state_hash(std::uint32_t tick, std::uint64_t hash) = 0;
    // Sends one message to the host (client side) or to every peer (host side).
    virtual void broadcast(const Message& message) = 0;
    virtual TransferStats transfer_stats() const = 0;
    // Leaves the match: tells the peers, withdraws the lobby listing, closes
    // the socket and reopens on loopback.
    virtual void leave() = 0;

    virtual std::uint8_t local_slot() const = 0;
    virtual std::uint32_t input_delay() const = 0;
    // Ticks between two state-hash broadcasts; 0 counts as 1.
    virtual std::uint32_t hash_every() const = 0;
    // The session was left or closed.
    virtual bool ended() const = 0;
    // The session is being left.
    virtual bool closing() const = 0;
    virtual std::optional<Instant> start_instant() const = 0;
    virtual std::uint32_t acknowledged_tick() const = 0;

    // The session's per-frame step (sockets, joins, timers); the events it
    // produced wait in its queue until `take_events`.
    virtual void join_by_code() = 0;
    // The queued events in the order they happened; the queue is left empty.
    virtual std::vector<MpEvent> take_events() = 0;
    // Hosts on "0.0.0.0:<port>", or the bind error.
    virtual std::expected<void, std::string> host(std::uint16_t port) = 0;
    // Dials `target`: an address, or a short code the lobby server resolves.
    virtual std::expected<void, std::string> lookup_code(std::string_view target) = 0;
    // The host starts the match with these settings; every peer is sent them.
    virtual void start_match(const MatchRecord& record) = 0;
    // The frame's send and receive of inputs and acknowledgements, at `now_ms`.
    virtual void exchange_inputs(std::uint64_t now_ms) = 0;
    // The match's settings as the session holds them; empty before a match.
    virtual MatchRecord match_summary() const = 0;
    // The input log of the match so far.
    virtual RunLog run_log() const = 0;
    // Tells the peers this machine reached its debriefing at `tick` with this board.
    virtual void send_debriefing_reached(std::uint32_t tick, std::uint64_t board_hash) = 0;
    // Tells the peers why this machine gives up its slot (a failed late join: 3).
    virtual void send_slot_reason(std::uint8_t slot, std::uint8_t reason) = 0;
    // The name shown to the other players, cut to 31 characters.
    virtual void set_player_name(std::string_view name) = 0;
    // The acknowledged tick moves up to the latest tick received.
    virtual void acknowledge_latest() = 0;
    // The session is to close once its last datagrams are out.
    virtual void mark_closing() = 0;
    // Forgets a late join this machine asked for and was not yet answered.
    virtual void clear_pending_join() = 0;

    // The slots of the peers connected now.
    virtual std::vector<std::uint32_t> peers() const = 0;
    // The session was made by the front end's lobby (not by the command line).
    virtual bool lobby_made() const = 0;
};

using SharedSession = std::shared_ptr<BorrowCell<Session>>;

// Binds a client endpoint on `port` (0: any) and builds the session.
std::expected<SharedSession, std::string> bind_session(std::uint16_t port);

// How the game window makes its sessions: `bind_session` in play, a scripted
// session in tests.
using SessionFactory = std::function<std::expected<SharedSession, std::string>(std::uint16_t port)>;

}  // namespace gw::net
