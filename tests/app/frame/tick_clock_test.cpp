// The frame clocks: the simulation's ticks against an integer reference over
// long random runs, the catch-up cap, the developer panel's steps and time
// scale, and the movie clock's rounding and saturation.
#include "app/frame/tick_clock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace gw::app {
namespace tick_clock_test {

constexpr std::uint64_t NO_CAP = std::numeric_limits<std::uint32_t>::max();

TEST(SimTickCount, WholeSixtiethsOfASecondAgainstAnIntegerReference) {
    // dt in whole 1/3600 s: the exact clock is the sum of the steps over 60.
    // The measured dt is a float, so the count may reach a boundary one
    // frame late or early, but never drifts further over the run.
    std::mt19937 rng(0x5EED);
    std::uniform_int_distribution<int> step(0, 360);
    double clock = 0.0;
    std::uint64_t sum = 0, run = 0;
    for (int f = 0; f < 100'000; ++f) {
        const int k = step(rng);
        sum += static_cast<std::uint64_t>(k);
        run += due_ticks(clock, static_cast<float>(k) / 3600.0f, NO_CAP);
        const std::uint64_t reference = sum / 60;
        ASSERT_LE(run, reference + 1) << "frame " << f;
        ASSERT_GE(run + 1, reference) << "frame " << f;
    }
}

TEST(SimTickCount, ExactStepsMatchFrameByFrameAndTheCapDropsTheExcess) {
    // dt in whole 1/1024 s is exact in a float and in the clock: every frame's
    // count is the reference's, capped; what the cap drops is never caught up.
    std::mt19937 rng(0xC0FFEE);
    std::uniform_int_distribution<int> step(0, 110);  // up to 6.4 ticks a frame
    double clock = 0.0;
    std::uint64_t sum = 0, run = 0, capped_reference = 0;
    for (int f = 0; f < 100'000; ++f) {
        const int k = step(rng);
        const std::uint64_t before = sum * 15 / 256;  // 60 × k / 1024 = 15k / 256 ticks
        sum += static_cast<std::uint64_t>(k);
        const std::uint64_t due = sum * 15 / 256 - before;
        const std::uint32_t n = due_ticks(clock, static_cast<float>(k) / 1024.0f, 4);
        ASSERT_EQ(n, std::min<std::uint64_t>(due, 4)) << "frame " << f;
        run += n;
        capped_reference += std::min<std::uint64_t>(due, 4);
    }
    EXPECT_EQ(run, capped_reference);
    EXPECT_LT(run, sum * 15 / 256);  // some frames were capped
}

TEST(SimTickCount, SingleFrames) {
    struct Row {
        const char* name;
        float dt;
        std::uint64_t cap;
        int frames;
        std::vector<std::uint32_t> counts;
    };
    for (const Row& row : {
             Row{"a sixtieth runs one a frame", 1.0f / 60.0f, 4, 6, {1, 1, 1, 1, 1, 1}},
             Row{"a thirtieth runs two", 1.0f / 30.0f, 4, 3, {2, 2, 2}},
             Row{"the 0.1 s clamp asks six and runs four", 0.1f, 4, 2, {4, 4}},
             Row{"a higher cap lets all six through", 0.1f, 8, 2, {6, 6}},
             Row{"no time, no tick", 0.0f, 4, 3, {0, 0, 0}},
             Row{"time running back never gives ticks", -0.05f, 4, 2, {0, 0}},
         }) {
        SCOPED_TRACE(row.name);
        double clock = 0.0;
        std::vector<std::uint32_t> counts;
        for (int f = 0; f < row.frames; ++f) counts.push_back(due_ticks(clock, row.dt, row.cap));
        EXPECT_EQ(counts, row.counts);
    }
}

TEST(SimTickCount, ASixtiethForALongRunIsNeverOffByOne) {
    double clock = 0.0;
    for (int f = 0; f < 200'000; ++f) ASSERT_EQ(due_ticks(clock, 1.0f / 60.0f, 4), 1u) << "frame " << f;
}

TEST(SimTickCount, TheClockIsClampedBeforeItsWholeTicksAreTaken) {
    double before_zero = -10.5;
    EXPECT_EQ(due_ticks(before_zero, 0.2f, 4), 1u);  // -10.5 → 1.5: ticks 0 and 1 of the clamped clock, 1 crossed
    double at_end = 4294967294.5;
    EXPECT_EQ(due_ticks(at_end, 1.0f, 100), 1u);  // only up to the last whole tick of the range
    EXPECT_EQ(due_ticks(at_end, 1.0f, 100), 0u);  // and nothing past it
}

DevPanel panel_of(bool open, float time_scale) {
    DevPanel p;
    p.open = open;
    p.time_scale = time_scale;
    return p;
}

TEST(PanelTicks, StepsAndTimeScale) {
    struct Row {
        const char* name;
        DevPanel panel;
        std::vector<std::uint32_t> due;
        std::vector<bool> step;  // a step request before the frame
        std::vector<std::uint32_t> counts;
    };
    const DevPanel open = panel_of(true, 1.0f);
    const DevPanel half = panel_of(false, 0.5f);
    const DevPanel stopped = panel_of(false, 0.0f);
    const DevPanel triple = panel_of(false, 3.0f);
    const DevPanel broken = panel_of(false, std::numeric_limits<float>::quiet_NaN());
    for (const Row& row : {
             Row{"open: nothing without a step", open, {1, 1, 4}, {false, false, false}, {0, 0, 0}},
             Row{"open: exactly one per step request", open, {1, 0, 4}, {true, true, false}, {1, 1, 0}},
             Row{"half speed ticks every other frame", half, {1, 1, 1, 1, 1}, {false, false, false, false, false},
                 {0, 1, 0, 1, 0}},
             Row{"scale 0 stands still but steps", stopped, {1, 1, 1}, {false, true, false}, {0, 1, 0}},
             Row{"NaN scale counts as stopped", broken, {4, 4}, {false, false}, {0, 0}},
             Row{"at most eight a frame", triple, {4, 1}, {true, false}, {8, 3}},
         }) {
        SCOPED_TRACE(row.name);
        DevPanel p = row.panel;
        std::vector<std::uint32_t> counts;
        for (std::size_t f = 0; f < row.due.size(); ++f) {
            if (row.step[f]) p.step_request = true;
            counts.push_back(panel_ticks(p, row.due[f]));
            EXPECT_FALSE(p.step_request);
        }
        EXPECT_EQ(counts, row.counts);
    }
}

TEST(MovieClock, RoundsUpNearWholeTicksAndSaturates) {
    struct Row {
        const char* name;
        float carry, dt;
        std::uint32_t ticks;
        float carry_after;
    };
    for (const Row& row : {
             Row{"no time", 0.25f, 0.0f, 0, 0.25f},
             Row{"a sixtieth", 0.0f, 1.0f / 60.0f, 1, 0.0f},
             Row{"just below a tick counts as one and keeps no negative carry", 0.9995f, 0.0f, 1, 0.0f},
             Row{"a half-tick carry and 0.1 s", 0.5f, 0.1f, 6, 0.5f},
             Row{"time running back", 0.5f, -1.0f, 0, 0.0f},
             Row{"beyond the 32-bit range", 0.0f, 1e9f, 4294967295u, 60.0f * 1e9f - 4294967296.0f},
         }) {
        SCOPED_TRACE(row.name);
        float clock = row.carry;
        EXPECT_EQ(movie_ticks(clock, row.dt), row.ticks);
        EXPECT_NEAR(clock, row.carry_after, 1e-5f * std::max(1.0f, row.carry_after));
        EXPECT_GE(clock, 0.0f);
    }
}

TEST(MatchTarget, SixtyTicksASecondFromTheMatchStart) {
    const net::Instant start{std::chrono::seconds(100)};
    EXPECT_EQ(match_target_tick(start, start + std::chrono::milliseconds(1500)), 90u);
    EXPECT_EQ(match_target_tick(start, start - std::chrono::seconds(1)), 0u);  // before tick 0
    EXPECT_EQ(match_target_tick(start, start + std::chrono::hours(24 * 1000)), 4294967295u);
}

}  // namespace tick_clock_test
}  // namespace gw::app
