#include "platform/top_level_windows.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

namespace gw::platform {
namespace {

// Windows come and go while they are walked: a request about one that has
// just gone fails, and that must not end the program (Xlib's default).
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The 32-bit items of a window property (Xlib hands them out as longs).
std::vector<unsigned long> property_items(Display* display, Window window, Atom property, Atom type) {
    std::vector<unsigned long> items;
    if (property == None) return items;
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // At most 65,536 items: far more windows than a desktop shows.
    if (XGetWindowProperty(display, window, property, 0, 65536, False, type, &actual_type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (actual_type == type && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            items.assign(values, values + count);
        }
        XFree(data);
    }
    return items;
}

std::string utf8_property(Display* display, Window window, Atom property, Atom utf8) {
    std::string text;
    if (property == None || utf8 == None) return text;
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A title of more than 64 KiB is cut there.
    if (XGetWindowProperty(display, window, property, 0, 16384, False, utf8, &actual_type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (actual_type == utf8 && format == 8) text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

std::string legacy_title(Display* display, Window window) {
    std::string text;
    XTextProperty property{};
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) return text;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && list != nullptr) {
        if (count > 0 && list[0] != nullptr) text = list[0];
        XFreeStringList(list);
    }
    XFree(property.value);
    return text;
}

std::vector<Window> children_of(Display* display, Window window) {
    std::vector<Window> out;
    Window root_back = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root_back, &parent, &children, &count) != 0 && children != nullptr) {
        out.assign(children, children + count);
        XFree(children);
    }
    return out;
}

}  // namespace

void for_each_top_level_window(const std::function<WindowWalk(const TopLevelWindow&)>& visit) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    const auto previous = XSetErrorHandler(ignore_x_error);
    const Window root = DefaultRootWindow(display);
    const Atom client_list = XInternAtom(display, "_NET_CLIENT_LIST", True);
    const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", True);

    // The window manager's list of client windows. Without one, the root's
    // children and their children: a window manager that keeps no list
    // still puts each client inside a frame of its own.
    std::vector<unsigned long> windows = property_items(display, root, client_list, XA_WINDOW);
    if (windows.empty()) {
        for (const Window top : children_of(display, root)) {
            windows.push_back(top);
            for (const Window inner : children_of(display, top)) windows.push_back(inner);
        }
    }
    for (const unsigned long id : windows) {
        const auto window = static_cast<Window>(id);
        TopLevelWindow record;
        const std::vector<unsigned long> pid = property_items(display, window, pid_atom, XA_CARDINAL);
        if (!pid.empty()) record.pid = static_cast<std::uint32_t>(pid.front());
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) != 0) {
            record.visible = attributes.map_state == IsViewable;
            record.client = WindowRect{0, 0, attributes.width, attributes.height};
        }
        record.title = utf8_property(display, window, net_name, utf8);
        if (record.title.empty()) record.title = legacy_title(display, window);
        if (visit(record) == WindowWalk::Stop) break;
    }
    XSetErrorHandler(previous);
    XCloseDisplay(display);
}

}  // namespace gw::platform
