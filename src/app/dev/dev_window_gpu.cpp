/*
 * Opens the developer window next to the game's and draws its frames on the game's device.
 * Creation places the window, configures its surface, builds the pipeline and pushes two bind
 * groups, whose positions are the slot numbers that batches carry. Later, render turns panel state
 * into a quad batch, and draw uploads it, records one pass and presents. The stored configuration
 * ties resize and draw together: draw configures an outdated or lost surface again from the size
 * resize last kept. A checked step that fails in creation yields null.
 */
#include "app/dev/dev_window_gpu.hpp"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <limits>
#include <span>

#include <fmt/core.h>

#include "app/app.hpp"
#include "core/diag.hpp"
#include "render/gpu_device.hpp"

namespace gw::spirv {
std::span<const std::uint32_t> dev_window_vs();
std::span<const std::uint32_t> dev_window_fs();
}  // namespace gw::spirv

namespace gw::app {
namespace {

constexpr std::int32_t GAP = 8;
constexpr std::uint8_t WHITE[4] = {0xFF, 0xFF, 0xFF, 0xFF};

std::shared_ptr<gpu::BindGroup> upload_slot(gpu::Device& device, const std::shared_ptr<gpu::BindGroupLayout>& layout,
                                            const std::shared_ptr<gpu::Sampler>& sampler, std::uint32_t width,
                                            std::uint32_t height, std::span<const std::uint8_t> pixels,
                                            std::shared_ptr<gpu::Texture>* made = nullptr) {
    auto texture = device.create_texture({"dev window", width, height, gpu::TextureFormat::Rgba8Unorm,
                                          gpu::texture_usage::TEXTURE_BINDING | gpu::texture_usage::COPY_DST});
    // Rows are tightly packed at 4 bytes a texel, so pixels has to hold 4 * width * height bytes;
    // a page 256 wide has a stride of 1024.
    device.queue().write_texture(texture, pixels, 4 * width);
    gpu::BindGroupEntry entries[2];
    entries[0].binding = 0;
    entries[0].views = {device.create_view(texture)};
    entries[1].binding = 1;
    entries[1].sampler = sampler;
    if (made != nullptr) *made = texture;
    return device.create_bind_group(layout, entries, "dev window");
}

// The size is given in vertices, not bytes. COPY_DST is needed because draw refills the buffer
// through the queue.
std::shared_ptr<gpu::Buffer> vertex_buffer(gpu::Device& device, std::uint64_t vertices) {
    return device.create_buffer(
        {"dev window", vertices * sizeof(DevVertex), gpu::buffer_usage::VERTEX | gpu::buffer_usage::COPY_DST});
}

}  // namespace

// Estimates the width before the window exists, so placement can test the fit. A dpi of 96 means
// scale 1, so 144 gives 640 * 1.5 = 960; an unknown dpi leaves the width unscaled.
std::int32_t DevWindow::placement_width(std::optional<double> dpi) {
    if (!dpi) return static_cast<std::int32_t>(DEV_WINDOW_WIDTH);
    const double w = static_cast<double>(DEV_WINDOW_WIDTH) * (*dpi / 96.0);
    // Converting a double outside the integer's range is undefined, so both ends are clamped
    // first. The negated test also takes a NaN.
    if (!(w > std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
    if (w >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(w);
}

// Prefers the place right of the game, then flush with the monitor's right edge. With width 640
// and a monitor ending at 1920, a game ending at 1000 gives x = 1008, as 1648 fits; one ending at
// 1500 would reach 2148, so x becomes 1280.
std::pair<std::int32_t, std::int32_t> DevWindow::placement(platform::DesktopRect game, platform::DesktopRect monitor,
                                                           std::int32_t width) {
    const std::int64_t right = static_cast<std::int64_t>(game.right) + GAP;
    if (right + width <= monitor.right) return {static_cast<std::int32_t>(right), game.top};
    const std::int64_t flush = static_cast<std::int64_t>(monitor.right) - width;
    // A window wider than the monitor keeps its left edge visible: on a monitor from 0 to 500,
    // flush is -140 and x becomes 0.
    return {static_cast<std::int32_t>(std::max<std::int64_t>(monitor.left, flush)), game.top};
}

std::unique_ptr<DevWindow> DevWindow::create(platform::WindowSystem& windows, const platform::Window& game_window,
                                             gpu::Instance& instance, const gpu::Adapter& adapter,
                                             gpu::Device& device, const App& app) {
    platform::WindowAttributes attributes;
    attributes.title = "Glasswing dev";
    attributes.inner_size = {{DEV_WINDOW_WIDTH, DEV_WINDOW_HEIGHT}};
    attributes.logical_size = true;
    attributes.min_inner_size = {{DEV_WINDOW_MIN_WIDTH, DEV_WINDOW_MIN_HEIGHT}};
    // Placed only where the game window's rectangle is known; a monitor
    // whose rectangle is unknown counts as starting at 0 with no room to
    // the right, so the window goes flush left of the game's right edge.
    if (const auto game = game_window.outer_rect()) {
        const std::optional<platform::WindowSystem::Monitor> monitor = windows.monitor_of(&game_window);
        attributes.position =
            placement(*game, monitor ? monitor->rect : platform::DesktopRect{0, game->top, game->right, game->bottom},
                      placement_width(monitor ? monitor->dpi : std::nullopt));
    }
    auto made = windows.create_window(attributes);
    if (!made) {
        diag_text(fmt::format("[dev window] {}\n", made.error()));
        return nullptr;
    }
    auto window = std::make_unique<DevWindowGpu>();
    window->window_ = std::move(*made);
    auto surface = instance.create_surface(window->window_);
    if (!surface) {
        diag_text(fmt::format("[dev window] surface: {}\n", surface.error().message));
        return nullptr;
    }
    window->surface_ = std::move(*surface);
    const auto [w, h] = window->window_->drawable_size();
    auto config = window->surface_->default_configuration(adapter, std::max<std::uint32_t>(w, 1),
                                                          std::max<std::uint32_t>(h, 1));
    if (!config) return nullptr;
    // Chosen before configure, and handed to the pipeline as its colour format below: a pipeline
    // has to match the format of the surface texture it draws into.
    config->format = gpu::without_srgb(config->format);
    config->present_mode = gpu::PresentMode::AutoVsync;
    if (auto configured = window->surface_->configure(device, *config); !configured) {
        render::on_gpu_error(configured.error());
        return nullptr;
    }
    // Stored once configure has accepted it; resize and draw configure the surface again from this
    // copy.
    window->config_ = *config;

    const gpu::LayoutEntry layout_entries[] = {{0, gpu::stage::FRAGMENT, gpu::BindingKind::Texture, 1},
                                               {1, gpu::stage::FRAGMENT, gpu::BindingKind::Sampler, 1}};
    auto layout = device.create_bind_group_layout(layout_entries);
    const std::shared_ptr<gpu::BindGroupLayout> groups[] = {layout};
    auto vs = device.create_shader_module(spirv::dev_window_vs(), "dev window");
    auto fs = device.create_shader_module(spirv::dev_window_fs(), "dev window");
    if (!vs || !fs) {
        render::on_gpu_error(!vs ? vs.error() : fs.error());
        return nullptr;
    }
    gpu::PipelineDesc desc;
    desc.label = "dev window";
    desc.layout = device.create_pipeline_layout(groups);
    desc.vertex_module = *vs;
    desc.fragment_module = *fs;
    // Offsets follow DevVertex: two floats of position fill bytes 0 to 7, two of texture
    // coordinates 8 to 15, and the colour starts at 16. A change to that struct needs the same
    // change here.
    desc.streams = {{sizeof(DevVertex),
                     {{0, 0, gpu::VertexFormat::Float32x2},
                      {1, 8, gpu::VertexFormat::Float32x2},
                      {2, 16, gpu::VertexFormat::Float32x4}}}};
    desc.colour_format = config->format;
    desc.depth_target = false;
    // Colour is blended by straight alpha, while the alpha channel adds up coverage: 0.5 drawn
    // over 0.5 leaves 0.5 + 0.5 * 0.5 = 0.75.
    desc.blend = gpu::BlendState{{gpu::BlendFactor::SrcAlpha, gpu::BlendFactor::OneMinusSrcAlpha},
                                 {gpu::BlendFactor::One, gpu::BlendFactor::OneMinusSrcAlpha}};
    auto pipeline = device.create_render_pipeline(desc);
    if (!pipeline) {
        render::on_gpu_error(pipeline.error());
        return nullptr;
    }
    window->pipeline_ = *pipeline;

    gpu::SamplerDesc sampling;
    sampling.mag = gpu::Filter::Linear;
    sampling.min = gpu::Filter::Linear;
    const auto sampler = device.create_sampler(sampling);
    // Slot 0, which push_rect uses. The group for text has to be pushed second, as draw finds
    // groups by position.
    window->bind_groups_.push_back(upload_slot(device, layout, sampler, 1, 1, WHITE));
    // The HUD page as the level has it now; kept for the window's life.
    const scene::Scene* scene = app.scene ? &app.scene->scene : nullptr;
    const scene::DecodedTexture* page = nullptr;
    if (scene) {
        for (const auto& [id, texture] : scene->named_textures) {
            if (id != DEV_WINDOW_HUD_PAGE) continue;
            // The upload reads 4 bytes for each texel, so a page whose byte count differs is
            // passed over for the white texel. Widening the width first does the product in
            // size_t.
            if (texture.width > 0 && texture.height > 0 &&
                texture.pixels.size() == std::size_t{texture.width} * texture.height * 4)
                page = &texture;
            break;
        }
    }
    if (page)
        window->bind_groups_.push_back(
            upload_slot(device, layout, sampler, page->width, page->height, page->pixels, &window->page_texture_));
    else
        window->bind_groups_.push_back(upload_slot(device, layout, sampler, 1, 1, WHITE, &window->page_texture_));

    window->vertex_buffer_ = vertex_buffer(device, DEV_START_VERTICES);
    window->vertex_capacity_ = DEV_START_VERTICES;
    window->last_refresh = window->clock();
    return window;
}

void DevWindowGpu::resize(GpuState& gpu, std::uint32_t width, std::uint32_t height) {
    // A window with no area keeps the last usable size in config_, so draw can still configure
    // from it.
    if (width == 0 || height == 0 || !gpu.device) return;
    config_.width = width;
    config_.height = height;
    if (auto configured = surface_->configure(*gpu.device, config_); !configured)
        render::on_gpu_error(configured.error());
    window_->request_redraw();
}

void DevWindowGpu::render(GpuState& gpu, App& app, DevPanel& panel) {
    if (config_.width == 0 || config_.height == 0 || window_->hidden() || !gpu.device) return;
    const std::vector<DevEntry> entries = panel.build_pages(&app);
    const QuadBatch frame = build_frame(app, panel, list, entries, static_cast<float>(config_.width),
                                        static_cast<float>(config_.height), window_->scale_factor());
    draw(*gpu.device, frame);
}

void DevWindowGpu::draw(gpu::Device& device, const QuadBatch& frame) {
    gpu::Queue& queue = device.queue();
    const std::uint64_t count = frame.vertices.size();
    const auto bytes = std::as_bytes(std::span(frame.vertices));
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (count > vertex_capacity_) {
        // Capacity is counted in vertices and rounded up to a power of two, so 20000 vertices make
        // room for 32768. The buffer does not shrink again.
        vertex_capacity_ = std::max<std::uint64_t>(std::bit_ceil(count), 1);
        vertex_buffer_ = vertex_buffer(device, vertex_capacity_);
        queue.write_buffer(vertex_buffer_, 0, data);
    } else if (count > 0) {
        queue.write_buffer(vertex_buffer_, 0, data);
    }
    auto acquired = surface_->acquire();
    if (!acquired) {
        // This frame is dropped, and the redraw asks for another on the renewed surface. For other
        // errors the frame is skipped with no new request.
        if (acquired.error() == gpu::AcquireError::Outdated || acquired.error() == gpu::AcquireError::Lost) {
            if (auto configured = surface_->configure(device, config_); !configured)
                render::on_gpu_error(configured.error());
            window_->request_redraw();
        }
        return;
    }
    auto encoder = device.create_command_encoder();
    gpu::RenderPassDesc pass_desc;
    pass_desc.colour = device.create_view(acquired->texture);
    pass_desc.clear_colour = {DEV_BACKGROUND[0], DEV_BACKGROUND[1], DEV_BACKGROUND[2], DEV_BACKGROUND[3]};
    gpu::RenderPass& pass = encoder->begin_render_pass(pass_desc);
    pass.set_pipeline(pipeline_);
    pass.set_vertex_buffer(0, vertex_buffer_);
    for (const DevBatch& batch : frame.batches) {
        // A slot past the end is held to the last group, which keeps the index in range; creation
        // leaves two groups, so the subtraction does not wrap.
        pass.set_bind_group(0, bind_groups_[std::min<std::uint64_t>(batch.slot, bind_groups_.size() - 1)]);
        pass.draw(batch.first, batch.first + batch.count, 0, 1);
    }
    pass.end();
    render::submit_commands(queue, encoder->finish());
    if (auto waited = device.poll(true); !waited) render::on_gpu_error(waited.error());
    surface_->present();
}

}  // namespace gw::app
