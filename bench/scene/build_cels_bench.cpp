// Phase b3 of the scene build on the scene kit's level at 1,000 and 10,000
// placements (one room per 50): the player start search and the cel graph
// with its zones. The time per placement shows how close to linear it runs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/world/cel_graph.hpp"
#include "scene/scene_builder.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace {

using namespace gw;

void BM_CelGraphPhase(benchmark::State& state) {
    const auto placements = static_cast<std::size_t>(state.range(0));
    test::LevelSceneOptions options = test::LevelSceneOptions::scaled(placements, 30);
    options.player_start = true;
    const test::LevelSceneKit kit(options);
    const Level& level = kit.level();
    for (auto _ : state) {
        benchmark::DoNotOptimize(scene::find_player_start(level));
        world::CelGraphBuild built = world::build_cel_graph(level);
        benchmark::DoNotOptimize(built);
    }
    const double count = static_cast<double>(kit.placement_count());
    state.counters["placements"] = count;
    state.counters["per_placement"] = benchmark::Counter(count * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CelGraphPhase)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
