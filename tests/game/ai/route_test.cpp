/*
 * Checks how a guard finds its navigation area, plans and walks a route to a goal or target,
 * reacts to flagged nodes, and gets back to its patrol. Most tests build a graph of nodes in a row
 * along x, put a guard on its first node and let a fake navigation stand in for planner and
 * walker. The fake logs its calls and takes preset answers (remaining distance, plan failure, walk
 * statuses), so a test can pin both the status returned and which services were asked, in which
 * order. Route, goal and requested state stay on the guard between calls, so later steps of a test
 * depend on earlier ones and reset fields where a fresh start is needed.
 */
#include "game/ai/route.hpp"

#include <gtest/gtest.h>

#include "support/game/ai/guard_kit.hpp"
#include "support/game/nav/plain_graph.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// The refs hold plain pointers to this object's own graph, fake and tables. A copied or moved
// fixture would still point into the old one, so each test builds it in place and keeps it there.
struct RouteFixture {
    NavGraph nav;
    test::FakeNav fake;
    DroneAnimTables tables = test::AnimTablesBuilder{}.build();
    TickRefs refs;
    Drone g;

    explicit RouteFixture(NavGraph graph) : nav(std::move(graph)) {
        refs.nav = &nav;
        refs.setup = &fake;
        refs.anim_tables = &tables;
        // The position lies 0.6 above the feet, so this guard stands at y = 0, level with the
        // row's nodes.
        g.pos = {0.0f, 0.6f, 0.0f};
    }
};

Vec3 node_at(float x, float y, float z) { return {x, y, z}; }

TEST(NavArea, PrefersNodesWithinFourMetresOfHeightThenTheNearest) {
    struct Row {
        const char* name;
        std::vector<NavPath> areas;
        std::uint64_t state, area;
    };
    const auto area = [](std::uint32_t flags, const std::vector<Vec3>& nodes) {
        return test::plain_path(nodes, {}, flags);
    };
    // Height decides before distance: 3.9 is under the limit of 4 and wins from 10 m away, while 5
    // is over it and loses from 1 m. Distance is horizontal, and areas flagged 0x01, 0x04 or 0x08
    // are passed over, whereas 0x02 is still usable. With no usable node both state and area stay
    // 0.
    const Row rows[] = {
        {"3.9 above at 10 m beats 5 above at 1 m",
         {area(0, {node_at(1, 5, 0)}), area(0, {node_at(10, 3.9f, 0)})},
         1,
         1},
        {"equal distances keep the earlier", {area(0, {node_at(2, 0, 0)}), area(0, {node_at(0, 0, 2)})}, 1, 0},
        {"the nearer of two far nodes", {area(0, {node_at(9, 9, 0)}), area(0, {node_at(3, 9, 0)})}, 1, 1},
        {"flagged areas are skipped",
         {area(0x01, {node_at(0, 0, 0)}), area(0x04, {node_at(0, 0, 0)}), area(0x08, {node_at(0, 0, 0)}),
          area(0x02, {node_at(50, 0, 0)})},
         1,
         3},
        {"no usable node", {area(0x01, {node_at(0, 0, 0)}), area(0, {})}, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NavGraph nav;
        nav.paths = row.areas;
        Drone g;  // feet at y = 0
        g.pos = {0, 0.6f, 0};
        find_nav_area(g, nav);
        EXPECT_EQ(g.nav_area_state, row.state);
        EXPECT_EQ(g.nav_area, row.area);
        // Settled once: a later look-up changes nothing.
        g.nav_area = 77;
        // This also holds for the row that found nothing: its state is still 0, so the search may
        // run again, but a search without a result leaves nav_area at 77.
        find_nav_area(g, nav);
        EXPECT_EQ(g.nav_area, 77u);
    }
}

TEST(NavArea, AgreesWithABruteForceChoice) {
    std::uint32_t seed = 12345;
    // A fixed generator keeps the cases the same on each run. The unsigned seed wraps on overflow,
    // and the results run from -10.00 to 9.99 in steps of 0.01.
    const auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<float>((seed >> 8) % 2000) / 100.0f - 10.0f;
    };
    for (int c = 0; c < 300; ++c) {
        NavGraph nav;
        std::vector<std::tuple<std::uint64_t, Vec3>> all;
        for (int a = 0; a < 4; ++a) {
            // At most one of the four areas is flagged in a round, since c + a covers four
            // consecutive numbers. Between 9 and 12 nodes therefore remain as candidates.
            const std::uint32_t flags = (c + a) % 5 == 0 ? 0x04 : 0;
            std::vector<Vec3> nodes;
            for (int n = 0; n < 3; ++n) {
                // x and y are drawn before the call so that the order of draws is fixed; several
                // next() calls among one call's arguments could run in an order chosen by the
                // compiler.
                const float x = next(), y = next();
                nodes.push_back(node_at(x, y, next()));
                if (flags == 0) all.emplace_back(a, nodes.back());
            }
            nav.paths.push_back(test::plain_path(nodes, {}, flags));
        }
        // Brute force: the near nodes (height within 4.0) first, then the
        // smallest distance, the earliest on ties.
        std::optional<std::pair<int, float>> best;  // (near ? 0 : 1, d)
        std::uint64_t best_area = 0;
        for (const auto& [a, p] : all) {
            // The guard's feet are at height 0, so the node's own y is the height difference.
            const int rank = std::fabs(p.y - 0.0f) < 4.0f ? 0 : 1;
            const float d = std::sqrt(p.x * p.x + p.z * p.z);
            if (!best || rank < best->first || (rank == best->first && d < best->second)) {
                best = {rank, d};
                best_area = a;
            }
        }
        Drone g;
        g.pos = {0, 0.6f, 0};
        find_nav_area(g, nav);
        ASSERT_EQ(g.nav_area_state, best ? 1u : 0u);
        if (best) {
            ASSERT_EQ(g.nav_area, best_area) << c;
        }
    }
}

