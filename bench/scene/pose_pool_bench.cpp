// What the pose pool costs a frame beyond the work itself: 64 empty jobs on the
// pool (wake, hand out, wait for the tail; the aim is at most 10 µs), and the
// same 64 calls made on the caller alone. The worker count comes from the
// machine unless GW_POSE_THREADS sets it (read once per process).
#include "scene/pose_pool.hpp"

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

}  // namespace
}  // namespace gw::scene
