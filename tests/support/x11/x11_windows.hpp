// Another process's windows on the virtual display, seen as a desktop's
// tools see them: found by title, their place, whether they are mapped,
// their pixels as the server holds them, and a close request or a key sent
// to them.
//
// The X headers stay in the source: their macros must not reach the tests.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gw::test {

struct X11Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

class X11Windows {
public:
    // A connection to the display DISPLAY names, or why there is none.
    static std::expected<X11Windows, std::string> connect();
    X11Windows(X11Windows&&) noexcept;
    X11Windows& operator=(X11Windows&&) noexcept;
    ~X11Windows();

    // The top-level window with this title (the first found), if any.
    std::optional<std::uint64_t> find(const std::string& title);
    // The window's rectangle on the screen.
    std::optional<X11Rect> rect(std::uint64_t window);
    bool mapped(std::uint64_t window);
    // The red, green and blue bytes at (x, y) in the window.
    std::optional<std::array<int, 3>> pixel(std::uint64_t window, int x, int y);
    // The window manager's close request (WM_DELETE_WINDOW).
    void request_close(std::uint64_t window);
    // Gives the window the keyboard focus and sends it a press and a
    // release of the key with the X key symbol's name ("F2").
    void press_key(std::uint64_t window, const std::string& key);

private:
    struct Connection;
    explicit X11Windows(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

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
