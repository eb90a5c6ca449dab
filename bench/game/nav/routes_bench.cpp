// Route requests on grid-like paths of 200, 1000 and 2000 nodes, 50 a tick
// as a busy guard system makes them (mean and worst per request), and the
// straight-move acceptance beside the world's segment test it is built on,
// over the same world and the same point pairs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/nav/graph.hpp"
#include "game/nav/routes.hpp"
#include "game/world/world.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/nav/route_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace {

using namespace gw;

constexpr int REQUESTS_PER_TICK = 50;
constexpr float SPACING = 3.0f;

// A floor under the grid and a pillar in every third cell's middle, so that
// the straight-move tests of a request meet real triangles.
test::NavLevel grid_level(int columns, int rows) {
    test::kit::LevelKit kit;
    test::Triangles t = test::floor_grid({-4, 0, -4}, columns + 3, rows + 3, SPACING);
    for (int r = 0; r + 1 < rows; r += 3)
        for (int c = 0; c + 1 < columns; c += 3) {
            const float x = SPACING * (static_cast<float>(c) + 0.5f), z = SPACING * (static_cast<float>(r) + 0.5f);
            test::append(t, test::box({x - 0.5f, 0, z - 0.5f}, {x + 0.5f, 3, z + 0.5f}, test::Facing::Outside));
        }
    const EntityRef floor = kit.model({.name = "floor", .id = 1, .collision = t});
    kit.place_instance(kit.primary(), floor, 0x8001, test::identity_transform());
    return test::nav_level(kit, {test::grid_path(columns, rows, SPACING, true)});
}

struct Requests {
    test::NavLevel lv;
    std::vector<std::pair<Vec3, Vec3>> pairs;
    std::vector<std::uint16_t> marks;
    Requests(int columns, int rows) : lv(grid_level(columns, rows)) {
        const nav::NavPath& path = lv.graph.paths[0];
        test::SplitMix64 rng(0x2077);
        while (pairs.size() < 256) {
            const Vec3 a = path.nodes[rng.below(path.nodes.size())].position();
            const Vec3 b = path.nodes[rng.below(path.nodes.size())].position();
            const float dx = a.x - b.x, dz = a.z - b.z;
            if (dx * dx + dz * dz < 35.0f * 35.0f) continue;  // far enough for a search
            pairs.push_back({{a.x + rng.grid(-1, 1, 0.125f), a.y, a.z + rng.grid(-1, 1, 0.125f)},
                             {b.x + rng.grid(-1, 1, 0.125f), b.y, b.z + rng.grid(-1, 1, 0.125f)}});
        }
        // About one link in twenty near an object, as the guard tick marks them.
        marks.resize(path.links.size());
        for (std::uint16_t& m : marks) m = rng.one_in(20) ? std::uint16_t{0x100} : std::uint16_t{0};
    }
};

double now_us() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Mean per request, and the worst request: each request's quickest of its
// many runs, so that a run the machine's other work interrupted does not count.
void BM_FindRoute(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const int columns = nodes == 200 ? 20 : nodes == 1000 ? 40 : 50;
    const Requests q(columns, nodes / columns);
    const auto open_doors = [](std::uint64_t, std::uint16_t) { return false; };
    std::size_t i = 0, routes = 0;
    double total = 0.0;
    std::vector<double> quickest(q.pairs.size(), std::numeric_limits<double>::infinity());
    for (auto _ : state) {
        for (int k = 0; k < REQUESTS_PER_TICK; ++k) {
            const double t0 = now_us();
            const auto& [start, goal] = q.pairs[i];
            const nav::GoalNodes gn = nav::nav_goal_node(q.lv.graph, *q.lv.world, 0, goal, 0.0f, false, 0);
            const auto r = nav::nav_find_route(q.lv.graph, *q.lv.world, 0, start, goal, gn, q.marks, open_doors);
            benchmark::DoNotOptimize(r);
            routes += r.has_value() ? 1 : 0;
            const double spent = now_us() - t0;
            total += spent;
            quickest[i] = std::min(quickest[i], spent);
            i = (i + 1) % q.pairs.size();
        }
    }
    const double requests = static_cast<double>(state.iterations()) * REQUESTS_PER_TICK;
    double worst = 0.0;
    for (double t : quickest)
        if (t != std::numeric_limits<double>::infinity()) worst = std::max(worst, t);
    state.counters["mean_us"] = total / requests;
    state.counters["worst_us"] = worst;
    state.counters["found"] = static_cast<double>(routes) / requests;
}
BENCHMARK(BM_FindRoute)->Arg(200)->Arg(1000)->Arg(2000)->Unit(benchmark::kMicrosecond);

