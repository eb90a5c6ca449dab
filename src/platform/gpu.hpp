// The GPU as the renderer sees it: an instance lists adapters, an adapter
// grants a device, and the device makes buffers, textures, samplers, bind
// groups and pipelines and owns one queue. A command encoder records at most
// one render pass at a time and copies textures into buffers; the queue takes
// finished command buffers and writes into buffers and textures (always through
// a staging copy, never into mapped device memory); a buffer is read back by a
// map request whose callback runs inside `Device::poll`.
//
// Objects are shared handles: a bind group keeps its buffers and textures, a
// view its texture, so a caller may drop what it no longer names. The first
// back-end is Vulkan (platform/vulkan); the tests use a recording fake.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window.hpp"

namespace gw::platform::gpu {

// The API back-ends an adapter may be driven by; names as the reports print them.
enum class Backend : std::uint8_t { Noop, Vulkan, Metal, Dx12, Gl, BrowserWebGpu };

inline std::string_view backend_name(Backend backend) {
    switch (backend) {
    case Backend::Noop: return "Noop";
    case Backend::Vulkan: return "Vulkan";
    case Backend::Metal: return "Metal";
    case Backend::Dx12: return "Dx12";
    case Backend::Gl: return "Gl";
    case Backend::BrowserWebGpu: return "BrowserWebGpu";
    }
    return "Noop";
}

// A failure of the API, with its own message (no context added here).
struct Error {
    std::string message;
};

// The optional features the renderer can use. `binding_arrays` stands for the
// whole bindless set: arrays of sampled textures indexed non-uniformly,
// partially bound and updated after binding.
struct Features {
    bool binding_arrays = false;
    bool indirect_first_instance = false;
    bool multi_draw_indirect = false;
    bool timestamps = false;

