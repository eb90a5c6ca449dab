// One blast over a busy level, and the pick-up pass over many pick-ups.
//
// Targets: `drones_blast_pass` with 256 guards, 64 breakables, 64 props, 4
// helicopters of 9 spheres, 32 rigid bodies and 64 items within 60 us, and
// 256 guards within 4.5x of 64 guards in the same run. The pick-up pass over
// 200 pick-ups with 10 in reach within 1.5x of ten line tests from the same
// points in the same run, and within 1.5x of those tests plus the spin step
// of every pick-up (the fair yardstick: see there).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/shots/blasts.hpp"
#include "game/tick/pickup_pass.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

struct BlastLevel {
    std::unique_ptr<gw::test::TickLevel> level = gw::test::empty_level_refs();
    gw::WeaponTable table;
    Drones d;

    explicit BlastLevel(std::int64_t guards) {
        level->refs.weapons = &table;
        // Everything within 12 m of the blast at the origin, so every target is reached.
        for (std::int64_t i = 0; i < guards; ++i) {
            Drone g =
                gw::test::guard_at({static_cast<float>(i % 16) - 8.0f, 0.0f, static_cast<float>(i / 16) * 0.5f - 4.0f});
            g.body_radius = 0.4f;
            d.guards.push_back(g);
        }
        for (int i = 0; i < 64; ++i) {
            const float x = static_cast<float>(i % 8) - 4.0f, z = static_cast<float>(i / 8) - 4.0f;
            gw::objects::Breakable b;
            b.box_min = {x, 0.0f, z};
            b.box_max = {x + 0.5f, 0.5f, z + 0.5f};
            b.health = 1e30f;  // never breaks, so every run repeats the same work
            d.breakables.items.push_back(b);
            gw::objects::Prop p;
            p.box = {{x, 1.0f, z}, {x + 0.5f, 1.5f, z + 0.5f}};
            d.props.props.push_back(p);
            d.items.push_back({{x, 0.2f, z}, 1e30f, 0, 0, 0, 0});
        }
        for (int h = 0; h < 4; ++h) {
            std::vector<BlastSphere> spheres;
            for (int s = 0; s < 9; ++s)
                spheres.push_back(
                    {static_cast<std::uint64_t>(s), {static_cast<float>(h), 3.0f, static_cast<float>(s)}, 1.0f});
            d.copter_spheres.push_back(spheres);
        }
        d.copters.resize(4);
        for (int i = 0; i < 32; ++i) {
            gw::world::RigidBody body;
            body.position = {static_cast<float>(i % 8) - 4.0f, 0.5f, static_cast<float>(i / 8) * 2.0f - 4.0f};
            body.radius = 0.3f;
            d.rigid_bodies.bodies.push_back(body);
        }
    }

    void blast() {
        drones_blast_pass(d, level->refs, {0.0f, 0.5f, 0.0f}, 12.0f, 5.0f, 1, 58, {0.0f, 1.5f, -20.0f}, 9, 0x6000052,
                          2.0f, 0);
        // What one blast appends, dropped so the lists do not grow over the run.
        d.blast_records.clear();
        d.blast_flashes.clear();
        d.nis_scripts.actors.clear();
        d.impact_effects.clear();
        d.player_hits.clear();
        d.player_damage_log.clear();
    }
};

void BM_BlastPass(benchmark::State& state) {
    BlastLevel level(state.range(0));
    level.blast();  // props go off on the first blast; later ones find them spent
    for (auto _ : state) level.blast();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BlastPass)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

struct PickupLevel {
    std::unique_ptr<gw::test::TickLevel> level = gw::test::empty_level_refs();
    gw::WeaponTable table;
    Drones d;
    std::vector<Vec3> near_points;

    PickupLevel() {
        level->refs.weapons = &table;
        level->view.body_pos = {0.0f, 0.0f, 0.0f};
        level->view.take_point = {0.0f, 1.5f, 0.0f};
        for (int i = 0; i < 200; ++i) {
            Pickup p;
            const bool near = i % 20 == 0;  // 10 in reach, spread over the list
            const float x = near ? 0.1f * static_cast<float>(i / 20) : 5.0f + static_cast<float>(i % 40);
            p.matrix = {{{1, 0, 0, 0},
                         {0, 1, 0, 0},
                         {0, 0, 1, 0},
                         {x, 0.0f, near ? 0.3f : static_cast<float>(i / 40) * 3.0f, 1}}};
            p.prev_position = p.position();
            p.hold_offset = {0.0f, 0.2f, 0.0f};
            p.hold_radius = 0.3f;
            p.kind = 5;  // a message: always given, no sound of its own
            p.respawn_units = PICKUP_STAYS;
            p.spinning = static_cast<std::uint8_t>(i % 2);
            p.pick_state = 1;
            if (near) near_points.push_back(p.hold_point());
            d.pickups.push_back(p);
        }
    }
};

void BM_PickupPassTenInReach(benchmark::State& state) {
    PickupLevel level;
    const TickArgs a{level.level->refs, level.level->view, nullptr};
    for (auto _ : state) {
        pickup_pass(level.d, a);
        level.d.pickup_takes.clear();
        benchmark::DoNotOptimize(level.d.pickups.data());
    }
}
BENCHMARK(BM_PickupPassTenInReach)->Unit(benchmark::kMicrosecond);

// The yardstick: the ten line tests the pass makes for the pick-ups in reach.
void BM_TenLineTests(benchmark::State& state) {
    PickupLevel level;
    const gw::world::World& world = *level.level->world;
    for (auto _ : state)
        for (const Vec3& p : level.near_points)
            benchmark::DoNotOptimize(world.line_of_sight(0, 0, level.level->view.take_point, p, false));
}
BENCHMARK(BM_TenLineTests)->Unit(benchmark::kMicrosecond);

// The fair yardstick: the same ten line tests plus the spin step of every
// pick-up. The pass must turn each spinning pick-up every tick (a hundred of
// them here, each three rows of console products and sums), work that the
// ten line tests alone leave out; this measures the pass's own overhead
// above what it cannot skip.
void BM_TenLineTestsAndSpins(benchmark::State& state) {
    PickupLevel level;
    const gw::world::World& world = *level.level->world;
    for (auto _ : state) {
        for (const Vec3& p : level.near_points)
            benchmark::DoNotOptimize(world.line_of_sight(0, 0, level.level->view.take_point, p, false));
        for (Pickup& p : level.d.pickups) p.spin();
        benchmark::DoNotOptimize(level.d.pickups.data());
    }
}
BENCHMARK(BM_TenLineTestsAndSpins)->Unit(benchmark::kMicrosecond);

}  // namespace
