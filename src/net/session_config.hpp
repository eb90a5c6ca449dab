// The fixed timing and version values of a session, and why a slot leaves a
// match (the byte its leave notice carries).
#pragma once

#include <cstdint>

namespace gw::net {

// One tick of the 60-per-second match clock, in milliseconds.
inline constexpr double TICK_MS = 16.666666666666668;

struct SessionConfig {
    std::uint64_t peer_timeout_ms = 8000;  // a silent peer is dropped; a repeated leave notice lives twice this
    std::uint64_t keepalive_ms = 250;
    std::uint64_t hello_interval_ms = 400;
    std::uint64_t resend_ms = 33;
    std::uint64_t ping_interval_ms = 250;  // 0: no pings
    std::uint32_t build = 1;               // must match between host and joiner
    std::uint32_t input_delay = 3;         // ticks, while no delay schedule applies
    std::uint32_t redundancy = 2;
    std::uint32_t hash_interval = 15;  // ticks between state-hash reports
    std::uint32_t min_input_delay = 2;
    std::uint32_t max_input_delay = 15;
    std::uint16_t protocol = 8;  // must match between host and joiner
    bool end_on_leave = false;   // the loss of any slot ends the match for everyone
    bool adaptive_delay = true;

    static SessionConfig defaults() { return SessionConfig{}; }
    bool operator==(const SessionConfig&) const = default;
};

enum class DropReason : std::uint8_t { Graceful = 0, Timeout = 1, MatchEnded = 2, JoinVerifyFailed = 3 };

// A leave notice's reason byte; anything above 3 reads as a failed late join.
inline DropReason drop_reason_from_byte(std::uint8_t byte) {
    return static_cast<DropReason>(byte > 3 ? 3 : byte);
}

}  // namespace gw::net
