/*
 * Plays the window manager's part for SDL windows of the calling process, over an X connection
 * separate from SDL's. An SDL window id is resolved to its X window id, which the server accepts
 * from other clients too. The state properties are then rewritten, the window is unmapped or
 * mapped, and a sync ends the call. A failed connection or lookup comes back as an error string,
 * while X protocol errors go to Xlib's error handler.
 */
#include "support/x11/window_manager.hpp"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <array>

namespace gw::test {

struct X11WindowManager::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
    Atom atom(const char* name) const { return XInternAtom(display, name, False); }
};

namespace {

std::expected<::Window, std::string> x11_window_of(std::uint32_t sdl_window_id) {
    SDL_Window* window = SDL_GetWindowFromID(sdl_window_id);
    if (window == nullptr) return std::unexpected("no SDL window " + std::to_string(sdl_window_id));
    SDL_SysWMinfo info;
    // SDL reads this version to learn which layout of info the caller was built with, so it must
    // be set before the query.
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return std::unexpected(std::string(SDL_GetError()));
    if (info.subsystem != SDL_SYSWM_X11) return std::unexpected(std::string("the SDL window is not an X11 window"));
    return info.info.x11.window;
}

}  // namespace

std::expected<X11WindowManager, std::string> X11WindowManager::connect() {
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr) return std::unexpected(std::string("the X display does not open"));
    return X11WindowManager(std::move(connection));
}

X11WindowManager::X11WindowManager(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
// Defaulted here, where Connection is complete, because unique_ptr must be able to delete it. A
// moved-from manager holds a null connection and must not be asked to iconify or restore.
X11WindowManager::X11WindowManager(X11WindowManager&&) noexcept = default;
X11WindowManager& X11WindowManager::operator=(X11WindowManager&&) noexcept = default;
X11WindowManager::~X11WindowManager() = default;

std::expected<void, std::string> X11WindowManager::iconify(std::uint32_t sdl_window_id) {
    const auto window = x11_window_of(sdl_window_id);
    if (!window) return std::unexpected(window.error());
    Display* d = connection_->display;
    const Atom hidden = connection_->atom("_NET_WM_STATE_HIDDEN");
    // The replace drops whatever other states the property listed, leaving hidden alone.
    XChangeProperty(d, *window, connection_->atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&hidden), 1);
    const Atom wm_state = connection_->atom("WM_STATE");
    // Xlib takes format 32 items as longs, even where a long has 64 bits. The second item is the
    // icon window, 0 for none.
    const std::array<long, 2> iconic{IconicState, 0};
    XChangeProperty(d, *window, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(iconic.data()), 2);
    // The unmap comes after both properties, so a client that reacts to it already reads the
    // iconic state.
    XUnmapWindow(d, *window);
    XSync(d, False);
    return {};
}

std::expected<void, std::string> X11WindowManager::restore(std::uint32_t sdl_window_id) {
    const auto window = x11_window_of(sdl_window_id);
    if (!window) return std::unexpected(window.error());
    Display* d = connection_->display;
    // Removes the whole state list, not just the hidden entry.
    XDeleteProperty(d, *window, connection_->atom("_NET_WM_STATE"));
    const Atom wm_state = connection_->atom("WM_STATE");
    const std::array<long, 2> normal{NormalState, 0};
    XChangeProperty(d, *window, wm_state, wm_state, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(normal.data()), 2);
    XMapWindow(d, *window);
    XSync(d, False);
    return {};
}

}  // namespace gw::test
