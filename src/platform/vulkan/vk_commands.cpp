// Command encoders and render passes of the Vulkan back-end.
#include <cstring>

#include <fmt/core.h>

#include "platform/vulkan/vk_objects.hpp"

namespace gw::platform::gpu::vk {

namespace {

constexpr std::uint32_t INDIRECT_COMMAND_BYTES = 20;  // five words

// Records into the encoder's command buffer and adds each object a command uses to held_, so that
// the object lasts as long as the recorded commands even if the caller lets go of it. Bind groups
// may be set before the pipeline; they wait in groups_ until a layout is known to bind them with.
class VulkanPass final : public RenderPass {
public:
    VulkanPass(std::shared_ptr<DeviceShared> shared, VkCommandBuffer commands, std::vector<std::shared_ptr<Object>>& held)
        : shared_(std::move(shared)), commands_(commands), held_(held) {}

    void begin(const RenderPassDesc& desc, std::vector<std::function<void()>>& release);

    void set_pipeline(const std::shared_ptr<RenderPipeline>& pipeline) override {
        auto& p = static_cast<VkPipelineObject&>(*pipeline);
        vkCmdBindPipeline(commands_, VK_PIPELINE_BIND_POINT_GRAPHICS, p.pipeline);
        held_.push_back(pipeline);
        auto& layout = static_cast<VkPipelineLayoutObject&>(*p.layout);
        // Bound groups stay valid across pipelines that share one layout, so only a change of
        // layout goes on to bind them again.
        if (layout.layout == layout_)
            return;
        layout_ = layout.layout;
        // Groups set before this pipeline (the API allows any order) are
        // bound now, each where the new layout takes its kind of group.
        for (std::uint32_t index = 0; index < groups_.size() && index < layout.groups.size(); ++index)
            if (groups_[index] && static_cast<VkBindGroupObject&>(*groups_[index]).layout == layout.groups[index])
                bind(index, *groups_[index]);
        groups_layout_ = &layout;
    }
    void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group) override {
        // groups_ grows to reach the index and leaves null gaps, which set_pipeline skips: a first
        // call with index 2 makes three slots, of which 0 and 1 stay empty.
        if (groups_.size() <= index)
            groups_.resize(index + 1);
        groups_[index] = group;
        held_.push_back(group);
        if (layout_ != VK_NULL_HANDLE)
            bind(index, *group);
    }
    void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer) override {
        const VkDeviceSize offset = 0;
        vkCmdBindVertexBuffers(commands_, slot, 1, &static_cast<VkBufferObject&>(*buffer).buffer, &offset);
        held_.push_back(buffer);
    }
    void set_index_buffer(const std::shared_ptr<Buffer>& buffer) override {
        vkCmdBindIndexBuffer(commands_, static_cast<VkBufferObject&>(*buffer).buffer, 0, VK_INDEX_TYPE_UINT32);
        // Indices are 32-bit, four bytes each, so a buffer of 144 bytes holds 36.
        // multi_draw_indexed_indirect checks its commands against this count; while it is still 0,
        // a checked command that reads an index is refused.
        index_count_ = buffer->size / 4;
        held_.push_back(buffer);
    }
    void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) override {
        // The renderer's clip space has +y up, Vulkan's down: a viewport of
        // negative height starting at the bottom edge flips it, once, for
        // every pipeline.
        const VkViewport viewport{x, y + height, width, -height, min_depth, max_depth};
        // For y 0 and height 600 the viewport starts at 600 with height -600, so its centre is 300
        // and clip y +1 lands on row 0, the top.
        vkCmdSetViewport(commands_, 0, 1, &viewport);
    }
    void draw(std::uint32_t first_vertex, std::uint32_t end_vertex, std::uint32_t first_instance,
              std::uint32_t end_instance) override {
        // The ranges are half-open: vertices 3 to 9 are six vertices starting at 3. An empty or
        // reversed range draws nothing; without the test the unsigned subtraction would wrap to a
        // huge count.
        if (end_vertex > first_vertex && end_instance > first_instance)
            vkCmdDraw(commands_, end_vertex - first_vertex, end_instance - first_instance, first_vertex, first_instance);
    }
    void draw_indexed(std::uint32_t first_index, std::uint32_t end_index, std::int32_t base_vertex,
                      std::uint32_t first_instance, std::uint32_t end_instance) override {
        // The same half-open ranges as in draw(), here over the index buffer; base_vertex is added
        // to each index read and may be negative.
        if (end_index > first_index && end_instance > first_instance)
            vkCmdDrawIndexed(commands_, end_index - first_index, end_instance - first_instance, first_index,
                             base_vertex, first_instance);
    }
    void multi_draw_indexed_indirect(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                                     std::uint32_t count) override;
    void end() override {
        // A second call does nothing, so the encoder may close a pass that the caller may also
        // have closed.
        if (!open_)
            return;
        vkCmdEndRenderPass(commands_);
        if (timestamps_)
            vkCmdWriteTimestamp(commands_, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, shared_->timestamps, 1);
        open_ = false;
    }
    bool open() const { return open_; }

