// The projectile pass against the world's own segment queries: 200 pellets of
// one tick should cost no more than four world queries of the same length per
// pellet (the flight query, the sweeps and the penetration loop).
#include <benchmark/benchmark.h>

#include <memory>

#include "formats/exe/weapon.hpp"
#include "game/shots/projectile_pass.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace {

using namespace gw;

// A floor with two walls across the pellets' +z path, at z = 1.5 and z = 3. A step of 2 units from
// z = 0 reaches the first, which alone is given CLASS_16, and stops short of the second.
std::unique_ptr<world::World> pane_room() {
    test::LevelFixture f;
    f.add_part(1, "main");
    test::Triangles tris = test::quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    test::append(tris, test::thin_wall({-20.0f, 0.0f, 1.5f}, 40.0f, 4.0f, 0.0f, test::material::CLASS_16));
    test::append(tris, test::thin_wall({-20.0f, 0.0f, 3.0f}, 40.0f, 4.0f, 0.0f));
    f.add_placed(0, f.add_object(0, test::MapObject{"ROOM", 1, 0, tris}), 0x8001, test::identity_transform());
    return std::move(*world::World::build(f.level(), f.instances(), std::nullopt));
}

// Pellets stand 20 to a row, with rows 0.1 apart in height. Pellet 47 starts at x = 7 - 10 = -3
// and y = 1 + 2 * 0.1 = 1.2.
ai::Shot pellet(int i) {
    ai::Shot s;
    s.pos = {static_cast<float>(i % 20) - 10.0f, 1.0f + static_cast<float>(i / 20) * 0.1f, 0.0f};
    s.dir = {0.0f, 0.0f, 1.0f};
    s.speed = 2.0f;
    s.range = 50.0f;
    s.weapon = 1;
    s.flight = 1;
    s.world_flag = 1;
    return s;
}

void BM_ProjectilePass200Pellets(benchmark::State& state) {
    auto level = test::empty_level_refs();
    const auto w = pane_room();
    const WeaponTable weapons = test::weapon_table(4, {{1, {.id_lo = 1, .id_hi = 1, .damage = 2.0f}}});
    std::array<ai::SurfaceRow, 64> surfaces{};
    // The refs hold plain pointers to these locals, which must outlive every use of args.
    level->refs.world = w.get();
    level->refs.weapons = &weapons;
    level->refs.surfaces = &surfaces;
    level->view.body_pos = {50, 0, 50};
    const ai::TickArgs args{level->refs, level->view, nullptr};
    for (auto _ : state) {
        // Each iteration starts from 200 newly made shots. Filling the list is not timed, but d is
        // destroyed after timing resumes, so freeing it is.
        state.PauseTiming();
        ai::Drones d;
        for (int i = 0; i < 200; ++i) d.shots.push_back(pellet(i));
        state.ResumeTiming();
        ai::projectile_pass(d, args);
        benchmark::DoNotOptimize(d.shots.data());
    }
}
BENCHMARK(BM_ProjectilePass200Pellets);

void BM_WorldSegmentQueries800(benchmark::State& state) {
    const auto w = pane_room();
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            const ai::Shot s = pellet(i);
            // The 2 matches the pellet's speed, so the queries are as long as one step of its
            // flight.
            const Vec3 end = world::add(s.pos, Vec3{0.0f, 0.0f, 2.0f});
            for (int k = 0; k < 4; ++k) benchmark::DoNotOptimize(w->segment_sweep(s.pos, end, false, false));
        }
    }
}
BENCHMARK(BM_WorldSegmentQueries800);

}  // namespace
