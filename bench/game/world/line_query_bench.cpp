// Point location, the cell-aware nearest hit and the portal visibility walk.
//
// Targets: CelGraph::walk over 500 cells and 1500 portals within 100 us, its
// time growing with the portal count (the walk is run at four sizes);
// cell_at over 500 cells within 5 us when no boxes overlap and 50 us when
// every point lies in overlapping boxes; nearest_hit_from_cell at 500k per
// second or more, with nearest_hit on the same segments beside it for the ratio.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/world/cel_graph.hpp"
#include "game/world/world.hpp"
#include "support/game/world/cel_graph_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using gw::test::Triangles;
using gw::world::World;

// A walk graph of `cells` cells in a row, three portals each: two openings
// into the next cell (so most cells are reached twice) and one closed one.
gw::world::CelGraph walk_graph(std::size_t cells) {
    using gw::test::facing_portal;
    // Cells are 10 m long in x and meet face to face: cell 0 spans x 0 to 10, cell 1 spans 10 to
    // 20. Cell k's portals stand on its far face, at x = 10k + 10.
    gw::world::CelGraph g;
    for (std::size_t k = 0; k < cells; ++k) {
        const float x = 10.0f * static_cast<float>(k);
        g.cells.push_back(gw::test::box_cell({x, -5, -5}, {x + 10, 5, 5}));
    }
    for (std::size_t k = 0; k < cells; ++k) {
        const float x = 10.0f * static_cast<float>(k) + 10;
        // The modulo gives the last cell a valid neighbour too: its portals lead back to cell 0,
        // although they stand at the far end of the row. Each cell so has exactly three portals,
        // 1500 for 500 cells.
        const std::uint64_t next = (k + 1) % cells;
        g.portals.push_back(facing_portal({x, 0, 1.5f}, {-1, 0, 0}, {0, 1, 0}, 1.4f, 2, k, next));
        g.portals.push_back(facing_portal({x, 0, -1.5f}, {-1, 0, 0}, {0, 1, 0}, 1.4f, 2, k, next));
        gw::world::CelGraphPortal closed = facing_portal({x, 3, 0}, {-1, 0, 0}, {0, 1, 0}, 1, 1, k, next);
        closed.flags = 3;
        g.portals.push_back(closed);
    }
    // Sized last because portal_doors needs one entry per portal, and the count is final only
    // here; attached_cells has one per cell. The entries stay default-made.
    g.attached_cells.resize(cells);
    g.portal_doors.resize(g.portals.size());
    return g;
}

void BM_CelGraphWalk(benchmark::State& state) {
    const gw::world::CelGraph g = walk_graph(static_cast<std::size_t>(state.range(0)));
    // The eye must lie in the cell the walk starts from: x = 2 is inside cell 0, which is the
    // first argument of walk_open below.
    const Vec3 eye{2, 0, 0};
    const auto view = gw::test::camera_planes(eye, 0, 0, 0.8, 0.8);
    std::size_t seen = 0;
    for (auto _ : state) {
        const auto cells = g.walk_open(0, eye, view);
        // Graph, eye and view are constant through the run, so the last walk's count stands for
        // all of them.
        seen = cells.size();
        benchmark::DoNotOptimize(cells.data());
    }
    state.counters["portals"] = static_cast<double>(g.portals.size());
    state.counters["cells_seen"] = static_cast<double>(seen);
}
// Each size doubles the one before, giving 375, 750, 1500 and 3000 portals, so a time linear in
// the portals doubles from row to row.
BENCHMARK(BM_CelGraphWalk)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMicrosecond);

