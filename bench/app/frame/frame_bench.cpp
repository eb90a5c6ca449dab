// One whole frame of a running level, real code end to end: the frame's tick
// (`Scene::step`), the skin palette with the posing of every character
// inside it (`Scene::skin_palette`), and the renderer's CPU side (the palette
// upload and `encode_frame`) against the tests' recording fake, which waits
// for no GPU. Two levels, each stepped 600 ticks before the first frame is
// timed: the mission level with 30 guards (one of them walking its patrol)
// and the match arena with 16 players, 15 of them bots.
//
// Target: the sum of the medians at most 2 ms per frame on one core. Run
// pinned, once with GW_POSE_THREADS=0 (the one-core figure) and once with
// GW_POSE_THREADS=3, where the posing part ("us_pose") must come to at most
// 0.45x its one-core time; the label says which pool the process has.
//
// The posing alone (`frame_state_for`, as the palette calls it) is timed on a
// twin scene stepped alike, so that the palette's own call does not find the
// poses of a call just made.
//
// Counters: the median microseconds of each part and their sum, characters
// posed, palette rows and draws recorded per frame. With pose workers, the
// guards' pose jobs of each frame ("jobs" of them) are also run without the
// caches on the calling thread alone and on the pool ("pool_ratio", same
// run: pool over caller, the figure the 0.45 target reads). A third,
// untimed pool run of the same jobs, with the caches as the posing has them,
// times each job on the thread that runs
// it: the caller's share of the jobs ("caller_share"), the mean job on the
// caller and on a worker ("us_job_caller", "us_job_worker") and the median
// time from the call to a worker's first job ("us_worker_first"). The share
// of the posing's sample lookups its caches served ("cache_hit_share").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/load/arena_setup.hpp"
#include "core/console_math.hpp"
#include "formats/level/sequence.hpp"
#include "render/gpu_device.hpp"
#include "render/offscreen_shot.hpp"
#include "render/renderer.hpp"
#include "scene/frame_state.hpp"
#include "scene/pose_jobs.hpp"
#include "scene/pose_pool.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/scene/regression_kit.hpp"

