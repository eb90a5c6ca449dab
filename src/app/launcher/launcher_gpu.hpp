// The launcher window and what puts its canvas on screen: the GPU draws
// nothing of its own, it copies the frame's RGBA bytes to the window pixel
// for pixel through one full-screen triangle (no sampler, no filtering, no
// sRGB conversion anywhere).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/error.hpp"
#include "platform/gpu.hpp"
#include "platform/window.hpp"

namespace gw::app {

struct LauncherApp;

inline constexpr std::string_view LAUNCHER_TITLE = "X-9: Glasswing \u2014 GlasswingPort";

// Released from the last member up: the frame, the pipeline, the surface,
// the device, the adapter, the instance, the window.
struct LauncherGpu {
    std::shared_ptr<platform::Window> window;
    std::unique_ptr<platform::gpu::Instance> instance;
    std::shared_ptr<platform::gpu::Adapter> adapter;
    std::unique_ptr<platform::gpu::Device> device;
    platform::gpu::Queue* queue = nullptr;  // the device's
    std::unique_ptr<platform::gpu::Surface> surface;
    platform::gpu::SurfaceConfiguration config;
    std::shared_ptr<platform::gpu::BindGroupLayout> layout;
    std::shared_ptr<platform::gpu::RenderPipeline> pipeline;
    struct Frame {
        std::shared_ptr<platform::gpu::Texture> texture;
        std::shared_ptr<platform::gpu::TextureView> view;
        std::shared_ptr<platform::gpu::BindGroup> group;
        std::uint32_t width = 0, height = 0;
    };
    std::optional<Frame> frame;  // none until the first frame

    // Shows `rgba` (width × height × 4 bytes); a frame that cannot be shown
    // is skipped, and an outdated or lost surface is configured again.
    void present(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height);
    void reconfigure(std::uint32_t width, std::uint32_t height);
};

// The window, its surface, a device and the pipeline; the error is the
// step's, with its causes.
std::expected<LauncherGpu, Error> create_launcher_gpu(std::shared_ptr<platform::Window> window,
                                                      const platform::gpu::InstanceMaker& make);

// The emblem at time 0 on the page's darkest colour, 64 × 64.
platform::WindowIcon launcher_icon();

// Where the window opens on a monitor of that rectangle and scale factor:
// centred across, 40 % of the way down the free height, never before the
// monitor's corner.
std::pair<std::int32_t, std::int32_t> launcher_window_position(const platform::DesktopRect& monitor, double scale);

// The window's attributes: title, 960 × 560, fixed size, hidden, the icon,
// and the position on the primary monitor (none leaves it to the system).
platform::WindowAttributes launcher_window_attributes(const std::optional<platform::WindowSystem::Monitor>& monitor);

// Makes the window and the GPU objects once and draws the first frame. A
// window that cannot be made ("launcher window: ") or a GPU that cannot be
// set up ("launcher GPU: ") is written to the standard error stream and ends
// the loop.
void launcher_window_new(LauncherApp& app, platform::WindowSystem& windows, const platform::gpu::InstanceMaker& make);

}  // namespace gw::app