// 500 cells of 8 m on a 25 x 20 lattice, each with a floor and a ceiling
// mapped to it; with `overlap` every box reaches 3 m into its neighbours.
std::unique_ptr<World> located_world(bool overlap) {
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    gw::world::WorldCellInput cells;
    std::vector<gw::world::CellMapping> mapping;
    const float grow = overlap ? 3.0f : 0.0f;
    for (std::size_t c = 0; c < 500; ++c) {
        // Column and row from one index: cell 27 is column 2, row 1, with its corner at x = 16, z
        // = 8. The lattice covers 200 x 160 m.
        const float x = static_cast<float>(c % 25) * 8, z = static_cast<float>(c / 25) * 8;
        Triangles t = gw::test::floor_grid({x, 0, z}, 2, 2, 4);
        gw::test::append(t, gw::test::flipped(gw::test::floor_grid({x, 4, z}, 2, 2, 4)));
        const gw::EntityRef o = f.add_object(0, {"cell", static_cast<std::int32_t>(c + 1), 0, t});
        f.add_placed(0, o, 0x8001, gw::test::identity_transform());
        // With grow at 3 a box is 14 m wide while its cell stays 8 m. Inside the lattice, a point
        // 1 m from both walls of a corner then lies in four boxes: its own, one across each wall
        // and one across the corner.
        cells.cell_boxes.push_back({{x - grow, -1, z - grow}, {x + 8 + grow, 5, z + 8 + grow}});
        cells.cell_locate.push_back(1);
        // Pushed once per placed object, in the order of placing, so the entries and the objects
        // stay in step.
        mapping.push_back({true, static_cast<std::uint32_t>(c)});
    }
    std::unique_ptr<World> world = std::move(*World::build(f.level(), f.instances(), cells));
    world->group_nodes_by_cell(mapping);
    return world;
}

void BM_CellAt(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; the
    // static keeps both worlds from being built again each time. The argument is the index: 0
    // without overlap, 1 with it.
    static const std::array<std::unique_ptr<World>, 2> worlds = {located_world(false), located_world(true)};
    const World& world = *worlds[static_cast<std::size_t>(state.range(0))];
    // The fixed seed gives both worlds the same points. They cover the whole lattice and keep
    // between the floor at 0 and the ceiling at 4.
    gw::test::SplitMix64 rng(17);
    std::vector<Vec3> points;
    for (int k = 0; k < 1024; ++k)
        points.push_back({rng.grid(0, 200, 1.0f / 64), rng.grid(0.5f, 3.5f, 1.0f / 64), rng.grid(0, 160, 1.0f / 64)});
    std::size_t i = 0, candidates = 0;
    for (auto _ : state) {
        const auto found = world.cell_at(points[i++ % points.size()]);
        candidates += found.candidates.size();
        benchmark::DoNotOptimize(found.cell);
    }
    state.counters["candidates"] = static_cast<double>(candidates) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CellAt)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// 64 furnished rooms of 16 m on an 8 x 8 lattice, one cell each, joined by
