// The window system on SDL2. Windows are made with Vulkan support; sizes are
// drawable sizes in pixels (SDL's window sizes are points on high-DPI
// displays). SDL reports a minimised window as such, not as a 0 × 0 one: the
// zero size is made here, from minimise and restore.
#include <SDL.h>
#include <SDL_syswm.h>
#include <SDL_vulkan.h>
#include <vulkan/vulkan.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <span>
#include <utility>

#include "core/text.hpp"
#include "platform/gamepad.hpp"
#include "platform/sdl/event_translation.hpp"
#include "platform/window.hpp"

namespace gw::platform {

namespace {

// One row ties together the three forms of a physical key. KEY_BY_SCANCODE is built from the first
// two fields, and key_name searches by the second to give the third. A new key needs just one new
// row here.
struct KeyEntry {
    SDL_Scancode scancode;
    Key key;
    std::string_view name;
};

// The one table of physical keys: SDL's scancode, the key and its name.
constexpr std::array KEYS = {
    KeyEntry{SDL_SCANCODE_0, Key::Digit0, "Digit0"},
    KeyEntry{SDL_SCANCODE_1, Key::Digit1, "Digit1"},
    KeyEntry{SDL_SCANCODE_2, Key::Digit2, "Digit2"},
    KeyEntry{SDL_SCANCODE_3, Key::Digit3, "Digit3"},
    KeyEntry{SDL_SCANCODE_4, Key::Digit4, "Digit4"},
    KeyEntry{SDL_SCANCODE_5, Key::Digit5, "Digit5"},
    KeyEntry{SDL_SCANCODE_6, Key::Digit6, "Digit6"},
    KeyEntry{SDL_SCANCODE_7, Key::Digit7, "Digit7"},
    KeyEntry{SDL_SCANCODE_8, Key::Digit8, "Digit8"},
    KeyEntry{SDL_SCANCODE_9, Key::Digit9, "Digit9"},
    KeyEntry{SDL_SCANCODE_A, Key::KeyA, "KeyA"},
    KeyEntry{SDL_SCANCODE_B, Key::KeyB, "KeyB"},
    KeyEntry{SDL_SCANCODE_C, Key::KeyC, "KeyC"},
    KeyEntry{SDL_SCANCODE_D, Key::KeyD, "KeyD"},
    KeyEntry{SDL_SCANCODE_E, Key::KeyE, "KeyE"},
    KeyEntry{SDL_SCANCODE_F, Key::KeyF, "KeyF"},
    KeyEntry{SDL_SCANCODE_G, Key::KeyG, "KeyG"},
    KeyEntry{SDL_SCANCODE_H, Key::KeyH, "KeyH"},
    KeyEntry{SDL_SCANCODE_I, Key::KeyI, "KeyI"},
    KeyEntry{SDL_SCANCODE_J, Key::KeyJ, "KeyJ"},
    KeyEntry{SDL_SCANCODE_K, Key::KeyK, "KeyK"},
    KeyEntry{SDL_SCANCODE_L, Key::KeyL, "KeyL"},
    KeyEntry{SDL_SCANCODE_M, Key::KeyM, "KeyM"},
    KeyEntry{SDL_SCANCODE_N, Key::KeyN, "KeyN"},
    KeyEntry{SDL_SCANCODE_O, Key::KeyO, "KeyO"},
    KeyEntry{SDL_SCANCODE_P, Key::KeyP, "KeyP"},
    KeyEntry{SDL_SCANCODE_Q, Key::KeyQ, "KeyQ"},
    KeyEntry{SDL_SCANCODE_R, Key::KeyR, "KeyR"},
    KeyEntry{SDL_SCANCODE_S, Key::KeyS, "KeyS"},
    KeyEntry{SDL_SCANCODE_T, Key::KeyT, "KeyT"},
    KeyEntry{SDL_SCANCODE_U, Key::KeyU, "KeyU"},
    KeyEntry{SDL_SCANCODE_V, Key::KeyV, "KeyV"},
    KeyEntry{SDL_SCANCODE_W, Key::KeyW, "KeyW"},
    KeyEntry{SDL_SCANCODE_X, Key::KeyX, "KeyX"},
    KeyEntry{SDL_SCANCODE_Y, Key::KeyY, "KeyY"},
    KeyEntry{SDL_SCANCODE_Z, Key::KeyZ, "KeyZ"},
    KeyEntry{SDL_SCANCODE_KP_0, Key::Numpad0, "Numpad0"},
    KeyEntry{SDL_SCANCODE_KP_1, Key::Numpad1, "Numpad1"},
    KeyEntry{SDL_SCANCODE_KP_2, Key::Numpad2, "Numpad2"},
    KeyEntry{SDL_SCANCODE_KP_3, Key::Numpad3, "Numpad3"},
    KeyEntry{SDL_SCANCODE_KP_4, Key::Numpad4, "Numpad4"},
    KeyEntry{SDL_SCANCODE_KP_5, Key::Numpad5, "Numpad5"},
    KeyEntry{SDL_SCANCODE_KP_6, Key::Numpad6, "Numpad6"},
    KeyEntry{SDL_SCANCODE_KP_7, Key::Numpad7, "Numpad7"},
    KeyEntry{SDL_SCANCODE_KP_8, Key::Numpad8, "Numpad8"},
    KeyEntry{SDL_SCANCODE_KP_9, Key::Numpad9, "Numpad9"},
    KeyEntry{SDL_SCANCODE_KP_PERIOD, Key::NumpadDecimal, "NumpadDecimal"},
    KeyEntry{SDL_SCANCODE_KP_MINUS, Key::NumpadSubtract, "NumpadSubtract"},
    KeyEntry{SDL_SCANCODE_KP_PLUS, Key::NumpadAdd, "NumpadAdd"},
    KeyEntry{SDL_SCANCODE_KP_MULTIPLY, Key::NumpadMultiply, "NumpadMultiply"},
    KeyEntry{SDL_SCANCODE_KP_DIVIDE, Key::NumpadDivide, "NumpadDivide"},
    KeyEntry{SDL_SCANCODE_KP_ENTER, Key::NumpadEnter, "NumpadEnter"},
    KeyEntry{SDL_SCANCODE_MINUS, Key::Minus, "Minus"},
    KeyEntry{SDL_SCANCODE_EQUALS, Key::Equal, "Equal"},
    KeyEntry{SDL_SCANCODE_PERIOD, Key::Period, "Period"},
    KeyEntry{SDL_SCANCODE_COMMA, Key::Comma, "Comma"},
    KeyEntry{SDL_SCANCODE_SEMICOLON, Key::Semicolon, "Semicolon"},
    KeyEntry{SDL_SCANCODE_APOSTROPHE, Key::Quote, "Quote"},
    KeyEntry{SDL_SCANCODE_SLASH, Key::Slash, "Slash"},
    KeyEntry{SDL_SCANCODE_BACKSLASH, Key::Backslash, "Backslash"},
    KeyEntry{SDL_SCANCODE_LEFTBRACKET, Key::BracketLeft, "BracketLeft"},
    KeyEntry{SDL_SCANCODE_RIGHTBRACKET, Key::BracketRight, "BracketRight"},
    KeyEntry{SDL_SCANCODE_GRAVE, Key::Backquote, "Backquote"},
    KeyEntry{SDL_SCANCODE_SPACE, Key::Space, "Space"},
    KeyEntry{SDL_SCANCODE_RETURN, Key::Enter, "Enter"},
    KeyEntry{SDL_SCANCODE_ESCAPE, Key::Escape, "Escape"},
    KeyEntry{SDL_SCANCODE_BACKSPACE, Key::Backspace, "Backspace"},
    KeyEntry{SDL_SCANCODE_TAB, Key::Tab, "Tab"},
    KeyEntry{SDL_SCANCODE_CAPSLOCK, Key::CapsLock, "CapsLock"},
    KeyEntry{SDL_SCANCODE_DELETE, Key::Delete, "Delete"},
    KeyEntry{SDL_SCANCODE_INSERT, Key::Insert, "Insert"},
    KeyEntry{SDL_SCANCODE_HOME, Key::Home, "Home"},
    KeyEntry{SDL_SCANCODE_END, Key::End, "End"},
    KeyEntry{SDL_SCANCODE_PAGEUP, Key::PageUp, "PageUp"},
    KeyEntry{SDL_SCANCODE_PAGEDOWN, Key::PageDown, "PageDown"},
    KeyEntry{SDL_SCANCODE_UP, Key::ArrowUp, "ArrowUp"},
    KeyEntry{SDL_SCANCODE_DOWN, Key::ArrowDown, "ArrowDown"},
    KeyEntry{SDL_SCANCODE_LEFT, Key::ArrowLeft, "ArrowLeft"},
    KeyEntry{SDL_SCANCODE_RIGHT, Key::ArrowRight, "ArrowRight"},
    KeyEntry{SDL_SCANCODE_LSHIFT, Key::ShiftLeft, "ShiftLeft"},
    KeyEntry{SDL_SCANCODE_RSHIFT, Key::ShiftRight, "ShiftRight"},
    KeyEntry{SDL_SCANCODE_LCTRL, Key::ControlLeft, "ControlLeft"},
    KeyEntry{SDL_SCANCODE_RCTRL, Key::ControlRight, "ControlRight"},
    KeyEntry{SDL_SCANCODE_LALT, Key::AltLeft, "AltLeft"},
    KeyEntry{SDL_SCANCODE_RALT, Key::AltRight, "AltRight"},
    KeyEntry{SDL_SCANCODE_LGUI, Key::MetaLeft, "MetaLeft"},
    KeyEntry{SDL_SCANCODE_RGUI, Key::MetaRight, "MetaRight"},
    KeyEntry{SDL_SCANCODE_F1, Key::F1, "F1"},
    KeyEntry{SDL_SCANCODE_F2, Key::F2, "F2"},
    KeyEntry{SDL_SCANCODE_F3, Key::F3, "F3"},
    KeyEntry{SDL_SCANCODE_F4, Key::F4, "F4"},
    KeyEntry{SDL_SCANCODE_F5, Key::F5, "F5"},
    KeyEntry{SDL_SCANCODE_F6, Key::F6, "F6"},
    KeyEntry{SDL_SCANCODE_F7, Key::F7, "F7"},
    KeyEntry{SDL_SCANCODE_F8, Key::F8, "F8"},
    KeyEntry{SDL_SCANCODE_F9, Key::F9, "F9"},
    KeyEntry{SDL_SCANCODE_F10, Key::F10, "F10"},
    KeyEntry{SDL_SCANCODE_F11, Key::F11, "F11"},
    KeyEntry{SDL_SCANCODE_F12, Key::F12, "F12"},
    KeyEntry{SDL_SCANCODE_PRINTSCREEN, Key::PrintScreen, "PrintScreen"},
    KeyEntry{SDL_SCANCODE_PAUSE, Key::Pause, "Pause"},
};

// The table by scancode, so a key event costs one look-up, not a search.
constexpr std::array<Key, SDL_NUM_SCANCODES> KEY_BY_SCANCODE = [] {
    // This runs at compile time, so a row whose scancode lay outside the table would stop the
    // build rather than write past the end.
    std::array<Key, SDL_NUM_SCANCODES> table{};
    // Value initialisation alone would leave the enumerator with value 0 in every unused slot, so
    // the slots are first marked as having no key.
    table.fill(Key::Unidentified);
    // From the back, so that the first entry of a scancode is the one kept.
    for (auto e = KEYS.rbegin(); e != KEYS.rend(); ++e) table[static_cast<std::size_t>(e->scancode)] = e->key;
    return table;
}();

// The range test guards the table against scancodes it has no slot for. A negative value turns
// into a huge index in the cast, so the one comparison catches both ends. A scancode inside the
// range but without a row in KEYS also gives Unidentified.
Key key_of(SDL_Scancode scancode) {
    const auto at = static_cast<std::size_t>(scancode);
    return at < KEY_BY_SCANCODE.size() ? KEY_BY_SCANCODE[at] : Key::Unidentified;
}

// Owns one SDL window and the cursors made for it. Most answers are read from SDL at the time of
// the call. The members hold what SDL does not keep in this form: a pending redraw, the minimised
// state as last reported by events, and whether this window emptied the clipboard.
class SdlWindow final : public Window {
public:
    // Takes over the SDL window, which must not be null and must not be destroyed by anyone else.
    // The id is read once, as it stays the same for the window's life and is the key under which
    // the window system files it.
    explicit SdlWindow(SDL_Window* window) : window_(window), id_(SDL_GetWindowID(window)) {}
    ~SdlWindow() override {
        // A cursor that set_pointer_shape never had to make is still null and is skipped.
        if (hand_ != nullptr) SDL_FreeCursor(hand_);
        if (arrow_ != nullptr) SDL_FreeCursor(arrow_);
        SDL_DestroyWindow(window_);
    }
    // A copy would hold the same raw handles, and the second destructor would destroy them again.
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    WindowId id() const override { return id_; }
    std::string title() const override { return SDL_GetWindowTitle(window_); }
    void set_title(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }
    std::pair<std::uint32_t, std::uint32_t> drawable_size() const override {
        // Either sign is enough: the flag shows SDL's present state, while minimised_ follows the
        // events translated so far. The two can differ for as long as a minimise or restore event
        // waits in the queue.
        if (minimised_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED)) return {0, 0};
        int w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(window_, &w, &h);
        // The values are clamped before the cast, since a negative int would become a size of
        // about four thousand million.
        return {static_cast<std::uint32_t>(std::max(w, 0)), static_cast<std::uint32_t>(std::max(h, 0))};
    }
    // Pixels per point, taken from the widths alone: 1600 pixels across 800 points give 2.0. Both
    // sizes come straight from SDL and not from drawable_size, whose made-up zero would spoil the
    // ratio. If either width is unknown the answer is 1.0, which also avoids a division by zero.
    double scale_factor() const override {
        int pw = 0, ph = 0, w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(window_, &pw, &ph);
        SDL_GetWindowSize(window_, &w, &h);
        return pw > 0 && w > 0 ? static_cast<double>(pw) / w : 1.0;
    }
    void request_inner_size(std::uint32_t width, std::uint32_t height) override {
        // SDL sizes windows in points: scale the pixels by the display's ratio.
        int pw = 0, ph = 0, w = 0, h = 0;
        SDL_Vulkan_GetDrawableSize(window_, &pw, &ph);
        SDL_GetWindowSize(window_, &w, &h);
        // The inverse of scale_factor, worked out for each axis. On a display with 2 pixels per
        // point both ratios are 0.5, so a request for 1601 × 1200 pixels gives 800.5 and 600
        // points.
        const double sx = pw > 0 && w > 0 ? static_cast<double>(w) / pw : 1.0;
        const double sy = ph > 0 && h > 0 ? static_cast<double>(h) / ph : 1.0;
        // Adding 0.5 before the cast rounds to the nearest point, so 800.5 becomes 801. The lower
        // bound of 1 is needed because SDL refuses a size of zero.
        SDL_SetWindowSize(window_, std::max(1, static_cast<int>(width * sx + 0.5)),
                          std::max(1, static_cast<int>(height * sy + 0.5)));
    }
    void set_borderless_fullscreen(bool on) override {
        // The desktop kind of fullscreen keeps the display's current mode, and 0 returns to a
        // normal window.
        SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains this bit, so the test also holds for the borderless
    // mode set above.
    bool is_fullscreen() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }
    void show() override { SDL_ShowWindow(window_); }
    void hide() override { SDL_HideWindow(window_); }
    // Raising has no visible effect on a window that is hidden or minimised, so it is shown and
    // restored first.
    void raise() override {
        SDL_ShowWindow(window_);
        SDL_RestoreWindow(window_);
        SDL_RaiseWindow(window_);
    }
    // Only sets a flag and puts nothing in SDL's queue. take_events turns the flag into one
    // WindowRedrawRequested however often it was set, and checks it before it blocks.
    void request_redraw() override { redraw_ = true; }
    bool redraw_requested() const override { return redraw_; }
    std::optional<DesktopRect> outer_rect() const override {
        // SDL places and sizes the client area; the frame's borders, where
        // the window manager tells them, lie around it.
        int x = 0, y = 0, w = 0, h = 0, top = 0, left = 0, bottom = 0, right = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        SDL_GetWindowSize(window_, &w, &h);
        // Without border sizes the rectangle falls back to the client area.
        if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
        const double scale = scale_factor();
        // Converts points to pixels after the borders are added, dropping any fraction. With the
        // client area at (100, 80), 800 × 600 points, borders of 30 at the top and 5 elsewhere,
        // and a scale of 2, the rectangle runs from (190, 100) to (1810, 1370).
        const auto px = [&](int v) { return static_cast<std::int32_t>(v * scale); };
        return DesktopRect{px(x - left), px(y - top), px(x + w + right), px(y + h + bottom)};
    }
    // True for a minimised window as well as for one that hide was called on; is_minimised tells
    // the two apart.
    bool hidden() const override {
        return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED)) != 0 || minimised_;
    }
    // Reads and clears the request in one step, so a redraw asked for while the resulting event is
    // handled counts as a new one.
    bool take_redraw() { return std::exchange(redraw_, false); }

    // SDL is asked twice: first for the count alone, then for the names to fill an array of that
    // size. The names are copied into strings, so the result does not depend on SDL's memory. An
    // empty list means that SDL could not tell.
    std::vector<std::string> vulkan_instance_extensions() const override {
        unsigned count = 0;
        if (!SDL_Vulkan_GetInstanceExtensions(window_, &count, nullptr)) return {};
        std::vector<const char*> names(count);
        SDL_Vulkan_GetInstanceExtensions(window_, &count, names.data());
        return {names.begin(), names.begin() + count};
    }
    // `vk_instance` must be a VkInstance created with the extensions listed by
    // vulkan_instance_extensions. The handle travels as a plain integer, so callers of the
    // interface need no Vulkan types. This object keeps no record of the surface and does not
    // destroy it.
    std::expected<std::uint64_t, std::string> create_vulkan_surface(void* vk_instance) const override {
        VkSurfaceKHR surface = VK_NULL_HANDLE;
        if (!SDL_Vulkan_CreateSurface(window_, static_cast<VkInstance>(vk_instance), &surface))
            return std::unexpected(std::string(SDL_GetError()));
        return reinterpret_cast<std::uint64_t>(surface);
    }

    std::expected<void, std::string> lock_pointer() override {
        // Relative mode belongs to SDL as a whole and not to this window. It hides the cursor and
        // reports movement without stopping at the screen's edge; platforms that lack it return an
        // error here.
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return std::unexpected(std::string(SDL_GetError()));
        return {};
    }
    std::expected<void, std::string> confine_pointer() override {
        // SDL's setter returns nothing, so the state is read back to learn whether the grab was
        // taken.
        SDL_SetWindowGrab(window_, SDL_TRUE);
        if (SDL_GetWindowGrab(window_) != SDL_TRUE) return std::unexpected(std::string("the pointer was not confined"));
        return {};
    }
    // SDL tells an empty clipboard text from none only as "no text": an
    // empty text that this window set itself reads back as empty.
    std::expected<std::string, std::string> clipboard_get_text() const override {
        if (SDL_HasClipboardText() != SDL_TRUE) {
            // set_empty_ is consulted only once SDL has said there is no text, so text put there
            // later by another program still wins.
            if (set_empty_) return std::string();
            return std::unexpected(std::string("the clipboard holds no text"));
        }
        char* text = SDL_GetClipboardText();
        if (text == nullptr) return std::unexpected(std::string(SDL_GetError()));
        // SDL hands over its own allocation: the text is copied out first and the buffer then
        // given back with SDL_free.
        std::string out = clipboard_text(text);
        SDL_free(text);
        return out;
    }
    bool clipboard_set_text(std::string_view text) override {
        // A string_view need not end in a zero byte, which SDL's C interface relies on, hence the
        // copy.
        const std::string whole(text);
        const bool set = SDL_SetClipboardText(whole.c_str()) == 0;
        // Recomputed on every call, so a later non-empty text or a failed call clears the mark.
        set_empty_ = set && whole.empty();
        return set;
    }
    // Each of the two cursors is made at its first use and then kept for the window's life. The
    // reference is bound to the member itself, so what is created below is stored there. Every
    // shape other than Hand gets the arrow. If creation fails, the present cursor stays and the
    // next call tries again.
    void set_pointer_shape(PointerShape shape) override {
        SDL_Cursor*& cursor = shape == PointerShape::Hand ? hand_ : arrow_;
        if (cursor == nullptr)
            cursor = SDL_CreateSystemCursor(shape == PointerShape::Hand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
        if (cursor != nullptr) SDL_SetCursor(cursor);
    }
    bool is_minimised() const override {
        return minimised_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
    }
    // The X11 window id, or none under any other display system, such as Wayland, where windows
    // have no such number.
    std::optional<std::uint64_t> native_id() const override {
        SDL_SysWMinfo info;
        // SDL reads this version to learn which layout of the structure the caller was built with,
        // so it must be filled in before the query.
        SDL_VERSION(&info.version);
        if (SDL_GetWindowWMInfo(window_, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return std::nullopt;
        return static_cast<std::uint64_t>(info.info.x11.window);
    }
    bool has_focus() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0; }
    // Gives SDL's own coordinates of the client area, without the scaling and the borders that
    // outer_rect applies.
    std::optional<std::pair<std::int32_t, std::int32_t>> position() const override {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window_, &x, &y);
        return std::pair{x, y};
    }

    // Undoes both lock_pointer and confine_pointer, so the caller need not remember which of them
    // succeeded. It always reports success.
    std::expected<void, std::string> release_pointer() override {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(window_, SDL_FALSE);
        return {};
    }
    void set_pointer_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

    SDL_Window* handle() const { return window_; }
    // Called by the window system when it creates the window and when it translates minimise,
    // restore and maximise events.
    void set_minimised(bool on) { minimised_ = on; }

private:
    SDL_Window* window_;
    WindowId id_;
    bool redraw_ = false;
    bool minimised_ = false;
    bool set_empty_ = false;
    SDL_Cursor* hand_ = nullptr;
    SDL_Cursor* arrow_ = nullptr;
};

