// One guard tick for 0, 16, 64 and 256 guards in play, profiling off (run
// without GW_PROFILE), and once more with the state hash printed, so the
// optimised build's golden value can be compared with the tests' one.
//
// Target: 256 guards within 4.5x the time of 64.
#include "game/tick/tick.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/switches.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

void BM_DronesTick(benchmark::State& state) {
    auto level = test::empty_level_refs();
    Drones d;
    d.rng = Rng::for_level(0x7000001);
    const auto n = static_cast<std::size_t>(state.range(0));
    d.guards = test::guard_line(n);
    for (std::size_t i = 0; i < n; ++i) d.control_list.push_back(test::guard_entry(i));
    for (auto _ : state) {
        d.tick(level->refs, level->view, nullptr);
        benchmark::DoNotOptimize(d.frame);
    }
    state.SetLabel(profile_on() ? "profiling on" : "profiling off");
}
BENCHMARK(BM_DronesTick)->Arg(0)->Arg(16)->Arg(64)->Arg(256);

// The golden run of the tick tests: 600 ticks of three guards.
void BM_DronesTickGolden(benchmark::State& state) {
    std::uint64_t hash = 0;
    for (auto _ : state) {
        auto level = test::empty_level_refs();
        Drones d;
        d.rng = Rng::for_level(0x7000001);
        d.guards = test::guard_line(3);
        d.control_list = {test::guard_entry(0), test::guard_entry(1), test::guard_entry(2)};
        for (int i = 0; i < 600; ++i) d.tick(level->refs, level->view, nullptr);
        hash = test::hash_tick_state(d);
    }
    state.SetLabel(fmt::format("hash {:#018x}", hash));
}
BENCHMARK(BM_DronesTickGolden)->Iterations(1);

}  // namespace
}  // namespace gw::ai
