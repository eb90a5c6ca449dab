// The shots of a networked match.
//
// Target: net_shot_spread of a 16-pellet weapon within 2 us and within 2x
// sixteen apply_random_spread calls in the same run (BM_SixteenSpreads): the
// records around the draws should cost no more than the draws themselves.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "core/rng.hpp"
#include "game/mp/combat_state.hpp"
#include "support/exe/weapon_records.hpp"

namespace {

using gw::Vec3;

void BM_NetShotSpreadSixteenPellets(benchmark::State& state) {
    gw::test::WeaponTableBuilder t;
    t.weapon(0).slot(11).pellets(16).spread(6.0f).damage(30.0f).range(20.0f).behaviour(0x4);
    const gw::WeaponTable weapons = t.build();
    gw::mp::CombatState shots;
    gw::Rng rng = gw::Rng::for_level(1);
    std::uint32_t frame = 0;
    for (auto _ : state) {
        // Emptied each round without giving back memory, as the combat step's resolve does.
        shots.projectiles.clear();
        shots.shots.clear();
        gw::mp::net_shot_spread(shots, weapons, 3, 0, {1.0f, 2.0f, 3.0f}, {0.1f, 0.0f, 1.0f}, rng, frame++);
        benchmark::DoNotOptimize(shots.projectiles.data());
    }
}
BENCHMARK(BM_NetShotSpreadSixteenPellets);

void BM_SixteenSpreads(benchmark::State& state) {
    gw::Rng rng = gw::Rng::for_level(1);
    for (auto _ : state) {
        for (int k = 0; k < 16; ++k) {
            Vec3 d = gw::apply_random_spread({0.1f, 0.0f, 1.0f}, 6.0f, rng);
            benchmark::DoNotOptimize(d);
        }
    }
}
BENCHMARK(BM_SixteenSpreads);

}  // namespace
