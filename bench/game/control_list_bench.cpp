// The control list's sort and the guards' drawn test.
//
// Targets: gathering and sorting 20, 200 and 2000 entries within 1, 8 and
// 100 us; the five-line drawn test of a hidden guard within 5.5x one sight
// line of the same world in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/ai/control_list.hpp"
#include "game/ai/view.hpp"
#include "support/game/guard_kit.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

// A level's mix: a tenth spawned guards, placed objects with few distinct
// placement numbers per kind, so ties are common.
std::vector<ControlEntry> mixed_list(std::int64_t n) {
    std::vector<ControlEntry> list;
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    for (std::int64_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        const auto kind = static_cast<std::uint8_t>(x % 8);
        const std::uint64_t key =
            kind == 0 && x % 10 == 0 ? guard_control_key(static_cast<std::uint32_t>(x >> 40) | 1, 0) : x % 97;
        list.push_back({key, kind, static_cast<std::uint64_t>(i)});
    }
    return list;
}

void BM_SortControlList(benchmark::State& state) {
    const std::vector<ControlEntry> gathered = mixed_list(state.range(0));
    std::vector<ControlEntry> list;
    for (auto _ : state) {
        list = gathered;
        sort_control_list(list);
        benchmark::DoNotOptimize(list.data());
    }
}
BENCHMARK(BM_SortControlList)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

const gw::world::World& walled() {
    static const std::unique_ptr<gw::world::World> world = gw::test::walled_world();
    return *world;
}

constexpr Vec3 EYE{0.0f, 1.6f, 0.0f}, LOOK{0.0f, -0.1f, 1.0f};
constexpr Vec3 HIDDEN{1.0f, 0.0f, 14.0f}, HIDDEN_HEAD{1.0f, 0.6f, 14.0f};

void BM_DrawnTestHiddenGuard(benchmark::State& state) {
    const gw::world::World& world = walled();
    for (auto _ : state) benchmark::DoNotOptimize(drone_drawn_test(EYE, LOOK, world, HIDDEN, HIDDEN_HEAD));
}
BENCHMARK(BM_DrawnTestHiddenGuard);

void BM_OneSightLine(benchmark::State& state) {
    const gw::world::World& world = walled();
    for (auto _ : state) benchmark::DoNotOptimize(world.segment_blocked(EYE, HIDDEN, true, true));
}
BENCHMARK(BM_OneSightLine);

}  // namespace
