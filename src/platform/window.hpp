// The desktop's windows and their input, as the game window sees them: a
// window system makes windows with ids and hands out their events; a window
// has a title, a drawable size in physical pixels, a redraw request and what
// the GPU layer needs to present into it. Keys are physical positions, never
// the characters a layout would type.
//
// The interface is plain C++ so that the GPU layer and the renderer can name a
// window; the SDL back-end (platform/sdl, target gw-platform-window) is linked
// only by the application and its tests.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/gamepad.hpp"

namespace gw::platform {

using WindowId = std::uint32_t;

// Physical keys, named after the positions of a US keyboard as the web's
// keyboard events name them.
enum class Key : std::uint16_t {
    Unidentified,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    KeyA,
    KeyB,
    KeyC,
    KeyD,
    KeyE,
    KeyF,
    KeyG,
    KeyH,
    KeyI,
    KeyJ,
    KeyK,
    KeyL,
    KeyM,
    KeyN,
    KeyO,
    KeyP,
    KeyQ,
    KeyR,
    KeyS,
    KeyT,
    KeyU,
    KeyV,
    KeyW,
    KeyX,
    KeyY,
    KeyZ,
    Numpad0,
    Numpad1,
    Numpad2,
    Numpad3,
    Numpad4,
    Numpad5,
    Numpad6,
    Numpad7,
    Numpad8,
    Numpad9,
    NumpadDecimal,
    NumpadSubtract,
    NumpadAdd,
    NumpadMultiply,
    NumpadDivide,
    NumpadEnter,
    Minus,
    Equal,
    Period,
    Comma,
    Semicolon,
    Quote,
    Slash,
    Backslash,
    BracketLeft,
    BracketRight,
    Backquote,
    Space,
    Enter,
    Escape,
    Backspace,
    Tab,
    CapsLock,
    Delete,
    Insert,
    Home,
    End,
    PageUp,
    PageDown,
    ArrowUp,
    ArrowDown,
    ArrowLeft,
    ArrowRight,
    ShiftLeft,
    ShiftRight,
    ControlLeft,
    ControlRight,
    AltLeft,
    AltRight,
    MetaLeft,
    MetaRight,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    PrintScreen,
    Pause,
};

// The key's name as the web's keyboard events write it ("KeyQ", "Numpad7").
std::string_view key_name(Key key);

// A rectangle in desktop pixels; right and bottom are exclusive.
struct DesktopRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A square picture for the window's title bar and task bar: side × side
// pixels of RGBA bytes, rows top to bottom.
struct WindowIcon {
    std::uint32_t side = 0;
    std::vector<std::uint8_t> rgba;
};

// The pointer's look over a window.
enum class PointerShape : std::uint8_t { Arrow, Hand };

struct WindowAttributes {
    std::string title;
    // Borderless full screen on the display the window opens on.
    bool borderless_fullscreen = false;
    // The inner (drawable) size asked for, in physical pixels; none keeps the
    // platform's default.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> inner_size;
    // With `logical_size` the inner size is in points of the desktop (the
    // window library's own unit), not physical pixels.
    bool logical_size = false;
    // The smallest inner size the user may drag it to, in points.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> min_inner_size{};
    bool visible = true;
    bool minimised = false;
    bool resizable = true;
    // The outer top-left corner in desktop pixels; none leaves it to the
    // window system.
    std::optional<std::pair<std::int32_t, std::int32_t>> position = std::nullopt;
    // A picture the window system refuses leaves the window without one.
    std::optional<WindowIcon> icon = std::nullopt;
};

class Window {
public:
    virtual ~Window() = default;
    virtual WindowId id() const = 0;
    virtual std::string title() const = 0;
    virtual void set_title(const std::string& title) = 0;
    // What the window can draw into, in physical pixels; (0, 0) while it is
    // minimised.
    virtual std::pair<std::uint32_t, std::uint32_t> drawable_size() const = 0;
    // Physical pixels per point of the window's size (1 on most desktops).
    virtual double scale_factor() const { return 1.0; }
    // Requests; the window system decides what it grants.
    virtual void request_inner_size(std::uint32_t width, std::uint32_t height) = 0;
    virtual void set_borderless_fullscreen(bool on) = 0;
    virtual bool is_fullscreen() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void raise() = 0;
    // The next event round of the window system reports a redraw of this
    // window, once however often it was asked.
    virtual void request_redraw() = 0;
    virtual bool redraw_requested() const = 0;
    // The window's whole rectangle on the desktop, its frame included; none
    // where the platform cannot tell.
    virtual std::optional<DesktopRect> outer_rect() const { return std::nullopt; }
    // Hidden or minimised: nothing of it is on the screen.
    virtual bool hidden() const { return false; }

    // The Vulkan instance extensions a surface of this window needs.
    virtual std::vector<std::string> vulkan_instance_extensions() const = 0;
    // A VkSurfaceKHR (as its 64-bit handle) for this window on the given
    // VkInstance, or the platform's reason.
    virtual std::expected<std::uint64_t, std::string> create_vulkan_surface(void* vk_instance) const = 0;

