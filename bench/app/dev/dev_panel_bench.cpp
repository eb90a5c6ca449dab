// The developer panel's weapons page and per-frame cheats on the kit's level.
// The page with the filter "a" over 91 listed weapons beside the weapon list
// alone (target: at most 1.5 times); the cheats with infinite ammunition and
// no reload on a tick that refills beside one pass over the clip and spare
// lists (target: at most 3 times).
#include <algorithm>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "panel_level.hpp"

namespace {

using namespace gw;
using bench::PanelLevel;

void BM_WeaponsPageFiltered(benchmark::State& state) {
    PanelLevel l;
    for (auto _ : state) benchmark::DoNotOptimize(l.panel.build_pages(&l.k.app));
    state.counters["rows"] = static_cast<double>(l.panel.build_pages(&l.k.app).size());
}
BENCHMARK(BM_WeaponsPageFiltered);

void BM_WeaponListAlone(benchmark::State& state) {
    PanelLevel l;
    for (auto _ : state) benchmark::DoNotOptimize(app::weapon_list(l.k.app));
    state.counters["weapons"] = static_cast<double>(app::weapon_list(l.k.app).size());
}
BENCHMARK(BM_WeaponListAlone);

void BM_CheatsOnARefillTick(benchmark::State& state) {
    PanelLevel l;
    l.sim().drones.frame = 30;
    for (auto _ : state) {
        l.panel.apply_cheats(l.k.app);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CheatsOnARefillTick);

// One pass over the clip and spare lists, each count held at a snapshot.
void BM_ClipAndSpareListsAlone(benchmark::State& state) {
    PanelLevel l;
    objects::Inventory& inv = l.sim().drones.inventory;
    std::vector<std::int16_t> clips(inv.loaded.size()), spares(inv.rounds.size());
    for (auto _ : state) {
        for (std::size_t w = 0; w < inv.loaded.size(); ++w)
            if (inv.held[w] != 0) inv.loaded[w] = clips[w] = std::max(inv.loaded[w], clips[w]);
        for (std::size_t k = 0; k < inv.rounds.size(); ++k)
            inv.rounds[k] = spares[k] = std::max(inv.rounds[k], spares[k]);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClipAndSpareListsAlone);

}  // namespace
