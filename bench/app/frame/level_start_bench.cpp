// The loading screen on lavapipe, 1280 x 720:
//  - `App::draw_loading_screen` with a 512 x 448 picture, per frame, beside
//    one empty `encode_frame` with the same picture, its submission and
//    present on the same surface (target: at most 1.3 times it); both again
//    with a 4 x 4 picture, and the empty frame without one, to show what the
//    rasteriser's drawing of the picture alone costs;
//  - `install_loaded_level` of an empty level with the GPU state, beside
//    `Renderer::create` alone (reported: the install is the renderer's build
//    plus the level's own steps);
//  - the front-end level of the demo disc started through the update's
//    level start (the load worker, then `install_loaded_level`), beside
//    `load_level` alone plus the renderer's build of its scene (target: at
//    most 1.15 times the two).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include "app/app.hpp"
#include "app/frame/level_start.hpp"
#include "app/load/loader.hpp"
#include "support/app/demo_disc.hpp"
#include "support/temp_dir.hpp"
#include "app/draw/window_tables.hpp"
#include "render/gpu_device.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/texture_surface.hpp"

namespace {

namespace gpu = gw::platform::gpu;
using gw::app::App;

constexpr std::uint32_t WIDTH = 1280, HEIGHT = 720, LEVEL = 0x07000004;

struct Rig {
    gw::test::LavapipeDevice lavapipe;
    gw::test::TextureSurface* surface = nullptr;
    gpu::Device* device = nullptr;
    App app;
};

std::unique_ptr<Rig> make_rig(benchmark::State& state, std::uint32_t picture_width = 512,
                              std::uint32_t picture_height = 448) {
    if (auto missing = gw::test::lavapipe_missing()) {
        state.SkipWithError(missing->c_str());
        return nullptr;
    }
    std::optional<gw::test::LavapipeDevice> lavapipe = gw::test::open_lavapipe();
    if (!lavapipe) {
        state.SkipWithError("no lavapipe device");
        return nullptr;
    }
    auto rig = std::make_unique<Rig>();
    rig->lavapipe = std::move(*lavapipe);
    gpu::Device& device = *rig->lavapipe.device;
    auto surface = std::make_unique<gw::test::TextureSurface>(device, WIDTH, HEIGHT);
    rig->surface = surface.get();
    gw::app::GpuState gpu;
    gpu.queue = &device.queue();
    gpu.surface = std::move(surface);
    gpu.config.format = gpu::TextureFormat::Rgba8Unorm;
    gpu.config.width = WIDTH;
    gpu.config.height = HEIGHT;
    gpu.depth = gw::render::create_depth_target(device, WIDTH, HEIGHT);
    gpu.renderer = gw::render::Renderer::create(device, device.queue(), gpu::TextureFormat::Rgba8Unorm,
                                                gw::scene::Scene{}, {});
    gpu.device = std::move(rig->lavapipe.device);
    rig->device = gpu.device.get();
    rig->app.gpu = std::move(gpu);
    gw::app::LoadingPicture picture{picture_width, picture_height,
                                    std::vector<std::uint8_t>(std::size_t{picture_width} * picture_height * 4, 200)};
    rig->app.loading_pictures.emplace();
    (*rig->app.loading_pictures)[gw::app::level_backdrop_texture(LEVEL)] = std::move(picture);
    return rig;
}

void wait(Rig& rig) { (void)rig.device->poll(true); }

// Arguments: the picture's width and height.
void BM_DrawLoadingScreen(benchmark::State& state) {
    std::unique_ptr<Rig> rig =
        make_rig(state, static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    if (!rig) return;
    for (auto _ : state) {
        rig->app.draw_loading_screen(LEVEL, 3);
        wait(*rig);
    }
}
BENCHMARK(BM_DrawLoadingScreen)->Args({512, 448})->Args({4, 4})->Unit(benchmark::kMillisecond);

// Arguments: the picture's width and height; 0 x 0 draws no picture.
void BM_EmptyFrameWithPicture(benchmark::State& state) {
    std::unique_ptr<Rig> rig =
        make_rig(state, static_cast<std::uint32_t>(state.range(0)), static_cast<std::uint32_t>(state.range(1)));
    if (!rig) return;
    gw::app::GpuState& gpu = *rig->app.gpu;
    const gw::app::LoadingPicture& picture = rig->app.loading_pictures->begin()->second;
    const gw::render::DrawFrame2d ui;
    for (auto _ : state) {
        auto frame_texture = gpu.surface->acquire();
        gw::render::FrameInputs frame;
        frame.target = {gpu.device->create_view(frame_texture->texture), WIDTH, HEIGHT};
        frame.depth_view = gpu.depth;
        frame.ui = &ui;
        if (picture.width > 0) frame.movie_picture = gw::render::MoviePicture{picture.width, picture.height, picture.rgba};
        auto encoder = gpu.renderer->encode_frame(*gpu.device, *gpu.queue, frame);
        gw::render::submit_commands(*gpu.queue, encoder->finish());
        gpu.surface->present();
        wait(*rig);
    }
}
BENCHMARK(BM_EmptyFrameWithPicture)->Args({512, 448})->Args({4, 4})->Args({0, 0})->Unit(benchmark::kMillisecond);

void BM_InstallEmptyLevel(benchmark::State& state) {
    std::unique_ptr<Rig> rig = make_rig(state);
    if (!rig) return;
    for (auto _ : state) {
        gw::app::install_loaded_level(rig->app, gw::app::LoadedLevel{}, LEVEL);
        wait(*rig);
    }
}
BENCHMARK(BM_InstallEmptyLevel)->Unit(benchmark::kMillisecond);

void BM_RendererCreateAlone(benchmark::State& state) {
    std::unique_ptr<Rig> rig = make_rig(state);
    if (!rig) return;
    const gw::scene::Scene scene;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gw::render::Renderer::create(*rig->device, rig->device->queue(),
                                                              gpu::TextureFormat::Rgba8Unorm, scene, {}));
        wait(*rig);
    }
}
BENCHMARK(BM_RendererCreateAlone)->Unit(benchmark::kMillisecond);

