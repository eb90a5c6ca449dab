#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/mp/bots/bot_brain.hpp"
#include "game/mp/bots/bot_route.hpp"
#include "game/mp/bots/bot_test_values.hpp"
#include "game/nav/graph.hpp"
#include "game/player/walk_clear.hpp"
#include "game/world/world.hpp"
#include "support/game/mp/bot_arena_kit.hpp"
#include "support/game/mp/nav_area_kit.hpp"

namespace gw::mp {
namespace {

// The arena's floor is y = 0 and its wall stands across z = 10 for x in
// [-50, 50]. A navigation point at 0.3 raised by the eye height is at the
// height of a bot's feet when its eye is at 1.7.
constexpr float NAV_Y = 0.3f, FEET_Y = 1.0f;

Vec3 nav_at(float x, float z) { return {x, NAV_Y, z}; }
Vec3 feet_at(float x, float z) { return {x, FEET_Y, z}; }
Vec3 eye_of(Vec3 nav_point) { return {nav_point.x, nav_point.y + MpBot::EYE_RAISE, nav_point.z}; }
MpBot bot_with_feet(float x, float z, float yaw = 0.0f) { return test::bot_at({x, EYE_Y, z}, yaw); }

BotContext context(const nav::NavGraph* graph, const world::World* world = &arena()) {
    BotContext ctx;
    ctx.nav = graph;
    ctx.world = world;
    return ctx;
}

// In single precision throughout, as the bots measure.
float horizontal(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

std::uint32_t pick(Rng& rng, std::uint32_t n) { return bot_r16(rng) % n; }

// ---- the search ----

// A textbook search: a queue ordered by (cost, point), so equal costs settle
// the lower point first, over an adjacency read from the edge list.
std::vector<std::uint16_t> textbook_route(const nav::NavPath& area, const std::vector<NavCandidate>& starts,
                                          const std::vector<NavCandidate>& ends) {
    const std::size_t n = area.nodes.size();
    std::vector<std::vector<std::pair<std::size_t, float>>> adjacent(n);
    for (const nav::NavLink& l : area.links) {
        adjacent[l.from].push_back({l.to, l.length});
        if (l.to != l.from) adjacent[l.to].push_back({l.from, l.length});
    }
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> cost(n, inf);
    std::vector<std::size_t> previous(n, n);
    std::vector<bool> done(n, false);
    for (const NavCandidate& c : starts) cost[c.point] = std::min(cost[c.point], c.distance);
    std::set<std::pair<float, std::size_t>> queue;
    for (std::size_t i = 0; i < n; ++i)
        if (cost[i] < inf) queue.insert({cost[i], i});
    while (!queue.empty()) {
        const std::size_t u = queue.begin()->second;
        queue.erase(queue.begin());
        done[u] = true;
        for (const auto& [v, w] : adjacent[u]) {
            if (done[v] || !(cost[u] + w < cost[v])) continue;
            queue.erase({cost[v], v});
            cost[v] = cost[u] + w;
            previous[v] = u;
            queue.insert({cost[v], v});
        }
    }
    std::size_t goal = n;
    float best = inf;
    for (const NavCandidate& c : ends) {
        if (c.distance + cost[c.point] < best) {
            best = c.distance + cost[c.point];
            goal = c.point;
        }
    }
    std::vector<std::uint16_t> route;
    for (std::size_t p = goal; p < n; p = previous[p]) route.insert(route.begin(), static_cast<std::uint16_t>(p));
    return route;
}

TEST(BotRouteSearch, FindsTheTextbookRouteOnRandomAreas) {
    Rng rng = Rng::from_seed(86);
    std::size_t routed = 0;
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        test::NavAreaBuilder b;
        const std::uint32_t n = 1 + pick(rng, 30);
        for (std::uint32_t i = 0; i < n; ++i) b.point(nav_at(static_cast<float>(i), 0.0f));
        // Small whole costs, so equal costs and their tie rules come up often.
        const std::uint32_t edges = pick(rng, 3 * n);
        for (std::uint32_t e = 0; e < edges; ++e)
            b.edge(static_cast<std::uint16_t>(pick(rng, n)), static_cast<std::uint16_t>(pick(rng, n)),
                   static_cast<float>(pick(rng, 5)));
        const nav::NavPath area = b.build();
        std::vector<NavCandidate> starts, ends;
        for (std::uint32_t k = 1 + pick(rng, 3); k > 0; --k)
            starts.push_back({static_cast<std::uint16_t>(pick(rng, n)), static_cast<float>(pick(rng, 4))});
        for (std::uint32_t k = 1 + pick(rng, 3); k > 0; --k)
            ends.push_back({static_cast<std::uint16_t>(pick(rng, n)), static_cast<float>(pick(rng, 4))});
        const std::vector<std::uint16_t> route = bot_route_points(area, bot_shortest_paths(area, starts), ends);
        EXPECT_EQ(route, textbook_route(area, starts, ends));
        if (route.size() > 1) ++routed;
    }
    EXPECT_GT(routed, 100u);  // the areas were not all trivial
}

TEST(BotRouteSearch, SkipsEdgesAndRoutePointsOutsideTheArea) {
    // Point 1 reaches point 2 only through an edge naming point 7, and lists
    // an edge that does not exist.
    nav::NavPath area = test::NavAreaBuilder{}
                            .point(nav_at(0, 0))
                            .point(nav_at(0, 5))
                            .point(nav_at(0, 9))
                            .edge(0, 1, 1.0f)
                            .edge(1, 7, 1.0f)
                            .edge(7, 2, 1.0f)
                            .build();
    area.node_links[1].push_back(9);
    area.node_links[2].push_back(1);  // names an edge that does not touch it
    const std::vector<NavCandidate> starts{{0, 0.5f}}, ends{{2, 0.0f}, {1, 2.0f}};
    const BotPathTree tree = bot_shortest_paths(area, starts);
    EXPECT_EQ(tree.cost[1], 1.5f);
    EXPECT_EQ(tree.cost[2], std::numeric_limits<float>::infinity());
    EXPECT_EQ(bot_route_points(area, tree, ends), (std::vector<std::uint16_t>{0, 1}));

    // A route naming a point the area lacks: following and its length read
    // around it (the run under the address sanitizer shows no stray read).
    const nav::NavGraph graph = test::nav_graph_of({area});
    MpBot bot = bot_with_feet(0, 0);
    bot.route = {0, 40, 1};
    bot.route_valid = 1;
    bot.destination = feet_at(0, 9);
    bot.waypoint = feet_at(0, 0);
    bot.segment_steps = 0;
    const BotContext ctx = context(&graph);
    EXPECT_TRUE(plan_route(bot, ctx, bot.destination, 1.0f));
    EXPECT_EQ(bot.route_cursor, 1u);
    EXPECT_EQ(bot.waypoint, eye_of(area.nodes[1].position()));  // on to the next point the area holds
    EXPECT_FLOAT_EQ(remaining_route_length(bot, graph), 5.0f + 4.0f);

    // Backed up onto point 0 from behind the wall, its segment runs on past
    // the missing point.
    bot.position = {0, EYE_Y, 12};
    EXPECT_TRUE(plan_route(bot, ctx, bot.destination, 1.0f));
    EXPECT_EQ(bot.route_cursor, 0u);
    EXPECT_EQ(bot.segment_steps, 12);
    EXPECT_NEAR(bot.segment_step.z, 0.4f, 1e-6f);

    bot.route_area = 3;  // an area the graph lacks
    EXPECT_TRUE(plan_route(bot, ctx, bot.destination, 1.0f));
    EXPECT_EQ(remaining_route_length(bot, graph), 0.0f);
}

// ---- point candidates ----

std::vector<NavCandidate> reference_candidates(const nav::NavPath& area, Vec3 point) {
    std::vector<std::pair<float, std::uint16_t>> near;
    for (std::size_t i = 0; i < area.nodes.size(); ++i) {
        const Vec3 p = area.nodes[i].position();
        const float d = horizontal(p, point);
        if (d < 30.0f && std::fabs(p.y + 0.7f - point.y) < 3.0f) near.push_back({d, static_cast<std::uint16_t>(i)});
    }
    std::sort(near.begin(), near.end());
    near.resize(std::min<std::size_t>(near.size(), 10));
    std::vector<NavCandidate> out;
    for (const auto& [d, i] : near)
        if (out.size() < 3 && player::walk_clear_between(arena(), point, eye_of(area.nodes[i].position())))
            out.push_back({i, d});
    return out;
}

TEST(BotNavCandidates, AreTheNearestWalkableOfTheNearestTen) {
    Rng rng = Rng::from_seed(7);
    const float heights[] = {NAV_Y, NAV_Y, NAV_Y, NAV_Y + 1.2f, NAV_Y + 2.0f, NAV_Y - 1.6f, NAV_Y + 3.5f};
    std::size_t partial = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        test::NavAreaBuilder b;
        // Points around the wall and past its end at x = 50, some on whole
        // metres so equal distances occur.
        const std::uint32_t n = 5 + pick(rng, 40);
        for (std::uint32_t i = 0; i < n; ++i) {
            const float x = 30.0f + static_cast<float>(pick(rng, 400)) * 0.1f;
            const float z = -10.0f + static_cast<float>(pick(rng, 40));
            b.point({x, heights[pick(rng, 7)], z});
        }
        const nav::NavPath area = b.build();
        const Vec3 point = feet_at(30.0f + static_cast<float>(pick(rng, 40)), static_cast<float>(pick(rng, 20)));
        const std::vector<NavCandidate> got = nav_point_candidates(area, arena(), point);
        EXPECT_EQ(got, reference_candidates(area, point));
        if (!got.empty() && got.size() < 3) ++partial;
    }
    EXPECT_GT(partial, 0u);  // the wall and the heights turned some down
}

// ---- planning ----

TEST(BotPlanRoute, WalksStraightWithoutARoute) {
    // A and B on the bot's side of the wall, C behind it but joined to neither.
    const nav::NavGraph graph = test::nav_graph_of({test::NavAreaBuilder{}
                                                        .point(nav_at(-5, 5))
                                                        .point(nav_at(5, 5))
                                                        .point(nav_at(0, 14))
                                                        .edge(0, 1)
                                                        .build()});
    struct Row {
        const char* name;
        Vec3 target;
        const nav::NavGraph* graph;
    };
    const Row rows[] = {
        {"same floor, free line", feet_at(20, 3), &graph},
        {"behind the wall, no path", feet_at(0, 15), &graph},
        {"behind the wall, no point near", feet_at(0, 45), &graph},
        {"no navigation", feet_at(0, 15), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = bot_with_feet(0, 3);
        bot.think_ticks = 500;
        ASSERT_TRUE(plan_route(bot, context(row.graph), row.target, 0.75f));
        EXPECT_TRUE(bot.route.empty());
        EXPECT_EQ(bot.route_valid, row.graph != nullptr ? 1 : 0);
        const float d = horizontal(bot.position, row.target);
        EXPECT_EQ(bot.steer_flag, 1u);
        EXPECT_FLOAT_EQ(bot.steer_x, (row.target.x - bot.position.x) / d);
        EXPECT_FLOAT_EQ(bot.steer_z, (row.target.z - bot.position.z) / d);
        EXPECT_EQ(bot.steer_strength, 0.75f);
    }

    // A world without collision geometry plans nothing either.
    const std::unique_ptr<world::World> empty = test::bare_world();
    MpBot bot = bot_with_feet(0, 3);
    ASSERT_TRUE(plan_route(bot, context(&graph, empty.get()), feet_at(0, 15), 1.0f));
    EXPECT_EQ(bot.route_valid, 0);
}

TEST(BotPlanRoute, AnswersFalseOnceStuckThreeTimes) {
    const nav::NavGraph graph;
    for (const nav::NavGraph* g : {&graph, static_cast<const nav::NavGraph*>(nullptr)}) {
        for (const std::uint8_t stuck : std::initializer_list<std::uint8_t>{0, 2, 3, 200}) {
            SCOPED_TRACE(stuck);
            MpBot bot = bot_with_feet(0, 0);
            bot.stuck_count = stuck;
            EXPECT_EQ(plan_route(bot, context(g), feet_at(5, 0), 1.0f), stuck < 3);
            EXPECT_EQ(bot.steer_flag, 1u);  // it still steers
        }
    }
}

TEST(BotPlanRoute, GoesAroundTheWallInTheFirstUsableArea) {
    // The first area is closed; its point would be the nearest.
    const nav::NavGraph graph = test::nav_graph_of({
        test::NavAreaBuilder{}.point(nav_at(-40, 4)).flags(0x4).build(),
        test::NavAreaBuilder{}.point(nav_at(-52, 5)).point(nav_at(-52, 15)).edge(0, 1).build(),
    });
    MpBot bot = bot_with_feet(-40, 5);
    bot.think_ticks = 77;
    const Vec3 target = feet_at(-40, 15);
    ASSERT_TRUE(plan_route(bot, context(&graph), target, 1.0f));
    EXPECT_EQ(bot.route, (std::vector<std::uint16_t>{0, 1}));
    EXPECT_EQ(bot.route_area, 1u);
    EXPECT_EQ(bot.route_cursor, 0u);
    EXPECT_EQ(bot.destination, target);
    EXPECT_EQ(bot.plan_tick, 77u);
    // The first point is far but in sight: reached, yet its next step is too far to take.
    EXPECT_EQ(bot.waypoint, eye_of(nav_at(-52, 5)));
    EXPECT_EQ(bot.segment_index, 0);
    EXPECT_EQ(bot.segment_steps, 25);
    EXPECT_FLOAT_EQ(bot.steer_x, -1.0f);
    EXPECT_FLOAT_EQ(std::fabs(bot.yaw), 0.25f);  // half a turn away: one limited turn
    EXPECT_FLOAT_EQ(remaining_route_length(bot, graph), 12.0f + 10.0f + 12.0f);
}

TEST(BotPlanRoute, AFollowingBotGetsAroundTheWall) {
    const nav::NavGraph graph = test::nav_graph_of(
        {test::NavAreaBuilder{}.point(nav_at(-52, 5)).point(nav_at(-52, 15)).edge(0, 1).build()});
    MpBot bot = bot_with_feet(-40, 5);
    const Vec3 target = feet_at(-40, 15);
    const BotContext ctx = context(&graph);
    int ticks = 0;
    for (; ticks < 1000 && horizontal(bot.position, target) > 0.5f; ++ticks) {
        ASSERT_TRUE(plan_route(bot, ctx, target, 1.0f));
        const Vec3 before = bot.position;
        bot.position.x += 0.3f * bot.steer_x;
        bot.position.z += 0.3f * bot.steer_z;
        // It never walks through the wall.
        ASSERT_TRUE(player::walk_clear_between(arena(), before, bot.position)) << ticks;
        ++bot.think_ticks;
    }
    EXPECT_LT(ticks, 200);
}

TEST(BotPlanRoute, PlansAgainOnlyWhenTheRouteIsStale) {
    const nav::NavGraph graph;
    struct Row {
        const char* name;
        std::uint8_t valid;
        std::uint32_t plan_tick, age;
        Vec3 moved;
        bool again;
    };
    const Row rows[] = {
        {"no route", 0, 1000, 5, {}, true},
        {"moved, but planned 19 ticks ago", 1, 1000, 19, {9, 0, 0}, false},
        {"moved 3.0", 1, 1000, 20, {0, 0, 3.0f}, false},
        {"moved past 3.0", 1, 1000, 20, {0, 0, 3.01f}, true},
        {"climbed 1.5", 1, 1000, 20, {0, 1.5f, 0}, false},
        {"fell past 1.5", 1, 1000, 20, {0, -1.51f, 0}, true},
        {"240 ticks old", 1, 1000, 240, {}, false},
        {"241 ticks old", 1, 1000, 241, {}, true},
        {"tick count wrapped", 1, 0xFFFFFFF0u, 241, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = bot_with_feet(0, 0);
        bot.route_valid = row.valid;
        bot.plan_tick = row.plan_tick;
        bot.think_ticks = bot.plan_tick + row.age;
        bot.destination = feet_at(2, 0);
        const Vec3 target{bot.destination.x + row.moved.x, bot.destination.y + row.moved.y,
                          bot.destination.z + row.moved.z};
        plan_route(bot, context(&graph), target, 1.0f);
        EXPECT_EQ(bot.plan_tick == bot.think_ticks, row.again);
        if (row.again) {
            EXPECT_EQ(bot.destination, target);
        }
    }
}

TEST(BotPlanRoute, CutsTheRouteShortByThePointFlags) {
    // The wall parts the bot from the target; P1, past the wall's end, is in
    // sight of both, P0 and P2 only of one each.
    const Vec3 from = feet_at(40, -14), target = feet_at(40, 34);
    struct Row {
        std::uint32_t f0, f1, f2;
        std::vector<std::uint16_t> route;
    };
    const Row rows[] = {
        {0, 0, 0, {1}},    {2, 2, 0, {0, 1}}, {4, 4, 0, {0, 1}}, {2, 4, 0, {1}},
        {0, 2, 2, {1, 2}}, {0, 6, 4, {1, 2}}, {6, 2, 4, {0, 1}}, {1, 1, 1, {1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.f0 << " " << row.f1 << " " << row.f2);
        const nav::NavGraph graph = test::nav_graph_of({test::NavAreaBuilder{}
                                                            .point(nav_at(41, -14), row.f0)
                                                            .point(nav_at(60, 10), row.f1)
                                                            .point(nav_at(41, 34), row.f2)
                                                            .edge(0, 1)
                                                            .edge(1, 2)
                                                            .build()});
        MpBot bot = bot_with_feet(from.x, from.z);
        plan_route(bot, context(&graph), target, 1.0f);
        EXPECT_EQ(bot.route, row.route);
    }
}

// ---- following ----

// A bot on a hand-made route over three points in a line along z, planned
// this tick so that no call plans again.
struct Follower {
    nav::NavGraph graph;
    MpBot bot;
    Follower(std::vector<float> zs, Vec3 feet) {
        test::NavAreaBuilder b;
        for (float z : zs) b.point(nav_at(0, z));
        graph = test::nav_graph_of({b.build()});
        bot = bot_with_feet(feet.x, feet.z);
        for (std::size_t i = 0; i < zs.size(); ++i) bot.route.push_back(static_cast<std::uint16_t>(i));
        bot.route_valid = 1;
        bot.destination = feet_at(0, zs.back() + 3.0f);
    }
    Vec3 point(std::size_t k) const { return eye_of(graph.paths[0].nodes[k].position()); }
    void on_segment(std::uint64_t cursor, std::int32_t steps, std::int32_t index, Vec3 step) {
        bot.route_cursor = cursor;
        bot.segment_start = point(cursor);
        bot.segment_step = step;
        bot.segment_steps = steps;
        bot.segment_index = index;
        bot.waypoint = {bot.segment_start.x + static_cast<float>(index) * step.x,
                        bot.segment_start.y + static_cast<float>(index) * step.y,
                        bot.segment_start.z + static_cast<float>(index) * step.z};
    }
    void step() { ASSERT_TRUE(plan_route(bot, context(&graph), bot.destination, 1.0f)); }
};

TEST(BotFollowRoute, SetsUpEachSegmentInStepsOfAtMostFortyCentimetres) {
    struct Row {
        const char* name;
        float length;  // from point 1 on
        bool last;     // point 1 is the last: its segment ends at the destination
        std::int32_t steps;
    };
    const Row rows[] = {
        {"short", 0.3f, false, 1},     {"exactly a step", 0.4f, false, 1}, {"under a metre", 0.9f, false, 0},
        {"a metre and a half", 1.5f, false, 2}, {"almost four", 3.9f, false, 7}, {"ten", 10.0f, false, 25},
        {"to the destination", 3.0f, true, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<float> zs{0.0f, 1.0f};
        if (!row.last) zs.push_back(1.0f + row.length);
        Follower f(zs, feet_at(0, 0));
        f.on_segment(0, 0, 0, {});  // point 0 reached, its segment done
        f.step();
        EXPECT_EQ(f.bot.route_cursor, 1u);
        EXPECT_EQ(f.bot.segment_index, 0);
        EXPECT_EQ(f.bot.segment_steps, row.steps);
        EXPECT_EQ(f.bot.segment_start, f.point(1));
        EXPECT_EQ(f.bot.waypoint, f.point(1));
        EXPECT_NEAR(f.bot.segment_step.z, std::min(row.length, 0.4f), 1e-5f);
        EXPECT_EQ(f.bot.segment_step.x, 0.0f);
    }
}

TEST(BotFollowRoute, TakesOneStepPerCall) {
    Follower f({-40.0f, -30.0f, -20.0f}, feet_at(0, -40));
    f.on_segment(0, 25, 0, {0, 0, 0.4f});
    for (std::int32_t i = 1; i <= 3; ++i) {
        f.step();
        EXPECT_EQ(f.bot.segment_index, i);
        EXPECT_NEAR(f.bot.waypoint.z, -40.0f + 0.4f * static_cast<float>(i), 1e-5f);
    }
    // At the segment's end the next segment begins, and nothing more that call.
    f.on_segment(0, 25, 25, {0, 0, 0.4f});
    f.bot.position.z = -30.0f;
    f.step();
    EXPECT_EQ(f.bot.route_cursor, 1u);
    EXPECT_EQ(f.bot.segment_index, 0);
    EXPECT_EQ(f.bot.waypoint, f.point(1));

    // A next step beyond 2 m is not taken, even in sight.
    f.bot.position.z = -40.0f;
    f.on_segment(0, 25, 0, {0, 0, 3.0f});
    f.step();
    EXPECT_EQ(f.bot.segment_index, 0);

    // Nor one behind the wall at z = 10, unless it is nearer than 0.4.
    Follower w({5.0f, 15.0f}, feet_at(0, 9.5f));
    w.on_segment(0, 25, 12, {0, 0, 0.4f});  // waypoint at z = 9.8, the next at 10.2
    w.step();
    EXPECT_EQ(w.bot.segment_index, 12);
    w.bot.position.z = 9.9f;
    w.step();
    EXPECT_EQ(w.bot.segment_index, 13);
}

TEST(BotFollowRoute, BacksUpWhenTheWaypointIsOutOfSight) {
    // The route runs through the wall at z = 10; the bot stands at z = 8.
    {
        SCOPED_TRACE("to the step before");
        Follower f({5.0f, 15.0f, 25.0f}, feet_at(0, 8));
        f.on_segment(0, 25, 13, {0, 0, 0.4f});  // waypoint at z = 10.2, behind the wall
        f.step();
        EXPECT_NEAR(f.bot.waypoint.z, 9.8f, 1e-5f);
        EXPECT_EQ(f.bot.route_cursor, 0u);
    }
    {
        SCOPED_TRACE("to the point before");
        Follower f({5.0f, 15.0f, 25.0f}, feet_at(0, 8));
        f.on_segment(1, 25, 0, {0, 0, 0.4f});  // waypoint at z = 15
        f.step();
        EXPECT_EQ(f.bot.route_cursor, 0u);
        EXPECT_EQ(f.bot.segment_index, 0);
        EXPECT_EQ(f.bot.segment_steps, 25);
        EXPECT_EQ(f.bot.waypoint, f.point(0));
        EXPECT_FLOAT_EQ(f.bot.steer_z, -1.0f);
    }
    {
        SCOPED_TRACE("nowhere to go back to");
        Follower f({15.0f, 25.0f}, feet_at(0, 8));
        f.on_segment(0, 25, 0, {0, 0, 0.4f});
        f.step();
        EXPECT_EQ(f.bot.route_cursor, 0u);
        EXPECT_EQ(f.bot.waypoint, f.point(0));
    }
}

TEST(BotFollowRoute, HeadsForTheDestinationPastTheLastPoint) {
    Follower f({0.0f, 1.0f}, feet_at(0, 4));
    f.bot.destination = feet_at(6, 4);
    f.bot.route_cursor = 2;
    f.step();
    EXPECT_EQ(f.bot.waypoint, f.bot.destination);
    EXPECT_FLOAT_EQ(f.bot.steer_x, 1.0f);
    EXPECT_FLOAT_EQ(remaining_route_length(f.bot, f.graph), 6.0f);
}

// ---- steering ----

TEST(BotSteering, TurnsAtMostAQuarterRadianAndStaysWithinPi) {
    struct Row {
        const char* name;
        float yaw, angle;  // the bot's yaw, the direction of the target
        float expected;
    };
    const Row rows[] = {
        {"small turn", 0.0f, 0.1f, 0.1f},
        {"limited left", 0.0f, HALF_PI, 0.25f},
        {"limited right", 0.0f, -HALF_PI, -0.25f},
        {"across pi", 3.0f, -3.0f, 3.25f - SIN_TWO_PI},
        {"across minus pi", -3.0f, 3.0f, -3.25f + SIN_TWO_PI},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MpBot bot = bot_with_feet(0, 0, row.yaw);
        const SineCosine d = console_sin_cos(row.angle);
        ASSERT_TRUE(plan_route(bot, context(nullptr), feet_at(20.0f * d.cos, 20.0f * d.sin), 1.0f));
        EXPECT_NEAR(bot.yaw, row.expected, 0.005f);  // the quick arctangent is a little off
        EXPECT_LE(std::fabs(wrapped_angle_delta(row.yaw, bot.yaw)), 0.25f + 1e-6f);
    }
    // A target on the spot: no request, no turn.
    MpBot bot = bot_with_feet(3, 4, 1.0f);
    ASSERT_TRUE(plan_route(bot, context(nullptr), feet_at(3, 4), 1.0f));
    EXPECT_EQ(bot.steer_flag, 0u);
    EXPECT_EQ(bot.yaw, 1.0f);
}

}  // namespace
}  // namespace gw::mp
