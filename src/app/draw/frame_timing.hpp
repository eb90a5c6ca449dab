// The end of every drawn frame: the table the frame's phases are timed into,
// the once-a-second frame-time line on the standard error stream while
// GW_FPSLOG exists, the pacing to the --fps cap, the fps overlay's counter and
// the next frame's start.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace gw::app {

using FrameInstant = std::chrono::steady_clock::time_point;

// The clock the end of a frame reads, sleeps on and spins against; tests
// drive their own.
class FrameClock {
public:
    virtual ~FrameClock() = default;
    virtual FrameInstant now() = 0;
    virtual void sleep_for(std::chrono::nanoseconds duration) = 0;
    // One turn of the spin before the target: the processor's pause hint.
    virtual void spin_pause() = 0;
};

// The monotonic clock, the thread's sleep and the CPU pause hint.
FrameClock& steady_frame_clock();

enum ProfSlotIndex : std::size_t {
    PROF_TICKS = 0,
    PROF_TO_SUBMIT = 1,
    PROF_SUBMIT_PRESENT = 2,
    PROF_PALETTE_BUILD = 3,
    PROF_BLEND_UPLOAD = 4,
    PROF_RENDER_ENCODE = 5,
};
inline constexpr std::size_t PROF_SLOT_COUNT = 6;

struct ProfSlot {
    double sum_ms = 0.0;
    double max_ms = 0.0;
    bool operator==(const ProfSlot&) const = default;
};
using ProfSlots = std::array<ProfSlot, PROF_SLOT_COUNT>;

// Six (sum, largest) pairs in milliseconds, filled by the update's ticks and
// the render's phases and emptied by the frame-time line. The adds are on
// every frame's path, so they neither lock nor read-modify-write: each
// adding thread has a share of its own that only it writes (whole
// nanoseconds in relaxed atomics), and the readers add the shares up,
// counting each sum from where the last take left it. Any thread may add
// and read. An add that races a take has its time counted in exactly one
// window's sum; its largest may be missed.
class FrameProfile {
public:
    FrameProfile();
    FrameProfile(const FrameProfile&) = delete;
    FrameProfile& operator=(const FrameProfile&) = delete;
    ~FrameProfile();

    // A slot past the table is ignored.
    void add_time(std::size_t slot, std::uint64_t seconds, std::uint32_t nanoseconds);
    void add_nanoseconds(std::size_t slot, std::uint64_t nanoseconds);
    // The slots as they were, after which they are all zero.
    ProfSlots take();
    ProfSlots slots() const;

    static FrameProfile& global();

private:
    struct Share;
    Share& own_share();
    // The first add of a thread to this profile (or after it added to another).
    [[gnu::noinline]] Share& find_share();
    ProfSlots read(bool taking) const;

    const std::uint64_t id_;  // never reused, so a thread's cached share is never another profile's
    // The window the largests belong to; a take starts the next one.
    mutable std::atomic<std::uint64_t> window_{0};
    mutable std::mutex mutex_;  // the list of shares and the readers' marks
    std::deque<Share> shares_;
};

// Adds to the process-wide table's slot.
void prof_add_time(std::size_t slot, std::uint64_t seconds, std::uint32_t nanoseconds);
void prof_add_time(std::size_t slot, std::chrono::nanoseconds elapsed);

// The current window of the frame-time line.
struct FpsLog {
    std::mutex mutex;
    std::optional<FrameInstant> start;
    std::uint32_t count = 0;
    double sum_ms = 0.0;
    double worst_ms = 0.0;

    static FpsLog& global();
};

// Palette captures since the last frame-time line: frames in which the
// simulation advanced. Read and zeroed in one swap by the line.
std::atomic<std::uint32_t>& palette_capture_counter();

// The line's text for a window: its frame count, the sum and worst of its
// frame times, the slots and the capture count.
std::string fps_line(std::uint32_t count, double sum_ms, double worst_ms, const ProfSlots& slots,
                     std::uint32_t captures);

// Writes the line and a line break to the standard error stream from a
// detached thread of its own, so the render never waits on the stream. When
// no thread can be started the line is dropped.
void spawn_fps_writer(std::string line);

// The frame-rate counter the fps overlay shows; the value is 0 until half a
// second has passed.
struct FpsCounter {
    std::optional<FrameInstant> start;
    std::uint32_t frames = 0;
    float value = 0.0f;
    bool operator==(const FpsCounter&) const = default;
};

// The App's part of the frame's timing.
struct FrameTiming {
    FrameInstant frame_start{};
    FpsCounter fps;
};

// Where the end of a frame reads its clock and books its line; the
// process-wide ones by default.
struct FrameTimingServices {
    FrameClock* clock = &steady_frame_clock();
    FrameProfile* profile = &FrameProfile::global();
    FpsLog* log = &FpsLog::global();
    std::atomic<std::uint32_t>* captures = &palette_capture_counter();
    // Whether GW_FPSLOG exists, asked on every frame.
    std::function<bool()> fpslog_on;
    std::function<void(std::string)> write_line = spawn_fps_writer;
};
FrameTimingServices production_frame_timing();

// The last phase of a drawn frame (not of one that ended early): paces to
// `cap` frames per second when above 0, books the frame into the line's
// window, counts the fps value and takes the next frame's start.
void end_frame_timing(FrameTiming& timing, std::optional<float> cap, const FrameTimingServices& services);

}  // namespace gw::app
