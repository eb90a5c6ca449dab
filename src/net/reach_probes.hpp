// The small probes that help peers find each other across home routers:
// a host punches toward a joiner's address (GWP), a joiner behind the same
// router asks for the host on its own network (GWQ) and the host answers
// (GWR). All three are 12 bytes: three letters, a byte nobody reads and a
// little-endian token. Here too: the summaries the host's and joiner's
// reach states give the advice and the join-code queries.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/socket.hpp"

namespace gw::net {

enum class ReachKind : std::uint8_t { open_upnp = 0, open_natpmp = 1, checking = 2, public_only = 4, no_public = 5 };

inline constexpr std::size_t PROBE_SIZE = 12;
// The joiner's search: bursts to the host's port, at most this many, this far apart.
inline constexpr std::uint32_t PROBE_BURSTS = 10;
inline constexpr std::uint64_t PROBE_BURST_MS = 400;
// A host punches every 100 ms toward a target for 15 s, and answers at most
// 16 searches between two steps.
inline constexpr std::uint64_t PUNCH_INTERVAL_MS = 100;
inline constexpr std::uint64_t PUNCH_LIFETIME_MS = 14999;
inline constexpr std::size_t MAX_QUEUED_REPLIES = 16;

enum class ProbeKind : std::uint8_t { Punch, Query, Reply };  // "GWP", "GWQ", "GWR"

struct Probe {
    ProbeKind kind = ProbeKind::Punch;
    std::uint64_t token = 0;
    bool operator==(const Probe&) const = default;
};

std::array<std::uint8_t, PROBE_SIZE> encode_probe(const Probe& probe);
// A probe is exactly 12 bytes beginning with one of the three letters;
// byte 3 may hold anything.
std::optional<Probe> decode_probe(std::span<const std::uint8_t> bytes);

// The host's token generator: one step of Knuth's 64-bit MMIX generator;
// the new state is the token.
std::uint64_t next_punch_token(std::uint64_t& state);

enum class PunchState : std::uint8_t { active = 0, answered = 1, expired = 2 };

// One address the host punches toward.
struct PunchTarget {
    platform::SocketAddress address;
    std::uint64_t token = 0;
    PunchState state = PunchState::active;
    bool started = false;
    std::uint64_t start_ms = 0;
    std::uint64_t next_send_ms = 0;
};

// A GWR the host owes a searching joiner, sent at the end of its step.
struct QueuedReply {
    platform::SocketAddress to;
    std::uint64_t token = 0;
};

// The host's reachability as the front end reads it.
struct HostReachInfo {
    std::optional<std::string> code;  // the long join code, once the public endpoint is known and usable
    std::string note;
    std::vector<std::pair<platform::SocketAddress, PunchState>> targets;  // in the order added
    ReachKind kind = ReachKind::checking;
    bool ports_differ = false;
    std::uint16_t port = 0;
    std::optional<platform::SocketAddress> public_endpoint;
    bool operator==(const HostReachInfo&) const = default;
};

// A join attempt's reachability as the front end reads it.
struct JoinReachInfo {
    std::optional<std::string> own_code;  // the code this joiner sends the host
    std::array<std::uint8_t, 4> host_address{};  // the host's public address, from the typed target
    std::uint16_t host_port = 0;
    bool stun_usable = false;
    bool host_public_only = false;  // bit 0 of the host's code flags
    bool both_differ = false;       // both routers change ports per destination
    bool operator==(const JoinReachInfo&) const = default;
};

}  // namespace gw::net
