// The game window and every GPU object of the game, made once when the window
// loop starts and kept until the process ends, and the reconfiguration after
// a resize. A failure to make the window, its surface, the device or the
// surface's configuration ends the program ("create window", "create
// surface", "GPU device", "surface config", each with its cause).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/draw/display_settings.hpp"
#include "platform/gpu.hpp"
#include "platform/window.hpp"
#include "render/gpu_device.hpp"
#include "render/renderer.hpp"

namespace gw::app {

namespace gpu = gw::platform::gpu;

// Members are released from the last up: the renderer and the depth target,
// then the surface, the device, the adapter, the instance and the window.
struct GpuState {
    std::shared_ptr<platform::Window> window;  // shared with the surface
    platform::WindowSystem* windows = nullptr;  // the window's system, asked for its monitor
    std::unique_ptr<gpu::Instance> instance;
    std::shared_ptr<gpu::Adapter> adapter;
    std::unique_ptr<gpu::Device> device;
    gpu::Queue* queue = nullptr;  // the device's
    std::unique_ptr<gpu::Surface> surface;
    gpu::SurfaceConfiguration config;
    std::shared_ptr<gpu::TextureView> depth;  // the depth target of the configured size
    std::unique_ptr<render::Renderer> renderer;
    // The level the renderer was built for (0: none, or the empty scene).
    std::uint32_t renderer_level = 0;
    // The last known size had a zero side (minimised); the surface is not
    // configured for it.
    bool zero_size = false;
};

// How long the start's steps took, for the benchmarks.
struct GpuStartTimes {
    std::chrono::nanoseconds window{}, surface{}, device{}, configure{}, renderer{};
};

// What the start takes from the application.
struct GpuStart {
    platform::WindowSystem* windows = nullptr;
    std::optional<std::filesystem::path> config_folder;  // where display.toml lies
    bool fps_option = false;                             // --fps: no vertical sync
    const scene::Scene* scene = nullptr;                 // none: an empty scene
    render::RendererOptions renderer_options;
    gpu::InstanceMaker make = render::default_instance_maker();
    GpuStartTimes* times = nullptr;
};

// The stored settings of the configuration folder; none, or a file that
// cannot be read, gives the default size, windowed.
DisplaySettings start_display_settings(const std::optional<std::filesystem::path>& config_folder);
// Title "gw-view", borderless full screen when asked, the stored inner size.
platform::WindowAttributes game_window_attributes(const DisplaySettings& settings);
// The surface's default configuration with the sRGB format replaced by its
// linear twin (the renderer writes the final values itself) and the present
// mode of the --fps flag (automatic, with vertical sync unless it is set).
gpu::SurfaceConfiguration game_surface_configuration(gpu::SurfaceConfiguration default_config, bool fps_option);

// Makes the window and the GPU state into `gpu` unless it is there already.
void resume_gpu_state(std::optional<GpuState>& gpu, const GpuStart& start);

// A new size of the window: a zero side only marks `zero_size`; otherwise the
// surface is configured again at that size and the depth target replaced. A
// configuration the surface refuses is printed as a GPU error.
void resize_gpu(GpuState& gpu, std::uint32_t width, std::uint32_t height);

}  // namespace gw::app