private:
    std::shared_ptr<DeviceShared> shared_;
    VkCommandBuffer commands_;
    // Belongs to the encoder's command record, so the pass must not record anything once that
    // record is gone.
    std::vector<std::shared_ptr<Object>>& held_;
    void bind(std::uint32_t index, BindGroup& group) {
        auto& g = static_cast<VkBindGroupObject&>(group);
        vkCmdBindDescriptorSets(commands_, VK_PIPELINE_BIND_POINT_GRAPHICS, layout_, index, 1, &g.set, 0, nullptr);
    }

    VkPipelineLayout layout_ = VK_NULL_HANDLE;
    const VkPipelineLayoutObject* groups_layout_ = nullptr;
    std::vector<std::shared_ptr<BindGroup>> groups_;
    std::uint64_t index_count_ = 0;
    bool open_ = false;
    bool timestamps_ = false;
};

void VulkanPass::begin(const RenderPassDesc& desc, std::vector<std::function<void()>>& release) {
    auto& colour = static_cast<VkViewObject&>(*desc.colour);
    auto& colour_texture = static_cast<VkTextureObject&>(*colour.texture);
    const bool depth = desc.depth != nullptr;
    // The colour target ends the pass in its resting layout, which is what later barriers and bind
    // groups take as its current layout.
    const VkRenderPass pass =
        shared_->passes->get(colour_texture.format, depth, desc.store_depth, colour_texture.rest);
    VkImageView views[2] = {colour.view, VK_NULL_HANDLE};
    if (depth)
        views[1] = static_cast<VkViewObject&>(*desc.depth).view;
    VkFramebufferCreateInfo fb{};
    fb.sType = VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO;
    fb.renderPass = pass;
    fb.attachmentCount = depth ? 2 : 1;
    fb.pAttachments = views;
    fb.width = colour_texture.width;
    fb.height = colour_texture.height;
    fb.layers = 1;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    if (VkResult r = vkCreateFramebuffer(shared_->core->device, &fb, nullptr, &framebuffer); r != VK_SUCCESS)
        shared_->core->fail("vkCreateFramebuffer", r);
    // The GPU reads the framebuffer while the commands run, so its destruction is left to the
    // command record, which runs these steps when it is itself destroyed.
    release.push_back([core = shared_->core, framebuffer] { vkDestroyFramebuffer(core->device, framebuffer, nullptr); });
    held_.push_back(desc.colour);
    if (depth)
        held_.push_back(desc.depth);

    timestamps_ = desc.timestamps && shared_->timestamps != VK_NULL_HANDLE;
    // Vulkan resets queries only outside a render pass, so this comes before vkCmdBeginRenderPass.
    // Query 0 marks the start here, and end() writes query 1.
    if (timestamps_) {
        vkCmdResetQueryPool(commands_, shared_->timestamps, 0, 2);
        vkCmdWriteTimestamp(commands_, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, shared_->timestamps, 0);
    }
    // Earlier passes and copies of the same targets finish first.
    full_barrier(commands_);
    VkClearValue clears[2]{};
    clears[0].color.float32[0] = static_cast<float>(desc.clear_colour.r);
    clears[0].color.float32[1] = static_cast<float>(desc.clear_colour.g);
    clears[0].color.float32[2] = static_cast<float>(desc.clear_colour.b);
    clears[0].color.float32[3] = static_cast<float>(desc.clear_colour.a);
    // Read only when there is a depth attachment, since clearValueCount is 1 without one.
    clears[1].depthStencil = {desc.clear_depth, 0};
    VkRenderPassBeginInfo begin{};
    begin.sType = VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO;
    begin.renderPass = pass;
    begin.framebuffer = framebuffer;
    begin.renderArea = {{0, 0}, {colour_texture.width, colour_texture.height}};
    begin.clearValueCount = depth ? 2 : 1;
    begin.pClearValues = clears;
    vkCmdBeginRenderPass(commands_, &begin, VK_SUBPASS_CONTENTS_INLINE);
    open_ = true;
    // The API's defaults: the whole target, depth 0 to 1.
    set_viewport(0.0f, 0.0f, static_cast<float>(colour_texture.width), static_cast<float>(colour_texture.height),
                 0.0f, 1.0f);
    const VkRect2D scissor{{0, 0}, {colour_texture.width, colour_texture.height}};
    vkCmdSetScissor(commands_, 0, 1, &scissor);
}

