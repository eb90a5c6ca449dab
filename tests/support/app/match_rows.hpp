// The inputs of a two-player match tick for the tests and benchmarks that
// step the demo arena: slot 0 walks and turns, slot 1 walks the other way,
// firing now and then.
#pragma once

#include <cstdint>

#include "net/input_record.hpp"

namespace gw::test {

inline net::TickRow duel_walk_row(std::uint32_t t) {
    net::TickRow row{};
    row[0].analog = {1.0f, t % 90 < 45 ? 0.5f : -0.5f, 0.01f, 0.0f};
    row[0].byte_c = 2;
    row[1].analog = {-1.0f, 0.0f, -0.02f, 0.0f};
    row[1].byte_c = 2;
    row[1].buttons[5] = t % 30 < 10;
    row[1].flags[2] = t % 30 == 0;
    return row;
}

}  // namespace gw::test
