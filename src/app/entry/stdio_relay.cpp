/*
 * Passes the game's stream choices to the platform's relays and keeps no state of its own.
 */
#include "app/entry/stdio_relay.hpp"

#include "platform/stdio_relay.hpp"

namespace gw::app {

bool relay_std_handle(Stream stream) {
    return platform::relay_std_stream(stream == Stream::Out ? platform::StdStream::Out : platform::StdStream::Err);
}

void finish_game_output() { platform::finish_std_relays(); }

}  // namespace gw::app
