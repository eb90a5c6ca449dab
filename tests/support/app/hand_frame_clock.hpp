// A frame clock the test moves by hand; sleeps and spins move it too, so a
// capped frame still ends.
#pragma once

#include <chrono>

#include "app/draw/frame_timing.hpp"

namespace gw::test {

class HandFrameClock final : public app::FrameClock {
public:
    app::FrameInstant t{std::chrono::seconds(500)};
    app::FrameInstant now() override { return t; }
    void sleep_for(std::chrono::nanoseconds d) override { t += d; }
    void spin_pause() override { t += std::chrono::microseconds(10); }
};

}  // namespace gw::test
