// The control list's sort and the guards' drawn test.
//
// Targets: gathering and sorting 20, 200 and 2000 entries within 1, 8 and
// 100 us; the five-line drawn test of a hidden guard within 5.5x one sight
// line of the same world in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/tick/control_list.hpp"
#include "game/tick/tick_passes.hpp"
#include "game/ai/senses/view.hpp"
#include "support/game/ai/guard_worlds.hpp"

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

// The tick's whole step: gathering from the guard and object lists, then the sort.
void BM_GatherAndSortControlList(benchmark::State& state) {
    Drones d;
    const std::vector<ControlEntry> mix = mixed_list(state.range(0));
    for (const ControlEntry& e : mix) {
        if (e.kind < 4) {
            gw::objects::Drone g;
            g.in_play = 1;
            g.control_key = e.key;
            g.spawn_order = e.key > 0xFFFFFFFFu ? static_cast<std::uint32_t>(~e.key) : 0;
            d.guards.push_back(g);
        } else {
            gw::objects::Door door;
            door.placement = e.key;
            d.doors.doors.push_back(door);
        }
    }
    const TickRefs refs;
    const PlayerView view;
    const TickArgs args{refs, view, nullptr};
    for (auto _ : state) {
        build_control_list(d, args);
        benchmark::DoNotOptimize(d.control_list.data());
    }
}
BENCHMARK(BM_GatherAndSortControlList)->Arg(20)->Arg(200)->Arg(2000)->Unit(benchmark::kMicrosecond);

const gw::world::World& walled() {
    static const std::unique_ptr<gw::world::World> world = gw::test::walled_world();
    return *world;
}

constexpr Vec3 EYE{0.0f, 1.6f, 0.0f}, LOOK{0.0f, -0.1f, 1.0f};
constexpr Vec3 HIDDEN{1.0f, 0.0f, 14.0f}, HIDDEN_HEAD{1.0f, 0.6f, 14.0f};

// As the gate runs it: the frustum is formed once per tick.
void BM_DrawnTestHiddenGuard(benchmark::State& state) {
    const gw::world::World& world = walled();
    const std::optional<ViewFrustum> frustum = ViewFrustum::from_look(EYE, LOOK);
    const auto blocked = [&](const Vec3& a, const Vec3& b) { return world.segment_blocked(a, b, true, true); };
    for (auto _ : state) benchmark::DoNotOptimize(drone_drawn_test(frustum, blocked, HIDDEN, HIDDEN_HEAD));
}
BENCHMARK(BM_DrawnTestHiddenGuard);

void BM_OneSightLineWalled(benchmark::State& state) {
    const gw::world::World& world = walled();
    for (auto _ : state) benchmark::DoNotOptimize(world.segment_blocked(EYE, HIDDEN, true, true));
}
BENCHMARK(BM_OneSightLineWalled);

}  // namespace
