// A device on Mesa's software Vulkan (lavapipe), headless, for the tests that
// draw real pictures. CTest points the loader at lavapipe's ICD and turns the
// validation layer on; a machine without the ICD skips those tests.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu.hpp"

namespace gw::test {

namespace gpu = gw::platform::gpu;

// Why no lavapipe device can be made here, or none when one can.
std::optional<std::string> lavapipe_missing();

// Every error the device reports, printed as the game prints them ("GPU
// error: " lines) and kept, so a test can fail on any.
// CTest fails any test whose output holds such a line; a test that provokes
// an error on purpose turns `print` off and checks `take()` itself.
struct GpuErrors {
    std::mutex mutex;
    std::vector<std::string> lines;
    bool print = true;
    std::vector<std::string> take();
};

// A sink that prints and keeps each error in `errors`.
gpu::ErrorSink error_sink(std::shared_ptr<GpuErrors> errors);

struct LavapipeDevice {
    std::unique_ptr<gpu::Instance> instance;
    std::shared_ptr<gpu::Adapter> adapter;
    std::unique_ptr<gpu::Device> device;
    std::shared_ptr<GpuErrors> errors = std::make_shared<GpuErrors>();
};

// Makes the device with every feature of the renderer's set that lavapipe
// offers (or none of them), and sets `error_sink(errors)` on it unless told
// not to. Fails the calling test when it cannot.
std::optional<LavapipeDevice> open_lavapipe(bool with_features = true, bool with_sink = true);

// A colour target (RGBA8, render target and copy source) and a depth target.
struct Targets {
    std::shared_ptr<gpu::Texture> colour;
    std::shared_ptr<gpu::TextureView> colour_view;
    std::shared_ptr<gpu::TextureView> depth_view;
};
Targets make_targets(gpu::Device& device, std::uint32_t width, std::uint32_t height);

// Copies the texture into a buffer with rows padded to 256 bytes, submits
// `commands` first when given, waits, and returns the RGBA rows packed.
std::vector<std::uint8_t> read_back(gpu::Device& device, const std::shared_ptr<gpu::Texture>& texture,
                                    std::unique_ptr<gpu::CommandEncoder> encoder);

}  // namespace gw::test
