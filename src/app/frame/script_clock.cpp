/*
 * Measures whole milliseconds from a movable start instant, with one mutex held both to read that
 * instant and to replace it.
 */
#include "app/frame/script_clock.hpp"

namespace gw::app {

std::int64_t ScriptClock::elapsed_ms(TimePoint now) const {
    const std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<std::chrono::milliseconds>(now - start_).count();
}

void ScriptClock::reset(TimePoint now) {
    const std::lock_guard lock(mutex_);
    start_ = now;
}

ScriptClock& script_clock() {
    static ScriptClock clock(std::chrono::steady_clock::now());
    return clock;
}

}  // namespace gw::app
