// The light fixtures of the item palette: each fixture item collecting the
// level's lights itself, against the lights collected once for the pass.
//
// Target: 200 fixture items over 600 projectiles with the lights collected
// once cost about what 20 items over 60 projectiles cost ten times over; the
// per-item collection grows with items x projectiles instead.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "support/exe/weapon_records.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"

namespace {

using namespace gw;
using namespace gw::scene;

// A level with `projectiles` guided weapon-59 projectiles (about half lit)
// and `items` fixture items naming them.
struct FixtureLevel {
    Scene scene;
    ItemContext context;
    std::vector<SceneInstance> items;

    FixtureLevel(std::size_t item_count, std::size_t projectiles) {
        sim::Sim& sim = scene.sim.emplace();
        test::WeaponTableBuilder table;
        table.weapon(59).slot(59);
        sim.weapons = table.build();
        Rng rng = Rng::from_seed(0x51);
        const auto next = [&] {
            rng.step();
            return rng.b;
        };
        for (std::size_t i = 0; i < projectiles; ++i) {
            objects::Shot s;
            const std::uint32_t r = next();
            s.weapon = 59;
            s.homing = 1;
            s.flight = 1;
            s.light_on = static_cast<std::uint8_t>(r & 1);
            s.light_bytes = {static_cast<std::uint8_t>((r >> 1) & 1), static_cast<std::uint8_t>((r >> 2) & 1)};
            s.pos = {static_cast<float>(i), 1.0f, static_cast<float>(r & 0xFF)};
            s.homing_dir = {0.0f, 0.0f, 1.0f};
            sim.drones.shots.push_back(s);
        }
        for (std::size_t i = 0; i < item_count; ++i) {
            const std::uint32_t r = next();
            SceneInstance item;
            item.pool_slot =
                PoolSlot{r % projectiles, static_cast<std::uint8_t>(4 + ((r >> 16) & 1)), 0x02000791 + ((r >> 17) & 1)};
            items.push_back(item);
        }
        context.frame.scene = &scene;
    }
};

void BM_LightFixturesPerItem(benchmark::State& state) {
    FixtureLevel level(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        for (const SceneInstance& item : level.items)
            benchmark::DoNotOptimize(effect_binding_matrix(level.context, item));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(level.items.size()));
}
BENCHMARK(BM_LightFixturesPerItem)->Args({200, 600})->Args({20, 60});

void BM_LightFixturesOncePerPass(benchmark::State& state) {
    FixtureLevel level(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) {
        const std::vector<LightRange> lights = collect_light_ranges(*level.scene.sim);
        ItemContext context = level.context;
        context.light_ranges = &lights;
        for (const SceneInstance& item : level.items) benchmark::DoNotOptimize(effect_binding_matrix(context, item));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(level.items.size()));
}
BENCHMARK(BM_LightFixturesOncePerPass)->Args({200, 600})->Args({20, 60});

}  // namespace
