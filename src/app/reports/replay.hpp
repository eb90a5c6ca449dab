// The records of an input recording and of a replay: one per tick, the
// tick's input with the two presses that travel beside it.
#pragma once

#include <cstdint>

#include "game/sim/tick_input.hpp"

namespace gw::app {

struct ReplayRecord {
    sim::TickInput input;
    std::uint8_t r_press = 0;  // the second button of the step
    std::uint8_t e_press = 0;  // the use button of the step
    bool operator==(const ReplayRecord&) const = default;
};

}  // namespace gw::app
