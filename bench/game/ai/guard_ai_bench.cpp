// The guard body's animation request through its longest chain, one update of
// the watching state, and the wall clearance of a straight move against a
// double-precision crossing loop over the same walls.
#include <benchmark/benchmark.h>

#include <random>

#include "game/ai/body/anim_request.hpp"
#include "game/ai/senses/perception.hpp"
#include "game/ai/route.hpp"
#include "support/game/ai/guard_kit.hpp"

namespace {

using namespace gw;

void BM_RequestAnimBlendEightCandidates(benchmark::State& state) {
    test::AnimTablesBuilder b;
    // Seven animations without a resource for the guard, then the eighth that plays.
    for (std::uint16_t a = 1; a < 8; ++a) b.anim(a, {.state = 2, .next = static_cast<std::uint16_t>(a + 1)}, {});
    b.anim(8, {.state = 2}, {{0, 3}});
    const DroneAnimTables tables = b.build();
    ai::TickRefs refs;
    refs.anim_tables = &tables;
    objects::Drone g;
    g.drawn = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ai::request_anim_blend(g, refs, 1, 6));
        g.blend_layers.clear();
    }
}
BENCHMARK(BM_RequestAnimBlendEightCandidates);

void BM_WatchStateUpdate(benchmark::State& state) {
    const DroneTypes types = test::plain_property_types();
    const DroneAnimTables tables = test::AnimTablesBuilder{}.build();
    ai::TickRefs refs;
    refs.drone_types = &types;
    refs.anim_tables = &tables;
    Rng rng = Rng::for_level(0);
    objects::Drone g;
    g.state = 0x31;
    g.idle_mode = 1;
    g.idle_applied = 1;
    test::set_property(g, 60);
    for (auto _ : state) benchmark::DoNotOptimize(ai::drone_state_watch(g, refs, rng, 10, 0x31, ai::DroneMsg::Update));
}
BENCHMARK(BM_WatchStateUpdate);

ai::NavGraph random_walls(std::size_t n) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> p(-50.0f, 50.0f), h(0.0f, 3.0f);
    ai::NavGraph g;
    g.has_walls = true;
    for (std::size_t i = 0; i < n; ++i) {
        const float x = p(gen), z = p(gen);
        // Short walls far from the move, so every wall is tested and none blocks.
        nav::NavWall w;
        w.a = {x, 0, z + 200.0f};
        w.b = {x + 1.0f, 0, z + 201.0f};
        w.headroom_a = h(gen);
        w.headroom_b = h(gen);
        g.walls.push_back(w);
    }
    return g;
}

void BM_NavLinkClear256(benchmark::State& state) {
    const ai::NavGraph g = random_walls(256);
    const bool end_check = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(nav::nav_link_clear(g, {-40, 0, -40}, {40, 0, 40}, end_check, false));
}
BENCHMARK(BM_NavLinkClear256)->Arg(0)->Arg(1);

// The yardstick: the same crossing test in double precision, without the end check.
void BM_DoubleCrossing256(benchmark::State& state) {
    const ai::NavGraph g = random_walls(256);
    const double fx = -40, fy = 0, fz = -40, dx = 80, dy = 0, dz = 80;
    for (auto _ : state) {
        int crossed = 0;
        for (const ai::NavWall& w : g.walls) {
            const double ex = double{w.b.x} - w.a.x, ez = double{w.b.z} - w.a.z;
            const double den = dx * ez - dz * ex;
            if (std::fabs(den) < 1e-12) continue;
            const double ax = w.a.x - fx, az = w.a.z - fz;
            const double t = (ax * ez - az * ex) / den, u = (ax * dz - az * dx) / den;
            const double y = fy + dy * t, base = w.a.y + (double{w.b.y} - w.a.y) * u;
            crossed += t >= 0 && t <= 1 && u >= 0 && u <= 1 && y >= base - 2.4 &&
                       y <= base + w.headroom_a + (w.headroom_b - w.headroom_a) * u;
        }
        benchmark::DoNotOptimize(crossed);
    }
}
BENCHMARK(BM_DoubleCrossing256);

}  // namespace
