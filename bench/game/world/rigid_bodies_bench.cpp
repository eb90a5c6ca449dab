// The floating bodies' per-tick work: the contact hand-over and one step.
//
// Target: RigidBodies::collide + RigidBodies::step within 2 us per body, for
// bodies in two pools with a current, a push queued on every fourth body each
// tick; and locked bodies resting on the tiled floor of a room with a cell
// graph, where every collide sweeps the body's capsule out of the floor.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "game/world/rigid_bodies.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/pool_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using namespace gw::world;

void BM_RigidBodyCollideAndStep(benchmark::State& state) {
    gw::test::PoolSpec spec = gw::test::three_body_pools();
    const auto count = static_cast<std::size_t>(state.range(0));
    // Tops the pools up to count; a spec that already has that many is left as it is. The figures
    // at the end divide by count, so the spec must not start with more.
    while (spec.bodies.size() < count) {
        const float k = static_cast<float>(spec.bodies.size());
        // Bodies alternate between 2 and 4 here, by even and odd index. Positions advance 1 m in
        // x, wrapping after 18, and 0.1 m in z: body 40 starts at x = 5, z = 5.
        spec.bodies.push_back({static_cast<std::uint16_t>(spec.bodies.size() % 2 == 0 ? 2 : 4),
                               {1.0f + static_cast<float>(static_cast<int>(k) % 18), 3.0f, 1.0f + k * 0.1f},
                               {{2, static_cast<std::uint32_t>(spec.bodies.size() % 5)}},
                               {}});
    }
    const gw::Level level = gw::test::pool_level(spec);
    RigidBodies bodies = RigidBodies::build(level, nullptr);
    auto world = World::build(level, {}, std::nullopt);
    if (!world) {
        // SkipWithError does not leave the function; the return keeps the failed result from being
        // dereferenced in the loop.
        state.SkipWithError("no world");
        return;
    }
    gw::Rng rng = gw::Rng::for_level(0);
    std::vector<CollideEvent> events;
    std::uint32_t tick = 0;
    for (auto _ : state) {
        // Keeps one tick's events from piling up on the next, while the vector holds on to its
        // storage.
        events.clear();
        for (std::size_t i = 0; i < bodies.bodies.size(); ++i) {
            RigidBody& b = bodies.bodies[i];
            // Adding the tick moves the push along, so each body gets one every fourth tick:
            // bodies 0, 4, 8 on tick 0, then 3, 7, 11 on tick 1. The contact is queued before
            // collide and step so that it belongs to this tick's work.
            if ((i + tick) % 4 == 0)
                b.contacts.push_back(gw::test::push_contact(1.0f, {0.6f, 0, 0.8f}, add(b.position, {0, 0.2f, 0})));
            bodies.collide(**world, i, events);
            benchmark::DoNotOptimize(bodies.step(i, static_cast<std::uint8_t>(tick & 15), rng));
        }
        ++tick;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
    // A rate inverted is time per body, in seconds: 1000 ticks of 64 bodies in 0.064 s give 1e-6.
    state.counters["ns_per_body"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RigidBodyCollideAndStep)->Arg(3)->Arg(64);

// A room 14 x 6 x 14 with a tiled floor, one cell.
std::unique_ptr<World> tiled_room() {
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    WorldCellInput cells;
    cells.cell_boxes.push_back({{-8, -1, -8}, {8, 8, 8}});
    cells.cell_locate.push_back(1);
    // The tiles lie 0.0625 above the box's own floor and reach 6 m from the centre, 1 m short of
    // the walls.
    const gw::test::Triangles parts[] = {gw::test::box({-7, 0, -7}, {7, 6, 7}, gw::test::Facing::Inside),
                                         gw::test::floor_grid({-6, 0.0625f, -6}, 12, 12, 1)};
    std::vector<CellMapping> mapping;
    for (const gw::test::Triangles& t : parts) {
        const gw::EntityRef ref = f.add_object(0, {"part", -1, 0, t});
        f.add_placed(0, ref, 0x8001, gw::test::identity_transform());
        // Both parts belong to cell 0, the only one.
        mapping.push_back({true, 0});
    }
    auto built = World::build(f.level(), f.instances(), std::move(cells));
    // A failed build becomes null, which the caller has to check.
    if (!built) return nullptr;
    std::unique_ptr<World> world = std::move(*built);
    world->group_nodes_by_cell(mapping);
    return world;
}

void BM_RigidBodyCollideAndStepOnAFloor(benchmark::State& state) {
    const std::unique_ptr<World> world = tiled_room();
    if (!world) {
        state.SkipWithError("no world");
        return;
    }
    RigidBodies bodies;
    const auto count = static_cast<std::size_t>(state.range(0));
    for (std::size_t i = 0; i < count; ++i) {
        RigidBody b;
        b.shape = static_cast<std::uint16_t>(1 + i % 4);
        b.radius = 0.3f;
        b.lever = 0.25f;
        b.inertia = {0.5f, 0.5f, 0.5f};
        // The reciprocal of the inertia above, 1 / 0.5 = 2; change the two together.
        b.inverse_inertia = {2, 2, 2};
        b.angular_damping_time = 25.0f;
        // Ten bodies to a row, 1 m apart, all over the tiles: body 13 stands at x = -2, z = -4.
        // Places repeat from body 100 on. The height equals radius plus lever, 0.3 + 0.25, so that
        // reach straight down ends at y = 0, below the tiles' 0.0625.
        b.position = {static_cast<float>(i % 10) - 5.0f, 0.55f, static_cast<float>(i / 10 % 10) - 5.0f};
        bodies.bodies.push_back(b);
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
            bodies.collide(*world, i, events);
            benchmark::DoNotOptimize(bodies.step(i, static_cast<std::uint8_t>(tick & 15), rng));
        }
        ++tick;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count));
    state.counters["ns_per_body"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(count),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RigidBodyCollideAndStepOnAFloor)->Arg(16);

}  // namespace
