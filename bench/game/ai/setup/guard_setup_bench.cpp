// Guard creation over kit levels of 30, 100 and 300 guards on a floor
// (target: linear, within twice the same number of ground ray casts alone,
// timed in the same run as `GroundRays`), and the guard system state made
// from 300 guards (target: within 1 ms).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/rng.hpp"
#include "game/ai/setup/guard_creation.hpp"
#include "game/objects/lights.hpp"
#include "game/tick/tick.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace {

using namespace gw;

// Builds a level with a chosen number of guards and times three things on it: creating the guards,
// casting the ground rays by themselves, and turning finished guards into the system state.
// guard_level fills the kit first, then takes the level and world from it, and last points refs at
// the other members. Those are raw pointers into the same heap object, so it must outlive their
// use and must not be copied.
struct GuardLevel {
    test::kit::LevelKit kit;
    Level level;
    std::unique_ptr<world::World> world;
    std::vector<Vec3> positions;
    DroneTypes types;
    TuningTable tuning{};
    ai::TickRefs refs;
};

std::unique_ptr<GuardLevel> guard_level(int guards) {
    auto out = std::make_unique<GuardLevel>();
    test::kit::LevelKit& kit = out->kit;
    kit.primary();
    const EntityRef floor = kit.model({.name = "floor", .collision = test::floor_grid({-40, 0, -40}, 16, 16, 5)});
    kit.place_instance(kit.primary(), floor, 0x19, test::scale_translate(1, {0, 0, 0}));
    for (int i = 0; i < guards; ++i) {
        // Nineteen guards fill a row, 4 apart in x, and the rows lie 4.5 apart in z. Guard 299 is
        // column 14 of row 15, at x = 18 and z = 29.5.
        const Vec3 p{-38.0f + static_cast<float>(i % 19) * 4.0f, 0.3f, -38.0f + static_cast<float>(i / 19) * 4.5f};
        out->positions.push_back(p);
        kit.guard(p, 0.0f, {{0, 0x05000036}, {9, 1}, {14, static_cast<std::uint32_t>(i % 6)}, {18, 0x123u * i}});
    }
    out->level = kit.level();
    out->world = kit.world();
    TuningTable& t = out->tuning;
    t.DroneCaptain_Mod_Health = t.DroneCaptain_Mod_BulletDamage = t.DroneCaptain_Mod_BulletAccuracy = 1.0f;
    out->refs.tuning = &out->tuning;
    out->refs.drone_types = &out->types;
    out->refs.world = out->world.get();
    out->refs.level_id = 0x07000001;
    return out;
}

void CreateDrones(benchmark::State& state) {
    const auto g = guard_level(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Generator and lights start afresh in each pass, so no pass begins with what an earlier
        // one left; building them is part of the measured time.
        Rng rng = Rng::from_seed(1);
        objects::DynamicLights lights;
        std::vector<ai::Drone> guards = ai::create_drones(g->refs, g->level, rng, lights);
        benchmark::DoNotOptimize(guards);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(CreateDrones)->Arg(30)->Arg(100)->Arg(300)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

// The yardstick: the creation's ground casts alone.
void GroundRays(benchmark::State& state) {
    const auto g = guard_level(static_cast<int>(state.range(0)));
    for (auto _ : state)
        for (const Vec3& p : g->positions) {
            // For a guard at y = 0.3 the ray runs from 0.8 down to -2.7 and so crosses the floor
            // at 0.
            world::RayCast r = g->world->cast_ray({p.x, p.y + 0.5f, p.z}, {p.x, p.y - 3.0f, p.z}, true, false, false);
            benchmark::DoNotOptimize(r);
        }
}
BENCHMARK(GroundRays)->Arg(30)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

void DronesCreate(benchmark::State& state) {
    const auto g = guard_level(300);
    Rng rng = Rng::from_seed(1);
    objects::DynamicLights lights;
    const std::vector<ai::Drone> guards = ai::create_drones(g->refs, g->level, rng, lights);
    for (auto _ : state) {
        state.PauseTiming();
        // The vector is moved into create, so each pass needs its own copy, made while the clock
        // is paused.
        std::vector<ai::Drone> copy = guards;
        state.ResumeTiming();
        ai::Drones d = ai::Drones::create(std::move(copy), rng);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(DronesCreate)->Unit(benchmark::kMicrosecond);

}  // namespace
