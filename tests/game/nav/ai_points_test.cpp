#include "game/nav/ai_points.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numeric>
#include <optional>
#include <queue>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/level.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"
#include "support/game/kit/level_kit.hpp"

namespace gw::test {
namespace {

using nav::AiPoint;
using nav::AiPoints;
using nav::NavGraph;

constexpr std::uint32_t LEVEL_ID = 0x07000001;
constexpr std::uint8_t U = nav::UNREACHED;

// A world without geometry: every straight move is let through.
std::unique_ptr<world::World> open_world() { return kit::LevelKit{}.world(); }

kit::AiNode node_at(float x, float y, float z) { return {.position = {x, y, z}}; }

NavGraph graph_of(const std::vector<kit::AiPathDesc>& descs, const world::World& world) {
    std::vector<AiPath> paths;
    for (const kit::AiPathDesc& d : descs) paths.push_back(kit::ai_path(d));
    return nav::build_nav_graph(paths, world, LEVEL_ID);
}

// A wall strip across x = 5 from z = -5 to z = 5.
const kit::AiPathDesc WALL_AT_X5{
    .name = "wall", .flags = kit::ai_path_flag::WALL, .nodes = {{{}, {5, 0, -5}}, {{}, {5, 0, 5}}}, .links = {{0, 1}}};

TEST(NavEntryNode, IsTheNearestNodeReachableInAStraightLine) {
    struct Row {
        const char* name;
        std::vector<kit::AiNode> nodes;
        bool wall;
        std::optional<std::uint16_t> entry;
    };
    // Nodes are raised by 0.4 when read; the point stands at the origin.
    const Row rows[] = {
        {"the nearest", {node_at(10, 0, 0), node_at(3, 0, 4), node_at(-6, 0, 0)}, false, 1},
        {"equal distances: the higher index", {node_at(5, 0, 0), node_at(0, 0, 5)}, false, 1},
        {"the nearest behind a wall: the next", {node_at(8, 0, 0), node_at(-10, 0, 0)}, true, 1},
        {"every node behind a wall", {node_at(8, 0, 0), node_at(9, 0, 1)}, true, std::nullopt},
        {"more than 2.0 above: skipped", {node_at(1, 1.7f, 0), node_at(12, 0, 0)}, false, 1},
        {"outside ±25", {node_at(25.5f, 0, 0), node_at(0, 0, -26)}, false, std::nullopt},
        {"in the box but more than 30 away", {node_at(22, 0, 22)}, false, std::nullopt},
    };
    const auto world = open_world();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<kit::AiPathDesc> paths{{.name = "beat", .nodes = row.nodes}};
        if (row.wall) paths.push_back(WALL_AT_X5);
        const NavGraph g = graph_of(paths, *world);
        const Vec3 point{0, 0, 0};
        EXPECT_EQ(nav::nav_entry_node(g, *world, 0, point), row.entry);
        const std::vector<std::uint8_t> map = nav::nav_distance_map(g, *world, 0, point);
        ASSERT_EQ(map.size(), row.nodes.size());
        if (!row.entry) {
            EXPECT_EQ(map, std::vector<std::uint8_t>(row.nodes.size(), U));
        }
    }
}

TEST(NavEntryNode, NamesNothingOnAPathThatIsNotThere) {
    const auto world = open_world();
    const NavGraph g = graph_of({{.name = "beat", .nodes = {node_at(0, 0, 0)}}}, *world);
    EXPECT_EQ(nav::nav_entry_node(g, *world, 1, {0, 0, 0}), std::nullopt);
    EXPECT_EQ(nav::nav_distance_map(g, *world, 1, {0, 0, 0}), std::vector<std::uint8_t>{});
}

// The entry node sits at the origin, 5.0 from the point horizontally (the
// point's height does not count); every other node hangs on it by one link of
// the row's length, so its walking distance is 5 + length.
TEST(NavDistanceMap, QuantisesTheWalkingDistanceAndLeavesFromTheEntryNode) {
    struct Row {
        float length;
        std::uint8_t byte;
    };
    const Row rows[] = {
        {0.5f, 5},        // 5.5 × 255/256 = 5.48
        {123.0f, 127},    // 128 → 127.5
        {245.0f, 249},    // 250 → 249.02
        {249.9f, 253},    // 254.9 → 253.9
        {249.998f, 254},  // 254.998 → 254.002
        {250.0f, U},      // exactly 255: counts as unreached
        {250.125f, U},    // beyond the reach
        {1000.0f, U},
    };
    std::vector<kit::AiNode> nodes{node_at(0, 0, 0)};
    std::vector<std::pair<std::uint16_t, std::uint16_t>> links;
    for (const Row& row : rows) {
        links.emplace_back(static_cast<std::uint16_t>(nodes.size()), 0);  // either end may name the entry
        nodes.push_back(node_at(row.length, 0, 0));
    }
    const auto world = open_world();
    const NavGraph g = graph_of({{.name = "star", .nodes = nodes, .links = links}}, *world);
    const std::vector<std::uint8_t> map = nav::nav_distance_map(g, *world, 0, {-3, 1.5f, -4});
    ASSERT_EQ(map.size(), nodes.size());
    EXPECT_EQ(map[0], 4);  // 5 × 255/256 = 4.98
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].length);
        EXPECT_EQ(map[i + 1], rows[i].byte);
    }
}

