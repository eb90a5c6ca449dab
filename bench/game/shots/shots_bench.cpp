// The other shooters' hot steps.
//
// Targets: `shot_step` with 16 guards and 8 breakables within 2 us, and
// within 2x of its world query alone in the same run (the fair form of that
// yardstick, BM_ShotStepBareTargets, adds the bare tests of the same targets); `turret_step` of an
// active turret with 8 targets within 300 ns; `mp_effect_shot` of 16 pellets
// within 2x of sixteen `apply_random_spread` calls in the same run; the guard
// firing step's bullets from `build_shot_bullets` within 1.05x of the guards'
// former projectile maker on the same inputs in the same run.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/objects/guard_scans.hpp"
#include "game/shots/mp_shots.hpp"
#include "game/shots/segment_primitives.hpp"
#include "game/shots/shots.hpp"
#include "game/tick/tick.hpp"
#include "game/shots/turrets.hpp"
#include "game/world/world.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/shots/frozen_guard_shots.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

struct ShotLevel {
    std::unique_ptr<gw::world::World> world = gw::test::walled_world(40.0f);
    std::vector<gw::objects::Drone> guards;
    std::vector<gw::objects::Breakable> breakables;
    std::vector<BreakableCrossing> crossings;

    ShotLevel() {
        for (int i = 0; i < 16; ++i) {
            gw::objects::Drone g;
            g.in_play = 1;
            g.awake = 1;
            g.pos = {static_cast<float>(i) * 2.0f, 0.0f, 3.0f + static_cast<float>(i % 3)};
            guards.push_back(g);
        }
        for (int i = 0; i < 8; ++i) {
            gw::objects::Breakable b;
            const float x = static_cast<float>(i) * 4.0f + 1.0f;
            b.box_min = {x, 0.0f, -3.0f};
            b.box_max = {x + 0.5f, 0.5f, -2.5f};
            breakables.push_back(b);
        }
    }
};

// A guard body as a sphere of radius 0.4 around its position raised by 1 m.
GuardClearance sphere_clearance(const gw::objects::Drone& g, const Vec3& s, const Vec3& e) {
    const Vec3 seg{e.x - s.x, e.y - s.y, e.z - s.z};
    const std::optional<float> t = segment_sphere(s, seg, {g.pos.x, g.pos.y + 1.0f, g.pos.z}, 0.4f);
    return t ? GuardClearance{true, 2, *t} : GuardClearance{};
}

// The same body as the tick's guard search calls it: directly.
GuardClearance inline_sphere_clearance(const gw::objects::Drone& g, const Vec3& s, const Vec3& e) {
    const Vec3 seg{e.x - s.x, e.y - s.y, e.z - s.z};
    const std::optional<float> t = inline_tests::segment_sphere(s, seg, {g.pos.x, g.pos.y + 1.0f, g.pos.z}, 0.4f);
    return t ? GuardClearance{true, 2, *t} : GuardClearance{};
}

Shot bench_shot() {
    Shot s;
    s.pos = {0.0f, 1.0f, 0.0f};
    s.dir = {0.6f, 0.0f, 0.8f};
    s.speed = 8.0f;
    s.range = 1e9f;
    s.flight = 1;
    return s;
}

// Steps the bench shot with `set_a` as its guard test and the breakables' test.
void run_shot_steps(benchmark::State& state, ShotLevel& level, const ShotGuardTest& set_a) {
    const ShotBreakableTest set_b = [&](const Vec3& s, const Vec3& e, float limit) {
        level.crossings.clear();
        return shot_breakables(0, level.breakables, 0, 0, level.world.get(), level.crossings, s, e, limit);
    };
    gw::Rng rng;
    const PlayerCylinder player{100.0f, 100.0f, 0.0f, 1.8f, 0.25f};
    for (auto _ : state) {
        Shot s = bench_shot();
        benchmark::DoNotOptimize(shot_step(s, level.world.get(), player, {0, 1, 0}, rng, set_a, set_b));
    }
}

