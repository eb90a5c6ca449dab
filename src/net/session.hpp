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
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/borrow_cell.hpp"

namespace gw::net {

inline constexpr std::size_t SLOT_COUNT = 16;
inline constexpr std::size_t INPUT_ENTRY_SIZE = 40;

// One slot's input of one tick as it travels, and a tick's row of all slots.
using InputEntry = std::array<std::uint8_t, INPUT_ENTRY_SIZE>;
using TickRow = std::array<InputEntry, SLOT_COUNT>;

using Instant = std::chrono::steady_clock::time_point;

// The state-hash datagram: this tick's combined hash and the previous announced pair.
struct StateHashMessage {
    std::uint32_t tick = 0;
    std::uint64_t hash = 0;
    std::uint32_t previous_tick = 0;
    std::uint64_t previous_hash = 0;
    bool operator==(const StateHashMessage&) const = default;
};
// The seven component hashes of a tick.
struct ComponentHashMessage {
    std::uint32_t tick = 0;
    std::array<std::uint64_t, 7> hashes{};
    bool operator==(const ComponentHashMessage&) const = default;
};
// A list of 8-byte detail values of one component of a tick.
struct HashDetailMessage {
    std::vector<std::uint64_t> values;
    std::uint32_t tick = 0;
    std::uint8_t detail = 0;
    bool operator==(const HashDetailMessage&) const = default;
};
using Message = std::variant<StateHashMessage, ComponentHashMessage, HashDetailMessage>;

struct TransferStats {
    std::optional<double> rtt_ms;  // none while no round trip was measured
    std::uint32_t input_delay = 0;  // ticks
    std::uint64_t bytes_sent = 0;
    std::uint64_t datagrams_sent = 0;
    bool operator==(const TransferStats&) const = default;
};

class Session {
public:
    virtual ~Session() = default;

    // Registers this machine's input of `tick` for sending.
    virtual void tick_window(std::uint32_t tick, const InputEntry& local) = 0;
    // The row of `tick` once every slot's input has arrived, else none.
    virtual std::optional<TickRow> tick_inputs(std::uint32_t tick) = 0;
    // Stores a completed row as simulated.
    virtual void put_tick_row(std::uint32_t tick, const TickRow& row) = 0;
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
};

using SharedSession = std::shared_ptr<BorrowCell<Session>>;

// Binds a client endpoint on `port` (0: any) and builds the session.
std::expected<SharedSession, std::string> bind_session(std::uint16_t port);

}  // namespace gw::net