TEST(NavDistanceMap, ANodeWithoutADistanceIsUnreached) {
    // Node 2 of the chain 0-1-2-3 (with node 4 on a branch) lies at a NaN or
    // infinite position, which gives its links that length. An infinite sum
    // is beyond the reach; a NaN one passes both skips of the search, so it
    // is stored, also over the expanded node 1, and each reads as unreached.
    struct Row {
        const char* name;
        float x;
        std::vector<std::uint8_t> map;
    };
    const Row rows[] = {{"NaN", std::numeric_limits<float>::quiet_NaN(), {0, U, U, U, 7}},
                        {"infinity", std::numeric_limits<float>::infinity(), {0, 7, U, U, 7}}};
    const auto world = open_world();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NavGraph g = graph_of(
            {{.name = "chain",
              .nodes = {node_at(0, 0, 0), node_at(8, 0, 0), node_at(row.x, 0, 0), node_at(24, 0, 0), node_at(0, 0, 8)},
              .links = {{0, 1}, {1, 2}, {2, 3}, {0, 4}}}},
            *world);
        EXPECT_EQ(nav::nav_distance_map(g, *world, 0, {0, 0, 0}), row.map);
    }
}

TEST(NavDistanceMap, EndsASearchThatALinkFromANodeToItselfKeepsReopening) {
    // A link from a node to itself has length 0 and puts the node back at the
    // head of the open list each time it is expanded; the search stops after
    // its expansion budget with the distances found so far.
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> links;
        std::vector<std::uint8_t> map;
    };
    const Row rows[] = {
        {"on the entry node: nothing past it is expanded", {{0, 1}, {0, 0}, {1, 2}, {2, 3}}, {0, 7, U, U, U}},
        {"in the middle: the node's neighbours are set first", {{0, 1}, {1, 1}, {1, 2}, {2, 3}}, {0, 7, 15, U, U}},
        {"on the last node: the map is whole", {{0, 1}, {1, 2}, {2, 3}, {3, 3}}, {0, 7, 15, 23, U}},
        // Nodes 1 and 4 are both opened at 8 from node 0; node 1 came first,
        // and a node reopened at an equal distance goes behind it.
        {"on one of two equal nodes: the earlier is expanded first",
         {{0, 1}, {0, 4}, {4, 4}, {1, 2}},
         {0, 7, 15, U, 7}},
    };
    const auto world = open_world();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NavGraph g = graph_of(
            {{.name = "loop",
              .nodes = {node_at(0, 0, 0), node_at(8, 0, 0), node_at(16, 0, 0), node_at(24, 0, 0), node_at(0, 0, 8)},
              .links = row.links}},
            *world);
        EXPECT_EQ(nav::nav_distance_map(g, *world, 0, {0, 0, 0}), row.map);
    }
}

