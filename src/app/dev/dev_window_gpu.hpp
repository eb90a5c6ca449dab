// The developer window on the GPU: its operating-system window beside the
// game's, its own surface on the game's device, one pipeline of textured and
// plain quads, one vertex buffer that grows by powers of two, and two bind
// groups (a white texel and the HUD's texture page, made once at creation).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/dev/dev_window.hpp"
#include "platform/gpu.hpp"
#include "platform/window.hpp"

namespace gw::app {

namespace gpu = gw::platform::gpu;

// The window's inner size and its smallest, in points.
inline constexpr std::uint32_t DEV_WINDOW_WIDTH = 640, DEV_WINDOW_HEIGHT = 760;
inline constexpr std::uint32_t DEV_WINDOW_MIN_WIDTH = 420, DEV_WINDOW_MIN_HEIGHT = 360;
// The vertex buffer's room at creation.
inline constexpr std::uint64_t DEV_START_VERTICES = 16384;

class DevWindowGpu final : public DevWindow {
public:
    platform::Window& window() override { return *window_; }
    void render(GpuState& gpu, App& app, DevPanel& panel) override;
    void resize(GpuState& gpu, std::uint32_t width, std::uint32_t height) override;
    double scale_factor() const override { return window_->scale_factor(); }

    // One frame of vertices and batches drawn into the surface's next
    // texture on `device`; the buffer grows first when they do not fit.
    void draw(gpu::Device& device, const QuadBatch& frame);

    const gpu::SurfaceConfiguration& config() const { return config_; }
    std::uint64_t vertex_capacity() const { return vertex_capacity_; }
    // The texture of slot 1 (the HUD page, or a white texel without one).
    const gpu::Texture& page_texture() const { return *page_texture_; }

private:
    friend class DevWindow;

    std::vector<std::shared_ptr<gpu::BindGroup>> bind_groups_;
    gpu::SurfaceConfiguration config_;
    std::shared_ptr<platform::Window> window_;
    std::unique_ptr<gpu::Surface> surface_;
    std::shared_ptr<gpu::RenderPipeline> pipeline_;
    std::shared_ptr<gpu::Buffer> vertex_buffer_;
    std::uint64_t vertex_capacity_ = DEV_START_VERTICES;
    std::shared_ptr<gpu::Texture> page_texture_;
};

}  // namespace gw::app
