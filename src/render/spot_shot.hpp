// The window's picture saved on request: the frame already drawn for the
// surface is drawn once more into a texture of the surface's format, copied
// into a buffer of its own and read back asynchronously, so the frame never
// waits for the copy, the mapping or the file.
#pragma once

#include <cstdint>
#include <filesystem>

#include "render/readback.hpp"
#include "render/renderer.hpp"

namespace gw::render {

// What the frame render holds for the shot: its device, queue and renderer,
// and the surface's format and size (a zero side counts 1).
struct SpotShotGpu {
    gpu::Device& device;
    gpu::Queue& queue;
    Renderer& renderer;
    gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;
    std::uint32_t width = 0, height = 0;
};

// Encodes `frame` (the frame's own inputs; its target is replaced) into a
// "spot shot" texture, copies it into a "spot shot" buffer, submits the copy
// and asks for the readback of `path`. Returns without waiting.
void take_spot_shot(SpotShotGpu gpu, const std::filesystem::path& path, FrameInputs frame);

}  // namespace gw::render