// Random trees (chains, two-armed chains and free trees) whose links run
// along x or z with lengths in eighths, so that every single-precision sum is
// exact; node and link order and the link ends' order are shuffled. On a tree
// every node has one way in, so the map must be the shortest walk.
TEST(NavDistanceMap, MatchesTheShortestWalkOnChainsAndTrees) {
    std::mt19937 gen(0x5EED);
    const auto world = open_world();
    for (int t = 0; t < 240; ++t) {
        SCOPED_TRACE(t);
        const int shape = t % 3;
        const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 90)(gen);
        std::vector<Vec3> pos(n);
        std::vector<std::size_t> parent(n, 0);
        std::vector<double> length(n, 0.0);
        for (std::size_t i = 1; i < n; ++i) {
            parent[i] = shape == 0   ? i - 1
                        : shape == 1 ? (i <= 2 ? 0 : i - 2)
                                     : std::uniform_int_distribution<std::size_t>(0, i - 1)(gen);
            length[i] = std::uniform_int_distribution<int>(8, 320)(gen) / 8.0;
            // x and z only grow away from the root, so the root is the node
            // nearest to the point beside it.
            pos[i] = pos[parent[i]];
            (std::uniform_int_distribution<int>(0, 1)(gen) == 0 ? pos[i].x : pos[i].z) += static_cast<float>(length[i]);
        }
        std::vector<std::size_t> index(n);
        std::iota(index.begin(), index.end(), 0);
        std::shuffle(index.begin(), index.end(), gen);
        kit::AiPathDesc desc{.name = "tree"};
        desc.nodes.resize(n);
        std::vector<std::vector<std::pair<std::size_t, double>>> next(n);
        for (std::size_t i = 0; i < n; ++i) desc.nodes[index[i]] = {.position = pos[i]};
        for (std::size_t i = 1; i < n; ++i) {
            const auto a = static_cast<std::uint16_t>(index[parent[i]]), b = static_cast<std::uint16_t>(index[i]);
            desc.links.push_back(std::uniform_int_distribution<int>(0, 1)(gen) == 0 ? std::pair{a, b}
                                                                                    : std::pair{b, a});
            next[a].push_back({b, length[i]});
            next[b].push_back({a, length[i]});
        }
        std::shuffle(desc.links.begin(), desc.links.end(), gen);

        const float height = static_cast<float>(std::uniform_int_distribution<int>(-4, 4)(gen)) / 4.0f;
        const NavGraph g = graph_of({desc}, *world);
        const std::vector<std::uint8_t> map = nav::nav_distance_map(g, *world, 0, {-0.5f, height, 0});

        // Dijkstra in double precision over the same links, with the same reach.
        const double far = std::numeric_limits<double>::infinity();
        std::vector<double> d(n, far);
        using Entry = std::pair<double, std::size_t>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        d[index[0]] = 0.5;
        queue.push({0.5, index[0]});
        while (!queue.empty()) {
            const auto [dx, x] = queue.top();
            queue.pop();
            if (dx > d[x]) continue;
            for (const auto& [y, l] : next[x])
                if (dx + l <= 255.0 && dx + l < d[y]) {
                    d[y] = dx + l;
                    queue.push({d[y], y});
                }
        }
        std::vector<std::uint8_t> expected(n);
        for (std::size_t i = 0; i < n; ++i)
            expected[i] = d[i] >= 255.0 ? U : static_cast<std::uint8_t>(std::min(d[i] * 255.0 / 256.0, 254.0));
        EXPECT_EQ(map, expected);
    }
}

// Paths for the path choice: each a single node, or none.
struct PathRow {
    const char* name;
    std::vector<std::pair<std::uint32_t, std::vector<kit::AiNode>>> paths;  // flags, nodes
    std::optional<std::uint64_t> path;
};

