/*
 * Opens a device on lavapipe for a test, gives it targets to draw into and brings the pixels back
 * to memory. A test asks `lavapipe_missing` first and skips on a reason, then calls
 * `open_lavapipe`, draws into `make_targets` and hands its encoder to `read_back`. Errors reported
 * by the device reach the shared `GpuErrors` through the sink, under its mutex, and wait there for
 * `take`.
 */
#include "support/render/lavapipe.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/vulkan/vulkan_gpu.hpp"
#include "support/render/driver_kept.hpp"

namespace gw::test {

std::vector<std::string> GpuErrors::take() {
    std::lock_guard lock(mutex);
    // The list is left empty, so a second call returns only errors that came in since.
    return std::exchange(lines, {});
}

gpu::ErrorSink error_sink(std::shared_ptr<GpuErrors> errors) {
    // The sink holds its own share of `errors`, so the list lives as long as the sink does, even
    // after the test drops its share.
    return [errors = std::move(errors)](const gpu::Error& e) {
        std::lock_guard lock(errors->mutex);
        if (errors->print)
            std::fprintf(stderr, "GPU error: %s\n", e.message.c_str());
        errors->lines.push_back(e.message);
    };
}

std::optional<std::string> lavapipe_missing() {
    const char* files = std::getenv("VK_DRIVER_FILES");
    if (!files || !*files)
        return "VK_DRIVER_FILES is not set (CTest sets it to Mesa's lavapipe ICD)";
    std::error_code ec;
    // With `ec` a failed lookup does not throw and counts as a missing ICD.
    if (!std::filesystem::exists(files, ec))
        return std::string("no lavapipe ICD at ") + files + " (install mesa-vulkan-drivers)";
    keep_driver_loaded();
    return std::nullopt;
}

std::optional<LavapipeDevice> open_lavapipe(bool with_features, bool with_sink) {
    keep_driver_loaded();
    LavapipeDevice out;
    auto instance = gpu::create_vulkan_instance({.vulkan_only = true, .validate_indirect = true, .extensions = {}});
    if (!instance) {
        ADD_FAILURE() << "Vulkan instance: " << instance.error().message;
        return std::nullopt;
    }
    // The members are declared instance, adapter, device, so they are destroyed the other way
    // round, the device before what it came from.
    out.instance = std::move(*instance);
    auto adapter = out.instance->request_adapter();
    if (!adapter) {
        ADD_FAILURE() << "adapter: " << adapter.error().message;
        return std::nullopt;
    }
    out.adapter = *adapter;
    const gpu::AdapterInfo& info = out.adapter->info();
    gpu::DeviceRequest request;
    // The mask keeps the first three features where the adapter has them and always leaves the
    // fourth off.
    if (with_features)
        request.features = info.features & gpu::Features{true, true, true, false};
    request.limits = info.limits;
    auto device = out.adapter->request_device(request);
    if (!device) {
        ADD_FAILURE() << "device: " << device.error().message;
        return std::nullopt;
    }
    out.device = std::move(*device);
    if (with_sink)
        out.device->set_error_sink(error_sink(out.errors));
    return out;
}

Targets make_targets(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
    Targets t;
    t.colour = device.create_texture({"colour", width, height, gpu::TextureFormat::Rgba8Unorm,
                                      gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC});
    t.colour_view = device.create_view(t.colour);
    auto depth = device.create_texture(
        {"depth", width, height, gpu::TextureFormat::Depth32Float, gpu::texture_usage::RENDER_ATTACHMENT});
    t.depth_view = device.create_view(depth);
    return t;
}

std::vector<std::uint8_t> read_back(gpu::Device& device, const std::shared_ptr<gpu::Texture>& texture,
                                    std::unique_ptr<gpu::CommandEncoder> encoder) {
    const std::uint32_t row = texture->width * 4;
    // Rounds the row up to a multiple of 256: a width of 100 gives 400 bytes and a pitch of 512.
    const std::uint32_t pitch = (row + 255) / 256 * 256;
    auto buffer = device.create_buffer({"read-back", std::uint64_t{pitch} * texture->height,
                                        gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
    if (!encoder)
        encoder = device.create_command_encoder();
    // The copy goes after whatever the caller recorded, so a single submission draws first and
    // copies second.
    encoder->copy_texture_to_buffer(texture, buffer, 0, pitch, texture->height);
    device.queue().submit(encoder->finish());
    std::vector<std::uint8_t> out;
    // The callback fills `out` by reference, so the waiting `poll` below has to come before the
    // return. If mapping fails, the test is marked failed and the result stays empty.
    device.map_read(buffer, 0, buffer->size, [&](std::expected<std::span<const std::uint8_t>, gpu::Error> bytes) {
        if (!bytes) {
            ADD_FAILURE() << "map: " << bytes.error().message;
            return;
        }
        for (std::uint32_t y = 0; y < texture->height; ++y) {
            // Only the first `row` bytes of each line are taken, which drops the padding.
            auto line = bytes->subspan(std::size_t{y} * pitch, row);
            out.insert(out.end(), line.begin(), line.end());
        }
    });
    if (auto polled = device.poll(true); !polled)
        ADD_FAILURE() << "poll: " << polled.error().message;
    return out;
}

}  // namespace gw::test

// Weak, so a test program with its own, longer list keeps that one.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    // Each line is a pattern that LeakSanitizer looks for in the frames of a leak, module names
    // included.
    return "leak:libvulkan_lvp.so\nleak:libLLVM\n";
}
