// The screenshots' costs, each against a yardstick in the same run, the ratio
// reported as a counter:
//   write_screenshot of a padded 1280 × 720 BGRA picture against
//   write_png of the same pixels (aim: ratio at most 1.3);
//   a frame of 2,000 draws that also takes a spot shot (the frame encoded
//   twice, the copy submitted, the readback asked for, no wait) against the
//   plain frame, on the machine's Vulkan device (aim: ratio at most 2.2);
//   the off-screen shot of a 10,000-triangle level end to end against the
//   sum of its parts timed alone (device, renderer, frame, readback, PNG
//   file; aim: ratio at most 1.2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "core/png.hpp"
#include "platform/file.hpp"
#include "render/gpu_device.hpp"
#include "render/offscreen_shot.hpp"
#include "render/readback.hpp"
#include "render/spot_shot.hpp"
#include "support/render/render_kit.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace gw;
using namespace gw::render;
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The writers' "wrote" lines go nowhere while it lives.
struct QuietStderr {
    // The initializer runs before the constructor's body, so this duplicate still refers to the
    // real stderr when descriptor 2 is redirected.
    int saved = dup(2);
    QuietStderr() {
        // Text buffered so far is sent to the old target before the switch.
        std::fflush(stderr);
        const int null = open("/dev/null", O_WRONLY);
        // Descriptor 2 now refers to /dev/null on its own, so the descriptor that open returned
        // can be closed.
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        // The flush must come before the restore, so that text buffered during the quiet time
        // still goes to /dev/null.
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
    }
};

