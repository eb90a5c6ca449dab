#include "game/nav/graph.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::nav {
namespace {

namespace kit = test::kit;
using kit::ai_path_flag::WALL;

// A level without geometry: every segment is clear and no ray hits.
struct Empty {
    kit::LevelKit k;
    std::unique_ptr<world::World> world = k.world();
};

kit::AiNode node(Vec3 p, std::uint32_t flags = 0) { return {{flags}, p}; }

NavGraph graph_of(const world::World& world, std::vector<kit::AiPathDesc> paths, std::uint32_t level = 0x07000001) {
    std::vector<AiPath> files;
    for (const kit::AiPathDesc& d : paths) files.push_back(kit::ai_path(d));
    return build_nav_graph(files, world, level);
}

TEST(BuildNavGraph, MakesPathsOfNodesAndLinksAndKeepsBadLinksInPlace) {
    Empty e;
    const NavGraph g =
        graph_of(*e.world, {{.name = "beat",
                             .flags = 0x14,
                             .nodes = {node({0, 0, 0}, 0x2468ABCE), node({3, 0, 4}, 0x6), node({3, 2, 4})},
                             .links = {{0, 1}, {1, 1}, {1, 7}, {2, 1}}},
                            {.name = "fence", .flags = WALL, .nodes = {node({-1, 0, 2})}, .links = {{0, 3}}},
                            {.name = "empty"}});
    ASSERT_EQ(g.paths.size(), 2u);
    const NavPath& p = g.paths[0];
    EXPECT_EQ(p.name, "beat");
    EXPECT_EQ(p.flags, 0x14u);
    EXPECT_EQ(p.nodes[0].flags, 0u);  // the "no flags" word
    EXPECT_EQ(p.nodes[1].flags, 0x6u);
    EXPECT_EQ(p.nodes[2].position(), raised_point({3, 2, 4}));
    EXPECT_FALSE(p.nodes[0].zone.has_value());  // no cells in this world
    const std::vector<NavLink> links = {{5.0f, 0, 1}, {0.0f, 1, 1}, {0.0f, 1, 7}, {p.links[3].length, 2, 1}};
    EXPECT_EQ(p.links, links);                    // the bad link keeps its index, with no length
    EXPECT_NEAR(p.links[3].length, 2.0f, 1e-6f);  // the raised heights differ by a hair less than 2
    const std::vector<std::vector<std::uint16_t>> node_links = {{0}, {0, 1, 3}, {3}};
    EXPECT_EQ(p.node_links, node_links);  // the self-link once, the bad link nowhere
    EXPECT_TRUE(g.paths[1].nodes.empty());
    EXPECT_TRUE(g.walls.empty());
    EXPECT_TRUE(g.has_walls);  // a wall path, though it gave no wall
    EXPECT_EQ(g.climb_limit, 2.0f);
    EXPECT_EQ(g.slope_limit, 0.8727f);

    const NavGraph steep = graph_of(*e.world, {}, 0x07000008);
    EXPECT_EQ(steep.climb_limit, 1.5f);
    EXPECT_EQ(steep.slope_limit, 0.7854f);
    EXPECT_FALSE(steep.has_walls);
}

TEST(BuildNavGraph, WallHeadroomComesFromTheCeilingAbove) {
    kit::LevelKit k;
    const std::size_t part = k.primary();
    // A room 3.5 high and, inside it, a slab 0.625 above the floor at x in [4, 6].
    const EntityRef room =
        k.model({.name = "room", .collision = test::box({-10, 0, -10}, {10, 3.5f, 10}, test::Facing::Inside)});
    const EntityRef slab =
        k.model({.name = "slab", .collision = test::box({4, 0.625f, -1}, {6, 0.75f, 1}, test::Facing::Outside)});
    k.place_instance(part, room, 0x19, test::scale_translate(1, {0, 0, 0}));
    k.place_instance(part, slab, 0x19, test::scale_translate(1, {0, 0, 0}));
    const auto world = k.world();
    const NavGraph g = graph_of(*world, {{.name = "walls",
                                          .flags = WALL,
                                          .nodes = {node({0, 0, 0}), node({5, 0, 0}), node({20, 0, 0})},
                                          .links = {{0, 1}, {1, 2}}}});
    ASSERT_EQ(g.walls.size(), 2u);
    EXPECT_NEAR(g.walls[0].headroom_a, 3.1f, 1e-4f);  // from 0.4 up to the ceiling
    EXPECT_EQ(g.walls[0].headroom_b, 2.0f);           // the slab just above: the minimum
    EXPECT_EQ(g.walls[1].headroom_a, 2.0f);
    EXPECT_EQ(g.walls[1].headroom_b, 256.0f);  // outside the room nothing is above
    EXPECT_EQ(g.walls[1].a, raised_point({5, 0, 0}));
}

TEST(BuildNavGraph, LinksMarkTheWallsTheyCross) {
    Empty e;
    // Walls along x = 0 (z from -5 to 5) at rising heights; in an empty world
    // their headroom is 256.
    const auto wall = [](float z0) {
        return kit::AiPathDesc{
            .name = "wall", .flags = WALL, .nodes = {node({0, 0, z0}), node({0, 0, z0 + 2})}, .links = {{0, 1}}};
    };
    const auto link = [](float z, float y, std::uint32_t flags) {
        return kit::AiPathDesc{
            .name = "link", .nodes = {node({-1, y, z}, flags), node({1, y, z}, flags)}, .links = {{0, 1}}};
    };
    const NavGraph g = graph_of(*e.world, {wall(0), wall(10), wall(20), wall(30), link(1, 0, 0x2), link(11, 0, 0x4),
                                           link(21, 3, 0), link(31, 1, 0x2 | 0x8), link(31.5f, 5, 0)});
    ASSERT_EQ(g.walls.size(), 4u);
    EXPECT_EQ(g.walls[0].flags, WALL_CROSSED_BY_0X2);
    EXPECT_EQ(g.walls[1].flags, WALL_CROSSED_BY_0X4);
    EXPECT_EQ(g.walls[0].headroom_a, 256.0f);  // a marked wall keeps its headroom
    // 3.0 above the base: lowered to 2.5, and marked as the old headroom reached the link.
    EXPECT_EQ(g.walls[2].flags, WALL_CROSSED);
    EXPECT_NEAR(g.walls[2].headroom_a, 2.5f, 1e-6f);
    EXPECT_EQ(g.walls[2].headroom_b, g.walls[2].headroom_a);
    // Wall 3: both ends of the first link carry 0x2 (and 0x8), so it marks
    // 0x800, and a marked wall is not lowered by the link 5 above it.
    EXPECT_EQ(g.walls[3].flags, WALL_CROSSED_BY_0X2);
    EXPECT_EQ(g.walls[3].headroom_a, 256.0f);
}

TEST(BuildNavGraph, ALoweredWallNoLongerSpansLaterLinks) {
    Empty e;
    const NavGraph g = graph_of(
        *e.world, {{.name = "wall", .flags = WALL, .nodes = {node({0, 0, -5}), node({0, 0, 5})}, .links = {{0, 1}}},
                   {.name = "high", .nodes = {node({-1, 3, 0}), node({1, 3, 0})}, .links = {{0, 1}}},
                   {.name = "higher", .nodes = {node({-1, 6, 1}), node({1, 6, 1})}, .links = {{0, 1}}}});
    // The first link lowers the wall to 2.5; the second, 6 above, is then
    // outside its span: no mark from it, but it lowers the wall again.
    ASSERT_EQ(g.walls.size(), 1u);
    EXPECT_EQ(g.walls[0].flags, WALL_CROSSED);
    EXPECT_NEAR(g.walls[0].headroom_a, 5.5f, 1e-6f);
}

TEST(NavLinkOk, TestsHeightLengthSlopeWorldAndWalls) {
    Empty e;
    const NavGraph open = graph_of(*e.world, {});
    const NavGraph steep = graph_of(*e.world, {}, 0x07000008);
    const NavGraph walled = graph_of(
        *e.world, {{.name = "wall", .flags = WALL, .nodes = {node({5, -1, -5}), node({5, -1, 5})}, .links = {{0, 1}}}});
    using K = LinkVerdict::Kind;
    struct Case {
        const NavGraph* g;
        Vec3 from, to;
        K want;
    };
    const Case cases[] = {
        {&open, {0, 0, 0}, {10, 4, 0}, K::Accepted},  // |dy| exactly 4: not too high
        {&open, {0, 0, 0}, {10, 4.001f, 0}, K::Rejected},
        {&open, {0, 0, 0}, {18, 0, 24}, K::Accepted},  // exactly 30 long
        {&open, {0, 0, 0}, {18, 0, 24.01f}, K::Rejected},
        {&open, {0, 0, 0}, {0, 2, 0}, K::Accepted},        // within the climb limit: no slope test, however short
        {&open, {0, 0, 0}, {0.5f, 2.5f, 0}, K::Rejected},  // too steep
        {&open, {0, 0, 0}, {3, 2.5f, 0}, K::Accepted},     // 2.5 over 3: shallow enough
        {&steep, {0, 0, 0}, {0, 1.6f, 0}, K::Rejected},    // this level climbs 1.5 only
        {&steep, {0, 0, 0}, {2, 1.4f, 0}, K::Accepted},
        {&walled, {0, 0, 0}, {10, 0, 0}, K::Rejected},  // through the wall
        {&walled, {0, 0, 0}, {4, 0, 3}, K::Accepted},
        {&open, {0, 0, 0}, {10, 0, 0}, K::Accepted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nav_link_ok(*c.g, *e.world, c.from, c.to, false, false).kind, c.want)
            << c.to.x << " " << c.to.y << " " << c.to.z;
    // Asked for, the crossing is reported at the wall, at the start's height.
    const LinkVerdict crossing = nav_link_ok(walled, *e.world, {0, 0, 0}, {10, 0, 0}, false, true);
    EXPECT_EQ(crossing.kind, K::Crossing);
    EXPECT_EQ(crossing.point, (Vec3{5, 0, 0}));
}

TEST(NavLinkOk, TheWorldBlocksAMoveOneAboveTheGround) {
    kit::LevelKit k;
    const std::size_t part = k.primary();
    const EntityRef block =
        k.model({.name = "block", .collision = test::box({4, 0, -2}, {5, 1.5f, 2}, test::Facing::Outside)});
    k.place_instance(part, block, 0x19, test::scale_translate(1, {0, 0, 0}));
    const auto world = k.world();
    const NavGraph g = graph_of(*world, {});
    EXPECT_EQ(nav_link_ok(g, *world, {0, 0, 0}, {10, 0, 0}, false, false).kind, LinkVerdict::Kind::Rejected);
    EXPECT_EQ(nav_link_ok(g, *world, {0, 1, 0}, {10, 1, 0}, false, false).kind, LinkVerdict::Kind::Accepted);
}

TEST(NavNodesNear, SortsTheBoxedNodesNearestFirstHigherIndexOnTies) {
    Empty e;
    std::uint64_t s = 0x68;
    const auto next = [&s] {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    // Nodes on a quarter grid, so that equal distances are common.
    kit::AiPathDesc desc{.name = "grid"};
    for (int i = 0; i < 400; ++i)
        desc.nodes.push_back(
            node({static_cast<float>(next() % 160) * 0.25f - 20.0f, static_cast<float>(next() % 24) * 0.25f - 3.0f,
                  static_cast<float>(next() % 160) * 0.25f - 20.0f}));
    const NavGraph g = graph_of(*e.world, {desc});
    const std::vector<NavNode>& nodes = g.paths[0].nodes;
    for (const float limit : {0.0f, 16.0f, 625.0f, 100.0f}) {
        for (int q = 0; q < 20; ++q) {
            const Vec3 p{static_cast<float>(next() % 80) * 0.5f - 20.0f, 0.4f,
                         static_cast<float>(next() % 80) * 0.5f - 20.0f};
            const float r = limit > 0.0f ? std::sqrt(limit) : 15.0f;
            std::vector<std::pair<double, int>> want;  // (distance, -index): ascending
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                const NavNode& m = nodes[n];
                const double dx = m.x - p.x, dz = m.z - p.z;
                const double d = std::sqrt(dx * dx + dz * dz);
                if (std::fabs(dx) <= r && std::fabs(dz) <= r && std::fabs(m.y - p.y) <= 2.0 &&
                    (limit <= 0.0f || d <= limit))
                    want.emplace_back(d, -static_cast<int>(n));
            }
            std::sort(want.begin(), want.end());
            std::vector<std::uint16_t> want_nodes;
            for (const auto& w : want) want_nodes.push_back(static_cast<std::uint16_t>(-w.second));
            ASSERT_EQ(nav_nodes_near(g.paths, 0, p, limit), want_nodes) << limit << " " << q;
        }
    }
}

TEST(NavClearOfWallEnds, KeepsSegmentsAwayFromWallEnds) {
    Empty e;
    const NavGraph g = graph_of(
        *e.world, {{.name = "wall", .flags = WALL, .nodes = {node({0, 0, 0}), node({0, 0, 4})}, .links = {{0, 1}}}});
    const Vec3 a = g.walls[0].a;
    struct Case {
        Vec3 p, q;
        float radius;
        bool clear;
    };
    const Case cases[] = {
        {{-2, a.y, -0.3f}, {2, a.y, -0.3f}, 0.4f, false},  // passes 0.3 from end A
        {{-2, a.y, -0.5f}, {2, a.y, -0.5f}, 0.4f, true},
        {{-2, a.y + 2.5f, -0.1f}, {2, a.y + 2.5f, -0.1f}, 0.4f, true},  // far above it
        // Ending near the end: the smaller threshold (half the square) applies.
        {{-2, a.y, -0.3f}, {-0.1f, a.y, -0.3f}, 0.4f, true},
        {{-2, a.y, -0.25f}, {-0.1f, a.y, -0.25f}, 0.4f, false},
        {{1, a.y, 2}, {1, a.y, 2}, 0.4f, true},  // no length: its start
    };
    for (const Case& c : cases) EXPECT_EQ(nav_clear_of_wall_ends(g, c.radius, c.p, c.q), c.clear) << c.p.z;
    EXPECT_TRUE(nav_clear_of_wall_ends(graph_of(*e.world, {}), 0.4f, {0, 0, 0}, {0, 0, 0}));
}

TEST(NavPushOutOfWalls, MovesThePointSidewaysOutOfUnmarkedWalls) {
    Empty e;
    NavGraph g = graph_of(
        *e.world, {{.name = "wall", .flags = WALL, .nodes = {node({0, 0, 0}), node({0, 0, 4})}, .links = {{0, 1}}}});
    const float y = g.walls[0].a.y;
    EXPECT_EQ(nav_push_out_of_walls(g, {0.25f, y + 1, 2}, 0.4f), (Vec3{0.4f, y + 1, 2}));
    EXPECT_EQ(nav_push_out_of_walls(g, {-0.1f, y, 1}, 0.4f), (Vec3{-0.4f, y, 1}));
    EXPECT_EQ(nav_push_out_of_walls(g, {0, y, 1}, 0.4f), (Vec3{0, y, 1}));        // on the base line: stays
    EXPECT_EQ(nav_push_out_of_walls(g, {0.5f, y, 1}, 0.4f), (Vec3{0.5f, y, 1}));  // outside the radius
    EXPECT_EQ(nav_push_out_of_walls(g, {0.2f, y - 0.5f, 1}, 0.4f), (Vec3{0.2f, y - 0.5f, 1}));  // below
    g.walls[0].headroom_a = g.walls[0].headroom_b = 2.0f;
    EXPECT_EQ(nav_push_out_of_walls(g, {0.2f, y + 2.5f, 1}, 0.4f), (Vec3{0.2f, y + 2.5f, 1}));  // above
    for (const std::uint32_t mark : {WALL_CROSSED, WALL_CROSSED_BY_0X2, WALL_CROSSED_BY_0X4}) {
        g.walls[0].flags = mark;
        EXPECT_EQ(nav_push_out_of_walls(g, {0.2f, y, 1}, 0.4f), (Vec3{0.2f, y, 1}));
    }
}

// The crossing rule of a move against a wall, in double precision.
bool crosses_in_double(Vec3 p, Vec3 q, const NavWall& w, double& margin) {
    const double dx = q.x - p.x, dz = q.z - p.z, wx = w.b.x - w.a.x, wz = w.b.z - w.a.z;
    const double cross = dx * wz - dz * wx;
    if (std::fabs(cross) < 1e-6) {
        margin = 0;
        return false;
    }
    const double ax = w.a.x - p.x, az = w.a.z - p.z;
    const double t = (ax * wz - az * wx) / cross, u = (ax * dz - az * dx) / cross;
    const double yl = p.y + t * (q.y - p.y), base = w.a.y + u * (w.b.y - w.a.y);
    const double top = base + w.headroom_a + u * (w.headroom_b - w.headroom_a);
    margin = std::min({std::fabs(t), std::fabs(1 - t), std::fabs(u), std::fabs(1 - u), std::fabs(yl - (base - 2.4)),
                       std::fabs(top - yl)});
    return t >= 0 && t <= 1 && u >= 0 && u <= 1 && yl >= base - 2.4 && yl <= top;
}

TEST(NavLinkOk, WallCrossingsAgreeWithADoublePrecisionIntersection) {
    Empty e;
    NavGraph g = graph_of(
        *e.world, {{.name = "wall", .flags = WALL, .nodes = {node({-3, 0, -2}), node({2, 1, 3})}, .links = {{0, 1}}}});
    g.walls[0].headroom_a = 1.5f;
    g.walls[0].headroom_b = 3.0f;
    std::uint64_t s = 0x680;
    const auto uniform = [&s](float lo, float hi) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return lo + (hi - lo) * static_cast<float>(s >> 40) / 16777216.0f;
    };
    std::size_t crossed = 0, compared = 0;
    for (int i = 0; i < 100000; ++i) {
        const Vec3 p{uniform(-6, 6), uniform(-3, 4), uniform(-6, 6)};
        const Vec3 q{uniform(-6, 6), p.y + uniform(-1.9f, 1.9f), uniform(-6, 6)};  // no slope test
        double margin = 0;
        const bool cross = crosses_in_double(p, q, g.walls[0], margin);
        if (margin < 1e-4) continue;  // too near an edge of the rule for single precision
        ++compared;
        crossed += cross ? 1 : 0;
        const auto verdict = nav_link_ok(g, *e.world, p, q, false, false).kind;
        ASSERT_EQ(verdict == LinkVerdict::Kind::Rejected, cross) << i;
    }
    EXPECT_GT(compared, 90000u);
    EXPECT_GT(crossed, 5000u);
}

}  // namespace
}  // namespace gw::nav
