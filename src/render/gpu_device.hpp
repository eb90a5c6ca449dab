// The game's GPU instance and device, the one-line description of the
// adapter for the reports, the handler of errors nobody captured, the depth
// target and the two queue submissions.
//
// Without a window there is no surface here (the window's half comes with the
// game window). The instance choice still runs: on a Vulkan adapter the game
// runs without the validation of indirect draws when an instance made for
// Vulkan alone finds the very same adapter; GW_INDIRECT_VALIDATION (any value)
// keeps it on.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "platform/gpu.hpp"

namespace gw::render {

namespace gpu = gw::platform::gpu;

// The back-end the program draws with: Vulkan.
gpu::InstanceMaker default_instance_maker();

// What `probe_adapter` keeps of an adapter.
struct AdapterIdentity {
    std::string name;
    std::uint32_t vendor = 0;
    gpu::Backend backend = gpu::Backend::Noop;
    std::uint32_t device = 0;
};

// Both Vulkan, and name (byte for byte), vendor and device equal.
bool same_adapter(const AdapterIdentity& a, const AdapterIdentity& b);

// The instance options of the default choice (every back-end, indirect draws
// validated) and of the Vulkan-only one (nothing validated).
gpu::InstanceOptions default_instance_options();
gpu::InstanceOptions vulkan_only_instance_options();

// The requests are synchronous in this interface, so the blocking waits are plain calls.
std::expected<std::shared_ptr<gpu::Adapter>, gpu::Error> block_on_request_adapter(gpu::Instance& instance);
std::expected<std::unique_ptr<gpu::Device>, gpu::Error> block_on_request_device(gpu::Adapter& adapter,
                                                                             const gpu::DeviceRequest& request);

// An instance with the default options (no window, so no surface).
std::expected<std::unique_ptr<gpu::Instance>, gpu::Error> create_instance_and_surface(const gpu::InstanceMaker& make);
// The adapter the instance grants, or none on any error.
std::optional<AdapterIdentity> probe_adapter(gpu::Instance& instance);
// The instance the game draws with (see the note at the top).
std::expected<std::unique_ptr<gpu::Instance>, gpu::Error> create_gpu_surface(const gpu::InstanceMaker& make);

struct GpuDevice {
    std::shared_ptr<gpu::Adapter> adapter;
    std::unique_ptr<gpu::Device> device;  // its queue is device->queue()
};

// The adapter's own limits and, of its features, binding arrays, first
// instances in indirect draws and multi-draws, each where it is offered.
gpu::DeviceRequest device_request_for(const gpu::AdapterInfo& adapter);

// Adapter and device; sets `gpu_description` when it is still empty. The
// API's error comes back without context.
std::expected<GpuDevice, gpu::Error> request_gpu_device(gpu::Instance& instance);

// "<name> (<back-end>; driver <driver> <driver info>)".
std::string adapter_description(const gpu::AdapterInfo& adapter);
// The description of the first adapter a device was made on in this process;
// empty before. Safe from any thread.
std::string gpu_description();

// Writes "GPU error: <message>" and a line feed to the standard error stream.
void on_gpu_error(const gpu::Error& error);

// A depth32float render target of the given size; only its view is kept.
std::shared_ptr<gpu::TextureView> create_depth_target(gpu::Device& device, std::uint32_t width, std::uint32_t height);

// Submits one finished command buffer without waiting; returns its index.
// (Waiting for it as well is `submit_commands` followed by `Device::poll(true)`.)
std::uint64_t submit_commands(gpu::Queue& queue, const std::shared_ptr<gpu::CommandBuffer>& commands);
// An empty submission, which sends the queue's pending writes.
std::uint64_t submit_nothing(gpu::Queue& queue);

}  // namespace gw::render
