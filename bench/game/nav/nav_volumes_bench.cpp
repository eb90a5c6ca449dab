// The AI volume factor at 16, 64 and 256 volumes, beside a plain loop of the
// same sums over the same records (the floor the factor is measured against),
// and the volume build over a level of 10 000 placements.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "formats/level/level.hpp"
#include "game/nav/ai_volumes.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using namespace gw;

// Turned boxes of half size 1 to 3 spread over a 40 × 10 × 40 space, two in
// three of kind 0, and points over the same space: most volumes are left after
// their first axis, as in a level.
struct Scene {
    std::vector<nav::AiVolume> volumes;
    std::vector<Vec3> points;
    explicit Scene(std::size_t count) {
        std::mt19937 gen(0xF00D);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        for (std::size_t i = 0; i < count; ++i) {
            nav::AiVolume v;
            const Vec3 angles{0.2f * unit(gen), 6.0f * unit(gen), 0.2f * unit(gen)};
            v.transform = rotation_from_angles_b(angles, {40.0f * unit(gen), 10.0f * unit(gen), 40.0f * unit(gen)});
            v.half_extent = {1.0f + 2.0f * unit(gen), 1.0f + 2.0f * unit(gen), 1.0f + 2.0f * unit(gen)};
            v.value = 0.5f + unit(gen);
            v.kind = static_cast<std::uint16_t>(i % 3 == 2 ? 1 : 0);
            volumes.push_back(v);
        }
        for (int i = 0; i < 64; ++i) points.push_back({40.0f * unit(gen), 10.0f * unit(gen), 40.0f * unit(gen)});
    }
};

void BM_AiVolumeFactor(benchmark::State& state) {
    const Scene s(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(nav::ai_volume_factor(s.volumes, s.points[i], false));
        i = (i + 1) % s.points.size();
    }
}
BENCHMARK(BM_AiVolumeFactor)->Arg(16)->Arg(64)->Arg(256);

// The same sums, division and early exit written out over the same records,
// with a plain product.
float plain_factor(const std::vector<nav::AiVolume>& volumes, Vec3 p) {
    float f = 1.0f;
    for (const nav::AiVolume& v : volumes) {
        if (v.kind != 0) continue;
        const Mat4& m = v.transform;
        const float dx = p.x - m[3][0], dy = p.y - m[3][1], dz = p.z - m[3][2];
        bool inside = true;
        for (std::size_t r = 0; r < 3 && inside; ++r) {
            const float s = ((dx * m[r][0] + dy * m[r][1]) + dz * m[r][2]) /
                            std::max(std::sqrt((m[r][0] * m[r][0] + m[r][1] * m[r][1]) + m[r][2] * m[r][2]), 1e-12f);
            inside = std::fabs(s) <= v.half_extent[r];
        }
        if (inside) f *= v.value;
    }
    return f;
}

void BM_PlainContainmentLoop(benchmark::State& state) {
    const Scene s(static_cast<std::size_t>(state.range(0)));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(plain_factor(s.volumes, s.points[i]));
        i = (i + 1) % s.points.size();
    }
}
BENCHMARK(BM_PlainContainmentLoop)->Arg(16)->Arg(64)->Arg(256);

// 10 000 placements in the primary part: every fourth a volume (both kind
// words, with value and kind parameters), every fortieth of those naming a
// model the level lacks; the rest of other kinds.
Level volume_level() {
    test::LevelFixture f;
    const std::size_t main = f.add_part(1, "main");
    for (std::int32_t id = 0; id < 4; ++id) f.add_object(main, {"model", id == 0 ? -1 : 100 + id, 0, std::nullopt});
    for (std::uint32_t i = 0; i < 10000; ++i) {
        Placement p;
        p.kind_word = i % 4 != 0 ? 0x19 : (i % 8 == 0 ? 245 : 248);
        p.entity_id = i % 160 == 0 ? 999 : (i % 3 == 0 ? -1 : 101 + static_cast<std::int32_t>(i % 3));
        p.position = {static_cast<float>(i % 100), 0.5f, static_cast<float>(i / 100)};
        p.angles = {0.0f, 0.01f * static_cast<float>(i % 628), 0.1f};
        p.scale = {1.0f, 2.0f, 1.0f};
        p.params = {{0, 50 + i % 200}, {1, i % 5}};
        f.add_placement(main, p);
    }
    return f.level();
}

void BM_BuildAiVolumes(benchmark::State& state) {
    const Level level = volume_level();
    for (auto _ : state) benchmark::DoNotOptimize(nav::build_ai_volumes(level, 0x07000001));
}
BENCHMARK(BM_BuildAiVolumes)->Unit(benchmark::kMicrosecond);

}  // namespace
