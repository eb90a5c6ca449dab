/*
 * Stands in for a GPU by turning calls into lines of text and keeping written bytes in memory,
 * without drawing anything. A FakeGpu's maker yields instances, which give adapters and surfaces;
 * an adapter gives a device, and the device makes resources and encoders. They share one
 * FakeGpuLog: setup and surface calls go to its events, queue work to its commands. Pass and copy
 * lines stay in their command buffer until it is submitted. The script decides which steps fail,
 * and map callbacks wait for the device's poll.
 */
#include "support/platform/fake_gpu.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

namespace gw::test {

namespace {

// Gives the name used for an object in log lines: "none" for null, "#4" without a label, and the
// serial with the label in quotes, such as #4 "depth", when it has one. The {:?} format also
// escapes special characters, so a label cannot break a line in two.
std::string name_of(const gpu::Object* object) {
    if (!object)
        return "none";
    return object->label.empty() ? fmt::format("#{}", object->serial)
                                 : fmt::format("#{} {:?}", object->serial, object->label);
}

// Makes an object and gives it the next serial of the log. Objects of all types made through here
// share one sequence, so a higher serial means a later creation. Adding a creation anywhere shifts
// the serials after it, and with them the text of lines that name those objects.
template <typename T>
std::shared_ptr<T> made(FakeGpuLog& log, std::string label = {}) {
    auto out = std::make_shared<T>();
    out->serial = ++log.next_serial;
    out->label = std::move(label);
    return out;
}

// Writes each pass call as one line into a list it does not own. The list belongs to the encoder's
// command buffer, which must outlive the pass.
class FakePass final : public gpu::RenderPass {
public:
    explicit FakePass(std::vector<std::string>& lines) : lines_(lines) {}
    void set_pipeline(const std::shared_ptr<gpu::RenderPipeline>& p) override {
        lines_.push_back("pipeline " + name_of(p.get()));
    }
    void set_bind_group(std::uint32_t index, const std::shared_ptr<gpu::BindGroup>& g) override {
        lines_.push_back(fmt::format("group {} {}", index, name_of(g.get())));
    }
    void set_vertex_buffer(std::uint32_t slot, const std::shared_ptr<gpu::Buffer>& b) override {
        lines_.push_back(fmt::format("vertices {} {}", slot, name_of(b.get())));
    }
    void set_index_buffer(const std::shared_ptr<gpu::Buffer>& b) override {
        lines_.push_back("indices " + name_of(b.get()));
    }
    void set_viewport(float x, float y, float w, float h, float min_depth, float max_depth) override {
        lines_.push_back(fmt::format("viewport {} {} {} {} {} {}", x, y, w, h, min_depth, max_depth));
    }
    // Both pairs are half-open ranges, first and end rather than first and count: three vertices
    // of one instance read "draw 0..3 instances 0..1".
    void draw(std::uint32_t v0, std::uint32_t v1, std::uint32_t i0, std::uint32_t i1) override {
        lines_.push_back(fmt::format("draw {}..{} instances {}..{}", v0, v1, i0, i1));
    }
    void draw_indexed(std::uint32_t first, std::uint32_t end, std::int32_t base, std::uint32_t i0,
                      std::uint32_t i1) override {
        lines_.push_back(fmt::format("draw indexed {}..{} base {} instances {}..{}", first, end, base, i0, i1));
    }
    void multi_draw_indexed_indirect(const std::shared_ptr<gpu::Buffer>& b, std::uint64_t offset,
                                     std::uint32_t count) override {
        lines_.push_back(fmt::format("multi draw {} at {} count {}", name_of(b.get()), offset, count));
    }
    void end() override { lines_.push_back("end pass"); }

private:
    std::vector<std::string>& lines_;
};

// Collects lines in a FakeCommands of its own, which takes a serial from the log as soon as the
// encoder is made. log_ must stay declared before commands_, because members are initialised in
// that order and made() reads log_.
class FakeEncoder final : public gpu::CommandEncoder {
public:
    explicit FakeEncoder(std::shared_ptr<FakeGpuLog> log) : log_(std::move(log)), commands_(made<FakeCommands>(*log_)) {}
    gpu::RenderPass& begin_render_pass(const gpu::RenderPassDesc& d) override {
        commands_->lines.push_back(fmt::format("begin pass {} clear {} {} {} {} depth {} store {} timestamps {}",
                                               name_of(d.colour.get()), d.clear_colour.r, d.clear_colour.g,
                                               d.clear_colour.b, d.clear_colour.a, name_of(d.depth.get()),
                                               d.store_depth, d.timestamps));
        // Replaces the pass before it, so a reference from an earlier begin_render_pass is dead
        // once the next pass begins.
        pass_ = std::make_unique<FakePass>(commands_->lines);
        return *pass_;
    }
    void copy_texture_to_buffer(const std::shared_ptr<gpu::Texture>& t, const std::shared_ptr<gpu::Buffer>& b,
                                std::uint64_t offset, std::uint32_t bytes_per_row,
                                std::uint32_t rows_per_image) override {
        commands_->lines.push_back(fmt::format("copy {} to {} at {} rows of {} x{}", name_of(t.get()),
                                               name_of(b.get()), offset, bytes_per_row, rows_per_image));
    }
    // Hands out the same command buffer the encoder writes to, not a copy; anything recorded
    // afterwards would still end up in it.
    std::shared_ptr<gpu::CommandBuffer> finish() override { return commands_; }

private:
    std::shared_ptr<FakeGpuLog> log_;
    std::shared_ptr<FakeCommands> commands_;
    std::unique_ptr<FakePass> pass_;
};

class FakeQueue final : public gpu::Queue {
public:
    explicit FakeQueue(std::shared_ptr<FakeGpuLog> log) : log_(std::move(log)) {}
    // Logs the write first, then copies the bytes if they fit. A write that does not fit leaves
    // the buffer untouched and adds a second line saying so. The buffer must come from a fake
    // device, since the cast to FakeBuffer is unchecked.
    void write_buffer(const std::shared_ptr<gpu::Buffer>& buffer, std::uint64_t offset,
                      std::span<const std::uint8_t> bytes) override {
        auto& b = static_cast<FakeBuffer&>(*buffer);
        log_->commands.push_back(fmt::format("write {} at {} bytes {}", name_of(&b), offset, bytes.size()));
        // Compares with the room left instead of adding offset and size, which could wrap around.
        // In a 16-byte buffer at offset 12, four bytes fit (4 <= 16 - 12) and five do not. The
        // offset test comes first so that the subtraction cannot go below zero.
        if (offset <= b.bytes.size() && bytes.size() <= b.bytes.size() - offset)
            std::copy(bytes.begin(), bytes.end(), b.bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        else
            log_->commands.push_back("write overruns its buffer");
    }
    void write_texture(const std::shared_ptr<gpu::Texture>& texture, std::span<const std::uint8_t> bytes,
                       std::uint32_t bytes_per_row) override {
        auto& t = static_cast<FakeTexture&>(*texture);
        log_->commands.push_back(
            fmt::format("write texture {} bytes {} rows of {}", name_of(&t), bytes.size(), bytes_per_row));
        // Replaces all the bytes held for the texture, so only the last write can be read back;
        // the length is not compared with the texture's sides.
        t.bytes.assign(bytes.begin(), bytes.end());
    }
    // Moves recorded work into the log: a numbered heading, then the buffer's lines in the order
    // they were recorded. The lines are copied, so submitting the same buffer again logs them
    // again under a new number.
    std::uint64_t submit(const std::shared_ptr<gpu::CommandBuffer>& commands) override {
        auto& c = static_cast<FakeCommands&>(*commands);
        log_->commands.push_back(fmt::format("submit {}", ++submitted_));
        log_->commands.insert(log_->commands.end(), c.lines.begin(), c.lines.end());
        return submitted_;
    }
    std::uint64_t submit_nothing() override {
        // Draws on the same counter as submit, so the numbers keep rising across both kinds: a
        // submit, an empty one and another submit give 1, 2 and 3.
        log_->commands.push_back(fmt::format("submit {} empty", ++submitted_));
        return submitted_;
    }

private:
    std::shared_ptr<FakeGpuLog> log_;
    std::uint64_t submitted_ = 0;
};

// Makes the fake resources and lists buffers, textures and pipelines in the log for the test to
// look at. log_ must stay declared before queue_, which copies it during construction.
class FakeDevice final : public gpu::Device {
public:
    FakeDevice(std::shared_ptr<FakeGpuLog> log, gpu::Features features, gpu::Limits limits,
               std::optional<std::string> map_error)
        : log_(std::move(log)), features_(features), limits_(limits), queue_(log_), map_error_(std::move(map_error)) {}
    const gpu::Features& features() const override { return features_; }
    const gpu::Limits& limits() const override { return limits_; }
    gpu::Queue& queue() override { return queue_; }
    void set_error_sink(gpu::ErrorSink sink) override { sink_ = std::move(sink); }

