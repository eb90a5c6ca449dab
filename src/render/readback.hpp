// Saving a picture the GPU has drawn without stalling the frame: the picture
// is copied into a buffer of its own, the buffer's mapping is asked for, and
// when the device grants it (inside a later `Device::poll`) the bytes are
// copied out and a writer thread encodes and writes the PNG file.
//
// Writer threads are kept in a process-wide list so that leaving the window
// loop (or a short run that exits right after a request) can join them and
// lose no file; the order in which they finish stays free.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "platform/gpu.hpp"

namespace gw::render {

namespace gpu = gw::platform::gpu;

// 4 × width rounded up to a multiple of 256, the row alignment of
// texture-to-buffer copies.
std::uint32_t readback_row_bytes(std::uint32_t width);

// bgra8unorm and its sRGB twin hold blue, green, red, alpha.
bool is_bgra(gpu::TextureFormat format);

struct ScreenshotCapture {
    std::filesystem::path path;
    std::shared_ptr<gpu::Buffer> buffer;  // map-read and copy-destination, filled and submitted
    std::uint64_t size = 0;               // row_bytes × height
    std::uint32_t width = 0, height = 0;
    std::uint32_t row_bytes = 0;
    bool bgra = false;
};

// Asks for the capture's range to be mapped and returns at once; the outcome
// goes to `screenshot_mapped`. A buffer whose mapping is already active or
// pending fails at once.
void request_screenshot_readback(gpu::Device& device, ScreenshotCapture capture);

// The mapping's outcome: on failure "screenshot: map failed for <path>";
// on success exactly `size` bytes are copied and handed to a writer thread.
void screenshot_mapped(ScreenshotCapture capture, std::expected<std::span<const std::uint8_t>, gpu::Error> outcome);

// The off-screen shots' mapping: the callback does nothing on success and
// stops the process with "map screenshot buffer: <error>" on failure. The
// caller waits on the device for it.
void request_buffer_map(gpu::Device& device, const std::shared_ptr<gpu::Buffer>& buffer, std::uint64_t size);

// One picture to save, moved whole into its writer thread: `height` rows of
// `stride` bytes (at least `width` × 4, 4 bytes a pixel) in the surface's
// channel order.
struct ScreenshotJob {
    std::vector<std::uint8_t> pixels;
    std::filesystem::path path;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t stride = 0;
    bool bgra = false;  // blue, green, red, alpha
};

// The writer thread's body: packs the rows, swaps red and blue when `bgra`,
// makes every alpha 255, writes the PNG over any file at the path and prints
// "wrote <path>" or "screenshot: <error>" to standard error as one line.
void write_screenshot(ScreenshotJob job);

// Waits for every writer thread started so far.
void join_screenshot_writers();

}  // namespace gw::render