// A floor of 20 000 triangles with rows of thin walls: moves of up to 25
// along the floor, some through a wall, some between rows.
struct Moves {
    std::unique_ptr<world::World> world;
    nav::NavGraph graph;  // no wall paths: the acceptance is the segment test and its cheap checks
    std::vector<std::pair<Vec3, Vec3>> pairs;
    Moves() {
        test::kit::LevelKit kit;
        test::Triangles t = test::floor_grid({0, 0, 0}, 100, 100, 1);
        for (int k = 1; k < 10; ++k) test::append(t, test::thin_wall({5, 0, 10.0f * static_cast<float>(k)}, 60, 3, 0));
        const EntityRef floor = kit.model({.name = "floor", .id = 1, .collision = t});
        kit.place_instance(kit.primary(), floor, 0x8001, test::identity_transform());
        world = kit.world();
        test::SplitMix64 rng(0x5E6);
        while (pairs.size() < 512) {
            const Vec3 a{rng.grid(1, 99, 0.125f), 0.4f, rng.grid(1, 99, 0.125f)};
            const Vec3 b{a.x + rng.grid(-17, 17, 0.125f), 0.4f, a.z + rng.grid(-17, 17, 0.125f)};
            if (b.x < 0 || b.x > 100 || b.z < 0 || b.z > 100) continue;
            pairs.push_back({a, b});
        }
    }
};

const Moves& moves() {
    static const Moves m;
    return m;
}

void BM_NavLinkOk(benchmark::State& state) {
    const Moves& m = moves();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = m.pairs[i];
        benchmark::DoNotOptimize(nav::nav_link_ok(m.graph, *m.world, a, b, false, false));
        i = (i + 1) % m.pairs.size();
    }
}
BENCHMARK(BM_NavLinkOk);

// The world's part of the same question: the segment test alone, raised by 1
// as the acceptance asks it.
void BM_SegmentClearAlone(benchmark::State& state) {
    const Moves& m = moves();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = m.pairs[i];
        benchmark::DoNotOptimize(m.world->segment_clear({a.x, a.y + 1.0f, a.z}, {b.x, b.y + 1.0f, b.z}, 12, {}, true));
        i = (i + 1) % m.pairs.size();
    }
}
BENCHMARK(BM_SegmentClearAlone);

// Both over all the pairs in turn, each batch's quickest run kept: the
// acceptance's cost over the segment test's.
void BM_NavLinkOkOverSegmentClear(benchmark::State& state) {
    const Moves& m = moves();
    double link_ok = std::numeric_limits<double>::infinity(), segment = link_ok;
    for (auto _ : state) {
        double t0 = now_us();
        for (const auto& [a, b] : m.pairs)
            benchmark::DoNotOptimize(nav::nav_link_ok(m.graph, *m.world, a, b, false, false));
        link_ok = std::min(link_ok, now_us() - t0);
        t0 = now_us();
        for (const auto& [a, b] : m.pairs)
            benchmark::DoNotOptimize(
                m.world->segment_clear({a.x, a.y + 1.0f, a.z}, {b.x, b.y + 1.0f, b.z}, 12, {}, true));
        segment = std::min(segment, now_us() - t0);
    }
    state.counters["ratio"] = link_ok / segment;
}
BENCHMARK(BM_NavLinkOkOverSegmentClear);

}  // namespace
