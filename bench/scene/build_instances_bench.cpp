// Phase b1 of the scene build (mesh and entity instances, guard skin
// variants, parked copies) and the plan of phase b4 (cels, tints, markers,
// the hide test per instance) on the scene kit's level at 1,000 and 10,000
// placements, one guard per 20 placements, each guard skin with two body
// models. The time per placement shows how close to linear each runs.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "game/world/cel_graph.hpp"
#include "scene/build_instances.hpp"
#include "scene/static_world_plan.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace {

using namespace gw;

struct BenchLevel {
    test::LevelSceneKit kit;
    Level level;
    sim::SceneBuildTables tables;

    explicit BenchLevel(std::size_t placements)
        : kit(test::LevelSceneOptions::scaled(placements, placements / 20)), level(kit.level()), tables(kit.tables()) {
        for (const std::uint32_t skin : {0x05000036u, 0x05000078u, 0x0500001Eu, 0x05000026u, 0x05000038u})
            test::add_skin(level, skin,
                           {static_cast<std::uint32_t>(test::level_scene::TURRET_MODEL),
                            static_cast<std::uint32_t>(test::level_scene::DESTRUCTIBLE_MODEL)});
    }
};

void per_placement(benchmark::State& state, std::size_t placements) {
    const double count = static_cast<double>(placements);
    state.counters["placements"] = count;
    state.counters["per_placement"] = benchmark::Counter(count * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_GatherInstances(benchmark::State& state) {
    const BenchLevel b(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        scene::GatheredInstances gathered = scene::gather_level_instances(b.level, true, &b.tables, 2);
        benchmark::DoNotOptimize(gathered);
    }
    per_placement(state, b.kit.placement_count());
}
BENCHMARK(BM_GatherInstances)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_StaticWorldPlan(benchmark::State& state) {
    const BenchLevel b(static_cast<std::size_t>(state.range(0)));
    const scene::GatheredInstances gathered = scene::gather_level_instances(b.level, true, &b.tables, 2);
    const world::CelGraphBuild cels = world::build_cel_graph(b.level);
    // The environment as the phase reads it, once per instance that gets that far.
    const scene::HideReader read_hide = [] { return scene::HidePatterns::from_environment(); };
    for (auto _ : state) {
        scene::StaticWorldPlan plan =
            scene::plan_static_world(b.level, gathered.mesh_instances, cels.graph, cels.zones, true, false, read_hide);
        benchmark::DoNotOptimize(plan);
    }
    per_placement(state, b.kit.placement_count());
}
BENCHMARK(BM_StaticWorldPlan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
