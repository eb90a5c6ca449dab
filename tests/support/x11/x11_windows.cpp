/*
 * Finds, inspects and drives other clients' windows through Xlib in two ways. X11Windows keeps one
 * connection for its lifetime and works on window ids, which callers usually get from find and
 * pass to the other methods. The free functions open a connection per call, search the whole
 * window tree rather than the root's children, and ignore X errors while they search. Both ways
 * share the title lookup and the pixel reader, which scales colour channels to 0 to 255.
 */
#include "support/x11/x11_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <bit>
#include <functional>

namespace gw::test {

struct X11Windows::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display != nullptr) XCloseDisplay(display);
    }
};

namespace {

// The byte of a channel from its mask in a pixel value.
std::uint8_t channel(unsigned long pixel, unsigned long mask) {
    // Without this a zero mask would give a shift as wide as the type and a division by zero
    // below.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    // Scales the field so that its largest value becomes 255. With mask 0xf800 the shift is 11 and
    // max is 31; pixel 0x8000 gives 16, and 16 * 255 / 31 is 131.
    return static_cast<std::uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

// The RGB bytes of a rectangle of the window, rows top to bottom; none when
// the server gives no image of it.
std::optional<std::vector<std::uint8_t>> read_rgb(Display* d, ::Window window, int x, int y, unsigned width,
                                                  unsigned height) {
    // The rectangle is in the window's own coordinates and must lie inside it, or the server
    // refuses the request.
    XImage* image = XGetImage(d, window, x, y, width, height, AllPlanes, ZPixmap);
    if (image == nullptr) return std::nullopt;
    std::vector<std::uint8_t> rgb;
    // The cast comes first so that the product is computed as size_t and not in 32 bits.
    rgb.reserve(std::size_t{width} * height * 3);
    for (unsigned row = 0; row < height; ++row)
        for (unsigned column = 0; column < width; ++column) {
            const unsigned long p = XGetPixel(image, static_cast<int>(column), static_cast<int>(row));
            rgb.push_back(channel(p, image->red_mask));
            rgb.push_back(channel(p, image->green_mask));
            rgb.push_back(channel(p, image->blue_mask));
        }
    // Releases both the XImage and the pixel buffer it owns.
    XDestroyImage(image);
    return rgb;
}

// Stands in for Xlib's default handler, which ends the process, while a search queries windows
// that may be destroyed at that moment.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

DisplayPtr open_display() { return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay); }

// Prefers the UTF-8 _NET_WM_NAME and turns to WM_NAME when that gives nothing. A window with
// neither has an empty title.
std::string title_of(Display* d, Window w) {
    std::string out;
    const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, net_name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        // The type and format are checked because another client sets the property and may store
        // something else in it. The length comes from count, so the text need not end at a zero
        // byte.
        if (type == utf8 && format == 8) out.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    if (!out.empty()) return out;
    char* name = nullptr;
    if (XFetchName(d, w, &name) != 0 && name != nullptr) {
        out = name;
        XFree(name);
    }
    return out;
}

std::optional<std::uint32_t> pid_of(Display* d, Window w) {
    const Atom pid_atom = XInternAtom(d, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<std::uint32_t> out;
    if (XGetWindowProperty(d, w, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // A format 32 item arrives as an unsigned long whatever the size of a long, so it is read
        // at that width and then narrowed.
        if (type == XA_CARDINAL && format == 32 && count == 1)
            out = static_cast<std::uint32_t>(*reinterpret_cast<const unsigned long*>(data));
        XFree(data);
    }
    return out;
}

// Every window under the root, depth first.
void walk(Display* d, Window w, const std::function<bool(Window)>& visit) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    // A window without children yields a null list, so there is nothing to visit or free.
    if (XQueryTree(d, w, &root, &parent, &children, &count) == 0 || children == nullptr) return;
    for (unsigned int i = 0; i < count; ++i) {
        if (visit(children[i])) break;
        walk(d, children[i], visit);
    }
    XFree(children);
}

std::optional<X11Window> find_window(Display* d, std::string_view title, std::optional<std::uint32_t> pid) {
    std::optional<X11Window> found;
    walk(d, DefaultRootWindow(d), [&](Window w) {
        XWindowAttributes a{};
        // A window that is mapped under an unmapped ancestor is not viewable and is passed over,
        // as is one whose attributes can no longer be read.
        if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return false;
        if (title_of(d, w) != title) return false;
        const std::optional<std::uint32_t> owner = pid_of(d, w);
        // When a pid is asked for, a window without _NET_WM_PID does not match. Without one, the
        // title alone decides.
        if (pid && owner != pid) return false;
        int x = 0, y = 0;
        Window child = 0;
        // Translating the window's origin gives root coordinates at whatever depth it sits; the
        // attributes' x and y are relative to its parent.
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        found = X11Window{static_cast<std::uint64_t>(w), x, y, static_cast<std::uint32_t>(a.width),
                          static_cast<std::uint32_t>(a.height), owner};
        return true;
    });
    return found;
}

}  // namespace

std::expected<X11Windows, std::string> X11Windows::connect() {
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr) return std::unexpected(std::string("the X display does not open"));
    return X11Windows(std::move(connection));
}

