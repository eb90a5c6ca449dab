// The game's GPU instance and device, the one-line description of the
// adapter for the reports, the handler of errors nobody captured, the depth
// target and the two queue submissions.
//
// With a window the instance comes with the window's surface, and adapters
// are asked to present to it; without one (the off-screen shot) there is no
// surface. Either way the instance choice runs: on a Vulkan adapter the game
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
#include "platform/window.hpp"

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

// An instance and, when a window is given, its surface. The surface is
// released before its instance.
struct GpuSurface {
    std::unique_ptr<gpu::Instance> instance;
    std::unique_ptr<gpu::Surface> surface;
    GpuSurface() = default;
    GpuSurface(std::unique_ptr<gpu::Instance> i, std::unique_ptr<gpu::Surface> s)
        : instance(std::move(i)), surface(std::move(s)) {}
    GpuSurface(GpuSurface&&) = default;
    GpuSurface& operator=(GpuSurface&& o) noexcept {
        surface = std::move(o.surface);
        instance = std::move(o.instance);
        return *this;
    }
    ~GpuSurface() { surface.reset(); }
};

// An instance with the default options (no window, so no surface).
std::expected<std::unique_ptr<gpu::Instance>, gpu::Error> create_instance_and_surface(const gpu::InstanceMaker& make);
// An instance with the default options and the window's surface; when the
// instance cannot make the surface, the process stops with "create surface"
// and the API's error. An instance that cannot be made is returned as the error.
std::expected<GpuSurface, gpu::Error> create_instance_and_surface(const gpu::InstanceMaker& make,
                                                                  const std::shared_ptr<platform::Window>& window);
// The adapter the instance grants (one that presents to `surface` when
// given), or none on any error.
std::optional<AdapterIdentity> probe_adapter(gpu::Instance& instance, const gpu::Surface* surface = nullptr);
// The instance the game draws with (see the note at the top).
std::expected<std::unique_ptr<gpu::Instance>, gpu::Error> create_gpu_surface(const gpu::InstanceMaker& make);
// The same choice with the window's surface; a Vulkan-only instance that
// cannot make the surface quietly gives way to a new default one.
std::expected<GpuSurface, gpu::Error> create_gpu_surface(const gpu::InstanceMaker& make,
                                                         const std::shared_ptr<platform::Window>& window);

struct GpuDevice {
    std::shared_ptr<gpu::Adapter> adapter;
    std::unique_ptr<gpu::Device> device;  // its queue is device->queue()
};

// The adapter's own limits and, of its features, binding arrays, first
// instances in indirect draws and multi-draws, each where it is offered.
gpu::DeviceRequest device_request_for(const gpu::AdapterInfo& adapter);

// Adapter and device; once both are granted, sets `gpu_description` when it
// is still empty. The
// API's error comes back without context.
std::expected<GpuDevice, gpu::Error> request_gpu_device(gpu::Instance& instance, const gpu::Surface* surface = nullptr);

// "<name> (<back-end>; driver <driver> <driver info>)".
std::string adapter_description(const gpu::AdapterInfo& adapter);
// The description of the first adapter a device was made on in this process;
// empty before. Safe from any thread, and never waits.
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
