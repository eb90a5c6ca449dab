// A gamepad reader that hands out the events a test queues, in order.
//
//   auto reader = std::make_unique<test::ScriptedGamepad>();
//   test::ScriptedGamepad& pad = *reader;   // stays valid while the reader lives
//   pad.events.push_back(platform::Connected{});
#pragma once

#include <deque>
#include <optional>

#include "platform/gamepad.hpp"

namespace gw::test {

class ScriptedGamepad final : public platform::GamepadReader {
public:
    std::optional<platform::PadEvent> next_event() override {
        if (events.empty()) return std::nullopt;
        platform::PadEvent e = events.front();
        events.pop_front();
        return e;
    }

    std::deque<platform::PadEvent> events;
};

}  // namespace gw::test
