// What the pose pool costs a frame beyond the work itself: 64 empty jobs on the
// pool (wake, hand out, wait for the tail; the aim is at most 10 µs), and the
// same 64 calls made on the caller alone. The worker count comes from the
// machine unless GW_POSE_THREADS sets it (read once per process).
#include "scene/pose_pool.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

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


// How long a sleeping worker takes to join a job: the time from the call to
// each worker's first index, after the pool has been left alone for the
// argument's microseconds (long enough, past a few hundred, for the workers to
// have gone back to sleep). The job is the 90 busy jobs above. Counters: the
// latency's percentiles over every worker and run, the share of the indices
// the caller ran, and the wall time of the whole run.
struct WakeProbe {
    std::chrono::steady_clock::time_point start;
    std::array<std::int64_t, 4> first{};  // ns after `start`, per slot; -1 none
    std::array<std::uint32_t, 4> taken{};
};

void probe_job(void* context, std::uint64_t index, std::uint64_t slot) noexcept {
    auto& probe = *static_cast<WakeProbe*>(context);
    if (slot < probe.first.size()) {
        if (probe.first[slot] < 0)
            probe.first[slot] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - probe.start)
                                    .count();
        ++probe.taken[slot];
    }
    busy_job(nullptr, index, slot);
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::ranges::sort(v);
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void BM_PoseWakeLatency(benchmark::State& state) {
    const auto idle = std::chrono::microseconds(state.range(0));
    std::vector<double> latency, wall;
    std::uint64_t caller = 0, all = 0, missed = 0;
    state.SetLabel(std::to_string(PosePool::workers()) + " workers");
    for (auto _ : state) {
        state.PauseTiming();
        const auto ahead = std::chrono::steady_clock::now() + idle;
        while (std::chrono::steady_clock::now() < ahead) {}
        WakeProbe probe;
        probe.first.fill(-1);
        state.ResumeTiming();
        probe.start = std::chrono::steady_clock::now();
        PosePool::run(90, probe_job, &probe);
        const auto end = std::chrono::steady_clock::now();
        wall.push_back(std::chrono::duration<double, std::micro>(end - probe.start).count());
        for (std::uint64_t slot = 1; slot <= PosePool::workers() && slot < probe.first.size(); ++slot) {
            if (probe.first[slot] < 0)
                ++missed;
            else
                latency.push_back(static_cast<double>(probe.first[slot]) / 1000.0);
        }
        caller += probe.taken[0];
        all += 90;
    }
    state.counters["wake_p10_us"] = percentile(latency, 0.10);
    state.counters["wake_p50_us"] = percentile(latency, 0.50);
    state.counters["wake_p90_us"] = percentile(latency, 0.90);
    state.counters["wake_p99_us"] = percentile(latency, 0.99);
    state.counters["missed"] = static_cast<double>(missed);
    state.counters["caller_share"] = all > 0 ? static_cast<double>(caller) / static_cast<double>(all) : 0.0;
    state.counters["wall_p50_us"] = percentile(wall, 0.50);
}
BENCHMARK(BM_PoseWakeLatency)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

// What waking the workers costs the thread that wakes them, after the pool
// has been left alone for the argument's microseconds (asleep past a few
// hundred): the call alone, the workers' own wake-up not waited for.
void BM_PoseWakeCall(benchmark::State& state) {
    const auto idle = std::chrono::microseconds(state.range(0));
    state.SetLabel(std::to_string(PosePool::workers()) + " workers");
    for (auto _ : state) {
        state.PauseTiming();
        const auto ahead = std::chrono::steady_clock::now() + idle;
        while (std::chrono::steady_clock::now() < ahead) {}
        state.ResumeTiming();
        PosePool::wake();
    }
}
BENCHMARK(BM_PoseWakeCall)->Arg(20)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gw::scene
