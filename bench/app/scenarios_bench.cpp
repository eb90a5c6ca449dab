// The scenarios' guard placement at its worst, timed within one run: radius
// 2 (eight distances) and 40 active guards of which only the last has a
// spot, so the search makes 39 x 24 x 8 floor probes, each followed by a
// sight test, before it places the player. Beside it, the same count of
// floor probes alone at the same points (40 x 24 x 8). Target: the search at
// most 3 times the probes (the sight and open-direction tests on top).
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/dev/scenarios.hpp"
#include "core/console_math.hpp"
#include "game/world/world.hpp"
#include "scene/scene.hpp"
#include "support/scene/scenario_kit.hpp"

namespace {

using namespace gw;

constexpr std::size_t GUARDS = 40;

void BM_PlacementSearchWorstCase(benchmark::State& state) {
    scene::Scene scene = test::boxed_guards_scene(GUARDS);
    const app::ScenarioPrint quiet = [](std::string_view) {};
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::place_player_near_guard(scene, 2.0f, quiet));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlacementSearchWorstCase);

void BM_SameCountOfFloorProbes(benchmark::State& state) {
    const scene::Scene scene = test::boxed_guards_scene(GUARDS);
    const world::World& world = *scene.sim->world;
    const std::vector<float> distances = app::placement_distances(2.0f);
    std::vector<Vec3> points;
    for (const objects::Drone& g : scene.sim->drones.guards)
        for (const float d : distances)
            for (int k = 0; k < 24; ++k) {
                const float theta = static_cast<float>(k) * SIN_TWO_PI / 24.0f;
                points.push_back({g.pos.x + console_sin(theta) * d, g.pos.y, g.pos.z + console_cos(theta) * d});
            }
    for (auto _ : state) {
        for (const Vec3& p : points) benchmark::DoNotOptimize(world.ground_below(p, 4.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SameCountOfFloorProbes);

}  // namespace
