// The pose workers: a small fixed pool of threads that runs one indexed job
// at a time, the calling thread taking part. Started on the first job, never
// shut down; its threads live until the process ends. A worker that has just
// left a job, or has been woken ahead of one, watches for the next for a short
// while before it goes back to sleep, so a frame's jobs find it awake; it
// never watches longer than that without a job.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>

namespace gw::scene {

class PosePool {
public:
    // A job: called once for every index below the count, with the slot of the
    // thread that runs it (0 the caller, 1 to `workers()` the workers; worker i
    // always passes slot i). The index alone decides what is computed.
    using JobFn = void (*)(void* context, std::uint64_t index, std::uint64_t slot) noexcept;

    // Runs `job` for every index below `count` and returns when all have run.
    // One caller at a time (the window-loop thread); the pool does not guard
    // against two. `context` must not be null when workers are to take part.
    // Allocates nothing.
    static void run(std::uint64_t count, JobFn job, void* context);
    // Any callable taking (index, slot); it must not throw.
    template <class F>
    static void run(std::uint64_t count, F& job) {
        run(
            count, [](void* c, std::uint64_t i, std::uint64_t s) noexcept { (*static_cast<F*>(c))(i, s); }, &job);
    }

    // Wakes the sleeping workers ahead of a job the caller is about to post,
    // so that they are awake when it comes; they watch for it as long as after
    // a job, then sleep again. Cheap when they are awake already or there are
    // none. Any thread may call it.
    static void wake();

    // The number of workers of the process's pool, 0 to 3 (starts it).
    static std::uint64_t workers();

    PosePool(const PosePool&) = delete;
    PosePool& operator=(const PosePool&) = delete;

private:
    explicit PosePool(std::uint64_t workers) : workers_(workers) {}
    // The one pool of the process: made on the first call, never freed.
    static PosePool& process();
    void run_job(std::uint64_t count, JobFn job, void* context);
    void take_indices(JobFn job, void* context, std::uint64_t count, std::uint64_t slot);
    // Signals the sleeping workers, one (`all` false) or all of them.
    void rouse(bool all);
    // A job number other than `seen`: watches for one, sleeps once the watch
    // has run out, and watches again when woken ahead of a job.
    std::uint64_t await_job(std::uint64_t seen);
    [[noreturn]] static void worker_loop(PosePool& pool, std::uint64_t slot);

    // Each shared word on a cache line of its own: the workers poll the job
    // number while every thread takes indices from `next_` and workers come
    // and go through `active_`.
    static constexpr std::size_t LINE = 64;

    const std::uint64_t workers_;
    // The job: written by the caller before it publishes the job's number,
    // read by a worker only after it has joined that job (see `run_job`).
    JobFn function_ = nullptr;
    void* context_ = nullptr;
    std::uint64_t count_ = 0;
    alignas(LINE) std::atomic<std::uint64_t> sequence_{0};  // jobs started with workers; the current one's number
    std::atomic<bool> done_{true};                           // the caller has stopped taking indices
    alignas(LINE) std::atomic<std::uint64_t> next_{0};       // the next index to hand out
    alignas(LINE) std::atomic<std::uint64_t> active_{0};     // workers inside a job
    alignas(LINE) std::atomic<std::uint64_t> wakes_{0};      // early wake-ups sent
    std::atomic<std::uint64_t> sleepers_{0};                 // workers asleep or about to be, under sleep_lock_
    std::mutex sleep_lock_;
    std::condition_variable sleep_;
};

// The worker count a `GW_POSE_THREADS` value and a processor count give: the
// value when it is an optional "+" and decimal digits (no "-", no spaces, not
// empty, and below 2^64: a larger number does not parse), else processors / 6
// with an unknown count taken as 1; at most 3.
std::uint64_t pose_worker_count(std::optional<std::string_view> value, std::optional<std::size_t> processors);
// The pose pool's worker count: GW_POSE_THREADS (read once) and the
// processors available to the process, by the rule above.
std::uint64_t pose_thread_count();

}  // namespace gw::scene
