/*
 * Tests finding routes over a path's nodes, cutting them into segments and steps, walking them
 * tick by tick, and marking links so that they cost more. nav_goal_node picks the goal nodes that
 * nav_find_route and nav_search take; the NavRoute that comes out, or one from nav_patrol_route,
 * is then changed in place by set_segment, advance_by and nav_path_walk. The graph raises the
 * nodes of the path descriptions, so expected node positions are read back from the graph. The
 * search is also held to two references written here, a step-by-step search and a Dijkstra.
 */
#include "game/nav/routes.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <optional>
#include <queue>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/nav/route_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::nav {
namespace {

namespace kit = test::kit;
using objects::NavRoute;
using test::chain_path;
using test::nav_level;
using test::nav_node;
using test::NavLevel;
using test::wall_path;

// Node flag bits. A segment that starts at a STOP node makes the route wait there; DOOR matters to
// the search only on links whose two ends both carry it.
constexpr std::uint16_t STOP = 0x1, DOOR = 0x2;

// The search passes a path index and the node it is leaving; true shuts the link.
const auto never_shut = [](std::uint64_t, std::uint16_t) { return false; };
const auto always_there = [](Vec3) { return true; };

// Compares floats by their bit pattern, since a NaN is unequal to itself and would fail a plain
// EXPECT_EQ.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Horizontal distance: height is left out, although a link's own length includes it. The search's
// estimates use this measure.
float hdist(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Gives the raised position held by the graph, which differs in y from the one in the path
// description.
Vec3 node_at(const NavLevel& lv, std::uint64_t path, std::uint16_t node) {
    return lv.graph.paths[path].nodes[node].position();
}

// Every link of the route joins the two route nodes beside it.
void expect_valid_route(const NavPath& path, const std::vector<std::uint16_t>& nodes,
                        const std::vector<std::uint16_t>& links) {
    // An ASSERT here leaves only this helper, so the calling test goes on after a failure.
    ASSERT_FALSE(nodes.empty());
    ASSERT_EQ(links.size() + 1, nodes.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        ASSERT_LT(links[i], path.links.size());
        const NavLink& l = path.links[links[i]];
        // Links can be walked from either end, so both directions are accepted.
        EXPECT_TRUE((l.from == nodes[i] && l.to == nodes[i + 1]) || (l.to == nodes[i] && l.from == nodes[i + 1]))
            << "link " << links[i] << " at " << i;
    }
}

TEST(NavFindRoute, ClearShortMoveIsAStraightRouteWithOrWithoutAPath) {
    // Both paths lie some 50 away from the start, so none of their nodes can take part; the second
    // row shows that the path asked for is still stored in the route.
    const NavLevel lv = nav_level({chain_path({{50, 0, 0}, {60, 0, 0}}), chain_path({{50, 0, 9}, {60, 0, 9}})});
    struct Row {
        const char* name;
        Vec3 goal;
        std::optional<std::uint64_t> path;
        std::uint64_t stored_path;
        std::int32_t step_count;
    };
    // The counts fit the length cut to a whole number and then divided by 0.4: 5 gives 12.5, so 12
    // steps, and 29.9 gives 29 / 0.4 = 72.5, so 72.
    const Row rows[] = {
        {"no path", {3, 0, 4}, std::nullopt, 0, 12},
        {"second path kept", {3, 0, 4}, 1, 1, 12},
        {"just under 30", {0, 0, 29.9f}, std::nullopt, 0, 72},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto r = nav_find_route(lv.graph, *lv.world, row.path, {0, 0, 0}, row.goal, {}, {}, never_shut);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->kind, 2);
        const NavRoute& route = r->route;
        EXPECT_TRUE(route.nodes.empty());
        EXPECT_TRUE(route.links.empty());
        EXPECT_FALSE(route.at_stop);
        EXPECT_EQ(route.seg_from, (Vec3{0, 0, 0}));
        EXPECT_EQ(route.seg_to, row.goal);
        EXPECT_EQ(route.step_index, 0);
        EXPECT_EQ(route.step_count, row.step_count);
        EXPECT_NEAR(std::sqrt(route.step.x * route.step.x + route.step.z * route.step.z), 0.4f, 1e-6f);
        EXPECT_EQ(route.path_index, row.stored_path);
        EXPECT_EQ(route.node_index, 0);
        EXPECT_EQ(route.start, (Vec3{0, 0, 0}));
        EXPECT_EQ(route.goal, row.goal);
        EXPECT_EQ(route.steer_point, (Vec3{0, 0, 0}));
        EXPECT_EQ(route.remaining, 0.0f);
        // A straight route arrives within 2 of its goal; a patrol route with a last leg uses 0.5
        // instead.
        EXPECT_EQ(route.arrive_radius, 2.0f);
        EXPECT_EQ(route.step_reach, 2.0f);
        EXPECT_EQ(route.mode, 0);
    }
}

TEST(NavFindRoute, AnswersEachFailureWithItsCode) {
    // Path 0 lies wholly beyond the start's box; path 1 behind the wall at
    // x = 2; path 2 has no nodes; path 3 falls into two unjoined halves.
    kit::AiPathDesc split = chain_path({{-5, 0, 0}, {-10, 0, 0}, {-30, 0, 0}, {-38, 0, 0}});
    // Replaces the chain's links and leaves out the one from node 1 to node 2, so nothing joins x
    // -10 to x -30.
    split.links = {{0, 1}, {2, 3}};
    const NavLevel lv = nav_level({chain_path({{30, 0, 0}, {40, 0, 0}, {50, 0, 0}, {60, 0, 0}}),
                                   chain_path({{5, 0, 0}, {15, 0, 0}, {25, 0, 0}, {35, 0, 0}}),
                                   {.name = "empty"},
                                   split,
                                   wall_path({2, 0, -50}, {2, 0, 50})});
    struct Row {
        const char* name;
        std::optional<std::uint64_t> path;
        Vec3 start, goal;
        bool no_goal_nodes;
        std::uint8_t code;
    };
    // Code 8 means no straight move and no usable path, 5 no node the start can reach, 4 no goal
    // node given, and 6 a search that ran out. Each goal is more than 30 away or behind the wall,
    // as a clear short move would succeed before any of these.
    const Row rows[] = {
        {"no path, goal beyond 30", std::nullopt, {-3, 0, 0}, {-40, 0, 0}, false, 8},
        {"no path, goal behind a wall", std::nullopt, {0, 0, 0}, {5, 0, 0}, false, 8},
        {"path index past the list", 9, {-3, 0, 0}, {-40, 0, 0}, false, 8},
        {"path without nodes", 2, {-3, 0, 0}, {-40, 0, 0}, false, 8},
        {"nodes beyond the start's box", 0, {0, 0, 0}, {62, 0, 0}, false, 5},
        {"nodes behind a wall", 1, {0, 0, 0}, {37, 0, 0}, false, 5},
        {"no goal candidates", 3, {-3, 0, 0}, {-40, 0, 0}, true, 4},
        {"goal in the other half", 3, {-3, 0, 0}, {-40, 0, 0}, false, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GoalNodes goal_nodes;
        // Only a path the graph has is looked up. The row with index 9 therefore passes empty goal
        // nodes and must still be answered with 8 for its index, not with 4 for the missing goal.
        if (!row.no_goal_nodes && row.path && *row.path < lv.graph.paths.size())
            goal_nodes = nav_goal_node(lv.graph, *lv.world, *row.path, row.goal, 0.0f, false, 0);
        const auto r = nav_find_route(lv.graph, *lv.world, row.path, row.start, row.goal, goal_nodes, {}, never_shut);
        // The error is read next, which is only valid when there is no value.
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error(), row.code);
    }
}

TEST(NavFindRoute, TrimsEndNodesAStraightMovePassesAndNamesTheFallback) {
    // A chain along x, 8 apart; in its second form both ends are pairs that
    // share a wall-crossing flag.
    kit::AiPathDesc chain = chain_path({{0, 0, 0}, {8, 0, 0}, {16, 0, 0}, {24, 0, 0}, {32, 0, 0}, {40, 0, 0}});
    const NavLevel lv = nav_level({chain});
    kit::AiPathDesc doors = chain;
    doors.nodes[0].words = {DOOR};
    doors.nodes[1].words = {DOOR};
    doors.nodes[4].words = {0x4};
    doors.nodes[5].words = {0x4};
    const NavLevel lv_doors = nav_level({doors});
    struct Row {
        const char* name;
        const NavLevel* level;
        GoalNodes goal_nodes;
        std::vector<std::uint16_t> nodes;
        std::uint8_t kind;
    };
    // At most one node goes at each end: node 2 is also only 17 from the start, yet the route
    // keeps node 1. With the fallback goal node 4, the search ends there, and node 4 is then
    // trimmed because node 3 reaches the goal directly.
    const Row rows[] = {
        {"both ends trimmed", &lv, {5, std::nullopt}, {1, 2, 3, 4}, 0},
        {"ends that share 0x2 or 0x4 kept", &lv_doors, {5, std::nullopt}, {0, 1, 2, 3, 4, 5}, 0},
        {"fallback goal node", &lv, {std::nullopt, 4}, {1, 2, 3}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Start and goal are 42 apart, past the limit of 30 for a straight move, so the search has
        // to run.
        const auto r = nav_find_route(row.level->graph, *row.level->world, 0, {-1, 0, 0.5f}, {41, 0, 0.5f},
                                      row.goal_nodes, {}, never_shut);
        ASSERT_TRUE(r.has_value()) << int{r.error()};
        EXPECT_EQ(r->kind, row.kind);
        EXPECT_EQ(r->route.nodes, row.nodes);
        expect_valid_route(row.level->graph.paths[0], r->route.nodes, r->route.links);
        EXPECT_EQ(r->route.node_index, 0);
        // The first segment runs between the first two nodes that were kept; the start point
        // itself is not part of it.
        EXPECT_EQ(r->route.seg_from, node_at(*row.level, 0, row.nodes[0]));
        EXPECT_EQ(r->route.seg_to, node_at(*row.level, 0, row.nodes[1]));
        EXPECT_EQ(r->route.steer_point, r->route.seg_from);
    }
}

TEST(NavGoalNode, TakesTheNearestClearNodeAndTheFirstRefusedOne) {
    // Node 0 (x 5) and node 1 (x 8) lie behind the wall at x = 3, node 2 (x -6) in front.
    NavLevel lv = nav_level({chain_path({{5, 0, 0}, {8, 0, 0}, {-6, 0, 0}}), wall_path({3, 0, -50}, {3, 0, 50})});
    // Zones are written straight into the built graph, so the filter rows depend only on these
    // keys: nodes 0 and 1 share 7, and node 2 has 9.
    lv.graph.paths[0].nodes[0].zone = 7;
    lv.graph.paths[0].nodes[1].zone = 7;
    lv.graph.paths[0].nodes[2].zone = 9;
    struct Row {
        const char* name;
        Vec3 point;
        bool filter;
        std::uint64_t key;
        GoalNodes want;
    };
    // Each expected pair is the reachable node, then the fallback. From x 0, node 0 is nearest at
    // 5 but refused by the wall, so it becomes the fallback and node 2, at 6, the answer. From x
    // 10, node 1 is clear at once, so no refused node is recorded.
    const Row rows[] = {
        {"refused nearest, then clear", {0, 0, 0}, false, 0, {2, 0}},
        {"nearest clear", {10, 0, 0}, false, 0, {1, std::nullopt}},
        {"zone with only refused nodes", {0, 0, 0}, true, 7, {std::nullopt, 0}},
        {"zone with the clear node", {0, 0, 0}, true, 9, {2, std::nullopt}},
        {"zone without nodes", {0, 0, 0}, true, 8, {std::nullopt, std::nullopt}},
        {"nothing within the box", {0, 0, 40}, false, 0, {std::nullopt, std::nullopt}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nav_goal_node(lv.graph, *lv.world, 0, row.point, 0.0f, row.filter, row.key), row.want);
    }
}

// The nodes a search expands, in order: every node carries 0x2, so the
// stop-link test hears of each node left through each of its links.
struct Probe {
    std::vector<std::uint16_t> shut{};  // the nodes whose door links are closed
    std::vector<std::uint16_t> left{};
    // Records the node even when the link is shut, so the list shows the questions in the order
    // they were asked. The tests read it after the search, which must therefore call this very
    // object and not a copy.
    bool operator()(std::uint64_t, std::uint16_t node) {
        left.push_back(node);
        return std::find(shut.begin(), shut.end(), node) != shut.end();
    }
};

// With DOOR on each node, the stop-link test is asked about each link of each expanded node, which
// makes the order of expansion visible.
kit::AiPathDesc all_doors(kit::AiPathDesc p) {
    for (kit::AiNode& n : p.nodes) n.words = {DOOR};
    return p;
}

TEST(NavSearch, ExpandsEqualEstimatesInTheOrderTheyWereInserted) {
    // A diamond S, A, B, G with A and B mirrored: both routes cost the same.
    kit::AiPathDesc diamond = all_doors(chain_path({{0, 0, 0}, {5, 0, 3}, {5, 0, -3}, {10, 0, 0}}));
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> links;
        std::vector<std::uint16_t> nodes, left;
    };
    // S, A and B each have two links and so appear twice; G is the goal and ends the search before
    // its links are tried. A and B tie at about 13.54, below G's 13.66, so both are expanded
    // before G. The second way to G costs the same as the first and does not replace it, so the
    // route runs through whichever node was inserted first.
    const Row rows[] = {
        {"A's link first", {{0, 1}, {0, 2}, {1, 3}, {2, 3}}, {0, 1, 3}, {0, 0, 1, 1, 2, 2}},
        {"B's link first", {{0, 2}, {0, 1}, {2, 3}, {1, 3}}, {0, 2, 3}, {0, 0, 2, 2, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        diamond.links = row.links;
        const NavLevel lv = nav_level({diamond});
        Probe probe;
        // Calls nav_search directly: nav_find_route would answer this clear move of 12 with a
        // straight route and never search.
        const auto r = nav_search(lv.graph, *lv.world, 0, {-1, 0, 0}, {11, 0, 0}, {3, std::nullopt}, {}, probe);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->nodes, row.nodes);
        EXPECT_EQ(probe.left, row.left);
    }
}

TEST(NavSearch, SkipsDoorLinksTheStopTestShutsAndOnlyThose) {
    // The short way S → A → G runs through door nodes; the long way S → B → G
    // has a plain node B in it.
    kit::AiPathDesc p = chain_path({{0, 0, 0}, {5, 0, 1}, {5, 0, -9}, {10, 0, 0}});
    p.links = {{0, 1}, {1, 3}, {0, 2}, {2, 3}};
    p.nodes[0].words = {DOOR};
    p.nodes[1].words = {DOOR};
    p.nodes[3].words = {DOOR};
    const NavLevel lv = nav_level({p});
    struct Row {
        const char* name;
        std::vector<std::uint16_t> shut, nodes;
    };
    // The test is asked about the node being left. Closing S blocks its link to A, and closing A
    // blocks the link on to G, after A has already been reached. B lacks the flag, so neither link
    // beside it is asked about, and closing it changes nothing.
    const Row rows[] = {
        {"open", {}, {0, 1, 3}},
        {"shut leaving S", {0}, {0, 2, 3}},
        {"shut leaving A", {1}, {0, 2, 3}},
        {"shut at B, which is no door", {2}, {0, 1, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Probe probe{row.shut};
        const auto r = nav_search(lv.graph, *lv.world, 0, {-1, 0, 0}, {11, 0, 0}, {3, std::nullopt}, {}, probe);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->nodes, row.nodes);
    }
}

TEST(NavSearch, MarksMultiplyALinksCost) {
    // S → G directly (length 1, link 0) or round by X (links 1 and 2, total `detour`).
    struct Row {
        const char* name;
        std::vector<std::uint16_t> marks;
        float detour;
        bool via_detour;
    };
    // A link costs its length times its mark plus one. With mark 3 the direct link costs 4, so G
    // is first reached at 0.5 + 4 = 4.5. The detour of 3.9 then lowers that to 4.4 and takes over;
    // one of 4.1 would make it 4.6 and is ignored.
    const Row rows[] = {
        {"mark 3 costs four times: 3.9 is cheaper", {3}, 3.9f, true},
        {"mark 3 costs four times: 4.1 is dearer", {3}, 4.1f, false},
        {"mark 0x100 costs 257 times: 256 is cheaper", {0x100}, 256.0f, true},
        {"mark 0x100 costs 257 times: 258 is dearer", {0x100}, 258.0f, false},
        {"a link past the marks list costs its length", {}, 1.5f, false},
        {"marks on the detour count too", {0, 1, 1}, 1.9f, false},
        {"unmarked", {0, 0, 0}, 1.5f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Places X above the middle of the direct link so that each half of the detour measures
        // detour / 2: for 3.9, the root of 1.95 squared less 0.25, about 1.885. The detour must be
        // longer than 1.
        const float h = std::sqrt(row.detour / 2 * (row.detour / 2) - 0.25f);
        kit::AiPathDesc p = chain_path({{0, 0, 0}, {1, 0, 0}, {0.5f, 0, h}});
        p.links = {{0, 1}, {0, 2}, {2, 1}};
        const NavLevel lv = nav_level({p});
        const auto r =
            nav_search(lv.graph, *lv.world, 0, {-0.5f, 0, 0}, {1.5f, 0, 0}, {1, std::nullopt}, row.marks, never_shut);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->nodes,
                  row.via_detour ? (std::vector<std::uint16_t>{0, 2, 1}) : (std::vector<std::uint16_t>{0, 1}));
    }
}

// A node linked to itself can be put back in the open list each time it is expanded, at an
// unchanged cost. These rows fix where that ends the search with code 6 and where a route still
// comes out.
TEST(NavSearch, LinksFromANodeToItselfEndWithinTheCap) {
    // S (0), A (1), G (2) with a zero-length link from one node to itself
    // appended as the last link; D (3) hangs off G, far from the way.
    struct Row {
        const char* name;
        std::vector<Vec3> points;
        std::uint16_t self;
        bool joined;  // G linked to A
        // Empty where the search is to give up with code 6.
        std::optional<std::vector<std::uint16_t>> nodes;
    };
    const std::vector<Vec3> bent = {{0, 0, 0}, {5, 0, 5}, {10, 0, 0}, {10, 0, 20}};
    const std::vector<Vec3> straight = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {10, 0, 20}};
    const Row rows[] = {
        {"at S, which stays cheapest", bent, 0, true, std::nullopt},
        {"at A, which stays cheapest", bent, 1, true, std::nullopt},
        {"at G", bent, 2, true, std::vector<std::uint16_t>{0, 1, 2}},
        {"at D, never reached", bent, 3, true, std::vector<std::uint16_t>{0, 1, 2}},
        {"at S with G out of reach", bent, 0, false, std::nullopt},
        // On a straight line A ties with S, so the search goes on; S came
        // from itself, and the walk back stops past the path's four nodes.
        {"at S on a straight line", straight, 0, true, std::vector<std::uint16_t>{0, 0, 0, 1, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kit::AiPathDesc p = chain_path(row.points);
        p.links = {{0, 1}, {2, 3}};
        if (row.joined) p.links.emplace_back(1, 2);
        // The self-link comes last, so S's links are tried with A first. On the straight line both
        // A and the second entry of S have the estimate 12, and A, inserted earlier, comes out
        // first and puts G in the list before S can insert itself again.
        p.links.emplace_back(row.self, row.self);
        const NavLevel lv = nav_level({p});
        const auto r = nav_search(lv.graph, *lv.world, 0, {-1, 0, 0}, {11, 0, 0}, {2, std::nullopt}, {}, never_shut);
        if (!row.nodes) {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), 6);
            continue;
        }
        ASSERT_TRUE(r.has_value()) << int{r.error()};
        EXPECT_EQ(r->nodes, *row.nodes);
        // Holds for the route with repeated S as well, since the self-link joins S to S.
        expect_valid_route(lv.graph.paths[0], r->nodes, r->links);
    }
}

TEST(NavSearch, PassesOverALinkToANodeThePathLacks) {
    kit::AiPathDesc p = chain_path({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
    p.links = {{0, 40}, {0, 1}, {1, 2}};
    // Building the graph reports the bad link on stderr; the output is captured so that the report
    // itself can be checked.
    testing::internal::CaptureStderr();
    const NavLevel lv = nav_level({p});
    EXPECT_NE(testing::internal::GetCapturedStderr().find("left out"), std::string::npos);
    // Marks are indexed by link number, the bad link included. With equal marks the good links
    // keep the same proportion, so the route has to name them as links 1 and 2, not 0 and 1.
    const std::vector<std::uint16_t> marks{5, 5, 5};
    const auto r = nav_search(lv.graph, *lv.world, 0, {-1, 0, 0}, {11, 0, 0}, {2, std::nullopt}, marks, never_shut);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->nodes, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(r->links, (std::vector<std::uint16_t>{1, 2}));
    // The bad link is in no node's list: a patrol from node 0 sees one link
    // and walks the chain to its end.
    const NavRoute patrol = nav_patrol_route(lv.graph, 0, 0);
    EXPECT_EQ(patrol.nodes, (std::vector<std::uint16_t>{0, 1, 2}));
    EXPECT_EQ(patrol.links, (std::vector<std::uint16_t>{1, 2}));
}

// The search as written, step by step, over plain arrays: the oracle the
// module's search is held to on chains and trees.
std::expected<SearchResult, std::uint8_t> written_search(const NavLevel& lv, std::uint64_t pi, Vec3 start, Vec3 goal,
                                                         const GoalNodes& gn, const std::vector<std::uint16_t>& marks,
                                                         Probe& probe) {
    const NavPath& path = lv.graph.paths[pi];
    const std::size_t n = path.nodes.size();
    SearchResult out;
    std::size_t goal_node;
    // The reachable node wins whenever there is one; the fallback is used only in its absence and
    // is noted in the result. With neither, the answer is 4 before the start is looked at.
    if (gn.reachable) {
        goal_node = *gn.reachable;
    } else if (gn.fallback) {
        goal_node = *gn.fallback;
        out.via_fallback = true;
    } else {
        return std::unexpected(std::uint8_t{4});
    }
    std::vector<float> g(n), f(n);
    // seen means the node has been given a cost and is not put in the list again; valid means prev
    // and via hold the link it was reached by. The first node stays without a predecessor, which
    // is what ends the walk back.
    std::vector<bool> seen(n), valid(n);
    std::vector<std::size_t> prev(n), via(n);
    std::optional<std::size_t> first;
    // Candidates come nearest first within 25 of the start (625 is the square), so the first one
    // accepted is the nearest that can be walked to.
    for (std::uint16_t c : nav_nodes_near(lv.graph.paths, pi, start, 625.0f)) {
        const LinkVerdict v = nav_link_ok(lv.graph, *lv.world, start, path.nodes[c].position(), false, false);
        if (v.kind == LinkVerdict::Kind::Crossing) break;
        if (v.kind == LinkVerdict::Kind::Accepted) {
            first = c;
            break;
        }
    }
    if (!first) return std::unexpected(std::uint8_t{5});
    const std::size_t s = *first;
    // The walk from the start to the first node counts towards the cost, and the estimate adds the
    // horizontal distance left to the goal.
    g[s] = hdist(start, path.nodes[s].position());
    f[s] = g[s] + hdist(path.nodes[s].position(), goal);
    seen[s] = true;
    // Kept sorted by the estimate each node had when it was inserted, lowest in front. There is no
    // limit on expansions, so a node linked to itself could come out first for ever; give this
    // search only chains and trees.
    std::vector<std::size_t> open{s};
    while (!open.empty()) {
        const std::size_t x = open[0];
        open.erase(open.begin());
        // Cleared while x's links are tried and set again after them. Only a link from x to itself
        // can notice this: it then finds x unseen and inserts it once more.
        seen[x] = false;
        if (x == goal_node) {
            std::vector<std::uint16_t> nodes{static_cast<std::uint16_t>(x)}, links;
            std::size_t at = x;
            while (valid[at]) {
                links.push_back(static_cast<std::uint16_t>(via[at]));
                nodes.push_back(static_cast<std::uint16_t>(prev[at]));
                // Stops a walk back through a predecessor cycle once it holds one node more than
                // the path has.
                if (nodes.size() > n) break;
                at = prev[at];
            }
            // The walk back ran from goal to start, so both lists are turned round.
            out.nodes.assign(nodes.rbegin(), nodes.rend());
            out.links.assign(links.rbegin(), links.rend());
            return out;
        }
        for (std::uint16_t l : path.node_links[x]) {
            // Takes the end of the link that is not x, whichever way the link was written.
            const std::size_t y = path.links[l].from == x ? path.links[l].to : path.links[l].from;
            // Asked before cost and seen are looked at, so the probe also hears of links to nodes
            // already settled. Moving it further down would change the recorded order that the
            // tests compare.
            if ((path.nodes[x].flags & 2) != 0 && (path.nodes[y].flags & 2) != 0 &&
                probe(pi, static_cast<std::uint16_t>(x)))
                continue;
            float cost = path.links[l].length;
            // A link past the end of the marks list costs its plain length.
            if (l < marks.size()) cost *= static_cast<float>(marks[l]) + 1.0f;
            const float ng = g[x] + cost;
            // A node already seen changes only for a strictly lower cost, so on a tie the earlier
            // way to it stays.
            if (seen[y] && ng >= g[y]) continue;
            valid[y] = true, prev[y] = x, via[y] = l;
            g[y] = ng;
            f[y] = ng + hdist(path.nodes[y].position(), goal);
            // A cheaper way updates the cost and predecessor of a node already seen, but neither
            // moves it forward in the open list nor brings it back once expanded. This is why the
            // result need not be the cheapest route.
            if (seen[y]) continue;
            // Goes behind entries with an equal estimate, so ties come out in the order of
            // insertion.
            std::size_t i = 0;
            while (i < open.size() && !(f[open[i]] > f[y])) ++i;
            open.insert(open.begin() + static_cast<std::ptrdiff_t>(i), y);
            seen[y] = true;
        }
        seen[x] = true;
    }
    // The list ran empty without the goal node coming out of it.
    return std::unexpected(std::uint8_t{6});
}

TEST(NavSearch, MatchesTheWrittenSearchOnChainsAndTrees) {
    test::SplitMix64 rng(0x5EA4C8);
    int found = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Even rounds build chains and odd rounds trees. Neither has cycles or self-links, so the
        // reference search, which has no limit, is sure to end.
        const bool chain = round % 2 == 0;
        const std::size_t n = 2 + rng.below(40);
        kit::AiPathDesc p{.name = "random"};
        Vec3 at{0, 0, 0};
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) {
                // A chain node hangs off the last one, a tree node off a random earlier one.
                const auto parent = static_cast<std::uint16_t>(chain ? i - 1 : rng.below(i));
                const Vec3 from = p.nodes[parent].position;
                at = {from.x + rng.grid(-6, 6, 0.25f), rng.grid(0, 1.5f, 0.5f), from.z + rng.grid(-6, 6, 0.25f)};
                // About half the links are written from child to parent, so the search cannot lean
                // on the direction of a link.
                if (rng.one_in(2))
                    p.links.emplace_back(parent, static_cast<std::uint16_t>(i));
                else
                    p.links.emplace_back(static_cast<std::uint16_t>(i), parent);
            }
            p.nodes.push_back(nav_node(at, rng.one_in(3) ? DOOR : 0));
        }
        // Shuffles the links, so that link numbers and the order in a node's link list do not
        // follow the order of the nodes.
        for (std::size_t i = p.links.size(); i > 1; --i) std::swap(p.links[i - 1], p.links[rng.below(i)]);
        // The length runs from none to one more than the links, which covers links without a mark
        // as well as a mark without a link.
        std::vector<std::uint16_t> marks(rng.below(p.links.size() + 2));
        for (std::uint16_t& m : marks) m = static_cast<std::uint16_t>(rng.one_in(3) ? rng.below(4) : 0);
        const NavLevel lv = nav_level({p});
        const Vec3 a = p.nodes[rng.below(n)].position, b = p.nodes[rng.below(n)].position;
        const Vec3 start{a.x + rng.grid(-2, 2, 0.125f), a.y, a.z + rng.grid(-2, 2, 0.125f)};
        const Vec3 goal{b.x + rng.grid(-2, 2, 0.125f), b.y, b.z + rng.grid(-2, 2, 0.125f)};
        GoalNodes gn = nav_goal_node(lv.graph, *lv.world, 0, goal, 0.0f, false, 0);
        // In about a quarter of the rounds a random node serves as fallback, whether or not it can
        // be reached from the goal point.
        if (rng.one_in(4)) gn = {std::nullopt, static_cast<std::uint16_t>(rng.below(n))};
        std::vector<std::uint16_t> shut;
        for (std::size_t i = 0; i < n; ++i)
            if (rng.one_in(8)) shut.push_back(static_cast<std::uint16_t>(i));
        // Two probes with the same closed nodes but separate records, one for each search.
        Probe mine{shut}, written{shut};
        const auto got = nav_search(lv.graph, *lv.world, 0, start, goal, gn, marks, mine);
        const auto want = written_search(lv, 0, start, goal, gn, marks, written);
        ASSERT_EQ(got.has_value(), want.has_value());
        if (got) {
            EXPECT_EQ(*got, *want);
            expect_valid_route(lv.graph.paths[0], got->nodes, got->links);
            ++found;
        } else {
            EXPECT_EQ(got.error(), want.error());
        }
        // Compared after failures too: both searches must have expanded the same nodes in the same
        // order, not merely agree on the answer.
        EXPECT_EQ(mine.left, written.left);
    }
    EXPECT_GT(found, 150);  // most rounds find a route, so the comparison has routes to compare
}

TEST(NavSearch, CostsNoLessThanTheCheapestRouteOnADiagonalGrid) {
    constexpr int W = 9, H = 7;
    const NavLevel lv = nav_level({test::grid_path(W, H, 3.0f, true)});
    const NavPath& path = lv.graph.paths[0];
    test::SplitMix64 rng(0xD1A6);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::uint16_t> marks(path.links.size());
        for (std::uint16_t& m : marks) m = static_cast<std::uint16_t>(rng.one_in(3) ? rng.below(6) : 0);
        const auto node = [&] { return static_cast<std::uint16_t>(rng.below(W * H)); };
        const std::uint16_t from = node(), to = node();
        // The start stands exactly on a node, so that node is the nearest candidate and the route
        // begins there at no cost. From and to may be the same node, which gives a route without
        // links.
        const Vec3 start = path.nodes[from].position(), goal = path.nodes[to].position();
        const auto r = nav_search(lv.graph, *lv.world, 0, start, goal, {to, std::nullopt}, marks, never_shut);
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->nodes.front(), from);
        ASSERT_EQ(r->nodes.back(), to);
        expect_valid_route(path, r->nodes, r->links);
        // The same rule as in the search, length times mark plus one, worked out in double.
        const auto cost = [&](std::uint16_t l) { return double{path.links[l].length} * (marks[l] + 1.0); };
        double route_cost = 0.0;
        for (std::uint16_t l : r->links) route_cost += cost(l);
        // Dijkstra in double over the same costs.
        std::vector<double> best(path.nodes.size(), std::numeric_limits<double>::infinity());
        using Entry = std::pair<double, std::uint16_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        best[from] = 0.0;
        queue.push({0.0, from});
        while (!queue.empty()) {
            const auto [d, x] = queue.top();
            queue.pop();
            // An entry is stale when a shorter way was pushed after it; the queue cannot change
            // entries in place.
            if (d > best[x]) continue;
            for (std::uint16_t l : path.node_links[x]) {
                const std::uint16_t y = path.links[l].from == x ? path.links[l].to : path.links[l].from;
                // The assignment inside the pushed pair lowers best and gives the entry the same
                // value in one go.
                if (d + cost(l) < best[y]) queue.push({best[y] = d + cost(l), y});
            }
        }
        // Not always the cheapest: a node whose estimate drops keeps its place
        // in the open list.
        EXPECT_GE(route_cost, best[to] - 1e-3);
    }
}

