// The front-end shot's preparation beside the menu work it cannot do
// without, in the same run.
//
// `prepare_front_end_shot` for "mplobby" with 16 players and for "credits"
// with its default 1200 roll steps, each against `MenuState::reset` plus
// 1200 `credits_step` calls (target: at most 1.5 times). The whole shot of
// "main" on the demo disc (load outside the timing, one off-screen picture
// written) is reported alone; run with VK_DRIVER_FILES pointing at lavapipe.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/draw/headless_shot.hpp"
#include "app/entry/game_main.hpp"
#include "app/load/loader.hpp"
#include "support/app/demo_disc.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"
#include "ui/menu_tick.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t ROLL_STEPS = 1200;

void prepare(benchmark::State& state, const std::vector<std::string>& list) {
    const app::GameArgs args(list);
    for (auto _ : state) {
        std::expected<app::PreparedFrontEnd, std::string> prepared = app::prepare_front_end_shot(args, nullptr);
        if (!prepared) state.SkipWithError(prepared.error().c_str());
        benchmark::DoNotOptimize(prepared);
    }
}

void BM_PrepareLobbyOf16(benchmark::State& state) {
    const gw::test::ScopedVariable players("GW_LOBBY_PLAYERS", "16");
    prepare(state, {"gw", "--page", "mplobby"});
}
BENCHMARK(BM_PrepareLobbyOf16)->Unit(benchmark::kMicrosecond);

void BM_PrepareCreditsRolled(benchmark::State& state) { prepare(state, {"gw", "--page", "credits"}); }
BENCHMARK(BM_PrepareCreditsRolled)->Unit(benchmark::kMicrosecond);

void BM_ResetAndRollAlone(benchmark::State& state) {
    for (auto _ : state) {
        ui::MenuState menu = ui::MenuState::reset(false);
        for (std::uint32_t i = 0; i < ROLL_STEPS; ++i) ui::credits_step(menu);
        benchmark::DoNotOptimize(menu);
    }
}
BENCHMARK(BM_ResetAndRollAlone)->Unit(benchmark::kMicrosecond);

void BM_FrontEndShotOfMain(benchmark::State& state) {
    static const gw::test::TempDir dir;
    static const std::filesystem::path iso = gw::test::write_demo_disc(dir, gw::test::demo_menu_disc_parts());
    const std::string png = (dir.path() / "main.png").string();
    const std::vector<std::string> list = {iso.string(), "07000001", "--shot", png, "--page", "main"};
    const app::GameArgs args(list);
    const std::expected<app::GameOptions, Error> options = app::read_game_options(args);
    if (!options) std::abort();
    for (auto _ : state) {
        state.PauseTiming();
        std::expected<app::LoadedLevel, Error> level = app::load_level_default(iso, "07000001.bin", false);
        if (!level) std::abort();
        const app::CameraState camera = app::start_camera(*level, std::nullopt);
        state.ResumeTiming();
        const std::expected<void, Error> shot = app::run_headless_shot(*level, camera, args, *options);
        if (!shot) state.SkipWithError(shot.error().message().c_str());
    }
}
BENCHMARK(BM_FrontEndShotOfMain)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