// door-sized portals in the shared walls.
const World& room_cells_world() {
    // Built on first use and shared by both nearest-hit benchmarks, so that their ratio compares
    // queries on the very same geometry.
    static const std::unique_ptr<World> world = [] {
        namespace kit = gw::test;
        kit::LevelFixture f;
        f.add_part(1, "main");
        gw::world::WorldCellInput cells;
        std::vector<gw::world::CellMapping> mapping;
        for (std::size_t r = 0; r < 64; ++r) {
            // Here x and z are the room's centre, not its corner: room 10 is centred at x = 32, z
            // = 16 and reaches 8 m each way.
            const float x = static_cast<float>(r % 8) * 16, z = static_cast<float>(r / 8) * 16;
            Triangles t = kit::box({x - 8, 0, z - 8}, {x + 8, 6, z + 8}, kit::Facing::Inside);
            kit::append(t, kit::floor_grid({x - 7, 0.0625f, z - 7}, 14, 14, 1));
            for (int k = 0; k < 20; ++k)
                kit::append(
                    t,
                    kit::soup(r * 100 + static_cast<std::uint64_t>(k),
                              {.count = 16,
                               .min = {x - 6 + static_cast<float>(k % 5) * 2, 1, z - 6 + static_cast<float>(k / 5) * 2},
                               .max = {x - 5 + static_cast<float>(k % 5) * 2, 2, z - 5 + static_cast<float>(k / 5) * 2},
                               .max_edge = 0.5f}));
            const gw::EntityRef o = f.add_object(0, {"room", static_cast<std::int32_t>(r + 1), 0, t});
            f.add_placed(0, o, 0x8001, kit::identity_transform());
            cells.cell_boxes.push_back({{x - 8, -1, z - 8}, {x + 8, 7, z + 8}});
            cells.cell_locate.push_back(1);
            mapping.push_back({true, static_cast<std::uint32_t>(r)});
            // The corners must go round the rectangle in order, since it is split along the
            // diagonal a-c and the centre is that diagonal's midpoint. Room 0's door towards +x
            // has a = (8, 0, -1) and c = (8, 3, 1), so its centre is (8, 1.5, 0).
            auto door = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, std::uint64_t other) {
                gw::world::Portal p;
                p.triangles = {gw::world::Triangle{a, b, c}, gw::world::Triangle{a, c, d}};
                p.cell_a = r;
                p.cell_b = other;
                p.centre = {(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
                cells.portals.push_back(p);
            };
            // A room adds doors only towards higher x and z, so a shared wall gets one portal
            // rather than one from each side. The last column and the last row have no such
            // neighbour; that leaves 56 + 56 = 112 portals.
            if (r % 8 != 7) door({x + 8, 0, z - 1}, {x + 8, 3, z - 1}, {x + 8, 3, z + 1}, {x + 8, 0, z + 1}, r + 1);
            if (r / 8 != 7) door({x - 1, 0, z + 8}, {x - 1, 3, z + 8}, {x + 1, 3, z + 8}, {x + 1, 0, z + 8}, r + 8);
        }
        std::unique_ptr<World> built = std::move(*World::build(f.level(), f.instances(), cells));
        built->group_nodes_by_cell(mapping);
        return built;
    }();
    return *world;
}

struct Sight {
    Vec3 from, to;
    std::uint64_t cell;
};
std::vector<Sight> sights(std::size_t count) {
    gw::test::SplitMix64 rng(33);
    std::vector<Sight> out;
    while (out.size() < count) {
        // The room index doubles as the start cell. The start stays within 7 m of the centre in x
        // and z, inside the 8 m reach of the cell's box, so the two agree.
        const std::size_t r = rng.below(64);
        const Vec3 from{static_cast<float>(r % 8) * 16 + rng.grid(-7, 7, 1.0f / 128), rng.grid(0.5f, 5, 1.0f / 128),
                        static_cast<float>(r / 8) * 16 + rng.grid(-7, 7, 1.0f / 128)};
        const Vec3 d{rng.grid(-1, 1, 1.0f / 256), rng.grid(-0.25f, 0.25f, 1.0f / 256), rng.grid(-1, 1, 1.0f / 256)};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Drops directions too short to normalise, zero among them, before the division below. The
        // loop counts accepted segments, so the result still has exactly count entries.
        if (length < 0.125f) continue;
        // Scales the direction to a length of 2 to 10 m: d = (0.5, 0, 0) with 4 drawn gives a
        // scale of 8 and an end 4 m along x. The end may lie in another room or outside the
        // lattice.
        const float scale = rng.grid(2, 10, 1.0f / 64) / length;
        out.push_back({from, {from.x + d.x * scale, from.y + d.y * scale, from.z + d.z * scale}, r});
    }
    return out;
}

void BM_NearestHitFromCell(benchmark::State& state) {
    const World& world = room_cells_world();
    const auto segments = sights(4096);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const Sight& s = segments[i++ % segments.size()];
        const auto hit = world.nearest_hit_from_cell(s.cell, s.from, s.to);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_NearestHitFromCell);

void BM_NearestHitSameSegments(benchmark::State& state) {
    const World& world = room_cells_world();
    // The fixed seed in sights makes this the same list, in the same order, as in
    // BM_NearestHitFromCell; only the start cell goes unused.
    const auto segments = sights(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const Sight& s = segments[i++ % segments.size()];
        benchmark::DoNotOptimize(world.nearest_hit(s.from, s.to, false));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_NearestHitSameSegments);

}  // namespace