TEST(BuildAiPoints, GivesEachPointThePathOfItsNearestNode) {
    constexpr std::uint32_t CLOSED = kit::ai_path_flag::CLOSED;
    // The point stands at the origin; file heights are raised by 0.4.
    const PathRow rows[] = {
        {"1.0 away but 5.0 above loses to 20.0 away at the same height",
         {{0, {node_at(1, 4.6f, 0)}}, {0, {node_at(20, 0, 0)}}},
         1},
        {"the same, the other way round", {{0, {node_at(20, 0, 0)}}, {0, {node_at(0, -5.4f, 1)}}}, 0},
        {"all nodes high: the nearest of them",
         {{0, {node_at(3, 9, 0)}}, {0, {node_at(0, 9, 2), node_at(1, -9, 0)}}},
         1},
        {"the nearer node of two at the same height", {{0, {node_at(9, 0, 0)}}, {0, {node_at(8, 3, 0)}}}, 1},
        {"equal distances: the earlier path", {{0, {node_at(10, 0, 0)}}, {0, {node_at(0, 0, -10)}}}, 0},
        {"a closed path never, however near", {{CLOSED, {node_at(1, 0, 0)}}, {0, {node_at(40, 0, 0)}}}, 1},
        {"nor a path with 0x8", {{0x8, {node_at(1, 0, 0)}}, {0x10, {node_at(40, 0, 0)}}}, 1},
        {"only closed paths: none", {{CLOSED, {node_at(1, 0, 0)}}, {CLOSED | 0x8, {node_at(2, 0, 0)}}}, std::nullopt},
        {"a path without nodes is passed over", {{0, {}}, {0, {node_at(500, 0, 0)}}}, 1},
        {"no paths: none", {}, std::nullopt},
    };
    for (const PathRow& row : rows) {
        SCOPED_TRACE(row.name);
        kit::LevelKit kit;
        for (const auto& [flags, nodes] : row.paths) kit.ai_path({.name = "p", .flags = flags, .nodes = nodes});
        kit.ai_point({0, 0, 0}, 0.0f, 8);
        const Level level = kit.level();
        const LevelPart& part = level.parts[*level.primary_part()];
        const auto world = kit.world();
        const NavGraph g = nav::build_nav_graph(part.ai_paths.value_or(std::vector<AiPath>{}), *world, LEVEL_ID);
        const std::vector<AiPoint> points = nav::build_ai_points(part.placements, g, *world);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].path, row.path);
        EXPECT_EQ(points[0].map.size(), row.path ? g.paths[*row.path].nodes.size() : 0u);
    }
}

