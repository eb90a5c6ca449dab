// The tail's bullet traces, blasts and door pass.
//
// Targets: 64 bullets each passing 8 surfaces within 1.5x of the 512 World
// segment queries they make, in the same run; 32 blasts over 16, 64 and 256
// guards growing near-linearly with the guard count; the door pass with 64
// doors and 257 actors (the player and 256 guards) within 150 us.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game/shots/blast_pass.hpp"
#include "game/shots/bullet_traces.hpp"
#include "game/shots/bullets.hpp"
#include "game/tick/door_pass.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

// Both trace benchmarks share these counts. The walls stand at z 1 to 8, so with more than 9 of
// them the fixed 10 m paths below would no longer pass them all.
constexpr int SURFACES = 8;
constexpr int BULLETS = 64;

// Eight pass-through walls across the bullets' path, 1 m apart.
std::unique_ptr<gw::world::World> soft_walls() {
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    for (int i = 0; i < SURFACES; ++i) {
        // The walls start at x -20 and are 40 wide and 3 high, so they cover every bullet: those
        // fly at y 1 with x between -15.75 and 15.25.
        const gw::test::Triangles t = gw::test::thin_wall({-20, 0, 1.0f + static_cast<float>(i)}, 40, 3, 0,
                                                          gw::test::material::PASS_THROUGH | gw::test::material::STONE);
        f.add_placed(0, f.add_object(0, gw::test::MapObject{"WALL", i + 1, 0, t}), 0x8001,
                     gw::test::identity_transform());
    }
    auto built = gw::world::World::build(f.level(), f.instances(), std::nullopt);
    // A failed build must stop the run here, since the next line takes the world out of the result
    // without another test.
    if (!built) throw std::runtime_error(built.error().message());
    return std::move(*built);
}

// Overrides nothing, so the blast benchmark has a handler object to point the level at while the
// states keep the base class's behaviour.
class NoStateCode : public StateHandlers {};

// The level's refs hold plain pointers to this struct's own world and weapon table. Use the object
// where it was made: after a move, refs.weapons would still point into the old one.
struct TraceLevel {
    std::unique_ptr<gw::test::TickLevel> level = gw::test::empty_level_refs();
    std::unique_ptr<gw::world::World> world = soft_walls();
    gw::WeaponTable weapons = gw::test::weapon_table(4, {{1, {.damage = 1.0f}}});
    Drones d;
    TraceLevel() {
        level->refs.world = world.get();
        level->refs.weapons = &weapons;
    }
    // Spreads the bullets over 32 columns 1 m apart. Bullet 0 is at -15.75 and bullet 31 at 15.25;
    // bullet 32 starts again at -15.75, so each column carries two bullets.
    float x(int i) const { return static_cast<float>(i % 32) - 16.0f + 0.25f; }
    // Puts back the same 64 bullets before each pass, whatever the last trace did to them. Both
    // lists are cleared together because each hit record names its bullet by its index in
    // player_bullets.
    void load() {
        d.player_bullets.clear();
        d.bullet_world_hits.clear();
        for (int i = 0; i < BULLETS; ++i) {
            d.player_bullets.push_back(gw::test::bullet({x(i), 1, 0}, {0, 0, 1}, 10.0f, 100.0f, 1));
            d.bullet_world_hits.push_back({static_cast<std::uint64_t>(i), {x(i), 1, 0}, {0, 0, 10}});
        }
    }
};

void BM_TraceBulletsThroughEightSurfaces(benchmark::State& state) {
    TraceLevel t;
    for (auto _ : state) {
        t.load();
        trace_bullets(t.d, t.level->refs);
        benchmark::DoNotOptimize(t.d.player_bullets.data());
    }
    state.counters["surfaces"] = static_cast<double>(BULLETS * SURFACES);
}
BENCHMARK(BM_TraceBulletsThroughEightSurfaces)->Unit(benchmark::kMicrosecond);

// The yardstick: the same 512 World queries, each from the start its pass uses.
void BM_TheSameWorldQueries(benchmark::State& state) {
    TraceLevel t;
    for (auto _ : state) {
        // The reload stays inside the timed loop on both sides, so its cost cancels out when the
        // two times are compared.
        t.load();  // the same list work as the traced run
        for (int i = 0; i < BULLETS; ++i)
            for (int s = 0; s < SURFACES; ++s) {
                // Starting 0.01 past a wall makes each query find the next one. For s = 0 the
                // start is z 0.01 and the wall ahead is at 1; for s = 7 it is 7.01 and the last
                // wall is at 8.
                const Vec3 from{t.x(i), 1, static_cast<float>(s) + 0.01f};
                benchmark::DoNotOptimize(
                    t.world->nearest_hit_from_cell(t.world->cell_of_point(from), from, {t.x(i), 1, 10}));
            }
    }
}
BENCHMARK(BM_TheSameWorldQueries)->Unit(benchmark::kMicrosecond);

