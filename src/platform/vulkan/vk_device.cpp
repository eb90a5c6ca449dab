// The Vulkan instance, its adapters, the device with its queue, and the
// objects made from the device.
#include <algorithm>
#include <cstring>
#include <deque>
#include <stdexcept>

#include <fmt/core.h>

#include "platform/vulkan/vk_objects.hpp"
#include "platform/vulkan/vulkan_gpu.hpp"

namespace gw::platform::gpu {

namespace vk {

// The messenger goes first because it belongs to the instance. Its destroy function comes from an
// extension, so it is looked up by name and the call is skipped when the lookup finds none.
InstanceCore::~InstanceCore() {
    if (messenger != VK_NULL_HANDLE) {
        auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(instance, "vkDestroyDebugUtilsMessengerEXT"));
        if (destroy)
            destroy(instance, messenger, nullptr);
    }
    if (instance != VK_NULL_HANDLE)
        vkDestroyInstance(instance, nullptr);
}

DeviceCore::~DeviceCore() {
    // The device is still null when vkCreateDevice failed in request_device, which drops the
    // half-made core.
    if (device != VK_NULL_HANDLE)
        vkDestroyDevice(device, nullptr);
}

// Reports to the error sink and then throws, so it does not return: code after a call to it may
// rely on the Vulkan call having worked.
void DeviceCore::fail(const std::string& what, VkResult result) const {
    const std::string message = fmt::format("{} failed (VkResult {})", what, static_cast<int>(result));
    report(message);
    throw std::runtime_error(message);
}

std::uint32_t DeviceCore::memory_type(std::uint32_t allowed, VkMemoryPropertyFlags wanted,
                                      VkMemoryPropertyFlags preferred) const {
    // The first round asks for the wanted and the preferred flags together, the second for the
    // wanted ones alone; within a round the lowest index wins. Bit i of `allowed` stands for
    // memory type i, so 0b110 rules out type 0. A readback buffer thus gets cached memory where it
    // exists and plain host-visible memory otherwise.
    for (int pass = 0; pass < 2; ++pass) {
        const VkMemoryPropertyFlags need = pass == 0 ? wanted | preferred : wanted;
        for (std::uint32_t i = 0; i < memory.memoryTypeCount; ++i)
            if ((allowed & (1u << i)) && (memory.memoryTypes[i].propertyFlags & need) == need)
                return i;
    }
    report("no memory type fits the resource");
    throw std::runtime_error("no memory type fits the resource");
}

VkBufferObject::~VkBufferObject() {
    // mapped is set only after vkMapMemory succeeded, so a buffer whose creation failed halfway
    // skips this. The destroy and free calls below accept the null handles such a buffer may still
    // have.
    if (mapped)
        vkUnmapMemory(core->device, memory);
    vkDestroyBuffer(core->device, buffer, nullptr);
    vkFreeMemory(core->device, memory, nullptr);
}
VkTextureObject::~VkTextureObject() {
    // An image that is not owned belongs to someone else, who destroys it along with its memory.
    if (!owned) return;
    vkDestroyImage(core->device, image, nullptr);
    vkFreeMemory(core->device, memory, nullptr);
}
VkViewObject::~VkViewObject() { vkDestroyImageView(core->device, view, nullptr); }
VkSamplerObject::~VkSamplerObject() { vkDestroySampler(core->device, sampler, nullptr); }
VkShaderObject::~VkShaderObject() { vkDestroyShaderModule(core->device, module, nullptr); }
VkLayoutObject::~VkLayoutObject() { vkDestroyDescriptorSetLayout(core->device, layout, nullptr); }
// The descriptor set is not freed on its own: destroying the pool, which serves this one set,
// frees it too.
VkBindGroupObject::~VkBindGroupObject() { vkDestroyDescriptorPool(core->device, pool, nullptr); }
VkPipelineLayoutObject::~VkPipelineLayoutObject() { vkDestroyPipelineLayout(core->device, layout, nullptr); }
VkPipelineObject::~VkPipelineObject() { vkDestroyPipeline(core->device, pipeline, nullptr); }
VkCommandsObject::~VkCommandsObject() {
    // The steps destroy what the commands used, such as framebuffers, so this object must live
    // until the GPU has finished with them. The device sees to that by holding it in the in-flight
    // entry of its submission.
    for (auto& step : release)
        step();
    if (commands != VK_NULL_HANDLE)
        vkFreeCommandBuffers(core->device, pool, 1, &commands);
}

// The body destroys its handles through core, which as a member is still alive here. Command
// records hold this object as their owner, so the pool outlives the command buffers taken from it.
DeviceShared::~DeviceShared() {
    passes.reset();
    if (timestamps != VK_NULL_HANDLE)
        vkDestroyQueryPool(core->device, timestamps, nullptr);
    vkDestroyCommandPool(core->device, pool, nullptr);
}

VkFormat vk_format(TextureFormat format) {
    switch (format) {
    case TextureFormat::Rgba8Unorm: return VK_FORMAT_R8G8B8A8_UNORM;
    case TextureFormat::Bgra8Unorm: return VK_FORMAT_B8G8R8A8_UNORM;
    case TextureFormat::Depth32Float: return VK_FORMAT_D32_SFLOAT;
    case TextureFormat::Rgba8UnormSrgb: return VK_FORMAT_R8G8B8A8_SRGB;
    case TextureFormat::Bgra8UnormSrgb: return VK_FORMAT_B8G8R8A8_SRGB;
    case TextureFormat::Rgba16Float: return VK_FORMAT_R16G16B16A16_SFLOAT;
    // Vulkan names the parts of a packed format from the highest bit down, so red sits in the
    // lowest ten bits and alpha in the top two.
    case TextureFormat::Rgb10a2Unorm: return VK_FORMAT_A2B10G10R10_UNORM_PACK32;
    case TextureFormat::Bc1RgbaUnorm: return VK_FORMAT_BC1_RGBA_UNORM_BLOCK;
    case TextureFormat::Bc1RgbaUnormSrgb: return VK_FORMAT_BC1_RGBA_SRGB_BLOCK;
    case TextureFormat::Bc2RgbaUnorm: return VK_FORMAT_BC2_UNORM_BLOCK;
    case TextureFormat::Bc2RgbaUnormSrgb: return VK_FORMAT_BC2_SRGB_BLOCK;
    case TextureFormat::Bc3RgbaUnorm: return VK_FORMAT_BC3_UNORM_BLOCK;
    case TextureFormat::Bc3RgbaUnormSrgb: return VK_FORMAT_BC3_SRGB_BLOCK;
    case TextureFormat::Bc7RgbaUnorm: return VK_FORMAT_BC7_UNORM_BLOCK;
    case TextureFormat::Bc7RgbaUnormSrgb: return VK_FORMAT_BC7_SRGB_BLOCK;
    }
    // Reached only by a value outside the enumerators above. A new enumerator without a case would
    // end here too and pass as Rgba8Unorm.
    return VK_FORMAT_R8G8B8A8_UNORM;
}

std::optional<TextureFormat> texture_format(VkFormat format) {
    // The reverse of vk_format by trying each enumerator in turn. It relies on the values running
    // without gaps from 0 to Bc7RgbaUnormSrgb, so a format added after that one needs the bound
    // moved. A Vulkan format with no counterpart gives none.
    for (int i = 0; i <= static_cast<int>(TextureFormat::Bc7RgbaUnormSrgb); ++i)
        if (vk_format(static_cast<TextureFormat>(i)) == format) return static_cast<TextureFormat>(i);
    return std::nullopt;
}

RenderPassCache::~RenderPassCache() {
    for (auto& [key, pass] : passes_)
        vkDestroyRenderPass(core_->device, pass, nullptr);
}

// Gives one render pass for each combination of the four arguments, made on first use and kept
// until the cache is destroyed, so callers do not own the handle. The lock covers both the lookup
// and the creation, so two threads asking at once cannot make the same pass twice.
VkRenderPass RenderPassCache::get(TextureFormat colour, bool depth, bool store_depth, VkImageLayout colour_final) {
    std::lock_guard lock(mutex_);
    const auto key = std::make_tuple(static_cast<int>(colour), depth, store_depth, static_cast<int>(colour_final));
    if (auto found = passes_.find(key); found != passes_.end())
        return found->second;
    VkAttachmentDescription attachments[2]{};
    attachments[0].format = vk_format(colour);
    attachments[0].samples = VK_SAMPLE_COUNT_1_BIT;
    attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    // Every pass clears, so what the target held before does not matter.
    attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    attachments[0].finalLayout = colour_final;
    // The depth attachment starts as a copy of the colour one, taking over its sample count, clear
    // and undefined initial layout; only what differs is set below.
    attachments[1] = attachments[0];
    attachments[1].format = VK_FORMAT_D32_SFLOAT;
    // Depth that nobody reads after the pass need not be written back to memory, which saves
    // bandwidth on some GPUs.
    attachments[1].storeOp = store_depth ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
    attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
    VkAttachmentReference colour_ref{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
    VkAttachmentReference depth_ref{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
    VkSubpassDescription subpass{};
    subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
    subpass.colorAttachmentCount = 1;
    subpass.pColorAttachments = &colour_ref;
    subpass.pDepthStencilAttachment = depth ? &depth_ref : nullptr;
    VkRenderPassCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO;
    // With one attachment the second description is ignored, and the subpass above has no depth
    // reference.
    info.attachmentCount = depth ? 2 : 1;
    info.pAttachments = attachments;
    info.subpassCount = 1;
    info.pSubpasses = &subpass;
    VkRenderPass pass = VK_NULL_HANDLE;
    if (VkResult r = vkCreateRenderPass(core_->device, &info, nullptr, &pass); r != VK_SUCCESS)
        core_->fail("vkCreateRenderPass", r);
    passes_.emplace(key, pass);
    return pass;
}

// Waits for all earlier commands on the queue and makes their writes visible to all later ones. It
// is broad on purpose of simplicity in use: callers need not say which resources or stages are
// involved. It changes no image layout; image_barrier does that.
void full_barrier(VkCommandBuffer commands) {
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

// Moves an image between layouts and orders all access to it around the move. `from` must be the
// layout the image is really in, or UNDEFINED when its contents may be lost. The range covers one
// mip level and one layer, which is all that create_texture makes.
void image_barrier(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                   VkImageLayout to) {
    VkImageMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.oldLayout = from;
    barrier.newLayout = to;
    // The ignored families mean that the image stays with its queue family and only the layout
    // changes.
    barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    barrier.image = image;
    barrier.subresourceRange = {aspect, 0, 1, 0, 1};
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &barrier);
}

}  // namespace vk

namespace {

using namespace vk;

VKAPI_ATTR VkBool32 VKAPI_CALL on_validation_message(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                     VkDebugUtilsMessageTypeFlagsEXT,
                                                     const VkDebugUtilsMessengerCallbackDataEXT* data, void* user) {
    // Warnings are delivered as well, since the messenger asks for them, but only errors reach the
    // sink. `user` is the instance's SinkSlot, set in create_vulkan_instance.
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
        static_cast<SinkSlot*>(user)->report(data && data->pMessage ? data->pMessage : "validation error");
    // False lets the Vulkan call that raised the message go on; true would make it fail.
    return VK_FALSE;
}

// Asks twice, first for the count and then for the entries. A null layer asks about the Vulkan
// implementation itself; a named layer that is not installed makes the first call fail, which
// counts as not offered.
bool has_extension(const char* layer, const char* name) {
    std::uint32_t count = 0;
    if (vkEnumerateInstanceExtensionProperties(layer, &count, nullptr) != VK_SUCCESS)
        return false;
    std::vector<VkExtensionProperties> found(count);
    vkEnumerateInstanceExtensionProperties(layer, &count, found.data());
    return std::any_of(found.begin(), found.end(),
                       [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// What one physical device offers, read the same way for the adapter list and
// for the device made from it.
struct PhysicalOffer {
    AdapterInfo info;
    // UINT32_MAX stands for no graphics family; offers() drops such devices and request_device
    // refuses them.
    std::uint32_t queue_family = UINT32_MAX;
    VkPhysicalDeviceLimits limits{};
    VkPhysicalDeviceVulkan12Features v12{};
    VkPhysicalDeviceFeatures2 features{};
    std::uint32_t update_after_bind_images = 0;
    int rank = 0;  // the first choice: discrete, integrated, virtual, then the CPU
};

// The same five features that request_device switches on for binding_arrays. The two lists must
// agree, or a device could be asked for a feature its adapter does not have.
bool bindless_offered(const VkPhysicalDeviceVulkan12Features& f) {
    return f.runtimeDescriptorArray && f.descriptorBindingPartiallyBound &&
           f.shaderSampledImageArrayNonUniformIndexing && f.shaderStorageBufferArrayNonUniformIndexing &&
           f.descriptorBindingSampledImageUpdateAfterBind;
}

// Fills an offer from chained queries: the properties call also fills the driver and descriptor
// indexing structures, and the features call fills the Vulkan 1.2 ones. Each structure needs its
// sType set before the call, since the driver tells the links of the chain apart by it.
PhysicalOffer read_offer(VkPhysicalDevice physical) {
    PhysicalOffer offer;
    VkPhysicalDeviceDriverProperties driver{};
    driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
    VkPhysicalDeviceDescriptorIndexingProperties indexing{};
    indexing.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_PROPERTIES;
    driver.pNext = &indexing;
    VkPhysicalDeviceProperties2 properties{};
    properties.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    properties.pNext = &driver;
    vkGetPhysicalDeviceProperties2(physical, &properties);
    offer.v12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    offer.features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    offer.features.pNext = &offer.v12;
    vkGetPhysicalDeviceFeatures2(physical, &offer.features);
    // The chain pointed into this local offer; once the offer is copied or moved the pointer would
    // lead to the old place, so it is cut here.
    offer.features.pNext = nullptr;
    offer.limits = properties.properties.limits;
    offer.update_after_bind_images = indexing.maxPerStageDescriptorUpdateAfterBindSampledImages;

    std::uint32_t families = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &families, nullptr);
    std::vector<VkQueueFamilyProperties> family(families);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &families, family.data());
    std::uint32_t timestamp_bits = 0;
    // The first family with graphics wins, and its timestamp bits are taken with it: the device
    // makes a single queue, from this family.
    for (std::uint32_t i = 0; i < families; ++i)
        if (family[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
            offer.queue_family = i;
            timestamp_bits = family[i].timestampValidBits;
            break;
        }

    AdapterInfo& info = offer.info;
    info.name = properties.properties.deviceName;
    info.vendor = properties.properties.vendorID;
    info.device = properties.properties.deviceID;
    info.backend = Backend::Vulkan;
    info.driver = driver.driverName;
    info.driver_info = driver.driverInfo;
    info.features.binding_arrays = bindless_offered(offer.v12);
    info.features.indirect_first_instance = offer.features.features.drawIndirectFirstInstance;
    info.features.multi_draw_indirect = offer.features.features.multiDrawIndirect;
    // Zero valid bits mean that the queue family cannot write timestamps, whatever the device-wide
    // limit says.
    info.features.timestamps = offer.limits.timestampComputeAndGraphics && timestamp_bits > 0;
    info.limits.max_texture_dimension_2d = offer.limits.maxImageDimension2D;
    // With binding arrays the textures sit in update-after-bind sets, which have a limit of their
    // own. request_device makes the same choice again from the features it grants.
    info.limits.max_binding_array_elements = info.features.binding_arrays
                                                 ? offer.update_after_bind_images
                                                 : offer.limits.maxPerStageDescriptorSampledImages;
    info.limits.max_storage_buffer_binding_size = offer.limits.maxStorageBufferRange;
    switch (properties.properties.deviceType) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: offer.rank = 0; break;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: offer.rank = 1; break;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: offer.rank = 2; break;
    // CPU implementations and devices of unknown type come last, so they are chosen only when
    // nothing else is left.
    default: offer.rank = 3; break;
    }
    return offer;
}

// A read asked for with map_read, waiting for its submission to finish. It holds the buffer so
// that the mapped memory is still there when the callback runs.
struct PendingMap {
    std::shared_ptr<Buffer> buffer;
    std::uint64_t offset = 0, size = 0;
    std::uint64_t after = 0;  // the submission it waits for
    MapCallback callback;
};

// One submission the GPU may still be working on. Dropping the entry lets go of everything in
// `held`, so that must wait for the fence.
struct InFlight {
    std::uint64_t index = 0;
    VkFence fence = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<Object>> held;  // staging buffers, command buffers
};

class VulkanQueue;

// Buffer fills, texture clears and queue writes are recorded into one pending command buffer and
// reach the GPU with the next submit(), ahead of the commands handed to it. Each submission
// becomes an in-flight entry that keeps its objects alive until its fence signals. poll() then
// answers the reads that waited for it, by submission number.
class VulkanDevice final : public Device {
public:
    VulkanDevice(std::shared_ptr<DeviceShared> shared, VkQueue queue, Features features, Limits limits);
    ~VulkanDevice() override;

    const Features& features() const override { return features_; }
    const Limits& limits() const override { return limits_; }
    Queue& queue() override;
    // The sink belongs to the instance, so setting it on one device changes it for the other
    // devices of the same instance too.
    void set_error_sink(ErrorSink sink) override { core().instance->sink->set(std::move(sink)); }

    std::shared_ptr<Buffer> create_buffer(const BufferDesc& desc) override;
    std::shared_ptr<Texture> create_texture(const TextureDesc& desc) override;
    std::shared_ptr<TextureView> create_view(const std::shared_ptr<Texture>& texture) override;
    std::shared_ptr<Sampler> create_sampler(const SamplerDesc& desc) override;
    std::shared_ptr<BindGroupLayout> create_bind_group_layout(std::span<const LayoutEntry> entries) override;
    std::shared_ptr<BindGroup> create_bind_group(const std::shared_ptr<BindGroupLayout>& layout,
                                                 std::span<const BindGroupEntry> entries, std::string label) override;
    std::shared_ptr<PipelineLayout> create_pipeline_layout(
        std::span<const std::shared_ptr<BindGroupLayout>> groups) override;
    std::expected<std::shared_ptr<ShaderModule>, Error> create_shader_module(std::span<const std::uint32_t> spirv,
                                                                             std::string label) override;
    std::expected<std::shared_ptr<RenderPipeline>, Error> create_render_pipeline(const PipelineDesc& desc) override;
    std::unique_ptr<CommandEncoder> create_command_encoder() override { return make_encoder(shared_); }
    void map_read(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset, std::uint64_t size,
                  MapCallback callback) override;
    std::expected<void, Error> poll(bool wait) override;

    // The queue's side.
    void write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset, std::span<const std::uint8_t> bytes);
    void write_texture(const std::shared_ptr<Texture>& texture, std::span<const std::uint8_t> bytes,
                       std::uint32_t bytes_per_row);
    std::uint64_t submit(const std::shared_ptr<CommandBuffer>& commands);
    const std::shared_ptr<DeviceShared>& shared() const { return shared_; }

private:
    DeviceCore& core() const { return *shared_->core; }
    // Counts from 1, so an object made by this device does not get serial 0.
    std::uint64_t next_serial() { return ++serial_; }
    std::shared_ptr<VkBufferObject> make_buffer(std::uint64_t size, VkBufferUsageFlags usage,
                                                VkMemoryPropertyFlags memory, VkMemoryPropertyFlags preferred);
    VkCommandBuffer pending_commands();
    // Where `bytes` now lie in host memory for the pending writes to copy from.
    struct Staged {
        VkBuffer buffer = VK_NULL_HANDLE;
        std::uint64_t offset = 0;
    };
    Staged staging(std::span<const std::uint8_t> bytes);
    void retire(bool wait);

    std::shared_ptr<DeviceShared> shared_;
    VkQueue queue_ = VK_NULL_HANDLE;
    Features features_;
    Limits limits_;
    // The queue refers back to this device, so a caller must not use the reference from queue()
    // after the device is gone.
    std::unique_ptr<VulkanQueue> queue_object_;
    std::uint64_t serial_ = 0;
    std::uint64_t submitted_ = 0;  // index of the last submission
    // Null until something is recorded, and null again after each submit().
    VkCommandBuffer pending_ = VK_NULL_HANDLE;
    // What the pending commands use; submit() moves it into the in-flight entry.
    std::vector<std::shared_ptr<Object>> pending_held_;
    // The staging memory of the pending writes, in chunks: one allocation
    // serves many writes (drivers allow a few thousand allocations at once).
    std::shared_ptr<VkBufferObject> staging_chunk_;
    // Bytes of the current chunk already taken; meaningful only while staging_chunk_ is set.
    std::uint64_t staging_used_ = 0;
    // Oldest submission first. retire() and the count in poll() both rely on that order.
    std::deque<InFlight> in_flight_;
    std::vector<PendingMap> maps_;
};

// A thin front for the device, which holds all the state, so that writes and submissions share one
// pending command buffer.
class VulkanQueue final : public Queue {
public:
    explicit VulkanQueue(VulkanDevice& device) : device_(device) {}
    void write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override {
        device_.write_buffer(buffer, offset, bytes);
    }
    void write_texture(const std::shared_ptr<Texture>& texture, std::span<const std::uint8_t> bytes,
                       std::uint32_t bytes_per_row) override {
        device_.write_texture(texture, bytes, bytes_per_row);
    }
    std::uint64_t submit(const std::shared_ptr<CommandBuffer>& commands) override { return device_.submit(commands); }
    // A null command buffer still sends the pending writes and returns a new submission index, so
    // the writes need not wait for a frame.
    std::uint64_t submit_nothing() override { return device_.submit(nullptr); }

private:
    VulkanDevice& device_;
};

VulkanDevice::VulkanDevice(std::shared_ptr<DeviceShared> shared, VkQueue queue, Features features, Limits limits)
    : shared_(std::move(shared)), queue_(queue), features_(features), limits_(limits),
      queue_object_(std::make_unique<VulkanQueue>(*this)) {}

VulkanDevice::~VulkanDevice() {
    // The GPU must be idle before anything is freed. retire(true) then drops the in-flight
    // entries, and the pending commands, which were not submitted, can be freed directly.
    vkDeviceWaitIdle(core().device);
    retire(true);
    if (pending_ != VK_NULL_HANDLE)
        vkFreeCommandBuffers(core().device, shared_->pool, 1, &pending_);
    // Callbacks of maps never polled for are dropped with the device.
    maps_.clear();
}

Queue& VulkanDevice::queue() { return *queue_object_; }

// Makes a buffer with memory of its own, and maps it for its whole life when host-visible memory
// is asked for. A failing step throws from fail(), and the half-made object then destroys whatever
// it already has.
std::shared_ptr<VkBufferObject> VulkanDevice::make_buffer(std::uint64_t size, VkBufferUsageFlags usage,
                                                          VkMemoryPropertyFlags memory,
                                                          VkMemoryPropertyFlags preferred) {
    auto out = std::make_shared<VkBufferObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    // The size as asked for, perhaps 0, is kept for the range checks; only the Vulkan buffer is
    // rounded up.
    out->size = size;
    VkBufferCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
    // Vulkan has no empty buffer; a zero-sized one is given four bytes.
    info.size = std::max<std::uint64_t>(size, 4);
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (VkResult r = vkCreateBuffer(core().device, &info, nullptr, &out->buffer); r != VK_SUCCESS)
        core().fail("vkCreateBuffer", r);
    VkMemoryRequirements needs;
    vkGetBufferMemoryRequirements(core().device, out->buffer, &needs);
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    // The driver may need more than the buffer's size for alignment, so its own figure is used and
    // not info.size.
    alloc.allocationSize = needs.size;
    alloc.memoryTypeIndex = core().memory_type(needs.memoryTypeBits, memory, preferred);
    if (VkResult r = vkAllocateMemory(core().device, &alloc, nullptr, &out->memory); r != VK_SUCCESS)
        core().fail("vkAllocateMemory", r);
    vkBindBufferMemory(core().device, out->buffer, out->memory, 0);
    // Looks at the wanted flags, not at the type found: a device-local buffer stays unmapped even
    // where its memory happens to be host-visible, and poll() takes an unmapped buffer as not
    // readable.
    if (memory & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT)
        if (VkResult r = vkMapMemory(core().device, out->memory, 0, VK_WHOLE_SIZE, 0, &out->mapped); r != VK_SUCCESS)
            core().fail("vkMapMemory", r);
    return out;
}

std::shared_ptr<Buffer> VulkanDevice::create_buffer(const BufferDesc& desc) {
    VkBufferUsageFlags usage = 0;
    if (desc.usage & buffer_usage::COPY_SRC) usage |= VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
    if (desc.usage & buffer_usage::COPY_DST) usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    if (desc.usage & buffer_usage::INDEX) usage |= VK_BUFFER_USAGE_INDEX_BUFFER_BIT;
    if (desc.usage & buffer_usage::VERTEX) usage |= VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    if (desc.usage & buffer_usage::STORAGE) usage |= VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
    if (desc.usage & buffer_usage::INDIRECT) usage |= VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT;
    // Queue writes go through a staging copy, so every writable buffer is a
    // copy destination whatever its usage says.
    usage |= VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    // A buffer to read back lives in host memory, cached where possible since the CPU reads
    // uncached memory slowly; other buffers live in the device's own memory.
    const bool readback = (desc.usage & buffer_usage::MAP_READ) != 0;
    auto out = readback ? make_buffer(desc.size, usage,
                                      VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                      VK_MEMORY_PROPERTY_HOST_CACHED_BIT)
                        : make_buffer(desc.size, usage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0);
    out->label = desc.label;
    out->usage = desc.usage;
    // The shadow starts as zeros, like the buffer itself, and write_buffer keeps it in step.
    // Indirect draws are checked against it because the buffer's own memory is not mapped.
    if (desc.usage & buffer_usage::INDIRECT)
        out->shadow.assign(desc.size, 0);
    // Vulkan leaves new memory undefined; the API's buffers start zeroed.
    vkCmdFillBuffer(pending_commands(), out->buffer, 0, VK_WHOLE_SIZE, 0);
    // The fill has not run yet, so the buffer is held even if the caller drops it before the next
    // submit().
    pending_held_.push_back(out);
    return out;
}

std::shared_ptr<Texture> VulkanDevice::create_texture(const TextureDesc& desc) {
    auto out = std::make_shared<VkTextureObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    out->label = desc.label;
    out->width = desc.width;
    out->height = desc.height;
    out->format = desc.format;
    out->usage = desc.usage;
    const bool depth = desc.format == TextureFormat::Depth32Float;
    VkImageCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO;
    info.imageType = VK_IMAGE_TYPE_2D;
    info.format = vk_format(desc.format);
    info.extent = {desc.width, desc.height, 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    info.samples = VK_SAMPLE_COUNT_1_BIT;
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Set for each texture, because the clear below and write_texture both copy into the image as
    // a transfer destination.
    info.usage = VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    if (desc.usage & texture_usage::COPY_SRC) info.usage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    if (desc.usage & texture_usage::TEXTURE_BINDING) info.usage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    if (desc.usage & texture_usage::RENDER_ATTACHMENT)
        info.usage |= depth ? VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT : VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    if (VkResult r = vkCreateImage(core().device, &info, nullptr, &out->image); r != VK_SUCCESS)
        core().fail("vkCreateImage", r);
    VkMemoryRequirements needs;
    vkGetImageMemoryRequirements(core().device, out->image, &needs);
    VkMemoryAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
    alloc.allocationSize = needs.size;
    alloc.memoryTypeIndex = core().memory_type(needs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    if (VkResult r = vkAllocateMemory(core().device, &alloc, nullptr, &out->memory); r != VK_SUCCESS)
        core().fail("vkAllocateMemory", r);
    vkBindImageMemory(core().device, out->image, out->memory, 0);
    // Between commands a texture rests in the layout of its main use; a new
    // one is cleared to zero as the API's textures start.
    if (desc.usage & texture_usage::TEXTURE_BINDING)
        out->rest = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    else if (desc.usage & texture_usage::RENDER_ATTACHMENT)
        out->rest = depth ? VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    else
        out->rest = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
    const VkImageAspectFlags aspect = depth ? VK_IMAGE_ASPECT_DEPTH_BIT : VK_IMAGE_ASPECT_COLOR_BIT;
    VkCommandBuffer commands = pending_commands();
    // The old layout is UNDEFINED because a new image has no contents to keep. The clear needs the
    // transfer layout, and the second barrier brings the image to its resting one.
    image_barrier(commands, out->image, aspect, VK_IMAGE_LAYOUT_UNDEFINED, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    const VkImageSubresourceRange range{aspect, 0, 1, 0, 1};
    if (depth) {
        const VkClearDepthStencilValue zero{0.0f, 0};
        vkCmdClearDepthStencilImage(commands, out->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    } else {
        const VkClearColorValue zero{};
        vkCmdClearColorImage(commands, out->image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &zero, 1, &range);
    }
    image_barrier(commands, out->image, aspect, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, out->rest);
    pending_held_.push_back(out);
    return out;
}

std::shared_ptr<TextureView> VulkanDevice::create_view(const std::shared_ptr<Texture>& texture) {
    auto& source = static_cast<VkTextureObject&>(*texture);
    auto out = std::make_shared<VkViewObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    // The view holds its texture, so an object that holds a view keeps the image alive as well.
    out->texture = texture;
    VkImageViewCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO;
    info.image = source.image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    info.format = vk_format(source.format);
    const bool depth = source.format == TextureFormat::Depth32Float;
    // A depth image has only the depth aspect and a colour image only the colour one; naming the
    // wrong aspect is invalid in Vulkan.
    info.subresourceRange = {depth ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT)
                                   : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT),
                             0, 1, 0, 1};
    if (VkResult r = vkCreateImageView(core().device, &info, nullptr, &out->view); r != VK_SUCCESS)
        core().fail("vkCreateImageView", r);
    return out;
}

std::shared_ptr<Sampler> VulkanDevice::create_sampler(const SamplerDesc& desc) {
    auto address = [](AddressMode m) {
        return m == AddressMode::Repeat ? VK_SAMPLER_ADDRESS_MODE_REPEAT : VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    };
    auto filter = [](Filter f) { return f == Filter::Linear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST; };
    auto out = std::make_shared<VkSamplerObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    VkSamplerCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
    info.magFilter = filter(desc.mag);
    info.minFilter = filter(desc.min);
    info.mipmapMode =
        desc.mipmap == Filter::Linear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(desc.u);
    info.addressModeV = address(desc.v);
    info.addressModeW = address(desc.w);
    // Anisotropic filtering stays off, since anisotropyEnable is zero from the initialization, so
    // this value has no effect.
    info.maxAnisotropy = 1.0f;
    info.minLod = desc.lod_min;
    info.maxLod = desc.lod_max;
    if (VkResult r = vkCreateSampler(core().device, &info, nullptr, &out->sampler); r != VK_SUCCESS)
        core().fail("vkCreateSampler", r);
    return out;
}

VkDescriptorType descriptor_type(BindingKind kind) {
    switch (kind) {
    case BindingKind::StorageBuffer: return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
    case BindingKind::Texture: return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case BindingKind::Sampler: return VK_DESCRIPTOR_TYPE_SAMPLER;
    }
    // Only a value outside the enumerators gets here; a new kind needs a case of its own above.
    return VK_DESCRIPTOR_TYPE_SAMPLER;
}

// Translates the stage bits one by one, so a binding may be visible to both stages; bits other
// than these two are ignored.
VkShaderStageFlags stage_flags(std::uint32_t stages) {
    VkShaderStageFlags out = 0;
    if (stages & stage::VERTEX) out |= VK_SHADER_STAGE_VERTEX_BIT;
    if (stages & stage::FRAGMENT) out |= VK_SHADER_STAGE_FRAGMENT_BIT;
    return out;
}

std::shared_ptr<BindGroupLayout> VulkanDevice::create_bind_group_layout(std::span<const LayoutEntry> entries) {
    auto out = std::make_shared<VkLayoutObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    // The entries are kept because create_bind_group sizes its pool and finds the kind of each
    // binding from them.
    out->entries.assign(entries.begin(), entries.end());
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkDescriptorBindingFlags> flags;
    for (const LayoutEntry& e : entries) {
        bindings.push_back({e.binding, descriptor_type(e.kind), e.count, stage_flags(e.stages), nullptr});
        // A binding with more than one element counts as an array: it may be left partly unfilled
        // and be updated after it is bound. The flags are pushed for single bindings too, since
        // Vulkan matches flags and bindings by position.
        const bool array = e.count > 1;
        flags.push_back(array ? VK_DESCRIPTOR_BINDING_PARTIALLY_BOUND_BIT | VK_DESCRIPTOR_BINDING_UPDATE_AFTER_BIND_BIT
                              : 0);
        out->update_after_bind = out->update_after_bind || array;
    }
    VkDescriptorSetLayoutBindingFlagsCreateInfo flag_info{};
    flag_info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO;
    flag_info.bindingCount = static_cast<std::uint32_t>(flags.size());
    flag_info.pBindingFlags = flags.data();
    VkDescriptorSetLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    // The flags are chained only when the layout has an array, so a layout without one does not
    // depend on the descriptor indexing features.
    if (out->update_after_bind) {
        info.pNext = &flag_info;
        info.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_UPDATE_AFTER_BIND_POOL_BIT;
    }
    if (VkResult r = vkCreateDescriptorSetLayout(core().device, &info, nullptr, &out->layout); r != VK_SUCCESS)
        core().fail("vkCreateDescriptorSetLayout", r);
    return out;
}

// Each bind group gets a pool of its own, sized for exactly one set, so groups can be freed in any
// order. The group holds its layout and the resources written into it, so binding the group is
// enough to keep them alive. A bad entry is reported and skipped, and the others are still
// written.
std::shared_ptr<BindGroup> VulkanDevice::create_bind_group(const std::shared_ptr<BindGroupLayout>& layout,
                                                           std::span<const BindGroupEntry> entries,
                                                           std::string label) {
    auto& source = static_cast<VkLayoutObject&>(*layout);
    auto out = std::make_shared<VkBindGroupObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    out->label = std::move(label);
    out->layout = layout;
    std::vector<VkDescriptorPoolSize> sizes;
    // The sizes follow the layout, not the entries given: a layout of 256 textures and one sampler
    // makes room for 256 and 1, however many views are supplied.
    for (const LayoutEntry& e : source.entries)
        sizes.push_back({descriptor_type(e.kind), e.count});
    VkDescriptorPoolCreateInfo pool_info{};
    pool_info.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
    pool_info.maxSets = 1;
    pool_info.poolSizeCount = static_cast<std::uint32_t>(sizes.size());
    pool_info.pPoolSizes = sizes.data();
    // Vulkan allocates a set of an update-after-bind layout only from a pool made with the
    // matching flag.
    if (source.update_after_bind)
        pool_info.flags = VK_DESCRIPTOR_POOL_CREATE_UPDATE_AFTER_BIND_BIT;
    if (VkResult r = vkCreateDescriptorPool(core().device, &pool_info, nullptr, &out->pool); r != VK_SUCCESS)
        core().fail("vkCreateDescriptorPool", r);
    VkDescriptorSetAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
    alloc.descriptorPool = out->pool;
    alloc.descriptorSetCount = 1;
    alloc.pSetLayouts = &source.layout;
    if (VkResult r = vkAllocateDescriptorSets(core().device, &alloc, &out->set); r != VK_SUCCESS)
        core().fail("vkAllocateDescriptorSets", r);

    std::vector<VkWriteDescriptorSet> writes;
    // The writes point at these infos until vkUpdateDescriptorSets runs. A deque does not move its
    // elements as it grows at the end, where a vector could and would leave earlier writes
    // pointing at freed memory.
    std::deque<VkDescriptorBufferInfo> buffers;
    std::deque<std::vector<VkDescriptorImageInfo>> images;
    for (const BindGroupEntry& e : entries) {
        // The kind comes from the layout, and the entry must carry a resource of that kind; one
        // that does not falls to the last branch below.
        auto kind = std::find_if(source.entries.begin(), source.entries.end(),
                                 [&](const LayoutEntry& l) { return l.binding == e.binding; });
        if (kind == source.entries.end()) {
            core().report(fmt::format("bind group entry {} is not in its layout", e.binding));
            continue;
        }
        VkWriteDescriptorSet write{};
        write.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
        write.dstSet = out->set;
        write.dstBinding = e.binding;
        write.descriptorType = descriptor_type(kind->kind);
        if (kind->kind == BindingKind::StorageBuffer && e.buffer) {
            // The whole buffer is bound, from its start to its end.
            buffers.push_back({static_cast<VkBufferObject&>(*e.buffer).buffer, 0, VK_WHOLE_SIZE});
            write.descriptorCount = 1;
            write.pBufferInfo = &buffers.back();
            out->held.push_back(e.buffer);
        } else if (kind->kind == BindingKind::Texture && !e.views.empty()) {
            auto& infos = images.emplace_back();
            // The views fill the array from element 0. With 3 views in a binding of 256, elements
            // 3 to 255 stay unset, which the partially-bound flag allows as long as no shader uses
            // them.
            for (const auto& view : e.views) {
                infos.push_back({VK_NULL_HANDLE, static_cast<VkViewObject&>(*view).view,
                                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL});
                out->held.push_back(view);
            }
            write.descriptorCount = static_cast<std::uint32_t>(infos.size());
            write.pImageInfo = infos.data();
        } else if (kind->kind == BindingKind::Sampler && e.sampler) {
            auto& infos = images.emplace_back();
            // A separate sampler has no image, so the view is null and the layout is not read.
            infos.push_back({static_cast<VkSamplerObject&>(*e.sampler).sampler, VK_NULL_HANDLE,
                             VK_IMAGE_LAYOUT_UNDEFINED});
            write.descriptorCount = 1;
            write.pImageInfo = infos.data();
            out->held.push_back(e.sampler);
        } else {
            core().report(fmt::format("bind group entry {} holds nothing of its kind", e.binding));
            continue;
        }
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(core().device, static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    return out;
}

std::shared_ptr<PipelineLayout> VulkanDevice::create_pipeline_layout(
    std::span<const std::shared_ptr<BindGroupLayout>> groups) {
    auto out = std::make_shared<VkPipelineLayoutObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    // The groups are kept in set order, set 0 first; a pass compares them with its waiting bind
    // groups to see which ones fit a new pipeline.
    out->groups.assign(groups.begin(), groups.end());
    std::vector<VkDescriptorSetLayout> sets;
    for (const auto& group : groups)
        sets.push_back(static_cast<VkLayoutObject&>(*group).layout);
    VkPipelineLayoutCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    info.setLayoutCount = static_cast<std::uint32_t>(sets.size());
    info.pSetLayouts = sets.data();
    if (VkResult r = vkCreatePipelineLayout(core().device, &info, nullptr, &out->layout); r != VK_SUCCESS)
        core().fail("vkCreatePipelineLayout", r);
    return out;
}

// Returns an error where other creations throw, since a bad shader can come from the input and not
// from the device. The label is set before the checks because the messages quote it.
std::expected<std::shared_ptr<ShaderModule>, Error> VulkanDevice::create_shader_module(
    std::span<const std::uint32_t> spirv, std::string label) {
    auto out = std::make_shared<VkShaderObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    out->label = std::move(label);
    VkShaderModuleCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO;
    info.codeSize = spirv.size_bytes();
    info.pCode = spirv.data();
    // Vulkan does not allow a code size of zero, so an empty module is refused before the call.
    if (spirv.empty())
        return std::unexpected(Error{fmt::format("shader module {:?} is empty", out->label)});
    if (VkResult r = vkCreateShaderModule(core().device, &info, nullptr, &out->module); r != VK_SUCCESS)
        return std::unexpected(Error{fmt::format("shader module {:?}: VkResult {}", out->label, static_cast<int>(r))});
    // Read once here; pipelines then match their constants by name against this list without the
    // SPIR-V text.
    out->constants = spirv_spec_constants(spirv);
    return out;
}

VkFormat vertex_format(VertexFormat format) {
    switch (format) {
    case VertexFormat::Float32: return VK_FORMAT_R32_SFLOAT;
    case VertexFormat::Float32x2: return VK_FORMAT_R32G32_SFLOAT;
    case VertexFormat::Float32x3: return VK_FORMAT_R32G32B32_SFLOAT;
    case VertexFormat::Float32x4: return VK_FORMAT_R32G32B32A32_SFLOAT;
    case VertexFormat::Unorm8x4: return VK_FORMAT_R8G8B8A8_UNORM;
    case VertexFormat::Snorm8x4: return VK_FORMAT_R8G8B8A8_SNORM;
    case VertexFormat::Uint32: return VK_FORMAT_R32_UINT;
    case VertexFormat::Uint32x2: return VK_FORMAT_R32G32_UINT;
    case VertexFormat::Sint32: return VK_FORMAT_R32_SINT;
    }
    // Reached only by a value outside the enumerators above.
    return VK_FORMAT_R32_SFLOAT;
}

VkBlendFactor blend_factor(BlendFactor factor) {
    switch (factor) {
    case BlendFactor::Zero: return VK_BLEND_FACTOR_ZERO;
    case BlendFactor::One: return VK_BLEND_FACTOR_ONE;
    case BlendFactor::SrcAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
    }
    return VK_BLEND_FACTOR_ONE;
}

// Operations other than ReverseSubtract become an addition.
VkBlendOp blend_op(BlendOp op) { return op == BlendOp::ReverseSubtract ? VK_BLEND_OP_REVERSE_SUBTRACT : VK_BLEND_OP_ADD; }

// The specialization data of one stage: every named constant its module holds.
struct StageConstants {
    std::vector<VkSpecializationMapEntry> entries;
    std::vector<std::uint32_t> data;
    // Points into the two vectors above, so they must not grow, nor this object be copied, between
    // fill_constants and the creation of the pipeline.
    VkSpecializationInfo info{};
};

// Turns each constant into one 32-bit word of the kind its module declares. A name this module
// lacks is skipped, since it may belong to the other stage; create_render_pipeline has already
// refused names that neither stage has.
void fill_constants(StageConstants& out, const VkShaderObject& module, std::span<const NamedConstant> constants) {
    for (const NamedConstant& c : constants) {
        auto found = std::find_if(module.constants.begin(), module.constants.end(),
                                  [&](const SpecConstant& s) { return s.name == c.name; });
        if (found == module.constants.end())
            continue;
        std::uint32_t word = 0;
        switch (found->kind) {
        // The value arrives as a double and is converted by kind: 1.0 becomes the word 1 for an
        // integer or a true Bool, but 0x3F800000, the bits of the float, for a Float32.
        case SpecKind::Bool: word = c.value != 0.0 ? 1u : 0u; break;
        case SpecKind::Int32: word = static_cast<std::uint32_t>(static_cast<std::int32_t>(c.value)); break;
        case SpecKind::Uint32: word = static_cast<std::uint32_t>(c.value); break;
        case SpecKind::Float32: word = std::bit_cast<std::uint32_t>(static_cast<float>(c.value)); break;
        }
        // The offset is taken before the word is added, so the third constant lies at byte 8.
        out.entries.push_back({found->id, static_cast<std::uint32_t>(4 * out.data.size()), 4});
        out.data.push_back(word);
    }
    // The pointers are taken only after the loop, because push_back may move the vectors' memory.
    out.info.mapEntryCount = static_cast<std::uint32_t>(out.entries.size());
    out.info.pMapEntries = out.entries.data();
    out.info.dataSize = 4 * out.data.size();
    out.info.pData = out.data.data();
}

// Gathers the fixed state in local structures that point at one another, so all of them must live
// until vkCreateGraphicsPipelines returns. Viewport and scissor are left dynamic; the rest is
// fixed at creation.
std::expected<std::shared_ptr<RenderPipeline>, Error> VulkanDevice::create_render_pipeline(const PipelineDesc& desc) {
    if (!desc.layout || !desc.vertex_module || !desc.fragment_module)
        return std::unexpected(Error{fmt::format("pipeline {:?} lacks its layout or a module", desc.label)});
    const auto& vs = static_cast<const VkShaderObject&>(*desc.vertex_module);
    const auto& fs = static_cast<const VkShaderObject&>(*desc.fragment_module);
    // A misspelt constant would otherwise keep the shader's default without a word, so each name
    // must exist in at least one of the two modules.
    for (const NamedConstant& c : desc.constants) {
        auto named = [&](const VkShaderObject& m) {
            return std::any_of(m.constants.begin(), m.constants.end(),
                               [&](const SpecConstant& s) { return s.name == c.name; });
        };
        if (!named(vs) && !named(fs))
            return std::unexpected(Error{fmt::format("pipeline {:?}: no constant named {:?}", desc.label, c.name)});
    }
    StageConstants vs_constants, fs_constants;
    fill_constants(vs_constants, vs, desc.constants);
    fill_constants(fs_constants, fs, desc.constants);
    VkPipelineShaderStageCreateInfo stages[2]{};
    stages[0] = {};
    stages[0].sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vs.module;
    stages[0].pName = desc.vertex_entry.c_str();
    stages[0].pSpecializationInfo = &vs_constants.info;
    // Copies the structure type and the zeroed fields; stage, module, entry point and constants
    // are then replaced.
    stages[1] = stages[0];
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fs.module;
    stages[1].pName = desc.fragment_entry.c_str();
    stages[1].pSpecializationInfo = &fs_constants.info;

    std::vector<VkVertexInputBindingDescription> bindings;
    std::vector<VkVertexInputAttributeDescription> attributes;
    for (std::uint32_t s = 0; s < desc.streams.size(); ++s) {
        // The position of a stream in desc.streams is its binding number, the same number a pass
        // gives as the slot in set_vertex_buffer.
        bindings.push_back({s, desc.streams[s].stride, VK_VERTEX_INPUT_RATE_VERTEX});
        for (const VertexAttribute& a : desc.streams[s].attributes)
            attributes.push_back({a.location, s, vertex_format(a.format), a.offset});
    }
    VkPipelineVertexInputStateCreateInfo input{};
    input.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
    input.vertexBindingDescriptionCount = static_cast<std::uint32_t>(bindings.size());
    input.pVertexBindingDescriptions = bindings.data();
    input.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(attributes.size());
    input.pVertexAttributeDescriptions = attributes.data();
    VkPipelineInputAssemblyStateCreateInfo assembly{};
    assembly.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
    assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo viewport{};
    viewport.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
    // The counts must be given even though the values are dynamic; VulkanPass::begin sets both
    // before anything is drawn.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo raster{};
    raster.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = VK_CULL_MODE_NONE;
    // The viewport's flip mirrors the winding; nothing culls, so only the
    // rule's name changes.
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo multisample{};
    multisample.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
    VkPipelineDepthStencilStateCreateInfo depth{};
    depth.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
    // The test is on for each pipeline with a depth target; one that should ignore depth asks for
    // the comparison Always. A comparison other than Always or Less is taken as less-or-equal.
    depth.depthTestEnable = VK_TRUE;
    depth.depthWriteEnable = desc.depth_write ? VK_TRUE : VK_FALSE;
    depth.depthCompareOp = desc.depth_compare == CompareFunction::Always  ? VK_COMPARE_OP_ALWAYS
                           : desc.depth_compare == CompareFunction::Less ? VK_COMPARE_OP_LESS
                                                                         : VK_COMPARE_OP_LESS_OR_EQUAL;
    depth.front.compareOp = VK_COMPARE_OP_ALWAYS;
    depth.back.compareOp = VK_COMPARE_OP_ALWAYS;
    VkPipelineColorBlendAttachmentState attachment{};
    // Without this mask no channel would be written, since the structure starts zeroed. When
    // desc.blend is absent, blending stays off and the shader's colour replaces the target's.
    attachment.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    if (desc.blend) {
        attachment.blendEnable = VK_TRUE;
        attachment.srcColorBlendFactor = blend_factor(desc.blend->colour.src);
        attachment.dstColorBlendFactor = blend_factor(desc.blend->colour.dst);
        attachment.colorBlendOp = blend_op(desc.blend->colour.op);
        attachment.srcAlphaBlendFactor = blend_factor(desc.blend->alpha.src);
        attachment.dstAlphaBlendFactor = blend_factor(desc.blend->alpha.dst);
        attachment.alphaBlendOp = blend_op(desc.blend->alpha.op);
    }
    VkPipelineColorBlendStateCreateInfo blend{};
    blend.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
    blend.attachmentCount = 1;
    blend.pAttachments = &attachment;
    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{};
    dynamic.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    VkGraphicsPipelineCreateInfo info{};

    info.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
    info.stageCount = 2;
    info.pStages = stages;
    info.pVertexInputState = &input;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = desc.depth_target ? &depth : nullptr;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = static_cast<VkPipelineLayoutObject&>(*desc.layout).layout;
    // Made for passes of the same shape: a depth target or none.
    info.pDepthStencilState = desc.depth_target ? &depth : nullptr;
    // Vulkan lets a pipeline run in a compatible render pass, and store operations and final
    // layouts do not count for that. The false and the layout given here therefore need not match
    // the pass it is later used in; the colour format and the presence of depth must.
    info.renderPass =
        shared_->passes->get(desc.colour_format, desc.depth_target, false, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    auto out = std::make_shared<VkPipelineObject>();
    out->core = shared_->core;
    out->serial = next_serial();
    out->label = desc.label;
    // The pipeline holds its layout, which a pass reads when it sets the pipeline and binds
    // groups.
    out->layout = desc.layout;
    if (VkResult r = vkCreateGraphicsPipelines(core().device, VK_NULL_HANDLE, 1, &info, nullptr, &out->pipeline);
        r != VK_SUCCESS)
        return std::unexpected(Error{fmt::format("pipeline {:?}: VkResult {}", desc.label, static_cast<int>(r))});
    return out;
}

// Gives the open command buffer for queue writes, starting one on first use after a submission.
// The caller must also add what it uses to pending_held_, since the commands run only after
// submit().
VkCommandBuffer VulkanDevice::pending_commands() {
    if (pending_ != VK_NULL_HANDLE)
        return pending_;
    VkCommandBufferAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    alloc.commandPool = shared_->pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    if (VkResult r = vkAllocateCommandBuffers(core().device, &alloc, &pending_); r != VK_SUCCESS)
        core().fail("vkAllocateCommandBuffers", r);
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(pending_, &begin);
    // The writes land after everything submitted before them.
    full_barrier(pending_);
    return pending_;
}

// Copies the bytes into host-visible memory and tells where they lie, so the caller's memory is
// free again on return. The place stays valid for the pending commands because pending_held_ holds
// the chunk.
VulkanDevice::Staged VulkanDevice::staging(std::span<const std::uint8_t> bytes) {
    constexpr std::uint64_t CHUNK = 4 << 20;
    constexpr std::uint64_t ALIGN = 16;  // texel copies start on a multiple of the texel size
    // Rounds up to the next multiple of 16: with 10 bytes used the next write starts at 16, and
    // after 100 bytes there the one after starts at 128.
    const std::uint64_t at = (staging_used_ + ALIGN - 1) / ALIGN * ALIGN;
    // The rounded start can lie past the end of a chunk whose size is no multiple of 16: a full
    // one of 5000001 bytes gives 5000016. Testing for that first keeps the subtraction from
    // wrapping.
    if (!staging_chunk_ || at > staging_chunk_->size || bytes.size() > staging_chunk_->size - at) {
        staging_chunk_ = make_buffer(std::max<std::uint64_t>(CHUNK, bytes.size()), VK_BUFFER_USAGE_TRANSFER_SRC_BIT,
                                     VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0);
        pending_held_.push_back(staging_chunk_);
        staging_used_ = 0;
        // The new chunk is at least as large as the bytes and is used from 0, so the second call
        // fits and does not come here again. The rest of the old chunk goes unused.
        return staging(bytes);
    }
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    if (!bytes.empty())
        std::memcpy(static_cast<std::uint8_t*>(staging_chunk_->mapped) + at, bytes.data(), bytes.size());
    // The memory is host-coherent, so the copy needs no flush before the GPU reads it.
    staging_used_ = at + bytes.size();
    return {staging_chunk_->buffer, at};
}

void VulkanDevice::write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                                std::span<const std::uint8_t> bytes) {
    auto& target = static_cast<VkBufferObject&>(*buffer);
    // Comparing the offset first keeps the subtraction from wrapping. An overrunning write is
    // reported and dropped whole, not cut to fit.
    if (offset > target.size || bytes.size() > target.size - offset) {
        core().report(fmt::format("write of {} bytes at {} overruns buffer {:?} of {} bytes", bytes.size(), offset,
                                  target.label, target.size));
        return;
    }
    if (bytes.empty())
        return;
    // The shadow takes the bytes at once, while the buffer itself gets them only when the pending
    // commands run.
    if (!target.shadow.empty())
        std::memcpy(target.shadow.data() + offset, bytes.data(), bytes.size());
    VkCommandBuffer commands = pending_commands();
    const Staged source = staging(bytes);
    const VkBufferCopy region{source.offset, offset, bytes.size()};
    vkCmdCopyBuffer(commands, source.buffer, target.buffer, 1, &region);
    // The target is held as well as the chunk, so the caller may drop the buffer before the copy
    // has run.
    pending_held_.push_back(buffer);
}

void VulkanDevice::write_texture(const std::shared_ptr<Texture>& texture, std::span<const std::uint8_t> bytes,
                                 std::uint32_t bytes_per_row) {
    auto& target = static_cast<VkTextureObject&>(*texture);
    const std::uint64_t row = std::uint64_t{target.width} * 4;
    // Rows may be padded, but the last one need not be: a texture of 100x2 at 512 bytes per row
    // needs 512 + 400 = 912 bytes. Depth textures are not written this way.
    if (target.format == TextureFormat::Depth32Float || bytes_per_row < row || bytes_per_row % 4 != 0 ||
        bytes.size() < std::uint64_t{bytes_per_row} * (target.height - 1) + row) {
        core().report(fmt::format("texture write of {} bytes ({} per row) does not fit texture {:?} of {}x{}",
                                  bytes.size(), bytes_per_row, target.label, target.width, target.height));
        return;
    }
    VkCommandBuffer commands = pending_commands();
    const Staged source = staging(bytes);
    // Takes the image out of its resting layout and back again, so the next write or pass finds it
    // where it expects it.
    image_barrier(commands, target.image, VK_IMAGE_ASPECT_COLOR_BIT, target.rest,
                  VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL);
    VkBufferImageCopy region{};
    region.bufferOffset = source.offset;
    // Counted in texels, not bytes; 512 bytes per row become 128.
    region.bufferRowLength = bytes_per_row / 4;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {target.width, target.height, 1};
    vkCmdCopyBufferToImage(commands, source.buffer, target.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 1, &region);
    image_barrier(commands, target.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                  target.rest);
    pending_held_.push_back(texture);
}

// Sends the pending writes and then the given commands as one submission, and returns its index.
// Writes made after the commands were recorded but before this call therefore still take effect
// ahead of them.
std::uint64_t VulkanDevice::submit(const std::shared_ptr<CommandBuffer>& commands) {
    InFlight flight;
    std::vector<VkCommandBuffer> list;
    if (pending_ != VK_NULL_HANDLE) {
        // The commands that follow in the same submission must see the finished writes, and a
        // barrier in one command buffer also covers those after it on the queue.
        full_barrier(pending_);
        vkEndCommandBuffer(pending_);
        list.push_back(pending_);
        // Wrapped in a record like an encoder's, the pending command buffer is freed together with
        // its in-flight entry.
        auto owner = std::make_shared<VkCommandsObject>();
        owner->core = shared_->core;
        owner->owner = shared_;
        owner->pool = shared_->pool;
        owner->commands = pending_;
        flight.held.push_back(owner);
        pending_ = VK_NULL_HANDLE;
        // The GPU may read this chunk until the fence signals, so the next write starts a new one;
        // the entry keeps the old one alive through the held list.
        staging_chunk_.reset();
        staging_used_ = 0;
        for (auto& held : pending_held_)
            flight.held.push_back(std::move(held));
        pending_held_.clear();
    }
    if (commands) {
        auto& recorded = static_cast<VkCommandsObject&>(*commands);
        if (recorded.commands == VK_NULL_HANDLE) {
            core().report("a command buffer is submitted twice");
        } else {
            list.push_back(recorded.commands);
            flight.held.push_back(commands);
        }
    }
    VkFenceCreateInfo fence_info{};
    fence_info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    if (VkResult r = vkCreateFence(core().device, &fence_info, nullptr, &flight.fence); r != VK_SUCCESS)
        core().fail("vkCreateFence", r);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = static_cast<std::uint32_t>(list.size());
    submit.pCommandBuffers = list.data();
    if (VkResult r = vkQueueSubmit(queue_, 1, &submit, flight.fence); r != VK_SUCCESS)
        core().report(fmt::format("vkQueueSubmit failed (VkResult {})", static_cast<int>(r)));
    // The first submission has index 1, so 0 means that nothing has been submitted yet.
    flight.index = ++submitted_;
    in_flight_.push_back(std::move(flight));
    // Frees what has finished without waiting, so resources do not pile up in a program that
    // submits but seldom polls.
    retire(false);
    return submitted_;
}

// Drops finished submissions from the oldest on and stops at the first that is still running, so a
// later one is kept until those before it are gone. With `wait` it blocks on each fence in turn
// until the list is empty.
void VulkanDevice::retire(bool wait) {
    while (!in_flight_.empty()) {
        InFlight& first = in_flight_.front();
        const VkResult r = wait ? vkWaitForFences(core().device, 1, &first.fence, VK_TRUE, UINT64_MAX)
                                : vkGetFenceStatus(core().device, first.fence);
        if (r == VK_NOT_READY || r == VK_TIMEOUT)
            return;
        // Removing the entry frees its staging chunks, command buffers and other objects that
        // nobody else holds.
        vkDestroyFence(core().device, first.fence, nullptr);
        in_flight_.pop_front();
    }
}

void VulkanDevice::map_read(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset, std::uint64_t size,
                            MapCallback callback) {
    // The read waits for the last submission made so far; writes still pending are not part of it,
    // so a caller submits first. The range is checked only in poll(), and the callback also runs
    // there, not here.
    maps_.push_back({buffer, offset, size, submitted_, std::move(callback)});
}

// Retires finished submissions and then runs the callbacks that are due, on the calling thread.
// Without `wait` it answers only what is ready. If the wait itself fails, it returns early and the
// requests stay queued.
std::expected<void, Error> VulkanDevice::poll(bool wait) {
    if (wait) {
        if (VkResult r = vkDeviceWaitIdle(core().device); r != VK_SUCCESS)
            return std::unexpected(Error{fmt::format("device lost (VkResult {})", static_cast<int>(r))});
    }
    retire(wait);
    // The highest submission known to be finished. With five made and the fourth the oldest still
    // running, it is 3, so reads that wait for 1, 2 or 3 are due.
    const std::uint64_t done = in_flight_.empty() ? submitted_ : in_flight_.front().index - 1;
    // The due requests are taken out before any callback runs: a callback may call map_read, and
    // adding to maps_ during the walk would invalidate its iterators.
    std::vector<PendingMap> due;
    for (auto it = maps_.begin(); it != maps_.end();) {
        if (it->after <= done) {
            due.push_back(std::move(*it));
            it = maps_.erase(it);
        } else {
            ++it;
        }
    }
    for (PendingMap& map : due) {
        auto& source = static_cast<VkBufferObject&>(*map.buffer);
        // Only buffers created with MAP_READ are mapped; for others, and for a range that
        // overruns, the callback gets an error, so each due request is answered once.
        if (!source.mapped)
            map.callback(std::unexpected(Error{fmt::format("buffer {:?} is not readable", source.label)}));
        else if (map.offset > source.size || map.size > source.size - map.offset)
            map.callback(std::unexpected(Error{fmt::format("map of {} bytes at {} overruns buffer {:?}", map.size,
                                                           map.offset, source.label)}));
        else
            map.callback(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(source.mapped) + map.offset,
                                                       map.size));
    }
    // Errors of single reads went to their callbacks; the result here speaks only for the device.
    return {};
}

// The counterpart of has_extension for one device; a failed query counts as not offered.
bool has_device_extension(VkPhysicalDevice physical, const char* name) {
    std::uint32_t count = 0;
    if (vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, nullptr) != VK_SUCCESS) return false;
    std::vector<VkExtensionProperties> found(count);
    vkEnumerateDeviceExtensionProperties(physical, nullptr, &count, found.data());
    return std::any_of(found.begin(), found.end(),
                       [&](const VkExtensionProperties& e) { return std::strcmp(e.extensionName, name) == 0; });
}

// Keeps what was read from the device when it was listed, so that the request is judged by the
// same figures the caller saw in info(). It holds the instance, since the physical device handle
// is valid only as long as that lives.
class VulkanAdapter final : public Adapter {
public:
    VulkanAdapter(std::shared_ptr<InstanceCore> instance, VkPhysicalDevice physical, PhysicalOffer offer)
        : instance_(std::move(instance)), physical_(physical), offer_(std::move(offer)) {}
    const AdapterInfo& info() const override { return offer_.info; }
    std::expected<std::unique_ptr<Device>, Error> request_device(const DeviceRequest& request) override;
    VkPhysicalDevice physical() const { return physical_; }
    std::uint32_t queue_family() const { return offer_.queue_family; }

private:
    std::shared_ptr<InstanceCore> instance_;
    VkPhysicalDevice physical_;
    PhysicalOffer offer_;
};

std::expected<std::unique_ptr<Device>, Error> VulkanAdapter::request_device(const DeviceRequest& request) {
    const Features& offered = offer_.info.features;
    // The request must be a subset of what is offered: if the common part is not the whole
    // request, something is missing.
    if ((request.features & offered) != request.features)
        return std::unexpected(Error{"the device request names a feature the adapter lacks"});
    if (offer_.queue_family == UINT32_MAX)
        return std::unexpected(Error{"the adapter has no graphics queue"});
    VkPhysicalDeviceVulkan12Features v12{};
    v12.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES;
    // Only requested features are switched on, so a shader or draw that needs another one is
    // outside what this device was made for, even on an adapter that offers it.
    if (request.features.binding_arrays) {
        v12.runtimeDescriptorArray = VK_TRUE;
        v12.descriptorBindingPartiallyBound = VK_TRUE;
        v12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
        v12.shaderStorageBufferArrayNonUniformIndexing = VK_TRUE;
        v12.descriptorBindingSampledImageUpdateAfterBind = VK_TRUE;
    }
    VkPhysicalDeviceFeatures2 features{};
    features.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2;
    // The features travel in this chain in place of pEnabledFeatures, which Vulkan wants left null
    // in that case.
    features.pNext = &v12;
    features.features.drawIndirectFirstInstance = request.features.indirect_first_instance;
    features.features.multiDrawIndirect = request.features.multi_draw_indirect;
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{};
    queue_info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue_info.queueFamilyIndex = offer_.queue_family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.pNext = &features;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue_info;
    // Presenting needs swapchains: a device of an instance made for a
    // window's surface gets them where they are offered.
    const char* swapchain = VK_KHR_SWAPCHAIN_EXTENSION_NAME;
    const std::vector<std::string>& enabled = instance_->options.extensions;
    const bool surfaces = std::find(enabled.begin(), enabled.end(), VK_KHR_SURFACE_EXTENSION_NAME) != enabled.end();
    // A missing swapchain extension is no error here; request_adapter with a surface has already
    // ruled out such adapters.
    if (surfaces && has_device_extension(physical_, swapchain)) {
        info.enabledExtensionCount = 1;
        info.ppEnabledExtensionNames = &swapchain;
    }
    auto core = std::make_shared<DeviceCore>();
    core->instance = instance_;
    core->physical = physical_;
    // memory_type searches this table on each allocation, so it must be filled before the first
    // resource is made.
    vkGetPhysicalDeviceMemoryProperties(physical_, &core->memory);
    if (VkResult r = vkCreateDevice(physical_, &info, nullptr, &core->device); r != VK_SUCCESS)
        return std::unexpected(Error{fmt::format("vkCreateDevice failed (VkResult {})", static_cast<int>(r))});
    VkQueue queue = VK_NULL_HANDLE;
    vkGetDeviceQueue(core->device, offer_.queue_family, 0, &queue);

    // From here on an early return destroys what exists so far: the shared state goes first and
    // the device with its last holder. Handles not yet made are null, which Vulkan's destroy calls
    // accept or the destructor tests for.
    auto shared = std::make_shared<DeviceShared>();
    shared->core = core;
    shared->queue = queue;
    shared->features = request.features;
    shared->passes = std::make_unique<RenderPassCache>(core);
    VkCommandPoolCreateInfo pool{};
    pool.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool.queueFamilyIndex = offer_.queue_family;
    if (VkResult r = vkCreateCommandPool(core->device, &pool, nullptr, &shared->pool); r != VK_SUCCESS)
        return std::unexpected(Error{fmt::format("vkCreateCommandPool failed (VkResult {})", static_cast<int>(r))});
    if (request.features.timestamps) {
        VkQueryPoolCreateInfo query{};
        query.sType = VK_STRUCTURE_TYPE_QUERY_POOL_CREATE_INFO;
        query.queryType = VK_QUERY_TYPE_TIMESTAMP;
        // One query for the start of a pass and one for its end. Each timed pass resets and reuses
        // both, so the pool holds the times of the last one.
        query.queryCount = 2;
        if (VkResult r = vkCreateQueryPool(core->device, &query, nullptr, &shared->timestamps); r != VK_SUCCESS)
            return std::unexpected(Error{fmt::format("vkCreateQueryPool failed (VkResult {})", static_cast<int>(r))});
    }
    // The other limits are taken as requested and not compared with the adapter's.
    Limits limits = request.limits;
    // The element limit of texture arrays follows the granted features.
    limits.max_binding_array_elements = request.features.binding_arrays
                                            ? offer_.update_after_bind_images
                                            : offer_.limits.maxPerStageDescriptorSampledImages;
    return std::make_unique<VulkanDevice>(std::move(shared), queue, request.features, limits);
}

// Lists and ranks the physical devices and makes adapters and surfaces from them. Each of these
// gets the shared core, so the Vulkan instance lasts until its last user is gone.
class VulkanInstance final : public Instance {
public:
    explicit VulkanInstance(std::shared_ptr<InstanceCore> core) : core_(std::move(core)) {}
    const InstanceOptions& options() const override { return core_->options; }
    std::expected<std::shared_ptr<Adapter>, Error> request_adapter(const Surface* compatible) override;
    std::vector<AdapterInfo> adapters() override;
    std::expected<std::unique_ptr<Surface>, Error> create_surface(std::shared_ptr<Window> window) override;

private:
    std::vector<std::pair<VkPhysicalDevice, PhysicalOffer>> offers();
    std::shared_ptr<InstanceCore> core_;
};

// Reads the devices afresh on each call, keeping those with a graphics queue. If they cannot be
// counted, the list is empty, which callers treat like a machine without Vulkan devices.
std::vector<std::pair<VkPhysicalDevice, PhysicalOffer>> VulkanInstance::offers() {
    std::uint32_t count = 0;
    if (vkEnumeratePhysicalDevices(core_->instance, &count, nullptr) != VK_SUCCESS)
        return {};
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(core_->instance, &count, devices.data());
    std::vector<std::pair<VkPhysicalDevice, PhysicalOffer>> out;
    for (VkPhysicalDevice d : devices) {
        PhysicalOffer offer = read_offer(d);
        if (offer.queue_family != UINT32_MAX)
            out.emplace_back(d, std::move(offer));
    }
    return out;
}

std::vector<AdapterInfo> VulkanInstance::adapters() {
    std::vector<AdapterInfo> out;
    for (auto& [device, offer] : offers())
        out.push_back(offer.info);
    return out;
}

std::expected<std::shared_ptr<Adapter>, Error> VulkanInstance::request_adapter(const Surface* compatible) {
    auto list = offers();
    if (compatible) {
        const VkSurfaceKHR surface = surface_handle(*compatible);
        // An adapter is dropped when the query fails, when its graphics family cannot present to
        // this surface, or when it has no swapchains. Graphics and presenting must share a family,
        // because the device has only one queue.
        std::erase_if(list, [&](const auto& entry) {
            VkBool32 supported = VK_FALSE;
            return vkGetPhysicalDeviceSurfaceSupportKHR(entry.first, entry.second.queue_family, surface, &supported) !=
                       VK_SUCCESS ||
                   !supported || !has_device_extension(entry.first, VK_KHR_SWAPCHAIN_EXTENSION_NAME);
        });
        if (list.empty()) return std::unexpected(Error{"no Vulkan adapter can present to the surface"});
    }
    if (list.empty())
        return std::unexpected(Error{"no Vulkan adapter with a graphics queue"});
    // The lowest rank wins, and among equals the first that Vulkan listed: of an integrated and
    // two discrete GPUs, the first discrete one.
    auto chosen = std::min_element(list.begin(), list.end(),
                                   [](const auto& a, const auto& b) { return a.second.rank < b.second.rank; });
    return std::make_shared<VulkanAdapter>(core_, chosen->first, std::move(chosen->second));
}

std::expected<std::unique_ptr<Surface>, Error> VulkanInstance::create_surface(std::shared_ptr<Window> window) {
    // Refused first, since the next line calls into the window.
    if (!window) return std::unexpected(Error{"no window"});
    auto made = window->create_vulkan_surface(core_->instance);
    if (!made) return std::unexpected(Error{made.error()});
    // The surface takes over the window, so the window cannot go away before the surface made on
    // it.
    return make_surface(core_, std::move(window), reinterpret_cast<VkSurfaceKHR>(*made));
}

}  // namespace

namespace vk {

// The cast is unchecked, here and in the two functions below: the object must come from this
// back-end.
std::shared_ptr<DeviceShared> device_shared(Device& device) { return static_cast<VulkanDevice&>(device).shared(); }
VkPhysicalDevice adapter_physical(const Adapter& adapter) {
    return static_cast<const VulkanAdapter&>(adapter).physical();
}
std::uint32_t adapter_queue_family(const Adapter& adapter) {
    return static_cast<const VulkanAdapter&>(adapter).queue_family();
}

}  // namespace vk

// Creates the instance and, where the debug extension is offered, a messenger that passes
// validation errors to the sink. On failure the core is dropped, and its destructor skips the
// handles that were not made.
std::expected<std::unique_ptr<Instance>, Error> create_vulkan_instance(const InstanceOptions& options) {
    auto core = std::make_shared<InstanceCore>();
    core->options = options;
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "GlasswingPort";
    // read_offer and request_device use the structures of Vulkan 1.2, so the instance must be made
    // for that version.
    app.apiVersion = VK_API_VERSION_1_2;
    std::vector<const char*> extensions;
    // The pointers refer to the strings in `options`, which outlive the vkCreateInstance call.
    for (const std::string& wanted : options.extensions) extensions.push_back(wanted.c_str());
    const bool debug_utils = has_extension(nullptr, VK_EXT_DEBUG_UTILS_EXTENSION_NAME) ||
                             has_extension("VK_LAYER_KHRONOS_validation", VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    if (debug_utils)
        extensions.push_back(VK_EXT_DEBUG_UTILS_EXTENSION_NAME);
    VkDebugUtilsMessengerCreateInfoEXT messenger{};
    messenger.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messenger.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT;
    messenger.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messenger.pfnUserCallback = on_validation_message;
    // The slot must outlive the messenger and the instance. It does, because the core's destructor
    // destroys both in its body, before its members go. A device may change the sink inside the
    // slot later without this pointer changing.
    messenger.pUserData = core->sink.get();
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    // Chained, the messenger also hears the creation and destruction of the
    // instance itself, which its own handle cannot cover.
    info.pNext = debug_utils ? &messenger : nullptr;
    info.pApplicationInfo = &app;
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    if (VkResult r = vkCreateInstance(&info, nullptr, &core->instance); r != VK_SUCCESS)
        return std::unexpected(Error{fmt::format("vkCreateInstance failed (VkResult {})", static_cast<int>(r))});
    if (debug_utils) {
        // An extension function is not exported by the loader like the core ones, so its address
        // is asked for by name. If there is none, the messenger stays null and the instance works
        // without it.
        auto create = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
            vkGetInstanceProcAddr(core->instance, "vkCreateDebugUtilsMessengerEXT"));
        if (create)
            create(core->instance, &messenger, nullptr, &core->messenger);
    }
    return std::make_unique<VulkanInstance>(std::move(core));
}

}  // namespace gw::platform::gpu