// Creates windows and turns SDL's event queue into the program's own events. It remembers its
// windows by id only weakly: the callers own them, and an entry whose window is gone is dropped at
// the next take_events. Video is started by the first call that needs it.
class SdlWindowSystem final : public WindowSystem {
public:
    std::unique_ptr<GamepadReader> gamepad_reader() override { return open_sdl_gamepad_reader(); }
    std::expected<std::shared_ptr<Window>, std::string> create_window(const WindowAttributes& attributes) override {
        if (!start_video()) return std::unexpected(std::string(SDL_GetError()));
        Uint32 flags = SDL_WINDOW_VULKAN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (attributes.resizable) flags |= SDL_WINDOW_RESIZABLE;
        flags |= attributes.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
        if (attributes.borderless_fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (attributes.minimised) flags |= SDL_WINDOW_MINIMIZED;
        // SDL's own default size, as the platform's default.
        const int w = attributes.inner_size ? static_cast<int>(attributes.inner_size->first) : 800;
        const int h = attributes.inner_size ? static_cast<int>(attributes.inner_size->second) : 600;
        // SDL places windows in points, as it sizes them; the position is
        // in pixels of the display, which are points on every desktop that
        // reports positions at all.
        const int x = attributes.position ? attributes.position->first : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
        const int y = attributes.position ? attributes.position->second : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
        // SDL refuses a size below 1, so a zero in the attributes is raised to it.
        SDL_Window* made = SDL_CreateWindow(attributes.title.c_str(), x, y, std::max(w, 1), std::max(h, 1), flags);
        if (!made) return std::unexpected(std::string(SDL_GetError()));
        if (attributes.icon) set_icon(made, *attributes.icon);
        // From here on the shared object owns the SDL window and destroys it when the last holder
        // lets go.
        auto window = std::make_shared<SdlWindow>(made);
        // Sets the state at once, so drawable_size gives 0 × 0 before the first event has been
        // translated.
        window->set_minimised(attributes.minimised);
        if (attributes.min_inner_size)
            SDL_SetWindowMinimumSize(made, std::max(1, static_cast<int>(attributes.min_inner_size->first)),
                                     std::max(1, static_cast<int>(attributes.min_inner_size->second)));
        // The size was passed to SDL as points, and on a scaled display that makes too many
        // pixels. With 2 pixels per point, a wish for 800 × 600 yields 1600 × 1200, and the
        // request then shrinks the window to 400 × 300 points. This is skipped where points were
        // meant, where fullscreen sets the size, and while minimised, where drawable_size is zero
        // and would never match.
        if (attributes.inner_size && !attributes.borderless_fullscreen && !attributes.logical_size &&
            window->drawable_size() != *attributes.inner_size && !attributes.minimised)
            window->request_inner_size(attributes.inner_size->first, attributes.inner_size->second);
        // Events name their window by id alone, so the window must be filed here before its
        // resizes, exposures or pointer scale can be worked out.
        windows_[window->id()] = window;
        return window;
    }

    std::optional<Monitor> monitor_of(const Window* window) override {
        // No window means a question about display 0, which can be asked before any window exists;
        // video is therefore started if need be.
        if (window == nullptr) {
            if (!start_video() || SDL_GetNumVideoDisplays() < 1) return std::nullopt;
            const std::optional<DesktopRect> rect = display_bounds(0);
            if (!rect) return std::nullopt;
            Monitor primary{*rect, std::nullopt};
            float diagonal = 0, horizontal = 0, vertical = 0;
            // The density is optional: if SDL cannot tell it, the bounds are still returned and
            // dpi stays empty.
            if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0)
                primary.dpi = horizontal;
            return primary;
        }
        // A desktop that scales its points reports it through the drawable
        // size: 96 dots per inch for each pixel per point, as the desktops
        // that scale by a DPI setting count it.
        const std::optional<DesktopRect> rect = monitor_rect(*window);
        if (!rect) return std::nullopt;
        // A window with 2 pixels per point gives 192, and an unscaled one gives 96.
        return Monitor{*rect, 96.0 * window->scale_factor()};
    }

