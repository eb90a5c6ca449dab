// The game window's event loop: made once per process, before the `App`, and
// run with it until the user quits.
#pragma once

#include <array>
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

// Runs the loop with the `App` until a handler asks it to end: the resume
// once, then every event to the `App`'s handlers, and the GPU layer's map
// callbacks once per turn. With no redraw pending the loop sleeps until the
// next event.
std::expected<void, Error> run_window_loop(WindowLoop& loop, App& app);
// One turn of the loop: the events that came (waiting for one when no redraw
// is pending), then the GPU's callbacks.
void window_loop_turn(platform::WindowSystem& windows, App& app);

// A pointer position in physical pixels in the front end's 640 × 480 page,
// which is centred in the surface at 4:3 (pillarboxed or letterboxed).
std::array<float, 2> menu_point(float x, float y, float width, float surface_height);

}  // namespace gw::app