TEST(NavRouteSegment, CutsASegmentIntoStepsOfPointFour) {
    // A level without paths: the route has no nodes, so its only segment runs from start to goal.
    const NavLevel lv = nav_level({});
    struct Row {
        const char* name;
        Vec3 to;
        Vec3 step;
        std::int32_t count;
    };
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // The length includes height and is cut to a whole number before the division by 0.4: 1.9
    // becomes 1, then 2.5, so 2 steps; 0.9 becomes 0 and gives none, though the step vector is
    // still 0.4 long. At 0.3 the segment is a single step of its own length. In the last row the
    // squares overflow to infinity, which leaves a zero step.
    const Row rows[] = {
        {"0.3: one step of the whole segment", {0.3f, 0, 0}, {0.3f, 0, 0}, 1},
        {"0.25 up: one step", {0, 0.25f, 0}, {0, 0.25f, 0}, 1},
        {"0.9: no step at all", {0.9f, 0, 0}, {0.4f, 0, 0}, 0},
        {"1.9: two", {0, 0, 1.9f}, {0, 0, 0.4f}, 2},
        {"3-4-5: twelve", {0, 3, 4}, {0, 0.24f, 0.32f}, 12},
        {"10: twenty-five", {6, 0, 8}, {0.24f, 0, 0.32f}, 25},
        {"not a number: one step", {NaN, 0, 0}, {NaN, 0, 0}, 1},
        {"overflowing length: the most", {3e38f, 0, 3e38f}, {0, 0, 0}, std::numeric_limits<std::int32_t>::max()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NavRoute r;
        r.start = {0, 0, 0};
        r.goal = row.to;
        // Stale values, so that the checks below show set_segment resetting both.
        r.step_index = 7;
        r.at_stop = true;
        set_segment(r, lv.graph, 0);
        EXPECT_EQ(r.seg_from, r.start);
        EXPECT_EQ(bits(r.seg_to.x), bits(row.to.x));
        EXPECT_EQ(r.step_count, row.count);
        EXPECT_EQ(r.step_index, 0);
        EXPECT_FALSE(r.at_stop);
        // EXPECT_NEAR cannot pass for NaN, so that case asks for NaN instead.
        const auto near = [](float got, float want) {
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got));
            else
                EXPECT_NEAR(got, want, 1e-7f);
        };
        near(r.step.x, row.step.x);
        near(r.step.y, row.step.y);
        near(r.step.z, row.step.z);
    }
}

