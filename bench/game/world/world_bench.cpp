// The collision world: building it, casting rays through it (against a
// brute-force loop and Embree on the same rays), the cell lookup of hits, and
// the per-tick object update.
//
// Targets: a build of 100k triangles within 100 ms and of 1M within 1 s (the
// time per triangle within 1.3x of each other); rays of at most 6 m at
// 1M per second or more in rooms of 100k triangles, and nearly as fast when far
// geometry makes the level 10x larger; rays of 50 m at 100k per second or
// more; an update of 200 objects of 12 triangles within 10 us when nothing
// moved and 100 us when all moved.
//
// A large build touches fresh memory for every list it makes; where freed
// memory goes back to the system between runs, the 1M build also measures the
// page faults of its first touches. The program asks for large pages for the
// build's big tables (see core/page_advice.hpp), and the builds run with and
// without that advice (`advised`). With glibc, run it as
//   GLIBC_TUNABLES=glibc.malloc.mmap_threshold=1073741824:glibc.malloc.trim_threshold=4294967295
// to time the build alone.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/oracles.hpp"
#include "support/game/world/ray_scan.hpp"
#include "support/game/world/world_fixture.hpp"
#include "support/platform/page_advice.hpp"

namespace {

using gw::Vec3;
using gw::test::Triangles;
using gw::world::World;

constexpr float ROOM = 16.0f;        // rooms stand on a lattice of this pitch
constexpr std::size_t NEAR_ROOMS = 64;  // about 100k triangles

struct Level {
    gw::Level level;
    std::vector<gw::PlacedInstance> instances;
    std::size_t triangles = 0;
};

// `rooms` rooms of 16 distinct layouts on a lattice 8 rooms wide, each its own
// map object, so every room's collision is expanded in the build.
const Level& rooms_level(std::size_t rooms) {
    static std::map<std::size_t, Level> made;
    auto [it, fresh] = made.try_emplace(rooms);
    if (!fresh) return it->second;
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    std::vector<Triangles> layouts;
    for (std::uint64_t k = 0; k < 16; ++k) layouts.push_back(gw::test::furnished_room(k + 1));
    for (std::size_t r = 0; r < rooms; ++r) {
        const gw::EntityRef object = f.add_object(0, {"room", static_cast<std::int32_t>(r + 1), 0, layouts[r % 16]});
        const Vec3 at{static_cast<float>(r % 8) * ROOM, 0, static_cast<float>(r / 8) * ROOM};
        f.add_placed(0, object, 0x8001, gw::test::scale_translate(1, at));
        it->second.triangles += layouts[r % 16].size();
    }
    it->second.level = f.level();
    it->second.instances = f.instances();
    return it->second;
}

std::unique_ptr<World> build(const Level& level) {
    return std::move(*World::build(level.level, level.instances, std::nullopt));
}

// Rays inside the first 64 rooms, `reach` metres at most per axis.
std::vector<std::pair<Vec3, Vec3>> rays(float reach, std::size_t count) {
    gw::test::SplitMix64 rng(77);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t r = rng.below(NEAR_ROOMS);
        const Vec3 centre{static_cast<float>(r % 8) * ROOM, 0, static_cast<float>(r / 8) * ROOM};
        const Vec3 from{centre.x + rng.grid(-6.5f, 6.5f, 1.0f / 128), rng.grid(0.25f, 5.5f, 1.0f / 128),
                        centre.z + rng.grid(-6.5f, 6.5f, 1.0f / 128)};
        const Vec3 d{rng.grid(-reach, reach, 1.0f / 128), rng.grid(-reach / 4, reach / 4, 1.0f / 128),
                     rng.grid(-reach, reach, 1.0f / 128)};
        out.emplace_back(from, Vec3{from.x + d.x, from.y + d.y, from.z + d.z});
    }
    return out;
}

