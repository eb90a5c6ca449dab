// The match's shot gate: a slot firing a weapon that pays rounds from its
// base weapon, its cooldown cleared before every call so each one pays.
// Target: MpFireGate at most 10 ns a call.
// The gun tick of a full match: 16 slots with a mix of weapons, triggers,
// reload presses and weapon changes, the gate paying the shots of the slots
// whose trigger is down so that clips empty and reloads keep coming.
// Target: GunStateTick16 at most 2 us a tick of all 16 slots.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "game/mp/gun_state.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/gun_kit.hpp"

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

void GunStateTick16(benchmark::State& state) {
    namespace kit = gw::test::match_guns;
    using gw::mp::GunState;
    const gw::WeaponTable table = kit::table();
    const gw::player::GunScripts anims = kit::anims();
    constexpr std::size_t SLOTS = 16, TICKS = 1024;
    constexpr std::array<std::uint8_t, 6> WEAPONS = {kit::RIFLE, kit::SHOTGUN, kit::PISTOL,
                                                     kit::QUICK, kit::LOST,    kit::CARBINE};
    struct Input {
        std::uint8_t weapon, trigger, reload;
    };
    // A fixed script: a weapon change now and then, triggers in bursts, a few reload presses.
    std::vector<Input> script(SLOTS * TICKS);
    std::uint32_t seed = 0x1234567u;
    const auto below = [&](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (std::size_t s = 0; s < SLOTS; ++s) {
        std::uint8_t weapon = WEAPONS[s % WEAPONS.size()], trigger = 0;
        for (std::size_t t = 0; t < TICKS; ++t) {
            if (below(200) == 0) weapon = WEAPONS[below(WEAPONS.size())];
            if (below(6) == 0) trigger ^= 1;
            script[t * SLOTS + s] = {weapon, trigger, static_cast<std::uint8_t>(below(60) == 0 ? 1 : 0)};
        }
    }
    std::vector<GunState> guns(SLOTS, GunState::create());
    std::size_t t = 0;
    for (auto _ : state) {
        const Input* in = &script[t * SLOTS];
        for (std::size_t s = 0; s < SLOTS; ++s) {
            GunState::tick(guns, s, in[s].weapon, in[s].trigger, in[s].reload, table, &anims);
            if (in[s].trigger != 0) benchmark::DoNotOptimize(gw::mp::mp_fire_gate(guns, s, in[s].weapon, table));
            // Spare rounds never run out, so the reloads go on.
            std::int16_t& spare = guns[s].inventory.rounds[table.ammo_type(in[s].weapon)];
            if (spare < 20) spare = 200;
        }
        benchmark::ClobberMemory();
        t = (t + 1) % TICKS;
    }
}
BENCHMARK(GunStateTick16);

}  // namespace
