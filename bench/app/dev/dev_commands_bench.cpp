// The developer command interpreter, timed within one run: 100 queued
// "do=health" commands drained by the frame's developer requests beside 100
// direct calls with the parameters parsed beforehand (target: at most 1.5
// times, the parse and the queue), and one "do=npc" spawn beside the placed
// guard's creation of one placement (target: at most 2 times). Run with the
// standard error stream sent to /dev/null: every queued command prints its
// "[panel] " line.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/dev/dev_commands.hpp"
#include "app/dev/dev_requests.hpp"
#include "game/ai/setup/guard_creation.hpp"
#include "game/objects/lights.hpp"
#include "game/sim/sim_tick_refs.hpp"
#include "support/app/app_kit.hpp"

namespace {

using namespace gw;

constexpr int COMMANDS = 100;

void BM_HundredQueuedHealth(benchmark::State& state) {
    test::AppKit k;
    k.app.phase_trace = nullptr;
    k.app.dev_http = std::make_shared<app::DevHttpShared>();
    for (auto _ : state) {
        for (int i = 0; i < COMMANDS; ++i) k.app.dev_http->push_command("do=health");
        benchmark::DoNotOptimize(app::dev_requests(k.app, 1.0f / 60.0f));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HundredQueuedHealth);

void BM_HundredDirectHealth(benchmark::State& state) {
    test::AppKit k;
    const app::DevParams params = *app::parse_dev_command("do=health");
    for (auto _ : state) {
        for (int i = 0; i < COMMANDS; ++i) benchmark::DoNotOptimize(app::run_dev_command(k.app, params));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HundredDirectHealth);

// One spawn, then the pool's slot freed again so the next spawn finds it;
// the guard list is cut back to its level's size outside the timing.
void BM_NpcSpawn(benchmark::State& state) {
    test::AppKit k;
    app::DevNpcRecords& r = k.app.dev_npcs;
    r.pool.push_back({0x0500003A, {{14, 2}}, {0}});
    r.slots.assign(1, app::GuardSlot{});
    const app::DevParams params = *app::parse_dev_command("do=npc&skin=0500003a&mode=16");
    const std::size_t guards = k.sim().drones.guards.size();
    for (auto _ : state) {
        benchmark::DoNotOptimize(app::run_dev_command(k.app, params));
        state.PauseTiming();
        k.sim().drones.guards.resize(guards);
        r.slots[0].occupied = 0;
        r.spawned.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NpcSpawn);

void BM_PlacedGuardCreation(benchmark::State& state) {
    test::AppKit k;
    const sim::SimTickRefs refs(k.sim());
    Level level;
    Placement p;
    p.kind_word = 0x0F;  // a guard
    p.params = {{0, 0x0500003A}, {14, 2}};
    objects::DynamicLights lights;
    Rng rng = Rng::from_seed(7);
    ai::GuardCreation c{refs.refs(), level, 0, rng, lights, {GuardGroupState{}}, {}, 0, {}};
    for (auto _ : state) {
        c.ordinal = 0;
        benchmark::DoNotOptimize(ai::collect_guards(c, std::span<const Placement>(&p, 1)));
    }
}
BENCHMARK(BM_PlacedGuardCreation);

}  // namespace
