// Eight guards run the whole guard tick for 600 ticks on a kit level's
// navigation graph with the game's own route services: four patrol a loop
// and a chain of stop nodes, four route across a grid cut by a wall, and a
// thrown grenade marks the links around it while it lies live. The state
// hash is frozen; the sanitizer, optimised and clang builds must agree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/state_hash.hpp"
#include "game/ai/route.hpp"
#include "game/ai/setup/game_setup.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_collections.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/nav/kit_nav.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t NAV_LEVEL = 0x7000006;

// Path 0: a closed loop of six nodes around (20, 0, 0); path 1: a chain of
// eight nodes along +x at z = -10 with three stop nodes; path 2: a 6 × 5 grid,
// 3 apart, with diagonals, from (0, 0, 10); and a wall across the grid's middle.
std::vector<test::kit::AiPathDesc> paths() {
    std::vector<Vec3> loop;
    for (int i = 0; i < 6; ++i) {
        const float a = 1.0471976f * static_cast<float>(i);
        loop.push_back({20.0f + 4.0f * std::cos(a), -0.4f, 4.0f * std::sin(a)});
    }
    return {test::chain_path(loop, test::kit::ai_path_flag::CLOSED),
            test::row_path(8, {0, 0, -10}, {0, 0, 0x01, 0, 0, 0x01, 0, 0x01}, 0x04),
            test::grid_path(6, 5, 3.0f, true, {0, -0.4f, 10}),
            test::wall_path({7.5f, -0.4f, 8.0f}, {7.5f, -0.4f, 20.0f})};
}

struct NavTickRun {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs(NAV_LEVEL);
    test::CalmLevel calm;
    test::KitNav nav = test::kit_nav(paths());
    GameSharedServices shared;
    Drones d;

    NavTickRun() {
        calm.tables = test::anim_tables_with({0x09, 0x0A, 0x10, 0x11, 0x13, 0x1A, 0x1E, 0x21, 0x22, 0x24, 0x25, 0x26,
                                              0x35, 0x37, 0x38, 0x39, 0x49, 0x4B});
        for (std::uint32_t i = 0; i < 300; ++i) calm.lines.push_back(test::speech_line(3000 + i));
        calm.wire(level->refs);
        level->refs.nav = &nav.graph();
        level->refs.setup = nav.setup.get();
        level->refs.shared_services = &shared;
        // The player stands far off, out of every guard's way.
        level->view.body_pos = {80.0f, 0.0f, 80.0f};
        level->view.eye = {80.0f, 1.6f, 80.0f};
        level->view.head = {80.0f, 1.15f, 80.0f};
        level->view.aim_point = {80.0f, 1.0f, 81.0f};
        d.rng = Rng::for_level(NAV_LEVEL);
        d.level_id = NAV_LEVEL;
        const auto guard = [&](Vec3 at) {
            Drone g = test::guard_at(at, d.guards.size() + 1);
            g.start_point = at;
            g.drone_type = 3;
            g.health = 10.0f;
            g.voice_flag = 1;
            g.dist_to_player = 40.0f;
            g.player_pos = {60.0f, 0.6f, 60.0f};
            test::set_property(g, 31);
            test::set_property(g, 70);
            return g;
        };
        // Patrollers stand on nodes of the loop and of the chain and join them.
        for (const Vec3 at :
             {Vec3{24.0f, 0.6f, 0.0f}, Vec3{16.0f, 0.6f, 0.0f}, Vec3{0.0f, 0.6f, -10.0f}, Vec3{4.0f, 0.6f, -10.0f}}) {
            Drone g = guard(at);
            test::set_property(g, 37);
            d.guards.push_back(g);
        }
        // Routers walk to a goal on the far side of the wall.
        const Vec3 starts[] = {{0, 0.6f, 10}, {3, 0.6f, 16}, {15, 0.6f, 22}, {12, 0.6f, 13}};
        const Vec3 goals[] = {{15, 0, 19}, {12, 0, 10}, {0, 0, 13}, {3, 0, 22}};
        for (std::size_t i = 0; i < 4; ++i) {
            Drone g = guard(starts[i]);
            g.state = 0x62;
            g.started = 1;
            g.goal = goals[i];
            g.goal_radius = 1.0f;
            g.link_use = node_lists(nav.graph());
            d.guards.push_back(g);
        }
        for (std::size_t i = 0; i < d.guards.size(); ++i) d.control_list.push_back(test::guard_entry(i));
        // A grenade lies live in the grid for a while.
        ThrownWeapon grenade;
        grenade.weapon = 42;
        grenade.position = {6.0f, 0.2f, 16.0f};
        grenade.life = 7777.0f;
        d.thrown_weapons.push_back(grenade);
    }

