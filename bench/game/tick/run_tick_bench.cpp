// `Drones::run_tick` on the synthetic level with 16, 64 and 256 guards: the
// whole guard tick and the unit table, a tick at a time from a level that has
// run 100 ticks.
//
// Target: 64 guards within 4.5x of 16 guards in the same run; 256 against 64
// is reported, scope by scope, by gw-run-tick-scopes (run_tick_scopes.cpp).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "support/game/tick/level_run_kit.hpp"

namespace {

void BM_RunTick(benchmark::State& state) {
    gw::test::LevelRun run(static_cast<std::size_t>(state.range(0)));
    for (int i = 0; i < 100; ++i) run.step();
    for (auto _ : state) {
        run.step();
        benchmark::DoNotOptimize(run.d->frame);
    }
    state.counters["guards"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_RunTick)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace
