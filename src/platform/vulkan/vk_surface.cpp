// A window's surface and its swapchain. Frames are acquired with a fence the
// surface waits on, so the work submitted after an acquire needs no semaphore;
// presenting signals a semaphore of the image behind all work submitted before
// and hands the image over on it. Between frames every image rests in the
// present layout, so a frame that was acquired but not drawn still presents.
#include <algorithm>
#include <stdexcept>

#include <fmt/core.h>

#include "platform/vulkan/vk_objects.hpp"

namespace gw::platform::gpu::vk {

namespace {

// Modes without a counterpart here, such as the shared-image ones, give nullopt, and offer_of
// leaves them out of its list.
std::optional<PresentMode> present_mode_of(VkPresentModeKHR mode) {
    switch (mode) {
        case VK_PRESENT_MODE_FIFO_KHR: return PresentMode::Fifo;
        case VK_PRESENT_MODE_FIFO_RELAXED_KHR: return PresentMode::FifoRelaxed;
        case VK_PRESENT_MODE_IMMEDIATE_KHR: return PresentMode::Immediate;
        case VK_PRESENT_MODE_MAILBOX_KHR: return PresentMode::Mailbox;
        default: return std::nullopt;
    }
}

// The default covers Fifo and any value that names no single Vulkan mode. In configure the mode
// has already been resolved and found among the offered ones by then, so the fallback does not
// hide a wrong choice there.
VkPresentModeKHR vk_present_mode(PresentMode mode) {
    switch (mode) {
        case PresentMode::FifoRelaxed: return VK_PRESENT_MODE_FIFO_RELAXED_KHR;
        case PresentMode::Immediate: return VK_PRESENT_MODE_IMMEDIATE_KHR;
        case PresentMode::Mailbox: return VK_PRESENT_MODE_MAILBOX_KHR;
        default: return VK_PRESENT_MODE_FIFO_KHR;
    }
}

// A format counts as sRGB when taking the sRGB part away changes it; a format with no sRGB form
// compares equal to itself and gives false.
bool is_srgb(TextureFormat format) { return without_srgb(format) != format; }

// The result is printed as its number, so a lost device reads "vkQueueSubmit failed (VkResult
// -4)".
std::string vk_failure(const char* what, VkResult result) {
    return fmt::format("{} failed (VkResult {})", what, static_cast<int>(result));
}

// Use runs configure, then acquire and present in turn. Until a configure succeeds in making a
// swapchain, acquire fails with Other and present does nothing. Configuring again replaces the
// swapchain, its images and its semaphores, and drops a frame that was acquired but not presented.
class VulkanSurface final : public Surface {
public:
    VulkanSurface(std::shared_ptr<InstanceCore> instance, std::shared_ptr<Window> window, VkSurfaceKHR surface)
        : instance_(std::move(instance)), window_(std::move(window)), surface_(surface) {}
    ~VulkanSurface() override;

    SurfaceCapabilities capabilities(const Adapter& adapter) const override;
    std::optional<SurfaceConfiguration> default_configuration(const Adapter& adapter, std::uint32_t width,
                                                              std::uint32_t height) const override;
    std::expected<void, Error> configure(Device& device, const SurfaceConfiguration& config) override;
    PresentMode present_mode() const override { return mode_; }
    std::expected<SurfaceFrame, AcquireError> acquire() override;
    void present() override;

    VkSurfaceKHR handle() const { return surface_; }

private:
    // What the surface offers a device, with the driver's own record of it
    // (absent when the driver would not give it), from one query each.
    struct Offer {
        // Filled as far as the queries succeed: formats and present modes are gathered even when
        // `raw` ends up holding an error.
        SurfaceCapabilities offered;
        std::expected<VkSurfaceCapabilitiesKHR, VkResult> raw;
    };
    Offer offer_of(VkPhysicalDevice physical) const;
    void release_swapchain();
    std::expected<void, Error> rest_images_in_present_layout();

