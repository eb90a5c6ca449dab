// The messages the machines of a match send each other, one record per kind
// of datagram in kind order (kind = index in `Message` + 1). Values in them
// come from other machines and are checked by whoever uses them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "net/input_record.hpp"
#include "net/match_settings.hpp"

namespace gw::net {

// A joiner asks to join, with its protocol and build numbers.
struct HelloMessage {
    std::uint16_t protocol = 0;
    std::uint32_t build = 0;
    std::string name;  // at most 31 bytes travel
    bool operator==(const HelloMessage&) const = default;
};
// The host admits a joiner into `slot` with the match's timing and settings.
struct HelloAcceptMessage {
    std::uint16_t protocol = 0;
    std::uint32_t build = 0;
    std::string name;  // the host's; at most 31 bytes travel
    std::uint8_t slot = 0;
    std::uint8_t input_delay = 0;    // ticks
    std::uint8_t hash_interval = 0;  // ticks between state-hash reports
    std::uint32_t seed = 0;          // 0 before the match has started
    MatchSettings settings;
    bool operator==(const HelloAcceptMessage&) const = default;
};
// The host turns a joiner away: 1 protocol, 2 build, 3 started, else full.
struct RefuseMessage {
    std::uint8_t reason = 0;
    bool operator==(const RefuseMessage&) const = default;
};
// Input records of the slots of `slot_mask` over consecutive ticks from
// `first_tick`, tick by tick, and the sender's acknowledgement.
struct InputsMessage {
    std::uint32_t first_tick = 0;
    std::uint16_t slot_mask = 0;
    std::vector<InputRecord> records;
    std::uint32_t ack_tick = 0xFFFFFFFF;  // 0xFFFFFFFF: none
    std::uint32_t ack_bits = 0;           // bit j: tick ack_tick + 1 + j
    bool operator==(const InputsMessage&) const = default;
};
// The state-hash datagram: this tick's combined hash and the previous announced pair.
struct StateHashMessage {
    std::uint32_t tick = 0;
    std::uint64_t hash = 0;
    std::uint32_t previous_tick = 0;
    std::uint64_t previous_hash = 0;
    bool operator==(const StateHashMessage&) const = default;
};
struct KeepAliveMessage {
    std::uint32_t sequence = 0;
    bool operator==(const KeepAliveMessage&) const = default;
};
// A slot leaves or is dropped: 0 graceful, 1 time-out, 2 match ended, 3 (and above) a failed late join.
struct LeaveMessage {
    std::uint8_t slot = 0;
    std::uint8_t reason = 0;
    bool operator==(const LeaveMessage&) const = default;
};
// Bit s set when slot s is occupied.
struct RosterMessage {
    std::uint16_t present = 0;
    bool operator==(const RosterMessage&) const = default;
};
struct GoMessage {
    std::uint32_t start_tick = 0;
    bool operator==(const GoMessage&) const = default;
};
// A lobby record, its first byte the record's own kind; the datagram does not read it.
struct LobbyMessage {
    std::vector<std::uint8_t> bytes;
    bool operator==(const LobbyMessage&) const = default;
};
// A late join the host's run log holds: `slot` plays from `tick`.
struct CatchUpEntry {
    std::uint8_t slot = 0;
    std::uint32_t tick = 0;
    bool operator==(const CatchUpEntry&) const = default;
};
// The head of a run-log transfer to a late joiner or a resynchronising peer.
struct CatchUpMessage {
    std::uint32_t base_tick = 0;
    std::uint32_t target_tick = 0;
    std::uint64_t hash = 0;  // the host's state hash at target_tick
    std::uint32_t consumed_tick = 0;
    std::vector<CatchUpEntry> entries;  // at most 255 travel
    bool operator==(const CatchUpMessage&) const = default;
};
// One chunk of that run log: `ticks` (1 to 3) whole tick rows, 16 records each.
struct ChunkMessage {
    std::uint32_t base_tick = 0;
    std::uint8_t ticks = 0;
    std::uint16_t index = 0;
    std::uint16_t count = 0;
    std::vector<InputRecord> records;
    bool operator==(const ChunkMessage&) const = default;
};
struct ChunkAckMessage {
    std::uint16_t index = 0;
    bool operator==(const ChunkAckMessage&) const = default;
};
// The late joiner has caught up and asks for its start tick.
struct JoinReadyMessage {
    bool operator==(const JoinReadyMessage&) const = default;
};
struct JoinTickMessage {
    std::uint8_t slot = 0;
    std::uint32_t tick = 0;
    bool operator==(const JoinTickMessage&) const = default;
};
// A round-trip probe with the sender's millisecond clock (low 32 bits).
struct PingMessage {
    std::uint32_t clock = 0;
    bool operator==(const PingMessage&) const = default;
};
// The echo of a ping's clock, unchanged.
struct PongMessage {
    std::uint32_t clock = 0;
    bool operator==(const PongMessage&) const = default;
};
// From `tick` on the input delay is `delay` ticks.
struct DelayMessage {
    std::uint32_t tick = 0;
    std::uint8_t delay = 0;
    bool operator==(const DelayMessage&) const = default;
};
// The seven component hashes of a tick.
struct ComponentHashMessage {
    std::uint32_t tick = 0;
    std::array<std::uint64_t, 7> hashes{};
    bool operator==(const ComponentHashMessage&) const = default;
};
// A list of 8-byte detail values of one component of a tick. The values are
// kept as the eight bytes of each double as they travel, so no payload of a
// NaN is ever changed on the way.
struct HashDetailMessage {
    std::vector<std::uint64_t> values;  // at most 160 travel
    std::uint32_t tick = 0;
    std::uint8_t detail = 0;
    bool operator==(const HashDetailMessage&) const = default;
};
// A peer asks the host for a resynchronisation from `tick`.
struct ResyncMessage {
    std::uint32_t tick = 0;
    bool operator==(const ResyncMessage&) const = default;
};

using Message = std::variant<HelloMessage, HelloAcceptMessage, RefuseMessage, InputsMessage, StateHashMessage,
                             KeepAliveMessage, LeaveMessage, RosterMessage, GoMessage, LobbyMessage, CatchUpMessage,
                             ChunkMessage, ChunkAckMessage, JoinReadyMessage, JoinTickMessage, PingMessage,
                             PongMessage, DelayMessage, ComponentHashMessage, HashDetailMessage, ResyncMessage>;

// The datagram kind of a message, 1 to 21.
inline std::uint8_t message_kind(const Message& m) { return static_cast<std::uint8_t>(m.index() + 1); }

}  // namespace gw::net
