// Whole matches without a scene: one scripted human and up to fifteen bots on
// an open arena with a few blocks to walk around, a grid of navigation
// points, 32 spawn points per side, pick-ups and every scenario's items. Each
// tick places the human on its walk and runs the scene's tick, so a match
// here runs its passes in the order a level's match does. Inline, so the
// support library needs no simulation code.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/mp_state.hpp"
#include "game/nav/graph.hpp"
#include "game/sim/sim.hpp"
#include "game/sim/step_tick.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/bots_match_kit.hpp"
#include "support/game/mp/match_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test::headless {

inline constexpr float DT = 1.0f / 60.0f;
inline constexpr float HALF = 60.0f;  // the walls stand at ±HALF on x and z
// The blocks inside the arena: a character walks around them.
inline constexpr std::array<std::array<Vec3, 2>, 4> BLOCKS{{
    {{{-24.0f, 0.0f, -4.0f}, {-18.0f, 3.0f, 14.0f}}},
    {{{18.0f, 0.0f, -14.0f}, {24.0f, 3.0f, 4.0f}}},
    {{{-6.0f, 0.0f, 30.0f}, {6.0f, 3.0f, 34.0f}}},
    {{{-6.0f, 0.0f, -34.0f}, {6.0f, 3.0f, -30.0f}}},
}};