    Features operator&(const Features& o) const {
        return {binding_arrays && o.binding_arrays, indirect_first_instance && o.indirect_first_instance,
                multi_draw_indirect && o.multi_draw_indirect, timestamps && o.timestamps};
    }
    bool operator==(const Features&) const = default;
};

struct Limits {
    std::uint32_t max_texture_dimension_2d = 0;
    // Elements of a texture array in one stage: the update-after-bind limit
    // when binding arrays are granted, else the plain sampled-image limit.
    std::uint32_t max_binding_array_elements = 0;
    std::uint64_t max_storage_buffer_binding_size = 0;
    bool operator==(const Limits&) const = default;
};

struct AdapterInfo {
    std::string name;
    std::uint32_t vendor = 0;
    std::uint32_t device = 0;
    Backend backend = Backend::Noop;
    std::string driver;
    std::string driver_info;
    Features features;
    Limits limits;
};

// How an instance is made. `validate_indirect` checks the commands of every
// multi-draw against the index buffer before it is recorded.
// `extensions` are the API's instance extensions a window's surface needs.
struct InstanceOptions {
    bool vulkan_only = false;
    bool validate_indirect = true;
    std::vector<std::string> extensions;
};

// The formats a texture or a surface may have. The sRGB ones (and the
// compressed ones) come only from surfaces and their twin rule.
enum class TextureFormat : std::uint8_t {
    Rgba8Unorm,
    Bgra8Unorm,
    Depth32Float,
    Rgba8UnormSrgb,
    Bgra8UnormSrgb,
    Rgba16Float,
    Rgb10a2Unorm,
    Bc1RgbaUnorm,
    Bc1RgbaUnormSrgb,
    Bc2RgbaUnorm,
    Bc2RgbaUnormSrgb,
    Bc3RgbaUnorm,
    Bc3RgbaUnormSrgb,
    Bc7RgbaUnorm,
    Bc7RgbaUnormSrgb,
};

// The format without the sRGB conversion: an sRGB format's linear twin, every
// other format itself.
constexpr TextureFormat without_srgb(TextureFormat format) {
    switch (format) {
        case TextureFormat::Rgba8UnormSrgb: return TextureFormat::Rgba8Unorm;
        case TextureFormat::Bgra8UnormSrgb: return TextureFormat::Bgra8Unorm;
        case TextureFormat::Bc1RgbaUnormSrgb: return TextureFormat::Bc1RgbaUnorm;
        case TextureFormat::Bc2RgbaUnormSrgb: return TextureFormat::Bc2RgbaUnorm;
        case TextureFormat::Bc3RgbaUnormSrgb: return TextureFormat::Bc3RgbaUnorm;
        case TextureFormat::Bc7RgbaUnormSrgb: return TextureFormat::Bc7RgbaUnorm;
        default: return format;
    }
}

namespace buffer_usage {
inline constexpr std::uint32_t MAP_READ = 1, COPY_SRC = 2, COPY_DST = 4, INDEX = 8, VERTEX = 16, STORAGE = 32,
                               INDIRECT = 64;
}
namespace texture_usage {
inline constexpr std::uint32_t COPY_SRC = 1, COPY_DST = 2, TEXTURE_BINDING = 4, RENDER_ATTACHMENT = 8;
}
namespace stage {
inline constexpr std::uint32_t VERTEX = 1, FRAGMENT = 2;
}

// Every object carries the number its device gave it (in creation order) and
// its label, so a recording can name what a command used.
class Object {
public:
    virtual ~Object() = default;
    std::uint64_t serial = 0;
    std::string label;
};

class Buffer : public Object {
public:
    std::uint64_t size = 0;
    std::uint32_t usage = 0;
};

class Texture : public Object {
public:
    std::uint32_t width = 0, height = 0;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::uint32_t usage = 0;
};

class TextureView : public Object {
public:
    std::shared_ptr<Texture> texture;
};

class Sampler : public Object {};
class ShaderModule : public Object {};
class BindGroupLayout : public Object {};
class BindGroup : public Object {};
class PipelineLayout : public Object {};
class RenderPipeline : public Object {};
class CommandBuffer : public Object {};

struct BufferDesc {
    std::string label;
    std::uint64_t size = 0;
    std::uint32_t usage = 0;
};

struct TextureDesc {
    std::string label;
    std::uint32_t width = 1, height = 1;
    TextureFormat format = TextureFormat::Rgba8Unorm;
    std::uint32_t usage = 0;
};

enum class AddressMode : std::uint8_t { Repeat, ClampToEdge };
enum class Filter : std::uint8_t { Nearest, Linear };

struct SamplerDesc {
    AddressMode u = AddressMode::ClampToEdge, v = AddressMode::ClampToEdge, w = AddressMode::ClampToEdge;
    Filter mag = Filter::Nearest, min = Filter::Nearest, mipmap = Filter::Nearest;
    float lod_min = 0.0f, lod_max = 32.0f;
};

enum class BindingKind : std::uint8_t { StorageBuffer, Texture, Sampler };

struct LayoutEntry {
    std::uint32_t binding = 0;
    std::uint32_t stages = 0;
    BindingKind kind = BindingKind::StorageBuffer;
    // Above 1: an array of textures, bound partially and indexed non-uniformly.
    std::uint32_t count = 1;
};

struct BindGroupEntry {
    std::uint32_t binding = 0;
    std::shared_ptr<Buffer> buffer;                    // whole buffer
    std::vector<std::shared_ptr<TextureView>> views;   // one, or the array
    std::shared_ptr<Sampler> sampler;
};

enum class VertexFormat : std::uint8_t {
    Float32, Float32x2, Float32x3, Float32x4, Unorm8x4, Snorm8x4, Uint32, Uint32x2, Sint32
};

struct VertexAttribute {
    std::uint32_t location = 0;
    std::uint32_t offset = 0;
    VertexFormat format = VertexFormat::Float32;
};

struct VertexStream {
    std::uint32_t stride = 0;
    std::vector<VertexAttribute> attributes;
};

enum class BlendFactor : std::uint8_t { Zero, One, SrcAlpha, OneMinusSrcAlpha, DstAlpha };
enum class BlendOp : std::uint8_t { Add, ReverseSubtract };

struct BlendComponent {
    BlendFactor src = BlendFactor::One;
    BlendFactor dst = BlendFactor::Zero;
    BlendOp op = BlendOp::Add;
    bool operator==(const BlendComponent&) const = default;
};

struct BlendState {
    BlendComponent colour, alpha;
    bool operator==(const BlendState&) const = default;
};

enum class CompareFunction : std::uint8_t { Always, Less, LessEqual };

// A pipeline-overridable constant given by its name in the shader source.
struct NamedConstant {
    std::string name;
    double value = 0.0;
};

// Triangle lists, counter-clockwise front faces, no culling, one sample: the
// only state the renderer draws with.
struct PipelineDesc {
    std::string label;
    std::shared_ptr<PipelineLayout> layout;
    std::shared_ptr<ShaderModule> vertex_module;
    std::string vertex_entry = "main";
    std::shared_ptr<ShaderModule> fragment_module;
    std::string fragment_entry = "main";
    std::vector<NamedConstant> constants;  // to both stages
    std::vector<VertexStream> streams;
    TextureFormat colour_format = TextureFormat::Rgba8Unorm;
    std::optional<BlendState> blend;
    bool depth_write = false;
    CompareFunction depth_compare = CompareFunction::Always;
    // Drawn in passes with a depth target (the renderer's), or in passes of
    // a colour target alone.
    bool depth_target = true;
};

struct Colour {
    double r = 0, g = 0, b = 0, a = 0;
};

struct RenderPassDesc {
    std::shared_ptr<TextureView> colour;
    Colour clear_colour;
    std::shared_ptr<TextureView> depth;  // optional
    float clear_depth = 1.0f;
    bool store_depth = false;
    bool timestamps = false;  // queries 0 and 1 at the pass's start and end, where offered
};

// The commands of one render pass. Ranges are half-open [first, end).
class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void set_pipeline(const std::shared_ptr<RenderPipeline>& pipeline) = 0;
    virtual void set_bind_group(std::uint32_t index, const std::shared_ptr<BindGroup>& group) = 0;
    virtual void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<Buffer>& buffer) = 0;
    virtual void set_index_buffer(const std::shared_ptr<Buffer>& buffer) = 0;  // 32-bit indices
    // In the renderer's clip space +y is up; the back-end flips as it needs.
    virtual void set_viewport(float x, float y, float width, float height, float min_depth, float max_depth) = 0;
    virtual void draw(std::uint32_t first_vertex, std::uint32_t end_vertex, std::uint32_t first_instance,
                      std::uint32_t end_instance) = 0;
    virtual void draw_indexed(std::uint32_t first_index, std::uint32_t end_index, std::int32_t base_vertex,
                              std::uint32_t first_instance, std::uint32_t end_instance) = 0;
    // `count` commands of five words (index count, instance count, first index,
    // base vertex, first instance) from `offset` of an INDIRECT buffer.
    virtual void multi_draw_indexed_indirect(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                                             std::uint32_t count) = 0;
    virtual void end() = 0;
};

