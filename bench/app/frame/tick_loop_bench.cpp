// The tick loop's own cost beside the work it drives, in the same run, on
// the regression kit's mission level: four ticks of `run_tick_loop` beside
// four `Scene::step` calls in a hand loop (target: at most 1.05 times), and
// the online path with the scripted session and the state hashes beside the
// same four steps with four `net_component_hashes` calls alone (target: at
// most 1.25 times). Aim: four ticks in at most 4 ms. The scene runs on from
// tick to tick, as in play.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "app/frame/tick_loop.hpp"
#include "game/sim/component_hashes.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/scripted_session.hpp"

namespace {

using namespace gw;

constexpr std::uint32_t TICKS = 4;

void BM_RunTickLoopFourTicks(benchmark::State& state) {
    test::AppKit k;
    for (auto _ : state) app::run_tick_loop(k.app, TICKS);
    state.SetItemsProcessed(state.iterations() * TICKS);
}
BENCHMARK(BM_RunTickLoopFourTicks)->Unit(benchmark::kMicrosecond);

void BM_FourSceneStepsByHand(benchmark::State& state) {
    test::AppKit k;
    scene::Scene& s = k.app.scene->scene;
    for (auto _ : state) {
        for (std::uint32_t t = 0; t < TICKS; ++t) {
            sim::TickInput input;
            s.step(input, 0, 0, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * TICKS);
}
BENCHMARK(BM_FourSceneStepsByHand)->Unit(benchmark::kMicrosecond);

void BM_RunTickLoopOnline(benchmark::State& state) {
    test::AppKit k;
    auto [shared, script] = test::ScriptedSession::make();
    k.app.match_session = shared;
    for (auto _ : state) {
        app::run_tick_loop(k.app, TICKS);
        // The scripted session's records would grow without end.
        script->windows.clear();
        script->asked.clear();
        script->put_rows.clear();
        script->hashes.clear();
        script->sent.clear();
    }
    state.SetItemsProcessed(state.iterations() * TICKS);
}
BENCHMARK(BM_RunTickLoopOnline)->Unit(benchmark::kMicrosecond);

void BM_FourStepsAndHashesByHand(benchmark::State& state) {
    test::AppKit k;
    scene::Scene& s = k.app.scene->scene;
    for (auto _ : state) {
        for (std::uint32_t t = 0; t < TICKS; ++t) {
            sim::TickInput input;
            s.step(input, 0, 0, 0);
            benchmark::DoNotOptimize(sim::net_component_hashes(*s.sim, 0));
        }
    }
    state.SetItemsProcessed(state.iterations() * TICKS);
}
BENCHMARK(BM_FourStepsAndHashesByHand)->Unit(benchmark::kMicrosecond);

}  // namespace