inline std::unique_ptr<world::World> arena_world() {
    LevelFixture f;
    f.add_part(1, "headless arena");
    Triangles geometry = quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100});
    for (const auto& b : BLOCKS) append(geometry, box(b[0], b[1], Facing::Outside));
    append(geometry, box({-HALF - 1, 0, -HALF - 1}, {HALF + 1, 8, HALF + 1}, Facing::Inside));
    f.add_placed(0, f.add_object(0, MapObject{"ARENA", 1, 0, geometry}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the arena did not build: " + built.error().message());
    return std::move(*built);
}

inline bool inside_block(float x, float z, float margin) {
    for (const auto& b : BLOCKS)
        if (x > b[0].x - margin && x < b[1].x + margin && z > b[0].z - margin && z < b[1].z + margin) return true;
    return false;
}

// One navigation area of about `points` points on a square grid over the
// arena (those inside a block left out), linked to their four neighbours
// when the world lets a character walk between them.
inline nav::NavGraph nav_grid(const world::World& world, std::size_t points) {
    std::size_t side = 2;
    while ((side + 1) * (side + 1) <= points) ++side;
    const float span = 2.0f * (HALF - 3.0f), step = span / static_cast<float>(side - 1);
    nav::NavPath area;
    area.name = "grid";
    std::vector<std::optional<std::uint16_t>> index(side * side);
    for (std::size_t r = 0; r < side; ++r)
        for (std::size_t c = 0; c < side; ++c) {
            const float x = -HALF + 3.0f + step * static_cast<float>(c);
            const float z = -HALF + 3.0f + step * static_cast<float>(r);
            if (inside_block(x, z, 1.0f)) continue;
            index[r * side + c] = static_cast<std::uint16_t>(area.nodes.size());
            area.nodes.push_back({.zone = std::nullopt, .x = x, .y = 0.4f, .z = z, .flags = 0});
        }
    area.node_links.resize(area.nodes.size());
    const auto link = [&](std::optional<std::uint16_t> a, std::optional<std::uint16_t> b) {
        if (!a || !b) return;
        const Vec3 p = area.nodes[*a].position(), q = area.nodes[*b].position();
        if (!world.segment_clear_simple({p.x, p.y + 0.5f, p.z}, {q.x, q.y + 0.5f, q.z}, 12)) return;
        const auto n = static_cast<std::uint16_t>(area.links.size());
        const float dx = q.x - p.x, dz = q.z - p.z;
        area.links.push_back({.length = std::sqrt(dx * dx + dz * dz), .from = *a, .to = *b});
        area.node_links[*a].push_back(n);
        area.node_links[*b].push_back(n);
    };
    for (std::size_t r = 0; r < side; ++r)
        for (std::size_t c = 0; c < side; ++c) {
            if (c + 1 < side) link(index[r * side + c], index[r * side + c + 1]);
            if (r + 1 < side) link(index[r * side + c], index[(r + 1) * side + c]);
        }
    nav::NavGraph graph;
    graph.paths.push_back(std::move(area));
    return graph;
}

// Every scenario's items, each scenario keeping its own, and 32 spawn points
// per side.
inline Arena scenario_arena() {
    Arena arena;
    arena.world = arena_world();
    for (std::uint16_t side = 0; side < 2; ++side)
        for (int i = 0; i < 32; ++i) {
            const float x = (side == 0 ? -1.0f : 1.0f) * (40.0f + static_cast<float>(i % 4) * 4.0f);
            const float z = -42.0f + static_cast<float>(i / 4) * 12.0f;
            arena.spawn({x, 1.0f, z}, side == 0 ? 1.5f : -1.5f, side);
        }
    std::uint32_t entity = 0x200;
    const auto item = [&](Vec3 pos, std::uint32_t type, std::uint32_t side, std::optional<mp::LevelVolume> volume) {
        arena.item({pos, {}, type, side, volume, entity++});
    };
    const mp::LevelVolume small = box_volume({0.0f, 0.5f, 0.0f}, {1.0f, 2.0f, 1.0f});
    item({-30.0f, 0.0f, 20.0f}, 0, 0, small);
    item({30.0f, 0.0f, -20.0f}, 0, 1, small);
    item({-34.0f, 0.0f, 26.0f}, 1, 0, small);
    item({34.0f, 0.0f, -26.0f}, 1, 1, small);
    item({-10.0f, 0.0f, -15.0f}, 2, 0, small);
    item({0.0f, 0.0f, 15.0f}, 2, 0, small);
    item({12.0f, 0.0f, -5.0f}, 2, 0, small);
    for (int i = 0; i < 3; ++i) {
        const float f = static_cast<float>(i);
        item({-12.0f + 12.0f * f, 0.0f, -25.0f}, 3, 0, small);
        item({-12.0f + 12.0f * f, 0.0f, 25.0f}, 8, 0, small);
        item({-6.0f + 6.0f * f, 0.0f, -12.0f}, 5, 0, small);
        item({-14.0f + 4.0f * f, 0.0f, -20.0f + 8.0f * f}, 6, 0, small);
        item({14.0f - 4.0f * f, 0.0f, 20.0f - 8.0f * f}, 7, 0, small);
    }
    item({-36.0f, 0.0f, -8.0f}, 4, 0, small);
    item({36.0f, 0.0f, 8.0f}, 4, 1, small);
    item({0.0f, 0.0f, 0.0f}, 9, 0, box_volume({-4.0f, -1.0f, -4.0f}, {4.0f, 3.0f, 4.0f}));
    return arena;
}

// Hit-scan guns for the match's weapon set 1 (2, 6, 10, 16, 66), the
// pistol every bot carries and the shotgun the pick-ups give: each with a
// model, a clip and its own ammunition.
inline WeaponTable match_weapons() {
    WeaponTableBuilder b(100);
    struct Gun {
        std::uint16_t n;
        float damage, range, spread;
        std::uint32_t pellets, interval;
    };
    constexpr std::array<Gun, 8> GUNS{{{1, 8.0f, 50.0f, 4.0f, 1, 12},
                                       {2, 10.0f, 70.0f, 2.0f, 1, 8},
                                       {3, 4.0f, 25.0f, 30.0f, 5, 30},
                                       {6, 20.0f, 90.0f, 1.0f, 1, 60},
                                       {10, 6.0f, 40.0f, 8.0f, 1, 4},
                                       {16, 14.0f, 60.0f, 3.0f, 1, 20},
                                       {66, 5.0f, 20.0f, 40.0f, 6, 40},
                                       {43, 0.0f, 0.0f, 0.0f, 0, 40}}};
    for (const Gun& g : GUNS) {
        b.weapon(g.n).id_lo(g.n).slot(g.n).damage(g.damage).real_0c(g.damage).range(g.range).spread(g.spread).pellets(g.pellets)
            .fire_interval(g.interval).model(0x100u + g.n).clip_size(12).ammo_kind(static_cast<std::uint8_t>(1 + g.n % 5));
    }
    for (std::size_t kind = 1; kind <= 5; ++kind) b.max_rounds(kind, 120);
    return b.build();
}

inline ai::Pickup pickup(Vec3 at, std::uint16_t kind, std::uint16_t weapon, std::int16_t rounds,
                         std::uint16_t respawn) {
    ai::Pickup p = bots_match::pickup(at, kind, weapon, rounds);
    p.respawn_units = respawn;
    p.hold_radius = 0.5f;
    return p;
}

struct Setup {
    std::uint32_t scenario = mp::SCENARIO_KILLS;
    std::uint32_t bots = 15;
    std::size_t nav_points = 400;
    std::size_t pickups = 24;
    std::uint32_t seed = 0x5EED;
};

// Limits that let most matches end within a long run.
inline mp::MatchStart match_settings(const Setup& setup) {
    MatchStartBuilder b;
    b.scenario(setup.scenario).humans(1).bots(setup.bots).score_limit(25).duration(300);
    for (std::uint32_t k = 0; k < 16; ++k) {
        b.team(k, k & 1u);
        if (k >= 1) b.profile(bot_profile(static_cast<std::uint8_t>(k & 1u), static_cast<std::uint8_t>(k % 5), 100));
    }
    mp::MatchStart settings = b.build();
    settings.weapon_set = 1;
    settings.team_play = (setup.scenario & mp::TEAM_BIT) != 0 ? 1 : 0;
    return settings;
}

inline sim::Sim make_match(const Setup& setup) {
    Arena arena = scenario_arena();
    Rng rng = Rng::for_level(setup.seed);
    sim::Sim s;
    s.mp = arena.load(match_settings(setup), rng);
    s.mp->start_target_rules(rng);
    s.world = std::move(arena.world);
    s.navigation.graph = nav_grid(*s.world, setup.nav_points);
    s.drones.rng = rng;
    s.weapons = match_weapons();
    s.mp->local_slot = 0;
    s.local_slot.body = world::Body::spawn(*s.world, {0.0f, 1.0f, -45.0f}, 0.0f);
    s.mp->scores[0].present = 1;
    const std::array<std::uint16_t, 4> kinds{0, 1, 3, 0};
    const std::array<std::uint16_t, 4> weapons{2, 2, 0, 3};
    const std::array<std::uint16_t, 3> respawns{2, 0xFFFF, 5};
    for (std::size_t k = 0; k < setup.pickups; ++k) {
        const float x = -50.0f + static_cast<float>(k % 11) * 10.0f;
        const float z = -50.0f + static_cast<float>((k / 11) % 11) * 10.0f + static_cast<float>(k / 121);
        if (inside_block(x, z, 1.0f)) continue;
        s.drones.pickups.push_back(pickup({x, 0.5f, z}, kinds[k % 4], weapons[k % 4], 10, respawns[k % 3]));
    }
    return s;
}

// The human walks a wide circle while alive; its death and its return at a
// spawn point the match chooses are the match's own.
inline void script_human(sim::Sim& s, std::uint32_t t) {
    if (s.drones.death.dying || !s.local_slot.body) return;
    const SineCosine a = console_sin_cos(static_cast<float>(t) / 400.0f);
    s.local_slot.body->position = {40.0f * a.cos, 1.7f, 40.0f * a.sin};
    s.local_slot.body->heading = static_cast<float>(t) / 400.0f;
}

// One tick of the match: the human's step, then the scene's tick.
inline void tick(sim::Sim& s, std::uint32_t t) {
    script_human(s, t);
    sim::TickInput input;
    sim::step_tick(s, {}, input, 0, 0, 0);
}

}  // namespace gw::test::headless
