// The match's shot gate: a slot firing a weapon that pays rounds from its
// base weapon, its cooldown cleared before every call so each one pays.
// Target: MpFireGate at most 10 ns a call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/mp/gun_state.hpp"
#include "support/exe/weapon_records.hpp"

namespace {

void MpFireGate(benchmark::State& state) {
    constexpr std::uint8_t RIFLE = 3, CARBINE = 6;
    gw::test::WeaponTableBuilder b(115);
    b.weapon(RIFLE).slot(RIFLE).ammo_kind(1).rounds_per_shot(1).fire_interval(5);
    b.weapon(CARBINE).slot(RIFLE).variant(1).ammo_kind(1).rounds_per_shot(1).fire_interval(3);
    const gw::WeaponTable table = b.build();
    std::vector<gw::mp::GunState> guns(4, gw::mp::GunState::create());
    for (gw::mp::GunState& g : guns) g.held_weapon = CARBINE;
    std::size_t slot = 0;
    for (auto _ : state) {
        gw::mp::GunState& g = guns[slot];
        g.cooldown = 0.0f;
        g.inventory.loaded[RIFLE] = 1000;
        benchmark::DoNotOptimize(gw::mp::mp_fire_gate(guns, slot, CARBINE, table));
        slot = (slot + 1) & 3;
    }
}
BENCHMARK(MpFireGate);

}  // namespace
