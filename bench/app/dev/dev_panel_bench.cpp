// The developer panel's weapons page and per-frame cheats on the kit's level.
// The page with the filter "a" over 91 listed weapons beside the weapon list
// alone (target: at most 1.5 times); the cheats with infinite ammunition and
// no reload on a tick that refills beside one pass over the clip and spare
// lists (target: at most 3 times).
#include <algorithm>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "app/app.hpp"
#include "support/app/app_kit.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/text/text_table_builder.hpp"

namespace {

using namespace gw;

// Every weapon the list considers is named ("carbine 0", "pistol 1" ...), so
// it holds 91, and the filter keeps about half of them.
struct PanelLevel {
    test::AppKit k;
    app::DevPanel& panel;
    PanelLevel() : panel(*(k.app.dev_panel = std::make_unique<app::DevPanel>())) {
        k.app.phase_trace = nullptr;
        test::TextTableBuilder texts;
        test::WeaponTableBuilder t(114);
        for (std::size_t n = 0; n < 114; ++n) {
            const std::uint32_t name = texts.add_string(fmt::format("{} {}", n % 2 == 0 ? "carbine" : "pistol", n));
            t.weapon(n).name_text(name).ammo_kind(static_cast<std::uint8_t>(n % 34)).clip_size(8);
        }
        texts.fixups({0});
        k.app.text_table = *TextTable::parse(texts.build().bytes);
        sim().weapons = t.build();
        sim().drones.inventory = objects::Inventory::empty(115, 34);
        std::ranges::fill(sim().drones.inventory.held, std::uint8_t{1});
        std::ranges::fill(sim().drones.inventory.loaded, std::int16_t{5});
        sim().player.weapon.current = 5;
        panel.page = 1;
        panel.filter.text = "a";
        panel.no_reload = true;
    }
    sim::Sim& sim() { return k.sim(); }
};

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