X11Windows::X11Windows(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}
// These need the complete Connection, so they are defaulted in this file. After a move the
// source's connection is null and its other methods must not be called.
X11Windows::X11Windows(X11Windows&&) noexcept = default;
X11Windows& X11Windows::operator=(X11Windows&&) noexcept = default;
X11Windows::~X11Windows() = default;

std::optional<std::uint64_t> X11Windows::find(const std::string& title) {
    Display* d = connection_->display;
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    // Lists the root's direct children and goes no deeper, so a titled window that sits inside
    // another one is not found here.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) return std::nullopt;
    std::optional<std::uint64_t> found;
    // No map state is checked, so a hidden window matches too. The server lists children from the
    // bottom of the stack up, and the lowest match wins.
    for (unsigned i = 0; i < count && !found; ++i)
        if (title_of(d, children[i]) == title) found = children[i];
    if (children != nullptr) XFree(children);
    return found;
}

std::optional<X11Rect> X11Windows::rect(std::uint64_t window) {
    Display* d = connection_->display;
    XWindowAttributes a;
    if (XGetWindowAttributes(d, window, &a) == 0) return std::nullopt;
    int x = 0, y = 0;
    ::Window child = 0;
    // The origin is translated to the root window, while the width and height are the inner size
    // without the border.
    XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    return X11Rect{x, y, a.width, a.height};
}

bool X11Windows::mapped(std::uint64_t window) {
    XWindowAttributes a;
    // Stricter than its name: a mapped window with an unmapped ancestor is IsUnviewable and gives
    // false.
    return XGetWindowAttributes(connection_->display, window, &a) != 0 && a.map_state == IsViewable;
}

std::optional<std::array<int, 3>> X11Windows::pixel(std::uint64_t window, int x, int y) {
    const std::optional<std::vector<std::uint8_t>> rgb = read_rgb(connection_->display, window, x, y, 1, 1);
    if (!rgb) return std::nullopt;
    // A 1 x 1 read pushes exactly three bytes, which makes these indices valid.
    return std::array<int, 3>{(*rgb)[0], (*rgb)[1], (*rgb)[2]};
}

void X11Windows::request_close(std::uint64_t window) {
    Display* d = connection_->display;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    // The message has the ICCCM form: type WM_PROTOCOLS, format 32, the protocol atom first and a
    // timestamp second.
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. That client
    // decides what to do, so the window may still exist when this returns.
    XSendEvent(d, window, False, NoEventMask, &e);
    XSync(d, False);
}

void X11Windows::press_key(std::uint64_t window, const std::string& key) {
    Display* d = connection_->display;
    // The window must be viewable to take the focus. The sync has the server process the change
    // before the key events are sent.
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
        // The name becomes a keysym and then a keycode of the current keyboard mapping. The
        // modifier state stays 0 from the initialiser, so "a" and "A" on the same key send the
        // same event.
        e.xkey.keycode = XKeysymToKeycode(d, XStringToKeysym(key.c_str()));
        // Propagation is on, so if no client selected this event type on the window, an ancestor
        // that did can receive it.
        XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
    XSync(d, False);
}

std::expected<X11Window, std::string> wait_for_x11_window(std::string_view title, std::optional<std::uint32_t> pid,
                                                          std::chrono::milliseconds limit) {
    const DisplayPtr d = open_display();
    if (!d) return std::unexpected(std::string("the X display does not open"));
    // The handler is global to the process, so the previous one is restored before either return
    // below.
    const auto previous = XSetErrorHandler(ignore_x_error);
    // The deadline is tested after a failed search, so even a zero limit searches once. A miss
    // before the deadline waits 20 ms.
    const auto until = std::chrono::steady_clock::now() + limit;
    std::optional<X11Window> found;
    while (!(found = find_window(d.get(), title, pid)) && std::chrono::steady_clock::now() < until) ::usleep(20000);
    XSetErrorHandler(previous);
    if (!found) return std::unexpected("no window titled \"" + std::string(title) + "\" was shown");
    return *found;
}

bool x11_window_shown(std::string_view title) {
    const DisplayPtr d = open_display();
    if (!d) return false;
    const auto previous = XSetErrorHandler(ignore_x_error);
    const bool shown = find_window(d.get(), title, std::nullopt).has_value();
    XSetErrorHandler(previous);
    return shown;
}

std::expected<std::vector<std::uint8_t>, std::string> x11_window_rgb(const X11Window& window) {
    const DisplayPtr d = open_display();
    if (!d) return std::unexpected(std::string("the X display does not open"));
    std::optional<std::vector<std::uint8_t>> rgb =
        read_rgb(d.get(), static_cast<::Window>(window.id), 0, 0, window.width, window.height);
    if (!rgb) return std::unexpected(std::string("the window's image cannot be read"));
    return std::move(*rgb);
}

}  // namespace gw::test
