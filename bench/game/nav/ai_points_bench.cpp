// The AI point build at level load: 100 points, each with its distance map,
// over one path of about 2000 nodes. The grid (45 × 45 nodes 2.0 apart, four
// links each) is reached whole from every point; the corridor (2000 nodes in
// a row, 1.0 apart) only within the map's reach.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "formats/level/records.hpp"
#include "game/nav/ai_points.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"
#include "support/game/kit/level_kit.hpp"

namespace {

using namespace gw;
namespace kit = gw::test::kit;

// The setup both benchmarks share. `world` gets its default initialiser before the constructor
// body runs, so it can already be dereferenced when the graph is built.
struct Load {
    std::unique_ptr<world::World> world = kit::LevelKit{}.world();
    nav::NavGraph graph;
    std::vector<Placement> placements;

    Load(const kit::AiPathDesc& path, float width, float depth) {
        graph = nav::build_nav_graph(std::vector<AiPath>{kit::ai_path(path)}, *world, 0x07000001);
        // The constant seed gives the same 100 points on every run, so timings stay comparable.
        // Both distributions draw from this one generator, x before z for each point.
        std::mt19937 gen(0xA1);
        std::uniform_real_distribution<float> x(0.0f, width), z(0.0f, depth);
        for (int i = 0; i < 100; ++i)
            placements.push_back(kit::placement(
                {.kind_word = 233, .position = {x(gen), 0.0f, z(gen)}, .params = {{0, 8}, {1, 1}, {2, 1}}}));
    }
};

kit::AiPathDesc grid(int side, float step) {
    kit::AiPathDesc d{.name = "grid"};
    for (int r = 0; r < side; ++r)
        for (int c = 0; c < side; ++c) {
            d.nodes.push_back({.position = {static_cast<float>(c) * step, 0.0f, static_cast<float>(r) * step}});
            // Row-major index: with side 45, row 1 and column 2 give 47, linked to 46 on its left
            // and to 2 in the row before. Linking only backwards adds each pair once, and inner
            // nodes still end up with four links. Indices must fit 16 bits; the last here is 2024.
            const auto at = static_cast<std::uint16_t>(r * side + c);
            if (c > 0) d.links.emplace_back(static_cast<std::uint16_t>(at - 1), at);
            if (r > 0) d.links.emplace_back(static_cast<std::uint16_t>(at - side), at);
        }
    return d;
}

kit::AiPathDesc corridor(int count, float step) {
    kit::AiPathDesc d{.name = "corridor"};
    for (int i = 0; i < count; ++i) {
        d.nodes.push_back({.position = {static_cast<float>(i) * step, 0.0f, 0.0f}});
        if (i > 0) d.links.emplace_back(static_cast<std::uint16_t>(i - 1), static_cast<std::uint16_t>(i));
    }
    return d;
}

void run(benchmark::State& state, const Load& load) {
    for (auto _ : state) {
        // The vector is also destroyed inside the loop, so freeing the points is timed along with
        // building them.
        std::vector<nav::AiPoint> points = nav::build_ai_points(load.placements, load.graph, *load.world);
        benchmark::DoNotOptimize(points.data());
    }
}

void BM_BuildAiPointsOnAGrid(benchmark::State& state) {
    // 45 nodes span 44 gaps of 2.0, hence 88: the points fall anywhere over the grid. Built before
    // the loop, the load is not timed.
    const Load load(grid(45, 2.0f), 88.0f, 88.0f);
    run(state, load);
}
BENCHMARK(BM_BuildAiPointsOnAGrid)->Unit(benchmark::kMillisecond);

void BM_BuildAiPointsOnACorridor(benchmark::State& state) {
    // The last node is at x = 1999, and the points lie less than 0.5 to one side of the row.
    const Load load(corridor(2000, 1.0f), 1999.0f, 0.5f);
    run(state, load);
}
BENCHMARK(BM_BuildAiPointsOnACorridor)->Unit(benchmark::kMillisecond);

}  // namespace
