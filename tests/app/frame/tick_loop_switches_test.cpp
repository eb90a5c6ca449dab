// The tick loop's switches read once per process, each set only in a child
// process so the test program's own reads stay as they were: the deliberate
// test crash of GW_TEST_PANIC_AT (the process stops at the named tick through
// its crash path, with the tick in the message) and the rate line of
// GW_NET_RATE every 60th match tick.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/frame/update.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/scripted_session.hpp"

namespace gw::app {
namespace tick_loop_switches_test {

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

void run_sixty_match_ticks_with_the_rate_line() {
    ::setenv("GW_NET_RATE", "", 1);
    test::AppKit k;
    auto [shared, script] = test::ScriptedSession::make();
    script->stats = {.bytes_sent = 900, .packets_sent = 30, .current_delay = 2};
    k.app.match_session = shared;
    k.app.clocks.match_clock_start = k.clock_now;
    for (int f = 0; f < 60; ++f) k.frame(1.0f / 60.0f);
    std::exit(k.app.clocks.net_tick == 60 ? 0 : 1);
}

TEST(NetRateLineDeathTest, EverySixtiethMatchTickUnderTheSwitch) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(run_sixty_match_ticks_with_the_rate_line(), testing::ExitedWithCode(0),
                "\\[netrate\\] tick 60 at 1\\.0 s \\(60\\.0/s\\), stalls 0, rtt - ms, delay 2 ticks, sent 900 B / 30 pkts\n");
}

}  // namespace tick_loop_switches_test
}  // namespace gw::app
