// The floating bodies' per-tick work: the contact hand-over and one step.
//
// Target: RigidBodies::collide + RigidBodies::step within 2 us per body, for
// bodies in two pools with a current, a push queued on every fourth body each
// tick, in a world with the level's cell graph (or none).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/world/rigid_bodies.hpp"
#include "game/world/world.hpp"
#include "support/game/pool_kit.hpp"

namespace {

using namespace gw::world;

void BM_RigidBodyCollideAndStep(benchmark::State& state) {
    gw::test::PoolSpec spec = gw::test::three_body_pools();
    const auto count = static_cast<std::size_t>(state.range(0));
    while (spec.bodies.size() < count) {
        const float k = static_cast<float>(spec.bodies.size());
        spec.bodies.push_back({static_cast<std::uint16_t>(spec.bodies.size() % 2 == 0 ? 2 : 4),
                               {1.0f + static_cast<float>(static_cast<int>(k) % 18), 3.0f, 1.0f + k * 0.1f},
                               {{2, static_cast<std::uint32_t>(spec.bodies.size() % 5)}},
                               {}});
    }
    const gw::Level level = gw::test::pool_level(spec);
    RigidBodies bodies = RigidBodies::build(level, nullptr);
    auto world = World::build(level, {}, std::nullopt);
    if (!world) {
        state.SkipWithError("no world");
        return;
    }
    gw::Rng rng = gw::Rng::for_level(0);
    std::vector<CollideEvent> events;
    std::uint32_t tick = 0;
    for (auto _ : state) {
        events.clear();
        for (std::size_t i = 0; i < bodies.bodies.size(); ++i) {
            RigidBody& b = bodies.bodies[i];
            if ((i + tick) % 4 == 0)
                b.contacts.push_back(gw::test::push_contact(1.0f, {0.6f, 0, 0.8f}, add(b.position, {0, 0.2f, 0})));
            bodies.collide(**world, i, events);
            benchmark::DoNotOptimize(bodies.step(i, static_cast<std::uint8_t>(tick & 15), rng));
        }
        ++tick;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
    state.counters["ns_per_body"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RigidBodyCollideAndStep)->Arg(3)->Arg(64);

}  // namespace
