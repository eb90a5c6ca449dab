// How many ticks ahead the inputs of a match are scheduled: what the worst
// round trip to the peers asks for, within the configured bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "net/peer_record.hpp"
#include "net/session_config.hpp"

namespace gw::net {

// The largest smoothed round trip plus two variations over the connected
// peers that have a sample, in ms; none without such a peer.
std::optional<double> worst_round_trip(const std::vector<PeerRecord>& peers);
// The delay that covers `round_trip_ms`, one tick more than its whole ticks
// rounded up, within [max(1, min_input_delay), max(min, max_input_delay)].
std::uint32_t delay_for_round_trip(double round_trip_ms, const SessionConfig& config);

}  // namespace gw::net
