// One launcher frame (the backdrop copied under the page, the page drawn in
// the "ready" state, the bytes made) beside one full backdrop of the same
// size, the layer the launcher draws only when the size changes, in the same
// run. Target: a frame costs at most half a backdrop ("ratio" <= 0.5); the
// frame's milliseconds at scales 1 and 2 are reported (aim: 8 ms at scale 1).
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/launcher/canvas.hpp"
#include "app/launcher/page.hpp"
#include "app/launcher/text.hpp"

namespace {

using namespace gw;
using Clock = std::chrono::steady_clock;

app::LauncherState ready_state() {
    app::LauncherState state;
    app::CheckedDisc disc;
    disc.path = "/home/ann/discs/X-9 Glasswing (USA).iso";
    disc.check.serial = "SLUS-28641";
    disc.check.video_mode = "NTSC";
    disc.check.version = "1.00";
    disc.size = 3511140680u;
    state.disc = disc;
    state.t = 1.0f;
    return state;
}

void BM_LauncherFrameAgainstBackdrop(benchmark::State& state) {
    const std::optional<app::FontSet> fonts = app::find_system_fonts();
    if (!fonts) {
        state.SkipWithError("DejaVu Sans is not installed (Debian's fonts-dejavu-core)");
        return;
    }
    const float scale = static_cast<float>(state.range(0));
    const auto w = static_cast<std::uint32_t>(960 * state.range(0)),
               h = static_cast<std::uint32_t>(560 * state.range(0));
    app::Canvas backdrop = app::Canvas::create(w, h);
    backdrop.paint_backdrop(scale);
    app::Canvas page = app::Canvas::create(w, h), fresh = app::Canvas::create(w, h);
    std::vector<std::uint8_t> rgba;
    app::LauncherState page_state = ready_state();
    double frame = 0, full = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        app::draw_launcher_page(page, backdrop, *fonts, page_state, scale);
        page.to_rgba8(rgba);
        benchmark::DoNotOptimize(rgba.data());
        const Clock::time_point t1 = Clock::now();
        fresh.paint_backdrop(scale);
        benchmark::DoNotOptimize(fresh.pixels.data());
        const Clock::time_point t2 = Clock::now();
        frame += std::chrono::duration<double>(t1 - t0).count();
        full += std::chrono::duration<double>(t2 - t1).count();
        page_state.t += 1.0f / 60;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frame / n * 1e3;
    state.counters["backdrop_ms"] = full / n * 1e3;
    state.counters["ratio"] = full > 0 ? frame / full : 0;
}
BENCHMARK(BM_LauncherFrameAgainstBackdrop)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
