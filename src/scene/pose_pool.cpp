#include "scene/pose_pool.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "platform/thread.hpp"

namespace gw::scene {
namespace {

constexpr std::uint64_t MAX_WORKERS = 3;
// One worker for every six processors: the caller and the rest of the
// process (simulation, renderer, audio) keep the others.
constexpr std::size_t PROCESSORS_PER_WORKER = 6;

// Tells the processor the loop is a spin-wait, so a sibling hardware thread
// gets the core and the loop's exit costs no mis-speculation.
inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("yield");
#endif
}

}  // namespace

std::uint64_t pose_worker_count(std::optional<std::string_view> value, std::optional<std::size_t> processors) {
    std::uint64_t n = processors.value_or(1) / PROCESSORS_PER_WORKER;
    if (value)
        if (const NumberResult<std::uint64_t> given = parse_u64_radix(*value, 10)) n = *given;
    return std::min(n, MAX_WORKERS);
}

std::uint64_t pose_thread_count() {
    static const std::uint64_t count = [] {
        const std::optional<std::string>& value = pose_threads_text();
        return pose_worker_count(value ? std::optional<std::string_view>(*value) : std::nullopt,
                                 platform::available_processors());
    }();
    return count;
}

PosePool& PosePool::process() {
    // Never freed: the workers sleep on its lock and signal until the process
    // ends, so nothing may destroy them at exit.
    static PosePool& pool = []() -> PosePool& {
        auto* p = new PosePool(pose_thread_count());
        for (std::uint64_t slot = 1; slot <= p->workers_; ++slot) {
            try {
                std::thread([p, slot] {
                    platform::set_thread_name(fmt::format("gw-pose-{}", slot));
                    worker_loop(*p, slot);
                }).detach();
            } catch (const std::system_error& e) {
                fmt::print(stderr, "pose worker: {}\n", e.what());
                std::fflush(stderr);
                std::abort();
            }
        }
        return *p;
    }();
    return pool;
}

void PosePool::run(std::uint64_t count, JobFn job, void* context) { process().run_job(count, job, context); }

std::uint64_t PosePool::workers() { return process().workers_; }

void PosePool::take_indices(Job job, std::uint64_t slot) {
    const std::uint64_t count = count_.load();
    for (std::uint64_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) job.function(job.context, i, slot);
}

void PosePool::run_job(std::uint64_t count, JobFn job, void* context) {
    if (count < 2 || workers_ == 0) {
        for (std::uint64_t i = 0; i < count; ++i) job(context, i, 0);
        return;
    }
    {
        const std::lock_guard lock(job_lock_);
        job_ = Job{context, job};
    }
    count_.store(count);
    next_.store(0);
    done_.store(false);
    const std::uint64_t number = sequence_.fetch_add(1) + 1;
    {
        const std::lock_guard lock(wake_lock_);
        generation_ = number;
    }
    wake_.notify_all();

    take_indices(Job{context, job}, 0);

    // A worker raises `active` before it looks at `done`: once `done` is set
    // and `active` reads 0, every worker that joined this job has left it, and
    // one that comes later sees `done` and touches nothing.
    done_.store(true);
    while (active_.load() != 0) spin_pause();
    // The context lives on the caller's stack: no worker may find it after this returns.
    const std::lock_guard lock(job_lock_);
    job_.reset();
}

void PosePool::worker_loop(PosePool& pool, std::uint64_t slot) {
    std::uint64_t last_seen = 0;
    for (;;) {
        std::uint64_t noted = 0;
        {
            std::unique_lock lock(pool.wake_lock_);
            pool.wake_.wait(lock, [&] { return pool.generation_ != last_seen; });
            noted = pool.generation_;
        }
        pool.active_.fetch_add(1);
        // Only the latest job: a worker woken for an earlier one that has
        // already been replaced goes round once more and joins the new one.
        if (!pool.done_.load() && pool.sequence_.load() == noted) {
            std::optional<Job> job;
            {
                const std::lock_guard lock(pool.job_lock_);
                job = pool.job_;
            }
            if (job && job->context != nullptr) pool.take_indices(*job, slot);
        }
        pool.active_.fetch_sub(1);
        last_seen = noted;
    }
}

}  // namespace gw::scene
