/*
 * Draws the frame a second time offscreen and records the copy in the same encoder, so the copy
 * follows the draw that fills the texture and one submit carries both.
 */
#include "render/spot_shot.hpp"

#include <algorithm>

#include "render/gpu_device.hpp"

namespace gw::render {

void take_spot_shot(SpotShotGpu gpu, const std::filesystem::path& path, FrameInputs frame) {
    const std::uint32_t width = std::max(gpu.width, 1u);
    const std::uint32_t height = std::max(gpu.height, 1u);
    auto texture = gpu.device.create_texture({"spot shot", width, height, gpu.format,
                                              gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC});
    frame.target = {gpu.device.create_view(texture), width, height};
    auto encoder = gpu.renderer.encode_frame(gpu.device, gpu.queue, frame);
    const std::uint32_t row_bytes = readback_row_bytes(width);
    // Widened before the multiply, so a large picture's byte count cannot wrap at 32 bits.
    const std::uint64_t size = std::uint64_t{row_bytes} * height;
    auto buffer = gpu.device.create_buffer(
        {"spot shot", size, gpu::buffer_usage::COPY_DST | gpu::buffer_usage::MAP_READ});
    encoder->copy_texture_to_buffer(texture, buffer, 0, row_bytes, height);
    submit_commands(gpu.queue, encoder->finish());
    // The buffer is moved away here, so this has to stay after the copy that names it and the
    // submit.
    request_screenshot_readback(gpu.device, {path, std::move(buffer), size, width, height, row_bytes,
                                             is_bgra(gpu.format)});
}

}  // namespace gw::render