const std::filesystem::path& demo_iso() {
    static const gw::test::TempDir dir;
    static const std::filesystem::path iso = gw::test::write_demo_disc(dir);
    return iso;
}

// The load worker's and the loader's lines would drown the figures.
struct QuietStderr {
    QuietStderr() { (void)std::freopen("/dev/null", "w", stderr); }
};

void BM_FrontEndLevelThroughTheWorkerAndInstall(benchmark::State& state) {
    std::unique_ptr<Rig> rig = make_rig(state);
    if (!rig) return;
    static const QuietStderr quiet;
    rig->app.image_path = demo_iso();
    for (auto _ : state) {
        rig->app.pending_level = gw::test::demo::FRONT_END_ID;
        while (rig->app.level_start_step()) std::this_thread::yield();
        wait(*rig);
    }
    if (rig->app.level_id != gw::test::demo::FRONT_END_ID) state.SkipWithError("the front-end level was not installed");
}
BENCHMARK(BM_FrontEndLevelThroughTheWorkerAndInstall)->Unit(benchmark::kMillisecond);

void BM_LoadLevelAndRendererAlone(benchmark::State& state) {
    std::unique_ptr<Rig> rig = make_rig(state);
    if (!rig) return;
    static const QuietStderr quiet;
    for (auto _ : state) {
        auto loaded = gw::app::load_level_default(demo_iso(), gw::test::demo::FRONT_END, false);
        if (!loaded) {
            state.SkipWithError("the demo disc's front-end level did not load");
            return;
        }
        benchmark::DoNotOptimize(gw::render::Renderer::create(*rig->device, rig->device->queue(),
                                                              gpu::TextureFormat::Rgba8Unorm, loaded->scene, {}));
        wait(*rig);
    }
}
BENCHMARK(BM_LoadLevelAndRendererAlone)->Unit(benchmark::kMillisecond);

}  // namespace
