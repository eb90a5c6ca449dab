// Capsule push-out, the walking bodies' collision step: a capsule of radius
// 0.55 among the walls, floor and furniture of one room, through the room's
// cell and through the grid, and with ten unrelated rooms added to the level.
//
// Targets: within 5 us per push with a cell and 10 us by grid; adding the ten
// rooms costs at most 1.2x.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using gw::test::Triangles;
using gw::world::World;

// A furnished room 14 x 6 x 14 around the origin: walls, floor and ceiling
// seen from inside, floor tiles, 24 crates, a table, stairs and a pane;
// about 700 triangles in 30 objects.
std::vector<Triangles> furnished_room(Vec3 at) {
    const auto moved = [&](Triangles t) { return gw::test::transformed(t, gw::test::scale_translate(1, at)); };
    std::vector<Triangles> objects;
    objects.push_back(moved(gw::test::box({-7, 0, -7}, {7, 6, 7}, gw::test::Facing::Inside)));
    objects.push_back(moved(gw::test::floor_grid({-6, 0.0625f, -6}, 12, 12, 1)));
    for (int k = 0; k < 24; ++k) {
        const float x = static_cast<float>(k % 6) * 2 - 5, z = static_cast<float>(k / 6) * 2 - 3;
        objects.push_back(moved(gw::test::box({x, 0, z}, {x + 0.5f, 0.5f + static_cast<float>(k % 3) * 0.25f, z + 0.5f},
                                              gw::test::Facing::Outside)));
    }
    objects.push_back(moved(gw::test::box({-6, 0.75f, 4}, {-4, 1, 6}, gw::test::Facing::Outside)));
    objects.push_back(moved(gw::test::stairs({3, 0, 4}, 6, 2, 0.25f, 0.25f)));
    objects.push_back(moved(gw::test::pane({-2, 0, 3}, 4, 3)));
    objects.push_back(moved(gw::test::ramp({-6, 0, -6}, 2, 3, 1)));
    return objects;
}

std::unique_ptr<World> level_with(std::size_t extra_rooms) {
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    std::vector<gw::world::CellMapping> mapping;
    gw::world::WorldCellInput cells;
    for (std::size_t r = 0; r <= extra_rooms; ++r) {
        const Vec3 at{static_cast<float>(r) * 32, 0, 0};
        cells.cell_boxes.push_back({{at.x - 8, -1, -8}, {at.x + 8, 8, 8}});
        cells.cell_locate.push_back(1);
        for (Triangles& t : furnished_room(at)) {
            const gw::EntityRef ref = f.add_object(0, {"part", -1, 0, std::move(t)});
            f.add_placed(0, ref, 0x8001, gw::test::identity_transform());
            mapping.push_back({true, static_cast<std::uint32_t>(r)});
        }
    }
    auto built = World::build(f.level(), f.instances(), std::move(cells));
    if (!built) throw std::runtime_error(built.error().message());
    std::unique_ptr<World> world = std::move(*built);
    world->group_nodes_by_cell(mapping);
    return world;
}

struct Body {
    Vec3 top, bottom;
};

// Bodies standing about the first room, their feet a little into the floor.
std::vector<Body> bodies(std::size_t count) {
    gw::test::SplitMix64 rng(55);
    std::vector<Body> out;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 bottom{rng.grid(-6.5f, 6.5f, 1.0f / 256), rng.grid(0.45f, 0.6f, 1.0f / 256),
                          rng.grid(-6.5f, 6.5f, 1.0f / 256)};
        out.push_back({{bottom.x, bottom.y + 1.1f, bottom.z}, bottom});
    }
    return out;
}

template <bool WithCell>
void BM_CapsulePushOut(benchmark::State& state) {
    const std::unique_ptr<World> world = level_with(static_cast<std::size_t>(state.range(0)));
    const std::vector<Body> all = bodies(4096);
    const std::optional<std::uint64_t> cell = WithCell ? std::optional<std::uint64_t>(0) : std::nullopt;
    std::size_t i = 0, pushed = 0;
    for (auto _ : state) {
        const Body& b = all[i++ % all.size()];
        const gw::world::CapsulePush p = world->capsule_push_out(cell, b.top, b.bottom, 0.55f, false, b.bottom);
        pushed += p.supported ? 1 : 0;
        benchmark::DoNotOptimize(p);
        if ((i & 1023) == 0) benchmark::DoNotOptimize(world->take_touched());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["supported_share"] = static_cast<double>(pushed) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CapsulePushOut<true>)
    ->Name("BM_CapsulePushOut/cell")
    ->ArgName("extra_rooms")
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsulePushOut<false>)
    ->Name("BM_CapsulePushOut/grid")
    ->ArgName("extra_rooms")
    ->Arg(0)
    ->Arg(10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