// A chain of four nodes along x, 4 apart, node 2 a stop point; as an open
// patrol (mode 1) and as a loop (path flags 0x14: mode 2, nodes in order).
struct FourNodes {
    NavLevel open, loop;
    // Both levels come from one description: the open one is built before the flags and the
    // closing link from node 3 to node 0 are added.
    FourNodes() {
        kit::AiPathDesc p = chain_path({{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}});
        p.nodes[2].words = {STOP};
        open = nav_level({p});
        p.flags = 0x14;
        p.links.emplace_back(3, 0);
        loop = nav_level({p});
    }
};

TEST(NavRouteSegment, MovesAlongTheRouteAndWrapsLoops) {
    const FourNodes four;
    // Negative values stand for the route's own points, since values from 0 up name nodes.
    enum End : int { START = -1, GOAL = -2, STEER = -3 };
    struct Row {
        const char* name;
        bool loop;
        std::int32_t from_index, delta, index;
        int seg_from, seg_to;
        bool at_stop;
    };
    // On the open route the index is held between -1, before the first node, and 4, the number of
    // nodes: 0 + 1000 gives 4 and 1 - 5 gives -1. On the loop it wraps instead, so 3 + 1 gives 0
    // and 0 - 1 gives 3, and the last node leads on to node 0.
    const Row rows[] = {
        {"on by one", false, 0, 1, 1, 1, 2, false},
        {"onto a stop node", false, 1, 1, 2, 2, 3, true},
        {"onto the last node: towards the goal", false, 2, 1, 3, 3, GOAL, false},
        {"past the last node: steer point to goal", false, 3, 1, 4, STEER, GOAL, false},
        {"far past the end", false, 0, 1000, 4, STEER, GOAL, false},
        {"back before the first node", false, 1, -5, -1, START, 0, false},
        {"loop: past the end to node 0", true, 3, 1, 0, 0, 1, false},
        {"loop: below 0 to the last node, which leads to node 0", true, 0, -1, 3, 3, 0, false},
        {"loop: the last node", true, 2, 1, 3, 3, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NavLevel& lv = row.loop ? four.loop : four.open;
        NavRoute r = nav_patrol_route(lv.graph, 0, 0);
        // The rows rely on this order: position in the route and node number are then the same.
        ASSERT_EQ(r.nodes, (std::vector<std::uint16_t>{0, 1, 2, 3}));
        r.node_index = row.from_index;
        set_segment(r, lv.graph, row.from_index);
        // A point on no node, so that a segment starting at the steer point can be told from one
        // starting at a node.
        r.steer_point = {1, 2, 3};
        advance_by(r, lv.graph, row.delta);
        const auto point = [&](int which) {
            return which == START   ? r.start
                   : which == GOAL  ? r.goal
                   : which == STEER ? Vec3{1, 2, 3}
                                    : node_at(lv, 0, static_cast<std::uint16_t>(which));
        };
        EXPECT_EQ(r.node_index, row.index);
        EXPECT_EQ(r.seg_from, point(row.seg_from));
        EXPECT_EQ(r.seg_to, point(row.seg_to));
        EXPECT_EQ(r.at_stop, row.at_stop);
        if (row.at_stop) {
            EXPECT_EQ(r.stop_node, 2);
        }
        // Moving on puts the steer point at the start of the new segment. Past the last node it is
        // the other way round: the segment starts from where the steer point already was.
        EXPECT_EQ(r.steer_point, (row.seg_from == STEER ? Vec3{1, 2, 3} : r.seg_from));
        EXPECT_EQ(r.step_index, 0);
    }
}

TEST(NavRoute, MeasuresTheLengthLeftAndTheNextTurn) {
    // North 10, then east 10; the patrol's goal lies 0.5 past the last node.
    const NavLevel lv = nav_level({chain_path({{0, 0, 0}, {0, 0, 10}, {10, 0, 10}})});
    NavRoute r = nav_patrol_route(lv.graph, 0, 0);
    ASSERT_EQ(r.goal.x, 10.5f);
    struct Row {
        const char* name;
        std::int32_t node_index;
        Vec3 p;
        float remaining;
        std::optional<Turn> turn;  // the turn to within the quick arctangent's error
    };
    constexpr float QUARTER = std::numbers::pi_v<float> / 2;
    // The length left is the distance to the next node, the links after it, and the 0.5 to the
    // goal. A right turn is positive: from north to east gives a quarter. At z 14 the walker has
    // overshot node 1 and comes back south, so the same corner is a left turn. The points have y 0
    // while the nodes are raised, so height is left out.
    const Row rows[] = {
        {"before the first node", -1, {0, 0, -3}, 3 + 10 + 10 + 0.5f, Turn{3, 0}},
        {"on the first leg", 0, {0, 0, 4}, 6 + 10 + 0.5f, Turn{6, QUARTER}},
        {"on the last leg", 1, {3, 0, 10}, 7 + 0.5f, Turn{7, 0}},
        {"beyond the nodes", 2, {10, 0, 13}, 3.0413812f, std::nullopt},
        {"heading back the other way", 0, {0, 0, 14}, 4 + 10 + 0.5f, Turn{4, -QUARTER}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the index changes: the segment fields still describe the first leg, and the
        // expected values hold all the same.
        r.node_index = row.node_index;
        EXPECT_FLOAT_EQ(remaining_length(r, lv.graph, row.p), row.remaining);
        const std::optional<Turn> t = next_turn(r, lv.graph, row.p);
        ASSERT_EQ(t.has_value(), row.turn.has_value());
        if (!t) continue;
        EXPECT_EQ(t->distance, row.turn->distance);
        EXPECT_NEAR(t->turn, row.turn->turn, 0.005f);
    }
}

TEST(NavPatrolRoute, WalksThePathsChainFromANode) {
    // A square 4 on a side: nodes 0 (0,0), 1 (4,0), 2 (4,4), 3 (0,4).
    const std::vector<Vec3> square = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
    struct Row {
        const char* name;
        std::uint32_t flags;
        std::uint16_t start;
        std::vector<std::uint16_t> nodes, links;
        std::uint8_t mode;
        Vec3 goal;  // file coordinates (y raised by the graph)
        float arrive_radius;
    };
    // Flag 0x4 closes the path, which gives mode 2; link 3 then joins nodes 3 and 0. The goal lies
    // 0.5 past the last node in the direction of the last leg: the first row ends on the leg from
    // (4, 4) to (0, 4), so its goal is x -0.5, z 4. Started from the middle, the walk takes the
    // lowest link and does not return for the other side.
    const Row rows[] = {
        {"open, from one end", 0, 0, {0, 1, 2, 3}, {0, 1, 2}, 1, {-0.5f, 0, 4}, 0.5f},
        {"open, from the other end", 0, 3, {3, 2, 1, 0}, {2, 1, 0}, 1, {-0.5f, 0, 0}, 0.5f},
        {"open, from the middle: the first link, then its end", 0, 1, {1, 0}, {0}, 1, {-0.5f, 0, 0}, 0.5f},
        {"closed: starts on the second link", 0x4, 0, {0, 3, 2, 1}, {3, 2, 1}, 2, {4, 0, -0.5f}, 0.5f},
        {"closed with 0x10: starts on the first link", 0x14, 0, {0, 1, 2, 3}, {0, 1, 2}, 2, {-0.5f, 0, 4}, 0.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NavLevel lv = nav_level({chain_path(square, row.flags)});
        const NavRoute r = nav_patrol_route(lv.graph, 0, row.start);
        EXPECT_EQ(r.nodes, row.nodes);
        EXPECT_EQ(r.links, row.links);
        EXPECT_EQ(r.mode, row.mode);
        // The square is flat, so the raised height of node 0 is that of all its nodes and of the
        // goal.
        const float y = node_at(lv, 0, 0).y;
        EXPECT_EQ(r.goal, (Vec3{row.goal.x, y, row.goal.z}));
        EXPECT_EQ(r.start, node_at(lv, 0, row.start));
        EXPECT_EQ(r.arrive_radius, row.arrive_radius);
        EXPECT_EQ(r.step_reach, 2.0f);
        EXPECT_EQ(r.node_index, 0);
        EXPECT_EQ(r.seg_from, node_at(lv, 0, row.start));
        EXPECT_EQ(r.seg_to, node_at(lv, 0, row.nodes[1]));
        EXPECT_EQ(r.steer_point, r.seg_from);
    }
    // A lone node: the route stays on it.
    const NavLevel lone = nav_level({chain_path({{2, 0, 2}})});
    const NavRoute r = nav_patrol_route(lone.graph, 0, 0);
    EXPECT_EQ(r.nodes, (std::vector<std::uint16_t>{0}));
    // Without a last leg there is no direction to extend, so the goal is the node itself and the
    // wider radius stays.
    EXPECT_EQ(r.goal, node_at(lone, 0, 0));
    EXPECT_EQ(r.arrive_radius, 2.0f);
    EXPECT_EQ(r.mode, 1);
}

TEST(NavPathWalk, ArrivesOnlyAtTheEndOfARouteThatEnds) {
    const FourNodes four;
    struct Row {
        const char* name;
        bool loop;
        bool direct;
        std::int32_t node_index;
        float off_goal;
        std::uint8_t kind;
    };
    // Kind 3 is arrival and 0 is still walking. A route arrives only once its index is past its
    // nodes; a straight route has none, so index 0 is already past. The radius is 2 for the
    // straight route and 0.5 for the patrol, and a loop never arrives, even at its goal.
    const Row rows[] = {
        {"straight route, 1.9 off the goal", false, true, 0, 1.9f, 3},
        {"straight route, 2.1 off the goal", false, true, 0, 2.1f, 0},
        {"open patrol past its nodes, 0.4 off", false, false, 4, 0.4f, 3},
        {"open patrol past its nodes, 0.6 off", false, false, 4, 0.6f, 0},
        {"open patrol on its last node, at the goal", false, false, 3, 0.0f, 0},
        {"loop past its nodes, at the goal", true, false, 4, 0.0f, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NavLevel& lv = row.loop ? four.loop : four.open;
        NavRoute r;
        if (row.direct) {
            auto found = nav_find_route(lv.graph, *lv.world, std::nullopt, {0, 0, 20}, {10, 0, 20}, {}, {}, never_shut);
            ASSERT_TRUE(found.has_value());
            r = found->route;
        } else {
            r = nav_patrol_route(lv.graph, 0, 0);
        }
        r.node_index = row.node_index;
        const Vec3 p{r.goal.x, r.goal.y, r.goal.z + row.off_goal};
        const WalkStatus s = nav_path_walk(r, lv.graph, p, always_there, false);
        EXPECT_EQ(s.kind, row.kind);
        // The length left is refreshed by each of these walks, the one that reports arrival
        // included.
        EXPECT_EQ(r.remaining, hdist(p, r.goal));
    }
}

TEST(NavPathWalk, WaitsAtAStopNodeUntilItIsReached) {
    const FourNodes four;
    struct Row {
        const char* name;
        float off;
        bool answer;
        bool reached;
        int asked;
    };
    // Close by, the stop counts as reached without asking; further off, the caller's test decides;
    // further still, it is not even asked. The last column counts the calls.
    const Row rows[] = {
        {"0.3 away: reached whatever the test says", 0.3f, false, true, 0},
        {"0.7 away, the test agrees", 0.7f, true, true, 1},
        {"0.7 away, the test disagrees", 0.7f, false, false, 1},
        {"1.2 away: not asked", 1.2f, true, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starting on the stop node makes the very first segment begin at it, so the route is
        // waiting from the outset.
        NavRoute r = nav_patrol_route(four.open.graph, 0, 2);
        ASSERT_TRUE(r.at_stop);
        ASSERT_EQ(r.stop_node, 2);
        const Vec3 stop = node_at(four.open, 0, 2);
        const Vec3 p{stop.x, stop.y, stop.z + row.off};
        int asked = 0;
        const auto arrive = [&](Vec3 q) {
            // The test is asked about the stop's position, not the walker's.
            EXPECT_EQ(q, stop);
            ++asked;
            return row.answer;
        };
        // Moved away on purpose: while the stop is not reached, the walk has to bring the steer
        // point back onto it.
        r.steer_point = {0, 0, 0};
        const WalkStatus first = nav_path_walk(r, four.open.graph, p, arrive, false);
        EXPECT_EQ(first.kind, 0);
        EXPECT_EQ(first.stop_node, row.reached ? std::optional<std::uint16_t>(2) : std::nullopt);
        EXPECT_EQ(asked, row.asked);
        // Reaching the stop clears the flag, and that is what keeps the next tick from reporting
        // it again.
        EXPECT_EQ(r.at_stop, !row.reached);
        if (!row.reached) {
            EXPECT_EQ(r.steer_point, stop);
        }
        // Reported once: the next tick goes on without it.
        const WalkStatus second = nav_path_walk(r, four.open.graph, p, arrive, false);
        if (row.reached) {
            EXPECT_EQ(second.stop_node, std::nullopt);
        }
    }
}

TEST(NavPathWalk, StepsAlongShortSegmentsAndSkipsOnesWithoutSteps) {
    // Segments of 0.3 (one step onto its end) and 0.9 (no step: on at once).
    struct Row {
        const char* name;
        float first_leg;
        std::int32_t index_after, step_after;
    };
    const Row rows[] = {
        {"0.3", 0.3f, 0, 1},
        {"0.9", 0.9f, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NavLevel lv = nav_level({chain_path({{0, 0, 0}, {row.first_leg, 0, 0}, {6, 0, 0}})});
        NavRoute r = nav_patrol_route(lv.graph, 0, 0);
        const Vec3 p = node_at(lv, 0, 0);
        nav_path_walk(r, lv.graph, p, always_there, false);
        EXPECT_EQ(r.node_index, row.index_after);
        EXPECT_EQ(r.step_index, row.step_after);
        // The same point in both rows, reached differently: by the one step of the 0.3 segment, or
        // as the start of the next segment when the 0.9 one is passed over.
        EXPECT_NEAR(r.steer_point.x, row.first_leg, 1e-6f);
        EXPECT_EQ(r.seg_to, row.index_after == 0 ? node_at(lv, 0, 1) : node_at(lv, 0, 2));
    }
}

TEST(NavPathWalk, BacksOffFromAWallEndOrReportsBlocked) {
    // The chain runs along x; a wall's end stands beside the line at x = 3.
    const std::vector<Vec3> points = {{0, 0, 0}, {6, 0, 0}, {12, 0, 0}};
    const NavLevel lv = nav_level({chain_path(points), wall_path({3, 0, 0.1f}, {3, 0, 5})});
    ASSERT_TRUE(lv.graph.has_walls);
    struct Row {
        const char* name;
        std::int32_t node_index, step_index;
        bool no_backoff;
        std::uint8_t kind;
        std::int32_t index_after, step_after;
    };
    // Each tick goes back by one step, or to step 0 of the segment before when no step is left. At
    // the first segment's step 0 there is nothing to go back to, and the answer is 12, blocked.
    // With no_backoff set, the wall end is not looked at and the step count goes from 2 to 3.
    const Row rows[] = {
        {"a step back", 0, 2, false, 0, 0, 1},
        {"no step back on the first segment", 0, 0, false, 12, 0, 0},
        {"a segment back", 1, 0, false, 0, 0, 0},
        {"not asked to back off: steps on", 0, 2, true, 0, 0, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        NavRoute r = nav_patrol_route(lv.graph, 0, 0);
        r.node_index = row.node_index;
        set_segment(r, lv.graph, row.node_index);
        // Has to follow set_segment, which puts the step index back to 0.
        r.step_index = row.step_index;
        // Standing at x 1, steering at x 5: the line passes the wall's end.
        const Vec3 p{1, node_at(lv, 0, 0).y, 0};
        r.steer_point = {5, p.y, 0};
        const WalkStatus s = nav_path_walk(r, lv.graph, p, always_there, row.no_backoff);
        EXPECT_EQ(s.kind, row.kind);
        EXPECT_EQ(r.node_index, row.index_after);
        EXPECT_EQ(r.step_index, row.step_after);
    }
}

// Shortest horizontal distance to the line through the points; a line of fewer than two points
// gives infinity.
float distance_to_polyline(Vec3 p, const std::vector<Vec3>& line) {
    float best = std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, hdist(p, closest_point_on_segment(line[i], line[i + 1], p)));
    return best;
}

TEST(NavPathWalk, WalksAChainOfStopsToItsEnd) {
    // A zigzag of 12 nodes 6 apart along x, stops at nodes 3, 6 and 9.
    std::vector<Vec3> points;
    for (int i = 0; i < 12; ++i) points.push_back({6.0f * static_cast<float>(i), 0, i % 2 == 0 ? 0.0f : 4.0f});
    kit::AiPathDesc chain = chain_path(points);
    for (int i : {3, 6, 9}) chain.nodes[static_cast<std::size_t>(i)].words = {STOP};
    struct Row {
        const char* name;
        bool far_wall;  // a wall well away from the chain, so that the wall tests run
    };
    for (const Row& row : {Row{"no walls", false}, Row{"a wall far away", true}}) {
        SCOPED_TRACE(row.name);
        std::vector<kit::AiPathDesc> paths{chain};
        if (row.far_wall) paths.push_back(wall_path({0, 0, 200}, {70, 0, 200}));
        const NavLevel lv = nav_level(paths);
        // Nodes placed at y 0 are raised to 0.4, so both points are level with the chain. They are
        // 68 apart, too far for a straight move.
        const Vec3 start{-1, 0.4f, 0}, goal{67, 0.4f, 4};
        const GoalNodes gn = nav_goal_node(lv.graph, *lv.world, 0, goal, 0.0f, false, 0);
        auto found = nav_find_route(lv.graph, *lv.world, 0, start, goal, gn, {}, never_shut);
        ASSERT_TRUE(found.has_value());
        NavRoute r = found->route;
        // The search runs from node 0 to node 11, and one node is then trimmed at each end, so
        // none of the three stops is lost.
        ASSERT_EQ(r.nodes, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        std::vector<Vec3> line{start};
        for (std::uint16_t n : r.nodes) line.push_back(node_at(lv, 0, n));
        line.push_back(goal);

        Vec3 p = start;
        std::vector<std::uint16_t> reported;
        bool arrived = false;
        // The chain is about 79 long, which takes some 265 ticks at 0.3 each; the limit of 600
        // leaves room for waiting and still ends a walk that gets stuck.
        for (int tick = 0; tick < 600 && !arrived; ++tick) {
            const WalkStatus s = nav_path_walk(r, lv.graph, p, always_there, false);
            ASSERT_NE(s.kind, 12) << "tick " << tick;
            if (s.stop_node) reported.push_back(*s.stop_node);
            arrived = s.kind == 3;
            const float dx = r.steer_point.x - p.x, dy = r.steer_point.y - p.y, dz = r.steer_point.z - p.z;
            const float d = std::sqrt((dx * dx + dy * dy) + dz * dz);
            // The walker follows the steer point by at most 0.3 a tick. Within that distance it
            // lands on the point, which also avoids dividing by zero when it already stands there.
            const float t = d > 0.3f ? 0.3f / d : 1.0f;
            p = {p.x + dx * t, p.y + dy * t, p.z + dz * t};
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << "tick " << tick;
            ASSERT_TRUE(std::isfinite(r.remaining));
            // Following a moving steer point cuts corners, so some distance from the line is
            // allowed.
            ASSERT_LT(distance_to_polyline(p, line), 2.0f) << "tick " << tick;
        }
        EXPECT_TRUE(arrived);
        // Each stop is reported exactly once and in the order of the route.
        EXPECT_EQ(reported, (std::vector<std::uint16_t>{3, 6, 9}));
        EXPECT_LT(hdist(p, goal), 2.0f);
    }
}

TEST(NavPathWalk, NeverFinishesALoop) {
    const FourNodes four;
    NavRoute r = nav_patrol_route(four.loop.graph, 0, 0);
    Vec3 p = r.start;
    std::vector<int> stop_ticks;
    // One lap is 4 + 4 + 4 + 12 = 24 long, about 80 ticks at 0.3 each, so 600 ticks make some
    // seven laps.
    for (int tick = 0; tick < 600; ++tick) {
        const WalkStatus s = nav_path_walk(r, four.loop.graph, p, always_there, false);
        ASSERT_EQ(s.kind, 0) << "tick " << tick;
        if (s.stop_node) {
            EXPECT_EQ(*s.stop_node, 2);
            stop_ticks.push_back(tick);
        }
        const float dx = r.steer_point.x - p.x, dz = r.steer_point.z - p.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        const float t = d > 0.3f ? 0.3f / d : 1.0f;
        p = {p.x + dx * t, r.steer_point.y, p.z + dz * t};
    }
    // Lap after lap, the same number of ticks between the stops.
    ASSERT_GE(stop_ticks.size(), 5u);
    // The first gap serves as the measure for the later ones; a route that drifted or gained a
    // step per lap would show here.
    for (std::size_t i = 2; i < stop_ticks.size(); ++i)
        EXPECT_EQ(stop_ticks[i] - stop_ticks[i - 1], stop_ticks[1] - stop_ticks[0]);
}

TEST(NavMarkLinksNear, SetsBitsOnLinksPassingNearAPoint) {
    // Link 0 along x at z 0, link 1 along x at z 5, link 2 up a slope from
    // y 0 to y 3, link 3 names a node the path lacks.
    kit::AiPathDesc p = chain_path({{0, 0, 0}, {10, 0, 0}, {0, 0, 5}, {10, 0, 5}, {20, 3, 0}});
    p.links = {{0, 1}, {2, 3}, {1, 4}, {0, 30}};
    testing::internal::CaptureStderr();
    const NavLevel lv = nav_level({p, chain_path({{0, 0, 0}, {10, 0, 0}})});
    testing::internal::GetCapturedStderr();
    struct Row {
        const char* name;
        Vec3 point;
        float radius;
        std::uint16_t set, clear;
        std::vector<std::uint16_t> marks;
    };
    // The clear bits are taken from the marks of all links, the set bits added only to those near
    // the point: with 0x100 and 0x1, 0x3 becomes 0x102 on link 0 and 0x2 elsewhere. Distance is
    // horizontal and may equal the radius. Height is tested apart, against the raised links: 2.5 -
    // 0.4 = 2.1 is too much, 2.3 - 0.4 = 1.9 is not.
    const Row rows[] = {
        {"near link 0 only, other bits kept", {5, 0, 1}, 2, 0x100, 0, {0x103, 0x3, 0x3, 0x3}},
        {"the radius is inclusive", {5, 0, 2}, 2, 0x200, 0, {0x203, 0x3, 0x3, 0x3}},
        {"both flat links", {5, 0, 2.5f}, 3, 0x100, 0, {0x103, 0x103, 0x3, 0x3}},
        {"clear bits first", {5, 0, 1}, 2, 0x100, 0x1, {0x102, 0x2, 0x2, 0x2}},
        {"clear only", {50, 0, 50}, 2, 0, 0x3, {0, 0, 0, 0}},
        {"too far above the flat links", {5, 2.5f, 1}, 2, 0x100, 0, {0x3, 0x3, 0x3, 0x3}},
        {"just high enough for them", {5, 2.3f, 1}, 2, 0x100, 0, {0x103, 0x3, 0x3, 0x3}},
        {"the slope's top end", {20, 5.3f, 1}, 2, 0x100, 0, {0x3, 0x3, 0x103, 0x3}},
        {"the missing node's link is never marked", {0, 0, 0}, 2, 0x100, 0, {0x103, 0x3, 0x3, 0x3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // One list per path and one mark per link. The call names no path, so both lists are
        // changed.
        LinkMarks marks{{0x3, 0x3, 0x3, 0x3}, {0x3}};
        nav_mark_links_near(lv.graph, marks, row.point, row.radius, row.set, row.clear);
        EXPECT_EQ(marks[0], row.marks);
        // The second path's link runs by the same points as link 0.
        EXPECT_EQ(marks[1][0], row.marks[0]);
    }
}

TEST(NavMarkLinksNear, KeepsToTheMarksListsItIsGiven) {
    const NavLevel lv =
        nav_level({chain_path({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}), chain_path({{10, 0, 0}, {15, 0, 0}})});
    struct Row {
        const char* name;
        LinkMarks before, after;
    };
    // A path without a list, or a link past the end of its list, is passed over and the lists do
    // not grow. A list without a path still loses the clear bits, so 5 becomes 4, but gains no set
    // bits.
    const Row rows[] = {
        {"fewer lists than paths", {{0, 0}}, {{0x100, 0x100}}},
        {"a list shorter than its links", {{0}, {0}}, {{0x100}, {0x100}}},
        {"more lists than paths", {{0, 0}, {0}, {5}}, {{0x100, 0x100}, {0x100}, {4}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkMarks marks = row.before;
        // The point where the links of path 0 meet and path 1 begins, so each link of the level is
        // near enough to be marked.
        nav_mark_links_near(lv.graph, marks, {10, 0.4f, 0}, 1, 0x100, 0x1);
        EXPECT_EQ(marks, row.after);
    }
}

}  // namespace
}  // namespace gw::nav
