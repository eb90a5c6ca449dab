#include "scene/pose_pool.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>

#include <fmt/core.h>

#include "core/number_text.hpp"
#include "core/switches.hpp"
#include "platform/thread.hpp"

namespace gw::scene {
namespace {

constexpr std::uint64_t MAX_WORKERS = 3;
// One worker for every six processors: the caller and the rest of the
// process (simulation, renderer, audio) keep the others.
constexpr std::size_t PROCESSORS_PER_WORKER = 6;
// How long a worker watches for the next job, after one or after a wake-up,
// before it sleeps: long enough to cover the gaps between a frame's jobs,
// short enough that an idle process soon stops burning its workers' cores.
constexpr std::chrono::microseconds WATCH{100};
// Polls of the job number between two looks at the clock, each followed by
// a yield of the processor.
constexpr std::uint32_t CLOCK_EVERY = 64;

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

void PosePool::wake() {
    PosePool& pool = process();
    if (pool.workers_ == 0) return;
    pool.wakes_.fetch_add(1);
    pool.rouse(false);
}

std::uint64_t PosePool::workers() { return process().workers_; }

void PosePool::take_indices(JobFn job, void* context, std::uint64_t count, std::uint64_t slot) {
    for (std::uint64_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) job(context, i, slot);
}

// A worker raises `sleepers` before it looks, under the lock, at what would
// wake it; the waker changes that first and looks at `sleepers` after. One of
// the two sees the other's change: either the worker does not sleep, or the
// waker finds it counted and signals once the worker is inside its wait.
//
// The waker signals one sleeper, and that one, once up, signals the rest:
// waking a sleeping thread can cost the waker tens of microseconds (on a
// virtual machine, measured at 35 us for three and 22 us for one), and the
// caller should pay for one only.
void PosePool::rouse(bool all) {
    if (sleepers_.load() == 0) return;
    { const std::lock_guard lock(sleep_lock_); }
    if (all)
        sleep_.notify_all();
    else
        sleep_.notify_one();
}

std::uint64_t PosePool::await_job(std::uint64_t seen) {
    for (;;) {
        const std::uint64_t woken = wakes_.load();
        const std::chrono::steady_clock::time_point until = std::chrono::steady_clock::now() + WATCH;
        for (std::uint32_t spins = 1;; ++spins) {
            if (const std::uint64_t number = sequence_.load(); number != seen) return number;
            if (spins % CLOCK_EVERY == 0) {
                if (std::chrono::steady_clock::now() >= until) break;
                // The watch must not take the processor from a thread that
                // shares it, the caller above all.
                std::this_thread::yield();
            }
            spin_pause();
        }
        std::unique_lock lock(sleep_lock_);
        sleepers_.fetch_add(1);
        sleep_.wait(lock, [&] { return sequence_.load() != seen || wakes_.load() != woken; });
        sleepers_.fetch_sub(1);
        lock.unlock();
        rouse(true);
    }
}

void PosePool::run_job(std::uint64_t count, JobFn job, void* context) {
    if (count < 2 || workers_ == 0) {
        for (std::uint64_t i = 0; i < count; ++i) job(context, i, 0);
        return;
    }
    // No worker is inside a job here (the last call waited for them all), so
    // the job's fields are free to write; `done` going false publishes them.
    function_ = job;
    context_ = context;
    count_ = count;
    next_.store(0);
    done_.store(false);
    sequence_.fetch_add(1);
    rouse(false);

    take_indices(job, context, count, 0);

    // A worker raises `active` before it looks at `done`: once `done` is set
    // and `active` reads 0, every worker that joined this job has left it, and
    // one that comes later sees `done` and touches nothing.
    done_.store(true);
    while (active_.load() != 0) spin_pause();
}

void PosePool::worker_loop(PosePool& pool, std::uint64_t slot) {
    std::uint64_t seen = 0;
    for (;;) {
        const std::uint64_t noted = pool.await_job(seen);
        pool.active_.fetch_add(1);
        // Only the latest job: a worker that noted an earlier one, already
        // replaced, goes round once more and joins the new one. Having read
        // `done` false, it reads the job's fields of a job that cannot end
        // (nor be replaced) before it leaves.
        if (!pool.done_.load() && pool.sequence_.load() == noted)
            pool.take_indices(pool.function_, pool.context_, pool.count_, slot);
        pool.active_.fetch_sub(1);
        seen = noted;
    }
}

}  // namespace gw::scene
