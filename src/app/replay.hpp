// The records of an input recording and of a replay: one per tick, the
// tick's input with the two presses that travel beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/sim/tick_input.hpp"

namespace gw::app {

struct ReplayRecord {
    sim::TickInput input;
    std::uint8_t r_press = 0;  // the second button of the step
    std::uint8_t e_press = 0;  // the use button of the step
    bool operator==(const ReplayRecord&) const = default;
};

// A replay being played: its records and the index of the next one.
struct ReplayPlayback {
    std::vector<ReplayRecord> records;
    std::size_t next = 0;
};

// An input recording: every tick's record so far.
struct Recorder {
    std::vector<ReplayRecord> records;
};

}  // namespace gw::app
