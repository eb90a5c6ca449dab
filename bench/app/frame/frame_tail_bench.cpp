// The frame tail in single-player play with nothing raised, beside what it
// cannot avoid in the same run: the camera step and one title check
// (target: at most 1.3 times). The title itself is set on one frame in 30.
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include "app/frame/frame_camera.hpp"
#include "app/frame/frame_tail.hpp"
#include "support/app/app_kit.hpp"

namespace {

using namespace gw;

void BM_FrameTailNothingRaised(benchmark::State& state) {
    test::AppKit k;
    k.app.phase_trace = nullptr;
    const std::shared_ptr<test::FakeWindow> window = k.give_window(false, false);
    for (auto _ : state) {
        k.app.clocks.sim_clock += 1.0;
        app::frame_tail(k.app, 1, k.clock_now);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FrameTailNothingRaised);

// The camera step alone and the title's cadence check.
void BM_CameraStepAndTitleCheck(benchmark::State& state) {
    test::AppKit k;
    const std::shared_ptr<test::FakeWindow> window = k.give_window(false, false);
    std::uint64_t seen = 0;
    for (auto _ : state) {
        k.app.clocks.sim_clock += 1.0;
        benchmark::DoNotOptimize(&k.app);
        if (const auto camera = app::frame_camera(*k.app.scene, std::nullopt)) k.app.camera = *camera;
        const auto whole = static_cast<std::uint64_t>(k.app.clocks.sim_clock);
        if (app::title_due(seen, whole) && k.app.gpu && k.app.gpu->window)
            k.app.gpu->window->set_title(app::window_title(k.sim()));
        seen = whole;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CameraStepAndTitleCheck);

}  // namespace
