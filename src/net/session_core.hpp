// The part of a session that is built around one bound endpoint and
// replaced whole when the machine binds another: its role (host or joiner),
// the 16 player slots with their input tables, the run log, the timing
// values, counters and the flags of the match's progress.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "net/input_record.hpp"
#include "net/match_settings.hpp"
#include "net/net_socket.hpp"
#include "net/peer_record.hpp"
#include "net/session_config.hpp"
#include "net/session_messages.hpp"

namespace gw::net {

// No tick, in acknowledgement and first-tick fields.
inline constexpr std::uint32_t NO_TICK = 0xFFFFFFFF;
// A time that never comes: the hellos of a refused joiner stop.
inline constexpr std::uint64_t NEVER_MS = std::numeric_limits<std::uint64_t>::max();
// Datagrams that are not match datagrams, kept for the other packet families.
inline constexpr std::size_t SET_ASIDE_LIMIT = 64;
// How far past the current tick a peer's inputs are kept; a peer is never
// more than its input delay (at most 255 ticks) ahead.
inline constexpr std::uint32_t INPUT_HORIZON_TICKS = 1024;

// Per slot, the inputs known for each tick; looked up by tick, never walked.
using SlotInputs = std::unordered_map<std::uint32_t, InputRecord>;
using SlotTables = std::array<SlotInputs, SLOT_COUNT>;

// The 16 empty per-slot input tables.
SlotTables session_tables_new();

// A joiner's receiving state of a run log: one entry per chunk index.
struct CatchUpState {
    std::vector<std::optional<std::vector<InputRecord>>> chunks;
    std::uint64_t hash = 0;
    std::uint32_t base_tick = 0;
    std::uint32_t target_tick = 0;
    std::uint16_t chunk_count = 0;
    std::size_t held = 0;  // entries that hold their chunk
};

struct HostRole {
    MatchSettings settings;
    std::uint32_t seed = 0;         // 0 until the match starts
    std::vector<PeerRecord> peers;  // in order of admission
};

struct JoinerRole {
    SocketAddress host_address;
    std::optional<PeerRecord> host_peer;  // from the host's hello-accept on
    bool accepted = false;
    std::uint64_t next_hello_ms = 0;  // 0: the first hello goes out on the first poll
    std::optional<CatchUpState> catch_up;
    std::optional<AcceptedSettings> accepted_settings;
};

struct SetAside {
    SocketAddress from;
    std::vector<std::uint8_t> bytes;
};

// A message sent again to everyone until its deadline.
struct RepeatedAnnouncement {
    Message message;
    std::uint64_t deadline_ms = 0;
};

struct DelayChange {
    std::uint32_t tick = 0;
    std::uint32_t delay = 0;
    bool operator==(const DelayChange&) const = default;
};

// The first tick the game found incomplete, and the slots it lacked.
struct StallRecord {
    std::uint32_t tick = 0;
    std::vector<std::uint8_t> slots;  // ascending
    bool operator==(const StallRecord&) const = default;
};

// A state hash this machine reported to its peers.
struct ReportedHash {
    std::uint32_t tick = 0;
    std::uint64_t hash = 0;
};

// The host's wait for a mismatching peer to repair itself by a resync.
struct PendingResync {
    std::uint32_t tick = 0;
    std::uint8_t slot = 0;
    std::uint64_t deadline_ms = 0;
    bool operator==(const PendingResync&) const = default;
};

// A compared pair of a peer's and the own state hash: the slot above the tick.
inline std::uint64_t compared_key(std::uint8_t slot, std::uint32_t tick) {
    return std::uint64_t{slot} << 32 | tick;
}

struct SessionCore {
    NetSocket endpoint;
    SessionConfig config;
    std::variant<HostRole, JoinerRole> role;
    std::string name = "player";
    std::uint8_t local_slot = 0;
    std::array<bool, SLOT_COUNT> present{true};
    std::array<std::uint32_t, SLOT_COUNT> first_tick{};
    std::array<std::uint32_t, SLOT_COUNT> last_tick{};
    std::array<std::string, SLOT_COUNT> slot_names{};
    SlotTables inputs = session_tables_new();
    std::vector<TickRow> run_log;
    std::uint32_t run_log_base = 0;
    std::vector<CatchUpEntry> late_joins;  // in seeding order
    std::vector<DelayChange> delay_schedule;            // sorted by tick
    std::map<std::uint32_t, std::uint64_t> state_hashes;  // walked in tick order
    std::unordered_set<std::uint64_t> compared;  // compared_key of each pair compared once
    std::uint64_t now_ms = 0;
    std::uint64_t bytes_sent = 0;
    std::uint64_t packets_sent = 0;
    std::uint64_t bytes_received = 0;
    std::uint64_t packets_received = 0;
    std::uint32_t start_tick = 0;
    std::optional<std::uint32_t> consumed_tick;
    std::optional<std::uint32_t> complete_tick;
    std::optional<std::uint32_t> next_local_tick;
    std::uint32_t catch_up_base = 0;
    std::uint32_t resync_tick = 0;
    std::uint32_t keepalive_counter = 0;
    std::uint64_t inputs_resent = 0;  // input datagrams sent again after a loss
    // The local input of a frame whose target tick was filled already; it
    // is merged into the next one.
    std::optional<InputRecord> pending_local_input;
    std::uint64_t consumed_advanced_ms = 0;  // when consumed_tick last moved
    bool stalled = false;
    std::optional<StallRecord> stall;          // taken by the poll
    std::optional<std::uint32_t> resume_tick;  // taken by the poll
    std::optional<ReportedHash> reported_hash;
    std::uint32_t next_delay_evaluation = 0;  // tick
    std::uint32_t delay_lowering = 0;         // evaluations in a row that asked for less
    std::deque<SetAside> set_aside;
    std::vector<RepeatedAnnouncement> repeats;
    std::optional<std::uint64_t> join_ready_ms;  // the next PT_JOIN_READY, while armed
    std::optional<PendingResync> pending_resync;
    // A joiner's resync request: its tick is resync_tick; when it was made
    // (the last one), last sent and given up.
    std::optional<std::uint64_t> last_resync_ms;
    std::uint64_t resync_sent_ms = 0;
    std::uint64_t resync_deadline_ms = 0;
    std::uint32_t prune_mark = 0;  // the tick below which the histories were last pruned
    bool started = false;
    bool host_left_reported = false;
    bool late_joined = false;
    bool catching_up = false;
    bool catch_up_requested = false;
    bool first_poll_done = false;
    bool match_ended = false;

    // A host around `endpoint`: no peers, seed 0, slot 0 only.
    static SessionCore create(NetSocket endpoint, const SessionConfig& config, const MatchSettings& settings);
    // A joiner of `host_address`, not yet accepted.
    static SessionCore create_client(NetSocket endpoint, const SessionConfig& config,
                                     const SocketAddress& host_address);

    HostRole* host() { return std::get_if<HostRole>(&role); }
    JoinerRole* joiner() { return std::get_if<JoinerRole>(&role); }
    const HostRole* host() const { return std::get_if<HostRole>(&role); }
    const JoinerRole* joiner() const { return std::get_if<JoinerRole>(&role); }

    // The larger of consumed_tick and complete_tick that are set; start_tick without either.
    std::uint32_t current_tick() const;

private:
    SessionCore(NetSocket socket, const SessionConfig& cfg, std::variant<HostRole, JoinerRole> r)
        : endpoint(std::move(socket)), config(cfg), role(std::move(r)) {}
};

}  // namespace gw::net
