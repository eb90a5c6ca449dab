// The two codes of the network interface's reachability advice, each taken
// out of the advice on its own (the rest of it is dropped).
#pragma once

#include <optional>
#include <string>

#include "net/mp_net.hpp"

namespace gw::app {

// This host's code, the one friends type to join it.
std::optional<std::string> take_first_advice_text(std::optional<net::MpReach> advice);
// A joiner's own code, the one it sends to the host.
std::optional<std::string> take_second_advice_text(std::optional<net::MpReach> advice);

}  // namespace gw::app