    // Held because the destructor needs the instance to destroy the surface. Members are released
    // after the destructor's body, so instance and window both outlive the VkSurfaceKHR.
    std::shared_ptr<InstanceCore> instance_;
    std::shared_ptr<Window> window_;
    VkSurfaceKHR surface_;
    // Null until the first configure. The swapchain, semaphores and fence below belong to this
    // device and must be destroyed through it.
    std::shared_ptr<DeviceShared> device_;
    VkSwapchainKHR swapchain_ = VK_NULL_HANDLE;
    // Indexed by the swapchain's image index, as is ready_; the two are filled in the same loop
    // and cleared together.
    std::vector<std::shared_ptr<VkTextureObject>> images_;
    std::vector<VkSemaphore> ready_;  // one per image: its work is done, it may be shown
    // One fence is enough for all images, since acquire waits for it and resets it before it
    // returns a frame.
    VkFence acquired_ = VK_NULL_HANDLE;
    // The index of the frame between acquire and present; UINT32_MAX means there is none.
    std::uint32_t current_ = UINT32_MAX;
    PresentMode mode_ = PresentMode::Fifo;
};

// Vulkan wants a surface's swapchains gone before the surface, so the swapchain is released first.
// The fence is destroyed here because release_swapchain keeps it for the next configure.
VulkanSurface::~VulkanSurface() {
    release_swapchain();
    if (device_ && acquired_ != VK_NULL_HANDLE) vkDestroyFence(device_->core->device, acquired_, nullptr);
    vkDestroySurfaceKHR(instance_->instance, surface_, nullptr);
}

// Waits for the device first, because submitted work may still use the images or signal the
// semaphores. Every handle is reset afterwards, so a second call finds nothing left to destroy.
// device_ and the fence stay as they are.
void VulkanSurface::release_swapchain() {
    if (!device_) return;
    const VkDevice device = device_->core->device;
    vkDeviceWaitIdle(device);
    for (VkSemaphore s : ready_) vkDestroySemaphore(device, s, nullptr);
    ready_.clear();
    images_.clear();
    if (swapchain_ != VK_NULL_HANDLE) vkDestroySwapchainKHR(device, swapchain_, nullptr);
    swapchain_ = VK_NULL_HANDLE;
    current_ = UINT32_MAX;
}

VulkanSurface::Offer VulkanSurface::offer_of(VkPhysicalDevice physical) const {
    // The error is a placeholder; both outcomes of the capabilities query below overwrite it.
    Offer offer{{}, std::unexpected(VK_ERROR_UNKNOWN)};
    SurfaceCapabilities& out = offer.offered;
    std::uint32_t count = 0;
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface_, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physical, surface_, &count, formats.data());
    // The second call writes back how many entries it filled, which can be fewer than the first
    // call announced; the surplus zeroed entries are cut off.
    formats.resize(count);
    // configure creates swapchains in the sRGB non-linear colour space alone, so formats offered
    // with another one are skipped. The same format may be listed several times with different
    // colour spaces, hence the search before adding.
    for (const VkSurfaceFormatKHR& f : formats)
        if (f.colorSpace == VK_COLOR_SPACE_SRGB_NONLINEAR_KHR)
            if (auto format = texture_format(f.format);
                format && std::find(out.formats.begin(), out.formats.end(), *format) == out.formats.end())
                out.formats.push_back(*format);
    // The sRGB formats first, as the API's model prefers them; the driver's
    // order otherwise.
    std::stable_partition(out.formats.begin(), out.formats.end(), is_srgb);
    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface_, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physical, surface_, &count, modes.data());
    modes.resize(count);
    for (VkPresentModeKHR m : modes)
        if (auto mode = present_mode_of(m)) out.present_modes.push_back(*mode);
    VkSurfaceCapabilitiesKHR caps{};
    // When this fails, the size limits and usages keep their initial values, and configure reports
    // the kept VkResult.
    if (VkResult r = vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physical, surface_, &caps); r != VK_SUCCESS) {
        offer.raw = std::unexpected(r);
    } else {
        offer.raw = caps;
        out.min_width = caps.minImageExtent.width;
        out.min_height = caps.minImageExtent.height;
        out.max_width = caps.maxImageExtent.width;
        out.max_height = caps.maxImageExtent.height;
        if (caps.supportedUsageFlags & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT)
            out.usages |= texture_usage::RENDER_ATTACHMENT;
        if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_SRC_BIT) out.usages |= texture_usage::COPY_SRC;
        if (caps.supportedUsageFlags & VK_IMAGE_USAGE_TRANSFER_DST_BIT) out.usages |= texture_usage::COPY_DST;
    }
    return offer;
}

