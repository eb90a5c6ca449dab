/*
 * Opens the process's one window system and drives the `App` from it. `run_window_loop` resumes
 * the `App`, requests the first redraw, then repeats turns until `app.exit_requested` is set. A
 * turn hands over one batch of events and then polls the GPU device.
 */
#include "app/window/window_loop.hpp"

#include <atomic>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "app/app.hpp"
#include "render/readback.hpp"

namespace gw::app {
namespace {

std::atomic<bool> loop_created{false};

}  // namespace

std::expected<WindowLoop, Error> create_window_loop() {
    // The flag is set in one atomic step before opening, so of two racing calls just one gets
    // through. Nothing here clears it.
    if (loop_created.exchange(true))
        return std::unexpected(Error("the event loop can be created only once per process"));
    return WindowLoop{platform::open_sdl_window_system()};
}

void window_loop_turn(platform::WindowSystem& windows, App& app) {
    for (const platform::Event& event : windows.wait_events()) {
        if (const auto* w = std::get_if<platform::WindowEvent>(&event))
            app.window_event(w->window, w->kind);
        else
            app.device_event(std::get<platform::DeviceEvent>(event));
        // Leaves the rest of the batch undelivered and skips the GPU poll.
        if (app.exit_requested) return;
    }
    if (app.gpu && app.gpu->device) {
        if (auto polled = app.gpu->device->poll(false); !polled)
            std::fprintf(stderr, "GPU error: %s\n", polled.error().message.c_str());
    }
}

std::expected<void, Error> run_window_loop(WindowLoop& loop, App& app) {
    app.resumed(*loop.windows);
    // The first frame is asked for here; every frame asks for the next.
    if (app.gpu && app.gpu->window) app.gpu->window->request_redraw();
    while (!app.exit_requested) window_loop_turn(*loop.windows, app);
    // Screenshots still being written finish before the process leaves.
    render::join_screenshot_writers();
    return {};
}

}  // namespace gw::app
