// A system without pipes to relay: the streams stay as they are.
#include "platform/stdio_relay.hpp"

namespace gw::platform {

bool relay_std_stream(StdStream) { return false; }

void finish_std_relays() {}

}  // namespace gw::platform
