// The deliberate test crash of GW_TEST_PANIC_AT: the process stops at the
// named tick through its crash path, with the tick in the message. The
// switch is read once per process, so only the death test's child sets it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/update.hpp"
#include "support/app/app_kit.hpp"

namespace gw::app {
namespace {

void run_four_frames_panicking_at_tick_3() {
    ::setenv("GW_TEST_PANIC_AT", "3", 1);
    test::AppKit k;
    for (int f = 0; f < 4; ++f) k.frame(1.0f / 60.0f);
}

TEST(TestPanicAtDeathTest, StopsTheProcessAtTheNamedTick) {
    // Only the child process sets and reads the switch: the one read of the
    // test program's own process stays as it was.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(run_four_frames_panicking_at_tick_3(), "GW_TEST_PANIC_AT: deliberate test panic at tick 3\n");
}

}  // namespace
}  // namespace gw::app
