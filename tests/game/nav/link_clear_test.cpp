#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/nav/graph.hpp"
#include "support/game/nav/plain_graph.hpp"

namespace gw::nav {
namespace {

NavGraph walls(std::vector<NavWall> w) {
    NavGraph g;
    g.has_walls = true;
    g.walls = std::move(w);
    return g;
}

NavWall wall(Vec3 a, Vec3 b, float headroom_a, float headroom_b) {
    return test::plain_wall(a, b, headroom_a, headroom_b);
}

const NavWall X_WALL = wall({0, 0, 0}, {2, 0, 0}, 0.0f, 3.0f);  // along x at z = 0, 3 high

using K = LinkVerdict::Kind;

TEST(NavLinkClear, BlocksAtTheCrossingOrReportsTheNearestOne) {
    const NavGraph one = walls({X_WALL});
    struct Row {
        const char* name;
        Vec3 from, to;
        bool want;
        LinkVerdict result;
    };
    const Row rows[] = {
        {"crosses", {1, 0, -1}, {1, 0, 1}, false, {K::Rejected, {}}},
        {"crossing point", {1, 0.5f, -1}, {1, 0.5f, 1}, true, {K::Crossing, {1, 0.5f, 0}}},
        {"above the wall", {1, 3.5f, -1}, {1, 3.5f, 1}, false, {K::Accepted, {}}},
        {"2.4 below its base still crosses", {1, -2.3f, -1}, {1, -2.3f, 1}, false, {K::Rejected, {}}},
        {"further below passes", {1, -2.5f, -1}, {1, -2.5f, 1}, false, {K::Accepted, {}}},
        {"short of the wall", {1, 0, -1}, {1, 0, -0.5f}, false, {K::Accepted, {}}},
        {"beside its end", {2.5f, 0, -1}, {2.5f, 0, 1}, true, {K::Accepted, {}}},
        {"parallel", {0, 0, 1}, {2, 0, 1}, false, {K::Accepted, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(nav_link_clear(one, row.from, row.to, false, row.want), row.result);
    }
    const NavGraph two = walls({wall({0, 0, 0.5f}, {2, 0, 0.5f}, 0, 3), X_WALL});
    EXPECT_EQ(nav_link_clear(two, {1, 0, -1}, {1, 0, 1}, false, true), (LinkVerdict{K::Crossing, {1, 0, 0}}));
}

TEST(NavLinkClear, EndCheckUsesTheSquaredRadiusAtTheFirstEndAndThePlainOneAtTheSecond) {
    const NavGraph one = walls({X_WALL});
    struct Row {
        const char* name;
        float x;
        float y;
        K kind;
    };
    const Row rows[] = {
        {"0.2 past the second end", 2.2f, 0.0f, K::Accepted},
        {"0.1 past the second end", 2.1f, 0.0f, K::Rejected},
        {"0.3 before the first end", -0.3f, 0.0f, K::Rejected},
        {"0.5 before the first end", -0.5f, 0.0f, K::Accepted},
        {"0.3 before the first end, 2.5 higher", -0.3f, 2.5f, K::Accepted},
        {"0.1 past the second end, 1.9 lower", 2.1f, -1.9f, K::Rejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Vec3 from{row.x, row.y, -1}, to{row.x, row.y, 1};
        EXPECT_EQ(nav_link_clear(one, from, to, true, false).kind, row.kind);
        EXPECT_EQ(nav_link_clear(one, from, to, false, false).kind, K::Accepted);  // without the end check
        EXPECT_EQ(nav_link_clear(one, from, to, true, true).kind, K::Accepted);    // nor when a crossing is wanted
    }
    // A move that starts or ends beside a wall end is not held up by it.
    EXPECT_EQ(nav_link_clear(one, {2.1f, 0, 0.3f}, {2.1f, 0, 1}, true, false).kind, K::Accepted);
    // A move of no length stands at its start.
    EXPECT_EQ(nav_link_clear(one, {-0.5f, 0, 0.2f}, {-0.5f, 0, 0.2f}, true, false).kind, K::Accepted);
}

TEST(NavWallCrossing, IsTheNearestCrossingAtItsWallsFirstEndHeight) {
    // Two walls across the move; the second in the list is nearer its start.
    const NavGraph g = walls({wall({0, 1.5f, 2}, {2, 0.5f, 2}, 3, 3), wall({0, 0.25f, 1}, {2, 0.25f, 1}, 3, 3)});
    EXPECT_EQ(nav_wall_crossing(g, {1, 0, -1}, {1, 0, 3}), (Vec3{1, 0.25f, 1}));
    EXPECT_EQ(nav_wall_crossing(g, {1, 0, 3}, {1, 0, -1}), (Vec3{1, 1.5f, 2}));  // the first wall's end A
    // Short of both, or above their span: none.
    EXPECT_EQ(nav_wall_crossing(g, {1, 0, -1}, {1, 0, 0.5f}), std::nullopt);
    EXPECT_EQ(nav_wall_crossing(g, {1, 9, -1}, {1, 9, 3}), std::nullopt);
}

// The crossing rule in double precision, and how far the case lies from its
// bounds (so that cases on a knife's edge can be left out).
struct Exact {
    bool crosses = false;
    double margin = 0.0;
};

Exact exact_crossing(Vec3 F, Vec3 T, const NavWall& w) {
    const double dx = double{T.x} - F.x, dy = double{T.y} - F.y, dz = double{T.z} - F.z;
    const double ex = double{w.b.x} - w.a.x, ez = double{w.b.z} - w.a.z;
    const double den = dx * ez - dz * ex;
    // Nearly parallel moves leave the single-precision answer too little room.
    if (std::fabs(den) < 0.05) return {false, 0.0};
    const double ax = double{w.a.x} - F.x, az = double{w.a.z} - F.z;
    const double t = (ax * ez - az * ex) / den, u = (ax * dz - az * dx) / den;
    const double y = F.y + dy * t;
    const double base = w.a.y + (double{w.b.y} - w.a.y) * u;
    const double lo = base - 2.4, hi = base + w.headroom_a + (double{w.headroom_b} - w.headroom_a) * u;
    const double margin = std::min(
        {std::fabs(t), std::fabs(t - 1), std::fabs(u), std::fabs(u - 1), std::fabs(y - lo), std::fabs(y - hi)});
    return {t >= 0 && t <= 1 && u >= 0 && u <= 1 && y >= lo && y <= hi, margin};
}

TEST(NavLinkClear, AgreesWithADoublePrecisionCrossingTestAwayFromTheBounds) {
    std::mt19937 gen(0x32u);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f), height(-3.0f, 3.0f), tall(0.0f, 4.0f);
    int compared = 0;
    for (int i = 0; i < 100000; ++i) {
        // Drawn one by one: the order of the draws is part of the fixed cases.
        const Vec3 a{pos(gen), height(gen), pos(gen)};
        const Vec3 b{pos(gen), height(gen), pos(gen)};
        const float h0 = tall(gen);
        const NavWall w = wall(a, b, h0, tall(gen));
        const Vec3 F{pos(gen), height(gen), pos(gen)}, T{pos(gen), height(gen), pos(gen)};
        const Exact exact = exact_crossing(F, T, w);
        if (exact.margin < 1e-4) continue;
        ++compared;
        const NavGraph g = walls({w});
        ASSERT_EQ(nav_link_clear(g, F, T, false, false).kind, exact.crosses ? K::Rejected : K::Accepted) << i;
    }
    EXPECT_GT(compared, 95000);
}

}  // namespace
}  // namespace gw::nav
