// A window system without a desktop: windows keep what was asked of them and
// report the size a test gives them; events are the ones a test queues.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window.hpp"

namespace gw::test {

// The overrides read and write plain public fields, so a test can check what the program asked for
// and also change what the window reports back. None of them queues an event: a size or focus
// change reaches the program as an event only if the test queues one.
class FakeWindow final : public platform::Window {
public:
    FakeWindow(platform::WindowId id, platform::WindowAttributes attributes);
    platform::WindowId id() const override { return id_; }
    std::string title() const override { return attributes.title; }
    // Counts every call, even one that sets the same title again, so a test can notice needless
    // updates.
    void set_title(const std::string& title) override {
        attributes.title = title;
        ++title_changes;
    }
    std::pair<std::uint32_t, std::uint32_t> drawable_size() const override { return size; }
    // Takes effect at once and in full. The size first asked for stays in attributes.inner_size,
    // which this leaves alone.
    void request_inner_size(std::uint32_t width, std::uint32_t height) override { size = {width, height}; }
    void set_borderless_fullscreen(bool on) override { attributes.borderless_fullscreen = on; }
    bool is_fullscreen() const override { return attributes.borderless_fullscreen; }
    void show() override { attributes.visible = true; }
    void hide() override { attributes.visible = false; }
    // Undoes both reasons for being hidden, but touches neither focused nor size: a window created
    // minimised still reports 0 by 0 until something sets its size.
    void raise() override {
        attributes.visible = true;
        attributes.minimised = false;
        ++raised;
    }
    void request_redraw() override { redraw = true; }
    bool redraw_requested() const override { return redraw; }
    std::optional<platform::DesktopRect> outer_rect() const override { return outer; }
    // Either condition is enough. show() clears only the first, so a window created minimised
    // stays hidden after show() and needs raise().
    bool hidden() const override { return !attributes.visible || attributes.minimised; }
    std::vector<std::string> vulkan_instance_extensions() const override { return {"VK_KHR_surface"}; }
    // Fails on every call, although an extension is listed above, so callers take their error path
    // here.
    std::expected<std::uint64_t, std::string> create_vulkan_surface(void*) const override {
        return std::unexpected(std::string("a fake window has no Vulkan surface"));
    }

    // A refusal returns before grab changes, so the window keeps the hold it had: a confined
    // pointer whose lock is refused stays Confined.
    std::expected<void, std::string> lock_pointer() override {
        if (refuse_lock) return std::unexpected(std::string("lock refused"));
        grab = Grab::Locked;
        return {};
    }
    std::expected<void, std::string> confine_pointer() override {
        if (refuse_confine) return std::unexpected(std::string("confine refused"));
        grab = Grab::Confined;
        return {};
    }
    std::expected<void, std::string> release_pointer() override {
        grab = Grab::Free;
        return {};
    }
    void set_pointer_visible(bool visible) override { pointer_visible = visible; }
    std::expected<std::string, std::string> clipboard_get_text() const override {
        if (!clipboard) return std::unexpected(std::string("the clipboard holds no text"));
        return *clipboard;
    }
    // An empty string still counts as text: a later read succeeds and returns it, unlike the unset
    // state, which gives an error.
    bool clipboard_set_text(std::string_view text) override {
        clipboard = std::string(text);
        return true;
    }
    void set_pointer_shape(platform::PointerShape shape) override { pointer_shape = shape; }
    bool has_focus() const override { return focused; }
    std::optional<std::uint64_t> native_id() const override { return native; }

    enum class Grab { Free, Locked, Confined };
    bool refuse_lock = false;
    bool refuse_confine = false;
    Grab grab = Grab::Free;
    bool pointer_visible = true;
    platform::PointerShape pointer_shape = platform::PointerShape::Arrow;
    bool focused = false;
    std::optional<std::uint64_t> native;  // the window system's id
    std::uint32_t title_changes = 0;
    int raised = 0;
    std::optional<std::string> clipboard;  // none: reading the clipboard fails
    std::optional<platform::DesktopRect> outer;  // the whole rectangle on the desktop; none: unknown

    platform::WindowAttributes attributes;  // as asked, changed by the requests since
    // 0 by 0 for a window constructed directly; create_window fills it in otherwise.
    std::pair<std::uint32_t, std::uint32_t> size;
    bool redraw = false;

private:
    platform::WindowId id_;
};

// Shares ownership of every window it made, so a test can inspect one after the program has
// dropped its handle, and a pending redraw on it is still delivered.
class FakeWindowSystem final : public platform::WindowSystem {
public:
    std::expected<std::shared_ptr<platform::Window>, std::string> create_window(
        const platform::WindowAttributes& attributes) override;
    std::vector<platform::Event> poll_events() override;
    std::optional<platform::DesktopRect> monitor_rect(const platform::Window&) const override { return monitor; }
    // One monitor serves all windows, so the argument is ignored and may be null. The rectangle
    // can be known while dpi is unset.
    std::optional<Monitor> monitor_of(const platform::Window*) override {
        if (!monitor) return std::nullopt;
        return Monitor{*monitor, dpi};
    }
    std::unique_ptr<platform::GamepadReader> gamepad_reader() override {
        // Counted before the maker is looked at, so asks that end in a null reader count too.
        ++gamepad_asks;
        return gamepad ? gamepad() : nullptr;
    }

    // Makes the gamepad reader handed out; none by default.
    std::function<std::unique_ptr<platform::GamepadReader>()> gamepad;
    int gamepad_asks = 0;

    // When set, every window fails with this text.
    std::optional<std::string> failure;
    // The drawable size of a new window: the stored size asked for, else this.
    std::pair<std::uint32_t, std::uint32_t> default_size{800, 600};
    std::optional<platform::DesktopRect> monitor = platform::DesktopRect{0, 0, 1920, 1080};
    std::optional<double> dpi;  // of every monitor
    // The next poll_events takes the whole queue and leaves it empty.
    std::vector<platform::Event> queued;
    std::vector<std::shared_ptr<FakeWindow>> windows;  // every window made
};

}  // namespace gw::test
