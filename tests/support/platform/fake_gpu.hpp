// A recording fake of the GPU interface: scripted adapters and outcomes, and
// a log of what was made, written and drawn, in plain lines a test compares.
// Buffers and textures keep the bytes written into them.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gpu.hpp"

namespace gw::test {

namespace gpu = gw::platform::gpu;

struct FakeGpuScript {
    // The adapter that instance number n (from 1, in creation order) grants
    // for the given options; none makes its adapter request fail.
    std::function<std::optional<gpu::AdapterInfo>(int n, const gpu::InstanceOptions&)> adapter_for;
    // Fails every device request with this text when set.
    std::optional<std::string> device_error;
    // Fails every buffer map of the devices made with this text when set.
    std::optional<std::string> map_error;
    // Fails the creation of instances made with these options when set.
    std::function<bool(const gpu::InstanceOptions&)> instance_fails;

    // What surfaces offer: formats (the preferred first; none means the
    // surface offers no configuration) and present modes.
    std::vector<gpu::TextureFormat> surface_formats = {gpu::TextureFormat::Bgra8UnormSrgb,
                                                       gpu::TextureFormat::Bgra8Unorm};
    std::vector<gpu::PresentMode> present_modes = {gpu::PresentMode::Fifo, gpu::PresentMode::Immediate,
                                                   gpu::PresentMode::Mailbox};
    // Fails the surfaces of instances made with these options when set.
    std::function<bool(const gpu::InstanceOptions&)> surface_fails;
    // The outcome of acquire number n (from 1) of a surface: a frame
    // (suboptimal when true) or an error; every acquire gives a frame when unset.
    std::function<std::expected<bool, gpu::AcquireError>(int n)> acquire_outcome;
};

struct FakeBuffer final : gpu::Buffer {
    std::vector<std::uint8_t> bytes;
};
struct FakeTexture final : gpu::Texture {
    std::vector<std::uint8_t> bytes;
};
struct FakeBindGroup final : gpu::BindGroup {
    std::shared_ptr<gpu::BindGroupLayout> layout;
    std::vector<gpu::BindGroupEntry> entries;
};
struct FakePipeline final : gpu::RenderPipeline {
    gpu::PipelineDesc desc;
};
struct FakeCommands final : gpu::CommandBuffer {
    std::vector<std::string> lines;
};

// The shared record of everything the fake did. `events` holds instance,
// adapter and device lines; `commands` the lines of every submitted command
// buffer and queue write, in submission order.
struct FakeGpuLog {
    std::vector<std::string> events;
    std::vector<std::string> commands;
    std::vector<std::shared_ptr<FakeBuffer>> buffers;  // every buffer made, in order
    std::vector<std::shared_ptr<FakeTexture>> textures;
    std::vector<std::shared_ptr<FakePipeline>> pipelines;
    int instances = 0;
    std::uint64_t next_serial = 0;
};

class FakeGpu {
public:
    explicit FakeGpu(FakeGpuScript script);
    gpu::InstanceMaker maker();
    FakeGpuLog& log() { return *log_; }

private:
    struct State;
    std::shared_ptr<State> state_;
    std::shared_ptr<FakeGpuLog> log_;
};

// The format's name as the logs write it ("Bgra8UnormSrgb").
std::string format_name(gpu::TextureFormat format);

// A script of the adapters alone, or of the adapters and a failing device.
FakeGpuScript fake_script(std::function<std::optional<gpu::AdapterInfo>(int n, const gpu::InstanceOptions&)> adapter_for,
                          std::optional<std::string> device_error = std::nullopt);

// An adapter as a script names it: features and limits of a capable device.
gpu::AdapterInfo fake_adapter(std::string name, gpu::Backend backend, std::uint32_t vendor = 0x10de,
                              std::uint32_t device = 0x2204);

// A device made straight from a scripted adapter, for tests of what sits on it.
// A map_error fails every buffer map.
std::unique_ptr<gpu::Device> make_fake_device(std::shared_ptr<FakeGpuLog> log, gpu::Features features,
                                              gpu::Limits limits, std::optional<std::string> map_error = std::nullopt);

}  // namespace gw::test