void BM_ThirtyTwoBlasts(benchmark::State& state) {
    auto level = gw::test::empty_level_refs();
    NoStateCode handlers;
    level->refs.state_handlers = &handlers;
    Drones d;
    const auto guards = static_cast<int>(state.range(0));
    for (int i = 0; i < guards; ++i) {
        // Guards fill rows of 16 along x, from -8 to 7. A larger count adds rows in z: 16 guards
        // make one row at z -8, and 256 reach z 7.
        Drone g = gw::test::guard_at({static_cast<float>(i % 16) - 8.0f, 0.0f, static_cast<float>(i / 16) - 8.0f});
        g.body_radius = 0.4f;
        d.guards.push_back(g);
    }
    for (int i = 0; i < 16; ++i) {
        d.mines.push_back({});
        // The mines at z 20 and the player at z 30 stand well away from the blasts, whose centres
        // lie between z -2 and 1.
        d.mines.back().centre = {static_cast<float>(i) - 8.0f, 0.0f, 20.0f};
        d.mines.back().radius = 0.3f;
    }
    d.player_position = {0.0f, 0.0f, 30.0f};
    for (auto _ : state) {
        for (int b = 0; b < 32; ++b)
            d.blasts.push_back(
                {{static_cast<float>(b % 8) - 4.0f, 0.0f, static_cast<float>(b / 8) - 2.0f}, 6.0f, 20.0f, -1});
        spread_blasts(d, level->refs);
        // A trigger set by one round of blasts must not carry over, or later iterations would
        // start from different mines.
        for (Mine& m : d.mines) m.trigger = 0;
        benchmark::DoNotOptimize(d.guards.data());
    }
    // The fitted size is the guard count alone; the 32 blasts and 16 mines stay the same for every
    // argument.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ThirtyTwoBlasts)->Arg(16)->Arg(64)->Arg(256)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

void BM_DoorPassSixtyFourDoors(benchmark::State& state) {
    auto level = gw::test::empty_level_refs();
    Drones d;
    d.player_health.health = 100.0f;
    for (int i = 0; i < 64; ++i) {
        gw::objects::Door door;
        door.transform = gw::test::identity_transform();
        // Doors stand 4 m apart and guards 2 m apart from the same corner, so each door has a
        // guard at its origin. Door 0's centre is (-15.5, 1, -16) and guard 0 is at (-16, 1, -16):
        // 0.5 away, inside the 0.6 radius.
        door.transform[3] = {static_cast<float>(i % 8) * 4.0f - 16.0f, 0.0f, static_cast<float>(i / 8) * 4.0f - 16.0f,
                             1.0f};
        door.local_centre = {0.5f, 1.0f, 0.0f};
        door.sph_r = 0.6f;
        d.doors.doors.push_back(door);
    }
    for (int i = 0; i < 256; ++i) {
        Drone g = gw::test::guard_at(
            {static_cast<float>(i % 16) * 2.0f - 16.0f, 1.0f, static_cast<float>(i / 16) * 2.0f - 16.0f});
        d.guards.push_back(g);
    }
    PlayerView view = level->view;
    // Stands the player's body upright at the origin, beside the door in column 4, row 4. The view
    // is a copy, so the level's own view is unchanged.
    view.body_p0 = {0, 1.5f, 0};
    view.body_p1 = {0, 0.3f, 0};
    for (auto _ : state) {
        ++d.frame_counter;
        door_pass(d, {level->refs, view, nullptr});
        // Empties the output lists, so that nothing the pass adds to them piles up from one
        // iteration to the next and slows the later ones.
        d.noises.clear();
        d.sound_events.voices.clear();
        d.sound_events.requests.clear();
        benchmark::DoNotOptimize(d.doors.contacts.data());
    }
    // Written by hand as 256 guards plus the player; change it together with the guard loop.
    state.counters["actors"] = 257;
}
BENCHMARK(BM_DoorPassSixtyFourDoors)->Unit(benchmark::kMicrosecond);

}  // namespace
