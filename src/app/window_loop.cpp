#include "app/window_loop.hpp"

#include <atomic>

#include "render/readback.hpp"

namespace gw::app {
namespace {

std::atomic<bool> loop_created{false};

}  // namespace

std::expected<WindowLoop, Error> create_window_loop() {
    if (loop_created.exchange(true))
        return std::unexpected(Error("the event loop can be created only once per process"));
    return WindowLoop{platform::open_sdl_window_system()};
}

std::expected<void, Error> run_window_loop(WindowLoop& /*loop*/, App& /*app*/) {
    // Screenshots still being written finish before the process leaves.
    render::join_screenshot_writers();
    return {};
}

}  // namespace gw::app