void BM_ScreenshotFile(benchmark::State& state) {
    constexpr std::uint32_t width = 1280, height = 720;
    const std::uint32_t row_bytes = readback_row_bytes(width);
    std::vector<std::uint8_t> padded(std::size_t{row_bytes} * height);
    // A fixed pattern gives the encoder varied but repeatable input. The first term repeats every
    // 256 bytes and the second changes every 2,048, so byte 0 is 0 and byte 2048 is 1.
    for (std::size_t i = 0; i < padded.size(); ++i)
        padded[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 11));
    std::vector<std::uint8_t> packed(std::size_t{width} * height * 4);
    // Copies the visible 5,120 bytes of each row and drops whatever padding follows up to
    // row_bytes. The channel order is left alone, so handling BGRA is a cost of write_screenshot's
    // side only.
    for (std::uint32_t y = 0; y < height; ++y)
        std::copy_n(padded.begin() + std::ptrdiff_t{y} * row_bytes, width * 4,
                    packed.begin() + std::ptrdiff_t{y} * width * 4);
    // Declared before `quiet` and thus destroyed after it; the directory outlives all the writing
    // in the loop.
    const test::TempDir dir;
    const auto path = dir.path() / "shot.png";
    const QuietStderr quiet;
    double file = 0, png = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // Every iteration writes to the same path, so from the second one on the file already
        // exists.
        write_screenshot(
            {.pixels = padded, .path = path, .width = width, .height = height, .stride = row_bytes, .bgra = true});
        const auto t1 = Clock::now();
        // write_png returns the encoded bytes in memory, so the yardstick contains no file access;
        // the ratio charges that to write_screenshot.
        benchmark::DoNotOptimize(write_png(width, height, packed));
        const auto t2 = Clock::now();
        file += seconds(t0, t1);
        png += seconds(t1, t2);
    }
    state.counters["file_ms"] = 1000 * file / static_cast<double>(state.iterations());
    state.counters["png_ms"] = 1000 * png / static_cast<double>(state.iterations());
    state.counters["ratio_to_png"] = png > 0 ? file / png : 0;
}
BENCHMARK(BM_ScreenshotFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// A grid of 40 columns, with steps of 0.05 across and 0.04 up. 2,000 quads make 50 rows that end
// at 0.99 in both directions, which just fits the clip range under an identity matrix. 5,000 quads
// make 125 rows and reach y = 3.99, so that level needs a real camera.
scene::Scene level(std::size_t draws) {
    test::RenderKit kit;
    for (std::size_t d = 0; d < draws; ++d) {
        const float x = static_cast<float>(d % 40) * 0.05f - 1.0f, y = static_cast<float>(d / 40) * 0.04f - 1.0f;
        kit.add_quad({.rect = {x, y, x + 0.04f, y + 0.03f}, .z = 0.5f, .colour = {100, 128, 60, 128}});
    }
    return std::move(kit.scene);
}

void BM_SpotShotFrame(benchmark::State& state) {
    auto instance = create_gpu_surface(default_instance_maker());
    auto gpu = instance ? request_gpu_device(**instance) : std::unexpected(instance.error());
    if (!gpu) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    gpu::Device& device = *gpu->device;
    constexpr std::uint32_t width = 1280, height = 720;
    const scene::Scene scene = level(2000);
    // The renderer, the colour texture and the spot shot are all given Bgra8Unorm. They have to
    // agree, because a pipeline is built for one target format.
    auto renderer = Renderer::create(device, device.queue(), gpu::TextureFormat::Bgra8Unorm, scene, {});
    auto colour = device.create_texture({"", width, height, gpu::TextureFormat::Bgra8Unorm,
                                         gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC});
    FrameInputs frame;
    frame.target = {device.create_view(colour), width, height};
    frame.depth_view = create_depth_target(device, width, height);
    frame.view_proj = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    frame.sky_view_proj = frame.view_proj;
    const test::TempDir dir;
    const QuietStderr quiet;
    double plain = 0, spot = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // The plain half times encoding and submitting alone: t1 is read before the poll, so
        // waiting for the GPU is not included.
        submit_commands(device.queue(), renderer->encode_frame(device, device.queue(), frame)->finish());
        const auto t1 = Clock::now();
        (void)device.poll(true);
        // Read after the poll, so that the second half does not start with the first frame's work
        // still pending.
        const auto t2 = Clock::now();
        // The same frame is drawn again before the shot is taken, so the ratio compares a frame
        // with a shot to a frame without one. As the shot encodes the frame once more, a ratio
        // near 2 is to be expected.
        submit_commands(device.queue(), renderer->encode_frame(device, device.queue(), frame)->finish());
        take_spot_shot({device, device.queue(), *renderer, gpu::TextureFormat::Bgra8Unorm, width, height},
                       dir.path() / "spot.png", frame);
        // Read before the poll and the join, which leaves the readback's arrival and the writing
        // of the file out of the spot time.
        const auto t3 = Clock::now();
        (void)device.poll(true);
        // Waits for the file writers, so that none competes with the next iteration's plain half,
        // and none is still running when the temporary directory and the redirected stderr go
        // away.
        join_screenshot_writers();
        plain += seconds(t0, t1);
        spot += seconds(t2, t3);
    }
    state.counters["plain_ms"] = 1000 * plain / static_cast<double>(state.iterations());
    state.counters["spot_ms"] = 1000 * spot / static_cast<double>(state.iterations());
    state.counters["ratio_to_plain"] = plain > 0 ? spot / plain : 0;
}
BENCHMARK(BM_SpotShotFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

// The shot's parts, each as the shot does it, and the shot itself.
void BM_OffscreenShotEndToEnd(benchmark::State& state) {
    // Tries out an instance and a device once and lets them go. The loop can then leave out these
    // checks when it makes its own. The order of the test matters: `probe` may be dereferenced
    // only after it is known to hold a value.
    if (auto probe = create_gpu_surface(default_instance_maker()); !probe || !request_gpu_device(**probe)) {
        state.SkipWithError("no Vulkan device");
        return;
    }
    const scene::Scene scene = level(5000);  // two triangles a quad
    std::size_t triangles = 0;
    // Counted from the scene's indices: 5,000 quads of two triangles make 10,000.
    for (const scene::DrawRecord& d : scene.draws) triangles += d.index_count / 3;
    const test::TempDir dir;
    const QuietStderr quiet;
    double whole = 0, device_s = 0, renderer_s = 0, frame_s = 0, readback_s = 0, png_s = 0;
    for (auto _ : state) {
        ShotRequest request;
        request.path = dir.path() / "whole.png";
        request.camera = {0, 0, 2, 3.1415927f, 0, 1.2f};
        CameraAxes axes{};
        const auto t0 = Clock::now();
        // The whole shot starts from the scene alone and sets up its own device, which is why the
        // parts below also begin with a new instance and device.
        auto shot = render_offscreen_shot(scene, request, axes);
        const auto t1 = Clock::now();
        // On failure the benchmark ends here, before the time is added, so a failed shot does not
        // enter the sums.
        if (!shot) {
            state.SkipWithError("the shot failed");
            return;
        }
        whole += seconds(t0, t1);

        // From here the stages share their clock readings: one stage's end is the next one's
        // start. The five spans therefore add up to d5 - d0 with no gap between them.
        const auto d0 = Clock::now();
        auto instance = create_gpu_surface(default_instance_maker());
        auto gpu = request_gpu_device(**instance);
        const auto d1 = Clock::now();
        gpu::Device& device = *gpu->device;
        auto renderer = Renderer::create(device, device.queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
        const auto d2 = Clock::now();
        // The target textures and the camera's matrices count towards the frame stage, as they
        // come after d2.
        auto colour = device.create_texture({"", SHOT_WIDTH, SHOT_HEIGHT, gpu::TextureFormat::Rgba8Unorm,
                                             gpu::texture_usage::RENDER_ATTACHMENT | gpu::texture_usage::COPY_SRC});
        FrameInputs frame;
        frame.target = {device.create_view(colour), SHOT_WIDTH, SHOT_HEIGHT};
        frame.depth_view = create_depth_target(device, SHOT_WIDTH, SHOT_HEIGHT);
        // Must be the same view as request.camera, in another form: the request holds the full
        // field of view, 1.2, and this camera half of it, 0.6. If one is changed, the other has to
        // follow, or the two sides draw different pictures.
        const ShotCamera camera{{0, 0, 2}, 3.1415927f, 0, 0.6f};
        const CameraAxes shot_axes = camera_axes(camera.yaw, camera.pitch);
        frame.view_proj = shot_view_projection(camera.eye, shot_axes, camera.yaw, camera.pitch, camera.half_fov,
                                               16.0f / 9.0f, true);
        frame.sky_view_proj = frame.view_proj;
        frame.eye = camera.eye;
        // Unlike in the spot shot benchmark, the poll comes before the clock reading, so this
        // stage includes the wait for the GPU.
        submit_commands(device.queue(), renderer->encode_frame(device, device.queue(), frame)->finish());
        (void)device.poll(true);
        const auto d3 = Clock::now();
        // Rows are packed at SHOT_WIDTH * 4 bytes with no padding. The buffer size, the copy below
        // and the direct hand-over of the pixels to write_png all rely on that. The braces widen
        // the product to 64 bits from the first factor on.
        auto buffer = device.create_buffer({"", std::uint64_t{SHOT_WIDTH} * 4 * SHOT_HEIGHT,
                                            gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
        auto encoder = device.create_command_encoder();
        encoder->copy_texture_to_buffer(colour, buffer, 0, SHOT_WIDTH * 4, SHOT_HEIGHT);
        submit_commands(device.queue(), encoder->finish());
        (void)device.poll(true);
        // The buffer can be read only after the copy has been submitted; mapping it is part of the
        // readback stage.
        auto pixels = map_screenshot_buffer(device, buffer);
        const auto d4 = Clock::now();
        const std::vector<std::uint8_t> png = write_png(SHOT_WIDTH, SHOT_HEIGHT, *pixels);
        (void)platform::write_whole_file(dir.path() / "parts.png", png);
        // The iteration's device, renderer and buffers are released after this reading, so their
        // destruction is not part of any stage.
        const auto d5 = Clock::now();
        device_s += seconds(d0, d1);
        renderer_s += seconds(d1, d2);
        frame_s += seconds(d2, d3);
        readback_s += seconds(d3, d4);
        png_s += seconds(d4, d5);
    }
    const double n = static_cast<double>(state.iterations());
    // The yardstick is the sum of the stages, so a ratio above 1 shows what the whole shot spends
    // beyond them.
    const double parts = device_s + renderer_s + frame_s + readback_s + png_s;
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["whole_ms"] = 1000 * whole / n;
    state.counters["device_ms"] = 1000 * device_s / n;
    state.counters["renderer_ms"] = 1000 * renderer_s / n;
    state.counters["frame_ms"] = 1000 * frame_s / n;
    state.counters["readback_ms"] = 1000 * readback_s / n;
    state.counters["png_ms"] = 1000 * png_s / n;
    state.counters["ratio_to_parts"] = parts > 0 ? whole / parts : 0;
}
BENCHMARK(BM_OffscreenShotEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