class CommandEncoder {
public:
    virtual ~CommandEncoder() = default;
    // The pass lives until its `end`; the encoder records nothing else meanwhile.
    virtual RenderPass& begin_render_pass(const RenderPassDesc& desc) = 0;
    virtual void copy_texture_to_buffer(const std::shared_ptr<Texture>& texture, const std::shared_ptr<Buffer>& buffer,
                                        std::uint64_t offset, std::uint32_t bytes_per_row,
                                        std::uint32_t rows_per_image) = 0;
    virtual std::shared_ptr<CommandBuffer> finish() = 0;
};

class Queue {
public:
    virtual ~Queue() = default;
    // Takes effect before the commands of the next submission.
    virtual void write_buffer(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset,
                              std::span<const std::uint8_t> bytes) = 0;
    // The whole texture, rows of `bytes_per_row` bytes top to bottom.
    virtual void write_texture(const std::shared_ptr<Texture>& texture, std::span<const std::uint8_t> bytes,
                               std::uint32_t bytes_per_row) = 0;
    // Pending writes first, then the commands; the result is the submission's index.
    virtual std::uint64_t submit(const std::shared_ptr<CommandBuffer>& commands) = 0;
    // An empty submission: only the pending writes go.
    virtual std::uint64_t submit_nothing() = 0;
};

