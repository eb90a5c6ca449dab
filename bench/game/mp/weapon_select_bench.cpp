// The weapon step at its worst: every firearm selectable and owned, each with
// a chosen variant, and nothing usable, so all 114 steps test a variant and
// its plain weapon, and every test searches the holder's sixteen placed
// objects, before the walk gives up.
// Target: CycleWeaponWorstCase at most 5 us a call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/mp/weapon_select.hpp"
#include "support/exe/weapon_records.hpp"

namespace {

void CycleWeaponWorstCase(benchmark::State& state) {
    gw::test::WeaponTableBuilder b(115);
    for (std::uint16_t n = 0; n < 115; ++n) b.weapon(n).slot(n).level_restricted(1).ammo_kind(1).flags_68(0x20000);
    const gw::WeaponTable table = b.build();
    const std::vector<std::int16_t> reserve(4, 0);
    const std::vector<std::int16_t> clips(115, 0);
    const std::vector<std::uint8_t> owned(115, 1);
    std::vector<std::uint16_t> placed;
    for (std::uint16_t k = 200; k < 216; ++k) placed.push_back(k);
    const gw::mp::UsableContext ctx{reserve, clips, table, placed};
    gw::player::WeaponState weapon = gw::player::WeaponState::start(1, 0, 0);
    for (std::uint8_t& v : weapon.variant_choice) v = 1;
    for (auto _ : state) benchmark::DoNotOptimize(gw::mp::cycle_weapon(weapon, 1, false, owned, ctx));
}
BENCHMARK(CycleWeaponWorstCase);

}  // namespace
