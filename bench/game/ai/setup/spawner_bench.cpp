// A spawner step whose 64 attempts all fail because every candidate is in
// sight (target: within 6 times the 64 line tests it makes, timed in the same
// run as `SpawnerLineTests`), and one sight test of a seen point (target:
// within 6 times one line test, `SpawnerLineTest`).
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "game/ai/setup/spawners.hpp"
#include "game/world/world.hpp"
#include "support/game/ai/spawner_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using namespace gw;

constexpr std::size_t CANDIDATES = 64;

// A floor of 3200 triangles with pillars behind the player: every line from
// the eye to a candidate crosses the floor's cells but no pillar.
std::unique_ptr<world::World> sight_world() {
    test::Triangles t = test::floor_grid({-80, 0, -80}, 40, 40, 4);
    for (int i = 0; i < 8; ++i) {
        const float x = -40.0f + 10.0f * static_cast<float>(i);
        test::append(t, test::box({x, 0, -30}, {x + 2, 6, -28}, test::Facing::Outside));
    }
    test::LevelFixture f;
    f.add_part(1, "main");
    const EntityRef o = f.add_object(0, {"sight", 1, 0, t});
    f.add_placed(0, o, 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

struct Scene {
    std::unique_ptr<world::World> world = sight_world();
    test::SpawnerKit kit;
    ai::Spawner spawner;

    Scene() {
        kit.guards.clear();
        std::vector<std::uint64_t> candidates;
        for (std::size_t i = 0; i < CANDIDATES; ++i) {
            objects::Drone g;
            g.group = test::SpawnerKit::GROUP;
            g.health = 100.0f;
            g.pos = {static_cast<float>(i % 8) * 2.0f - 7.0f, 0.5f, 20.0f + static_cast<float>(i / 8) * 3.0f};
            kit.guards.push_back(g);
            kit.templates[i] = g;
            candidates.push_back(i);
        }
        kit.world = world.get();
        spawner = ai::Spawner::from_placement(9, test::SpawnerKit::placement({{0, 2}, {1, test::SpawnerKit::GROUP}}),
                                              candidates, kit.channels);
        spawner.initial_wave = false;
        // Each attempt then makes exactly one line test before its final ray.
        for (const objects::Drone& g : kit.guards)
            if (!ai::spawn_point_seen(kit.view, world.get(), g.pos) ||
                world->segment_blocked(kit.view.eye, g.pos, true, false))
                throw std::logic_error("a candidate is not plainly in sight");
    }
};

void SpawnerAllFailStep(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        const ai::SpawnResult r = s.spawner.step(s.kit.context());
        benchmark::DoNotOptimize(r);
    }
    if (s.spawner.guards.size() != 0) state.SkipWithError("a step spawned");
}
BENCHMARK(SpawnerAllFailStep);

// The step's line tests alone: one per attempt, to candidates in turn.
void SpawnerLineTests(benchmark::State& state) {
    Scene s;
    for (auto _ : state)
        for (const objects::Drone& g : s.kit.guards)
            benchmark::DoNotOptimize(s.world->segment_blocked(s.kit.view.eye, g.pos, true, false));
}
BENCHMARK(SpawnerLineTests);

void SpawnPointSeen(benchmark::State& state) {
    Scene s;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai::spawn_point_seen(s.kit.view, s.world.get(), s.kit.guards[i].pos));
        i = (i + 1) % CANDIDATES;
    }
}
BENCHMARK(SpawnPointSeen);

void SpawnerLineTest(benchmark::State& state) {
    Scene s;
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s.world->segment_blocked(s.kit.view.eye, s.kit.guards[i].pos, true, false));
        i = (i + 1) % CANDIDATES;
    }
}
BENCHMARK(SpawnerLineTest);

}  // namespace