using ErrorSink = std::function<void(const Error&)>;
// The mapped bytes while the callback runs, or why the map failed.
using MapCallback = std::function<void(std::expected<std::span<const std::uint8_t>, Error>)>;

class Device {
public:
    virtual ~Device() = default;
    virtual const Features& features() const = 0;
    virtual const Limits& limits() const = 0;
    virtual Queue& queue() = 0;
    // Where errors that no caller sees go (validation, lost device, failed
    // allocations). Those reported before the first sink is set (the device's
    // own creation included) are held and handed to it; without any sink
    // they are dropped.
    virtual void set_error_sink(ErrorSink sink) = 0;

    virtual std::shared_ptr<Buffer> create_buffer(const BufferDesc& desc) = 0;
    virtual std::shared_ptr<Texture> create_texture(const TextureDesc& desc) = 0;
    virtual std::shared_ptr<TextureView> create_view(const std::shared_ptr<Texture>& texture) = 0;
    virtual std::shared_ptr<Sampler> create_sampler(const SamplerDesc& desc) = 0;
    virtual std::shared_ptr<BindGroupLayout> create_bind_group_layout(std::span<const LayoutEntry> entries) = 0;
    virtual std::shared_ptr<BindGroup> create_bind_group(const std::shared_ptr<BindGroupLayout>& layout,
                                                         std::span<const BindGroupEntry> entries,
                                                         std::string label = {}) = 0;
    virtual std::shared_ptr<PipelineLayout> create_pipeline_layout(
        std::span<const std::shared_ptr<BindGroupLayout>> groups) = 0;
    // SPIR-V words; the module's named specialization constants become what
    // `NamedConstant` names. A module that does not validate is an error.
    virtual std::expected<std::shared_ptr<ShaderModule>, Error> create_shader_module(
        std::span<const std::uint32_t> spirv, std::string label) = 0;
    virtual std::expected<std::shared_ptr<RenderPipeline>, Error> create_render_pipeline(const PipelineDesc& desc) = 0;
    virtual std::unique_ptr<CommandEncoder> create_command_encoder() = 0;

    // Asks for the buffer's bytes [offset, offset + size); the callback runs in
    // a later `poll` once the work submitted so far has finished.
    virtual void map_read(const std::shared_ptr<Buffer>& buffer, std::uint64_t offset, std::uint64_t size,
                          MapCallback callback) = 0;
    // Runs the callbacks that are due; with `wait`, first waits until the
    // device is idle. An error is a lost device.
    virtual std::expected<void, Error> poll(bool wait) = 0;
};

struct DeviceRequest {
    Features features;
    Limits limits;
};

class Adapter {
public:
    virtual ~Adapter() = default;
    virtual const AdapterInfo& info() const = 0;
    // The granted features are exactly the requested ones; asking for one the
    // adapter lacks is an error.
    virtual std::expected<std::unique_ptr<Device>, Error> request_device(const DeviceRequest& request) = 0;
};

// How a surface hands out its frames. The two automatic modes choose among
// what the surface offers when it is configured: with vertical sync FIFO
// (always offered); without it IMMEDIATE, else MAILBOX, else FIFO.
enum class PresentMode : std::uint8_t { AutoVsync, AutoNoVsync, Fifo, FifoRelaxed, Immediate, Mailbox };

inline std::string_view present_mode_name(PresentMode mode) {
    switch (mode) {
        case PresentMode::AutoVsync: return "AutoVsync";
        case PresentMode::AutoNoVsync: return "AutoNoVsync";
        case PresentMode::Fifo: return "Fifo";
        case PresentMode::FifoRelaxed: return "FifoRelaxed";
        case PresentMode::Immediate: return "Immediate";
        case PresentMode::Mailbox: return "Mailbox";
    }
    return "Fifo";
}