    std::vector<Event> poll_events() override { return take_events(false); }
    std::vector<Event> wait_events() override { return take_events(true); }

    // Gathers everything that is waiting, in SDL's order, and then adds the redraws. With `wait`
    // it blocks for a first event, unless a redraw is already pending. Before video has started
    // there is no queue to read, so it returns an empty list at once, even when asked to wait.
    std::vector<Event> take_events(bool wait) {
        std::vector<Event> out;
        if (!video_) return out;
        SDL_Event e;
        // A redraw request lives only in a window's flag and would not wake SDL_WaitEvent, so it
        // is checked first. The event that ends the wait has already left the queue and is
        // translated here, ahead of the rest.
        if (wait && !redraw_pending() && SDL_WaitEvent(&e)) translate_all(std::span(&e, 1), out);
        // One pump of the system's queue, then SDL's queue taken in batches:
        // polling event by event pumps again for every event.
        SDL_PumpEvents();
        std::array<SDL_Event, 64> batch;
        for (;;) {
            const int got = SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_GETEVENT, SDL_FIRSTEVENT,
                                           SDL_LASTEVENT);
            // SDL returns -1 on failure, which is treated as an empty batch and ends the loop
            // below.
            translate_all(std::span(batch).first(static_cast<std::size_t>(std::max(got, 0))), out);
            // A batch that is not full means the queue is empty. With 130 events waiting, the
            // rounds take 64, 64 and 2; with exactly 64, a second round takes none and stops.
            if (got < static_cast<int>(batch.size())) break;
        }
        // Redraws come after all translated input, so whoever draws has already seen the newest
        // sizes and keys. The same walk removes windows that their owners have dropped; erase
        // returns the next entry, so the iterator advances only for those that are kept.
        for (auto it = windows_.begin(); it != windows_.end();) {
            auto window = it->second.lock();
            if (!window) {
                it = windows_.erase(it);
                continue;
            }
            if (window->take_redraw()) out.push_back(WindowEvent{window->id(), WindowRedrawRequested{}});
            ++it;
        }
        return out;
    }

    // The bounds of the display that holds the window, found through the window's id. None if this
    // system does not know the id or the window is gone.
    std::optional<DesktopRect> monitor_rect(const Window& window) const override {
        auto found = windows_.find(window.id());
        if (found == windows_.end()) return std::nullopt;
        auto sdl = found->second.lock();
        if (!sdl) return std::nullopt;
        return display_bounds(SDL_GetWindowDisplayIndex(sdl->handle()));
    }
    static std::optional<DesktopRect> display_bounds(int display) {
        SDL_Rect bounds;
        // A negative index is how SDL_GetWindowDisplayIndex reports failure, so its result can be
        // passed in unchecked.
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return std::nullopt;
        // DesktopRect holds edges, not a size: a display at x = 1920 that is 1280 wide has its
        // right edge at 3200.
        return DesktopRect{bounds.x, bounds.y, bounds.x + bounds.w, bounds.y + bounds.h};
    }

    // The kinds that come in numbers (keys, buttons, wheel steps) are made in
    // place in the loop itself; a window's own events and the pointer's
    // motion, which look the window up, apart. The room grows by doubling,
    // as the loop hands the queue over in batches.
    void translate_all(std::span<const SDL_Event> records, std::vector<Event>& out) {
        // With 100 events held, room for 128 and 64 more records, the free 28 are too few, so room
        // is made for the larger of 164 and 256. It is an estimate: a wheel step or a motion
        // yields two events, and the vector grows by itself if that is not enough.
        if (out.capacity() - out.size() < records.size())
            out.reserve(std::max(out.size() + records.size(), 2 * out.capacity()));
        for (const SDL_Event& e : records) {
            switch (e.type) {
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    out.emplace_back(std::in_place_type<WindowEvent>, e.key.windowID,
                                     WindowKey{key_of(e.key.keysym.scancode), e.type == SDL_KEYDOWN, e.key.repeat != 0});
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    out.emplace_back(std::in_place_type<WindowEvent>, e.button.windowID,
                                     WindowMouseButton{mouse_button(e.button.button), e.type == SDL_MOUSEBUTTONDOWN});
                    break;
                case SDL_MOUSEWHEEL: {
                    // SDL marks a wheel whose direction the system has reversed ("natural"
                    // scrolling); multiplying by -1 gives both kinds the same sense.
                    const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
                    // The window under the pointer gets the step as its own
                    // event too; the device event stays for the game's view.
                    out.emplace_back(std::in_place_type<WindowEvent>, e.wheel.windowID,
                                     WindowWheel{flip * e.wheel.preciseX, flip * e.wheel.preciseY, false});
                    out.emplace_back(std::in_place_type<DeviceEvent>,
                                     WheelLines{flip * e.wheel.preciseX, flip * e.wheel.preciseY});
                    break;
                }
                case SDL_TEXTINPUT:
                    // An empty text carries no input and produces no event.
                    if (e.text.text[0] != '\0')
                        out.emplace_back(std::in_place_type<WindowEvent>, e.text.windowID,
                                         WindowText{std::string(e.text.text)});
                    break;
                case SDL_WINDOWEVENT: translate_window_event(e.window, out); break;
                // SDL reports a drag only once it is dropped: the drop's
                // begin stands for the hover, its end for the hover's end.
                case SDL_DROPBEGIN:
                    out.emplace_back(std::in_place_type<WindowEvent>, e.drop.windowID, WindowFileHovered{});
                    break;
                case SDL_DROPFILE:
                    if (e.drop.file != nullptr) {
                        out.emplace_back(std::in_place_type<WindowEvent>, e.drop.windowID,
                                         WindowFileDropped{std::string(e.drop.file)});
                        // SDL leaves the file name to the receiver, so it is freed once copied.
                        // The record still holds the old pointer afterwards, so a drop record must
                        // be translated only once.
                        SDL_free(e.drop.file);
                    }
                    break;
                // A dragged text is taken by nothing, but its copy is ours to free.
                case SDL_DROPTEXT: SDL_free(e.drop.file); break;
                case SDL_DROPCOMPLETE:
                    out.emplace_back(std::in_place_type<WindowEvent>, e.drop.windowID, WindowFileHoverEnded{});
                    break;
                case SDL_MOUSEMOTION: translate_motion(e.motion, out); break;
                // SDL turns SIGTERM and SIGINT into this one event: each open
                // window is asked to close, so the program ends the way it does
                // when the player closes it (its settings saved) instead of
                // running on with the signal swallowed.
                case SDL_QUIT:
                    for (const auto& [id, weak] : windows_)
                        if (!weak.expired()) out.emplace_back(std::in_place_type<WindowEvent>, id, WindowCloseRequested{});
                    break;
                default:
                    // Gamepad events arrive in the same queue but belong to the gamepad code, so
                    // they are passed on and add nothing to `out`. Every other kind is ignored.
                    if (e.type >= GAMEPAD_EVENTS_FIRST && e.type <= GAMEPAD_EVENTS_LAST) hand_sdl_gamepad_event(e);
                    break;
            }
        }
    }

