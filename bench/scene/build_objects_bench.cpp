// Phase b5 of the scene build (the moving level objects with their palette
// rows and light anchors) at 1,000 and 10,000 placements of a mix of kinds,
// every placement drawing one mesh, against the same batch-map calls made
// alone. The phase is timed by the build's own timeline entry; the time per
// placement shows how close to linear it runs, and the ratio of the two
// benchmarks what the phase adds to its batch-map calls.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "core/console_math.hpp"
#include "scene/batch_map.hpp"
#include "scene/build.hpp"
#include "support/scene/character_kit.hpp"

namespace {

using namespace gw;

constexpr std::string_view PHASE = "b5 characters + attachments + pools";

// Kind word, model flags and which row section: one row each.
struct Mix {
    std::uint32_t kind_word;
    std::uint32_t flags;
    std::size_t section;  // 0 fixture, 1 object
};
constexpr std::array<Mix, 10> MIX{{
    {0xDE, 0x800, 0},
    {0xFC, 0x808, 0},
    {0xDB, 0x800, 1},
    {0xE2, 0x800, 1},
    {0x20, 0x800, 1},
    {0x3B, 0x800, 1},
    {0x71, 0x800, 1},
    {0xD8, 0x800, 1},
    {0xFE, 0x800, 1},
    {0xDB, 0x000, 1},
}};

struct BenchLevel {
    test::CharacterLevel k;
    sim::SceneBuildTables tables = test::character_tables();

    explicit BenchLevel(std::size_t placements) {
        k.level.parts[0].raw_blocks.assign(1, std::vector<std::uint8_t>(28 * 4, 0));
        for (std::size_t m = 0; m < MIX.size(); ++m)
            k.add_model(0x02000100 + static_cast<std::uint32_t>(m), false, {static_cast<float>(m), 0, 0}, "object",
                        MIX[m].flags);
        for (std::size_t n = 0; n < placements; ++n) {
            const std::size_t m = n % MIX.size();
            const float f = static_cast<float>(n);
            // Turns within one revolution, as a level's placements hold them:
            // an angle that grew with the count would slow the sine's
            // reduction (one more pass per binade) and show up as growth.
            const float turn = 0.1f * static_cast<float>(n % 63);
            const std::size_t at = k.place(MIX[m].kind_word, {f, 0.5f, -f}, {{1, 2}},
                                           0x02000100 + static_cast<std::int32_t>(m), {turn, 0.2f, 0.0f});
            k.level.parts[0].placements[at].key_path_word = 4;
        }
    }
};

void per_placement(benchmark::State& state, std::size_t placements) {
    const double count = static_cast<double>(placements);
    state.counters["placements"] = count;
    state.counters["per_placement"] = benchmark::Counter(count * static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_PlacedObjectsPhase(benchmark::State& state) {
    const auto placements = static_cast<std::size_t>(state.range(0));
    const BenchLevel b(placements);
    for (auto _ : state) {
        scene::LoadTimeline timeline;
        scene::Scene s = scene::Scene::build(b.k.level, true, b.k.skeletons, b.k.banks, &b.tables, 1, nullptr, timeline,
                                             scene::system_build_clock());
        benchmark::DoNotOptimize(s);
        double seconds = 0;
        for (const auto& [label, t] : timeline.entries)
            if (label == PHASE) seconds = t;
        state.SetIterationTime(seconds);
    }
    per_placement(state, placements);
}
BENCHMARK(BM_PlacedObjectsPhase)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The phase's batch-map calls alone: one per placement with its transform and row.
void BM_PlacedObjectsAddMeshAlone(benchmark::State& state) {
    const auto placements = static_cast<std::size_t>(state.range(0));
    const BenchLevel b(placements);
    const std::vector<Placement>& list = b.k.level.parts[0].placements;
    const std::vector<world::CelZone> zones;
    scene::BatchMap map;
    for (auto _ : state) {
        state.PauseTiming();
        map = scene::BatchMap{};
        state.ResumeTiming();
        std::array<std::uint64_t, 2> next{};
        for (std::size_t n = 0; n < list.size(); ++n) {
            const Placement& p = list[n];
            const std::size_t m = n % MIX.size();
            scene::AddMeshOptions options;
            options.zones = zones;
            options.objects[MIX[m].section] = static_cast<std::uint16_t>(next[MIX[m].section]++);
            map.add_mesh(b.k.level.parts, scene::MeshRef{p.params, 0, m, rotation_from_angles(p.angles, p.position)}, 3,
                         options);
        }
        benchmark::DoNotOptimize(map);
    }
    per_placement(state, placements);
}
BENCHMARK(BM_PlacedObjectsAddMeshAlone)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
