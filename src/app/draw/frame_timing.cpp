/*
 * Measures the phases of a frame and closes every drawn frame. Threads add nanoseconds into a
 * share of their own in a FrameProfile, and a take sums the shares into milliseconds and opens a
 * new window for the largest values. end_frame_timing waits out the frame cap, books the frame's
 * length into the log under its lock, and once a second has gone by hands the text of fps_line to
 * a writer thread. It ends by counting the fps value and stamping the start the next call measures
 * from, so one FrameTiming has to pass through it frame after frame.
 */
#include "app/draw/frame_timing.hpp"

#include <cmath>
#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include <fmt/core.h>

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
    // On processors other than x86 this does nothing, and the wait in end_frame_timing is then a
    // plain busy loop over now().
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

// One thread's part of a profile: written by that thread only, read by the readers.
struct FrameProfile::Share {
    std::thread::id owner;
    std::array<std::atomic<std::uint64_t>, PROF_SLOT_COUNT> sum_ns{};  // only grows; stays at its top
    std::array<std::atomic<std::uint64_t>, PROF_SLOT_COUNT> largest_ns{};
    std::array<std::atomic<std::uint64_t>, PROF_SLOT_COUNT> largest_window{};  // the window of `largest_ns`
    // Plain integers are enough here because read() touches them under the profile's mutex;
    // mutable because read() is const and reaches the shares through const references.
    mutable std::array<std::uint64_t, PROF_SLOT_COUNT> taken_ns{};  // the readers' mark: the sums the last take saw
    explicit Share(std::thread::id id) : owner(id) {}
};

namespace {

// Counting starts at 1 so that the 0 in a new thread's ShareCache matches no profile.
std::atomic<std::uint64_t> next_profile_id{1};

// The share this thread used last, by the id of its profile.
struct ShareCache {
    std::uint64_t profile = 0;
    void* share = nullptr;
};
// One entry per thread: a thread that alternates between two profiles goes through find_share and
// its lock at every change. The pointer can outlive its profile, so it may be used only after the
// id has matched.
thread_local ShareCache share_cache;

}  // namespace

FrameProfile::FrameProfile() : id_(next_profile_id.fetch_add(1, std::memory_order_relaxed)) {}
FrameProfile::~FrameProfile() = default;

FrameProfile::Share& FrameProfile::own_share() {
    if (share_cache.profile == id_) [[likely]]
        return *static_cast<Share*>(share_cache.share);
    return find_share();
}

// The cached pointers rely on shares_ being a deque, whose emplace_back leaves references to the
// existing elements valid; a vector would move them. A later thread that is given an ended
// thread's id carries on with that share.
FrameProfile::Share& FrameProfile::find_share() {
    const std::lock_guard lock(mutex_);
    const std::thread::id me = std::this_thread::get_id();
    auto it = std::ranges::find(shares_, me, &Share::owner);
    Share& share = it != shares_.end() ? *it : shares_.emplace_back(me);
    share_cache = {id_, &share};
    return share;
}

void FrameProfile::add_time(std::size_t slot, std::uint64_t seconds, std::uint32_t nanoseconds) {
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    // The limit is divided rather than the seconds multiplied, so the test itself cannot overflow.
    // 2 s and 5 ns give 2,000,000,005; from 18,446,744,074 s on the result is held at the maximum.
    const std::uint64_t ns = seconds > (MAX - nanoseconds) / NS_PER_SECOND ? MAX : seconds * NS_PER_SECOND + nanoseconds;
    add_nanoseconds(slot, ns);
}

void FrameProfile::add_nanoseconds(std::size_t slot, std::uint64_t nanoseconds) {
    if (slot >= PROF_SLOT_COUNT) return;
    Share& s = own_share();
    // Only this thread writes its share, so a load and a store make the add.
    std::atomic<std::uint64_t>& sum = s.sum_ns[slot];
    const std::uint64_t before = sum.load(std::memory_order_relaxed);
    constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();
    sum.store(before > MAX - nanoseconds ? MAX : before + nanoseconds, std::memory_order_relaxed);
    // The largest starts again in a new window. Its value is stored before
    // its window, so a reader that sees the window sees the value.
    const std::uint64_t window = window_.load(std::memory_order_relaxed);
    // Both window numbers start at 0, so the very first add takes the other branch and is compared
    // with a largest of 0. After a take, a stored largest of 9000 gives way to a new 400, because
    // its window is one behind.
    if (s.largest_window[slot].load(std::memory_order_relaxed) != window) {
        s.largest_ns[slot].store(nanoseconds, std::memory_order_relaxed);
        s.largest_window[slot].store(window, std::memory_order_release);
    } else if (nanoseconds > s.largest_ns[slot].load(std::memory_order_relaxed)) {
        s.largest_ns[slot].store(nanoseconds, std::memory_order_relaxed);
    }
}