TEST(BuildAiPoints, ReadsEachPointFromItsPlacementInOrder) {
    struct Row {
        const char* name;
        std::uint32_t kind_word;
        std::vector<PlacementParam> params;
        bool made;
        std::uint16_t kind;
        float value;
        std::int32_t group;
    };
    const Row rows[] = {
        {"every parameter", 233, {{0, 8}, {1, 40}, {2, 3}}, true, 8, 40.0f, 3},
        {"none: zeros", 233, {}, true, 0, 0.0f, 0},
        {"the first of each id", 233, {{2, 7}, {0, 9}, {2, 8}, {1, 5}, {0, 1}, {1, 6}}, true, 9, 5.0f, 7},
        {"kind from the low 16 bits", 233, {{0, 0x12345}}, true, 0x2345, 0.0f, 0},
        {"value rounded to single precision", 233, {{1, 16777217}}, true, 0, 16777216.0f, 0},
        {"value unsigned", 233, {{1, 0xFFFFFFFF}}, true, 0, 4294967296.0f, 0},
        {"group signed", 233, {{2, 0xFFFFFFFE}}, true, 0, 0.0f, -2},
        {"the whole kind word counts: 0x80E9 is something else", 0x80E9, {{0, 2}}, false, 0, 0.0f, 0},
        {"kind 232 is something else", 232, {{0, 2}}, false, 0, 0.0f, 0},
        {"kind 15 (a guard) is something else", 15, {}, false, 0, 0.0f, 0},
    };
    kit::LevelKit kit;
    kit.ai_path({.name = "beat", .nodes = {node_at(0, 0, 0), node_at(0, 0, 8)}, .links = {{0, 1}}});
    for (std::size_t i = 0; i < std::size(rows); ++i)
        kit.place({.kind_word = rows[i].kind_word,
                   .position = {static_cast<float>(i), 0.5f, 0},
                   .angles = {0.5f, 0.25f * static_cast<float>(i), -1.0f},
                   .params = rows[i].params});
    const Level level = kit.level();
    const LevelPart& part = level.parts[*level.primary_part()];
    const auto world = kit.world();
    const NavGraph g = nav::build_nav_graph(*part.ai_paths, *world, LEVEL_ID);
    const std::vector<AiPoint> points = nav::build_ai_points(part.placements, g, *world);

    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        if (!row.made) continue;
        ASSERT_LT(at, points.size());
        const AiPoint& p = points[at++];
        EXPECT_EQ(p.kind, row.kind);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(p.value), std::bit_cast<std::uint32_t>(row.value));
        EXPECT_EQ(p.group, row.group);
        EXPECT_EQ(p.position, (Vec3{static_cast<float>(i), 0.5f, 0}));
        EXPECT_EQ(p.heading, 0.25f * static_cast<float>(i));
        EXPECT_EQ(p.path, std::optional<std::uint64_t>(0));
    }
    EXPECT_EQ(at, points.size());
    // Points stand at x = 0, 1, 2 …; node 0 is nearest to each, and node 1
    // lies 8 beyond it along z.
    EXPECT_EQ(points[0].map, (std::vector<std::uint8_t>{0, 7}));
    EXPECT_EQ(points[3].map, (std::vector<std::uint8_t>{2, 10}));
}

// Guards on path 0, a chain of three nodes 10 apart along x; path 1 is a
// single node far away. Points carry hand-made maps over path 0.
struct PickFixture {
    std::unique_ptr<world::World> world = open_world();
    NavGraph graph = graph_of(
        {{.name = "beat", .nodes = {node_at(0, 0, 0), node_at(10, 0, 0), node_at(20, 0, 0)}, .links = {{0, 1}, {1, 2}}},
         {.name = "yard", .nodes = {node_at(0, 0, 100)}}},
        *world);
    static constexpr Vec3 AT_NODE_1{10, 0, 0.5f};
};

struct PointSpec {
    std::uint16_t kind = 8;
    std::optional<std::uint64_t> path = 0;
    std::int32_t group = 0;
    std::optional<std::uint8_t> at_node_1{};  // none: an empty map
};

std::vector<AiPoint> points_of(const std::vector<PointSpec>& specs) {
    std::vector<AiPoint> out;
    for (const PointSpec& s : specs) {
        AiPoint a;
        a.kind = s.kind;
        a.path = s.path;
        a.group = s.group;
        if (s.at_node_1) a.map = {100, *s.at_node_1, 100};
        out.push_back(a);
    }
    return out;
}

