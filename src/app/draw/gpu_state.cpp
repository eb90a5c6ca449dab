/*
 * Brings up the window and the GPU objects in the order in which they need each other, and follows
 * the window's size afterwards. resume_gpu_state goes from the stored settings to the window, its
 * surface, a device that suits the surface, the surface's configuration, the depth target and the
 * renderer, and moves the finished set into the caller's optional at the end. resize_gpu works on
 * that set, reusing the configuration chosen at the start with a new size.
 */
#include "app/draw/gpu_state.hpp"

#include <algorithm>

#include "core/diag.hpp"

namespace gw::app {

namespace {

using Clock = std::chrono::steady_clock;

// Kept for the life of the process, so a reference to it stays valid however long the renderer
// lives.
const scene::Scene& empty_scene() {
    static const scene::Scene scene;
    return scene;
}

}  // namespace

DisplaySettings start_display_settings(const std::optional<std::filesystem::path>& config_folder) {
    if (!config_folder) return {};
    return load_display_settings(display_toml_in(*config_folder));
}

platform::WindowAttributes game_window_attributes(const DisplaySettings& settings) {
    platform::WindowAttributes attributes;
    attributes.title = "gw-view";
    attributes.borderless_fullscreen = settings.fullscreen;
    if (settings.has_size) attributes.inner_size = std::pair{settings.width, settings.height};
    return attributes;
}

gpu::SurfaceConfiguration game_surface_configuration(gpu::SurfaceConfiguration default_config, bool fps_option) {
    default_config.format = gpu::without_srgb(default_config.format);
    default_config.present_mode = fps_option ? gpu::PresentMode::AutoNoVsync : gpu::PresentMode::AutoVsync;
    return default_config;
}

void resume_gpu_state(std::optional<GpuState>& gpu, const GpuStart& start) {
    // A repeated call keeps the window and everything made for it.
    if (gpu) return;
    const auto since = [](Clock::time_point t) { return Clock::now() - t; };
    GpuStartTimes times;
    auto t = Clock::now();
    const DisplaySettings settings = start_display_settings(start.config_folder);
    auto window = start.windows->create_window(game_window_attributes(settings));
    if (!window) fatal_error("create window", window.error());
    times.window = since(t);

    t = Clock::now();
    std::shared_ptr<platform::Window> shared_window = std::move(*window);
    auto made = render::create_gpu_surface(start.make, shared_window);
    if (!made) fatal_error("create surface", made.error().message);
    times.surface = since(t);

    t = Clock::now();
    auto device = render::request_gpu_device(*made->instance, made->surface.get());
    if (!device) fatal_error("GPU device", device.error().message);
    // Set before the surface is configured, so that errors from the configuration onwards reach
    // the sink.
    device->device->set_error_sink(render::on_gpu_error);
    times.device = since(t);

    t = Clock::now();
    const auto [w, h] = shared_window->drawable_size();
    // A minimised window reports 0 x 0, and a surface cannot be configured with an empty side, so
    // 1 stands in. `zero_size` below is taken from the true size.
    auto default_config = made->surface->default_configuration(*device->adapter, std::max<std::uint32_t>(w, 1),
                                                               std::max<std::uint32_t>(h, 1));
    if (!default_config) fatal_error("surface config");
    const gpu::SurfaceConfiguration config = game_surface_configuration(*default_config, start.fps_option);
    if (auto configured = made->surface->configure(*device->device, config); !configured)
        fatal_error("surface config", configured.error().message);
    auto depth = render::create_depth_target(*device->device, config.width, config.height);
    times.configure = since(t);

    t = Clock::now();
    // The queue belongs to the device. Moving the owning pointer into the state leaves the device
    // where it is, so this address stays good in `state.queue`.
    gpu::Queue& queue = device->device->queue();
    auto renderer = render::Renderer::create(*device->device, queue, config.format,
                                             start.scene ? *start.scene : empty_scene(), start.renderer_options);
    times.renderer = since(t);

    GpuState state;
    state.window = std::move(shared_window);
    state.windows = start.windows;
    state.surface = std::move(made->surface);
    state.instance = std::move(made->instance);
    state.adapter = std::move(device->adapter);
    state.device = std::move(device->device);
    state.queue = &queue;
    state.config = config;
    state.depth = std::move(depth);
    state.renderer = std::move(renderer);
    state.zero_size = w == 0 || h == 0;
    gpu = std::move(state);
    if (start.times) *start.times = times;
}

void resize_gpu(GpuState& gpu, std::uint32_t width, std::uint32_t height) {
    gpu.zero_size = width == 0 || height == 0;
    // Leaves before the configuration is touched, so the surface, the depth target and `config`
    // all keep the last size that could be drawn.
    if (gpu.zero_size) return;
    gpu.config.width = width;
    gpu.config.height = height;
    if (auto configured = gpu.surface->configure(*gpu.device, gpu.config); !configured)
        render::on_gpu_error(configured.error());
    // The depth target has to have the size of the picture it is used with, so it is replaced
    // together with the surface's configuration.
    gpu.depth = render::create_depth_target(*gpu.device, width, height);
}

}  // namespace gw::app
