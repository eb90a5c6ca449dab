// The level's timed channels: when a timer's channel is switched on, a
// 240-second countdown starts, passes announcement stages at 180, 120, 60 and
// 6 seconds and clears the channel when it runs out.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/channels.hpp"

namespace gw::ai {

struct ChannelTimer {
    static constexpr std::uint8_t NO_CHANNEL = 255;

    float time = -1.0f;  // seconds left; -1: not running
    std::uint8_t channel = NO_CHANNEL;
    std::uint8_t stage = 0;
    bool operator==(const ChannelTimer&) const = default;
};

// Entries 1 to 4 are timers; entry 1 also holds a channel waiting for timer 2,
// and entry 5's time is the delay before timer 2 starts after it.
using ChannelTimers = std::array<ChannelTimer, 6>;

struct TimerEvent {
    std::uint64_t slot = 0;
    std::uint8_t stage = 0;  // 6..2: a stage passed; 1: ran out; 0: stopped or cancelled
    bool operator==(const TimerEvent&) const = default;
};

// One frame of the four timers, in slot order; answers this frame's events.
std::vector<TimerEvent> step_channel_timers(ChannelTimers& timers, Channels& channels, std::uint32_t frame);

}  // namespace gw::ai