    std::shared_ptr<gpu::Buffer> create_buffer(const gpu::BufferDesc& d) override {
        auto b = made<FakeBuffer>(*log_, d.label);
        b->size = d.size;
        b->usage = d.usage;
        // Zero-filled to the full size, so that a map of a buffer never written reads zeros and
        // the bounds checks have a real length to compare with.
        b->bytes.assign(d.size, 0);
        log_->buffers.push_back(b);
        return b;
    }
    std::shared_ptr<gpu::Texture> create_texture(const gpu::TextureDesc& d) override {
        auto t = made<FakeTexture>(*log_, d.label);
        t->width = d.width;
        t->height = d.height;
        t->format = d.format;
        t->usage = d.usage;
        log_->textures.push_back(t);
        return t;
    }
    std::shared_ptr<gpu::TextureView> create_view(const std::shared_ptr<gpu::Texture>& texture) override {
        // Views get no label, so a pass line names its target by the view's serial alone, such as
        // "#7", and not by the texture's label. The view keeps a handle to its texture, through
        // which a test can get from one to the other.
        auto v = made<gpu::TextureView>(*log_);
        v->texture = texture;
        return v;
    }
    std::shared_ptr<gpu::Sampler> create_sampler(const gpu::SamplerDesc&) override {
        return made<gpu::Sampler>(*log_);
    }
    std::shared_ptr<gpu::BindGroupLayout> create_bind_group_layout(std::span<const gpu::LayoutEntry>) override {
        return made<gpu::BindGroupLayout>(*log_);
    }
    std::shared_ptr<gpu::BindGroup> create_bind_group(const std::shared_ptr<gpu::BindGroupLayout>& layout,
                                                      std::span<const gpu::BindGroupEntry> entries,
                                                      std::string label) override {
        auto g = made<FakeBindGroup>(*log_, std::move(label));
        g->layout = layout;
        // Copied, because the span only borrows the caller's entries and may not outlast the call.
        g->entries.assign(entries.begin(), entries.end());
        return g;
    }
    std::shared_ptr<gpu::PipelineLayout> create_pipeline_layout(
        std::span<const std::shared_ptr<gpu::BindGroupLayout>>) override {
        return made<gpu::PipelineLayout>(*log_);
    }
    std::expected<std::shared_ptr<gpu::ShaderModule>, gpu::Error> create_shader_module(
        std::span<const std::uint32_t> spirv, std::string label) override {
        // Empty code is the one failure here; the words themselves are not looked at, so any
        // non-empty span makes a module.
        if (spirv.empty())
            return std::unexpected(gpu::Error{"empty shader module"});
        return made<gpu::ShaderModule>(*log_, std::move(label));
    }
    std::expected<std::shared_ptr<gpu::RenderPipeline>, gpu::Error> create_render_pipeline(
        const gpu::PipelineDesc& d) override {
        auto p = made<FakePipeline>(*log_, d.label);
        // Keeps the whole description, so a test can check the pipeline's state from the log's
        // list.
        p->desc = d;
        log_->pipelines.push_back(p);
        return p;
    }
    std::unique_ptr<gpu::CommandEncoder> create_command_encoder() override {
        return std::make_unique<FakeEncoder>(log_);
    }
    // Puts the read off until poll, as a real device does, and never calls back from here. The
    // bytes are looked at when the callback runs, so a write made between map_read and poll is
    // seen. The capture holds the buffer's handle, which keeps it alive until then.
    void map_read(const std::shared_ptr<gpu::Buffer>& buffer, std::uint64_t offset, std::uint64_t size,
                  gpu::MapCallback callback) override {
        maps_.push_back([buffer, offset, size, error = map_error_, callback = std::move(callback)] {
            auto& b = static_cast<FakeBuffer&>(*buffer);
            if (error)
                callback(std::unexpected(gpu::Error{*error}));
            else if (offset > b.bytes.size() || size > b.bytes.size() - offset)
                callback(std::unexpected(gpu::Error{"map overruns the buffer"}));
            else
                callback(std::span<const std::uint8_t>(b.bytes).subspan(offset, size));
        });
    }
    std::expected<void, gpu::Error> poll(bool) override {
        // Takes the whole list out before running it. A callback may call map_read itself; that
        // adds to the fresh list for the next poll instead of growing the vector being walked.
        auto due = std::exchange(maps_, {});
        for (auto& map : due)
            map();
        return {};
    }

private:
    std::shared_ptr<FakeGpuLog> log_;
    gpu::Features features_;
    gpu::Limits limits_;
    FakeQueue queue_;
    gpu::ErrorSink sink_;
    std::optional<std::string> map_error_;
    std::vector<std::function<void()>> maps_;
};

class FakeAdapter final : public gpu::Adapter {
public:
    FakeAdapter(std::shared_ptr<FakeGpuLog> log, gpu::AdapterInfo info, std::optional<std::string> device_error,
                std::optional<std::string> map_error)
        : log_(std::move(log)), info_(std::move(info)), device_error_(std::move(device_error)),
          map_error_(std::move(map_error)) {}
    const gpu::AdapterInfo& info() const override { return info_; }
    // Logs the request before judging it, so refused requests show up in the events too. The
    // scripted error comes first, then the check of the features. Limits are passed on as asked,
    // without being compared with the adapter's.
    std::expected<std::unique_ptr<gpu::Device>, gpu::Error> request_device(const gpu::DeviceRequest& r) override {
        log_->events.push_back(fmt::format("request device {:?} binding arrays {} first instance {} multi draw {} "
                                           "timestamps {} array limit {}",
                                           info_.name, r.features.binding_arrays, r.features.indirect_first_instance,
                                           r.features.multi_draw_indirect, r.features.timestamps,
                                           r.limits.max_binding_array_elements));
        if (device_error_)
            return std::unexpected(gpu::Error{*device_error_});
        // Holds back unless every requested feature is offered: asking for binding arrays and
        // timestamps where only binding arrays are offered leaves one of the two after the mask,
        // which differs from the request.
        if ((r.features & info_.features) != r.features)
            return std::unexpected(gpu::Error{"a requested feature is not offered"});
        // The device gets the features asked for rather than all the adapter offers, so its
        // features() shows exactly what the caller requested.
        return make_fake_device(log_, r.features, r.limits, map_error_);
    }

private:
    std::shared_ptr<FakeGpuLog> log_;
    gpu::AdapterInfo info_;
    std::optional<std::string> device_error_;
    std::optional<std::string> map_error_;
};

}  // namespace

// Holds the script at a fixed address behind a shared pointer. Instances and surfaces keep plain
// pointers into it, so the FakeGpu or a maker taken from it must stay alive as long as they are in
// use.
struct FakeGpu::State {
    FakeGpuScript script;
};

namespace {

// Plays a window's surface by the script and logs each configure, acquire, present and release. It
// shares ownership of the window, so the window is still there when the destructor logs its id.
class FakeSurface final : public gpu::Surface {
public:
    FakeSurface(std::shared_ptr<FakeGpuLog> log, FakeGpuScript* script, std::shared_ptr<platform::Window> window)
        : log_(std::move(log)), script_(script), window_(std::move(window)) {}
    ~FakeSurface() override { log_->events.push_back(fmt::format("release surface of window {}", window_->id())); }
    gpu::SurfaceCapabilities capabilities(const gpu::Adapter&) const override {
        gpu::SurfaceCapabilities caps;
        caps.formats = script_->surface_formats;
        caps.present_modes = script_->present_modes;
        caps.max_width = caps.max_height = 16384;
        caps.usages = gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC;
        return caps;
    }
    std::optional<gpu::SurfaceConfiguration> default_configuration(const gpu::Adapter& adapter, std::uint32_t width,
                                                                   std::uint32_t height) const override {
        const gpu::SurfaceCapabilities caps = capabilities(adapter);
        // With no formats scripted the surface counts as unsupported by the adapter; this check
        // also guards the front() below against an empty list.
        if (caps.formats.empty()) return std::nullopt;
        gpu::SurfaceConfiguration config;
        config.format = caps.formats.front();
        config.width = width;
        config.height = height;
        return config;
    }
    std::expected<void, gpu::Error> configure(gpu::Device& device, const gpu::SurfaceConfiguration& config) override {
        // Settles the asked mode against the scripted ones before logging, so the event names the
        // mode in force and not the one requested.
        mode_ = gpu::resolve_present_mode(config.present_mode, script_->present_modes);
        log_->events.push_back(fmt::format("configure surface {}x{} {} {}", config.width, config.height,
                                           format_name(config.format), gpu::present_mode_name(mode_)));
        if (config.width == 0 || config.height == 0) return std::unexpected(gpu::Error{"zero side"});
        // Reached only with both sides above zero, so a refused call keeps the earlier device and
        // size. The device is kept as a plain pointer and must outlive later acquires.
        device_ = &device;
        config_ = config;
        return {};
    }
    gpu::PresentMode present_mode() const override { return mode_; }
    std::expected<gpu::SurfaceFrame, gpu::AcquireError> acquire() override {
        // Counted from 1 and before any failure, so a script can fail call 2 and let call 3
        // through.
        const int n = ++acquires_;
        log_->events.push_back(fmt::format("acquire {}", n));
        bool suboptimal = false;
        if (script_->acquire_outcome) {
            // The script answers with an error, which ends the call, or with a flag telling
            // whether the frame is suboptimal. With no function set, frames are optimal.
            auto outcome = script_->acquire_outcome(n);
            if (!outcome) return std::unexpected(outcome.error());
            suboptimal = *outcome;
        }
        // No configure has succeeded yet, so there is neither a device nor a size to make a
        // texture from.
        if (!device_) return std::unexpected(gpu::AcquireError::Other);
        // Makes a new texture for each frame, so each successful acquire takes a serial and adds
        // an entry labelled "surface" to the log's textures.
        auto texture =
            device_->create_texture({"surface", config_.width, config_.height, config_.format, config_.usage});
        return gpu::SurfaceFrame{std::move(texture), suboptimal};
    }
    void present() override { log_->events.push_back("present"); }

private:
    std::shared_ptr<FakeGpuLog> log_;
    FakeGpuScript* script_;
    std::shared_ptr<platform::Window> window_;
    gpu::Device* device_ = nullptr;
    gpu::SurfaceConfiguration config_;
    gpu::PresentMode mode_ = gpu::PresentMode::Fifo;
    int acquires_ = 0;
};

// Answers for one backend instance. Its number goes into its events and to the script's
// adapter_for, so several instances made in turn can be told apart and given different adapters.
class FakeInstance final : public gpu::Instance {
public:
    FakeInstance(std::shared_ptr<FakeGpuLog> log, FakeGpuScript* script, int number, gpu::InstanceOptions options)
        : log_(std::move(log)), script_(script), number_(number), options_(options) {}
    ~FakeInstance() override { log_->events.push_back(fmt::format("release instance {}", number_)); }
    const gpu::InstanceOptions& options() const override { return options_; }
    std::expected<std::shared_ptr<gpu::Adapter>, gpu::Error> request_adapter(const gpu::Surface* compatible) override {
        log_->events.push_back(fmt::format("request adapter {}{}", number_, compatible ? " for the surface" : ""));
        // An unset adapter_for means no adapter; calling an empty std::function would throw.
        auto info = script_->adapter_for ? script_->adapter_for(number_, options_) : std::nullopt;
        if (!info)
            return std::unexpected(gpu::Error{"no adapter"});
        // The adapter copies the error texts now and does not go back to the script for them.
        return std::make_shared<FakeAdapter>(log_, *info, script_->device_error, script_->map_error);
    }
    // Asks the same script function as request_adapter but logs nothing, so listing adapters
    // leaves the events unchanged. The list holds one adapter at most.
    std::vector<gpu::AdapterInfo> adapters() override {
        auto info = script_->adapter_for ? script_->adapter_for(number_, options_) : std::nullopt;
        if (!info)
            return {};
        return {*info};
    }
    std::expected<std::unique_ptr<gpu::Surface>, gpu::Error> create_surface(
        std::shared_ptr<platform::Window> window) override {
        if (script_->surface_fails && script_->surface_fails(options_)) {
            log_->events.push_back(fmt::format("surface fails on instance {}", number_));
            return std::unexpected(gpu::Error{"no surface"});
        }
        // The window's id has to be read here, before the handle is moved into the surface on the
        // next line.
        log_->events.push_back(fmt::format("surface on instance {} for window {}", number_, window->id()));
        return std::make_unique<FakeSurface>(log_, script_, std::move(window));
    }

private:
    std::shared_ptr<FakeGpuLog> log_;
    FakeGpuScript* script_;
    int number_;
    gpu::InstanceOptions options_;
};

}  // namespace

FakeGpu::FakeGpu(FakeGpuScript script)
    : state_(std::make_shared<State>(State{std::move(script)})), log_(std::make_shared<FakeGpuLog>()) {}

gpu::InstanceMaker FakeGpu::maker() {
    // Captures shared handles to the script and the log instead of the FakeGpu itself, so the
    // maker still works after that object is gone.
    return [state = state_, log = log_](const gpu::InstanceOptions& options)
               -> std::expected<std::unique_ptr<gpu::Instance>, gpu::Error> {
        if (state->script.instance_fails && state->script.instance_fails(options)) {
            log->events.push_back("instance fails");
            return std::unexpected(gpu::Error{"no instance"});
        }
        // Numbered only after the scripted failure has been ruled out: if the first try fails and
        // the second succeeds, the second takes the number the first would have had.
        const int number = ++log->instances;
        log->events.push_back(fmt::format("instance {} vulkan only {} indirect validation {}", number,
                                          options.vulkan_only, options.validate_indirect));
        return std::make_unique<FakeInstance>(log, &state->script, number, options);
    };
}

std::string format_name(gpu::TextureFormat format) {
    using F = gpu::TextureFormat;
    // There is no default case, so a compiler can warn when a new format lacks a name here; the
    // "?" below catches values outside the list.
    switch (format) {
        case F::Rgba8Unorm: return "Rgba8Unorm";
        case F::Bgra8Unorm: return "Bgra8Unorm";
        case F::Depth32Float: return "Depth32Float";
        case F::Rgba8UnormSrgb: return "Rgba8UnormSrgb";
        case F::Bgra8UnormSrgb: return "Bgra8UnormSrgb";
        case F::Rgba16Float: return "Rgba16Float";
        case F::Rgb10a2Unorm: return "Rgb10a2Unorm";
        case F::Bc1RgbaUnorm: return "Bc1RgbaUnorm";
        case F::Bc1RgbaUnormSrgb: return "Bc1RgbaUnormSrgb";
        case F::Bc2RgbaUnorm: return "Bc2RgbaUnorm";
        case F::Bc2RgbaUnormSrgb: return "Bc2RgbaUnormSrgb";
        case F::Bc3RgbaUnorm: return "Bc3RgbaUnorm";
        case F::Bc3RgbaUnormSrgb: return "Bc3RgbaUnormSrgb";
        case F::Bc7RgbaUnorm: return "Bc7RgbaUnorm";
        case F::Bc7RgbaUnormSrgb: return "Bc7RgbaUnormSrgb";
    }
    return "?";
}

// Sets only the two fields given; the rest of the script keeps its defaults, to be changed by the
// caller if needed.
FakeGpuScript fake_script(std::function<std::optional<gpu::AdapterInfo>(int n, const gpu::InstanceOptions&)> adapter_for,
                          std::optional<std::string> device_error) {
    FakeGpuScript script;
    script.adapter_for = std::move(adapter_for);
    script.device_error = std::move(device_error);
    return script;
}

gpu::AdapterInfo fake_adapter(std::string name, gpu::Backend backend, std::uint32_t vendor, std::uint32_t device) {
    gpu::AdapterInfo info;
    info.name = std::move(name);
    info.backend = backend;
    info.vendor = vendor;
    info.device = device;
    info.driver = "fake driver";
    info.driver_info = "1.0";
    // All four flags are on, so a request for any of them passes the adapter's check; clear one on
    // the result to see a request refused.
    info.features = {true, true, true, true};
    info.limits = {8192, 500000, 1u << 27};
    return info;
}

// Gives a device directly, without the adapter's event or feature check. A map_error makes each
// map_read on it report that text when polled.
std::unique_ptr<gpu::Device> make_fake_device(std::shared_ptr<FakeGpuLog> log, gpu::Features features,
                                              gpu::Limits limits, std::optional<std::string> map_error) {
    return std::make_unique<FakeDevice>(std::move(log), features, limits, std::move(map_error));
}

}  // namespace gw::test
