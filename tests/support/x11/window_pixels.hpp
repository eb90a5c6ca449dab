// What a test sees of another process's windows on the X display that
// DISPLAY names: a mapped window found by its title, where it is, and its
// pixels as the server holds them.
//
// The X headers stay in the source: their macros must not reach the tests.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::test {

struct X11Window {
    std::uint64_t id = 0;
    std::int32_t x = 0, y = 0;  // on the root window
    std::uint32_t width = 0, height = 0;
    std::optional<std::uint32_t> pid;  // _NET_WM_PID, when set
};

// The first viewable window titled `title` (with that pid, when given),
// asked again until it shows or `limit` has passed.
std::expected<X11Window, std::string> wait_for_x11_window(std::string_view title, std::optional<std::uint32_t> pid,
                                                          std::chrono::milliseconds limit);
// Whether any viewable window titled `title` is on the display now.
bool x11_window_shown(std::string_view title);
// The window's pixels as RGB bytes, rows top to bottom.
std::expected<std::vector<std::uint8_t>, std::string> x11_window_rgb(const X11Window& window);

}  // namespace gw::test
