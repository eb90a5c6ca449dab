// The launcher's per-frame costs on a virtual display with lavapipe, each
// against its yardstick in the same run:
// - one `launcher_frame` (page, bytes, upload and present) beside one
//   `LauncherGpu::present` alone, at 960 x 560: reported ("frame_ms",
//   "present_ms"); the CPU part ("cpu_ms", the frame without its present)
//   beside one full backdrop of the same size: "cpu_to_backdrop" <= 0.5;
// - one `launcher_update_tick` watching a running game on a desktop of 20
//   windows beside one waitpid(WNOHANG): reported ("tick_us", "waitpid_us";
//   aim: a tick of at most 1 ms).
#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/launcher/game_watch.hpp"
#include "app/launcher/launcher_app.hpp"
#include "app/launcher/launcher_gpu.hpp"
#include "app/launcher/page.hpp"
#include "platform/process.hpp"
#include "platform/window.hpp"
#include "render/gpu_device.hpp"
#include "support/platform/xvfb.hpp"

namespace {

using namespace gw;
using Clock = std::chrono::steady_clock;

// `use_virtual_display` gives a reason on failure and nothing on success. `SkipWithError` does not
// leave the bench function, so a caller must return when this is false.
bool on_virtual_display(benchmark::State& state) {
    const std::optional<std::string> why = test::use_virtual_display();
    if (why) state.SkipWithError(("no virtual X display: " + *why).c_str());
    return !why;
}

// Converts to fractional seconds, so 1,500,000 ns becomes 0.0015 and short laps are not rounded
// away.
double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void BM_LauncherFrameAgainstPresent(benchmark::State& state) {
    if (!on_virtual_display(state)) return;
    const std::optional<app::FontSet> fonts = app::find_system_fonts();
    if (!fonts) {
        state.SkipWithError("DejaVu Sans is not installed (Debian's fonts-dejavu-core)");
        return;
    }
    auto windows = platform::open_sdl_window_system();
    // Declared after `windows`, so on an early return the launcher and what it holds are destroyed
    // before the window system.
    app::LauncherApp launcher;
    launcher.fonts = *fonts;
    launcher.started_at = Clock::now();
    app::CheckedDisc disc;
    disc.path = "/home/ann/discs/X-9 Glasswing (USA).iso";
    disc.check.serial = "SLUS-28641";
    disc.check.video_mode = "NTSC";
    disc.size = 3511140680u;
    launcher.state.disc = disc;
    app::launcher_window_new(launcher, *windows, render::default_instance_maker());
    // Window creation hands back no result that is checked here; an empty `gpu` is the sign that
    // it failed.
    if (!launcher.gpu) {
        state.SkipWithError("the launcher window or its GPU did not come up");
        return;
    }
    // Sized from the page, so it has to come after `launcher_window_new`; the backdrop then covers
    // as many pixels as the frame does.
    app::Canvas fresh = app::Canvas::create(launcher.page.width, launcher.page.height);
    double frame = 0, present = 0, backdrop = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        app::launcher_frame(launcher);
        const Clock::time_point t1 = Clock::now();
        // Presents the pixels of the frame just drawn once more. `launcher_frame` has a present of
        // its own inside it, and this second one stands in for its cost in the subtraction below.
        launcher.gpu->present(launcher.pixels, launcher.page.width, launcher.page.height);
        const Clock::time_point t2 = Clock::now();
        fresh.paint_backdrop(1.0f);
        benchmark::DoNotOptimize(fresh.pixels.data());
        const Clock::time_point t3 = Clock::now();
        (void)windows->poll_events();
        // The events are polled after t3, so their handling falls in none of the three sums.
        frame += seconds(t1 - t0);
        present += seconds(t2 - t1);
        backdrop += seconds(t3 - t2);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_ms"] = frame / n * 1e3;
    state.counters["present_ms"] = present / n * 1e3;
    // With 6 ms a frame and 2 ms a present, the CPU part is 4 ms; beside a 10 ms backdrop the
    // ratio is 0.4. The ratio uses the totals, as the iteration count cancels out.
    state.counters["cpu_ms"] = (frame - present) / n * 1e3;
    state.counters["backdrop_ms"] = backdrop / n * 1e3;
    state.counters["cpu_to_backdrop"] = backdrop > 0 ? (frame - present) / backdrop : 0;
    // The GPU side is released first, while the window it presents to still exists.
    launcher.gpu.reset();
    launcher.window.reset();
}
BENCHMARK(BM_LauncherFrameAgainstPresent)->Unit(benchmark::kMillisecond);

void BM_WatchTickAgainstWaitpid(benchmark::State& state) {
    if (!on_virtual_display(state)) return;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Kept so that the windows stay open through the loop, giving the window walk a populated
    // desktop, and can be destroyed at the end.
    std::vector<SDL_Window*> desktop;
    for (int i = 0; i < 20; ++i)
        desktop.push_back(SDL_CreateWindow("other", 0, 0, 64, 64, SDL_WINDOW_SHOWN));
    // A child that sleeps ten minutes, meant to outlast the loop so that each tick finds it still
    // running.
    platform::ChildSpec spec;
    spec.program = "sleep";
    spec.args = {"600"};
    auto child = platform::spawn_child(spec);
    if (!child) {
        state.SkipWithError("sleep did not start");
        return;
    }
    // Taken before the child is moved into the launcher; the loop's waitpid and the final kill
    // both need it.
    const pid_t pid = child->pid();
    app::LauncherApp launcher;
    launcher.services.walk_windows = app::production_launcher_services({}).walk_windows;  // the X walk
    // The state of a launcher that has just started a game, set by hand so that no launch has to
    // be run or timed.
    launcher.state.disc = app::CheckedDisc{};
    launcher.state.starting = true;
    launcher.game = std::move(*child);
    launcher.game_started_at = Clock::now();
    double tick = 0, wait = 0;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        app::launcher_update_tick(launcher);
        const Clock::time_point t1 = Clock::now();
        int status = 0;
        // With WNOHANG the call returns at once, giving 0 while the child runs, so it is the bare
        // cost of asking whether the game has ended.
        benchmark::DoNotOptimize(::waitpid(pid, &status, WNOHANG));
        const Clock::time_point t2 = Clock::now();
        tick += seconds(t1 - t0);
        wait += seconds(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tick_us"] = tick / n * 1e6;
    state.counters["waitpid_us"] = wait / n * 1e6;
    ::kill(pid, SIGKILL);
    (void)launcher.game->wait();
    // The child is already gone here: it is killed before the wait, which would otherwise last
    // until the sleep ran out.
    for (SDL_Window* w : desktop) SDL_DestroyWindow(w);
}
BENCHMARK(BM_WatchTickAgainstWaitpid)->Unit(benchmark::kMicrosecond);

}  // namespace