// Serves both take() and slots(); the lock keeps two readers from counting the same time into two
// windows. Only a taking read moves the marks and the window, so slots() can be called without
// disturbing the next line.
ProfSlots FrameProfile::read(bool taking) const {
    const std::lock_guard lock(mutex_);
    const std::uint64_t window = window_.load(std::memory_order_relaxed);
    std::array<std::uint64_t, PROF_SLOT_COUNT> sum{};
    std::array<std::uint64_t, PROF_SLOT_COUNT> largest{};
    for (const Share& s : shares_) {
        for (std::size_t i = 0; i < PROF_SLOT_COUNT; ++i) {
            const std::uint64_t now = s.sum_ns[i].load(std::memory_order_relaxed);
            // The sum never falls, so this cannot wrap. A sum of 5,000,000 with a mark of
            // 3,000,000 adds 2 ms to the window.
            const std::uint64_t added = now - s.taken_ns[i];
            sum[i] = added > std::numeric_limits<std::uint64_t>::max() - sum[i] ? std::numeric_limits<std::uint64_t>::max()
                                                                                : sum[i] + added;
            if (taking) s.taken_ns[i] = now;
            // The acquire pairs with the release store in add_nanoseconds. A share whose last add
            // was in an earlier window gives nothing to the largest.
            if (s.largest_window[i].load(std::memory_order_acquire) == window)
                largest[i] = std::max(largest[i], s.largest_ns[i].load(std::memory_order_relaxed));
        }
    }
    if (taking) window_.store(window + 1, std::memory_order_relaxed);
    ProfSlots out;
    for (std::size_t i = 0; i < PROF_SLOT_COUNT; ++i) out[i] = {ns_to_ms(sum[i]), ns_to_ms(largest[i])};
    return out;
}

ProfSlots FrameProfile::take() { return read(true); }

ProfSlots FrameProfile::slots() const { return read(false); }

FrameProfile& FrameProfile::global() {
    static FrameProfile profile;
    return profile;
}

void prof_add_time(std::size_t slot, std::uint64_t seconds, std::uint32_t nanoseconds) {
    FrameProfile::global().add_time(slot, seconds, nanoseconds);
}

void prof_add_time(std::size_t slot, std::chrono::nanoseconds elapsed) {
    // A negative duration counts as 0; cast to unsigned it would become an enormous time and pin
    // the sum at its top.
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
    // The slot averages are per drawn frame, not per add: 120 ms in a slot over 60 frames reads
    // 2.00, however many adds made it up.
    const double divisor = static_cast<double>(std::max<std::uint32_t>(count, 1));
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
        // The thread owns its text, because the caller's string is gone before the detached thread
        // need have run. The line break goes into the same write as the line.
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
    // The other services keep their defaults. An empty fpslog_on would switch the line off, as
    // end_frame_timing tests the function before calling it.
    services.fpslog_on = [] { return switch_present("GW_FPSLOG"); };
    return services;
}

void end_frame_timing(FrameTiming& timing, std::optional<float> cap, const FrameTimingServices& services) {
    FrameClock& clock = *services.clock;
    if (cap && *cap > 0.0f) {
        const double period_ns = 1e9 / static_cast<double>(*cap);
        // A cap so small that its period leaves the duration's range is no cap.
        if (period_ns < 9.0e18) {
            const std::chrono::nanoseconds target{static_cast<std::int64_t>(std::llround(period_ns))};
            const std::chrono::nanoseconds elapsed = clock.now() - timing.frame_start;
            // With a cap of 60 the target is 16.67 ms; a frame that took 4 ms sleeps about 11.17
            // ms and spins through the rest.
            if (elapsed + SPIN_MARGIN < target) clock.sleep_for(target - elapsed - SPIN_MARGIN);
            while (clock.now() - timing.frame_start < target) clock.spin_pause();
        }
    }

    if (services.fpslog_on && services.fpslog_on()) {
        const FrameInstant now = clock.now();
        // Read after the wait, so a capped frame is booked with its full period and not just its
        // working time.
        const double m = to_ms(now - timing.frame_start);
        FpsLog& log = *services.log;
        const std::lock_guard lock(log.mutex);
        // A window opens at the end of its first frame, and that frame's time is counted in it.
        // These assignments also clear what the last window left, since closing one resets only
        // `start`.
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
    // 31 frames in 0.5 s give 62. Between these half-second steps the overlay keeps the last
    // value.
    if (since >= 0.5) {
        fps.value = static_cast<float>(static_cast<double>(fps.frames) / since);
        fps.frames = 0;
        fps.start = now;
    }
    // The clock is read again so that the time spent booking the line belongs to neither frame.
    timing.frame_start = clock.now();
}

}  // namespace gw::app