void VulkanPass::multi_draw_indexed_indirect(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                                             std::uint32_t count) {
    // Both checks refuse the whole batch: one command out of range and none of the batch is drawn.
    // The buffer is added to held_ only after they pass.
    auto& source = static_cast<VkBufferObject&>(*buffer);
    if (count == 0)
        return;
    // The offset is compared first so that size minus offset cannot wrap, and the product is taken
    // in 64 bits. A buffer of 100 bytes read from offset 40 has room for three commands of 20
    // bytes.
    if (offset % 4 != 0 || offset > source.size ||
        std::uint64_t{count} * INDIRECT_COMMAND_BYTES > source.size - offset) {
        shared_->core->report(fmt::format("indirect draws {} at {} overrun buffer {:?} of {} bytes", count, offset,
                                          source.label, source.size));
        return;
    }
    // Vulkan checks nothing of the commands themselves: unless the instance
    // was made without it, every command's index range must lie inside the
    // bound index buffer, as the commands stand after the queue's writes.
    if (shared_->core->instance->options.validate_indirect && !source.shadow.empty()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint32_t words[5];
            std::memcpy(words, source.shadow.data() + offset + std::uint64_t{i} * INDIRECT_COMMAND_BYTES,
                        sizeof words);
            // Word 0 is the index count and word 2 the first index: 36 indices from 100 end at
            // 136, which a buffer of 136 indices holds and one of 135 does not. The 64-bit sum
            // cannot wrap.
            const std::uint64_t end = std::uint64_t{words[2]} + words[0];
            if (end > index_count_) {
                shared_->core->report(fmt::format("indirect draw {}: indices {}..{} lie outside the {} of the index "
                                                  "buffer",
                                                  i, words[2], end, index_count_));
                return;
            }
        }
    }
    held_.push_back(buffer);
    // Without this feature Vulkan takes at most one command per indirect call, so the batch is
    // issued one command at a time from the same stride.
    if (shared_->features.multi_draw_indirect) {
        vkCmdDrawIndexedIndirect(commands_, source.buffer, offset, count, INDIRECT_COMMAND_BYTES);
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        vkCmdDrawIndexedIndirect(commands_, source.buffer, offset + std::uint64_t{i} * INDIRECT_COMMAND_BYTES, 1,
                                 INDIRECT_COMMAND_BYTES);
}

// Owns the command record until finish() hands it over, and at most one pass at a time. The pass
// returned by begin_render_pass is destroyed when the next one begins or the encoder goes, so a
// caller must not keep its reference beyond that.
class VulkanEncoder final : public CommandEncoder {
public:
    explicit VulkanEncoder(std::shared_ptr<DeviceShared> shared) : shared_(std::move(shared)) {
        record_ = std::make_shared<VkCommandsObject>();
        record_->core = shared_->core;
        // The record's destructor returns the command buffer to the shared pool, so it keeps the
        // owner of that pool alive.
        record_->owner = shared_;
        record_->pool = shared_->pool;
        VkCommandBufferAllocateInfo alloc{};
        alloc.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
        alloc.commandPool = shared_->pool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        if (VkResult r = vkAllocateCommandBuffers(shared_->core->device, &alloc, &record_->commands); r != VK_SUCCESS)
            shared_->core->fail("vkAllocateCommandBuffers", r);
        VkCommandBufferBeginInfo begin{};
        begin.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(record_->commands, &begin);
    }