    // Pointer grabbing: locked in place (relative motion only), confined to
    // the window, or free again. A window system that cannot grab says why.
    virtual std::expected<void, std::string> lock_pointer() { return std::unexpected(std::string("pointer lock is not supported")); }
    virtual std::expected<void, std::string> confine_pointer() {
        return std::unexpected(std::string("pointer confinement is not supported"));
    }
    virtual std::expected<void, std::string> release_pointer() { return {}; }
    virtual void set_pointer_visible(bool /*visible*/) {}
    virtual void set_pointer_shape(PointerShape /*shape*/) {}
    virtual bool is_minimised() const {
        const auto [w, h] = drawable_size();
        return w == 0 || h == 0;
    }
    // Whether the window has the keyboard's focus (it is the one in front).
    virtual bool has_focus() const { return false; }
    // The window system's own id of the window (an X window), for another
    // program's dialog that is to belong to it; none where there is no such id.
    virtual std::optional<std::uint64_t> native_id() const { return std::nullopt; }
    // The outer top-left corner in desktop pixels, where the system tells.
    virtual std::optional<std::pair<std::int32_t, std::int32_t>> position() const { return std::nullopt; }

    // The desktop's clipboard as UTF-8 text; reading says why it has none (an
    // empty text is a text). What is read is cut after 4096 UTF-16 units, an
    // unpaired surrogate read as U+FFFD (`clipboard_text`). Setting says
    // whether the clipboard now holds the text.
    virtual std::expected<std::string, std::string> clipboard_get_text() const {
        return std::unexpected(std::string("no clipboard"));
    }
    virtual bool clipboard_set_text(std::string_view /*text*/) { return false; }
};

// One event of one window. A minimised window reports a resize to 0 × 0 and
// its restore the size it has again.
struct WindowResized {
    std::uint32_t width = 0, height = 0;
};
struct WindowCloseRequested {};
struct WindowFocus {
    bool gained = false;
};
struct WindowKey {
    Key key = Key::Unidentified;
    bool pressed = false;
    bool repeat = false;
};
struct WindowPointerMoved {
    double x = 0, y = 0;  // physical pixels from the top left
};
// Desktops give pointer positions in window points; on a high-density display
// a point is several pixels. The drawable width over the window width scales
// one to the other, 1 while either is unknown.
inline double pixels_per_point(int window_width, int drawable_width) {
    return window_width > 0 && drawable_width > 0 ? static_cast<double>(drawable_width) / window_width : 1.0;
}
enum class MouseButton : std::uint8_t { Left, Right, Middle, Other };
struct WindowMouseButton {
    MouseButton button = MouseButton::Left;
    bool pressed = false;
};
struct WindowRedrawRequested {};
// The window moved to a display of another pixel density.
struct WindowScaleChanged {};
// The pointer left the window.
struct WindowPointerLeft {};
// A file is dragged over the window; the drag left it or was cancelled; the
// file was dropped on it (its path).
struct WindowFileHovered {};
struct WindowFileHoverEnded {};
struct WindowFileDropped {
    std::string path;
};
// A wheel step over the window: in lines (a notched wheel) or, with
// `pixels`, in pixels (a touch pad that scrolls smoothly); y up is positive.
struct WindowWheel {
    float dx = 0, dy = 0;
    bool pixels = false;
};
// What the keyboard typed (UTF-8), apart from the key events themselves.
struct WindowText {
    std::string text;
};

using WindowEventKind = std::variant<WindowResized, WindowCloseRequested, WindowFocus, WindowKey,
                                     WindowPointerMoved, WindowMouseButton, WindowRedrawRequested,
                                     WindowScaleChanged, WindowPointerLeft, WindowFileHovered,
                                     WindowFileHoverEnded, WindowFileDropped, WindowWheel, WindowText>;

struct WindowEvent {
    WindowId window = 0;
    WindowEventKind kind;
};

// Events of the input devices themselves, whatever window has the focus.
// A wheel step in lines (a notched wheel), or in pixels (a touch pad that
// scrolls smoothly).
struct WheelLines {
    float dx = 0, dy = 0;
};
struct WheelPixels {
    double dx = 0, dy = 0;
};
// The pointer's own motion in device units while it is locked in place.
struct RawMotion {
    double dx = 0, dy = 0;
};
using DeviceEvent = std::variant<WheelLines, WheelPixels, RawMotion>;

using Event = std::variant<WindowEvent, DeviceEvent>;

class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    virtual std::expected<std::shared_ptr<Window>, std::string> create_window(const WindowAttributes& attributes) = 0;
    // The events that arrived since the last call, then one redraw for each
    // window that asked for it (the request is then cleared).
    virtual std::vector<Event> poll_events() = 0;
    // The same, but with no redraw pending it first waits for the next event
    // (an idle window costs no processor time).
    virtual std::vector<Event> wait_events() { return poll_events(); }
    // The whole rectangle of the display the window is on (not the part left
    // by task bars), or none when the platform cannot tell.
    virtual std::optional<DesktopRect> monitor_rect(const Window& window) const = 0;
    // A display's rectangle and its pixel density (dots per inch; none when
    // it cannot be read).
    struct Monitor {
        DesktopRect rect;
        std::optional<double> dpi;
    };
    // The display that holds `window`, its density the one the desktop lays
    // the window out at (96 for one point per pixel); without a window (none
    // exists yet), the primary display, its density as the display reports
    // it. None when the platform cannot tell or has no display.
    virtual std::optional<Monitor> monitor_of(const Window* /*window*/) { return std::nullopt; }
    // A reader of the gamepads' events; none where the platform reads no
    // gamepad. Read on the thread that takes the window events.
    virtual std::unique_ptr<GamepadReader> gamepad_reader() { return nullptr; }
};

// The SDL window system (gw-platform-window). Nothing is opened until the
// first window is made, so a missing display shows as that window's failure.
std::unique_ptr<WindowSystem> open_sdl_window_system();

}  // namespace gw::platform
