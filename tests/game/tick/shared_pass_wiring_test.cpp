// The shared passes and guard turns of whole ticks against the routines they
// call: zone codes, threats, link counters, the guards' cells, the navigation
// binding, the neighbour lists and a watching guard's answer to an alarm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "formats/exe/drone.hpp"
#include "game/tick/tick.hpp"
#include "game/objects/guard_scans.hpp"
#include "support/game/nav/plain_graph.hpp"
#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/ai/guard_worlds.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Two cells side by side along x on the flat floor, a gap of half a metre
// between them; beyond x = 8 a point lies in neither.
std::unique_ptr<world::World> two_cells() {
    return test::flat_world(std::vector<world::CellBox>{{{-4, -1, -4}, {2, 8, 4}}, {{2.5f, -1, -4}, {8, 8, 4}}});
}

// A level whose guards do nothing of their own: every message reaches a state
// without code.
struct QuietLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    DroneTypes types = test::plain_property_types();
    test::FakeBrain brain;
    Drones d;

    QuietLevel() {
        level->refs.drone_types = &types;
        level->refs.state_handlers = &brain;
    }
    Drone& add(Vec3 pos) {
        d.guards.push_back(test::guard_at(pos, d.guards.size() + 1));
        d.guards.back().id = d.guards.size() - 1;
        d.guards.back().started = 1;
        return d.guards.back();
    }
    void tick() { d.tick(level->refs, level->view, nullptr); }
};