void BM_ShotStep(benchmark::State& state) {
    ShotLevel level;
    const SegmentClearanceFn clearance = sphere_clearance;
    run_shot_steps(state, level, [&](const Vec3& s, const Vec3& e) {
        NearestGuard g;
        shot_nearest_guard(1, level.guards, ~std::uint64_t{0}, clearance, s, e, g);
        return g;
    });
}
BENCHMARK(BM_ShotStep);

// The same step with the guard test as the tick makes it: one function for
// the shot's guard search, then a direct call per guard. The benchmark above
// wraps each guard's test in a function of its own as well, a cost the
// tick's pass does not have.
void BM_ShotStepDirectGuardTests(benchmark::State& state) {
    ShotLevel level;
    run_shot_steps(state, level, [&](const Vec3& s, const Vec3& e) {
        NearestGuard g;
        shot_nearest_guard_with(1, level.guards, ~std::uint64_t{0}, inline_sphere_clearance, s, e, g);
        return g;
    });
}
BENCHMARK(BM_ShotStepDirectGuardTests);

// A fair yardstick: the world query below costs little in this open room,
// while every step must also test the player's cylinder, 16 guards and 8
// breakables. This is that least work laid out beforehand: the world query
// plus the bare cylinder, sphere and box tests of the same targets.
void BM_ShotStepBareTargets(benchmark::State& state) {
    ShotLevel level;
    const Shot s = bench_shot();
    const Vec3 end{s.pos.x + s.dir.x * s.speed, s.pos.y, s.pos.z + s.dir.z * s.speed};
    const Vec3 seg{end.x - s.pos.x, end.y - s.pos.y, end.z - s.pos.z};
    const PlayerCylinder player{100.0f, 100.0f, 0.0f, 1.8f, 0.25f};
    std::vector<Vec3> centres;
    for (const gw::objects::Drone& g : level.guards) centres.push_back({g.pos.x, g.pos.y + 1.0f, g.pos.z});
    for (auto _ : state) {
        benchmark::DoNotOptimize(level.world->cast_ray(s.pos, end, true, false, false));
        benchmark::DoNotOptimize(shot_cylinder_hit(s.pos, end, player));
        for (const Vec3& c : centres) benchmark::DoNotOptimize(inline_tests::segment_sphere(s.pos, seg, c, 0.4f));
        for (const gw::objects::Breakable& b : level.breakables)
            benchmark::DoNotOptimize(inline_tests::segment_box(s.pos, end, b.box_min, b.box_max));
    }
}
BENCHMARK(BM_ShotStepBareTargets);

void BM_ShotStepWorldQueryAlone(benchmark::State& state) {
    ShotLevel level;
    const Shot s = bench_shot();
    const Vec3 end{s.pos.x + s.dir.x * s.speed, s.pos.y, s.pos.z + s.dir.z * s.speed};
    for (auto _ : state) benchmark::DoNotOptimize(level.world->cast_ray(s.pos, end, true, false, false));
}
BENCHMARK(BM_ShotStepWorldQueryAlone);

void BM_TurretStepActive(benchmark::State& state) {
    std::vector<TurretTarget> targets;
    for (int i = 0; i < 8; ++i)
        targets.push_back({static_cast<std::uint32_t>(i + 1),
                           {10.0f + static_cast<float>(i), 1.0f, static_cast<float>(i) - 4.0f},
                           1});
    Turret t;
    t.base_x = 1.0f;
    t.health = 1e30f;
    t.ammo = -1;  // never runs out
    t.state = 4;
    t.spins = 1;
    t.muzzle_dist = 1.0f;
    gw::Rng rng;
    std::vector<TurretEvent> events;
    events.reserve(16);
    std::uint32_t tick = 0;
    for (auto _ : state) {
        events.clear();
        turret_step(t, {nullptr, targets, {}, 2, 0, ++tick, 0}, rng, events);
        benchmark::DoNotOptimize(events.data());
    }
}
BENCHMARK(BM_TurretStepActive);

