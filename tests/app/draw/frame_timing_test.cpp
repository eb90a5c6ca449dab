#include "app/draw/frame_timing.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace gw::app {
namespace frame_timing_test {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

// A clock that moves only when the code under test sleeps or spins, or when
// the test says the frame's work took time.
class SteppedFrameClock final : public FrameClock {
public:
    FrameInstant t{std::chrono::seconds(1000)};
    std::vector<nanoseconds> sleeps;
    std::uint32_t spins = 0;
    nanoseconds spin_step = 10us;

    FrameInstant now() override { return t; }
    void sleep_for(nanoseconds d) override {
        sleeps.push_back(d);
        t += d;
    }
    void spin_pause() override {
        ++spins;
        t += spin_step;
    }
};

struct TimingRig {
    SteppedFrameClock clock;
    FrameProfile profile;
    FpsLog log;
    std::atomic<std::uint32_t> captures{0};
    std::vector<std::string> lines;
    bool fpslog = true;
    FrameTiming timing;

    FrameTimingServices services() {
        FrameTimingServices s;
        s.clock = &clock;
        s.profile = &profile;
        s.log = &log;
        s.captures = &captures;
        s.fpslog_on = [this] { return fpslog; };
        s.write_line = [this](std::string line) { lines.push_back(std::move(line)); };
        return s;
    }
    // One frame whose own work took `work`, then its end.
    void frame(nanoseconds work, std::optional<float> cap = std::nullopt) {
        clock.t += work;
        end_frame_timing(timing, cap, services());
    }
};

TEST(FrameCap, SleepsToTheSpinMarginThenSpinsToThePeriod) {
    struct Row {
        const char* name;
        nanoseconds work;
        std::vector<nanoseconds> sleeps;
    };
    // 1 / 30 s is 33,333,333 ns; the sleep stops 1.5 ms short of it.
    const Row rows[] = {
        {"10 ms frame", 10ms, {21'833'333ns}},
        {"33 ms frame spins only", 33ms, {}},
        {"31.9 ms frame spins only", 31'900us, {}},
        {"longer than the period", 40ms, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TimingRig rig;
        rig.fpslog = false;
        rig.clock.spin_step = 1us;
        rig.timing.frame_start = rig.clock.t;
        const FrameInstant start = rig.clock.t;
        rig.frame(row.work, 30.0f);
        EXPECT_EQ(rig.clock.sleeps, row.sleeps);
        const nanoseconds took = rig.clock.t - start;
        EXPECT_GE(took, std::max<nanoseconds>(row.work, 33'333'333ns));
        EXPECT_LT(took, std::max<nanoseconds>(row.work, 33'333'333ns) + 1us);
        EXPECT_EQ(rig.clock.spins > 0, row.work < 33'333'333ns);
        EXPECT_EQ(rig.timing.frame_start, rig.clock.t);  // the next frame starts here
    }
}

TEST(FrameCap, NoCapOrAZeroCapNeitherSleepsNorSpins) {
    for (const std::optional<float> cap : {std::optional<float>{}, std::optional<float>{0.0f}, std::optional<float>{-5.0f}}) {
        TimingRig rig;
        rig.timing.frame_start = rig.clock.t;
        rig.frame(1ms, cap);
        EXPECT_TRUE(rig.clock.sleeps.empty());
        EXPECT_EQ(rig.clock.spins, 0u);
    }
}

TEST(FpsLine, OneLinePerSecondWithSlotAveragesOverTheWindowsFrames) {
    TimingRig rig;
    rig.timing.frame_start = rig.clock.t;
    // 20 ms frames: the window that opens at the first frame sees one second
    // pass at its 51st frame.
    for (int i = 0; i < 120; ++i) {
        rig.profile.add_time(PROF_TICKS, 0, i % 2 == 0 ? 3'000'000u : 1'000'000u);
        rig.profile.add_time(PROF_RENDER_ENCODE, 0, 500'000u);
        if (i % 5 == 0) rig.captures.fetch_add(1);
        rig.frame(20ms);
    }
    ASSERT_EQ(rig.lines.size(), 2u);
    EXPECT_EQ(rig.lines[0],
              "[fps] 51 frames, avg 20.00 ms, worst 20.00 ms | ticks avg 2.02 worst 3.00 | to submit avg 0.00 worst "
              "0.00 | submit+present avg 0.00 worst 0.00 | palette build avg 0.00 worst 0.00 | blend+upload avg 0.00 "
              "worst 0.00 | render encode avg 0.50 worst 0.50 | tick frames 11");
    // The second window opens at frame 52 and closes at frame 102.
    EXPECT_EQ(rig.lines[1].substr(0, 20), "[fps] 51 frames, avg");
    EXPECT_NE(rig.lines[1].find("| ticks avg 1.98 worst 3.00 |"), std::string::npos) << rig.lines[1];
    EXPECT_NE(rig.lines[1].find("| tick frames 10"), std::string::npos) << rig.lines[1];
    // What came after the last line stays in the table and the counter.
    EXPECT_DOUBLE_EQ(rig.profile.slots()[PROF_RENDER_ENCODE].sum_ms, 18 * 0.5);
    EXPECT_EQ(rig.captures.load(), 3u);
}

TEST(FpsLine, WithoutTheSwitchNothingIsWrittenAndTheTableOnlyGrows) {
    TimingRig rig;
    rig.fpslog = false;
    rig.timing.frame_start = rig.clock.t;
    for (int i = 0; i < 200; ++i) {
        rig.profile.add_time(PROF_TO_SUBMIT, 0, 1'000'000u);
        rig.captures.fetch_add(1);
        rig.frame(20ms);
    }
    EXPECT_TRUE(rig.lines.empty());
    EXPECT_DOUBLE_EQ(rig.profile.slots()[PROF_TO_SUBMIT].sum_ms, 200.0);
    EXPECT_EQ(rig.captures.load(), 200u);
}

TEST(FpsCounter, ShowsFramesPerSecondEveryHalfSecond) {
    TimingRig rig;
    rig.fpslog = false;
    rig.timing.frame_start = rig.clock.t;
    for (int i = 0; i < 25; ++i) rig.frame(25ms);
    // The counter starts at the first frame's end: 20 frames of 25 ms later
    // half a second has passed over 21 frames.
    EXPECT_EQ(rig.timing.fps.value, 42.0f);
    EXPECT_EQ(rig.timing.fps.frames, 4u);
    TimingRig fresh;
    fresh.fpslog = false;
    for (int i = 0; i < 10; ++i) fresh.frame(25ms);
    EXPECT_EQ(fresh.timing.fps.value, 0.0f);
}

TEST(FrameProfile, AddsMillisecondsAndKeepsTheLargest) {
    FrameProfile profile;
    profile.add_time(PROF_PALETTE_BUILD, 1, 250'000'000u);
    profile.add_time(PROF_PALETTE_BUILD, 0, 500'000u);
    profile.add_time(PROF_SLOT_COUNT, 9, 0);  // past the table: ignored
    const ProfSlots slots = profile.take();
    EXPECT_DOUBLE_EQ(slots[PROF_PALETTE_BUILD].sum_ms, 1250.5);
    EXPECT_DOUBLE_EQ(slots[PROF_PALETTE_BUILD].max_ms, 1250.0);
    EXPECT_EQ(profile.slots(), ProfSlots{});
}

// The adds take no lock: every add racing the line's take is counted in
// exactly one window, and no largest exceeds what was added.
TEST(FrameProfile, AddsRacingTakesAreEachCountedOnce) {
    FrameProfile profile;
    constexpr int WRITERS = 4;
    constexpr int ADDS = 20'000;
    std::atomic<int> running{WRITERS};
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < ADDS; ++i) profile.add_time(PROF_TICKS, 0, 1000u + static_cast<std::uint32_t>(w));
            running.fetch_sub(1);
        });
    std::uint64_t taken_ns = 0;
    double largest = 0.0;
    const auto take = [&] {
        const ProfSlots slots = profile.take();
        taken_ns += static_cast<std::uint64_t>(std::llround(slots[PROF_TICKS].sum_ms * 1e6));
        largest = std::max(largest, slots[PROF_TICKS].max_ms);
    };
    while (running.load() > 0) take();
    for (std::thread& t : writers) t.join();
    take();
    EXPECT_EQ(taken_ns, static_cast<std::uint64_t>(ADDS) * (4 * 1000u + 0 + 1 + 2 + 3));
    EXPECT_DOUBLE_EQ(largest, 0.001003);
}

TEST(FrameProfile, AHugeTimeStaysAtTheTopInsteadOfWrapping) {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    FrameProfile profile;
    profile.add_time(PROF_SUBMIT_PRESENT, MAX, 999'999'999u);
    profile.add_time(PROF_SUBMIT_PRESENT, 0, 5u);
    const ProfSlot s = profile.slots()[PROF_SUBMIT_PRESENT];
    EXPECT_DOUBLE_EQ(s.sum_ms, static_cast<double>(MAX) / 1e6);
    EXPECT_DOUBLE_EQ(s.max_ms, static_cast<double>(MAX) / 1e6);
}

// The line's writer runs on a thread of its own: with the standard error
// stream a pipe nobody reads, the frame's end still returns.
TEST(FpsWriter, AFullStandardErrorPipeDoesNotHoldUpTheFrame) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const int flags = ::fcntl(fds[1], F_GETFL);
    ::fcntl(fds[1], F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (::write(fds[1], block.data(), block.size()) > 0) {}
    ::fcntl(fds[1], F_SETFL, flags);  // the writer's write now blocks
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(fds[1], 2);

    TimingRig rig;
    FrameTimingServices services = rig.services();
    services.write_line = spawn_fps_writer;
    rig.timing.frame_start = rig.clock.t;
    for (int i = 0; i < 60; ++i) {
        rig.clock.t += 20ms;
        end_frame_timing(rig.timing, std::nullopt, services);
    }
    // Drain the pipe so the blocked writer finishes its line and ends; the
    // stream is put back only then, so the writer's line lands in the pipe.
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    std::string drained;
    char buf[4096];
    const auto line_read = [&] {
        const std::size_t at = drained.find("[fps] ");
        return at != std::string::npos && drained.find('\n', at) != std::string::npos;
    };
    for (int tries = 0; tries < 5000 && !line_read(); ++tries) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) drained.append(buf, static_cast<std::size_t>(n));
        else ::usleep(1000);
    }
    ::dup2(saved, 2);
    ::close(saved);
    EXPECT_TRUE(line_read());
    EXPECT_NE(drained.find("[fps] 51 frames, avg 20.00 ms"), std::string::npos);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace frame_timing_test
}  // namespace gw::app
