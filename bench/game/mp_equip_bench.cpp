// The match equipment. Targets: MpEquipSlot at most twice MpEquipSlotGives
// of the same run (the inventory gifts it makes, from the same state);
// MpWeaponSetDrawn and MpWeaponSetCapped each at most 200 ns a call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/mp/equipment.hpp"
#include "support/game/mp/equip_kit.hpp"

namespace {

using gw::mp::MatchStart;

// The busiest equipping: the first weapon 26 (with 27's rounds), the bonus
// weapon and the scenario item.
MatchStart busiest_settings() {
    MatchStart s;
    s.weapon_set = 8;
    s.bonus_weapon = 1;
    s.scenario = 0x20000080;
    return s;
}

void MpEquipSlot(benchmark::State& state) {
    const gw::WeaponTable table = gw::test::equip_table_builder().build();
    const std::vector<std::uint8_t> available = gw::test::AvailabilityBuilder().build();
    const MatchStart settings = busiest_settings();
    const gw::mp::WeaponSet set = gw::mp::mp_weapon_set(settings);
    gw::objects::Inventory inv = gw::objects::Inventory::item_table();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gw::mp::mp_equip_slot(settings, set, 0, inv, table, available));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MpEquipSlot);

// The same gifts on the same inventory, the entries they touch reset between calls.
void MpEquipSlotGives(benchmark::State& state) {
    const gw::WeaponTable table = gw::test::equip_table_builder().build();
    gw::objects::Inventory inv = gw::objects::Inventory::item_table();
    constexpr std::size_t GIVEN[] = {1, 26, 80, 59};
    for (auto _ : state) {
        for (const std::size_t w : GIVEN) {
            inv.held[w] = 0;
            inv.loaded[w] = 0;
            inv.rounds[gw::test::equip_kind(w)] = 0;
        }
        inv.rounds[gw::test::equip_kind(27)] = 0;
        benchmark::DoNotOptimize(inv.give(table, 1, 0, true));
        benchmark::DoNotOptimize(inv.give(table, 26, static_cast<std::int16_t>(2 * table.word_92(26)), true));
        benchmark::DoNotOptimize(inv.add_ammo(table, 27, static_cast<std::int16_t>(table.word_92(27))));
        benchmark::DoNotOptimize(inv.give(table, 80, 0, true));
        benchmark::DoNotOptimize(inv.give(table, 59, 1, true));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(MpEquipSlotGives);

void MpWeaponSetDrawn(benchmark::State& state) {
    MatchStart s;
    s.weapon_set = 10;
    std::uint32_t seed = 0;
    for (auto _ : state) {
        s.match_seed = seed;
        seed += 0x9E3779B9u;
        benchmark::DoNotOptimize(gw::mp::mp_weapon_set(s));
    }
}
BENCHMARK(MpWeaponSetDrawn);

// A seed that runs the draw into its cap.
void MpWeaponSetCapped(benchmark::State& state) {
    MatchStart s;
    s.weapon_set = 10;
    s.match_seed = 0x86A2E346u;
    for (auto _ : state) {
        benchmark::DoNotOptimize(s);
        benchmark::DoNotOptimize(gw::mp::mp_weapon_set(s));
    }
}
BENCHMARK(MpWeaponSetCapped);

}  // namespace
