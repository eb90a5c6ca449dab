// A virtual X display for the tests that open real windows: one Xvfb server
// per test process, started on first use on a display number it picks itself,
// and ended with the process.
#pragma once

#include <expected>
#include <optional>
#include <string>

namespace gw::test {

// The display's name (":N"), or why there is none (no Xvfb installed, or it
// did not start). The caller points DISPLAY at it.
std::expected<std::string, std::string> virtual_display();

// Points this process at the virtual display (DISPLAY, and SDL's X11
// driver); the reason when there is none.
std::optional<std::string> use_virtual_display();

}  // namespace gw::test
