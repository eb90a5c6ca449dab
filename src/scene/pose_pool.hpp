// The pose workers: a small fixed pool of threads that runs one indexed job
// at a time, the calling thread taking part. Started on the first job, never
// shut down; its threads live until the process ends.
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

    // The number of workers of the process's pool, 0 to 3 (starts it).
    static std::uint64_t workers();

    PosePool(const PosePool&) = delete;
    PosePool& operator=(const PosePool&) = delete;

private:
    struct Job {
        void* context = nullptr;
        JobFn function = nullptr;
    };

    explicit PosePool(std::uint64_t workers) : workers_(workers) {}
    // The one pool of the process: made on the first call, never freed.
    static PosePool& process();
    void run_job(std::uint64_t count, JobFn job, void* context);
    void take_indices(Job job, std::uint64_t slot);
    [[noreturn]] static void worker_loop(PosePool& pool, std::uint64_t slot);

    std::mutex wake_lock_;
    std::uint64_t generation_ = 0;  // under wake_lock_; the job the workers are woken for, 0 none yet
    const std::uint64_t workers_;
    std::atomic<std::uint64_t> sequence_{0};  // jobs started with workers; the current one's number
    std::atomic<std::uint64_t> count_{0};
    std::atomic<std::uint64_t> next_{0};    // the next index to hand out
    std::atomic<std::uint64_t> active_{0};  // workers inside a job
    std::mutex job_lock_;
    std::optional<Job> job_;  // under job_lock_; empty between jobs
    std::condition_variable wake_;
    std::atomic<bool> done_{true};  // the caller has stopped taking indices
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
