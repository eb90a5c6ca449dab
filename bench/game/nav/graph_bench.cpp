// The navigation graph's build over a level of 2000 path nodes and 200 walls
// (target: within 50 ms), whose marking passes test every link against every
// wall.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "formats/level/level.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"

namespace {

using namespace gw;

// Ten grid paths of 200 nodes (links to the right and forward neighbours) and
// a wall path of 201 points in a ring, over an 80 × 80 area.
std::vector<AiPath> level_paths() {
    std::vector<AiPath> out;
    std::mt19937 gen(0x68);
    std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
    for (int p = 0; p < 10; ++p) {
        AiPath path;
        path.name = "grid";
        for (int i = 0; i < 200; ++i) {
            const float x = -40.0f + 4.0f * static_cast<float>(i % 20) + jitter(gen);
            const float z = -40.0f + 8.0f * static_cast<float>(i / 20) + 4.0f * static_cast<float>(p % 2) + jitter(gen);
            path.nodes.push_back(
                {std::vector<std::uint32_t>(10, i % 7 == 0 ? 0x2u : 0u), {x, 0.1f * static_cast<float>(p), z}});
            if (i % 20 != 19) path.links.emplace_back(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1));
            if (i + 20 < 200)
                path.links.emplace_back(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 20));
        }
        out.push_back(std::move(path));
    }
    AiPath ring;
    ring.name = "walls";
    ring.flags = 0x1;
    for (int i = 0; i <= 200; ++i) {
        const float a = 6.2831853f * static_cast<float>(i) / 200.0f;
        ring.nodes.push_back({{0, 0}, {30.0f * std::cos(a), 0.0f, 30.0f * std::sin(a)}});
        if (i > 0) ring.links.emplace_back(static_cast<std::uint16_t>(i - 1), static_cast<std::uint16_t>(i));
    }
    out.push_back(std::move(ring));
    return out;
}

void BuildNavGraph(benchmark::State& state) {
    const std::vector<AiPath> paths = level_paths();
    const auto world = world::World::build(Level{}, {}, std::nullopt);
    for (auto _ : state) {
        nav::NavGraph g = nav::build_nav_graph(paths, **world, 0x07000001);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BuildNavGraph)->Unit(benchmark::kMillisecond);

}  // namespace
