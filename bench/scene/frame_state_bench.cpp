// The frame state over scenes of 20, 60 and 150 guards of 60 bones, the
// guards moving every frame. Targets:
// - FrameStateFor/150 with 3 pose workers (4 threads with the caller) at
//   least 2.5x as fast as with none, on 4 cores or more (GuardJobs compares
//   the pose jobs on the pool against the caller alone in one process);
// - FrameStateFor/150 at most 8.5x FrameStateFor/20 (FrameStateRatio reports it).
//
// The process reads GW_POSE_THREADS and GW_NO_DRONE_MEMO once, so
// FrameStateFor's figures are those of the environment it was started in (its
// label says which): run it once as it is and once with GW_POSE_THREADS=0 for
// the one-thread figure, and with GW_NO_DRONE_MEMO=1 for the figure without
// caches. GuardJobs compares in one process what those switches choose: each
// guard's pose job run with or without the caches, on the calling thread
// alone or on the pool.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/thread.hpp"
#include "scene/frame_state.hpp"
#include "scene/pose_jobs.hpp"
#include "scene/pose_pool.hpp"
#include "support/scene/scene_kit.hpp"

namespace {

using gw::test::SceneKit;

constexpr std::uint32_t FRAMES = 200;  // the kit's frames repeat no sooner

gw::test::SceneKitOptions guards_of_60_bones(std::int64_t guards) {
    return {.guards = static_cast<std::size_t>(guards), .guard_bones = {60}, .extras = false};
}

std::string process_label() {
    return "workers " + std::to_string(gw::scene::PosePool::workers()) + ", caches " +
           (std::getenv("GW_NO_DRONE_MEMO") ? "off" : "on");
}

gw::scene::FrameState one_frame(SceneKit& k, std::uint32_t f) {
    k.step(f % FRAMES);
    return gw::scene::frame_state_for(k.scene, 0, 0, SceneKit::frame_time(f % FRAMES), SceneKit::view(f % FRAMES), true,
                                      nullptr, nullptr);
}

void FrameStateFor(benchmark::State& state) {
    SceneKit k(guards_of_60_bones(state.range(0)));
    std::uint32_t f = 0;
    for (auto _ : state) {
        gw::scene::FrameState s = one_frame(k, f++);
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel(process_label());
    state.counters["guards"] = static_cast<double>(state.range(0));
}
BENCHMARK(FrameStateFor)->Arg(20)->Arg(60)->Arg(150)->Unit(benchmark::kMicrosecond);

// The pose jobs alone: range(1) 1 with the caches, 0 without; range(2) 1 on
// the pool (the caller and its workers), 0 on the calling thread alone.
void GuardJobs(benchmark::State& state) {
    const bool caches = state.range(1) == 1, pool = state.range(2) == 1;
    if (pool) {
        const std::optional<std::size_t> cores = gw::platform::available_processors();
        if (!cores || *cores < 4) {
            state.SkipWithError("the pool's figure needs 4 cores or more");
            return;
        }
        if (gw::scene::PosePool::workers() < 3) {
            state.SkipWithError("the pool's figure needs 3 workers: run with GW_POSE_THREADS=3");
            return;
        }
    }
    SceneKit k(guards_of_60_bones(state.range(0)));
    const gw::anim::PoseAssets assets = k.assets();
    std::uint32_t f = 0;
    for (auto _ : state) {
        k.step(f++ % FRAMES);
        const gw::scene::FilterContext filter{.scene = &k.scene, .view = SceneKit::view(0), .palette = true};
        const std::vector<gw::scene::PoseJob> jobs = gw::scene::collect_pose_jobs(filter);
        std::vector<gw::scene::ResultCell> cells(jobs.size());
        const gw::scene::JobContext context{
            .jobs = jobs, .scene = &k.scene, .assets = &assets, .no_memo = !caches, .cells = cells};
        auto job = [&context](std::uint64_t i, std::uint64_t slot) { gw::scene::pose_guard_job(context, i, slot); };
        if (pool) {
            gw::scene::PosePool::run(jobs.size(), job);
        } else {
            for (std::uint64_t i = 0; i < jobs.size(); ++i) job(i, 0);
        }
        benchmark::DoNotOptimize(cells.data());
    }
    state.SetLabel(std::string(caches ? "caches" : "no caches") + (pool ? ", pool" : ", caller"));
}
BENCHMARK(GuardJobs)
    ->ArgsProduct({{20, 60, 150}, {1, 0}, {0, 1}})
    ->ArgNames({"guards", "caches", "pool"})
    ->Unit(benchmark::kMicrosecond);

// One frame of 150 guards and one of 20 in turn, each timed: the ratio of
// their totals.
void FrameStateRatio(benchmark::State& state) {
    SceneKit large(guards_of_60_bones(150)), small(guards_of_60_bones(20));
    std::chrono::steady_clock::duration large_time{}, small_time{};
    std::uint32_t f = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        gw::scene::FrameState a = one_frame(large, f);
        const auto t1 = std::chrono::steady_clock::now();
        gw::scene::FrameState b = one_frame(small, f);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        large_time += t1 - t0;
        small_time += t2 - t1;
        ++f;
    }
    if (small_time.count() > 0)
        state.counters["ratio_150_20"] =
            static_cast<double>(large_time.count()) / static_cast<double>(small_time.count());
    state.SetLabel(process_label());
}
BENCHMARK(FrameStateRatio)->Unit(benchmark::kMicrosecond);

}  // namespace