    std::size_t marked_while_live = 0, marked_after = 0;  // grid links marked on ticks 299 and 599

    void run() {
        const auto marked = [&] {
            std::size_t n = 0;
            if (d.node_lists_b.size() > 2)
                for (const std::uint16_t m : d.node_lists_b[2]) n += m != 0 ? 1 : 0;
            return n;
        };
        for (std::uint32_t t = 0; t < 600; ++t) {
            if (t == 300) d.thrown_weapons.clear();
            d.run_tick(level->refs, level->view, nullptr);
            if (t == 299) marked_while_live = marked();
            // The level's animations carry no root motion: the harness moves
            // each walking body 0.1 a tick toward its route's steer point.
            for (Drone& g : d.guards) {
                const NavRoute* route = g.move_route ? &*g.move_route : g.patrol_route ? &*g.patrol_route : nullptr;
                if (route != nullptr) test::step_toward(g.pos, route->steer_point);
            }
        }
        marked_after = marked();
    }

    std::uint64_t hash() const {
        StateHash h;
        h.add(test::hash_tick_state(d));
        for (const std::vector<std::uint16_t>& marks : d.node_lists_b) {
            h.add(static_cast<std::uint64_t>(marks.size()));
            for (const std::uint16_t m : marks) h.add(m);
        }
        for (const Drone& g : d.guards) {
            h.add(g.move_route.has_value());
            if (g.move_route) {
                h.add(static_cast<std::uint64_t>(g.move_route->nodes.size()));
                for (const std::uint16_t n : g.move_route->nodes) h.add(n);
                h.add(g.move_route->steer_point).add(g.move_route->node_index);
            }
            h.add(g.patrol_route.has_value());
            if (g.patrol_route)
                h.add(g.patrol_route->path_index).add(g.patrol_route->node_index).add(g.patrol_route->steer_point);
            h.add(g.nav_area_state).add(g.nav_area);
            for (const std::vector<std::uint16_t>& use : g.link_use)
                for (const std::uint16_t u : use) h.add(u);
        }
        return h.value();
    }
};

TEST(NavTickGolden, EightGuardsPatrolAndRouteOnTheKitGraph) {
    NavTickRun r;
    ASSERT_EQ(r.nav.graph().paths.size(), 3u);
    ASSERT_EQ(r.nav.graph().walls.size(), 1u);
    r.run();
    // The patrollers found their paths, the routers planned across the wall.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(r.d.guards[i].patrol_route.has_value()) << i;
    for (std::size_t i = 4; i < 8; ++i) {
        EXPECT_EQ(r.d.guards[i].nav_area_state, 1u) << i;
        EXPECT_EQ(r.d.guards[i].nav_area, 2u) << i;
    }
    for (const Drone& g : r.d.guards)
        EXPECT_TRUE(std::isfinite(g.pos.x) && std::isfinite(g.pos.y) && std::isfinite(g.pos.z));
    // Each router arrived (0x65) on the far side of the wall.
    for (std::size_t i = 4; i < 8; ++i) {
        const std::vector<objects::StateLogEntry>& log = r.d.guards[i].state_log;
        EXPECT_TRUE(std::ranges::any_of(log, [](const objects::StateLogEntry& e) { return e.state == 0x65; })) << i;
    }
    // The live grenade marked the grid's links near it; gone, it marks none.
    EXPECT_GT(r.marked_while_live, 0u);
    EXPECT_EQ(r.marked_after, 0u);
    const std::uint64_t hash = r.hash();
    NavTickRun again;
    again.run();
    EXPECT_EQ(again.hash(), hash);
    EXPECT_EQ(r.d.rng.draws, 91u);
    EXPECT_EQ(hash, 0x5792E012826FD667u) << std::hex << hash;
}

}  // namespace
}  // namespace gw::ai
