/*
 * Looks up windows by title and reads their pixels, opening a fresh X connection for each public
 * call and closing it on return. A search walks the window tree from the root, filters by
 * viewability, title and optional pid, and records position and size in an X11Window. That record
 * holds plain values and no connection, so it can be passed later to the pixel read. Searches swap
 * Xlib's process-wide error handler for their duration and then put the previous one back.
 */
#include "support/x11/window_pixels.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace gw::test {
namespace {

// Xlib's default handler ends the process. A window can vanish between being listed and being
// queried, and with this handler the query just reports failure through its result.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

using DisplayPtr = std::unique_ptr<Display, int (*)(Display*)>;

// The result is null when the display does not open, and unique_ptr then skips XCloseDisplay.
DisplayPtr open_display() { return DisplayPtr(XOpenDisplay(nullptr), XCloseDisplay); }

std::string title_of(Display* d, Window w) {
    std::string out;
    const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False), utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so at most 16384 bytes of title are read.
    if (XGetWindowProperty(d, w, net_name, 0, 4096, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        if (type == utf8 && format == 8) out.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    // An absent, empty or wrongly typed _NET_WM_NAME falls back to the older WM_NAME property.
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
        // Xlib hands format 32 items back as longs, hence the read through unsigned long before
        // narrowing to 32 bits.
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
        // IsViewable means that the window and all its ancestors are mapped. This check also drops
        // windows that have gone since the tree was listed.
        if (XGetWindowAttributes(d, w, &a) == 0 || a.map_state != IsViewable) return false;
        if (title_of(d, w) != title) return false;
        const std::optional<std::uint32_t> owner = pid_of(d, w);
        // With a pid requested, a window that carries no _NET_WM_PID fails too, since an empty
        // optional differs from a set one.
        if (pid && owner != pid) return false;
        int x = 0, y = 0;
        Window child = 0;
        // The attributes give a position relative to the parent, so the window's own origin is
        // translated to root coordinates instead.
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        found = X11Window{static_cast<std::uint64_t>(w), x, y, static_cast<std::uint32_t>(a.width),
                          static_cast<std::uint32_t>(a.height), owner};
        return true;
    });
    return found;
}

}  // namespace

std::expected<X11Window, std::string> wait_for_x11_window(std::string_view title, std::optional<std::uint32_t> pid,
                                                          std::chrono::milliseconds limit) {
    const DisplayPtr d = open_display();
    if (!d) return std::unexpected(std::string("the X display does not open"));
    const auto previous = XSetErrorHandler(ignore_x_error);
    // The search runs before the clock is checked, so a limit of 0 still gets one look. Later
    // looks follow pauses of 20 ms.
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
    // The size is the one stored when the window was found, so the window must still be viewable
    // and at least that large.
    XImage* image = XGetImage(d.get(), static_cast<Window>(window.id), 0, 0, window.width, window.height, AllPlanes,
                              ZPixmap);
    if (image == nullptr) return std::unexpected(std::string("the window's image cannot be read"));
    std::vector<std::uint8_t> rgb;
    // Widening the first factor makes the product a size_t: 40000 x 40000 x 3 would overflow 32
    // bits.
    rgb.reserve(std::size_t{window.width} * window.height * 3);
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        // Moves the mask down to bit 0, counting the steps: mask 0xff00 gives shift 8 and mask
        // 0xff, so pixel 0x123456 yields 0x34. A zero mask would loop for ever without the first
        // test, and yields 0.
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & mask);
    };
    for (std::uint32_t y = 0; y < window.height; ++y)
        for (std::uint32_t x = 0; x < window.width; ++x) {
            const unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
            rgb.push_back(channel(p, image->red_mask));
            rgb.push_back(channel(p, image->green_mask));
            rgb.push_back(channel(p, image->blue_mask));
        }
    // Frees the pixel data along with the image.
    XDestroyImage(image);
    return rgb;
}

}  // namespace gw::test
