// The front end's network interface: what the online pages ask of the
// lobby's session (its reachability advice, a friend's pasted code) and
// whether the session's match has begun. The box holds a reference to the
// shared session; the front end owns the box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/match_start.hpp"
#include "net/session.hpp"

namespace gw::net {

// Whether the lobby's match has begun, as the window adopts it.
enum class AdoptAnswer : std::uint8_t {
    Nothing = 0,         // the session has ended, or no match has begun
    MatchStarted = 1,    // the host has started the match
    JoinInProgress = 2,  // a join into a running match is under way
};

class MpNet {
public:
    virtual ~MpNet() = default;

    // None when the interface has no advice.
    virtual std::optional<MpReach> reach_advice() = 0;
    // Hands a friend's code to the session's online state; false when it
    // was refused or there is no online state.
    virtual bool accept_pasted_code(std::string_view code) = 0;
    virtual AdoptAnswer adopt_match(const SharedSession& lobby) = 0;
    // The host's started match: the session keeps its own copy of the record.
    virtual void start_match(const MatchStart& start) = 0;
};

}  // namespace gw::net
