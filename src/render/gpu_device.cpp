/*
 * Makes the GPU instance, optionally with a window surface, and then the adapter and device that
 * rendering runs on. The instance is picked by trial: a default one is made and probed, and on
 * Vulkan it is torn down in favour of a Vulkan-only one, which stays if its probe finds the same
 * adapter. Otherwise a fresh default instance is made, so a start can create up to three.
 * Request_gpu_device then works on the chosen instance and publishes the adapter's description,
 * the one piece of state shared across the process.
 */
#include "render/gpu_device.hpp"

#include <cstdio>
#include <atomic>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/switches.hpp"
#include "platform/vulkan/vulkan_gpu.hpp"

namespace gw::render {

namespace {

// The process-wide description of the adapter: set at most once, the first
// device wins.
// Published once and never freed, so that a reader on any thread (a failing
// one writing its crash report among them) takes it without a lock.
std::atomic<const std::string*> description{nullptr};

// The first load spares building a string once one is published. If two threads get past it
// together, the exchange lets one pointer in and the loser deletes its own copy. The release half
// of the exchange pairs with the acquire loads, so a reader that sees the pointer also sees the
// finished text.
void describe_once(const gpu::AdapterInfo& info) {
    if (description.load(std::memory_order_acquire)) return;
    const std::string* fresh = new std::string(adapter_description(info));
    const std::string* none = nullptr;
    if (!description.compare_exchange_strong(none, fresh, std::memory_order_acq_rel)) delete fresh;
}

// The values are positional and must follow the field order of AdapterIdentity.
AdapterIdentity identity_of(const gpu::AdapterInfo& info) { return {info.name, info.vendor, info.backend, info.device}; }

}  // namespace

gpu::InstanceMaker default_instance_maker() {
    return [](const gpu::InstanceOptions& options) { return gpu::create_vulkan_instance(options); };
}

bool same_adapter(const AdapterIdentity& a, const AdapterIdentity& b) {
    // The back-end test comes on top of equality: two default identities, both Noop, do not match
    // although all their fields are equal.
    return a.backend == gpu::Backend::Vulkan && b.backend == gpu::Backend::Vulkan && a.name == b.name &&
           a.vendor == b.vendor && a.device == b.device;
}

gpu::InstanceOptions default_instance_options() {
    return {.vulkan_only = false, .validate_indirect = true, .extensions = {}};
}
gpu::InstanceOptions vulkan_only_instance_options() {
    return {.vulkan_only = true, .validate_indirect = false, .extensions = {}};
}

std::expected<std::shared_ptr<gpu::Adapter>, gpu::Error> block_on_request_adapter(gpu::Instance& instance) {
    return instance.request_adapter();
}

std::expected<std::unique_ptr<gpu::Device>, gpu::Error> block_on_request_device(gpu::Adapter& adapter,
                                                                             const gpu::DeviceRequest& request) {
    return adapter.request_device(request);
}

std::expected<std::unique_ptr<gpu::Instance>, gpu::Error> create_instance_and_surface(const gpu::InstanceMaker& make) {
    return make(default_instance_options());
}

// The identity owns a copy of the name, so it stays usable after the adapter and its instance are
// gone. The callers depend on that when they compare it with a later instance's adapter.
std::optional<AdapterIdentity> probe_adapter(gpu::Instance& instance, const gpu::Surface* surface) {
    auto adapter = instance.request_adapter(surface);
    if (!adapter)
        return std::nullopt;
    return identity_of((*adapter)->info());
}

std::expected<std::unique_ptr<gpu::Instance>, gpu::Error> create_gpu_surface(const gpu::InstanceMaker& make) {
    auto first = create_instance_and_surface(make);
    if (!first || switch_present("GW_INDIRECT_VALIDATION"))
        return first;
    // A failed probe drops its error and keeps the first instance; request_gpu_device asks for an
    // adapter again and returns the error from there.
    const std::optional<AdapterIdentity> a = probe_adapter(**first);
    if (!a || a->backend != gpu::Backend::Vulkan)
        return first;
    // The first instance is destroyed before the second is made, so the two never exist together.
    // From here on first holds a null pointer and must not be returned, which is why each fallback
    // below makes a new default instance.
    first->reset();
    auto second = make(vulkan_only_instance_options());
    if (!second)
        return create_instance_and_surface(make);
    const std::optional<AdapterIdentity> b = probe_adapter(**second);
    if (b && same_adapter(*a, *b))
        return second;
    second->reset();
    return create_instance_and_surface(make);
}

std::expected<GpuSurface, gpu::Error> create_instance_and_surface(const gpu::InstanceMaker& make,
                                                                  const std::shared_ptr<platform::Window>& window) {
    gpu::InstanceOptions options = default_instance_options();
    // The extensions a window surface needs have to be enabled when the instance is created, so
    // they are asked of the window beforehand.
    options.extensions = window->vulkan_instance_extensions();
    auto instance = make(options);
    if (!instance) return std::unexpected(instance.error());
    auto surface = (*instance)->create_surface(window);
    if (!surface) fatal_error("create surface", surface.error().message);
    return GpuSurface{std::move(*instance), std::move(*surface)};
}

std::expected<GpuSurface, gpu::Error> create_gpu_surface(const gpu::InstanceMaker& make,
                                                         const std::shared_ptr<platform::Window>& window) {
    auto first = create_instance_and_surface(make, window);
    if (!first || switch_present("GW_INDIRECT_VALIDATION")) return first;
    // The probe passes the surface, so the adapter compared is one that can present to this
    // window. The second probe uses the second instance's own surface for the same reason.
    const std::optional<AdapterIdentity> a = probe_adapter(*first->instance, first->surface.get());
    if (!a || a->backend != gpu::Backend::Vulkan) return first;
    *first = GpuSurface{};
    gpu::InstanceOptions options = vulkan_only_instance_options();
    options.extensions = window->vulkan_instance_extensions();
    auto second_instance = make(options);
    if (!second_instance) return create_instance_and_surface(make, window);
    auto second_surface = (*second_instance)->create_surface(window);
    if (!second_surface) {
        // The instance without a surface is released before the default one is made again. In that
        // last attempt a surface failure is fatal, unlike here.
        second_instance->reset();
        return create_instance_and_surface(make, window);
    }
    GpuSurface second{std::move(*second_instance), std::move(*second_surface)};
    const std::optional<AdapterIdentity> b = probe_adapter(*second.instance, second.surface.get());
    if (b && same_adapter(*a, *b)) return second;
    // Assigning an empty pair releases the surface first and then the instance, through the order
    // in GpuSurface's move assignment.
    second = GpuSurface{};
    return create_instance_and_surface(make, window);
}

gpu::DeviceRequest device_request_for(const gpu::AdapterInfo& adapter) {
    // The mask keeps what is both offered and wanted: an adapter with binding arrays and
    // timestamps but no indirect features is asked for binding arrays alone. A missing feature
    // thus does not make the request ask for something the adapter lacks.
    const gpu::Features wanted{.binding_arrays = true,
                               .indirect_first_instance = true,
                               .multi_draw_indirect = true,
                               .timestamps = false};
    return {adapter.features & wanted, adapter.limits};
}

std::expected<GpuDevice, gpu::Error> request_gpu_device(gpu::Instance& instance, const gpu::Surface* surface) {
    auto adapter = instance.request_adapter(surface);
    if (!adapter)
        return std::unexpected(adapter.error());
    const gpu::AdapterInfo& info = (*adapter)->info();
    auto device = block_on_request_device(**adapter, device_request_for(info));
    if (!device)
        return std::unexpected(device.error());
    // Recorded only after the device exists, so an adapter whose device request failed does not
    // take the single description slot.
    describe_once(info);
    return GpuDevice{std::move(*adapter), std::move(*device)};
}

std::string adapter_description(const gpu::AdapterInfo& adapter) {
    return fmt::format("{} ({}; driver {} {})", adapter.name, gpu::backend_name(adapter.backend), adapter.driver,
                       adapter.driver_info);
}

std::string gpu_description() {
    const std::string* text = description.load(std::memory_order_acquire);
    return text ? *text : std::string{};
}

void on_gpu_error(const gpu::Error& error) {
    // The line is assembled first and written in one call, so that other output to stderr is less
    // likely to land in the middle of it. The explicit length also carries any zero bytes in the
    // message.
    const std::string line = "GPU error: " + error.message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

std::shared_ptr<gpu::TextureView> create_depth_target(gpu::Device& device, std::uint32_t width, std::uint32_t height) {
    // Attachment is the sole usage requested, so a pass that samples this depth would need another
    // usage flag here.
    auto texture = device.create_texture(
        {"", width, height, gpu::TextureFormat::Depth32Float, gpu::texture_usage::RENDER_ATTACHMENT});
    return device.create_view(texture);
}

std::uint64_t submit_commands(gpu::Queue& queue, const std::shared_ptr<gpu::CommandBuffer>& commands) {
    return queue.submit(commands);
}

std::uint64_t submit_nothing(gpu::Queue& queue) { return queue.submit_nothing(); }

}  // namespace gw::render