// A level without a navigation network has no route for anyone.
TEST(MoveToGoal, AnswersNoRouteWithoutANetwork) {
    RouteFixture f(test::row_graph(6));
    f.refs.nav = nullptr;
    f.g.goal = Vec3{5, 0, 0};
    EXPECT_EQ(move_to_goal(f.g, f.refs, 2.0f), 8);
    EXPECT_EQ(move_to_target(f.g, f.refs, true), 8);
    EXPECT_TRUE(f.fake.calls.empty());
}

TEST(MoveToGoal, PlansMeasuresWalksAndFacesTheWaypoint) {
    RouteFixture f(test::row_graph(6));
    // Without a goal the answer is the same 8 as without a network, and the planner is not asked.
    EXPECT_EQ(move_to_goal(f.g, f.refs, 2.0f), 8);  // no goal
    EXPECT_TRUE(f.fake.calls.empty());

    f.g.goal = Vec3{5, 0, 0};
    f.g.goal_radius = 1.0f;
    f.fake.node_routes = true;
    // One area with five counters, one for each link between the six nodes.
    f.g.link_use = {std::vector<std::uint16_t>(5, 0)};
    EXPECT_EQ(move_to_goal(f.g, f.refs, 2.0f), 0);
    ASSERT_TRUE(f.g.move_route.has_value());
    // Routes to a goal carry version -1, which sets them apart from routes to a target: those
    // store the target's version to notice when it moves on.
    EXPECT_EQ(f.g.move_route->target_version, -1);
    EXPECT_EQ(f.g.move_route->arrive_radius, 2.0f);
    EXPECT_EQ(f.fake.calls, (std::vector<std::string>{"route_step", "find_route", "walk"}));
    // The goal at x = 5 lies on node 5, so that node is the hint, with no second value.
    EXPECT_EQ(f.fake.hints_seen.at(0), (NavHint{5, std::nullopt}));
    EXPECT_TRUE(f.fake.counters_seen.at(0));
    // The route runs over links 0 to 4; the first walk reached node 0, so index 1 counts from link 0.
    EXPECT_EQ(f.g.link_use[0], (std::vector<std::uint16_t>{1, 1, 1, 1, 1}));
    // The next waypoint is 1 m along x and 0 along z, and the heading is the arc tangent of x over
    // z, here a quarter turn.
    EXPECT_EQ(f.g.facing_goal, console_atan2(1.0f, 0.0f));

    // A second call keeps the route; 0.9 m left below a radius of 1.0 arrives without walking.
    f.fake.calls.clear();
    // 9.0 is a marker no heading here would produce; finding it unchanged shows that arriving does
    // not turn the guard.
    f.g.facing_goal = 9.0f;
    f.fake.remaining_override = 0.9f;
    EXPECT_EQ(move_to_goal(f.g, f.refs, 2.0f), 3);
    EXPECT_TRUE(f.fake.calls.empty());
    EXPECT_EQ(f.g.facing_goal, 9.0f);

    // Walk statuses: 3 and 12 pass, every other gives 0.
    f.fake.remaining_override = 5.0f;
    // With 5 m left the arrival test does not end the call early, so the walker's status decides
    // the answer.
    for (const auto& [walk, status] :
         std::vector<std::pair<std::uint8_t, std::uint8_t>>{{3, 3}, {12, 12}, {7, 0}, {2, 0}}) {
        f.fake.walk_statuses = {walk};
        EXPECT_EQ(move_to_goal(f.g, f.refs, 2.0f), status);
    }

    // The planner's failure drops the route and passes its status.
    f.g.move_route.reset();
    // The route was reset first because a kept route is not planned again, and the planner's
    // failure would then go unseen.
    f.fake.plan_failure = 6;
    EXPECT_EQ(move_to_goal(f.g, f.refs, 2.0f), 6);
    EXPECT_FALSE(f.g.move_route.has_value());
}

