// What an online tick adds for the desync checker, in the same run, on the
// scene kit's match arena: the row pushed, the item lists kept every k-th
// tick and the combined fold, beside `net_component_hashes` alone (targets:
// at most 1.3 times with k = 15, at most 2.5 times with k = 1). The item
// lists alone are measured too, so their cost shows apart; and the history
// text of 600 rows, reported only.
#include <cstdint>
#include <deque>

#include <benchmark/benchmark.h>

#include "app/reports/desync.hpp"
#include "game/sim/component_hashes.hpp"
#include "support/app/app_kit.hpp"

namespace {

using namespace gw;

void BM_NetComponentHashesAlone(benchmark::State& state) {
    test::AppKit k{test::match_arena()};
    const sim::Sim& s = k.sim();
    for (auto _ : state) benchmark::DoNotOptimize(sim::net_component_hashes(s, 0));
}
BENCHMARK(BM_NetComponentHashesAlone);

// One tick's bookkeeping with the item lists every `range(0)`-th tick.
void BM_OnlineTickBookkeeping(benchmark::State& state) {
    test::AppKit k{test::match_arena()};
    const sim::Sim& s = k.sim();
    const auto every = static_cast<std::uint32_t>(state.range(0));
    app::DesyncCheck check;
    std::uint32_t tick = 0;
    for (auto _ : state) {
        const sim::ComponentHashes hashes = sim::net_component_hashes(s, 0);
        benchmark::DoNotOptimize(hashes.combined());
        app::push_hash_history(check.rows, app::HashRow{tick, hashes.values()});
        if (tick % every == 0)
            app::record_hash_detail(check.details, tick, app::item_lists(sim::component_hashes_all(s, 0)));
        ++tick;
    }
}
BENCHMARK(BM_OnlineTickBookkeeping)->Arg(15)->Arg(1);

void BM_ItemListsAlone(benchmark::State& state) {
    test::AppKit k{test::match_arena()};
    const sim::Sim& s = k.sim();
    std::deque<app::HashDetail> details;
    std::uint32_t tick = 0;
    for (auto _ : state) app::record_hash_detail(details, tick++, app::item_lists(sim::component_hashes_all(s, 0)));
}
BENCHMARK(BM_ItemListsAlone);

void BM_AppendHashHistory600(benchmark::State& state) {
    std::deque<app::HashRow> rows;
    for (std::uint32_t t = 0; t < app::HASH_HISTORY_LIMIT; ++t)
        rows.push_back({t, {t, ~std::uint64_t{t}, 3, 4, 5, 6, 0x0123456789ABCDEFu}});
    for (auto _ : state) benchmark::DoNotOptimize(app::append_hash_history(rows));
}
BENCHMARK(BM_AppendHashHistory600)->Unit(benchmark::kMicrosecond);

}  // namespace