TEST(SharedPassWiring, AWatchingGuardTakesItsZoneCodeFromThePlayersPosition) {
    struct Row {
        const char* name;
        Vec3 player;
        std::uint8_t code;
    };
    // Plane a: in front where z >= 0; plane b: e = z - 5.
    const Row rows[] = {
        {"6 or more in front of plane b", {0, 0.6f, 12}, 0},
        {"2 to 6", {0, 0.6f, 8}, 1},
        {"0 to 2", {0, 0.6f, 6}, 2},
        {"behind plane b", {0, 0.6f, 4}, 3},
        {"behind plane a", {0, 0.6f, -1}, 0},
        {"over 2 above the guard", {0, 2.75f, 4}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuietLevel q;
        Drone& watcher = q.add({0, 0.6f, 0});
        watcher.state = 0x31;
        watcher.zone_active = 1;
        watcher.zone_enabled = 1;
        watcher.watch_plane_a = {0.0f, 0.0f, 1.0f, 0.0f};
        watcher.watch_plane_b = {0.0f, 0.0f, 1.0f, -5.0f};
        watcher.zone_code = 9;
        Drone& follower = q.add({3, 0.6f, 0});
        follower.state = 0x31;
        follower.zone_active = 1;
        follower.zone_follow = 0xFF;
        follower.zone_leader = 0;
        q.add({-3, 0.6f, 0}).zone_code = 9;  // not watching: keeps its code
        q.level->view.body_pos = row.player;
        q.tick();
        EXPECT_EQ(q.d.guards[0].zone_code, row.code);
        EXPECT_EQ(q.d.guards[1].zone_code, row.code);
        EXPECT_EQ(q.d.guards[2].zone_code, 9);
    }
}

TEST(SharedPassWiring, AGuardFacingAThreatTakesTheNearestArmedGuardItCanSee) {
    QuietLevel q;
    const std::unique_ptr<world::World> walled = test::walled_world();
    q.level->refs.world = walled.get();
    Drone& a = q.add({0, 0.6f, 8});
    a.state = 29;
    test::set_property(a, 80);
    q.add({0, 0.6f, 12}).held_weapon = 5;  // nearer, behind the wall
    q.add({5, 0.6f, 0}).held_weapon = 5;
    q.tick();
    const Drone& g = q.d.guards[0];
    EXPECT_EQ(g.near_guard_dist, std::sqrt(89.0f));
    EXPECT_EQ(g.near_guard, 2);
    // The guard behind the wall sees nobody armed: guard 0 holds no gun.
    EXPECT_EQ(q.d.guards[1].near_guard_dist, objects::NO_ALLY_DISTANCE);
}

TEST(SharedPassWiring, BothListsOfLinkCountersStartEveryTickAtZero) {
    QuietLevel q;
    q.level->nav =
        test::plain_graph({test::plain_path({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {6, 0, 0}}, test::chain_links(4)),
                           test::plain_path({{0, 0, 9}, {4, 0, 9}}, test::chain_links(2))});
    q.add({0, 0.6f, 5});  // borrows the lists for its turn and gives them back
    q.d.node_lists_a = {{7}};
    q.d.node_lists_b = {{256, 0, 0}, {512}};
    q.tick();
    const std::vector<std::vector<std::uint16_t>> zero{{0, 0, 0}, {0}};
    EXPECT_EQ(q.d.node_lists_a, zero);
    EXPECT_EQ(q.d.node_lists_b, zero);
}

TEST(SharedPassWiring, AGuardKeepsItsCellAsItMovesAndLeavesTheLevelWhereItHasNone) {
    QuietLevel q;
    const std::unique_ptr<world::World> cells = two_cells();
    q.level->refs.world = cells.get();
    q.add({1, 0.6f, 0});
    q.tick();
    EXPECT_EQ(q.d.guards[0].floor_ref, std::optional<std::uint64_t>{0});
    q.d.guards[0].pos = {4, 0.6f, 0};
    q.tick();
    EXPECT_EQ(q.d.guards[0].floor_ref, std::optional<std::uint64_t>{1});
    EXPECT_EQ(q.d.guards[0].in_play, 1);
    q.d.guards[0].pos = {9, 0.6f, 0};
    q.tick();
    EXPECT_EQ(q.d.guards[0].in_play, 0);
    EXPECT_EQ(q.d.guards[0].released, 1);
}

// Counts the plain snaps to the network, and moves the guard.
struct SnapRecorder final : GuardSetup {
    int plain = 0;
    std::optional<Vec3> snap_point(const NavGraph&, Vec3 p, float) override {
        ++plain;
        return Vec3{-7.0f, p.y, -7.0f};
    }
};

// A bound guard is snapped by the set-up whenever the network has walls, in a
// world of cells as elsewhere; a network without walls leaves it.
TEST(SharedPassWiring, TheNavigationBindingSnapsOnlyOnANetworkWithWalls) {
    struct Row {
        const char* name;
        bool cells;
        bool walls;
        Vec3 end;
    };
    const Row rows[] = {
        {"a world of cells", true, true, {-7.0f, 0.6f, -7.0f}},
        {"a world without cells", false, true, {-7.0f, 0.6f, -7.0f}},
        {"a network without walls", true, false, {4, 0.6f, 0.1f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuietLevel q;
        const std::unique_ptr<world::World> world = row.cells ? two_cells() : test::flat_world();
        q.level->refs.world = world.get();
        q.level->nav.has_walls = row.walls;
        if (row.walls) q.level->nav.walls = {test::plain_wall({3, 0, 0}, {7, 0, 0}, 2.0f, 2.0f)};
        SnapRecorder setup;
        q.level->refs.setup = &setup;
        Drone& g = q.add({4, 0.6f, 0.1f});
        g.nav_bound = 1;
        q.tick();
        EXPECT_EQ(setup.plain, row.walls ? 1 : 0);
        EXPECT_NEAR(q.d.guards[0].pos.x, row.end.x, 1e-6f);
        EXPECT_NEAR(q.d.guards[0].pos.z, row.end.z, 1e-6f);
    }
}

// A guard that lost the player remarks on it only while both stand in one
// cell of the world.
TEST(SharedPassWiring, AGuardThatLostThePlayerSpeaksOnlyWhenItSharesThePlayersCell) {
    struct Row {
        const char* name;
        Vec3 player;
        bool speaks;
    };
    const Row rows[] = {{"same cell", {0, 0.6f, 0}, true}, {"other cell", {0, 0.6f, 15}, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuietLevel q;
        const std::unique_ptr<world::World> cells = test::flat_world(
            std::vector<world::CellBox>{{{-20, -1, -20}, {20, 8, 9.5f}}, {{-20, -1, 10}, {20, 8, 20}}});
        q.level->refs.world = cells.get();
        q.level->refs.level_id = 0x700000D;
        std::vector<SpeechLine> lines;
        for (std::uint32_t i = 0; i < 300; ++i) lines.push_back(test::speech_line(3000 + i));
        q.level->refs.speech_lines = &lines;
        q.d.level_id = 0x700000D;
        q.d.frame = 100;
        Drone& g = q.add({0, 0.6f, 5});
        g.voice = 5;
        g.alerted = 1;
        g.unseen_ticks = 500;
        q.level->view.body_pos = row.player;
        q.tick();
        EXPECT_EQ(q.d.lost_cue_done, 1);
        EXPECT_EQ(q.d.guards[0].last_speech_frame, row.speaks ? q.d.frame : 0u);
    }
}

TEST(SharedPassWiring, EachGuardTakesTheLiveShownGuardsAsTheOthersItsWalkAvoids) {
    QuietLevel q;
    q.add({0, 0.6f, 5});
    q.add({1, 0.6f, 5}).dead = 1;
    q.add({2, 0.6f, 5});
    q.add({3, 0.6f, 5}).awake = 0;
    q.add({4, 0.6f, 5}).health = 0.0f;
    q.tick();
    for (const std::size_t i : {0u, 2u}) {
        SCOPED_TRACE(i);
        const std::vector<objects::GuardSpot>& others = q.d.guards[i].other_guards;
        ASSERT_EQ(others.size(), 2u);
        EXPECT_EQ(others[0].id, 0u);
        EXPECT_EQ(others[0].position, (Vec3{0, 0.6f, 5}));
        EXPECT_EQ(others[1].id, 2u);
        EXPECT_EQ(others[1].position, (Vec3{2, 0.6f, 5}));
    }
}

// The guard's own state code: a watching guard that hears the alarm engages
// and goes to 0x56, remembering where it watched from.
TEST(SharedPassWiring, AWatchingGuardAnswersTheAlarmBroadcast) {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    test::CalmLevel calm;
    calm.tables = test::anim_tables_with({0x24, 0x25, 0x26, 0x56});
    calm.wire(level->refs);
    Drones d;
    Drone g = test::guard_at({1, 0.6f, 2}, 1);
    g.started = 1;
    g.state = 0x31;
    g.held_weapon = 5;
    d.guards.push_back(g);
    d.channels.set(150, 1, 0);
    d.tick(level->refs, level->view, nullptr);
    const Drone& w = d.guards[0];
    EXPECT_EQ(w.engaged, 1);
    EXPECT_NE(w.alert_causes & 0x40000000u, 0u);
    EXPECT_EQ(w.return_point, (Vec3{1, 0.0f, 2}));
    ASSERT_FALSE(w.state_log.empty());
    EXPECT_EQ(w.state_log.front().state, 0x56);
}

}  // namespace
}  // namespace gw::ai