// The level's triangle count, and the time per triangle.
void count_triangles(benchmark::State& state, const Level& level) {
    state.counters["triangles"] = static_cast<double>(level.triangles);
    state.counters["per_triangle"] = benchmark::Counter(static_cast<double>(level.triangles),
                                                        benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}

void BM_WorldBuild(benchmark::State& state) {
    const Level& level = rooms_level(static_cast<std::size_t>(state.range(0)));
    const gw::test::ProgramPageAdvice advice(state.range(1) != 0);
    for (auto _ : state) {
        std::unique_ptr<World> world = build(level);
        benchmark::DoNotOptimize(world.get());
        // Freeing the world is not part of building it.
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    count_triangles(state, level);
}
BENCHMARK(BM_WorldBuild)
    ->ArgNames({"rooms", "advised"})
    ->ArgsProduct({{64, 640}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// The same builds, each on memory the process has handed back to the system.
// BM_WorldBuild does not time the two sizes alike: the 640-room triangle table
// (about 36 MB) is above the largest block glibc keeps in its heap, so every
// build maps it afresh and pays a page fault per page it first writes, while
// the 64-room build reuses the pages the previous build freed. Here the freed
// memory is returned (outside the timing) after every build, so both sizes
// pay for first touching every page they write, as a level's one build in a
// running game does.
void BM_WorldBuildFreshPages(benchmark::State& state) {
#if defined(__GLIBC__)
    const Level& level = rooms_level(static_cast<std::size_t>(state.range(0)));
    const gw::test::ProgramPageAdvice advice(state.range(1) != 0);
    for (auto _ : state) {
        std::unique_ptr<World> world = build(level);
        benchmark::DoNotOptimize(world.get());
        state.PauseTiming();
        world.reset();
        malloc_trim(0);
        state.ResumeTiming();
    }
    count_triangles(state, level);
#else
    state.SkipWithError("needs glibc's malloc_trim");
#endif
}
BENCHMARK(BM_WorldBuildFreshPages)
    ->ArgNames({"rooms", "advised"})
    ->ArgsProduct({{64, 640}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

// Casts with every surface solid, as first_hit makes them. Argument: rooms in the level.
template <int Reach>
void BM_CastRay(benchmark::State& state) {
    const std::unique_ptr<World> world = build(rooms_level(static_cast<std::size_t>(state.range(0))));
    const auto segments = rays(static_cast<float>(Reach), 4096);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& [from, to] = segments[i++ % segments.size()];
        const std::optional<float> f = world->first_hit(from, to);
        hits += f ? 1 : 0;
        benchmark::DoNotOptimize(f);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CastRay<6>)->Name("BM_CastRay/reach:6")->Arg(64)->Arg(640);
BENCHMARK(BM_CastRay<50>)->Name("BM_CastRay/reach:50")->Arg(64)->Arg(640);

// The reference loop: every triangle of the level, one after another.
void BM_BruteForceRay(benchmark::State& state) {
    const std::unique_ptr<World> world = build(rooms_level(NEAR_ROOMS));
    std::vector<gw::test::ScanTriangle> triangles;
    const gw::world::CollisionMesh& mesh = world->static_mesh;
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i)
        triangles.push_back({{mesh.triangles[i].a, mesh.triangles[i].b, mesh.triangles[i].c}, mesh.materials[i], 0});
    const auto segments = rays(6, 4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [from, to] = segments[i++ % segments.size()];
        benchmark::DoNotOptimize(gw::test::scan_ray(triangles, from, to).nearest);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BruteForceRay);

// Embree on the same triangles and rays (front faces only).
void BM_EmbreeRay(benchmark::State& state) {
    const std::unique_ptr<World> world = build(rooms_level(NEAR_ROOMS));
    Triangles triangles;
    const gw::world::CollisionMesh& mesh = world->static_mesh;
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i)
        triangles.push_back({{mesh.triangles[i].a, mesh.triangles[i].b, mesh.triangles[i].c}, mesh.materials[i]});
    const auto traced = gw::test::TracedScene::build(triangles);
    if (!traced) {
        state.SkipWithError(traced.error().reason.c_str());
        return;
    }
    const auto segments = rays(6, 4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [from, to] = segments[i++ % segments.size()];
        benchmark::DoNotOptimize(traced->nearest(from, to));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EmbreeRay);

// See-through casts, whose hits look their cell up, and the lookup alone:
// its time per hit against the cast's time gives its share.
void BM_CastRayPassThrough(benchmark::State& state) {
    const Level& level = rooms_level(NEAR_ROOMS);
    gw::world::WorldCellInput cells;
    for (std::size_t r = 0; r < NEAR_ROOMS; ++r) {
        const Vec3 c{static_cast<float>(r % 8) * ROOM, 0, static_cast<float>(r / 8) * ROOM};
        cells.cell_boxes.push_back({{c.x - 8, -1, c.z - 8}, {c.x + 8, 7, c.z + 8}});
        cells.cell_locate.push_back(1);
    }
    const std::unique_ptr<World> world = std::move(*World::build(level.level, level.instances, std::move(cells)));
    const auto segments = rays(6, 4096);
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& [from, to] = segments[i++ % segments.size()];
        const gw::world::RayCast cast = world->cast_ray(from, to, true, true, false);
        hits += cast.hits.size();
        benchmark::DoNotOptimize(cast);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hits_per_ray"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CastRayPassThrough);

void BM_CellOfNode(benchmark::State& state) {
    const Level& level = rooms_level(NEAR_ROOMS);
    gw::world::WorldCellInput cells;
    cells.cell_boxes.resize(NEAR_ROOMS);
    cells.cell_locate.resize(NEAR_ROOMS, 1);
    const std::unique_ptr<World> world = std::move(*World::build(level.level, level.instances, std::move(cells)));
    const auto nodes = static_cast<std::uint32_t>(world->static_mesh.nodes.size());
    std::uint32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(world->cell_of_node(n));
        n = (n + 7919) % nodes;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CellOfNode);

// 200 objects of 12 triangles (crates), all still or all moving each tick.
void BM_UpdateObjects(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    f.add_object(0, {"crate", 1, 0x20, gw::test::box({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}, gw::test::Facing::Outside)});
    const std::unique_ptr<World> world = std::move(*World::build(f.level(), {}, std::nullopt));
    std::vector<gw::world::WorldObject> objects;
    for (std::uint64_t k = 0; k < 200; ++k) {
        const Vec3 at{static_cast<float>(k % 20) * 2, 0, static_cast<float>(k / 20) * 2};
        objects.push_back({gw::test::object_key::rigid_body(k), 1, gw::test::scale_translate(1, at)});
    }
    world->update_objects(objects);
    world->update_objects(objects);
    for (auto _ : state) {
        if (moving)
            for (gw::world::WorldObject& o : objects) o.transform[3][1] += 0.125f;
        world->update_objects(objects);
    }
}
BENCHMARK(BM_UpdateObjects)->ArgName("moving")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
