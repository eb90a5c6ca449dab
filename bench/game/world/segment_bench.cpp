// The world's segment test and sweeps in rooms of about 100k triangles.
//
// Targets: segment_clear with the callers' usual flag word 0x00C on segments
// of 2 to 10 m at 2M per second or more (the cast of the same segments is run
// beside it for the ratio); segment_sweep_simple on 2 m downward probes at 1M
// per second or more.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "game/world/world.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using gw::test::Triangles;
using gw::world::World;

constexpr float ROOM = 16.0f;  // rooms stand on a lattice of this pitch
constexpr std::size_t ROOMS = 64;

const World& rooms_world() {
    static const std::unique_ptr<World> world = [] {
        gw::test::LevelFixture f;
        f.add_part(1, "main");
        std::vector<Triangles> layouts;
        for (std::uint64_t k = 0; k < 16; ++k) layouts.push_back(gw::test::furnished_room(k + 1));
        for (std::size_t r = 0; r < ROOMS; ++r) {
            const gw::EntityRef object =
                f.add_object(0, {"room", static_cast<std::int32_t>(r + 1), 0, layouts[r % 16]});
            const Vec3 at{static_cast<float>(r % 8) * ROOM, 0, static_cast<float>(r / 8) * ROOM};
            f.add_placed(0, object, 0x8001, gw::test::scale_translate(1, at));
        }
        return std::move(*World::build(f.level(), f.instances(), std::nullopt));
    }();
    return *world;
}

Vec3 in_some_room(gw::test::SplitMix64& rng) {
    const std::size_t r = rng.below(ROOMS);
    return {static_cast<float>(r % 8) * ROOM + rng.grid(-6.5f, 6.5f, 1.0f / 128), rng.grid(0.25f, 5.5f, 1.0f / 128),
            static_cast<float>(r / 8) * ROOM + rng.grid(-6.5f, 6.5f, 1.0f / 128)};
}

// From a point in a room, 2 to 10 m in a direction mostly level.
std::vector<std::pair<Vec3, Vec3>> sight_lines(std::size_t count) {
    gw::test::SplitMix64 rng(91);
    std::vector<std::pair<Vec3, Vec3>> out;
    while (out.size() < count) {
        const Vec3 from = in_some_room(rng);
        const Vec3 d{rng.grid(-1, 1, 1.0f / 256), rng.grid(-0.25f, 0.25f, 1.0f / 256), rng.grid(-1, 1, 1.0f / 256)};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (length < 0.125f) continue;
        const float scale = rng.grid(2, 10, 1.0f / 64) / length;
        out.emplace_back(from, Vec3{from.x + d.x * scale, from.y + d.y * scale, from.z + d.z * scale});
    }
    return out;
}

void BM_SegmentClear(benchmark::State& state) {
    const World& world = rooms_world();
    const auto segments = sight_lines(4096);
    std::size_t i = 0, clear = 0;
    for (auto _ : state) {
        const auto& [from, to] = segments[i++ % segments.size()];
        const bool c = world.segment_clear_simple(from, to, 0x00C);
        clear += c ? 1 : 0;
        benchmark::DoNotOptimize(c);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["clear_share"] = static_cast<double>(clear) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SegmentClear);

// The same segments through the full cast, for the ratio.
void BM_CastRaySameSegments(benchmark::State& state) {
    const World& world = rooms_world();
    const auto segments = sight_lines(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [from, to] = segments[i++ % segments.size()];
        benchmark::DoNotOptimize(world.cast_ray(from, to, true, false, false));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_CastRaySameSegments);

void BM_FirstHitFiltered(benchmark::State& state) {
    const World& world = rooms_world();
    const auto segments = sight_lines(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& [from, to] = segments[i++ % segments.size()];
        benchmark::DoNotOptimize(world.first_hit_filtered(from, to, 0x00C));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_FirstHitFiltered);

// Ground probes: 2 m straight down from a point in a room.
void BM_SegmentSweepSimple(benchmark::State& state) {
    const World& world = rooms_world();
    gw::test::SplitMix64 rng(92);
    std::vector<std::pair<Vec3, Vec3>> probes;
    for (int k = 0; k < 4096; ++k) {
        const Vec3 from = in_some_room(rng);
        probes.emplace_back(from, Vec3{from.x, from.y - 2, from.z});
    }
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        const auto& [from, to] = probes[i++ % probes.size()];
        const auto hit = world.segment_sweep_simple(from, to);
        hits += hit ? 1 : 0;
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hit_share"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SegmentSweepSimple);

}  // namespace
