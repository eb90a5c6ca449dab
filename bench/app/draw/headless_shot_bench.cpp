// The headless shot and the net test aids beside their parts, in the same run.
//
// The shot: `run_headless_shot` of the demo level with 120 ticks, end to end
// (its aids, ticks, lines and one off-screen picture written), beside 120
// `Scene::step` calls and one `render_offscreen_shot` of the same level
// (target: at most 1.2 times; aim: at most 1.5 s). Each repetition starts from
// a freshly loaded level, the load outside the timing. Run with
// VK_DRIVER_FILES pointing at lavapipe.
//
// The net aids: one tick of every aid with every switch set, reading them
// included, beside reading the switches alone (target: at most 1.5 times).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/draw/headless_shot.hpp"
#include "app/entry/game_main.hpp"
#include "app/load/loader.hpp"
#include "app/online/net_test_aids.hpp"
#include "game/sim/sim.hpp"
#include "render/offscreen_shot.hpp"
#include "support/app/app_kit.hpp"
#include "support/app/demo_disc.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t SHOT_TICKS = 120;

const gw::test::TempDir& bench_dir() {
    static const gw::test::TempDir dir;
    return dir;
}

const std::filesystem::path& demo_iso() {
    static const std::filesystem::path iso = gw::test::write_demo_disc(bench_dir());
    return iso;
}

app::LoadedLevel fresh_level() {
    std::expected<app::LoadedLevel, Error> level = app::load_level_default(demo_iso(), "07000001.bin", false);
    if (!level) std::abort();
    return std::move(*level);
}

void BM_HeadlessShotEndToEnd(benchmark::State& state) {
    const std::string png = (bench_dir().path() / "end_to_end.png").string();
    const std::vector<std::string> list = {demo_iso().string(), "07000001", "--shot", png, "--frame", "120"};
    const app::GameArgs args(list);
    const std::expected<app::GameOptions, Error> options = app::read_game_options(args);
    if (!options) std::abort();
    for (auto _ : state) {
        state.PauseTiming();
        app::LoadedLevel level = fresh_level();
        const app::CameraState camera = app::start_camera(level, std::nullopt);
        state.ResumeTiming();
        const std::expected<void, Error> shot = app::run_headless_shot(level, camera, args, *options);
        if (!shot) state.SkipWithError(shot.error().message().c_str());
    }
}
BENCHMARK(BM_HeadlessShotEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HeadlessShotPartsAlone(benchmark::State& state) {
    const std::filesystem::path png = bench_dir().path() / "parts.png";
    for (auto _ : state) {
        state.PauseTiming();
        app::LoadedLevel level = fresh_level();
        const app::CameraState c = app::start_camera(level, std::nullopt);
        state.ResumeTiming();
        for (std::uint32_t t = 0; t < SHOT_TICKS; ++t) {
            sim::TickInput input;
            level.scene.step(input, 0, 0, 0);
        }
        render::ShotRequest request;
        request.camera = {c.position.x, c.position.y, c.position.z, c.yaw, c.pitch, c.fov};
        request.path = png;
        request.time = static_cast<float>(SHOT_TICKS);
        render::CameraAxes axes{};
        const auto shot = render::render_offscreen_shot(level.scene, request, axes);
        if (!shot) state.SkipWithError(shot.error().message.c_str());
    }
}
BENCHMARK(BM_HeadlessShotPartsAlone)->Unit(benchmark::kMillisecond)->Iterations(5);

// Every net switch on, over a range that holds every tick.
struct EverySwitch {
    gw::test::ScopedVariable fire{"GW_NET_AUTOFIRE", "0-4000000000"}, move{"GW_NET_AUTOMOVE", "0-4000000000"},
        pick{"GW_NET_AUTOPICK", "0-4000000000"}, weapon{"GW_NET_SWITCH", "5:3,9:2"},
        mount{"GW_NET_AUTOMOUNT", "0-4000000000"}, via{"GW_NET_AUTOMOUNT_VIA", "1;1;2;2"},
        watch{"GW_NET_AUTOMOUNT_WATCH", "1"}, use{"GW_NET_USE_AT", "7"}, perturb{"GW_NET_PERTURB_AT", "11"},
        shot{"GW_NET_SHOT", "3,100-200"}, fx{"GW_NET_SHOT_FX", "2"};
};

void BM_NetAidsEverySwitchOneTick(benchmark::State& state) {
    const EverySwitch on;
    gw::test::AppKit k;
    sim::Sim& sim = *k.app.scene->scene.sim;
    app::NetAidCounters counters;
    std::uint32_t tick = 0;
    std::string lines;
    for (auto _ : state) {
        const app::NetAidSwitches sw = app::NetAidSwitches::from_environment();
        app::ReplayRecord rec;
        lines.clear();
        app::apply_input_aids(sw, counters, {tick, 0, false}, &sim, rec, lines);
        app::apply_perturb_aid(sw, tick, sim, lines);
        benchmark::DoNotOptimize(app::capture_aids(sw, counters, tick, sim, lines));
        benchmark::DoNotOptimize(rec);
        ++tick;
    }
}
BENCHMARK(BM_NetAidsEverySwitchOneTick)->Unit(benchmark::kNanosecond);

void BM_NetAidSwitchesReadAlone(benchmark::State& state) {
    const EverySwitch on;
    for (auto _ : state) benchmark::DoNotOptimize(app::NetAidSwitches::from_environment());
}
BENCHMARK(BM_NetAidSwitchesReadAlone)->Unit(benchmark::kNanosecond);

}  // namespace
