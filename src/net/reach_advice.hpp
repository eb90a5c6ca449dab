// The reachability advice shown on the host and join pages and written to
// the log: the state of this machine's Internet connection, what to do
// about it, and the codes to exchange, made from a reach state's summary.
#pragma once

#include <optional>
#include <string>

#include "net/reach_probes.hpp"
#include "net/session.hpp"

namespace gw::net {

// A host's advice with `code`, the code friends type to join it.
MpReach host_reach_advice(const HostReachInfo& info, std::optional<std::string> code);
// A join attempt's advice with the joiner's own code.
MpReach join_reach_advice(const JoinReachInfo& info);

}  // namespace gw::net