namespace {

using namespace gw;
using FrameClock = std::chrono::steady_clock;
namespace gpu = gw::platform::gpu;

constexpr int WARM_TICKS = 600;
constexpr std::uint32_t MISSION_GUARDS = 30, ARENA_BOTS = 15;
constexpr std::uint32_t TARGET_WIDTH = 1280, TARGET_HEIGHT = 720;
constexpr float HALF_FOV = 0.6f, ASPECT = 16.0f / 9.0f;

double micros(FrameClock::time_point a, FrameClock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The camera looks down the rooms (+x) from the player's eye.
struct FrameCamera {
    render::CameraAxes axes;
    scene::ViewRecord view;
    float yaw = std::numbers::pi_v<float> / 2, pitch = 0;
};

FrameCamera frame_camera() {
    FrameCamera c;
    c.axes = render::camera_axes(c.yaw, c.pitch);
    c.view.camera_right = {c.axes[0], c.axes[1], c.axes[2]};
    c.view.camera_up = {c.axes[3], c.axes[4], c.axes[5]};
    return c;
}

// The match arena as its load sets it up: spawn points for both sides in
// each room and the match script, then the arena set-up spawns every player.
constexpr std::uint8_t SPAWN_POINT = 0x25;
constexpr std::uint32_t MATCH_SCRIPT = 0x0600003E;

scene::Scene arena_scene(const test::RegressionLevel& kit_level) {
    test::RegressionLevel level = kit_level;
    SequenceTable script;
    script.id = MATCH_SCRIPT;
    script.value = 0x4321;
    level.tables.anim_scripts[script.id] = script;
    scene::Scene s = test::build_regression(level);
    Level arena = level.level;
    auto& placements = arena.parts[*arena.primary_part()].placements;
    for (int r = 0; r < 3; ++r)
        for (std::uint32_t side = 0; side < 2; ++side)
            for (const float x : {6.0f, 14.0f}) {
                Placement p;
                p.kind_word = SPAWN_POINT;
                p.position = {20.0f * static_cast<float>(r) + x, 1.5f, side == 0 ? -5.0f : 5.0f};
                p.angles = {0, 0.5f, 0};
                p.params = {{0, side}};
                placements.push_back(p);
            }
    app::set_up_arena(arena, s, test::regression::ARENA_LEVEL, level.match, {});
    return s;
}

scene::Scene mission_scene(const test::RegressionLevel& level) { return test::build_regression_match(level); }

// A level as the running game holds it: the scene and its renderer on the
// fake device, with the frame's storage kept between frames.
struct RunningLevel {
    scene::Scene scene;
    scene::Scene twin;  // stepped alike; its frame state is the posing's figure
    scene::PaletteLayout layout;
    std::shared_ptr<test::FakeGpuLog> log = std::make_shared<test::FakeGpuLog>();
    std::unique_ptr<gpu::Device> device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    std::unique_ptr<render::Renderer> renderer;
    render::FrameInputs inputs;
    std::vector<Mat4> pal;
    std::vector<std::array<float, 4>> cols;
    std::vector<render::Matrix> upload;
    float time = 0;

    RunningLevel(const test::RegressionLevel& level, scene::Scene (*build)(const test::RegressionLevel&))
        : scene(build(level)), twin(build(level)) {
        for (int t = 0; t < WARM_TICKS; ++t) tick_both();
        layout = scene.palette_layout();
        renderer = render::Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, scene, {});
        auto colour = device->create_texture(
            {"", TARGET_WIDTH, TARGET_HEIGHT, gpu::TextureFormat::Rgba8Unorm, gpu::texture_usage::RENDER_ATTACHMENT});
        inputs.target = {device->create_view(colour), TARGET_WIDTH, TARGET_HEIGHT};
        inputs.depth_view = render::create_depth_target(*device, TARGET_WIDTH, TARGET_HEIGHT);
    }

    void tick_both() {
        sim::TickInput a, b;
        scene.step(a, 0, 0, 0);
        twin.step(b, 0, 0, 0);
        time += 1;
    }
};

// One pool run's jobs by the slot that ran them: how many, their time, and
// when the slot's first one began (from the call).
struct SlotTimes {
    FrameClock::time_point start;
    std::array<std::uint64_t, 4> jobs{};
    std::array<double, 4> busy{}, first{};
};

struct FrameTimes {
    std::vector<double> step, palette, pose, render;
    std::vector<double> jobs_caller, jobs_pool;
    std::vector<double> worker_first;  // µs from the call to a worker's first job, every worker that joined
    std::uint64_t posed = 0, rows = 0, draws = 0, jobs = 0;
    std::uint64_t caller_jobs = 0, worker_jobs = 0;
    double caller_busy = 0, worker_busy = 0;
    void add(const SlotTimes& s) {
        caller_jobs += s.jobs[0];
        caller_busy += s.busy[0];
        for (std::size_t k = 1; k < s.jobs.size(); ++k) {
            worker_jobs += s.jobs[k];
            worker_busy += s.busy[k];
            if (s.jobs[k] > 0) worker_first.push_back(s.first[k]);
        }
    }
};

void one_frame(RunningLevel& l, const FrameCamera& camera, FrameTimes& out) {
    sim::TickInput input;
    const FrameClock::time_point t0 = FrameClock::now();
    // As the window's tick loop does before a frame's last tick.
    if (scene::may_post_pose_jobs(l.scene)) scene::PosePool::wake();
    l.scene.step(input, 0, 0, 0);
    const FrameClock::time_point t1 = FrameClock::now();
    l.scene.skin_palette(l.layout, 0, 0, l.time, camera.view, l.pal, l.cols);
    const FrameClock::time_point t2 = FrameClock::now();
    // The renderer takes its rows as flat matrices: the copy is the frame's.
    l.upload.resize(l.pal.size());
    static_assert(sizeof(render::Matrix) == sizeof(Mat4));
    if (!l.pal.empty()) std::memcpy(l.upload.data(), l.pal.data(), l.pal.size() * sizeof(Mat4));
    l.renderer->upload_palette(l.device->queue(), l.upload, l.cols);
    const Vec3 eye = scene::frame_eye_point(l.scene);
    l.inputs.eye = {eye.x, eye.y, eye.z};
    l.inputs.view_proj =
        render::shot_view_projection(l.inputs.eye, camera.axes, camera.yaw, camera.pitch, HALF_FOV, ASPECT, true);
    l.inputs.sky_view_proj =
        render::shot_view_projection(l.inputs.eye, camera.axes, camera.yaw, camera.pitch, HALF_FOV, ASPECT, false);
    l.inputs.anim_tick = static_cast<std::uint32_t>(l.time);
    auto encoder = l.renderer->encode_frame(*l.device, l.device->queue(), l.inputs);
    benchmark::DoNotOptimize(encoder.get());
    const FrameClock::time_point t3 = FrameClock::now();
    l.log->commands.clear();  // the fake's record of the frame, not the renderer's work

    sim::TickInput twin_input;
    if (scene::may_post_pose_jobs(l.twin)) scene::PosePool::wake();
    l.twin.step(twin_input, 0, 0, 0);
    const FrameClock::time_point p0 = FrameClock::now();
    const scene::FrameState state =
        scene::frame_state_for(l.twin, 0, 0, l.time, camera.view, true, nullptr, nullptr);
    const FrameClock::time_point p1 = FrameClock::now();
    benchmark::DoNotOptimize(state.characters.data());
    // The guards' pose jobs of the same frame once more, without the caches
    // (which the call above has just filled): on the calling thread alone
    // and on the pool, the side that goes first alternating.
    if (scene::PosePool::workers() > 0 && l.twin.sim) {
        const scene::FilterContext filter{.scene = &l.twin, .view = camera.view, .palette = true};
        const std::vector<scene::PoseJob> jobs = scene::collect_pose_jobs(filter);
        out.jobs = jobs.size();
        const anim::PoseAssets assets = l.twin.sim->assets.view();
        const auto timed = [&](bool pool) {
            std::vector<scene::ResultCell> cells(jobs.size());
            const scene::JobContext context{.jobs = jobs, .scene = &l.twin, .assets = &assets, .no_memo = true,
                                            .cells = cells};
            auto job = [&context](std::uint64_t i, std::uint64_t slot) { scene::pose_guard_job(context, i, slot); };
            const FrameClock::time_point j0 = FrameClock::now();
            if (pool) {
                scene::PosePool::run(jobs.size(), job);
            } else {
                for (std::uint64_t i = 0; i < jobs.size(); ++i) job(i, 0);
            }
            const FrameClock::time_point j1 = FrameClock::now();
            benchmark::DoNotOptimize(cells.data());
            (pool ? out.jobs_pool : out.jobs_caller).push_back(micros(j0, j1));
        };
        const bool pool_first = out.step.size() % 2 == 0;
        timed(pool_first);
        timed(!pool_first);
        // Once more on the pool with the caches, as the posing runs them,
        // untimed, each job timed by the thread that runs it: where the
        // pool's time goes.
        std::vector<scene::ResultCell> cells(jobs.size());
        const scene::JobContext context{.jobs = jobs, .scene = &l.twin, .assets = &assets, .cells = cells};
        SlotTimes slots;
        slots.start = FrameClock::now();
        auto job = [&](std::uint64_t i, std::uint64_t slot) {
            const FrameClock::time_point j0 = FrameClock::now();
            scene::pose_guard_job(context, i, slot);
            const FrameClock::time_point j1 = FrameClock::now();
            if (slot >= slots.jobs.size()) return;
            if (slots.jobs[slot] == 0) slots.first[slot] = micros(slots.start, j0);
            ++slots.jobs[slot];
            slots.busy[slot] += micros(j0, j1);
        };
        scene::PosePool::run(jobs.size(), job);
        out.add(slots);
    }
    l.time += 1;

    out.step.push_back(micros(t0, t1));
    out.palette.push_back(micros(t1, t2));
    out.render.push_back(micros(t2, t3));
    out.pose.push_back(micros(p0, p1));
    out.posed = static_cast<std::uint64_t>(
        std::ranges::count_if(state.characters, [](const scene::CharPose& c) { return c.posed(); }));
    out.rows = l.pal.size();
    out.draws = l.renderer->stats.submitted;
}

void frame_budget(benchmark::State& state, const test::RegressionLevel& level,
                  scene::Scene (*build)(const test::RegressionLevel&)) {
    RunningLevel running(level, build);
    if (!running.scene.sim) {
        state.SkipWithError("the kit level built no simulation");
        return;
    }
    const FrameCamera camera = frame_camera();
    FrameTimes times;
    const auto cache_counts = [&running] {
        std::array<std::uint64_t, 2> n{};
        for (std::size_t k = 0; k < scene::POSE_CACHE_COUNT; ++k) {
            const anim::SampleCache& cache = running.twin.pose_caches.slot(k).cache;
            n[0] += cache.hits();
            n[1] += cache.misses();
        }
        return n;
    };
    const std::array<std::uint64_t, 2> before = cache_counts();
    for (auto _ : state) one_frame(running, camera, times);
    const std::array<std::uint64_t, 2> after = cache_counts();
    const std::uint64_t hits = after[0] - before[0], lookups = hits + after[1] - before[1];
    state.counters["cache_hit_share"] = lookups > 0 ? static_cast<double>(hits) / static_cast<double>(lookups) : 0.0;
    const double step = median(times.step), palette = median(times.palette), render = median(times.render);
    state.counters["us_step"] = step;
    state.counters["us_palette"] = palette;
    state.counters["us_pose"] = median(times.pose);
    state.counters["us_render"] = render;
    state.counters["us_sum"] = step + palette + render;
    state.counters["posed"] = static_cast<double>(times.posed);
    state.counters["rows"] = static_cast<double>(times.rows);
    state.counters["draws"] = static_cast<double>(times.draws);
    if (!times.jobs_pool.empty()) {
        const double caller = median(times.jobs_caller), pool = median(times.jobs_pool);
        state.counters["us_jobs_caller"] = caller;
        state.counters["us_jobs_pool"] = pool;
        state.counters["pool_ratio"] = caller > 0 ? pool / caller : 0.0;
        state.counters["jobs"] = static_cast<double>(times.jobs);
        const double all = static_cast<double>(times.caller_jobs + times.worker_jobs);
        state.counters["caller_share"] = all > 0 ? static_cast<double>(times.caller_jobs) / all : 0.0;
        if (times.caller_jobs > 0)
            state.counters["us_job_caller"] = times.caller_busy / static_cast<double>(times.caller_jobs);
        if (times.worker_jobs > 0)
            state.counters["us_job_worker"] = times.worker_busy / static_cast<double>(times.worker_jobs);
        state.counters["us_worker_first"] = median(times.worker_first);
    }
    state.SetLabel("pose workers " + std::to_string(scene::PosePool::workers()));
}

void FrameBudgetMission(benchmark::State& state) {
    static const test::RegressionLevel level = test::patrol_mission_level(MISSION_GUARDS);
    frame_budget(state, level, mission_scene);
}
BENCHMARK(FrameBudgetMission)->Unit(benchmark::kMicrosecond)->Iterations(600);

void FrameBudgetArena(benchmark::State& state) {
    static const test::RegressionLevel level = test::match_arena_with_bots(ARENA_BOTS);
    frame_budget(state, level, arena_scene);
}
BENCHMARK(FrameBudgetArena)->Unit(benchmark::kMicrosecond)->Iterations(600);

}  // namespace
