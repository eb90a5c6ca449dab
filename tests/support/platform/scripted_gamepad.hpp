// A gamepad reader that hands out the events a test queues, in order.
//
//   auto reader = std::make_unique<test::ScriptedGamepad>();
//   test::ScriptedGamepad& pad = *reader;   // stays valid while the reader lives
//   pad.events.push_back(platform::Connected{});
#pragma once

#include <deque>

#include "platform/gamepad.hpp"

namespace gw::test {

class ScriptedGamepad final : public platform::GamepadReader {
public:
    std::deque<platform::PadEvent> events;

    std::size_t take_events(std::span<platform::PadEvent> out) override {
        std::size_t n = 0;
        for (; n < out.size() && !events.empty(); ++n) {
            out[n] = events.front();
            events.pop_front();
        }
        return n;
    }
};

}  // namespace gw::test