// The concrete mode an automatic one stands for among `offered`; a concrete
// mode stands for itself.
inline PresentMode resolve_present_mode(PresentMode mode, std::span<const PresentMode> offered) {
    const auto has = [&](PresentMode m) {
        for (PresentMode o : offered)
            if (o == m) return true;
        return false;
    };
    if (mode == PresentMode::AutoVsync) return PresentMode::Fifo;
    if (mode != PresentMode::AutoNoVsync) return mode;
    if (has(PresentMode::Immediate)) return PresentMode::Immediate;
    if (has(PresentMode::Mailbox)) return PresentMode::Mailbox;
    return PresentMode::Fifo;
}

struct SurfaceCapabilities {
    std::vector<TextureFormat> formats;  // the preferred one first
    std::vector<PresentMode> present_modes;
    std::uint32_t min_width = 1, min_height = 1, max_width = 0, max_height = 0;
    std::uint32_t usages = 0;  // texture_usage bits
};

struct SurfaceConfiguration {
    std::uint32_t usage = texture_usage::RENDER_ATTACHMENT;
    TextureFormat format = TextureFormat::Bgra8Unorm;
    std::uint32_t width = 1, height = 1;
    PresentMode present_mode = PresentMode::AutoVsync;
    std::uint32_t desired_maximum_frame_latency = 2;
    bool operator==(const SurfaceConfiguration&) const = default;
};

// Why no frame could be acquired. `Occluded` is never reported by X11; the
// fake reports it.
enum class AcquireError : std::uint8_t { Timeout, Outdated, Lost, Occluded, Other };
inline std::string_view acquire_error_name(AcquireError error) {
    switch (error) {
        case AcquireError::Timeout: return "timeout";
        case AcquireError::Outdated: return "outdated";
        case AcquireError::Lost: return "lost";
        case AcquireError::Occluded: return "occluded";
        case AcquireError::Other: return "other";
    }
    return "other";
}

struct SurfaceFrame {
    std::shared_ptr<Texture> texture;
    bool suboptimal = false;  // still drawable, but a new configuration would fit better
};

// A window's presentation surface. It holds its share of the window and
// lives no longer than its instance.
class Surface {
public:
    virtual ~Surface() = default;
    virtual SurfaceCapabilities capabilities(const Adapter& adapter) const = 0;
    // The configuration for the adapter and the size: the preferred format,
    // render-attachment use, vertical sync; none when the surface offers no
    // format to the adapter.
    virtual std::optional<SurfaceConfiguration> default_configuration(const Adapter& adapter, std::uint32_t width,
                                                                      std::uint32_t height) const = 0;
    virtual std::expected<void, Error> configure(Device& device, const SurfaceConfiguration& config) = 0;
    // The present mode the last configuration resolved to.
    virtual PresentMode present_mode() const = 0;
    virtual std::expected<SurfaceFrame, AcquireError> acquire() = 0;
    // Shows the frame acquired last, after the work submitted before.
    virtual void present() = 0;
};

class Instance {
public:
    virtual ~Instance() = default;
    virtual const InstanceOptions& options() const = 0;
    // The API's own first choice among the adapters (one that can present to
    // `compatible` when given), or an error when there is none.
    virtual std::expected<std::shared_ptr<Adapter>, Error> request_adapter(const Surface* compatible = nullptr) = 0;
    virtual std::vector<AdapterInfo> adapters() = 0;
    // A surface for the window; it keeps the window alive. Also how a lost
    // surface is made again.
    virtual std::expected<std::unique_ptr<Surface>, Error> create_surface(std::shared_ptr<Window> window) = 0;
};

// How a caller makes an instance: the real back-end's, or a test's fake.
using InstanceMaker = std::function<std::expected<std::unique_ptr<Instance>, Error>(const InstanceOptions&)>;

}  // namespace gw::platform::gpu
