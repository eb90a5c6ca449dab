// The menu script's clock: the instant from which the next script entry's
// delay is measured. One per process, created with the current time on first
// use and reset after every executed entry; the window loop and the load
// worker may both reach it, so it sits behind a mutex.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

namespace gw::app {

class ScriptClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit ScriptClock(TimePoint start) : start_(start) {}

    // Whole milliseconds from the instant to `now`.
    std::int64_t elapsed_ms(TimePoint now) const;
    void reset(TimePoint now);

private:
    mutable std::mutex mutex_;
    TimePoint start_;
};

// The process's clock, started by the first call.
ScriptClock& script_clock();

}  // namespace gw::app