private:
    bool start_video() {
        // Video stays up for the rest of the process once started: SDL would
        // destroy the windows that others still hold, and its X11 driver
        // does not come up a second time.
        if (!video_ && SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        video_ = true;
        return true;
    }

    static void set_icon(SDL_Window* window, const WindowIcon& icon) {
        const std::size_t side = icon.side;
        // The buffer must hold exactly four bytes for each pixel: a side of 32 needs 4096. The
        // upper limit also keeps the products and the casts to int below from overflowing. An icon
        // that does not fit is skipped and the window keeps its default.
        if (side == 0 || side > 1024 || icon.rgba.size() != side * side * 4) return;
        std::vector<std::uint8_t> pixels = icon.rgba;  // SDL asks for writable pixels
        // The surface borrows the pixels and does not copy them, so `pixels` must outlive it.
        // SDL_SetWindowIcon makes its own copy, which is why the surface can be freed straight
        // away.
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), static_cast<int>(side),
                                                                  static_cast<int>(side), 32,
                                                                  static_cast<int>(side * 4), SDL_PIXELFORMAT_RGBA32);
        if (surface == nullptr) return;  // refused: no icon
        SDL_SetWindowIcon(window, surface);
        SDL_FreeSurface(surface);
    }

    bool redraw_pending() const {
        for (const auto& [id, weak] : windows_)
            if (auto window = weak.lock(); window && window->redraw_requested()) return true;
        return false;
    }

    // Null for an id that was never filed and for a window already destroyed, as events can still
    // be queued for one. Callers must test the result; holding it keeps the window alive while
    // they work.
    std::shared_ptr<SdlWindow> window_of(Uint32 id) const {
        auto found = windows_.find(id);
        return found == windows_.end() ? nullptr : found->second.lock();
    }

    static MouseButton mouse_button(Uint8 button) {
        switch (button) {
            case SDL_BUTTON_LEFT: return MouseButton::Left;
            case SDL_BUTTON_RIGHT: return MouseButton::Right;
            case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
            default: return MouseButton::Other;
        }
    }

    // Handles the changes of one window. Size events need the live window to measure it, while
    // close, focus and leave events are passed on by id alone. It is kept out of line so that the
    // loop in translate_all stays small.
    [[gnu::noinline]] void translate_window_event(const SDL_WindowEvent& e, std::vector<Event>& out) {
        const WindowId id = e.windowID;
        auto window = window_of(id);
        switch (e.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                if (window && !window->drawable_size().first && !window->drawable_size().second)
                    break;  // minimised: already reported as 0 × 0
                if (window) {
                    const auto [w, h] = window->drawable_size();
                    out.push_back(WindowEvent{id, WindowResized{w, h}});
                }
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
                // The flag is set before the zero size is reported, so a handler that asks
                // drawable_size gets the same answer.
                if (window) window->set_minimised(true);
                out.push_back(WindowEvent{id, WindowResized{0, 0}});
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                if (window) {
                    // The flag must be cleared first, or drawable_size would still answer 0 × 0.
                    // Maximising counts too, as a minimised window can go straight to that state.
                    window->set_minimised(false);
                    const auto [w, h] = window->drawable_size();
                    out.push_back(WindowEvent{id, WindowResized{w, h}});
                }
                break;
            case SDL_WINDOWEVENT_CLOSE: out.push_back(WindowEvent{id, WindowCloseRequested{}}); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: out.push_back(WindowEvent{id, WindowFocus{true}}); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: out.push_back(WindowEvent{id, WindowFocus{false}}); break;
            case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.push_back(WindowEvent{id, WindowScaleChanged{}}); break;
            case SDL_WINDOWEVENT_LEAVE: out.push_back(WindowEvent{id, WindowPointerLeft{}}); break;
            case SDL_WINDOWEVENT_EXPOSED:
                // Several exposures in one batch merge into a single redraw, which take_events
                // sends at the end.
                if (window) window->request_redraw();
                break;
            default: break;
        }
    }

    [[gnu::noinline]] void translate_motion(const SDL_MouseMotionEvent& e, std::vector<Event>& out) {
        // Pointer positions in pixels, like every other size here.
        double scale = 1.0;
        // If the window is gone, the scale stays 1.0 and the motion is still reported.
        if (auto window = window_of(e.windowID)) {
            int pw = 0, ph = 0, w = 0, h = 0;
            SDL_Vulkan_GetDrawableSize(window->handle(), &pw, &ph);
            SDL_GetWindowSize(window->handle(), &w, &h);
            scale = pixels_per_point(w, pw);
        }
        // At a scale of 2, SDL's point (150, 40) is reported as (300, 80). The raw motion below
        // keeps SDL's own units, unscaled.
        out.push_back(WindowEvent{e.windowID, WindowPointerMoved{e.x * scale, e.y * scale}});
        // The handlers read it only while the pointer is captured (locked, or
        // confined where locking is refused).
        out.push_back(DeviceEvent{RawMotion{static_cast<double>(e.xrel), static_cast<double>(e.yrel)}});
    }

    // True once video is known to be up, and never reset.
    bool video_ = false;
    // Weak references, so this map does not keep a window open after its owners have let go of it.
    std::map<WindowId, std::weak_ptr<SdlWindow>> windows_;
};

}  // namespace

// Searches the table from the front, so the first row for a key gives its name. The view points at
// a string literal and stays valid for the life of the program.
std::string_view key_name(Key key) {
    for (const KeyEntry& e : KEYS)
        if (e.key == key) return e.name;
    return "Unidentified";
}

std::unique_ptr<WindowSystem> open_sdl_window_system() { return std::make_unique<SdlWindowSystem>(); }

// Feeds given SDL records through the same translation as the live queue. Dropped file names in
// them are freed, so they must come from SDL's allocator. An exposure only marks its window, and
// its redraw event follows with the next poll_events or wait_events. With any other kind of window
// system nothing happens, and the records stay untouched.
void translate_sdl_events(WindowSystem& windows, std::span<const SDL_Event> records, std::vector<Event>& out) {
    if (auto* sdl = dynamic_cast<SdlWindowSystem*>(&windows)) sdl->translate_all(records, out);
}

}  // namespace gw::platform
