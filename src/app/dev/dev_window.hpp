// The second window of developer mode: the panel's list in a window of its
// own, drawn with the game's device. The window loop hands it its own events.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "app/dev/dev.hpp"
#include "platform/window.hpp"

namespace gw::app {

struct GpuState;

// What the list made of one of the window's events.
struct DevLayoutNothing {};
struct DevLayoutRedraw {};
struct DevLayoutHide {};
using DevLayout = std::variant<DevLayoutNothing, DevLayoutRedraw, DevLayoutHide, DevAction>;

class DevWindow {
public:
    virtual ~DevWindow() = default;
    virtual platform::Window& window() = 0;
    // Draws and presents the panel's list while the window is visible.
    virtual void render(GpuState& gpu, App& app, DevPanel& panel) = 0;
    // Takes a new size (both sides non-zero) into its surface, configures it
    // again with the game's device and asks for a redraw.
    virtual void resize(GpuState& gpu, std::uint32_t width, std::uint32_t height) = 0;
    virtual double scale_factor() const = 0;
    // The window's own keys and pointer over the list: filter typing, list
    // movement, clicks.
    virtual DevLayout layout_list(const platform::WindowEventKind& event, DevPanel& panel,
                                  const std::vector<DevEntry>& rows, std::uint32_t width, std::uint32_t height,
                                  double scale) = 0;
};

}  // namespace gw::app
