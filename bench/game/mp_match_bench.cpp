// A match's bots and pick-ups at full play: one human and 15 bots on the
// headless arena with about 200, 1,000 or 3,000 navigation points and 0, 50
// or 200 pick-ups, after 300 ticks of play. Each iteration is one tick of
// `step_mp_bots` and `mp_pickups`; "worst_ms" is the slowest tick seen.
// PlanRoute plans one route across the 1,000-point arena; HeapDijkstra is a
// textbook heap search over the same area for comparison.
// Targets: MatchTick mean at most 1 ms and worst tick at most 3 ms; the mean
// grows at most 1.3x linearly with the pick-ups.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

#include "game/mp/bots/bot_brain.hpp"
#include "game/sim/mp_bots_step.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/mp_pickups.hpp"
#include "support/game/mp/arena/headless_match.hpp"

namespace {

namespace hm = gw::test::headless;

gw::sim::Sim warmed(std::size_t points, std::size_t pickups) {
    gw::sim::Sim s = hm::make_match({.scenario = gw::mp::SCENARIO_KILLS, .bots = 15, .nav_points = points,
                                     .pickups = pickups, .seed = 0x5EED});
    for (std::uint32_t t = 1; t <= 300; ++t) hm::tick(s, t);
    return s;
}

void MatchTick(benchmark::State& state) {
    gw::sim::Sim s = warmed(static_cast<std::size_t>(state.range(0)), static_cast<std::size_t>(state.range(1)));
    std::uint32_t t = 301;
    double worst = 0.0;
    for (auto _ : state) {
        s.drones.frame = t++;
        const auto start = std::chrono::steady_clock::now();
        gw::sim::step_mp_bots(s);
        gw::sim::mp_pickups(s);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        worst = std::max(worst, took.count());
        // The rest of the match goes on outside the measured tick.
        state.PauseTiming();
        s.mp->tick_rules(hm::DT, s.drones.rng);
        s.mp->tick_phase(hm::DT, false, s.drones.rng);
        gw::sim::step_mp_fx(s, gw::sim::mp_fx_tables(s));
        s.mp->sounds.clear();
        state.ResumeTiming();
    }
    state.counters["worst_ms"] = worst;
}
BENCHMARK(MatchTick)
    ->ArgsProduct({{200, 1000, 3000}, {0, 50, 200}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(3000);

// A bot on one side of the arena, its target behind both blocks on the
// middle line, planning anew every call.
void PlanRoute(benchmark::State& state) {
    gw::sim::Sim s = warmed(1000, 0);
    gw::mp::BotContext ctx;
    ctx.nav = &s.navigation.graph;
    ctx.world = s.world.get();
    gw::mp::MpBot bot = s.mp->bots[0];
    bot.position = {0.0f, 1.1f, -45.0f};
    bot.stuck_count = 0;
    const gw::Vec3 target{0.0f, 0.4f, 45.0f};
    for (auto _ : state) {
        bot.route_valid = 0;
        benchmark::DoNotOptimize(gw::mp::plan_route(bot, ctx, target, 1.0f));
    }
    state.counters["route_points"] = static_cast<double>(bot.route.size());
}
BENCHMARK(PlanRoute)->Unit(benchmark::kMicrosecond);

void HeapDijkstra(benchmark::State& state) {
    gw::sim::Sim s = warmed(1000, 0);
    const gw::nav::NavPath& area = s.navigation.graph.paths[0];
    const std::size_t n = area.nodes.size();
    for (auto _ : state) {
        std::vector<float> cost(n, std::numeric_limits<float>::infinity());
        std::vector<std::uint16_t> before(n, 0xFFFF);
        using Entry = std::pair<float, std::uint16_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
        cost[0] = 0.0f;
        open.push({0.0f, 0});
        while (!open.empty()) {
            const auto [c, p] = open.top();
            open.pop();
            if (c > cost[p]) continue;
            for (const std::uint16_t e : area.node_links[p]) {
                const gw::nav::NavLink& l = area.links[e];
                const std::uint16_t q = l.from == p ? l.to : l.from;
                if (c + l.length < cost[q]) {
                    cost[q] = c + l.length;
                    before[q] = p;
                    open.push({cost[q], q});
                }
            }
        }
        benchmark::DoNotOptimize(before.data());
    }
}
BENCHMARK(HeapDijkstra)->Unit(benchmark::kMicrosecond);

}  // namespace
