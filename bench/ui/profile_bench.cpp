// The profile step the menu tick runs every tick, against a plain read of the
// box's kind (with no operation it may take at most 1.2 times as long), and
// the rating of a finished mission.
#include <benchmark/benchmark.h>

#include "ui/menu_state.hpp"
#include "ui/profiles.hpp"

namespace gw::ui {
namespace {

void BM_ProfileOpStepIdle(benchmark::State& s) {
    MenuState m = MenuState::reset(false);
    for (auto _ : s) {
        benchmark::DoNotOptimize(&m);
        profile_op_step(m);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProfileOpStepIdle);

// The yardstick: reading the box's kind as the step's first test does.
void BM_ProfileBoxKindRead(benchmark::State& s) {
    MenuState m = MenuState::reset(false);
    for (auto _ : s) {
        benchmark::DoNotOptimize(&m);
        benchmark::DoNotOptimize(m.profile_box.kind == BOX_RUNNING);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProfileBoxKindRead);

void BM_MenuMissionResults(benchmark::State& s) {
    MenuState m = MenuState::reset(false);
    m.loaded_name = "agent";
    const script::Profile fresh = script::Profile::make("agent");
    for (auto _ : s) {
        script::Profile p = fresh;
        benchmark::DoNotOptimize(menu_mission_results(m, p, 0x07000009, 6, 1, nullptr));
    }
}
BENCHMARK(BM_MenuMissionResults);

}  // namespace
}  // namespace gw::ui