TEST(AiPointsPick, PrefersTheGuardsGroupThenTheNearestThenTheEarliest) {
    struct Row {
        const char* name;
        std::vector<PointSpec> points;
        std::uint32_t group;
        std::optional<std::size_t> pick;
    };
    const Row rows[] = {
        {"two matching at 10 and 10: the earlier",
         {{.group = 2, .at_node_1 = 10}, {.group = 2, .at_node_1 = 10}},
         2,
         0},
        {"a strictly nearer one of the same class", {{.at_node_1 = 20}, {.at_node_1 = 19}}, 2, 1},
        {"a match replaces a nearer non-match", {{.group = 3, .at_node_1 = 5}, {.group = 2, .at_node_1 = 50}}, 2, 1},
        {"a non-match never replaces a match", {{.group = 2, .at_node_1 = 50}, {.at_node_1 = 5}}, 2, 0},
        {"another group when no match is a candidate",
         {{.group = 2, .at_node_1 = U}, {.group = 5, .at_node_1 = 30}, {.at_node_1 = 40}},
         2,
         1},
        {"group 0 matches nobody, not even a guard of group 0",
         {{.at_node_1 = 30}, {.group = 6, .at_node_1 = 20}},
         0,
         1},
        {"groups compared as 32-bit words", {{.at_node_1 = 5}, {.group = -1, .at_node_1 = 60}}, 0xFFFFFFFF, 1},
        {"no candidates: another kind, path, no path, an empty map, unreached",
         {{.kind = 9, .group = 2, .at_node_1 = 1},
          {.path = 1, .group = 2, .at_node_1 = 1},
          {.path = std::nullopt, .group = 2, .at_node_1 = 1},
          {.group = 2},
          {.group = 2, .at_node_1 = U},
          {.at_node_1 = 254}},
         2,
         5},
        {"every map unreached: none", {{.group = 2, .at_node_1 = U}, {.at_node_1 = U}}, 2, std::nullopt},
    };
    const PickFixture f;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiPoints::pick(points_of(row.points), f.graph, *f.world, 0, PickFixture::AT_NODE_1, 8, row.group),
                  row.pick);
    }
}

TEST(AiPointsPick, NeedsAGuardOnAPathWithAnEntryNode) {
    struct Row {
        const char* name;
        std::optional<std::uint64_t> path;
        Vec3 position;
        bool points;
    };
    const Row rows[] = {
        {"no path", std::nullopt, PickFixture::AT_NODE_1, true},
        {"no node within ±25", 0, {60, 0, 0}, true},
        {"a path that is not there", 7, PickFixture::AT_NODE_1, true},
        {"an empty list", 0, PickFixture::AT_NODE_1, false},
    };
    const PickFixture f;
    const std::vector<AiPoint> points = points_of({{.group = 2, .at_node_1 = 1}});
    ASSERT_EQ(AiPoints::pick(points, f.graph, *f.world, 0, PickFixture::AT_NODE_1, 8, 2),
              std::optional<std::size_t>(0));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AiPoints::pick(row.points ? points : std::vector<AiPoint>{}, f.graph, *f.world, row.path,
                                 row.position, 8, 2),
                  std::nullopt);
    }
}

TEST(AiPointsPick, ChoosesAmongBuiltPointsByTheWalkFromWhereTheGuardStands) {
    // A corridor of five nodes 10 apart along x.
    kit::LevelKit kit;
    kit.ai_path(
        {.name = "corridor",
         .nodes = {node_at(0, 0, 0), node_at(10, 0, 0), node_at(20, 0, 0), node_at(30, 0, 0), node_at(40, 0, 0)},
         .links = {{0, 1}, {1, 2}, {2, 3}, {3, 4}}});
    kit.ai_point({300, 0, 0}, 0.0f, 8, 0, 4);  // 0: no node within ±25, all unreached
    kit.ai_point({40, 0, 1}, 0.0f, 8);         // 1: at the far end
    kit.ai_point({20, 0, 1}, 0.0f, 8);         // 2: in the middle
    kit.ai_point({0, 0, 1}, 0.0f, 9);          // 3: another kind at the near end
    const Level level = kit.level();
    const LevelPart& part = level.parts[*level.primary_part()];
    const auto world = kit.world();
    const NavGraph g = nav::build_nav_graph(*part.ai_paths, *world, LEVEL_ID);
    const std::vector<AiPoint> points = nav::build_ai_points(part.placements, g, *world);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0].map, std::vector<std::uint8_t>(5, U));

    struct Row {
        float x;
        std::uint16_t kind;
        std::optional<std::size_t> pick;
    };
    const Row rows[] = {{0, 8, 2}, {38, 8, 1}, {38, 9, 3}, {300, 8, std::nullopt}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_EQ(AiPoints::pick(points, g, *world, 0, {row.x, 0, 0}, row.kind, 4), row.pick);
    }
}

}  // namespace
}  // namespace gw::test
