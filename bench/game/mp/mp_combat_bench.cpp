// One combat tick of a networked match against the world queries it is built on.
//
// Targets: `CombatState::resolve_tick` with 100 and with 500 projectiles in
// flight and 16 targets within 1.5x the same number of capsule sweeps alone in
// the same run (counter `ratio`, BM_ResolveVsSweeps); 500 projectiles within
// 5.5x of 100 (counter `ratio_500_100`, BM_ResolveScaling): the pass should
// cost little beyond its sweeps and grow with the number of shots, not faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "game/mp/combat_state.hpp"
#include "game/world/world.hpp"
#include "support/game/mp/combat_proj_kit.hpp"

namespace {

using gw::Vec3;
using namespace gw::mp;

// Shots spread over a fan in front of a wall at z = 60, none near the targets:
// every one flies on, so each tick costs one sweep per shot and the body tests.
struct Scene {
    std::unique_ptr<gw::world::World> world = gw::test::wall_world(60.0f);
    std::vector<ShotTarget> targets;
    std::vector<Projectile> shots;
    gw::WeaponTable weapons;
    std::array<LookPair, COMBAT_SLOTS> looks{};

    explicit Scene(std::int64_t count) {
        for (std::uint64_t id = 0; id < 16; ++id)
            targets.push_back(gw::test::body_at(id, {-30.0f + 4.0f * static_cast<float>(id), 0.0f, -20.0f}));
        for (std::int64_t k = 0; k < count; ++k) {
            const float x = -25.0f + 50.0f * static_cast<float>(k) / static_cast<float>(count);
            shots.push_back(gw::test::round_at({x, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0.5f, static_cast<std::uint64_t>(k % 16)));
        }
    }
    // The shots are laid out again before each tick, outside the timed part
    // where the bench times by hand.
    void reset(CombatState& combat) const { combat.projectiles = shots; }
    std::vector<HitRecord> tick(CombatState& combat, gw::Rng& rng) const {
        return combat.resolve_tick(*world, weapons, targets, std::nullopt, looks, rng, 1, {});
    }
    void sweeps() const {
        for (const Projectile& p : shots) {
            const Vec3 end{p.position.x, p.position.y, p.position.z + 1.0f};
            benchmark::DoNotOptimize(world->segment_sweep(p.position, end, false, true));
        }
    }
};

void BM_ResolveTick(benchmark::State& state) {
    const Scene scene(state.range(0));
    CombatState combat;
    gw::Rng rng = gw::Rng::for_level(1);
    for (auto _ : state) {
        scene.reset(combat);
        benchmark::DoNotOptimize(scene.tick(combat, rng));
    }
}
BENCHMARK(BM_ResolveTick)->Arg(100)->Arg(500);

void BM_CapsuleSweeps(benchmark::State& state) {
    const Scene scene(state.range(0));
    for (auto _ : state) scene.sweeps();
}
BENCHMARK(BM_CapsuleSweeps)->Arg(100)->Arg(500);

double seconds_of(auto&& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ResolveVsSweeps(benchmark::State& state) {
    const Scene scene(state.range(0));
    CombatState combat;
    gw::Rng rng = gw::Rng::for_level(1);
    double resolve = 0.0, sweeps = 0.0;
    for (auto _ : state) {
        scene.reset(combat);
        resolve += seconds_of([&] { benchmark::DoNotOptimize(scene.tick(combat, rng)); });
        sweeps += seconds_of([&] { scene.sweeps(); });
    }
    state.counters["ratio"] = resolve / sweeps;
}
BENCHMARK(BM_ResolveVsSweeps)->Arg(100)->Arg(500);

void BM_ResolveScaling(benchmark::State& state) {
    const Scene small(100), large(500);
    CombatState combat;
    gw::Rng rng = gw::Rng::for_level(1);
    double t_small = 0.0, t_large = 0.0;
    for (auto _ : state) {
        small.reset(combat);
        t_small += seconds_of([&] { benchmark::DoNotOptimize(small.tick(combat, rng)); });
        large.reset(combat);
        t_large += seconds_of([&] { benchmark::DoNotOptimize(large.tick(combat, rng)); });
    }
    state.counters["ratio_500_100"] = t_large / t_small;
}
BENCHMARK(BM_ResolveScaling);

}  // namespace
