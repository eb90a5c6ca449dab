// Channel writes for the tests that set channels by hand: no log switches and
// no log stream, so a test's output stays its own.
#pragma once

#include <cstdint>

#include "core/channels.hpp"

namespace gw::objects {

inline void set_quietly(Channels& channels, std::uint32_t n, std::uint8_t v) {
    channels.set(n, v, 0, ChannelLogs{}, nullptr);
}

}  // namespace gw::objects