SurfaceCapabilities VulkanSurface::capabilities(const Adapter& adapter) const {
    return offer_of(adapter_physical(adapter)).offered;
}

// Gives nothing when the adapter's queue family cannot present to this surface, when no usable
// format is offered, or when the images cannot be drawn to.
std::optional<SurfaceConfiguration> VulkanSurface::default_configuration(const Adapter& adapter, std::uint32_t width,
                                                                         std::uint32_t height) const {
    VkBool32 supported = VK_FALSE;
    if (vkGetPhysicalDeviceSurfaceSupportKHR(adapter_physical(adapter), adapter_queue_family(adapter), surface_,
                                             &supported) != VK_SUCCESS ||
        !supported)
        return std::nullopt;
    const SurfaceCapabilities caps = capabilities(adapter);
    if (caps.formats.empty() || !(caps.usages & texture_usage::RENDER_ATTACHMENT)) return std::nullopt;
    SurfaceConfiguration config;
    config.usage = texture_usage::RENDER_ATTACHMENT;
    // offer_of puts sRGB formats first, so this is an sRGB one whenever the surface offers any.
    config.format = caps.formats.front();
    // The size is passed on as given, even zero; configure is where zero is refused and other
    // sizes are clamped.
    config.width = width;
    config.height = height;
    // Not a mode the driver lists: configure resolves it against the offered modes.
    config.present_mode = PresentMode::AutoVsync;
    return config;
}

