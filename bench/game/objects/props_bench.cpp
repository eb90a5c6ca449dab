// Props::damage_in_box over a level's props, against a bare loop of the same
// grown-box tests over the same boxes.
//
// Target: 500 props within 10 us, linear in the number of props, and within 3x
// the bare loop in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/channels.hpp"
#include "game/objects/props.hpp"

namespace {

using gw::Vec3;
using namespace gw::objects;

// Props on a 25-wide grid, 1 m boxes every 3 m, healthy enough that a zero
// damage leaves every one standing, so each run repeats the same work.
Props grid_props(std::int64_t n) {
    Props props;
    for (std::int64_t i = 0; i < n; ++i) {
        Prop p;
        const float x = static_cast<float>(i % 25) * 3.0f, z = static_cast<float>(i / 25) * 3.0f;
        p.box = {{x, 0, z}, {x + 1, 2, z + 1}};
        p.health = 1e9f;
        p.immune_mask = static_cast<std::uint16_t>(i % 7 == 0 ? 0x2 : 0);
        props.props.push_back(p);
    }
    return props;
}

// A projectile's step that overlaps a few boxes in the middle of the grid.
constexpr Vec3 FROM{29.5f, 1.0f, 14.5f}, TO{33.5f, 1.2f, 15.0f};

void BM_DamageInBox(benchmark::State& state) {
    Props props = grid_props(state.range(0));
    gw::Channels channels;
    for (auto _ : state) {
        auto blasts = props.damage_in_box(FROM, TO, 5, 1, 0.0f, channels, 1);
        benchmark::DoNotOptimize(blasts);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DamageInBox)->Arg(125)->Arg(250)->Arg(500)->Arg(1000)->Complexity(benchmark::oN);

// The yardstick: the same query box and grown-box tests, nothing else.
void BM_BareBoxLoop(benchmark::State& state) {
    const Props props = grid_props(state.range(0));
    const Box q{{29.5f, 1.0f, 14.5f}, {33.5f, 1.2f, 15.0f}};
    for (auto _ : state) {
        int hits = 0;
        for (const Prop& p : props.props) {
            if ((1 & p.immune_mask) != 0) continue;
            const Box& b = p.box;
            hits += b.min.x - 0.1f <= q.max.x && b.max.x + 0.1f >= q.min.x && b.min.y - 0.1f <= q.max.y &&
                    b.max.y + 0.1f >= q.min.y && b.min.z - 0.1f <= q.max.z && b.max.z + 0.1f >= q.min.z;
        }
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_BareBoxLoop)->Arg(500);

}  // namespace
