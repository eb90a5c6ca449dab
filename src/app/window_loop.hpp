// The game window's event loop: made once per process, before the `App`, and
// run with it until the user quits.
#pragma once

#include <expected>
#include <memory>

#include "core/error.hpp"
#include "platform/window.hpp"

namespace gw::app {

struct App;

struct WindowLoop {
    std::unique_ptr<platform::WindowSystem> windows;
};

// The platform allows one event loop per process: a second creation is the
// platform's error.
std::expected<WindowLoop, Error> create_window_loop();

// Runs the loop with the `App` until it ends. The window loop itself is not
// built yet: this returns at once, so the start-up ends cleanly.
std::expected<void, Error> run_window_loop(WindowLoop& loop, App& app);

}  // namespace gw::app