std::expected<void, Error> VulkanSurface::configure(Device& device, const SurfaceConfiguration& config) {
    std::shared_ptr<DeviceShared> shared = device_shared(device);
    // Moving to another device: the old swapchain and fence have to be destroyed through the old
    // device, so this must come before device_ is overwritten.
    if (device_ && device_ != shared) {
        release_swapchain();
        if (acquired_ != VK_NULL_HANDLE) vkDestroyFence(device_->core->device, acquired_, nullptr);
        acquired_ = VK_NULL_HANDLE;
    }
    device_ = shared;
    const VkDevice vk_device = device_->core->device;
    const VkPhysicalDevice physical = device_->core->physical;
    // A minimised window has a drawable size of 0 × 0, so this is an ordinary case. On the same
    // device the previous swapchain is left untouched.
    if (config.width == 0 || config.height == 0)
        return std::unexpected(Error{"a surface cannot be configured with a zero side"});
    // Asked afresh at each configure, since the limits can change with the window.
    const Offer offer = offer_of(physical);
    const SurfaceCapabilities& offered = offer.offered;
    // Swapchain images take only the formats the surface offers (drivers
    // offer an sRGB format's linear twin beside it).
    if (std::find(offered.formats.begin(), offered.formats.end(), config.format) == offered.formats.end())
        return std::unexpected(Error{"the surface does not offer the configured format"});
    if (!offer.raw)
        return std::unexpected(Error{vk_failure("vkGetPhysicalDeviceSurfaceCapabilitiesKHR", offer.raw.error())});
    const VkSurfaceCapabilitiesKHR& caps = *offer.raw;
    mode_ = resolve_present_mode(config.present_mode, offered.present_modes);
    if (std::find(offered.present_modes.begin(), offered.present_modes.end(), mode_) == offered.present_modes.end())
        return std::unexpected(
            Error{fmt::format("the surface does not offer present mode {}", present_mode_name(mode_))});

    // With limits of 1 to 4096, a width of 5000 becomes 4096. The inner max keeps the upper bound
    // from falling below the lower one, which std::clamp does not allow: limits of 1 and 0 become
    // 1 and 1.
    const VkExtent2D extent{std::clamp(config.width, caps.minImageExtent.width,
                                       std::max(caps.minImageExtent.width, caps.maxImageExtent.width)),
                            std::clamp(config.height, caps.minImageExtent.height,
                                       std::max(caps.minImageExtent.height, caps.maxImageExtent.height))};
    // One image more than the frames allowed in flight: a latency of 2 asks for 3, raised to the
    // driver's minimum if that is higher. A maxImageCount of 0 means no upper limit, so it must
    // not be used as a bound.
    std::uint32_t images = std::max(caps.minImageCount, config.desired_maximum_frame_latency + 1);
    if (caps.maxImageCount != 0) images = std::min(images, caps.maxImageCount);
    VkSwapchainCreateInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR;
    info.surface = surface_;
    info.minImageCount = images;
    info.imageFormat = vk_format(config.format);
    info.imageColorSpace = VK_COLOR_SPACE_SRGB_NONLINEAR_KHR;
    info.imageExtent = extent;
    info.imageArrayLayers = 1;
    info.imageUsage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    if (config.usage & texture_usage::COPY_SRC) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    if (config.usage & texture_usage::COPY_DST) info.imageUsage |= VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Submitting and presenting go through the same queue, so no sharing between queue families is
    // needed.
    info.imageSharingMode = VK_SHARING_MODE_EXCLUSIVE;
    // The current transform asks the presentation engine for no extra rotation.
    info.preTransform = caps.currentTransform;
    // Opaque makes the window system ignore the alpha that was drawn.
    info.compositeAlpha = (caps.supportedCompositeAlpha & VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR)
                              ? VK_COMPOSITE_ALPHA_OPAQUE_BIT_KHR
                              : VK_COMPOSITE_ALPHA_INHERIT_BIT_KHR;
    info.presentMode = vk_present_mode(mode_);
    info.clipped = VK_TRUE;
    // A window's surface can have one live swapchain at a time, so the old one is handed over to
    // be retired by the creation.
    info.oldSwapchain = swapchain_;
    vkDeviceWaitIdle(vk_device);
    VkSwapchainKHR made = VK_NULL_HANDLE;
    const VkResult created = vkCreateSwapchainKHR(vk_device, &info, nullptr, &made);
    // Runs before the result is checked, because the old swapchain is retired even when the
    // creation fails. It must also come before swapchain_ takes the new handle, or the new
    // swapchain would be the one destroyed.
    release_swapchain();
    if (created != VK_SUCCESS) return std::unexpected(Error{vk_failure("vkCreateSwapchainKHR", created)});
    swapchain_ = made;

    // The driver may make more images than the minimum asked for, so the count is read back.
    std::uint32_t count = 0;
    vkGetSwapchainImagesKHR(vk_device, swapchain_, &count, nullptr);
    std::vector<VkImage> handles(count);
    vkGetSwapchainImagesKHR(vk_device, swapchain_, &count, handles.data());
    for (VkImage image : handles) {
        auto texture = std::make_shared<VkTextureObject>();
        texture->core = device_->core;
        texture->label = "surface";
        texture->image = image;
        // The images belong to the swapchain and go when it is destroyed.
        texture->owned = false;
        // The clamped size, which can differ from the configured one.
        texture->width = extent.width;
        texture->height = extent.height;
        texture->format = config.format;
        texture->usage = config.usage;
        texture->rest = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR;
        images_.push_back(std::move(texture));
        VkSemaphoreCreateInfo semaphore{};
        semaphore.sType = VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO;
        VkSemaphore ready = VK_NULL_HANDLE;
        if (VkResult r = vkCreateSemaphore(vk_device, &semaphore, nullptr, &ready); r != VK_SUCCESS)
            return std::unexpected(Error{vk_failure("vkCreateSemaphore", r)});
        ready_.push_back(ready);
    }
    // The fence survives a new configure on the same device. It is created unsignalled, as
    // vkAcquireNextImageKHR requires of the fence it is given.
    if (acquired_ == VK_NULL_HANDLE) {
        VkFenceCreateInfo fence{};
        fence.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
        if (VkResult r = vkCreateFence(vk_device, &fence, nullptr, &acquired_); r != VK_SUCCESS)
            return std::unexpected(Error{vk_failure("vkCreateFence", r)});
    }
    return rest_images_in_present_layout();
}

