// The Vulkan back-end's own records behind the GPU interface's objects, shared
// by its device and command files only.
#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/gpu.hpp"
#include "platform/vulkan/vulkan_gpu.hpp"

namespace gw::platform::gpu::vk {

// Where the validation layer's messages and the back-end's own failures go;
// shared by the instance's messenger and the device that sets the sink. What
// arrives before a sink is set (the device's own creation reports through the
// instance's messenger) is held and handed to the first sink, so none is lost
// to the order of creation.
struct SinkSlot {
    static constexpr std::size_t HELD_AT_MOST = 256;
    std::mutex mutex;
    ErrorSink sink;
    std::vector<std::string> held;
    void report(const std::string& message) {
        std::lock_guard lock(mutex);
        if (sink)
            sink(Error{message});
        else if (held.size() < HELD_AT_MOST)
            held.push_back(message);
    }
    void set(ErrorSink given) {
        std::lock_guard lock(mutex);
        sink = std::move(given);
        if (sink)
            for (const std::string& message : std::exchange(held, {}))
                sink(Error{message});
    }
};

struct InstanceCore {
    VkInstance instance = VK_NULL_HANDLE;
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    std::shared_ptr<SinkSlot> sink = std::make_shared<SinkSlot>();
    InstanceOptions options;
    ~InstanceCore();
};

// The device and what outlives every object made from it: objects keep this
// alive, so their own destructors can still release their handles.
struct DeviceCore {
    std::shared_ptr<InstanceCore> instance;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkPhysicalDeviceMemoryProperties memory{};
    ~DeviceCore();

    void report(const std::string& message) const { instance->sink->report(message); }
    // Reports and throws: a failed creation leaves nothing the caller could use.
    [[noreturn]] void fail(const std::string& what, VkResult result) const;
    std::uint32_t memory_type(std::uint32_t allowed, VkMemoryPropertyFlags wanted,
                              VkMemoryPropertyFlags preferred = 0) const;
};

struct VkBufferObject final : Buffer {
    std::shared_ptr<DeviceCore> core;
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    void* mapped = nullptr;  // host-visible buffers only (staging, read-back)
    // The bytes written into an INDIRECT buffer, for the CPU check of multi-draws.
    std::vector<std::uint8_t> shadow;
    ~VkBufferObject() override;
};

struct VkTextureObject final : Texture {
    std::shared_ptr<DeviceCore> core;
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageLayout rest = VK_IMAGE_LAYOUT_UNDEFINED;  // the layout between commands
    bool owned = true;                               // a swapchain's images belong to the swapchain
    ~VkTextureObject() override;
};

struct VkViewObject final : TextureView {
    std::shared_ptr<DeviceCore> core;
    VkImageView view = VK_NULL_HANDLE;
    ~VkViewObject() override;
};

struct VkSamplerObject final : Sampler {
    std::shared_ptr<DeviceCore> core;
    VkSampler sampler = VK_NULL_HANDLE;
    ~VkSamplerObject() override;
};

struct VkShaderObject final : ShaderModule {
    std::shared_ptr<DeviceCore> core;
    VkShaderModule module = VK_NULL_HANDLE;
    std::vector<SpecConstant> constants;
    ~VkShaderObject() override;
};

struct VkLayoutObject final : BindGroupLayout {
    std::shared_ptr<DeviceCore> core;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    std::vector<LayoutEntry> entries;
    bool update_after_bind = false;
    ~VkLayoutObject() override;
};

struct VkBindGroupObject final : BindGroup {
    std::shared_ptr<DeviceCore> core;
    std::shared_ptr<BindGroupLayout> layout;
    VkDescriptorPool pool = VK_NULL_HANDLE;
    VkDescriptorSet set = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<Object>> held;  // what the set names
    ~VkBindGroupObject() override;
};

struct VkPipelineLayoutObject final : PipelineLayout {
    std::shared_ptr<DeviceCore> core;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<BindGroupLayout>> groups;
    ~VkPipelineLayoutObject() override;
};

struct VkPipelineObject final : RenderPipeline {
    std::shared_ptr<DeviceCore> core;
    VkPipeline pipeline = VK_NULL_HANDLE;
    std::shared_ptr<PipelineLayout> layout;
    ~VkPipelineObject() override;
};

struct DeviceShared;

// A finished command buffer with everything its commands name, kept until the
// submission that ran it has completed.
struct VkCommandsObject final : CommandBuffer {
    std::shared_ptr<DeviceCore> core;
    std::shared_ptr<DeviceShared> owner;  // keeps the pool its buffer came from
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    std::vector<std::shared_ptr<Object>> held;
    std::vector<std::function<void()>> release;  // framebuffers made for its passes
    ~VkCommandsObject() override;
};

VkFormat vk_format(TextureFormat format);
// The interface's format of a Vulkan one, or none for a format it does not name.
std::optional<TextureFormat> texture_format(VkFormat format);

// Render passes by (colour format, depth present, depth stored): pipelines are
// made against the same key their passes use, and a key's pass is made once.
class RenderPassCache {
public:
    explicit RenderPassCache(std::shared_ptr<DeviceCore> core) : core_(std::move(core)) {}
    ~RenderPassCache();
    VkRenderPass get(TextureFormat colour, bool depth, bool store_depth, VkImageLayout colour_final);

private:
    std::shared_ptr<DeviceCore> core_;
    std::mutex mutex_;
    std::map<std::tuple<int, bool, bool, int>, VkRenderPass> passes_;
};

// A barrier that orders every earlier access before every later one: the
// back-end trades a little overlap for never missing a hazard.
void full_barrier(VkCommandBuffer commands);
void image_barrier(VkCommandBuffer commands, VkImage image, VkImageAspectFlags aspect, VkImageLayout from,
                   VkImageLayout to);

std::unique_ptr<CommandEncoder> make_encoder(std::shared_ptr<DeviceShared> shared);

// What encoders need of their device.
struct DeviceShared {
    std::shared_ptr<DeviceCore> core;
    VkQueue queue = VK_NULL_HANDLE;
    VkCommandPool pool = VK_NULL_HANDLE;
    std::unique_ptr<RenderPassCache> passes;
    Features features;
    VkQueryPool timestamps = VK_NULL_HANDLE;
    ~DeviceShared();
};

// What the surface needs of the objects behind the interface.
std::shared_ptr<DeviceShared> device_shared(Device& device);
VkPhysicalDevice adapter_physical(const Adapter& adapter);
std::uint32_t adapter_queue_family(const Adapter& adapter);
VkSurfaceKHR surface_handle(const Surface& surface);
std::unique_ptr<Surface> make_surface(std::shared_ptr<InstanceCore> instance, std::shared_ptr<Window> window,
                                      VkSurfaceKHR surface);

}  // namespace gw::platform::gpu::vk
