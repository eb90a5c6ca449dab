// The part of a window manager that a test needs on a virtual X display,
// which runs none: iconifying a window and restoring it, done from a client
// of its own as a desktop's window manager does it (the window unmapped and
// marked hidden and iconic; mapped and marked normal again).
//
// The X headers stay in the source: their macros (None, Success, Bool) must
// not reach the tests.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace gw::test {

class X11WindowManager {
public:
    // A connection to the display DISPLAY names, or why there is none.
    static std::expected<X11WindowManager, std::string> connect();
    X11WindowManager(X11WindowManager&&) noexcept;
    X11WindowManager& operator=(X11WindowManager&&) noexcept;
    ~X11WindowManager();

    // The windows are SDL's, named by their SDL window ids. Each returns once
    // the server has carried the change out.
    std::expected<void, std::string> iconify(std::uint32_t sdl_window_id);
    std::expected<void, std::string> restore(std::uint32_t sdl_window_id);

private:
    struct Connection;
    explicit X11WindowManager(std::unique_ptr<Connection> connection);
    std::unique_ptr<Connection> connection_;
};

}  // namespace gw::test
