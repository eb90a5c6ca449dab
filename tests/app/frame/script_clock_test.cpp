/*
 * Checks on chosen time points that the millisecond clock cuts fractions and restarts on reset,
 * then that one clock serves the whole process.
 */
#include "app/frame/script_clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace gw::app {
namespace script_clock_test {

using std::chrono::nanoseconds;

TEST(ScriptClock, CountsWholeMillisecondsFromItsLastReset) {
    const ScriptClock::TimePoint t0{nanoseconds(5'000'000'000)};
    ScriptClock clock(t0);
    EXPECT_EQ(clock.elapsed_ms(t0), 0);
    // One nanosecond short of a millisecond still counts 0.
    EXPECT_EQ(clock.elapsed_ms(t0 + nanoseconds(999'999)), 0);
    EXPECT_EQ(clock.elapsed_ms(t0 + nanoseconds(2'001'999'999)), 2001);
    clock.reset(t0 + nanoseconds(3'000'000'000));
    EXPECT_EQ(clock.elapsed_ms(t0 + nanoseconds(3'250'000'000)), 250);
}

TEST(ScriptClock, TheProcessClockStartsOnFirstUseAndStaysOne) {
    const auto before = std::chrono::steady_clock::now();
    ScriptClock& clock = script_clock();
    EXPECT_EQ(&script_clock(), &clock);
    // Relies on the shared clock starting here: an earlier use would put its start before this
    // time point.
    EXPECT_LE(clock.elapsed_ms(before), 0);
    EXPECT_GE(clock.elapsed_ms(std::chrono::steady_clock::now()), 0);
}

}  // namespace script_clock_test
}  // namespace gw::app
