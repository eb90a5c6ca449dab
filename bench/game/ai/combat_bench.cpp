// The fighting guard's costs: the aim gate in standing fire on a level of
// about 10k triangles; the worst fire-move pick (every side try blocked)
// against the clearance tests it makes, timed alone; a hit with its reaction;
// a weapon drop; and the update message of 16 and 64 fighting guards.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "game/ai/combat.hpp"
#include "game/ai/damage.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/body/feet.hpp"
#include "game/ai/guard_world.hpp"
#include "game/world/world.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/ai/hit_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using namespace gw;
using ai::Drone;

constexpr float QUARTER_TURN = 1.5707964f;

// A corridor along x (walls at z = 4 and z = 6, so a guard facing +x at z = 5
// can step neither way) on a floor, and a field of 9,800 floor triangles
// elsewhere: 10,008 triangles.
std::unique_ptr<world::World> corridor_world() {
    test::LevelFixture f;
    f.add_part(1, "main");
    test::Triangles t = test::floor_grid({-20, 0, -20}, 10, 10, 4);
    test::append(t, test::thin_wall({-20, 0, 4}, 40, 3, 0));
    test::append(t, test::thin_wall({-20, 0, 6}, 40, 3, 0));
    test::append(t, test::floor_grid({100, 0, 100}, 70, 70, 1));
    const auto o = f.add_object(0, {"corridor", 1, 0, t});
    f.add_placed(0, o, 0x8001, test::identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    return built ? std::move(*built) : nullptr;
}

struct Fight {
    test::HitLevel lv;
    std::unique_ptr<world::World> world = corridor_world();
    test::FakeNav nav;
    Drone g = test::hit_guard(0x68);

    Fight() {
        lv.anims = test::anim_tables(119, {4, 5, 0x0A, 12, 13, 41, 42, 83, 90, 91, 0x49});
        lv.refs.world = world.get();
        lv.refs.setup = &nav;
        nav.remaining_override = 6.0f;
        g.pos = {0.0f, 1.0f, 5.0f};
        g.facing = QUARTER_TURN;
        g.view_on = 1;
        g.seen = 1;
        g.attack_range = 30.0f;
        g.dist_to_player = 10.0f;
        g.clip = 10;
        g.anim_kind = 2;
        g.anim_state = 0x0A;
        g.player_armed = 1;
        g.aimed_at = 1;
        for (const std::uint32_t p : {17u, 19u, 46u, 65u, 66u}) test::set_property(g, p);
    }
};

void BM_AimGateStandingFire(benchmark::State& state) {
    Fight f;
    Rng rng = Rng::for_level(1);
    for (auto _ : state) {
        Drone g = f.g;
        benchmark::DoNotOptimize(ai::drone_aim_gate(g, f.lv.refs, rng, 1000, 0x68));
    }
}
BENCHMARK(BM_AimGateStandingFire)->Unit(benchmark::kMicrosecond);

// Armed and under fire, with every side blocked: the pick tries options 1 to
// 4 on both sides (eight clearance tests) before its stance draw.
void BM_PickFireMoveWorst(benchmark::State& state) {
    Fight f;
    // A level seed whose second draw starts the list at option 1.
    Rng rng = Rng::for_level(1);
    for (std::uint32_t seed = 1;; ++seed) {
        rng = Rng::for_level(seed);
        Rng probe = rng;
        probe.step();
        probe.step();
        if ((probe.b & 0xFFFFu) < 0x4000u) break;
    }
    for (auto _ : state) {
        Rng r = rng;  // the same draws every time
        Drone g = f.g;
        benchmark::DoNotOptimize(ai::drone_pick_fire_move(g, f.lv.refs, r));
    }
}

// The same eight clearance tests alone.
void BM_PickFireMoveQueries(benchmark::State& state) {
    Fight f;
    const ai::CollisionGuardWorld cw(*f.world);
    const ai::StepContext ctx{cw, f.lv.refs.nav, f.lv.refs.level_id};
    const float c = console_cos(f.g.facing), s = console_sin(f.g.facing);
    for (auto _ : state) {
        bool any = false;
        for (const float d : {3.6f, -3.6f, 1.8f, -1.8f, 5.2f, -5.2f, 1.8f, -1.8f})
            any = ai::step_clear(f.g, ctx, c * d, -s * d) || any;
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_PickFireMoveWorst)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PickFireMoveQueries)->Unit(benchmark::kMicrosecond);

void BM_ApplyHitAndReact(benchmark::State& state) {
    test::HitLevel lv;
    Rng rng = Rng::for_level(1);
    Drone base = test::hit_guard(0x56);
    base.health = 1.0e6f;
    base.max_health = 1.0e6f;
    std::uint32_t now = 0;
    for (auto _ : state) {
        Drone g = base;
        test::give_hit(g, 10.0f, 10, 20);
        ai::apply_hit(g, lv.refs, rng, now);
        test::give_hit(g, 10.0f, 2, 20);
        benchmark::DoNotOptimize(ai::hit_react(g, lv.refs, rng, now, 0x56, 1));
        now += 200;  // past the reaction stamps
    }
}
BENCHMARK(BM_ApplyHitAndReact);

// The set-up of each pass above alone: the copy of the guard (most of the
// pass's time) and the two hits handed to it. The hit and its reaction cost
// the pass less this.
void BM_ApplyHitSetUpOnly(benchmark::State& state) {
    Drone base = test::hit_guard(0x56);
    base.health = 1.0e6f;
    base.max_health = 1.0e6f;
    for (auto _ : state) {
        Drone g = base;
        test::give_hit(g, 10.0f, 10, 20);
        benchmark::DoNotOptimize(&g);
        test::give_hit(g, 10.0f, 2, 20);
        benchmark::DoNotOptimize(&g);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ApplyHitSetUpOnly);

void BM_DropWeapon(benchmark::State& state) {
    test::HitLevel lv;
    lv.weapons = test::weapon_rows({{41, 0x303, 6, 12, 41, 0}});
    lv.models[0x303] = ai::ItemModel{0x303, 0.0f, 0, 0.0f};
    Rng rng = Rng::for_level(1);
    Drone base = test::hit_guard(0x44);
    base.held_weapon = 41;
    for (auto _ : state) {
        Drone g = base;
        ai::drop_weapon(g, lv.refs, rng);
        benchmark::DoNotOptimize(g.drops.data());
    }
}
BENCHMARK(BM_DropWeapon);

// The update message of N guards in the crouch gate, spread along the corridor.
void BM_FightingUpdate(benchmark::State& state) {
    Fight f;
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<Drone> guards;
    for (std::size_t i = 0; i < n; ++i) {
        Drone g = f.g;
        g.id = i;
        g.state = 0x70;
        g.pos.x = -16.0f + 0.5f * static_cast<float>(i);
        guards.push_back(g);
    }
    Rng rng = Rng::for_level(1);
    std::uint32_t now = 1000;
    for (auto _ : state) {
        for (Drone& g : guards) {
            g.last_move_pick = 0;
            g.anim_request.reset();
            g.state_request.reset();
            benchmark::DoNotOptimize(ai::drone_aim_gate(g, f.lv.refs, rng, now, 0x70));
        }
        ++now;
    }
    state.counters["guards"] = static_cast<double>(n);
}
BENCHMARK(BM_FightingUpdate)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
