// The second window of developer mode: the panel's list in a window of its
// own, drawn with the game's device. The window loop hands it its own events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/dev/dev.hpp"
#include "app/dev/dev_window_list.hpp"
#include "platform/gpu.hpp"
#include "platform/window.hpp"

namespace gw::app {

// The HUD's texture page, which the window draws its text from: the font's
// glyphs and a white area.
inline constexpr std::uint32_t DEV_WINDOW_HUD_PAGE = 0x03000003;

struct GpuState;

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
    // Shows the window again, restored, in front with the keyboard focus,
    // and asks for a redraw.
    virtual void raise() { window().raise(); window().request_redraw(); }
    // The window's own keys and pointer over the list: filter typing, list
    // movement, clicks. `rows` are the current page's, built just before.
    virtual DevWindowResponse layout_list(const platform::WindowEventKind& event, DevPanel& panel,
                                          const std::vector<DevEntry>& rows, std::uint32_t width,
                                          std::uint32_t height, double scale);

    // Makes the window beside the game window with its surface and drawing
    // objects on the game's device; none (with a line on the standard error
    // stream where there is something to say) when any step fails.
    static std::unique_ptr<DevWindow> create(platform::WindowSystem& windows, const platform::Window& game_window,
                                             platform::gpu::Instance& instance,
                                             const platform::gpu::Adapter& adapter, platform::gpu::Device& device,
                                             const App& app);

    // Where the window opens: right of the game window's outer rectangle by a
    // gap of 8 when `width` more pixels fit on its monitor, else flush with
    // the monitor's right edge (never left of its left edge); the game
    // window's top.
    static std::pair<std::int32_t, std::int32_t> placement(platform::DesktopRect game, platform::DesktopRect monitor,
                                                           std::int32_t width);
    // The window's width in physical pixels for the placement: 640 × dpi ÷ 96
    // truncated and held to 32 bits, 640 without a dpi.
    static std::int32_t placement_width(std::optional<double> dpi);

    static DevLayout layout(float width, float height, double scale_factor, std::uint64_t entry_count,
                            std::uint64_t scroll);
    static std::optional<DevInput> translate_event(const platform::WindowEventKind& event, float row_height);
    static DevWindowResponse handle_input(const DevInput& input, DevPanel& panel, DevListState& state,
                                          const std::vector<DevEntry>& entries, float width, float height,
                                          double scale_factor, DevInstant now);
    static QuadBatch build_frame(const App& app, const DevPanel& panel, const DevListState& state,
                                 const std::vector<DevEntry>& entries, float width, float height,
                                 double scale_factor);
    static void move_selection(std::uint64_t entry_count, std::uint64_t rows_per_page, DevPanel& panel,
                               DevListState& state, std::int64_t step);
    static DevWindowResponse activate(DevPanel& panel, DevListState& state, const std::vector<DevEntry>& entries);
    // Page 0 (the panel's index) is never shown here: it becomes page 1 with
    // the selection, filter and scroll reset.
    static void leave_index_page(DevPanel& panel, DevListState& state);

    // The list state, read and changed by `layout_list` and the frame.
    DevListState list;
    // When the periodic refresh last asked for a redraw.
    DevInstant last_refresh = std::chrono::steady_clock::now();
    // The clock of the double click.
    std::function<DevInstant()> clock = [] { return std::chrono::steady_clock::now(); };
};

// How often the game's frames redraw the developer window at most.
inline constexpr std::chrono::milliseconds DEV_WINDOW_PERIOD{160};

}  // namespace gw::app
