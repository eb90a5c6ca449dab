// The gun case's hot paths.
//
// Targets: `gun_case_pass` with two cases and 64 guards within 30 us, and
// within 1.2x of its 130 target line tests alone in the same run;
// `gun_case_room_test` in a level of 100k triangles within 50 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/shots/gun_case_pass.hpp"
#include "game/tick/tick.hpp"
#include "game/player/gun_case.hpp"
#include "game/world/world.hpp"
#include "support/game/world/dense_floor.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

// The pass and its line-test yardstick both build this scene, so they work from the same
// positions. The turrets are kept in cases, apart from d.turrets, as a master copy that the pass
// never receives.
struct CaseScene {
    std::unique_ptr<gw::test::TickLevel> level = gw::test::empty_level_refs();
    Drones d;
    std::vector<Turret> cases;
    CaseScene() {
        // An 8 by 8 grid: i % 8 sets x from -10 to 11 in steps of 3, and i / 8, divided as
        // integers before the cast, sets z from 8 to 22 in steps of 2. Guard 13 stands at x 5, z
        // 10.
        for (int i = 0; i < 64; ++i)
            d.guards.push_back(gw::test::guard_at(
                {static_cast<float>(i % 8) * 3.0f - 10.0f, 0.0f, 8.0f + static_cast<float>(i / 8) * 2.0f}));
        for (const float x : {-2.0f, 2.0f}) {
            Turret t;
            t.placement_index = -1;
            t.gadget_mark = GADGET_CASE;
            t.pos = {x, 0.5f, 1.0f};
            t.base_z = 1.0f;
            t.state = 4;
            t.ammo = 200;
            t.health = 100.0f;
            t.muzzle_dist = 1.0f;
            cases.push_back(t);
        }
    }
};

void BM_GunCasePass(benchmark::State& state) {
    CaseScene s;
    const TickArgs args{s.level->refs, s.level->view, nullptr};
    for (auto _ : state) {
        // Both turrets are put back whole, ammunition, health and state included, so every pass
        // starts from the same values whatever the last one changed. This copy is timed with the
        // pass.
        s.d.turrets = s.cases;
        s.d.player_bullets.clear();
        ++s.d.frame;
        gun_case_pass(s.d, args);
        benchmark::DoNotOptimize(s.d.turrets.data());
    }
}
BENCHMARK(BM_GunCasePass);

// The pass's 130 line tests (65 targets, two cases) alone.
void BM_GunCaseLineTests(benchmark::State& state) {
    CaseScene s;
    const gw::world::World& world = *s.level->world;
    for (auto _ : state) {
        int clear = 0;
        for (const Turret& t : s.cases) {
            // One test from the body position and 64 from the guards make 65 per case, 130 in all.
            // The sum uses each result, which keeps the calls from being dropped.
            clear += world.segment_clear(s.level->view.body_pos, t.pos, CASE_TARGET_FLAGS, {}, false) ? 1 : 0;
            for (const Drone& g : s.d.guards)
                clear += world.segment_clear(g.pos, t.pos, CASE_TARGET_FLAGS, {}, false) ? 1 : 0;
        }
        benchmark::DoNotOptimize(clear);
    }
}
BENCHMARK(BM_GunCaseLineTests);

void BM_GunCaseRoomTest(benchmark::State& state) {
    const std::unique_ptr<gw::world::World> world = gw::test::dense_floor_world();
    for (auto _ : state) {
        auto s = gw::script::gun_case_room_test(*world, {0.1f, 0.0f, 0.1f}, {0.0f, 0.0f, 1.0f});
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_GunCaseRoomTest);

}  // namespace
