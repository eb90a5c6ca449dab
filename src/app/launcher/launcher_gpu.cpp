/*
 * Makes the launcher's window and GPU objects and copies finished canvas pixels to the screen.
 * launcher_window_new drives the setup: it derives the window's attributes, has
 * create_launcher_gpu build the chain from surface to pipeline, stores both in the app only when
 * everything succeeded, and draws the first frame. After that launcher_frame hands its bytes to
 * present, which uploads them to a texture and draws that texture over the surface. The stored
 * `config` ties the parts together: its size sets the page's size and its format has to be the
 * pipeline's.
 */
#include "app/launcher/launcher_gpu.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include <fmt/core.h>

#include "app/launcher/canvas.hpp"
#include "app/launcher/launcher_app.hpp"
#include "app/launcher/page.hpp"
#include "render/gpu_device.hpp"

namespace gw::spirv {
// SPIR-V is a stream of 32-bit words, hence the element type; create_launcher_gpu makes one shader
// module from each span.
std::span<const std::uint32_t> launcher_vs();
std::span<const std::uint32_t> launcher_fs();
}  // namespace gw::spirv

namespace gw::app {
namespace gpu = platform::gpu;
namespace {

// launcher_icon centres the emblem at 32, half of this side, with literal numbers; a new side
// needs new numbers there.
constexpr std::uint32_t ICON_SIDE = 64;

// Converting a double outside the target's range is undefined behaviour, so the value is clamped
// first: 3e9 becomes 2147483647. NaN would pass through the clamp and is caught before it.
// Fractions are cut toward zero.
std::int32_t saturate_i32(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

void write_line(std::string_view prefix, const std::string& text) {
    std::fputs(fmt::format("{}{}\n", prefix, text).c_str(), stderr);
}

// Wraps the GPU layer's message in the program's own Error, the type launcher_window_new prints
// with its chain of causes.
std::expected<LauncherGpu, Error> gpu_failure(std::string text) { return std::unexpected(Error(std::move(text))); }

}  // namespace

platform::WindowIcon launcher_icon() {
    Canvas canvas = Canvas::create(ICON_SIDE, ICON_SIDE);
    // The fill has to come before the emblem, which it would otherwise cover.
    std::ranges::fill(canvas.pixels, rgb8(7, 7, 6));
    canvas.draw_emblem(32.0f, 32.0f, 25.0f, 0.0f, palette::ACCENT, palette::ACCENT_LIGHT);
    platform::WindowIcon icon;
    icon.side = ICON_SIDE;
    canvas.to_rgba8(icon.rgba);
    return icon;
}

// On a 1920 × 1080 monitor at scale 1 this gives x = (1920 - 960) / 2 = 480 and y = (1080 - 560) /
// 2.5 = 208. At scale 1.5 the window counts as 1440 × 840, which gives 240 and 96.
std::pair<std::int32_t, std::int32_t> launcher_window_position(const platform::DesktopRect& monitor, double scale) {
    // Subtracting as doubles keeps extreme coordinates from overflowing an integer.
    const double width = static_cast<double>(monitor.right) - monitor.left;
    const double height = static_cast<double>(monitor.bottom) - monitor.top;
    // The monitor's corner is added last and may be negative: a monitor starting at -1920 gives
    // -1440 here. If the window is wider than the monitor, the free width counts as 0 and the
    // window starts at the left edge.
    const double x = monitor.left + std::max(0.0, (width - 960.0 * scale) * 0.5);
    const double y = monitor.top + std::max(0.0, (height - 560.0 * scale) / 2.5);
    return {saturate_i32(x), saturate_i32(y)};
}

platform::WindowAttributes launcher_window_attributes(const std::optional<platform::WindowSystem::Monitor>& monitor) {
    platform::WindowAttributes attributes;
    attributes.title = std::string(LAUNCHER_TITLE);
    // The same 960 and 560 stand in launcher_window_position; if only one place changes, the
    // window no longer opens centred.
    attributes.inner_size = std::pair<std::uint32_t, std::uint32_t>{960, 560};
    attributes.resizable = false;
    // launcher_frame shows the window after its first frame, so no empty window appears.
    attributes.visible = false;
    attributes.icon = launcher_icon();
    if (monitor) {
        // 96 dpi is scale 1, so 144 dpi gives 1.5. An unknown or zero value counts as scale 1.
        const double scale = monitor->dpi && *monitor->dpi > 0 ? *monitor->dpi / 96.0 : 1.0;
        attributes.position = launcher_window_position(monitor->rect, scale);
    }
    return attributes;
}

// Each step needs the one before it, and the first failure returns at once; what was made up to
// then is released by its owners.
std::expected<LauncherGpu, Error> create_launcher_gpu(std::shared_ptr<platform::Window> window,
                                                      const gpu::InstanceMaker& make) {
    LauncherGpu out;
    std::expected<render::GpuSurface, gpu::Error> made = render::create_gpu_surface(make, window);
    if (!made) return gpu_failure(made.error().message);
    // The surface is passed along so that the adapter chosen is one that can present to this
    // window.
    std::expected<std::shared_ptr<gpu::Adapter>, gpu::Error> adapter = made->instance->request_adapter(made->surface.get());
    if (!adapter) return gpu_failure(adapter.error().message);
    // No optional features and the default limits: all it does is copy a picture.
    std::expected<std::unique_ptr<gpu::Device>, gpu::Error> device = (*adapter)->request_device(gpu::DeviceRequest{});
    if (!device) return gpu_failure(device.error().message);
    (*device)->set_error_sink([](const gpu::Error& e) { write_line("launcher GPU error: ", e.message); });

    const auto [w, h] = window->drawable_size();
    // A window can report a zero side, and a surface cannot be configured with one, so each side
    // is at least 1.
    std::optional<gpu::SurfaceConfiguration> config =
        made->surface->default_configuration(**adapter, std::max<std::uint32_t>(w, 1), std::max<std::uint32_t>(h, 1));
    if (!config) return gpu_failure("surface config");
    // The canvas holds the final bytes: the screen must take them unconverted.
    config->format = gpu::without_srgb(config->format);
    if (std::expected<void, gpu::Error> configured = made->surface->configure(**device, *config); !configured) {
        Error failed("surface config");
        failed.with_cause(configured.error().message);
        return std::unexpected(std::move(failed));
    }

    // Has to agree with the shader and with the bind group made in present: one texture at binding
    // 0, read by the fragment stage.
    const gpu::LayoutEntry entry{0, gpu::stage::FRAGMENT, gpu::BindingKind::Texture, 1};
    std::shared_ptr<gpu::BindGroupLayout> layout = (*device)->create_bind_group_layout(std::span(&entry, 1));
    std::expected<std::shared_ptr<gpu::ShaderModule>, gpu::Error> vs =
        (*device)->create_shader_module(spirv::launcher_vs(), "launcher");
    if (!vs) return gpu_failure(vs.error().message);
    std::expected<std::shared_ptr<gpu::ShaderModule>, gpu::Error> fs =
        (*device)->create_shader_module(spirv::launcher_fs(), "launcher");
    if (!fs) return gpu_failure(fs.error().message);
    gpu::PipelineDesc desc;
    desc.label = "launcher";
    desc.layout = (*device)->create_pipeline_layout(std::span(&layout, 1));
    desc.vertex_module = *vs;
    desc.fragment_module = *fs;
    // Taken after the sRGB variant was removed, because a pipeline's colour format must equal that
    // of the surface it draws to.
    desc.colour_format = config->format;
    desc.depth_target = false;
    std::expected<std::shared_ptr<gpu::RenderPipeline>, gpu::Error> pipeline = (*device)->create_render_pipeline(desc);
    if (!pipeline) return gpu_failure(pipeline.error().message);

    // Filled only after the last step that can fail, so a caller never receives a half-built
    // object.
    out.window = std::move(window);
    out.instance = std::move(made->instance);
    out.adapter = std::move(*adapter);
    out.device = std::move(*device);
    // Points into the device, which lives on the heap behind a unique_ptr, so the pointer stays
    // valid when the LauncherGpu is moved.
    out.queue = &out.device->queue();
    out.surface = std::move(made->surface);
    out.config = *config;
    out.layout = std::move(layout);
    out.pipeline = std::move(*pipeline);
    return out;
}

void LauncherGpu::present(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
    // A buffer that doesn't match its size is dropped before the upload could read past its end;
    // 960 × 560 needs 2,150,400 bytes. Widening to size_t first keeps the product from wrapping at
    // 32 bits.
    if (width == 0 || height == 0 || rgba.size() != std::size_t{width} * height * 4) return;
    // The texture, its view and its bind group are kept from frame to frame and replaced together
    // when the size changes, since the group refers to that one texture.
    if (!frame || frame->width != width || frame->height != height) {
        Frame made;
        made.texture = device->create_texture(gpu::TextureDesc{"launcher frame", width, height,
                                                               gpu::TextureFormat::Rgba8Unorm,
                                                               gpu::texture_usage::COPY_DST |
                                                                   gpu::texture_usage::TEXTURE_BINDING});
        made.view = device->create_view(made.texture);
        gpu::BindGroupEntry entry;
        entry.binding = 0;
        entry.views = {made.view};
        made.group = device->create_bind_group(layout, std::span(&entry, 1), "launcher frame");
        made.width = width;
        made.height = height;
        frame = std::move(made);
    }
    // The rows are tightly packed: 4 bytes per pixel, so 3840 bytes for a width of 960.
    queue->write_texture(frame->texture, rgba, 4 * width);
    std::expected<gpu::SurfaceFrame, gpu::AcquireError> next = surface->acquire();
    if (!next) {
        // These two errors mean the surface no longer fits the window, so it is configured again
        // with the stored values for a later call to use. After other errors the frame is just
        // skipped.
        if (next.error() == gpu::AcquireError::Outdated || next.error() == gpu::AcquireError::Lost)
            (void)surface->configure(*device, config);
        // The upload still goes with the next submission; this frame is not shown.
        return;
    }
    std::unique_ptr<gpu::CommandEncoder> encoder = device->create_command_encoder();
    gpu::RenderPassDesc pass_desc;
    pass_desc.colour = device->create_view(next->texture);
    pass_desc.clear_colour = gpu::Colour{0, 0, 0, 1};
    gpu::RenderPass& pass = encoder->begin_render_pass(pass_desc);
    pass.set_pipeline(pipeline);
    pass.set_bind_group(0, frame->group);
    // Three vertices, one instance and no vertex buffer: the vertex shader has to produce the
    // triangle's corners by itself.
    pass.draw(0, 3, 0, 1);
    pass.end();
    // The drawing has to be submitted before the surface presents the image it draws into.
    queue->submit(encoder->finish());
    surface->present();
}

// Stores the size before configuring, so launcher_frame and a later repair in present use it even
// if this attempt fails. The caller keeps zero sizes out. The frame texture is left alone, as
// present replaces it when a page of the new size arrives.
void LauncherGpu::reconfigure(std::uint32_t width, std::uint32_t height) {
    config.width = width;
    config.height = height;
    if (std::expected<void, gpu::Error> configured = surface->configure(*device, config); !configured)
        write_line("launcher GPU error: ", configured.error().message);
}

void launcher_window_new(LauncherApp& app, platform::WindowSystem& windows, const gpu::InstanceMaker& make) {
    // Makes a repeated call harmless: the window and the GPU objects are made only once.
    if (app.window) return;
    std::expected<std::shared_ptr<platform::Window>, std::string> window =
        windows.create_window(launcher_window_attributes(windows.monitor_of(nullptr)));
    if (!window) {
        write_line("launcher window: ", window.error());
        app.loop.exit = true;
        return;
    }
    std::expected<LauncherGpu, Error> gpu = create_launcher_gpu(*window, make);
    if (!gpu) {
        write_line("launcher GPU: ", error_chain_text(gpu.error()));
        app.loop.exit = true;
        return;
    }
    // Both are stored only now, so after a failure `app.window` is still empty and launcher_frame
    // does nothing.
    app.window = std::move(*window);
    app.gpu = std::move(*gpu);
    // Called directly because the window is still hidden, and this first frame is what shows it.
    launcher_frame(app);
}

}  // namespace gw::app