// Fresh swapchain images have an undefined layout, which may not be presented. One throwaway
// command buffer moves them all, and the call blocks until the queue is idle.
std::expected<void, Error> VulkanSurface::rest_images_in_present_layout() {
    const VkDevice vk_device = device_->core->device;
    VkCommandBufferAllocateInfo alloc{};
    alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    alloc.commandPool = device_->pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    if (VkResult r = vkAllocateCommandBuffers(vk_device, &alloc, &commands); r != VK_SUCCESS)
        return std::unexpected(Error{vk_failure("vkAllocateCommandBuffers", r)});
    VkCommandBufferBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(commands, &begin);
    // Naming the old layout as undefined lets the driver discard the contents, and nothing has
    // been drawn yet.
    for (const auto& image : images_)
        image_barrier(commands, image->image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                      VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    vkEndCommandBuffer(commands);
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &commands;
    VkResult r = vkQueueSubmit(device_->queue, 1, &submit, VK_NULL_HANDLE);
    // The command buffer may not be freed while the queue still runs it, so the wait comes before
    // the free.
    if (r == VK_SUCCESS) r = vkQueueWaitIdle(device_->queue);
    vkFreeCommandBuffers(vk_device, device_->pool, 1, &commands);
    if (r != VK_SUCCESS) return std::unexpected(Error{vk_failure("vkQueueSubmit", r)});
    return {};
}

// Blocks for up to a second for an image, then until that image is really free. On an error no
// image was obtained and current_ is left alone.
std::expected<SurfaceFrame, AcquireError> VulkanSurface::acquire() {
    if (swapchain_ == VK_NULL_HANDLE) return std::unexpected(AcquireError::Other);
    const VkDevice vk_device = device_->core->device;
    std::uint32_t index = 0;
    constexpr std::uint64_t ONE_SECOND = 1'000'000'000;
    const VkResult r = vkAcquireNextImageKHR(vk_device, swapchain_, ONE_SECOND, VK_NULL_HANDLE, acquired_, &index);
    switch (r) {
        case VK_SUCCESS:
        // A suboptimal swapchain has still handed out an image, so it counts as success and is
        // passed on as the frame's second field.
        case VK_SUBOPTIMAL_KHR: break;
        case VK_TIMEOUT:
        case VK_NOT_READY: return std::unexpected(AcquireError::Timeout);
        case VK_ERROR_OUT_OF_DATE_KHR: return std::unexpected(AcquireError::Outdated);
        case VK_ERROR_SURFACE_LOST_KHR: return std::unexpected(AcquireError::Lost);
        default: return std::unexpected(AcquireError::Other);
    }
    // The call above may return an index while the display still reads the image; the fence
    // signals once it is free to be drawn over. It is reset here because the next acquire needs it
    // unsignalled.
    vkWaitForFences(vk_device, 1, &acquired_, VK_TRUE, UINT64_MAX);
    vkResetFences(vk_device, 1, &acquired_);
    current_ = index;
    return SurfaceFrame{images_[index], r == VK_SUBOPTIMAL_KHR};
}

// Does nothing without an acquired frame, so a second call in a row is harmless. The frame's
// drawing must have been submitted to the device's queue before this.
void VulkanSurface::present() {
    if (current_ == UINT32_MAX) return;
    // Cleared up front, so the frame counts as spent on every way out, a failed submit included.
    const std::uint32_t index = std::exchange(current_, UINT32_MAX);
    // A submit without command buffers. Its signal still waits for everything submitted earlier to
    // the same queue, which is how the semaphore comes to cover the frame's drawing.
    VkSubmitInfo submit{};
    submit.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &ready_[index];
    // If this fails nothing will signal the semaphore, and a present waiting on it might never
    // finish, so the frame is dropped and the failure reported.
    if (VkResult r = vkQueueSubmit(device_->queue, 1, &submit, VK_NULL_HANDLE); r != VK_SUCCESS) {
        device_->core->report(vk_failure("vkQueueSubmit", r));
        return;
    }
    VkPresentInfoKHR info{};
    info.sType = VK_STRUCTURE_TYPE_PRESENT_INFO_KHR;
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &ready_[index];
    info.swapchainCount = 1;
    info.pSwapchains = &swapchain_;
    info.pImageIndices = &index;
    // An outdated or suboptimal swapchain shows at the next acquire, where the
    // caller configures again; nothing to do here.
    (void)vkQueuePresentKHR(device_->queue, &info);
}

}  // namespace

// The cast is unchecked: the surface must be one of this back-end's, as make_surface returns.
VkSurfaceKHR surface_handle(const Surface& surface) { return static_cast<const VulkanSurface&>(surface).handle(); }

// Takes over the VkSurfaceKHR, which the returned object destroys; the caller must not destroy it
// too.
std::unique_ptr<Surface> make_surface(std::shared_ptr<InstanceCore> instance, std::shared_ptr<Window> window,
                                      VkSurfaceKHR surface) {
    return std::make_unique<VulkanSurface>(std::move(instance), std::move(window), surface);
}

}  // namespace gw::platform::gpu::vk
