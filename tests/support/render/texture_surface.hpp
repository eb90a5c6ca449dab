// A window surface without a window: every frame it hands out is a fresh
// RGBA8 texture (render target and copy source) of its size, kept for reading
// back; it can be told to refuse frames.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>

#include "platform/gpu.hpp"

namespace gw::test {

namespace gpu = gw::platform::gpu;

class TextureSurface final : public gpu::Surface {
public:
    TextureSurface(gpu::Device& device, std::uint32_t width, std::uint32_t height)
        : device_(device), width_(width), height_(height) {}

    gpu::SurfaceCapabilities capabilities(const gpu::Adapter& /*adapter*/) const override { return {}; }
    std::optional<gpu::SurfaceConfiguration> default_configuration(const gpu::Adapter& /*adapter*/, std::uint32_t,
                                                                   std::uint32_t) const override {
        return std::nullopt;
    }
    std::expected<void, gpu::Error> configure(gpu::Device& /*device*/, const gpu::SurfaceConfiguration&) override {
        return {};
    }
    gpu::PresentMode present_mode() const override { return gpu::PresentMode::AutoVsync; }
    std::expected<gpu::SurfaceFrame, gpu::AcquireError> acquire() override {
        if (refuse) return std::unexpected(gpu::AcquireError::Outdated);
        last = device_.create_texture({"", width_, height_, gpu::TextureFormat::Rgba8Unorm,
                                       gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC});
        return gpu::SurfaceFrame{last, false};
    }
    void present() override { ++presented; }

    bool refuse = false;
    int presented = 0;
    std::shared_ptr<gpu::Texture> last;

private:
    gpu::Device& device_;
    std::uint32_t width_, height_;
};

}  // namespace gw::test
