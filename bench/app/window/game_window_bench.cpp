// The game window on a virtual X display (Xvfb) with the machine's Vulkan
// device (lavapipe here):
//   the whole start (window, surface, device, configuration, renderer of an
//   empty scene), with its steps as counters;
//   the frame loop of acquire, clear and present without vertical sync
//   against the same loop that presents without the clear (aim: ratio at most
//   1.5), and the cleared loop with vertical sync (reported).
// Without Xvfb the benchmarks skip with the reason.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "app/draw/gpu_state.hpp"
#include "support/platform/xvfb.hpp"

namespace {

using namespace gw;
using namespace gw::app;
using Clock = std::chrono::steady_clock;

bool display_ready(benchmark::State& state) {
    const std::optional<std::string> why = test::use_virtual_display();
    if (why) state.SkipWithError(("no virtual X display: " + *why).c_str());
    return !why;
}

double ms(std::chrono::nanoseconds n) { return std::chrono::duration<double, std::milli>(n).count(); }

void BM_GameWindowStart(benchmark::State& state) {
    if (!display_ready(state)) return;
    auto windows = platform::open_sdl_window_system();
    GpuStartTimes sum;
    for (auto _ : state) {
        std::optional<GpuState> gpu;
        GpuStartTimes times;
        GpuStart start;
        start.windows = windows.get();
        start.times = &times;
        resume_gpu_state(gpu, start);
        sum.window += times.window;
        sum.surface += times.surface;
        sum.device += times.device;
        sum.configure += times.configure;
        sum.renderer += times.renderer;
        state.PauseTiming();
        gpu.reset();
        (void)windows->poll_events();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["window_ms"] = ms(sum.window) / n;
    state.counters["surface_ms"] = ms(sum.surface) / n;
    state.counters["device_ms"] = ms(sum.device) / n;
    state.counters["configure_ms"] = ms(sum.configure) / n;
    state.counters["renderer_ms"] = ms(sum.renderer) / n;
}
BENCHMARK(BM_GameWindowStart)->Unit(benchmark::kMillisecond)->Iterations(5);

// `frames` frames; with `clear` each acquired frame is cleared by a render
// pass before it is presented, without it only an empty submission goes first.
double frame_loop_ms(GpuState& gpu, int frames, bool clear) {
    const auto frame = [&] {
        auto acquired = gpu.surface->acquire();
        if (!acquired) return;
        if (clear) {
            auto view = gpu.device->create_view(acquired->texture);
            auto encoder = gpu.device->create_command_encoder();
            encoder->begin_render_pass({view, {0.1, 0.2, 0.3, 1.0}, gpu.depth}).end();
            render::submit_commands(*gpu.queue, encoder->finish());
        } else {
            render::submit_nothing(*gpu.queue);
        }
        gpu.surface->present();
    };
    for (int i = 0; i < 3; ++i) frame();
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) frame();
    const double spent = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    (void)gpu.device->poll(true);
    return spent / frames;
}

void BM_FrameLoop(benchmark::State& state) {
    if (!display_ready(state)) return;
    auto windows = platform::open_sdl_window_system();
    std::optional<GpuState> gpu;
    GpuStart start;
    start.windows = windows.get();
    start.fps_option = true;
    resume_gpu_state(gpu, start);
    double cleared = 0, bare = 0;
    for (auto _ : state) {
        cleared += frame_loop_ms(*gpu, 200, true);
        bare += frame_loop_ms(*gpu, 200, false);
    }
    std::optional<GpuState> vsync;
    GpuStart with_vsync = start;
    with_vsync.fps_option = false;
    resume_gpu_state(vsync, with_vsync);
    const double fifo = frame_loop_ms(*vsync, 30, true);
    const double n = static_cast<double>(state.iterations());
    state.counters["immediate_cleared_ms"] = cleared / n;
    state.counters["immediate_present_only_ms"] = bare / n;
    state.counters["ratio"] = cleared / bare;
    state.counters["fifo_cleared_ms"] = fifo;
}
BENCHMARK(BM_FrameLoop)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
