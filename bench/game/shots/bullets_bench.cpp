// The bullets phase over a busy level, and the segment-triangle test.
//
// Targets: the phase with 64 bullets against 64 guards, 32 breakables, 16
// props, 8 thrown weapons and 2 helicopters within 150 us and within 3x the
// same bullets' world queries alone (one run); 256 bullets within 4.5x of 64;
// `segment_triangle` at 20M tests per second or more.
//
// The world of the first level is the flat test floor, where a world query
// costs almost nothing, so a ratio against it measures nothing but the other
// tests. The fair reading of the second target is the same level in a
// furnished room (walls, a floor grid, crates, clumps of shards and a pane,
// about 1,560 triangles, as in the world's own benchmarks): the phase and the
// world queries of the same bullets there, at 16, 64 and 256 bullets.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/shots/bullets.hpp"
#include "game/shots/shot_tests.hpp"
#include "game/tick/tick.hpp"
#include "game/world/world.hpp"
#include "support/game/shots/bullet_kit.hpp"
#include "support/game/tick/tick_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace {

using gw::Vec3;
using namespace gw::ai;

constexpr std::uint16_t PISTOL = 2;

// The furnished room of the world benchmarks, around the guns.
std::unique_ptr<gw::world::World> room_world() {
    const gw::test::Triangles t = gw::test::furnished_room(1);
    gw::test::LevelFixture f;
    f.add_part(1, "main");
    f.add_placed(0, f.add_object(0, {"room", 1, 0, t}), 0x8001, gw::test::identity_transform());
    auto built = gw::world::World::build(f.level(), f.instances(), std::nullopt);
    return built ? std::move(*built) : nullptr;
}

enum class Floor { Flat, Room };

struct BulletLevel {
    std::unique_ptr<gw::test::TickLevel> level = gw::test::empty_level_refs();
    gw::WeaponTable weapons = gw::test::weapon_table(8, {{PISTOL, {.id_lo = 0x21, .damage = 4.0f, .flags_6d = 0x08}}});
    gw::test::FakeBulletServices services;
    Drones d;
    std::vector<PlayerBullet> fired;

    explicit BulletLevel(std::int64_t bullets, Floor floor = Floor::Flat) {
        if (floor == Floor::Room) {
            level->world = room_world();
            level->refs.world = level->world.get();
        }
        level->refs.weapons = &weapons;
        level->refs.bullet_services = &services;
        services.clearance = [](const gw::objects::Drone& g, const Vec3& s, const Vec3& e) {
            return gw::test::sphere_body(g, s, e);
        };
        // Everything lies in a 16 x 16 m field ahead of the guns; the guards
        // stand high enough that the bullets pass over them, so every run
        // repeats the same tests.
        for (int i = 0; i < 64; ++i) {
            gw::objects::Drone g = gw::test::target_guard(
                {static_cast<float>(i % 8) * 2.0f - 8.0f, 3.0f, 4.0f + static_cast<float>(i / 8)});
            d.guards.push_back(g);
        }
        for (int i = 0; i < 32; ++i) {
            const float x = static_cast<float>(i % 8) * 2.0f - 8.0f, z = 6.0f + static_cast<float>(i / 8) * 2.0f;
            gw::objects::Breakable b;
            b.box_min = {x, 2.5f, z};
            b.box_max = {x + 0.5f, 3.0f, z + 0.5f};
            b.health = 1e30f;
            d.breakables.items.push_back(b);
        }
        for (int i = 0; i < 16; ++i) {
            const float x = static_cast<float>(i % 4) * 4.0f - 8.0f, z = 8.0f + static_cast<float>(i / 4) * 2.0f;
            gw::objects::Prop p;
            p.box = {{x, 2.5f, z}, {x + 0.5f, 3.0f, z + 0.5f}};
            p.health = 1e30f;
            d.props.props.push_back(p);
        }
        for (int i = 0; i < 8; ++i) {
            ThrownWeapon w;
            w.position = {static_cast<float>(i) - 4.0f, 0.2f, 10.0f};
            w.shape_key = 99;
            w.shape_enabled = 1;
            d.thrown_weapons.push_back(w);
        }
        d.copters.resize(2);
        for (int h = 0; h < 2; ++h) {
            gw::objects::Copter& c = d.copters[static_cast<std::size_t>(h)];
            for (std::size_t k = 0; k < 9; ++k)
                c.parts[k] = {1, {static_cast<float>(h) * 6.0f - 3.0f, 12.0f, 20.0f + static_cast<float>(k)}, 1.0f};
            c.part_mask = 0x1FF;
        }
        for (std::int64_t i = 0; i < bullets; ++i) {
            const float spread = static_cast<float>(i % 16) / 16.0f - 0.5f;
            const float rise = static_cast<float>(i / 16 % 4) * 0.01f;
            const float l = std::sqrt(spread * spread + rise * rise + 1.0f);
            fired.push_back(gw::test::bullet({0, 1.0f, 0}, {spread / l, rise / l, 1.0f / l}, 4.0f, 1e9f, PISTOL));
        }
    }
};

