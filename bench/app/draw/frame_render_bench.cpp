// The game window's frame render on the CPU: `App::render` over the kit's
// patrol mission (30 guards) on the tests' recording fake GPU, every second
// frame after a tick, against the sum of its own phases run alone in the
// same loop on the same level and renderer: the palette capture, its blend
// and upload, the visibility walk and `encode_frame`.
//
// Target: the render at most 1.5× the sum of its phases ("ratio"); the
// absolute time is reported (aim: at most 2 ms). Counters: mean
// microseconds of the render and of each phase, palette rows and draws.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <numeric>
#include <optional>
#include <vector>

#include "app/app.hpp"
#include "app/draw/frame_render.hpp"
#include "app/draw/gpu_state.hpp"
#include "app/draw/palette_frames.hpp"
#include "render/gpu_device.hpp"
#include "render/vis_walk.hpp"
#include "scene/scene.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/platform/fake_window.hpp"
#include "support/scene/regression_kit.hpp"

namespace {

using namespace gw;
using namespace gw::app;
using Clock = std::chrono::steady_clock;

constexpr int WARM_TICKS = 600;
constexpr std::uint32_t GUARDS = 30;

double micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// Half the frames capture and half do not, so a median would pick one side:
// the figures are means.
double mean(const std::vector<double>& v) {
    return v.empty() ? 0.0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

void FrameRenderCpu(benchmark::State& state) {
    static const test::RegressionLevel level = test::patrol_mission_level(GUARDS);
    test::FakeGpuScript script = test::fake_script([](int, const gpu::InstanceOptions&) {
        return std::optional(test::fake_adapter("Fake GPU", gpu::Backend::Vulkan));
    });
    test::FakeGpu fake(script);
    test::FakeWindowSystem windows;
    App app;
    app.scene.emplace();
    app.scene->scene = test::build_regression_match(level);
    app.level_id = level.tables.level_id;
    for (int t = 0; t < WARM_TICKS; ++t) {
        sim::TickInput input;
        app.scene->scene.step(input, 0, 0, 0);
    }
    GpuStart start;
    start.windows = &windows;
    start.make = fake.maker();
    start.scene = &app.scene->scene;
    resume_gpu_state(app.gpu, start);
    if (!app.gpu || !app.gpu->renderer || !app.scene->scene.sim) {
        state.SkipWithError("no renderer on the fake GPU");
        return;
    }
    // A camera over the patrol, so the walk and the draws have work.
    app.camera.position = {0.0f, 180.0f, -600.0f};
    app.camera.pitch = -0.2f;
    app.camera.fov = 1.0471976f;
    app.frame_render.timing.fpslog_on = [] { return false; };

    GpuState& g = *app.gpu;
    render::Renderer& renderer = *g.renderer;
    scene::Scene& scene = app.scene->scene;
    PaletteFrames alone;
    auto target = g.device->create_texture(
        {"", g.config.width, g.config.height, g.config.format, gpu::texture_usage::RENDER_ATTACHMENT});
    render::FrameInputs inputs;
    inputs.target = {g.device->create_view(target), g.config.width, g.config.height};
    inputs.depth_view = g.depth;

    std::vector<double> whole, capture, blend, walk, encode;
    std::uint64_t frame = 0;
    for (auto _ : state) {
        const bool ticked = frame % 2 == 0;
        if (ticked) {
            sim::TickInput input;
            scene.step(input, 0, 0, 0);
        }
        app.clocks.sim_clock = static_cast<double>(WARM_TICKS) + static_cast<double>(frame) * 0.5;
        app.clocks.ticked_this_frame = ticked;
        const Clock::time_point r0 = Clock::now();
        app.render(1.0f / 60.0f);
        const Clock::time_point r1 = Clock::now();
        fake.log().commands.clear();
        fake.log().events.clear();

        // The same phases alone, on their own palette captures.
        ScenePaletteQueries queries(scene);
        const scene::ViewRecord view{{app.frame_render.right.x, app.frame_render.right.y, app.frame_render.right.z},
                                     {app.frame_render.up.x, app.frame_render.up.y, app.frame_render.up.z}};
        const auto time = static_cast<float>(app.clocks.sim_clock);
        const render::CameraPose pose{app.camera.position.x, app.camera.position.y, app.camera.position.z,
                                      app.camera.yaw,        app.camera.pitch,      app.camera.fov};
        const float aspect = static_cast<float>(g.config.width) / static_cast<float>(g.config.height);
        const render::Matrix view_proj = frame_view_projection(pose, aspect, true);
        const std::array<float, 3> eye{pose.x, pose.y, pose.z};

        const Clock::time_point p0 = Clock::now();
        const bool captured = alone.capture_palette(queries, ticked, time, view);
        const Clock::time_point p1 = Clock::now();
        std::optional<render::CelMembership> membership;
        if (scene.sim->world) membership = render::CelMembership::of(*scene.sim->world);
        const std::vector<std::uint8_t> visible = renderer.vis_walk(eye, view_proj, membership ? &*membership : nullptr);
        const Clock::time_point p2 = Clock::now();
        RendererPaletteSink sink(renderer, *g.queue);
        BlendInputs in;
        in.interpolate = true;
        in.t = 0.5f;
        in.drawn_camera = pose;
        in.visible = std::span<const std::uint8_t>(visible);
        alone.blend_and_upload(queries, sink, in, captured);
        const Clock::time_point p3 = Clock::now();
        inputs.view_proj = view_proj;
        inputs.sky_view_proj = frame_view_projection(pose, aspect, false);
        inputs.eye = eye;
        auto encoder = renderer.encode_frame(*g.device, *g.queue, inputs);
        benchmark::DoNotOptimize(encoder.get());
        const Clock::time_point p4 = Clock::now();
        fake.log().commands.clear();

        whole.push_back(micros(r0, r1));
        capture.push_back(micros(p0, p1));
        walk.push_back(micros(p1, p2));
        blend.push_back(micros(p2, p3));
        encode.push_back(micros(p3, p4));
        ++frame;
    }
    const double sum = mean(capture) + mean(blend) + mean(walk) + mean(encode);
    state.counters["us_render"] = mean(whole);
    state.counters["us_capture"] = mean(capture);
    state.counters["us_blend_upload"] = mean(blend);
    state.counters["us_walk"] = mean(walk);
    state.counters["us_encode"] = mean(encode);
    state.counters["us_phases"] = sum;
    state.counters["ratio"] = sum > 0 ? mean(whole) / sum : 0.0;
    state.counters["rows"] = static_cast<double>(app.palette_frames.current ? app.palette_frames.current->matrices.size() : 0);
    state.counters["draws"] = static_cast<double>(renderer.stats.submitted);
}
BENCHMARK(FrameRenderCpu)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
