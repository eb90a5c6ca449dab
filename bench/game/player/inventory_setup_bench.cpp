// The level-start inventory with the default kit, against the 41 calls of that
// kit (37 weapons, three weapons' rounds, weapon 22) made as bare
// `Inventory::give` calls on an inventory emptied the same way. The set-up adds
// the clear, weapons 78 and 1, the strip and the request.
//
// Target: DefaultKitSetup at most 1.5 times FortyOneGives.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "game/player/inventory_setup.hpp"
#include "support/game/player/inventory_kit.hpp"

namespace {

using namespace gw;

struct Gift {
    std::uint16_t weapon;
    std::int16_t rounds;
};

constexpr std::array<Gift, 41> GIFTS = {{
    {6, 999},  {18, 999}, {24, 999}, {70, 999}, {55, 999}, {54, 999}, {53, 999}, {52, 999}, {58, 999},
    {82, 999}, {44, 999}, {46, 999}, {48, 999}, {74, 999}, {80, 0},   {30, 999}, {36, 999}, {14, 999},
    {16, 999}, {84, 0},   {28, 999}, {21, 999}, {10, 999}, {13, 999}, {86, 0},   {88, 0},   {65, 999},
    {89, 999}, {59, 999}, {26, 999}, {51, 999}, {17, 999}, {2, 999},  {42, 999}, {66, 999}, {67, 999},
    {69, 999}, {31, 10},  {37, 999}, {27, 999}, {22, 999},
}};

void DefaultKitSetup(benchmark::State& state) {
    const WeaponTable table = test::kit_weapon_table();
    const std::vector<std::uint8_t> available = test::availability();
    objects::Inventory inv = objects::Inventory::item_table();
    objects::Health body;
    Channels channels;
    for (auto _ : state) {
        const std::uint8_t request =
            player::player_inventory_setup(0x0700000E, nullptr, body, inv, channels, table, available);
        benchmark::DoNotOptimize(request);
        benchmark::DoNotOptimize(inv.held.data());
    }
}
BENCHMARK(DefaultKitSetup);

void FortyOneGives(benchmark::State& state) {
    const WeaponTable table = test::kit_weapon_table();
    objects::Inventory inv = objects::Inventory::item_table();
    for (auto _ : state) {
        std::ranges::fill(inv.rounds, std::int16_t{0});
        std::ranges::fill(inv.loaded, std::int16_t{0});
        std::ranges::fill(inv.held, std::uint8_t{0});
        for (const Gift& g : GIFTS) benchmark::DoNotOptimize(inv.give(table, g.weapon, g.rounds, true));
        benchmark::DoNotOptimize(inv.held.data());
    }
}
BENCHMARK(FortyOneGives);

}  // namespace
