// The guards' feet step, moves, sight gate and target scan against the same
// collision world's single queries in the same run.
//
// Targets: `feet_and_ground` within 1.3x one walk step plus one feet ray;
// a clear `move_with_slide` within 1.2x two segment tests; the drawn test of
// a guard whose head is visible within 1.2x one sight line; `drone_in_view`
// within 60 ns (both also measured as the tick makes them, with the frustum
// formed once per tick); the target scan of 128 attackers against 128 guards out of
// range within 2 ns per pair.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <vector>

#include "game/ai/body/feet.hpp"
#include "game/ai/guard_targets.hpp"
#include "game/ai/senses/sight.hpp"
#include "game/ai/senses/view.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

struct Flat {
    std::unique_ptr<gw::world::World> world = gw::test::flat_world();
    CollisionGuardWorld queries{*world};
};

Flat& flat() {
    static Flat f;
    return f;
}

Drone standing() {
    Drone g;
    g.in_play = 1;
    g.feet_on = 1;
    g.foot_height = 0.6f;
    g.pos = {1.0f, 0.6f, 2.0f};
    return g;
}

void BM_FeetAndGround(benchmark::State& state) {
    const Flat& f = flat();
    Drone g = standing();
    for (auto _ : state) {
        g.pos = {1.0f, 0.6f, 2.0f};
        feet_and_ground(g, f.queries);
        benchmark::DoNotOptimize(g.pos);
    }
}
BENCHMARK(BM_FeetAndGround);

void BM_WalkStepAndRay(benchmark::State& state) {
    const Flat& f = flat();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.queries.walk_step({1.0f, 1.0f, 2.0f}, {1.0f, 0.4f, 2.0f}, 0.4f));
        benchmark::DoNotOptimize(f.queries.cast_ray({1.0f, 0.6f, 2.0f}, {1.0f, -0.6f, 2.0f}, true, false, false));
    }
}
BENCHMARK(BM_WalkStepAndRay);

void BM_MoveWithSlideClear(benchmark::State& state) {
    const Flat& f = flat();
    Drone g = standing();
    const StepContext ctx{f.queries, nullptr, 0x7000014};
    for (auto _ : state) {
        g.pos = {1.0f, 0.6f, 2.0f};
        move_with_slide(g, ctx, 0.05f, 0.02f);
        benchmark::DoNotOptimize(g.pos);
    }
}
BENCHMARK(BM_MoveWithSlideClear);

void BM_TwoSegmentTests(benchmark::State& state) {
    const Flat& f = flat();
    for (auto _ : state) {
        benchmark::DoNotOptimize(f.queries.segment_clear({1.0f, 0.6f, 2.0f}, {1.45f, 0.6f, 2.42f}, 12));
        benchmark::DoNotOptimize(f.queries.segment_clear({1.0f, 1.1f, 2.0f}, {1.45f, 1.1f, 2.42f}, 12));
    }
}
BENCHMARK(BM_TwoSegmentTests);

PlayerView viewer() {
    PlayerView v;
    v.eye = {0.0f, 1.6f, 0.0f};
    v.look = {0.0f, -0.1f, 1.0f};
    return v;
}

void BM_DrawnTestHeadVisible(benchmark::State& state) {
    const Flat& f = flat();
    const PlayerView v = viewer();
    for (auto _ : state)
        benchmark::DoNotOptimize(drone_drawn_test(v, f.queries, {0.5f, 0.6f, 10.0f}, {0.5f, 1.2f, 10.0f}));
}
BENCHMARK(BM_DrawnTestHeadVisible);

// As the tick runs the gate: the frustum is formed once per tick (with the
// control list) and every guard's test reads it, so the figure per guard is
// this one; the test above forms the frustum on every call.
void BM_DrawnTestHeadVisibleFrustumOnce(benchmark::State& state) {
    const Flat& f = flat();
    const PlayerView v = viewer();
    const std::optional<ViewFrustum> frustum = ViewFrustum::from_look(v.eye, v.look);
    const auto blocked = [&](const Vec3& a, const Vec3& b) { return f.queries.ray_query_d(a, b, true, true); };
    for (auto _ : state)
        benchmark::DoNotOptimize(drone_drawn_test(frustum, blocked, {0.5f, 0.6f, 10.0f}, {0.5f, 1.2f, 10.0f}));
}
BENCHMARK(BM_DrawnTestHeadVisibleFrustumOnce);

void BM_OneSightLine(benchmark::State& state) {
    const Flat& f = flat();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.queries.ray_query_d({0.0f, 1.6f, 0.0f}, {0.5f, 1.2f, 10.0f}, true, true));
}
BENCHMARK(BM_OneSightLine);

void BM_DroneInView(benchmark::State& state) {
    const PlayerView v = viewer();
    Vec3 p{0.5f, 0.6f, 10.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(drone_in_view(v, p));
    }
}
BENCHMARK(BM_DroneInView);

// The in-view test as the tick's gate makes it: the frustum formed once per tick.
void BM_DroneInViewFrustumOnce(benchmark::State& state) {
    const PlayerView v = viewer();
    const std::optional<ViewFrustum> frustum = ViewFrustum::from_look(v.eye, v.look);
    Vec3 p{0.5f, 0.6f, 10.0f};
    for (auto _ : state) {
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(frustum && frustum->contains(p));
    }
}
BENCHMARK(BM_DroneInViewFrustumOnce);

// 128 attackers of team 2 and 128 team-1 guards, all beyond everyone's range.
void BM_PickGuardTargetsOutOfRange(benchmark::State& state) {
    std::vector<Drone> gs;
    for (int i = 0; i < 256; ++i) {
        Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.health = 1.0f;
        g.team = i < 128 ? 2 : 1;
        g.pos = {static_cast<float>(i) * 900.0f, 0.0f, 0.0f};
        gs.push_back(g);
    }
    std::uint16_t rays = 0;
    for (auto _ : state) benchmark::DoNotOptimize(pick_guard_targets(gs, rays, GuardWorld::neutral()));
    state.counters["ns_per_pair"] =
        benchmark::Counter(128.0 * 256.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PickGuardTargetsOutOfRange);

}  // namespace