gw::WeaponTable pellet_weapons() {
    gw::WeaponTable t;
    t.weapons.resize(2);
    gw::WeaponRecord& r = t.weapons[1];
    r[2] = 3;
    r[0x18] = 16;
    const std::uint32_t spread = std::bit_cast<std::uint32_t>(3.0f);
    for (int i = 0; i < 4; ++i) r[0x24 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(spread >> (8 * i));
    return t;
}

void BM_MpEffectShot16(benchmark::State& state) {
    const gw::WeaponTable weapons = pellet_weapons();
    Drones d;
    d.player_bullets.reserve(16);
    gw::Rng rng;
    for (auto _ : state) {
        d.player_bullets.clear();
        mp_effect_shot(d, {&weapons, {}, std::nullopt}, {0, 1, 0}, {0.3f, 0.1f, 0.9f}, 1, rng);
        benchmark::DoNotOptimize(d.player_bullets.data());
    }
}
BENCHMARK(BM_MpEffectShot16);

void BM_SixteenSpreadsNarrow(benchmark::State& state) {
    gw::Rng rng;
    for (auto _ : state)
        for (int k = 0; k < 16; ++k) benchmark::DoNotOptimize(gw::apply_random_spread({0.3f, 0.1f, 0.9f}, 3.0f, rng));
}
BENCHMARK(BM_SixteenSpreadsNarrow);

// A guard's 8-pellet weapon with a spread, fired as the firing step fires it:
// from the muzzle towards the aim point, the guard's spread factor 1.5.
struct GuardShotInputs {
    gw::WeaponTable weapons;
    Vec3 muzzle{0.0f, 1.4f, 0.5f};
    Vec3 dir{0.3f, 0.1f, 9.5f};
    float factor = 1.5f;
    std::uint16_t weapon = 5;
    std::uint64_t guard = 3;

    GuardShotInputs() {
        weapons.weapons.resize(8);
        gw::WeaponRecord& r = weapons.weapons[weapon];
        r[2] = 58;
        r[0x18] = 8;
        const auto put = [&r](std::size_t at, float v) {
            const std::uint32_t u = std::bit_cast<std::uint32_t>(v);
            for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
        };
        put(0x1C, 60.0f);
        put(0x20, 4.0f);
        put(0x24, 2.0f);
    }
};

// The step's projectiles with the one builder, into the step's list.
void BM_GuardFiringShotBuilder(benchmark::State& state) {
    const GuardShotInputs in;
    std::vector<Shot> made;
    made.reserve(8);
    gw::Rng rng;
    for (auto _ : state) {
        made.clear();
        const gw::objects::GuardShot shot{in.dir,
                                          in.muzzle,
                                          in.weapon,
                                          gw::objects::guard_shot_spread(in.weapons, in.weapon, in.factor),
                                          in.guard,
                                          0,
                                          static_cast<std::uint8_t>(in.weapons.pellet_count(in.weapon))};
        gw::objects::build_shot_bullets(shot, in.weapons, rng, made);
        benchmark::DoNotOptimize(made.data());
    }
}
BENCHMARK(BM_GuardFiringShotBuilder);

// The same inputs through the former maker, as the step used it.
void BM_GuardFiringShotFrozenMaker(benchmark::State& state) {
    const GuardShotInputs in;
    std::vector<Shot> made;
    made.reserve(8);
    gw::Rng rng;
    for (auto _ : state) {
        made.clear();
        const gw::test::FrozenShotOrder order{in.muzzle, in.dir, in.factor, in.weapon,
                                              static_cast<std::int64_t>(in.guard)};
        for (const Shot& s : gw::test::frozen_make_shots(in.weapons, order, rng)) made.push_back(s);
        benchmark::DoNotOptimize(made.data());
    }
}
BENCHMARK(BM_GuardFiringShotFrozenMaker);

}  // namespace
