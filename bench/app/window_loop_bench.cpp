// The window loop's cheapest paths, timed as they run for every event: a game
// key into the key sets beside inserting the key into a `std::set` alone
// (target: at most 1.5 times, same run), and one loop turn with an empty queue
// and a pending redraw on a fake window (update with empty seams, a frame
// without a renderer; target: at most 2 µs, reported).
#include <set>

#include <benchmark/benchmark.h>

#include "app/window_loop.hpp"
#include "support/app/app_kit.hpp"
#include "support/platform/fake_window.hpp"

namespace {

using namespace gw;

void BM_KeyEventGameKey(benchmark::State& state) {
    test::AppKit k(std::nullopt);
    k.app.phase_trace = nullptr;
    const platform::WindowKey down{platform::Key::KeyW, true, false};
    const platform::WindowKey up{platform::Key::KeyW, false, false};
    for (auto _ : state) {
        k.app.key_event(1, down);
        k.app.key_event(1, up);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KeyEventGameKey);

// The same press and release on a set alone.
void BM_SetInsertAlone(benchmark::State& state) {
    std::set<platform::Key> held;
    std::set<platform::Key> pressed;
    for (auto _ : state) {
        held.insert(platform::Key::KeyW);
        pressed.insert(platform::Key::KeyW);
        held.erase(platform::Key::KeyW);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SetInsertAlone);

void BM_LoopTurnEmptyQueueWithRedraw(benchmark::State& state) {
    test::AppKit k(std::nullopt);
    k.app.phase_trace = nullptr;
    test::FakeWindowSystem windows;
    auto made = windows.create_window({.title = "bench"});
    k.app.gpu.emplace();
    k.app.gpu->window = *made;
    k.app.gpu->windows = &windows;
    (*made)->request_redraw();
    for (auto _ : state) {
        k.clock_now += std::chrono::microseconds(16'667);
        app::window_loop_turn(windows, k.app);
        if (!(*made)->redraw_requested()) (*made)->request_redraw();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LoopTurnEmptyQueueWithRedraw);

}  // namespace
