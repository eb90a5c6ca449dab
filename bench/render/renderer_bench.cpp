// The renderer's costs, each against a yardstick in the same run, the ratio
// reported as a counter:
//   Renderer::create on a level of 50 draw keys and 500 textures against its
//   50 pipeline builds and 500 texture writes alone, on the machine's Vulkan
//   device (aim: ratio at most 1.3; the absolute time is reported);
//   the uniform and light-pick step of 2,000 sorted draws with static lights
//   against a pass that copies 20 cached words per slot (aim: ratio at most 2);
//   encode_frame's CPU side for 2,000 draws on the recording fake, with the
//   split of its four scopes when GW_PROFILE is present.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/profiler.hpp"
#include "render/gpu_device.hpp"
#include "render/renderer.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/render_kit.hpp"

namespace {

using namespace gw;
using namespace gw::render;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// 50 distinct draw keys over `draws` quads, and `textures` 8 × 8 materials.
scene::Scene level(std::size_t draws, std::size_t textures) {
    test::RenderKit kit;
    // The red byte wraps at 256, so texture 256 has the same pixels as texture 0. The two remain
    // separate materials because the id pair (1, t) differs.
    for (std::size_t t = 0; t < textures; ++t)
        kit.add_material(1, static_cast<std::uint32_t>(t), 8, 8, {static_cast<std::uint8_t>(t), 64, 128, 255});
    for (std::size_t d = 0; d < draws; ++d) {
        const auto key = static_cast<std::uint8_t>(d % 50);
        // A grid of 40 columns with a step of 0.05 and quads 0.04 wide, so neighbours do not
        // overlap. Draw 45 is column 5 of row 1 and starts at x = -0.75, y = -0.95.
        const float x = static_cast<float>(d % 40) * 0.05f - 1.0f, y = static_cast<float>(d / 40) * 0.05f - 1.0f;
        // The key is split so that 0 to 49 give 50 different combinations: key % 7, key / 7 % 6
        // and key / 42 together determine the key. Keys 3 and 45 give {1, 4, 0, 0} and {1, 4, 0,
        // 1}, which differ in the fourth field alone.
        kit.add_quad({.rect = {x, y, x + 0.04f, y + 0.04f},
                      .z = 0.5f,
                      .colour = {128, 128, 128, 128},
                      .draw = {static_cast<std::uint8_t>(key % 2), static_cast<std::uint8_t>(1 + key % 7),
                               static_cast<std::uint8_t>(key / 7 % 6), static_cast<std::uint8_t>(key / 42 % 3), 0},
                      .layer = 2,
                      .texture = std::pair<std::uint64_t, std::uint32_t>{1, static_cast<std::uint32_t>(d % textures)}});
    }
    return std::move(kit.scene);
}

void BM_RendererCreate(benchmark::State& state) {
    auto instance = create_gpu_surface(default_instance_maker());
    // A failed instance passes its error on into `gpu`, so the single check below covers both
    // steps.
    auto gpu = instance ? request_gpu_device(**instance) : std::unexpected(instance.error());
    if (!gpu) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    gpu::Device& device = *gpu->device;
    // With 500 draws each of the 50 keys occurs ten times, and each of the 500 textures is used by
    // one draw.
    const scene::Scene scene = level(500, 500);
    double create = 0, parts = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto renderer = Renderer::create(device, device.queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
        // The empty submission and the poll close this half, and the yardstick ends with the same
        // pair, so work still waiting in the queue after the texture writes is counted alike on
        // both sides.
        device.queue().submit_nothing();
        (void)device.poll(true);
        const auto t1 = Clock::now();
        // The yardstick: the same pipelines and texture writes alone.
        std::vector<std::shared_ptr<gpu::RenderPipeline>> pipelines;
        // The yardstick borrows the bind group layouts of the renderer just created, which is why
        // it must come second. The pipeline layout and the shader modules are made anew and count
        // towards its time.
        WorldPipelineBase base;
        base.device = &device;
        base.layout = device.create_pipeline_layout(std::vector<std::shared_ptr<gpu::BindGroupLayout>>{
            renderer->frame_layout, renderer->texture_layout});
        base.modules = *make_world_modules(device, false);
        // Going through the renderer's own table builds exactly the pipelines it built, however
        // many keys the level yields. The vector holds them until the iteration ends, so their
        // release falls after the last clock reading.
        for (const auto& [key, pipeline] : renderer->world_pipelines)
            pipelines.push_back(*make_world_pipeline(base, key));
        for (const scene::DecodedTexture& t : scene.decoded_textures) {
            auto texture = device.create_texture({"", t.width, t.height, gpu::TextureFormat::Rgba8Unorm,
                                                  gpu::texture_usage::TEXTURE_BINDING | gpu::texture_usage::COPY_DST});
            // The last argument is the length of a row in bytes, four per pixel: 32 for the
            // 8-pixel textures used here.
            device.queue().write_texture(texture, t.pixels, t.width * 4);
        }
        device.queue().submit_nothing();
        (void)device.poll(true);
        const auto t2 = Clock::now();
        create += seconds(t0, t1);
        parts += seconds(t1, t2);
    }
    state.counters["create_ms"] = 1000 * create / static_cast<double>(state.iterations());
    state.counters["ratio_to_parts"] = parts > 0 ? create / parts : 0;
}
// The iteration count is fixed, since one iteration builds the pipelines and uploads the textures
// twice.
BENCHMARK(BM_RendererCreate)->Unit(benchmark::kMillisecond)->Iterations(3);

// A renderer on the recording fake, brought by hand to the state that build_uniforms reads: lights
// in place and one sort record per draw. The order of the members matters: the device is made from
// the log and the renderer from the device, and they are destroyed in reverse.
struct FakeFrame {
    std::shared_ptr<test::FakeGpuLog> log = std::make_shared<test::FakeGpuLog>();
    std::unique_ptr<gpu::Device> device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    std::unique_ptr<Renderer> renderer;
    explicit FakeFrame(const scene::Scene& scene) {
        renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
        // Eight lit lights stand in a row at x = 0 to 7, so that picking lights for a draw has
        // candidates to choose from.
        for (int i = 0; i < 8; ++i) {
            objects::RenderLight light;
            light.position = {static_cast<float>(i), 1, 0, 1};
            light.colour = {255, 200, 100};
            light.intensity = 1;
            light.inv_radius_sq = 0.01f;
            light.on = 1;
            light.kind = 1;
            renderer->frame_lights.push_back(light);
        }
        // No filter or sort runs here, so the records are written directly: equal key, class 2,
        // and the draws in scene order. Every draw is therefore kept and gets a uniform slot.
        renderer->sort_records.clear();
        for (std::uint64_t i = 0; i < renderer->draws.size(); ++i)
            renderer->sort_records.push_back({0, 2, i});
    }
};

void BM_UniformsAndLightPicks(benchmark::State& state) {
    const scene::Scene scene = level(2000, 16);
    FakeFrame frame(scene);
    const Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    frame.renderer->build_uniforms(identity, identity, {0, 0, 0}, 0, {}, 0);  // fills the light cache
    double step = 0, copy = 0;
    // Taken after the first build, when the words have their full size. Draw slots are 20 floats
    // (80 bytes) long and begin at word 48, so slot 0 is at 48 and slot 1 at 68; the copy skips
    // the words before them.
    std::vector<float> cached = frame.renderer->uniform_words, out(cached.size());
    for (auto _ : state) {
        const auto t0 = Clock::now();
        frame.renderer->build_uniforms(identity, identity, {0, 0, 0}, 0, {}, 0);
        benchmark::DoNotOptimize(frame.renderer->uniform_words.data());
        const auto t1 = Clock::now();
        // The yardstick: 20 cached words copied per slot.
        for (std::size_t s = 48; s + 20 <= cached.size(); s += 20)
            std::memcpy(out.data() + s, cached.data() + s, 80);
        benchmark::DoNotOptimize(out.data());
        const auto t2 = Clock::now();
        step += seconds(t0, t1);
        copy += seconds(t1, t2);
    }
    state.counters["ratio_to_copy"] = copy > 0 ? step / copy : 0;
}
BENCHMARK(BM_UniformsAndLightPicks)->Unit(benchmark::kMicrosecond);

// There is no yardstick here: the result is the library's own time per iteration, and the counters
// add the split by scope.
void BM_EncodeFrameCpu(benchmark::State& state) {
    const scene::Scene scene = level(2000, 16);
    FakeFrame frame(scene);
    auto colour = frame.device->create_texture(
        {"", 1280, 720, gpu::TextureFormat::Rgba8Unorm, gpu::texture_usage::RENDER_ATTACHMENT});
    FrameInputs inputs;
    inputs.target = {frame.device->create_view(colour), 1280, 720};
    inputs.depth_view = create_depth_target(*frame.device, 1280, 720);
    // View and sky both use the identity, so the level's coordinates serve directly as clip
    // coordinates.
    inputs.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    inputs.sky_view_proj = inputs.view_proj;
    for (auto _ : state) {
        // The fake records every frame's commands; emptying the log keeps it from growing with the
        // iteration count. The clear is part of the measured time.
        frame.log->commands.clear();
        // The encoder is neither finished nor submitted, so what is measured ends with the
        // recording of the commands.
        auto encoder = frame.renderer->encode_frame(*frame.device, frame.device->queue(), inputs);
        benchmark::DoNotOptimize(encoder.get());
    }
    // Each matching scope reports its mean in microseconds: 6,000,000 ns over 3 calls gives 2,000.
    // The table belongs to the whole process and is not cleared here, so the mean can include
    // calls from earlier runs of this function. Without matching entries no counter is added.
    for (const ProfEntry& e : ProfTable::global().entries())
        if (e.name.starts_with("enc: "))
            state.counters[std::string(e.name)] =
                e.calls ? static_cast<double>(e.total_ns) / static_cast<double>(e.calls) / 1000.0 : 0;
}
BENCHMARK(BM_EncodeFrameCpu)->Unit(benchmark::kMicrosecond);

}  // namespace