void run_phase(benchmark::State& state, Floor floor) {
    BulletLevel l(state.range(0), floor);
    if (!l.level->world) {
        state.SkipWithError("the room did not build");
        return;
    }
    for (auto _ : state) {
        l.d.player_bullets = l.fired;
        run_bullets_phase(l.d, l.level->refs);
        l.d.glass_hits.clear();
        l.d.bullet_world_hits.clear();
        l.d.impact_effects.clear();
        for (gw::objects::Copter& c : l.d.copters) c.hits.clear();
        benchmark::DoNotOptimize(l.d.player_bullets.data());
    }
}

// The yardstick: only the world query of each of the same bullets.
void world_queries(benchmark::State& state, Floor floor) {
    BulletLevel l(state.range(0), floor);
    if (!l.level->world) {
        state.SkipWithError("the room did not build");
        return;
    }
    const gw::world::World& world = *l.level->world;
    for (auto _ : state) {
        for (const PlayerBullet& b : l.fired) {
            const Vec3 end{b.pos.x + b.dir.x * 4.0f, b.pos.y + b.dir.y * 4.0f, b.pos.z + b.dir.z * 4.0f};
            benchmark::DoNotOptimize(world.cast_ray(b.pos, end, true, false, false));
        }
    }
}

void BM_BulletsPhase(benchmark::State& state) { run_phase(state, Floor::Flat); }
BENCHMARK(BM_BulletsPhase)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_BulletsWorldQueriesAlone(benchmark::State& state) { world_queries(state, Floor::Flat); }
BENCHMARK(BM_BulletsWorldQueriesAlone)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_BulletsPhaseInARoom(benchmark::State& state) { run_phase(state, Floor::Room); }
BENCHMARK(BM_BulletsPhaseInARoom)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_BulletsWorldQueriesInARoom(benchmark::State& state) { world_queries(state, Floor::Room); }
BENCHMARK(BM_BulletsWorldQueriesInARoom)->Arg(16)->Arg(64)->Arg(256)->Unit(benchmark::kMicrosecond);

void BM_SegmentTriangle(benchmark::State& state) {
    std::vector<gw::world::Triangle> tris;
    for (int i = 0; i < 1024; ++i) {
        const float x = static_cast<float>(i % 32) * 0.1f - 1.6f, y = static_cast<float>(i / 32) * 0.1f - 1.6f;
        tris.push_back({{x, y, 1.0f}, {x + 0.1f, y + 0.1f, 1.0f}, {x + 0.1f, y, 1.0f}});
    }
    const Vec3 start{0.03f, 0.02f, 0.0f}, d{0.0f, 0.0f, 2.0f};
    for (auto _ : state)
        for (const gw::world::Triangle& t : tris) benchmark::DoNotOptimize(segment_triangle(start, d, t));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(tris.size()));
}
BENCHMARK(BM_SegmentTriangle);

}  // namespace
