#include "game/ai/setup/game_setup.hpp"

#include <gtest/gtest.h>

#include "formats/exe/drone.hpp"
#include "formats/exe/exe_tables.hpp"
#include "game/nav/routes.hpp"
#include "support/game/nav/kit_nav.hpp"

namespace gw::ai {
namespace {

// A row of eight nodes along +x with a wall across it between nodes 3 and 4
// (so marked crossed), a second, closed path far off and a wall no link crosses.
test::KitNav level() {
    return test::kit_nav({test::row_path(8, {0, 0, 0}, {0, 0, 0x01, 0, 0, 0, 0, 0}),
                          test::wall_path({3.5f, -0.4f, -3.0f}, {3.5f, -0.4f, 3.0f}),
                          test::row_path(3, {0, 0, 50}, {}, 0x04),
                          test::wall_path({10.0f, -0.4f, 10.0f}, {14.0f, -0.4f, 10.0f})});
}

TEST(GameSetup, PlansOverTheGuardsPathOrAnswersTheRoutesCode) {
    test::KitNav nav = level();
    GameSetup& s = *nav.setup;
    const NavGraph& g = nav.graph();
    // Across the wall: a route over the row's nodes, the hint the goal's nodes.
    const NavHint hint = s.nav_route_step(g, 0, {7, 0, 0}, false, 0);
    EXPECT_EQ(hint.reachable, std::uint16_t{7});
    const PlanResult across = s.nav_find_route(g, 1, 0, {0, 0, 0}, {7, 0, 0}, hint, nullptr, {});
    ASSERT_TRUE(across.route.has_value());
    EXPECT_FALSE(across.route->nodes.empty());
    // A clear short move is straight whatever the area; no area and no clear
    // line: 8; an area past the list is no area.
    EXPECT_TRUE(s.nav_find_route(g, 0, 0, {0, 0, 0}, {2, 0, 0}, {}, nullptr, {}).route->nodes.empty());
    EXPECT_EQ(s.nav_find_route(g, 0, 0, {0, 0, 0}, {7, 0, 0}, hint, nullptr, {}).status, 8);
    EXPECT_EQ(s.nav_find_route(g, 1, 9, {0, 0, 0}, {7, 0, 0}, hint, nullptr, {}).status, 8);
    EXPECT_EQ(s.nav_route_step(g, 9, {7, 0, 0}, false, 0), NavHint{});
    // The straight-move test and the crossing point at the wall's first end.
    EXPECT_TRUE(s.nav_link_ok(g, {0, 0, 0}, {3, 0, 0}));
    EXPECT_FALSE(s.nav_link_ok(g, {0, 0, 0}, {7, 0, 0}));
    EXPECT_EQ(s.nav_wall_crossing(g, {0, 0.6f, 0}, {7, 0.6f, 0}), (Vec3{3.5f, 0.0f, 0.0f}));
    EXPECT_EQ(s.nav_nearest_node(g, 0, {2.2f, 0, 0.5f}), std::uint16_t{2});
    EXPECT_EQ(s.nav_nearest_node(g, 5, {2.2f, 0, 0.5f}), std::nullopt);
}

TEST(GameSetup, WalksStepsAndTurnsTheRoutesItMade) {
    test::KitNav nav = level();
    GameSetup& s = *nav.setup;
    const NavGraph& g = nav.graph();
    std::optional<objects::NavRoute> patrol = s.path_route(g, 0, 0);
    ASSERT_TRUE(patrol.has_value());
    EXPECT_EQ(patrol->nodes.size(), 8u);
    EXPECT_EQ(s.path_route(g, 0, 8), std::nullopt);
    EXPECT_EQ(s.path_route(g, 3, 0), std::nullopt);
    // Moving the route to node 2 puts its steer point there, the segment
    // starting at that stop node.
    s.route_step(*patrol, g, 2);
    EXPECT_EQ(patrol->node_index, 2);
    EXPECT_EQ(patrol->steer_point, (Vec3{2, 0, 0}));
    EXPECT_TRUE(patrol->at_stop);
    // 0.7 from the stop: reached only when someone else stands on it.
    const std::vector<objects::GuardSpot> none;
    const WalkParams alone{none, 0, {90, 0, 90}};
    WalkResult w = s.nav_path_walk(*patrol, g, {2.7f, 0, 0}, alone, Occupancy{alone}, 0);
    EXPECT_EQ(w.status, 0);
    EXPECT_FALSE(w.node_reached);
    const WalkParams crowded{none, 0, {2, 0, 0}};
    w = s.nav_path_walk(*patrol, g, {2.7f, 0, 0}, crowded, Occupancy{crowded}, 0);
    EXPECT_TRUE(w.node_reached);
    EXPECT_EQ(w.node, 2);
    const NextTurn t = s.next_turn(*patrol, g, {2, 0, 0});
    EXPECT_TRUE(t.known);
    EXPECT_EQ(t.distance, 1.0f);
    EXPECT_EQ(s.route_advance(*patrol, g, {2, 0, 0}), patrol->remaining);
}

TEST(GameSetup, SnapsOutOfWallsOnlyOnANetworkWithWalls) {
    test::KitNav nav = level();
    GameSetup& s = *nav.setup;
    const std::optional<Vec3> out = s.snap_point(nav.graph(), {12.0f, 0.5f, 10.1f}, 0.4f);
    ASSERT_TRUE(out.has_value());
    EXPECT_NEAR(out->z, 10.4f, 1e-5f);
    // A wall that a link crosses holds nobody off.
    EXPECT_EQ(s.snap_point(nav.graph(), {3.6f, 0.5f, 0}, 0.4f), (Vec3{3.6f, 0.5f, 0}));
    NavGraph bare = nav.graph();
    bare.has_walls = false;
    EXPECT_EQ(s.snap_point(bare, {12.0f, 0.5f, 10.1f}, 0.4f), std::nullopt);
}

TEST(GameSetup, MakesACaptainOfAGuardFromATemplate) {
    test::KitNav nav = level();
    DroneTypes types;
    for (std::uint16_t k = 0; k < 16; ++k) {
        types.bit_descs.push_back(static_cast<std::uint16_t>((k << 3) | (k << 8)));
        types.bit_masks.push_back(1u << k);
    }
    TuningTable tuning;
    tuning.DroneCaptain_Mod_Health = 2.0f;
    tuning.DroneCaptain_Mod_BulletDamage = 1.5f;
    tuning.DroneCaptain_Mod_BulletAccuracy = 1.0f;
    TickRefs refs;
    refs.drone_types = &types;
    refs.tuning = &tuning;
    refs.difficulty = 2;
    objects::Drone g;
    g.variant = 3;
    g.bit_words[0] = 1u << 5;  // difficulty 2's captain property
    g.health = g.max_health = 10.0f;
    nav.setup->apply_placement_bits(g, refs);
    EXPECT_EQ(g.captain, 1);
    EXPECT_EQ(g.character_id, 0x05000006u);
    EXPECT_EQ(g.health, 20.0f);
    EXPECT_EQ(g.damage_scale, 1.5f);
}

TEST(GameSharedServices, MarksTheLinksNearADangerKeepingOtherBits) {
    test::KitNav nav = level();
    GameSharedServices shared;
    std::vector<std::vector<std::uint16_t>> marks(2, std::vector<std::uint16_t>(7, 0));
    marks[0][0] = 0x200;
    shared.mark_danger(marks, &nav.graph(), {0.5f, 0, 0}, 1.0f, 0x100);
    EXPECT_EQ(marks[0][0], 0x300);
    EXPECT_EQ(marks[0][1], 0x100);  // from node 1 to 2, 0.5 away
    EXPECT_EQ(marks[0][2], 0);
    shared.mark_danger(marks, nullptr, {0.5f, 0, 0}, 1.0f, 0x100);  // no network: nothing
}

}  // namespace
}  // namespace gw::ai
