// What the pose pool costs a frame beyond the work itself: 64 empty jobs on the
// pool (wake, hand out, wait for the tail; the aim is at most 10 µs), and the
// same 64 calls made on the caller alone. The worker count comes from the
// machine unless GW_POSE_THREADS sets it (read once per process).
#include "scene/pose_pool.hpp"

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

namespace gw::scene {
namespace {

constexpr std::uint64_t JOBS = 64;

void empty_job(void* context, std::uint64_t index, std::uint64_t slot) noexcept {
    benchmark::DoNotOptimize(context);
    benchmark::DoNotOptimize(index);
    benchmark::DoNotOptimize(slot);
}

void BM_PosePoolRun64Empty(benchmark::State& state) {
    int context = 0;
    state.SetLabel(std::to_string(PosePool::workers()) + " workers");
    for (auto _ : state) PosePool::run(JOBS, empty_job, &context);
}
BENCHMARK(BM_PosePoolRun64Empty);

void BM_CallerOnly64Empty(benchmark::State& state) {
    int context = 0;
    PosePool::JobFn job = empty_job;
    for (auto _ : state) {
        benchmark::DoNotOptimize(job);
        for (std::uint64_t i = 0; i < JOBS; ++i) job(&context, i, 0);
    }
}
BENCHMARK(BM_CallerOnly64Empty);

// 90 jobs of about 2 µs each (a mission frame's guard poses) on the caller
// alone and on the pool, its workers asleep when the job comes, as they are
// at a frame's posing: what the pool gains once it has woken its workers.
void busy_job(void* context, std::uint64_t index, std::uint64_t slot) noexcept {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(2);
    while (std::chrono::steady_clock::now() < until) benchmark::DoNotOptimize(index);
    benchmark::DoNotOptimize(context);
    benchmark::DoNotOptimize(slot);
}

void busy_run(benchmark::State& state, bool pool) {
    int context = 0;
    state.SetLabel(std::to_string(PosePool::workers()) + " workers");
    for (auto _ : state) {
        // A pause first, long enough for the workers to have gone to sleep.
        state.PauseTiming();
        const auto ahead = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        while (std::chrono::steady_clock::now() < ahead) {}
        state.ResumeTiming();
        if (pool)
            PosePool::run(90, busy_job, &context);
        else
            for (std::uint64_t i = 0; i < 90; ++i) busy_job(&context, i, 0);
    }
}
void BM_Busy90CallerOnly(benchmark::State& state) { busy_run(state, false); }
void BM_Busy90Pool(benchmark::State& state) { busy_run(state, true); }
BENCHMARK(BM_Busy90CallerOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Busy90Pool)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gw::scene