    RenderPass& begin_render_pass(const RenderPassDesc& desc) override {
        // Vulkan has no nested render passes: an open one is reported and closed, and recording
        // goes on with the new one.
        if (pass_ && pass_->open()) {
            shared_->core->report("a render pass begins while another is open");
            pass_->end();
        }
        pass_ = std::make_unique<VulkanPass>(shared_, record_->commands, record_->held);
        pass_->begin(desc, record_->release);
        return *pass_;
    }

    void copy_texture_to_buffer(const std::shared_ptr<Texture>& texture, const std::shared_ptr<Buffer>& buffer,
                                std::uint64_t offset, std::uint32_t bytes_per_row,
                                std::uint32_t rows_per_image) override {
        // Vulkan takes copies only outside a render pass, so the caller ends its pass before this
        // call.
        auto& source = static_cast<VkTextureObject&>(*texture);
        auto& target = static_cast<VkBufferObject&>(*buffer);
        const std::uint64_t row = std::uint64_t{source.width} * 4;
        // The last row needs only its texels, not the padding: 100x50 texels at 512 bytes per row
        // take 512 * 49 + 400 = 25488 bytes after the offset.
        if (source.format == TextureFormat::Depth32Float || bytes_per_row < row || bytes_per_row % 4 != 0 ||
            rows_per_image < source.height || offset > target.size ||
            std::uint64_t{bytes_per_row} * (source.height - 1) + row > target.size - offset) {
            shared_->core->report(fmt::format("copy of texture {}x{} into buffer {:?} of {} bytes does not fit",
                                              source.width, source.height, target.label, target.size));
            return;
        }
        VkCommandBuffer commands = record_->commands;
        // The image leaves its resting layout for the copy and returns to it afterwards, so no
        // other code has to track where it stands.
        image_barrier(commands, source.image, VK_IMAGE_ASPECT_COLOR_BIT, source.rest,
                      VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL);
        VkBufferImageCopy region{};
        region.bufferOffset = offset;
        // Vulkan counts the row length in texels, so 512 bytes become 128; the check above made
        // sure the division by four is exact.
        region.bufferRowLength = bytes_per_row / 4;
        region.bufferImageHeight = rows_per_image;
        region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
        region.imageExtent = {source.width, source.height, 1};
        vkCmdCopyImageToBuffer(commands, source.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, target.buffer, 1, &region);
        image_barrier(commands, source.image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                      source.rest);
        record_->held.push_back(texture);
        record_->held.push_back(buffer);
    }

    std::shared_ptr<CommandBuffer> finish() override {
        if (pass_ && pass_->open()) {
            shared_->core->report("a command encoder finishes with its render pass open");
            pass_->end();
        }
        // Work submitted later on the same queue, such as the next batch of writes, then sees what
        // these commands wrote.
        full_barrier(record_->commands);
        vkEndCommandBuffer(record_->commands);
        // Moving leaves record_ null, which tells the destructor that nothing is left to close;
        // the encoder cannot record any more after this.
        return std::move(record_);
    }

    ~VulkanEncoder() override {
        // An encoder dropped before finish() still closes its recording, and the record then frees
        // the command buffer.
        if (record_)
            vkEndCommandBuffer(record_->commands);
    }

private:
    std::shared_ptr<DeviceShared> shared_;
    std::shared_ptr<VkCommandsObject> record_;
    std::unique_ptr<VulkanPass> pass_;
};

}  // namespace

std::unique_ptr<CommandEncoder> make_encoder(std::shared_ptr<DeviceShared> shared) {
    return std::make_unique<VulkanEncoder>(std::move(shared));
}

}  // namespace gw::platform::gpu::vk
