// The window loop's cheapest paths, timed as they run for every event: a game
// key into the key sets beside inserting the key into a `std::set` alone
// (target: at most 1.5 times, same run), and one loop turn with an empty queue
// and a pending redraw on a fake window (update with empty seams, a frame
// without a renderer; target: at most 2 µs, reported), and the SDL window
// system's event translation.
#include <SDL.h>

#include <cstdlib>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/window/window_loop.hpp"
#include "platform/sdl/event_translation.hpp"
#include "support/app/app_kit.hpp"
#include "support/platform/fake_window.hpp"
#include "support/platform/xvfb.hpp"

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
    auto made = windows.create_window({.title = "bench", .inner_size = std::nullopt});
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

namespace {

// 1,000 events of the kinds a busy second brings (keys, buttons, wheel steps)
// for the window with the given id.
std::vector<SDL_Event> synthetic_events(Uint32 window) {
    std::vector<SDL_Event> events(1000);
    for (std::size_t i = 0; i < events.size(); ++i) {
        SDL_Event& e = events[i];
        e = SDL_Event{};
        switch (i % 4) {
            case 0:
            case 1:
                e.type = i % 4 == 0 ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.windowID = window;
                e.key.keysym.scancode = static_cast<SDL_Scancode>(SDL_SCANCODE_A + static_cast<int>(i % 26));
                break;
            case 2:
                e.type = SDL_MOUSEBUTTONDOWN;
                e.button.windowID = window;
                e.button.button = SDL_BUTTON_LEFT;
                break;
            default:
                e.type = SDL_MOUSEWHEEL;
                e.wheel.windowID = window;
                e.wheel.preciseY = 1.0f;
                break;
        }
    }
    return events;
}

// The SDL window system's round of 1,000 queued events, SDL's own queue
// included (its pump, lock and time stamps), for the record.
void BM_TranslateSdlEvents(benchmark::State& state) {
    const auto display = gw::test::virtual_display();
    if (!display) {
        state.SkipWithError(("no virtual X display: " + display.error()).c_str());
        return;
    }
    setenv("DISPLAY", display->c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto windows = gw::platform::open_sdl_window_system();
    auto made = windows->create_window({.title = "bench", .inner_size = std::pair(64u, 64u)});
    if (!made) {
        state.SkipWithError(made.error().c_str());
        return;
    }
    (void)windows->poll_events();
    const std::vector<SDL_Event> events = synthetic_events((*made)->id());
    for (auto _ : state) {
        state.PauseTiming();
        for (SDL_Event e : events) SDL_PushEvent(&e);
        state.ResumeTiming();
        std::vector<gw::platform::Event> out = windows->poll_events();
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TranslateSdlEvents);

// The translation itself: 1,000 SDL records already taken from the queue
// into a new vector of events, beside copying the same records into a vector
// (target: at most 1.2 times, same run).
void BM_TranslateTakenSdlEvents(benchmark::State& state) {
    auto windows = gw::platform::open_sdl_window_system();
    const std::vector<SDL_Event> events = synthetic_events(1);
    for (auto _ : state) {
        std::vector<gw::platform::Event> out;
        gw::platform::translate_sdl_events(*windows, events, out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_TranslateTakenSdlEvents);

void BM_CopySdlEvents(benchmark::State& state) {
    const std::vector<SDL_Event> events = synthetic_events(1);
    for (auto _ : state) {
        std::vector<SDL_Event> copy(events.begin(), events.end());
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopySdlEvents);

}  // namespace
