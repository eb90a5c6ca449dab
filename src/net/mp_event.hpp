// What a network session reports to the game between two of its steps: one
// record per happening, queued in order by the session and taken out by the
// frame update after the session's step. Values in them come from other
// machines and are checked by whoever uses them (a slot may be any number).
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "core/match_start.hpp"
#include "net/session_messages.hpp"

namespace gw::net {

// How a player dropped out of a match.
enum class GoneHow : std::uint8_t { Left, TimedOut };

// A new agent joined the hosted session.
struct AgentJoined {
    std::uint32_t slot = 0;
    bool operator==(const AgentJoined&) const = default;
};
// The host started the match with these settings.
struct MatchStarting {
    MatchStart start;
    bool operator==(const MatchStarting&) const = default;
};
struct PlayerGone {
    std::uint32_t slot = 0;
    GoneHow how = GoneHow::Left;
    bool operator==(const PlayerGone&) const = default;
};
// A peer's state hash of `tick` differs from ours; `slot` names the peer.
struct StateDesync {
    std::uint32_t tick = 0;
    std::uint64_t local_hash = 0;
    std::uint64_t remote_hash = 0;
    std::uint8_t slot = 0;
    bool operator==(const StateDesync&) const = default;
};
// The desync found at `tick` stays: the resync failed or could not run.
struct DesyncDetected {
    std::uint32_t tick = 0;
    bool operator==(const DesyncDetected&) const = default;
};
// A peer's hash report; `slot` names the peer it came from.
struct HashDetailReceived {
    HashDetailMessage detail;
    std::uint8_t slot = 0;
    bool operator==(const HashDetailReceived&) const = default;
};
struct HashComponentsReceived {
    ComponentHashMessage components;
    std::uint8_t slot = 0;
    bool operator==(const HashComponentsReceived&) const = default;
};
struct LostConnection {
    bool operator==(const LostConnection&) const = default;
};
struct HostLeft {
    bool operator==(const HostLeft&) const = default;
};
// The host turned this machine away: another build, or the match is full.
struct Refused {
    bool operator==(const Refused&) const = default;
};
// This machine (the host) sends its run log to a late joiner.
struct ServingRunLog {
    std::uint32_t slot = 0;
    bool operator==(const ServingRunLog&) const = default;
};
// This machine joins late or resynchronises: the host's run log rows from
// `base_tick` (16 records each, slot order), the late joins they hold, the
// match as the host accepted this machine into it, and the state hash the
// replay must reach at `tick`; `slot` is the local slot.
struct LateJoinHandover {
    std::uint32_t slot = 0;
    std::uint32_t tick = 0;
    MatchStart start;
    std::vector<TickRow> rows;
    std::vector<CatchUpEntry> late_joins;
    std::uint32_t base_tick = 0;
    std::uint64_t state_hash = 0;
    bool operator==(const LateJoinHandover&) const = default;
};
// A late joiner enters the match at `tick`.
struct LateJoinerArms {
    std::uint32_t slot = 0;
    std::uint32_t tick = 0;
    bool operator==(const LateJoinerArms&) const = default;
};
// A peer reached its debriefing at `tick` with this board.
struct DebriefingReached {
    std::uint32_t slot = 0;
    std::uint32_t tick = 0;
    std::uint64_t board_hash = 0;
    bool operator==(const DebriefingReached&) const = default;
};

using MpEvent = std::variant<AgentJoined, MatchStarting, PlayerGone, StateDesync, DesyncDetected,
                                  HashDetailReceived, HashComponentsReceived, LostConnection, HostLeft, Refused,
                                  ServingRunLog, LateJoinHandover, LateJoinerArms, DebriefingReached>;

}  // namespace gw::net
