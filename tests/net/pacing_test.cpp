// The online pacing against hand-worked frames: level with the match, gently
// and quickly behind, more than a second behind, and the carry that spreads
// a gentle catch-up over frames.
#include "net/pacing.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace gw::net {
namespace pacing_test {

constexpr float FRAME = 1.0f / 60.0f;

TEST(NetPacing, SingleFramesAgainstAHandTable) {
    struct Row {
        std::uint32_t target, next;
        float dt;
        std::uint32_t cap;
        double carry_in;
        std::uint32_t count;
        double carry_out;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Row& r : {
             Row{100, 100, FRAME, 4, 0.7, 0, 0.0},    // level: nothing due, the carry is dropped
             Row{100, 120, FRAME, 4, 0.5, 0, 0.0},    // ahead of the clock: lag 0
             Row{102, 100, FRAME, 4, 0.5, 2, 0.0},    // lag 2: take it whole, no carry
             Row{103, 100, FRAME, 4, 0.0, 1, 0.25},   // lag 3: paced at 1.25
             Row{120, 100, FRAME, 4, 0.75, 2, 0.0},   // lag 20: still 1.25 (1.25 + 0.75)
             Row{121, 100, FRAME, 4, 0.0, 2, 0.0},    // lag 21: doubled
             Row{160, 100, FRAME, 4, 0.0, 2, 0.0},    // lag 60: doubled, not jumped
             Row{161, 100, FRAME, 4, 0.9, 4, 0.0},    // lag 61: jump at the cap
             Row{161, 100, FRAME, 2, 0.0, 2, 0.0},    // the cap bounds the jump
             Row{110, 100, 0.1f, 4, 0.0, 4, 0.0},     // 7.5 ticks worth: at most 4
             Row{104, 100, 0.1f, 4, 0.0, 4, 0.0},     // x = 4, lag 4
             Row{103, 100, 0.1f, 4, 0.0, 3, 1.0},     // bounded by the lag, the rest carried
             Row{110, 100, 0.0f, 4, 0.5, 0, 0.5},     // no time: the carry waits
             Row{110, 100, -1.0f, 4, 0.5, 0, 0.5},    // negative time counts as none
             Row{110, 100, FRAME, 4, nan, 1, 0.25},   // a broken carry counts as none
         }) {
        double carry = r.carry_in;
        const std::uint32_t n = net_pacing_ticks(r.target, r.next, r.dt, r.cap, carry);
        EXPECT_EQ(n, r.count) << r.target << " " << r.next << " " << r.dt << " cap " << r.cap;
        EXPECT_NEAR(carry, r.carry_out, 1e-6) << r.target << " " << r.next << " " << r.dt;
    }
}

// The cap is the caller's: a frame far behind, or gently behind with a long
// frame, steps up to it (the live loop passes 4, a catch-up may pass more).
TEST(NetPacing, TheCapIsTheCallersAndTheFrameTimeIsADouble) {
    struct Row {
        std::uint32_t target, next, cap;
        double dt, carry_in;
        std::uint32_t count;
        double carry_out;
    };
    for (const Row& r : {
             Row{10, 12, 30, 1.0 / 60.0, 0.4, 0, 0.0},   // not behind: nothing, carry cleared
             Row{12, 10, 30, 1.0 / 60.0, 0.0, 2, 0.0},   // 2 behind: both at once
             Row{110, 10, 30, 1.0 / 60.0, 0.0, 30, 0.0}, // 100 behind: the cap
             Row{20, 10, 30, 1.0 / 60.0, 0.0, 1, 0.25},  // 10 behind: x = 1.25
             Row{20, 10, 30, 1.0 / 60.0, 0.25, 1, 0.5},  // the next such frame: x = 1.5
             Row{40, 10, 30, 1.0 / 60.0, 0.0, 2, 0.0},   // 30 behind: twice the rate
             Row{40, 10, 30, 0.25, 0.0, 30, 0.0},        // x = 30: more than 4 when the cap allows
             Row{40, 10, 8, 0.25, 0.0, 8, 0.0},          // x limited to the cap before the floor
         }) {
        double carry = r.carry_in;
        EXPECT_EQ(net_pacing_ticks(r.target, r.next, r.dt, r.cap, carry), r.count) << r.target << " " << r.next;
        EXPECT_NEAR(carry, r.carry_out, 1e-9) << r.target << " " << r.next;
    }
}

TEST(NetPacing, TenBehindRunsTwoTicksEveryFourthFrame) {
    double carry = 0.0;
    std::vector<std::uint32_t> counts;
    std::uint32_t next = 0, target = 10;
    for (int f = 0; f < 8; ++f) {
        const std::uint32_t n = net_pacing_ticks(target, next, FRAME, 4, carry);
        counts.push_back(n);
        next += n;
        ++target;  // the match clock moves one tick a frame
    }
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{1, 1, 1, 2, 1, 1, 1, 2}));
}

TEST(NetPacing, FarBehindRunsAtTheCapUntilWithinASecond) {
    double carry = 0.0;
    std::uint32_t next = 0;
    const std::uint32_t target = 100;
    std::vector<std::uint32_t> lags;
    for (int f = 0; f < 12; ++f) {
        lags.push_back(target - next);
        next += net_pacing_ticks(target, next, FRAME, 4, carry);
    }
    // 100, 96, … 64 at four a frame, then 60 is paced at double rate (2 a frame).
    EXPECT_EQ(lags, (std::vector<std::uint32_t>{100, 96, 92, 88, 84, 80, 76, 72, 68, 64, 60, 58}));
}

}  // namespace pacing_test
}  // namespace gw::net
