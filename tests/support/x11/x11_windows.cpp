#include "support/x11/x11_windows.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>

namespace gw::test {

struct X11Windows::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

namespace {

// The byte of a channel from its mask in a pixel value.
int channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

std::expected<X11Windows, std::string> X11Windows::connect() {
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr) return std::unexpected(std::string("the X display does not open"));
    return X11Windows(std::move(connection));
}

X11Windows::X11Windows(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
X11Windows::X11Windows(X11Windows&&) noexcept = default;
X11Windows& X11Windows::operator=(X11Windows&&) noexcept = default;
X11Windows::~X11Windows() = default;

std::optional<std::uint64_t> X11Windows::find(const std::string& title) {
    Display* d = connection_->display;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<std::uint64_t> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) != 0 && name != nullptr) {
            if (title == name) found = children[i];
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

std::optional<X11Rect> X11Windows::rect(std::uint64_t window) {
    Display* d = connection_->display;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, window, &a) == 0) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return X11Rect{x, y, a.width, a.height};
}

bool X11Windows::mapped(std::uint64_t window) {
    XWindowAttributes a;
    return XGetWindowAttributes(connection_->display, window, &a) != 0 && a.map_state == IsViewable;
}

std::optional<std::array<int, 3>> X11Windows::pixel(std::uint64_t window, int x, int y) {
    XImage* image = XGetImage(connection_->display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    const unsigned long p = XGetPixel(image, 0, 0);
    const std::array<int, 3> rgb{channel(p, image->red_mask), channel(p, image->green_mask),
                                 channel(p, image->blue_mask)};
    XDestroyImage(image);
    return rgb;
}

void X11Windows::request_close(std::uint64_t window) {
    Display* d = connection_->display;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
}

void X11Windows::press_key(std::uint64_t window, const std::string& key) {
    Display* d = connection_->display;
    XSetInputFocus(d, window, RevertToParent, CurrentTime);
    XSync(d, False);
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent e{};
        e.xkey.type = type;
        e.xkey.display = d;
        e.xkey.window = window;
        e.xkey.root = DefaultRootWindow(d);
        e.xkey.time = CurrentTime;
        e.xkey.same_screen = True;
        e.xkey.keycode = XKeysymToKeycode(d, XStringToKeysym(key.c_str()));
        XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XSync(d, False);
}

}  // namespace gw::test
