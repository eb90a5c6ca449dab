// The level-object build and the part-wide lists on the kitchen-sink level
// scaled to about 1000 and 5000 placements, beside the parse of the same archive.
//
// Targets: build_level_objects on 5000 placements within 20 ms and within
// twice the Level::parse of the same archive; from 1000 to 5000 placements it
// grows at most sixfold; the five part-wide builders together within 2 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "formats/level/level.hpp"
#include "game/objects/level_objects.hpp"
#include "game/objects/world_spheres.hpp"
#include "support/game/objects/level_build_kit.hpp"
#include "support/level/kitchen_sink.hpp"

namespace {

using namespace gw::objects;

// Copies of the kitchen sink's 53 placements.
std::size_t copies_for(std::int64_t placements) {
    return static_cast<std::size_t>(placements) / gw::test::kitchen_sink_placements(1);
}

std::vector<std::uint8_t> archive(std::int64_t placements) {
    return gw::test::kitchen_sink_level_scaled(copies_for(placements)).build().bytes;
}

void BM_LevelParse(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes = archive(state.range(0));
    for (auto _ : state) {
        auto level = gw::Level::parse(bytes);
        benchmark::DoNotOptimize(level);
    }
    state.counters["placements"] = static_cast<double>(gw::test::kitchen_sink_placements(copies_for(state.range(0))));
}
BENCHMARK(BM_LevelParse)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_BuildLevelObjects(benchmark::State& state) {
    const auto level = gw::Level::parse(archive(state.range(0)));
    if (!level) {
        state.SkipWithError("the archive does not parse");
        return;
    }
    for (auto _ : state) {
        Drones drones;
        drones.guards = gw::test::three_guards(7, 27, 28);
        build_level_objects(drones, *level, 0x07000001, nullptr, {});
        benchmark::DoNotOptimize(drones);
    }
    state.counters["placements"] = static_cast<double>(gw::test::kitchen_sink_placements(copies_for(state.range(0))));
}
BENCHMARK(BM_BuildLevelObjects)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_PartWideLists(benchmark::State& state) {
    const auto level = gw::Level::parse(archive(state.range(0)));
    if (!level) {
        state.SkipWithError("the archive does not parse");
        return;
    }
    for (auto _ : state) {
        auto a = build_world_spheres_a(*level);
        auto b = build_world_spheres_b(*level);
        auto c = build_world_spheres_c(*level, 2);
        auto d = build_world_spheres_d(*level);
        auto blocks = build_world_blocks(*level);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(blocks);
    }
}
BENCHMARK(BM_PartWideLists)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
