// The report each machine sends its peers when it reaches the debriefing
// of an online match: the tick it got there and the hash of its board, so
// that every machine can tell whether the boards agree.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "net/session.hpp"

namespace gw::net {

// The first byte of the lobby payload that carries the report, and its size.
inline constexpr std::uint8_t DEBRIEF_REPORT_KIND = 4;
inline constexpr std::size_t DEBRIEF_REPORT_SIZE = 13;

struct DebriefReport {
    std::uint32_t tick = 0;
    std::uint64_t board_hash = 0;
    bool operator==(const DebriefReport&) const = default;
};

// The payload: the kind, the tick (4 bytes) and the hash (8 bytes), least
// significant byte first.
std::vector<std::uint8_t> encode_debrief_report(std::uint32_t tick, std::uint64_t board_hash);
// A payload of that kind read back; none when it is shorter than the report
// (the kind byte is not checked here, the dispatch has read it).
std::optional<DebriefReport> decode_debrief_report(std::span<const std::uint8_t> payload);

// Broadcasts the report through the session: to the host from a client,
// to every connected peer from the host. A failed send is the session's.
void send_debrief_report(Session& session, std::uint32_t tick, std::uint64_t board_hash);

// The slots in [first, end) that a connected peer holds, increasing; a
// range past the last slot stops at it. Nothing is allocated when none is.
std::vector<std::uint32_t> connected_slots(const Session& session, std::uint32_t first, std::uint32_t end);

}  // namespace gw::net
