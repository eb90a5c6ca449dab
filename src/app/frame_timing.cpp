/*
 * Holds each frame to an optional cap, measures it, and keeps the sums behind the `[fps]` log
 * line. Profile cells take times through relaxed atomics, so threads can add without a lock until
 * the log empties them. `end_frame_timing` closes a frame in a fixed order: wait, log, rate
 * counter, new frame start. The logged time therefore includes the wait.
 */
#include "app/frame_timing.hpp"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/switches.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace gw::app {
namespace {

using Millis = std::chrono::duration<double, std::milli>;

// The spin covers the last 1.5 ms: a sleep wakes late by up to about that much,
// and spinning the rest keeps the frame period even.
constexpr std::chrono::nanoseconds SPIN_MARGIN{1'500'000};

class SteadyFrameClock final : public FrameClock {
public:
    FrameInstant now() override { return std::chrono::steady_clock::now(); }
    void sleep_for(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
    // On x86 the pause instruction eases the busy wait; elsewhere the body is empty and the loop
    // just polls the clock.
    void spin_pause() override {
#if defined(__x86_64__) || defined(__i386__)
        _mm_pause();
#endif
    }
};

double to_ms(std::chrono::nanoseconds d) { return Millis(d).count(); }

constexpr std::uint64_t NS_PER_SECOND = 1'000'000'000u;
double ns_to_ms(std::uint64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace

FrameClock& steady_frame_clock() {
    static SteadyFrameClock clock;
    return clock;
}

void FrameProfile::add_time(std::size_t slot, std::uint64_t seconds, std::uint32_t nanoseconds) {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    // Tested by division first, so the product cannot wrap: 2 s and 5 ns give 2000000005, and a
    // time past the 64-bit range becomes the largest value.
    const std::uint64_t ns = seconds > (MAX - nanoseconds) / NS_PER_SECOND ? MAX : seconds * NS_PER_SECOND + nanoseconds;
    add_nanoseconds(slot, ns);
}

void FrameProfile::add_nanoseconds(std::size_t slot, std::uint64_t nanoseconds) {
    if (slot >= PROF_SLOT_COUNT) return;
    Cell& c = cells_[slot];
    // The addition wraps silently, so the overflow is found afterwards from the old value it
    // returns.
    const std::uint64_t before = c.sum_ns.fetch_add(nanoseconds, std::memory_order_relaxed);
    // Past the range the sum stays at its top rather than starting again at 0.
    if (before > std::numeric_limits<std::uint64_t>::max() - nanoseconds)
        c.sum_ns.store(std::numeric_limits<std::uint64_t>::max(), std::memory_order_relaxed);
    std::uint64_t largest = c.max_ns.load(std::memory_order_relaxed);
    // A failed exchange reloads `largest`, so the loop stops as soon as another thread has stored
    // a greater maximum and does not overwrite it.
    while (nanoseconds > largest &&
           !c.max_ns.compare_exchange_weak(largest, nanoseconds, std::memory_order_relaxed)) {}
}

// Reading and clearing are one exchange, so a time added meanwhile lands in this take or the next.
// Sum and maximum are exchanged separately, so one addition can be split between two takes.
ProfSlots FrameProfile::take() {
    ProfSlots out;
    for (std::size_t i = 0; i < PROF_SLOT_COUNT; ++i)
        out[i] = {ns_to_ms(cells_[i].sum_ns.exchange(0, std::memory_order_relaxed)),
                  ns_to_ms(cells_[i].max_ns.exchange(0, std::memory_order_relaxed))};
    return out;
}

// Reads without clearing, so a look at the profile takes nothing from the next `take`.
ProfSlots FrameProfile::slots() const {
    ProfSlots out;
    for (std::size_t i = 0; i < PROF_SLOT_COUNT; ++i)
        out[i] = {ns_to_ms(cells_[i].sum_ns.load(std::memory_order_relaxed)),
                  ns_to_ms(cells_[i].max_ns.load(std::memory_order_relaxed))};
    return out;
}

FrameProfile& FrameProfile::global() {
    static FrameProfile profile;
    return profile;
}

void prof_add_time(std::size_t slot, std::uint64_t seconds, std::uint32_t nanoseconds) {
    FrameProfile::global().add_time(slot, seconds, nanoseconds);
}

void prof_add_time(std::size_t slot, std::chrono::nanoseconds elapsed) {
    // A negative span would turn into a huge unsigned number, so it counts as 0.
    FrameProfile::global().add_nanoseconds(slot, elapsed.count() < 0 ? 0 : static_cast<std::uint64_t>(elapsed.count()));
}

FpsLog& FpsLog::global() {
    static FpsLog log;
    return log;
}

std::atomic<std::uint32_t>& palette_capture_counter() {
    static std::atomic<std::uint32_t> counter{0};
    return counter;
}

std::string fps_line(std::uint32_t count, double sum_ms, double worst_ms, const ProfSlots& slots,
                     std::uint32_t captures) {
    const double divisor = static_cast<double>(std::max<std::uint32_t>(count, 1));
    // Averages are per frame, not per added time: 30 ms over 60 frames reads 0.50 however many
    // additions made it up.
    const auto avg = [&](std::size_t i) { return slots[i].sum_ms / divisor; };
    return fmt::format(
        "[fps] {} frames, avg {:.2f} ms, worst {:.2f} ms | ticks avg {:.2f} worst {:.2f} | to submit avg {:.2f} "
        "worst {:.2f} | submit+present avg {:.2f} worst {:.2f} | palette build avg {:.2f} worst {:.2f} | "
        "blend+upload avg {:.2f} worst {:.2f} | render encode avg {:.2f} worst {:.2f} | tick frames {}",
        count, sum_ms / static_cast<double>(count), worst_ms, avg(0), slots[0].max_ms, avg(1), slots[1].max_ms,
        avg(2), slots[2].max_ms, avg(3), slots[3].max_ms, avg(4), slots[4].max_ms, avg(5), slots[5].max_ms,
        captures);
}

void spawn_fps_writer(std::string line) {
    try {
        // The thread is detached and can outlive this call, so it owns its text. The line break is
        // joined on first so that one write carries the whole line.
        std::thread([text = std::move(line) + "\n"] {
            std::fwrite(text.data(), 1, text.size(), stderr);
        }).detach();
    } catch (const std::system_error&) {
        // No thread: this second's line is dropped rather than written on
        // the render's thread.
    }
}

FrameTimingServices production_frame_timing() {
    FrameTimingServices services;
    services.fpslog_on = [] { return switch_present("GW_FPSLOG"); };
    return services;
}

void end_frame_timing(FrameTiming& timing, std::optional<float> cap, const FrameTimingServices& services) {
    FrameClock& clock = *services.clock;
    if (cap && *cap > 0.0f) {
        // A cap of 60 gives a period of 16666667 ns. A cap that is zero, negative or not a number
        // fails the test above and means no wait.
        const double period_ns = 1e9 / static_cast<double>(*cap);
        // A cap so small that its period leaves the duration's range is no cap.
        if (period_ns < 9.0e18) {
            const std::chrono::nanoseconds target{static_cast<std::int64_t>(std::llround(period_ns))};
            const std::chrono::nanoseconds elapsed = clock.now() - timing.frame_start;
            // With a 16.67 ms target and 5 ms gone, this sleeps about 10.17 ms and the spin covers
            // the rest. A frame already past its target does neither.
            if (elapsed + SPIN_MARGIN < target) clock.sleep_for(target - elapsed - SPIN_MARGIN);
            while (clock.now() - timing.frame_start < target) clock.spin_pause();
        }
    }

    if (services.fpslog_on && services.fpslog_on()) {
        const FrameInstant now = clock.now();
        const double m = to_ms(now - timing.frame_start);
        FpsLog& log = *services.log;
        const std::lock_guard lock(log.mutex);
        // The first frame opens the window at its own end: its time is in the sum, but the second
        // is counted from here.
        if (!log.start) {
            log.start = now;
            log.count = 1;
            log.sum_ms = m;
            log.worst_ms = std::max(0.0, m);
        } else {
            ++log.count;
            log.sum_ms += m;
            if (m > log.worst_ms) log.worst_ms = m;
        }
        // Profile and capture count are emptied together with the window, so all three cover about
        // the same frames. The reset makes the next frame open a new window.
        if (now - *log.start >= std::chrono::seconds(1)) {
            const ProfSlots slots = services.profile->take();
            const std::uint32_t captures = services.captures->exchange(0);
            services.write_line(fps_line(log.count, log.sum_ms, log.worst_ms, slots, captures));
            log.start.reset();
        }
    }

    const FrameInstant now = clock.now();
    FpsCounter& fps = timing.fps;
    if (!fps.start) fps.start = now;
    ++fps.frames;
    const double since = std::chrono::duration<double>(now - *fps.start).count();
    // Dividing by the measured span keeps the rate right when a long frame overshoots: 30 frames
    // in 0.6 s give 50, not 60.
    if (since >= 0.5) {
        fps.value = static_cast<float>(static_cast<double>(fps.frames) / since);
        fps.frames = 0;
        fps.start = now;
    }
    // Taken after the log work, so the cost of logging is not charged to the next frame.
    timing.frame_start = clock.now();
}

}  // namespace gw::app