TEST(MoveToGoal, AGuardWithoutAreaPlansWithoutHintOrCounters) {
    NavGraph nav = test::row_graph(3);
    // The flag makes the only area unusable, so the area look-up finds nothing and its state stays
    // 0. The plan is still made, but without the node hint, and the link counters are withheld
    // although the guard has them.
    nav.paths[0].flags = 0x01;
    RouteFixture f(nav);
    f.g.goal = Vec3{2, 0, 0};
    f.g.link_use = {std::vector<std::uint16_t>(2, 0)};
    EXPECT_EQ(move_to_goal(f.g, f.refs, 2.0f), 0);
    EXPECT_EQ(f.g.nav_area_state, 0u);
    EXPECT_EQ(f.fake.hints_seen.at(0), NavHint{});
    EXPECT_FALSE(f.fake.counters_seen.at(0));
    EXPECT_EQ(f.fake.calls.front(), "find_route");
}

TEST(MoveToTarget, ReplansForANewVersionAndMeasuresWithoutWalking) {
    RouteFixture f(test::row_graph(6));
    f.g.target_point = {5, 0, 0};
    f.g.target_version = 3;
    // The hint comes from two of the four 16-bit fields: from the low end they are 1, 2, 1 and 9,
    // and the planner is given 2 and 9.
    f.g.area_hints = {0x0009'0001'0002'0001ull};
    f.fake.remaining_override = 5.0f;
    EXPECT_EQ(move_to_target(f.g, f.refs, false), 0);
    EXPECT_EQ(f.g.move_route->target_version, 3);
    EXPECT_EQ(f.fake.hints_seen.at(0), (NavHint{2, 9}));
    EXPECT_EQ(f.fake.calls, (std::vector<std::string>{"find_route"}));  // no walk, no zone or node hint

    f.fake.remaining_override = 1.9f;
    // The version is still 3, so the route is kept and only measured. 1.9 m counts as arrived, and
    // the walker is not called even though walking is allowed.
    EXPECT_EQ(move_to_target(f.g, f.refs, true), 3);
    EXPECT_EQ(f.fake.calls.size(), 1u);

    f.fake.remaining_override = 5.0f;
    EXPECT_EQ(move_to_target(f.g, f.refs, true), 2);  // a straight route walking
    // A new version makes the next call plan again before it walks. The walker's 7 is then turned
    // into 0, as for a goal.
    f.g.target_version = 4;
    f.fake.node_routes = true;
    f.fake.walk_statuses = {7};
    EXPECT_EQ(move_to_target(f.g, f.refs, true), 0);
    EXPECT_EQ(f.fake.calls, (std::vector<std::string>{"find_route", "walk", "find_route", "walk"}));
}

TEST(RouteNodes, QueueNodeSoundsBeforeTheFlagRules) {
    NavGraph nav = test::row_graph(4, 0.0f, {0x10000 | 0x80000 | 0x08, 0x02, 0x02, 0x40000 | 0x20000});
    RouteFixture f(nav);
    f.g.state = 0x30;
    // Node 0 carries two sound bits and 0x08. Both lines are queued although 0x08 stops the walk,
    // because the sounds come before the flag rules. The request 0x83 also saves the current state
    // 0x30 as the previous one.
    EXPECT_TRUE(on_route_node(f.g, f.nav, 0, 0, 1));
    std::vector<std::uint64_t> lines;
    for (const auto& r : f.g.speech_requests) lines.push_back(r.line);
    EXPECT_EQ(lines, (std::vector<std::uint64_t>{0x44, 0x47}));
    EXPECT_EQ(f.g.state_request, 0x83);
    EXPECT_EQ(f.g.previous_state, 0x30);

    f.g.speech_requests.clear();
    // The last node has only sound bits, so both lines are queued and the walk goes on. 0x46 comes
    // before 0x45: the queue order is not that of the line numbers.
    EXPECT_FALSE(on_route_node(f.g, f.nav, 0, 3, std::nullopt));
    EXPECT_EQ(f.g.speech_requests.size(), 2u);
    EXPECT_EQ(f.g.speech_requests[0].line, 0x46u);
    EXPECT_EQ(f.g.speech_requests[1].line, 0x45u);

    // A 0x02 pair requests 0x81 once; the same node again answers true quietly.
    f.g.state_request.reset();
    f.g.state = 0x81;
    f.g.previous_state = 0x11;
    // Nodes 1 and 2 both have 0x02, which makes them a pair. Starting in 0x81 shows that a
    // repeated request does not overwrite the previous state 0x11 with 0x81 itself.
    EXPECT_TRUE(on_route_node(f.g, f.nav, 0, 1, 2));
    EXPECT_EQ(f.g.state_request, 0x81);
    EXPECT_EQ(f.g.previous_state, 0x11);  // already in 0x81: nothing to remember
    EXPECT_EQ(f.g.flag2_node, 1);
    EXPECT_EQ(f.g.flag2_first, 1);
    f.g.state_request.reset();
    EXPECT_TRUE(on_route_node(f.g, f.nav, 0, 1, 2));
    EXPECT_FALSE(f.g.state_request.has_value());

    // Leaving the stretch: with keep_pair_mark the walking mode and mark go.
    f.g.walk_mode = 5;
    // Node 2 has 0x02 but node 3 does not, so this is the end of the stretch. The walking mode
    // survives until keep_pair_mark is set.
    EXPECT_FALSE(on_route_node(f.g, f.nav, 0, 2, 3));
    EXPECT_EQ(f.g.walk_mode, 5u);
    f.g.keep_pair_mark = 1;
    EXPECT_FALSE(on_route_node(f.g, f.nav, 0, 2, 3));
    EXPECT_EQ(f.g.walk_mode, 0u);
    EXPECT_FALSE(f.g.flag2_node.has_value());

    // Nodes beyond the area's list have no flags.
    EXPECT_FALSE(on_route_node(f.g, f.nav, 0, 40, std::nullopt));
    EXPECT_FALSE(on_route_node(f.g, f.nav, 9, 0, std::nullopt));
}

TEST(RouteNodes, FlagRulesTakeTheFirstThatApplies) {
    struct Row {
        std::uint32_t flags, next_flags;
        bool stop;
        std::optional<std::uint8_t> request;
    };
    // Combined flags show the precedence: 0x08 with 0x40 requests 0x83 and not 0x84, and 0x20 with
    // 0x40 neither stops nor requests anything. The first two rows differ only in whether the next
    // node also has 0x04.
    const Row rows[] = {{0x04, 0x04, false, {}}, {0x04, 0, false, {}},  {0x08 | 0x40, 0, true, 0x83},
                        {0x20, 0, false, {}},    {0x40, 0, true, 0x84}, {0x20 | 0x40, 0, false, {}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        RouteFixture f(test::row_graph(2, 0.0f, {row.flags, row.next_flags}));
        // The modes and the mark start out set, so that a rule which clears them can be told from
        // one which leaves them alone.
        f.g.walk_mode = 3;
        f.g.walk_mode_b = 4;
        f.g.flag2_node = 9;
        EXPECT_EQ(on_route_node(f.g, f.nav, 0, 0, 1), row.stop);
        EXPECT_EQ(f.g.state_request, row.request);
        if (row.flags == 0x04) {
            EXPECT_EQ(f.g.walk_mode, 0u);
            EXPECT_FALSE(f.g.flag2_node.has_value());
            // Only a 0x04 node followed by another keeps its mark and the second walking mode. At
            // the end of such a stretch both go.
            EXPECT_EQ(f.g.flag4_node.has_value(), row.next_flags == 0x04);
            EXPECT_EQ(f.g.walk_mode_b, row.next_flags == 0x04 ? 4u : 0u);
        }
        if ((row.flags & 0x20) != 0) {
            EXPECT_EQ(f.g.flag20_node, 0);
        }
    }
}

TEST(WalkToGoal, RequestsByStatus) {
    struct Row {
        std::optional<std::uint8_t> failure;
        std::optional<std::uint8_t> walk;
        std::uint8_t after, ret, def;
        std::optional<std::uint8_t> state;
    };
    // Arrival requests the guard's own after-arrival state, or 0x65 if that is 0. Failure 6 gives
    // 0x5F and failure 10 requests nothing. Failure 9 falls back first to the return state, then
    // to the caller's default, and with both 0 to no request.
    const Row rows[] = {
        {{}, 3, 0x40, 0, 0, 0x40},    {{}, 3, 0, 0, 0, 0x65},    {6, {}, 0, 0, 0, 0x5F}, {10, {}, 0, 0x22, 0, {}},
        {9, {}, 0, 0x22, 0x33, 0x22}, {9, {}, 0, 0, 0x33, 0x33}, {9, {}, 0, 0, 0, {}},
    };
    for (const Row& row : rows) {
        RouteFixture f(test::row_graph(3));
        f.g.goal = Vec3{2, 0, 0};
        f.g.goal_radius = 1.0f;
        f.g.after_arrival_state = row.after;
        f.g.return_state = row.ret;
        f.g.return_held = 1;
        f.fake.plan_failure = row.failure;
        if (row.walk) f.fake.walk_statuses = {*row.walk};
        walk_to_goal(f.g, f.refs, row.def);
        EXPECT_EQ(f.g.state_request, row.state);
        // The fallback drops the hold on the return state even when it ends up requesting nothing,
        // as in the last row.
        if (row.failure && *row.failure != 6 && *row.failure != 10) {
            EXPECT_EQ(f.g.return_held, 0);
        }
    }
}

TEST(TryGoal, KeepsAWorkingGoalAndRestoresAFailingOne) {
    RouteFixture f(test::row_graph(3));
    f.g.goal = Vec3{1, 0, 0};
    f.g.goal_radius = 0.5f;
    EXPECT_FALSE(try_goal_near_target(f.g, f.refs));  // no crossing
    f.fake.crossing = Vec3{2, 0, 0};
    f.fake.remaining_override = 5.0f;
    // The crossing replaces the old goal, and the radius grows from 0.5 to the 3.0 used for such
    // goals.
    EXPECT_TRUE(try_goal_near_target(f.g, f.refs));
    EXPECT_EQ(f.g.goal, (Vec3{2, 0, 0}));
    EXPECT_EQ(f.g.goal_radius, 3.0f);

    f.g.goal = Vec3{1, 0, 0};
    f.g.goal_radius = 0.5f;
    const auto route = f.g.move_route;
    f.fake.plan_failure = 9;
    // Without a route the call has to plan and so meets failure 9. Goal and radius must then
    // return to their old values together, and no route to the crossing may be left behind.
    f.g.move_route.reset();
    EXPECT_FALSE(try_goal_near_target(f.g, f.refs));
    EXPECT_EQ(f.g.goal, (Vec3{1, 0, 0}));
    EXPECT_EQ(f.g.goal_radius, 0.5f);
    EXPECT_FALSE(f.g.move_route.has_value());
}

TEST(TryGoal, AlliesAreTriedOneTimeInFourInListOrder) {
    RouteFixture f(test::row_graph(3));
    f.g.id = 1;
    f.fake.remaining_override = 5.0f;
    // Ally 1 is the guard itself, ally 2 has a last value of 0 and is passed over, and the 2 on
    // ally 4 ends the list. That leaves ally 3, and only an ally that may be walked to costs a
    // random draw.
    f.g.allies = {{1, {9, 0, 0}, 1}, {2, {5, 0, 0}, 0}, {3, {6, 0, 0}, 1}, {4, {7, 0, 0}, 2}, {5, {8, 0, 0}, 1}};
    Rng rng = Rng::for_level(0);
    int taken = 0;
    for (int i = 0; i < 400; ++i) {
        f.g.goal.reset();
        f.g.move_route.reset();
        const std::uint64_t before = rng.draws;
        const bool ok = try_goal_at_ally(f.g, f.refs, rng);
        ASSERT_EQ(rng.draws - before, 1u);  // only ally 3 may be walked to; the list ends before 5
        if (ok) {
            ++taken;
            EXPECT_EQ(f.g.goal, (Vec3{6, 0, 0}));
            EXPECT_EQ(f.g.goal_radius, 3.0f);
        } else {
            EXPECT_FALSE(f.g.goal.has_value());
        }
    }
    // One in four of 400 tries is 100. The spread of such a count is about 8.7, so 35 leaves some
    // four times that.
    EXPECT_NEAR(taken, 100, 35);
}

TEST(Patrol, RejoinsTheNearestReachableNode) {
    RouteFixture f(test::row_graph(5));
    objects::NavRoute patrol;
    // The patrol runs backwards along the row, and its links are listed in the same reversed
    // order.
    patrol.nodes = {4, 3, 2, 1, 0};
    patrol.links = {3, 2, 1, 0};
    f.g.pos = {2.2f, 0.6f, 0};
    f.g.player_pos = {30, 0, 0};
    EXPECT_FALSE(rejoin_patrol(f.g, f.refs));  // no patrol route: after the player
    EXPECT_EQ(f.g.goal, (Vec3{30, 0, 0}));
    EXPECT_EQ(f.g.goal_radius, 2.0f);

    f.g.patrol_route = patrol;
    f.fake.remaining_override = 5.0f;
    // At x = 2.2 the nearest node is 2, third in the list and so index 2. Goals on the patrol take
    // a radius of 1.0, the fallback to the player 2.0.
    EXPECT_TRUE(rejoin_patrol(f.g, f.refs));
    EXPECT_EQ(f.g.patrol_index, 2);  // node 2 is nearest
    EXPECT_EQ(f.g.patrol_route->node_index, 2);
    EXPECT_EQ(f.g.goal, (Vec3{2, 0, 0}));
    EXPECT_EQ(f.g.goal_radius, 1.0f);

    // Nothing reachable: the nearest node is still the goal; a walkable plan requests 0x63.
    f.fake.links_ok = false;
    EXPECT_FALSE(rejoin_patrol(f.g, f.refs));
    EXPECT_EQ(f.g.state_request, 0x63);
    f.g.state_request.reset();
    // When even the plan to the nearest node fails, no state is requested and the goal falls back
    // to the player's position.
    f.fake.plan_failure = 8;
    EXPECT_FALSE(rejoin_patrol(f.g, f.refs));
    EXPECT_FALSE(f.g.state_request.has_value());
    EXPECT_EQ(f.g.goal, (Vec3{30, 0, 0}));
}

TEST(Patrol, OffsetIsSignedAlongTheRoute) {
    NavGraph nav = test::row_graph(5);
    // Lengths of 1, 2, 4 and 8 give each set of links its own sum, so a wrong link shows up in the
    // result.
    for (std::size_t i = 0; i < 4; ++i) nav.paths[0].links[i].length = static_cast<float>(1u << i);
    Drone g;
    g.player_pos = {2, 0.6f, 0};
    EXPECT_EQ(patrol_offset_to(g, nav, 0, 0), 0.0f);  // no patrol route
    objects::NavRoute patrol;
    patrol.nodes = {0, 1, 2, 3, 4};
    patrol.links = {0, 1, 2, 3};
    g.patrol_route = patrol;
    g.patrol_index = 2;
    EXPECT_EQ(patrol_offset_to(g, nav, 2.1f, 0), 0.0f);
    // From index 2 to node 4 the links 4 + 8 give 12. The way back to node 0 takes 2 + 1 and is
    // counted as -3, and from the last node all four links give -15.
    EXPECT_EQ(patrol_offset_to(g, nav, 4, 0), 12.0f);
    EXPECT_EQ(patrol_offset_to(g, nav, 0, 0), -3.0f);
    g.patrol_index = 99;  // clamped to the last node
    EXPECT_EQ(patrol_offset_to(g, nav, 0, 0), -15.0f);
    // A wall between the player and every node leaves no acceptable node.
    nav.has_walls = true;
    nav.walls = {test::plain_wall({-5, 0, 0.5f}, {10, 0, 0.5f}, 0, 3),
                 test::plain_wall({-5, -1, -0.5f}, {10, -1, -0.5f}, 0, 3)};
    // The player now stands at z = 5 with a wall at z = 0.5 before the row. The same query gave
    // -15 just before, so the 0 comes from the walls.
    g.player_pos = {2, 0.6f, 5};
    EXPECT_EQ(patrol_offset_to(g, nav, 0, 0), 0.0f);
}

}  // namespace
}  // namespace gw::ai
