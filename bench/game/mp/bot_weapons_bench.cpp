// A bot's weapon choice with every gun owned and loaded, heavy weapons among
// them and the opponent inside every blast radius, so the walk passes the
// whole list. ChooseWeaponStyleFallback asks, without weapon 6, for a style
// that only weapon 1 fits, so the candidates are gathered twice.
// Target: ChooseWeaponAllGuns and ChooseWeaponStyleFallback at most 1 us a call.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "game/mp/bots/bot_weapons.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "support/game/mp/bot_kit.hpp"

namespace {

struct Armed {
    gw::mp::BotWeaponInfo info;
    gw::mp::BotInventory inventory;
};

Armed armed_bot() {
    gw::test::BotSummaryBuilder s;
    for (const int w : {42, 43, 44, 45, 46, 47, 65, 66}) s.heavy(static_cast<std::size_t>(w), 8.0f);
    Armed a{s.info(), {}};
    a.inventory.ready = 1;
    for (const std::uint8_t w : gw::mp::GUN_WEAPONS) {
        a.inventory.owned[w] = 1;
        a.inventory.clip[w] = 4;
    }
    return a;
}

void ChooseWeaponAllGuns(benchmark::State& state) {
    const Armed a = armed_bot();
    float distance = 2.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(distance);
        benchmark::DoNotOptimize(a.inventory.choose_weapon(a.info, true, distance, 0, 0));
    }
}
BENCHMARK(ChooseWeaponAllGuns);

void ChooseWeaponStyleFallback(benchmark::State& state) {
    Armed a = armed_bot();
    a.inventory.owned[6] = 0;
    float distance = 2.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(distance);
        benchmark::DoNotOptimize(a.inventory.choose_weapon(a.info, true, distance, 0, 6));
    }
}
BENCHMARK(ChooseWeaponStyleFallback);

}  // namespace
