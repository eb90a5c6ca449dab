// One tick of a walking body (Body::walk) in a level of rooms, each its own
// cell: with the cell known, by the grid without one, for sixteen bodies, and
// with the level grown tenfold by rooms far away.
//
// Targets: a tick within 15 us with a known cell in a level of about 100k
// triangles (16 bodies within 0.25 ms), within 30 us by the grid, and within
// 1.2x of the first when the level grows 10x elsewhere.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "game/world/body.hpp"
#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using gw::test::Triangles;
using gw::world::Body;
using gw::world::World;

constexpr float ROOM = 16.0f;
constexpr std::size_t NEAR_ROOMS = 64;  // about 100k triangles

// A room 14 x 14 seen from inside: a floor grid, crates along the walls and
// 60 clumps of 16 shards above head height; about 1,550 triangles.
Triangles room(std::uint64_t seed) {
    Triangles t = gw::test::box({-7, 0, -7}, {7, 6, 7}, gw::test::Facing::Inside);
    gw::test::append(t, gw::test::floor_grid({-6, 0.0625f, -6}, 12, 12, 1));
    for (int k = 0; k < 24; ++k) {
        const float x = static_cast<float>(k % 12) - 6, z = k < 12 ? -6.5f : 6;
        gw::test::append(t, gw::test::box({x, 0, z}, {x + 0.5f, 0.75f, z + 0.5f}, gw::test::Facing::Outside));
    }
    for (int k = 0; k < 60; ++k) {
        const float x = static_cast<float>(k % 10) - 5, z = static_cast<float>(k / 10) * 2 - 5;
        const Vec3 at{x, 3.5f + static_cast<float>(k % 3) * 0.5f, z};
        gw::test::append(
            t, gw::test::soup(seed * 100 + static_cast<std::uint64_t>(k),
                              {.count = 16, .min = at, .max = {at.x + 1, at.y + 1, at.z + 1}, .max_edge = 0.5f}));
    }
    return t;
}

Vec3 room_centre(std::size_t r) { return {static_cast<float>(r % 8) * ROOM, 0, static_cast<float>(r / 8) * ROOM}; }

// `rooms` rooms on a lattice 8 wide. Each room is four objects, its quarters
// (a triangle goes to the quarter of its first corner), and each quarter is a
// cell of about 390 triangles, joined to its two neighbours by portals.
std::unique_ptr<World> rooms_world(std::size_t rooms) {
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    std::vector<std::array<Triangles, 4>> layouts;
    for (std::uint64_t k = 0; k < 16; ++k) {
        std::array<Triangles, 4> quarters;
        for (const gw::test::KitTriangle& t : room(k + 1))
            quarters[(t.corners[0].x < 0 ? 0 : 1) + (t.corners[0].z < 0 ? 0 : 2)].push_back(t);
        layouts.push_back(std::move(quarters));
    }
    gw::world::WorldCellInput cells;
    std::vector<gw::world::CellMapping> mapping;
    for (std::size_t r = 0; r < rooms; ++r) {
        const Vec3 at = room_centre(r);
        const std::uint64_t first = cells.cell_boxes.size();
        for (std::size_t q = 0; q < 4; ++q) {
            const gw::EntityRef object =
                f.add_object(0, {"quarter", static_cast<std::int32_t>(r * 4 + q + 1), 0, layouts[r % 16][q]});
            f.add_placed(0, object, 0x8001, gw::test::scale_translate(1, at));
            const float x0 = q % 2 == 0 ? at.x - 7 : at.x, z0 = q < 2 ? at.z - 7 : at.z;
            cells.cell_boxes.push_back({{x0, -1, z0}, {x0 + 7, 7, z0 + 7}});
            cells.cell_locate.push_back(1);
            mapping.push_back({true, static_cast<std::uint32_t>(first + q)});
        }
        // Openings on the two inner walls between the quarters.
        auto portal = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::uint64_t ca, std::uint64_t cb) {
            gw::world::Portal p;
            p.triangles = {gw::world::Triangle{a, b, c}, gw::world::Triangle{a, c, d}};
            p.cell_a = first + ca;
            p.cell_b = first + cb;
            p.centre = {(a.x + c.x) * 0.5f, (a.y + c.y) * 0.5f, (a.z + c.z) * 0.5f};
            cells.portals.push_back(p);
        };
        const float x = at.x, z = at.z;
        portal({x, 0, z - 7}, {x, 6, z - 7}, {x, 6, z}, {x, 0, z}, 0, 1);
        portal({x, 0, z}, {x, 6, z}, {x, 6, z + 7}, {x, 0, z + 7}, 2, 3);
        portal({x - 7, 0, z}, {x - 7, 6, z}, {x, 6, z}, {x, 0, z}, 0, 2);
        portal({x, 0, z}, {x, 6, z}, {x + 7, 6, z}, {x + 7, 0, z}, 1, 3);
    }
    auto built = World::build(f.level(), f.instances(), std::move(cells));
    std::unique_ptr<World> world = std::move(*built);
    world->group_nodes_by_cell(mapping);
    return world;
}

World& world_of(std::size_t rooms) {
    static std::map<std::size_t, std::unique_ptr<World>> made;
    std::unique_ptr<World>& w = made[rooms];
    if (!w) w = rooms_world(rooms);
    return *w;
}

// Walking figures of eight of about 1.6 m radius: the turn changes side every
// full circle (100 ticks), so the heading stays small, as a player's does; an
// ever-growing heading would time the console sine's range reduction instead.
gw::world::MoveInput circling(std::uint64_t tick) {
    gw::world::MoveInput in;
    in.forward = 1;
    in.turn = tick / 100 % 2 == 0 ? 0.0625f : -0.0625f;
    return in;
}

// A body in room r's first quarter; the scene step would keep its cell up to
// date, the benchmark keeps the body's circle within that quarter.
Body body_in(World& world, std::size_t r, bool known_cell) {
    const Vec3 c = room_centre(r);
    Body b = Body::spawn(world, {c.x - 5, 0.0625f, c.z - 4}, 0);
    if (known_cell) b.cell = r * 4;
    return b;
}

// Argument 0: rooms in the level; argument 1: 1 when the body knows its cell.
void BM_BodyWalk(benchmark::State& state) {
    World& world = world_of(static_cast<std::size_t>(state.range(0)));
    const gw::world::WalkContext context;
    Body b = body_in(world, 9, state.range(1) == 1);
    std::uint64_t tick = 0;
    for (auto _ : state) {
        b.walk(world, context, circling(tick++));
        b.sounds.clear();
        b.sounds_at.clear();
        benchmark::DoNotOptimize(b.position);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BodyWalk)->Args({64, 1})->Args({64, 0})->Args({640, 1})->Args({640, 0})->Unit(benchmark::kMicrosecond);

// Sixteen bodies with known cells, one tick each per iteration.
void BM_SixteenBodiesWalk(benchmark::State& state) {
    World& world = world_of(NEAR_ROOMS);
    const gw::world::WalkContext context;
    std::vector<Body> bodies;
    for (std::size_t k = 0; k < 16; ++k) bodies.push_back(body_in(world, k * 4 % NEAR_ROOMS, true));
    std::uint64_t tick = 0;
    for (auto _ : state) {
        const gw::world::MoveInput in = circling(tick++);
        for (Body& b : bodies) {
            b.walk(world, context, in);
            b.sounds.clear();
            b.sounds_at.clear();
        }
        benchmark::DoNotOptimize(bodies.data());
    }
}
BENCHMARK(BM_SixteenBodiesWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
