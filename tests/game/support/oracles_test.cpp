// The world tests trust three independent answers: the brute-force scan (bit
// for bit), CGAL (exact) and Embree (to about 1e-5). Here they must agree with
// each other, on hand-made cases and on seeded segments through a soup.
#include "support/game/world/oracles.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "support/game/world/ray_scan.hpp"

namespace gw::test {
namespace {

#define GW_TRY_ORACLE(var, expr)                            \
    auto var = (expr);                                      \
    if (!var) GTEST_SKIP() << var.error().reason

TEST(Oracles, AgreeOnAFloorSeenFromAboveAndBelow) {
    const Triangles floor = floor_grid({-2, 0, -2}, 2, 2, 2);  // triangles 6 and 7 cover x, z in [0, 2]
    const Vec3 above{0.5f, 1, 0.25f}, below{0.5f, -1, 0.25f};
    GW_TRY_ORACLE(traced, TracedScene::build(floor));

    const ScanResult down = scan_ray(scan_triangles(floor), above, below);
    ASSERT_TRUE(down.nearest.has_value());
    EXPECT_EQ(*down.nearest, 0.5f);
    EXPECT_EQ(down.nearest_triangle, 7u);
    const auto hit = traced->nearest(above, below);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->fraction, 0.5f, 1e-6);
    EXPECT_EQ(hit->triangle, 7u);
    GW_TRY_ORACLE(crossing, exact_crossing(above, below, floor[7]));
    EXPECT_TRUE(crossing->intersects);
    EXPECT_TRUE(crossing->front_facing);
    EXPECT_NEAR(crossing->clearance, std::sqrt(0.03125), 1e-6);  // to the triangle's diagonal x = z

    // From below the floor is a back face: the segment crosses it, but nothing blocks.
    EXPECT_FALSE(scan_ray(scan_triangles(floor), below, above).nearest.has_value());
    EXPECT_FALSE(traced->nearest(below, above).has_value());
    GW_TRY_ORACLE(back, exact_crossing(below, above, floor[7]));
    EXPECT_TRUE(back->intersects);
    EXPECT_FALSE(back->front_facing);
}

TEST(Oracles, ScanReportsPanesBeforeTheWallAndKeepsTheEarlierOfTies) {
    // Facing -z: a two-sided pane at z = 1, a wall at z = 3 and a second wall in the same plane.
    std::vector<ScanTriangle> scene = scan_triangles(pane({-1, 0, 1}, 2, 2));           // 0-3, bytes 0x40
    for (const ScanTriangle& t : scan_triangles(thin_wall({-1, 0, 3}, 2, 2, 0))) scene.push_back(t);  // 4-7
    for (const ScanTriangle& t : scan_triangles(thin_wall({-1, 0, 3}, 2, 2, 0))) scene.push_back(t);  // 8-11
    const Vec3 from{0.25f, 0.5f, 0}, to{0.25f, 0.5f, 4};

    const ScanResult solid = scan_ray(scene, from, to);
    EXPECT_EQ(solid.nearest, 0.25f);
    EXPECT_TRUE(solid.hits.empty());

    const ScanResult through = scan_ray(scene, from, to, {.pass_marked = true});
    EXPECT_EQ(through.nearest, 0.75f);
    EXPECT_LT(through.nearest_triangle, 8u);  // the first wall wins the tie
    ASSERT_EQ(through.hits.size(), 1u);
    EXPECT_EQ(through.hits[0].fraction, 0.25f);
    EXPECT_EQ(through.hits[0].material, 0x40);
    EXPECT_EQ(through.hits[0].normal, (Vec3{0, 0, -1}));
    // The node test skips the marked pane and first hits the wall.
    EXPECT_GE(scan_first_hit(scene, from, to, true).value_or(0), 4u);
    EXPECT_LT(scan_first_hit(scene, from, to, false).value_or(99), 4u);
}

TEST(Oracles, ExactDistancesAndClosestPoints) {
    const KitTriangle t{{Vec3{0, 0, 0}, Vec3{0, 0, 2}, Vec3{2, 0, 0}}};
    GW_TRY_ORACLE(above, exact_squared_distance(Vec3{0.5f, 3, 0.5f}, t));
    EXPECT_EQ(*above, 9.0);
    GW_TRY_ORACLE(corner, exact_closest_point(Vec3{-1, 1, -1}, t));
    EXPECT_EQ(*corner, (std::array<double, 3>{0, 0, 0}));
    GW_TRY_ORACLE(edge, exact_closest_point(Vec3{2, 5, 2}, t));  // beyond the long edge
    EXPECT_EQ(*edge, (std::array<double, 3>{1, 0, 1}));
    const KitTriangle line{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{3, 0, 0}}};  // degenerate
    GW_TRY_ORACLE(on_line, exact_closest_point(Vec3{2, 1, 0}, line));
    EXPECT_EQ(*on_line, (std::array<double, 3>{2, 0, 0}));
    GW_TRY_ORACLE(skew, exact_squared_distance(Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 1}, Vec3{1, 1, 1}));
    EXPECT_EQ(*skew, 2.0);
}

TEST(Oracles, AgreeOnSeededSegmentsAwayFromEdges) {
    const Triangles soup_triangles = soup(5, {.count = 48, .min = {-4, -4, -4}, .max = {4, 4, 4}, .max_edge = 3});
    const std::vector<ScanTriangle> scanned = scan_triangles(soup_triangles);
    GW_TRY_ORACLE(traced, TracedScene::build(soup_triangles));
    if (!exact_crossing({}, {1, 1, 1}, soup_triangles[0])) GTEST_SKIP() << "CGAL is missing";

    SplitMix64 rng(6);
    int compared = 0, hits = 0;
    for (int s = 0; s < 200; ++s) {
        const Vec3 from{rng.grid(-5, 5, 1.0f / 64), rng.grid(-5, 5, 1.0f / 64), rng.grid(-5, 5, 1.0f / 64)};
        const Vec3 to{rng.grid(-5, 5, 1.0f / 64), rng.grid(-5, 5, 1.0f / 64), rng.grid(-5, 5, 1.0f / 64)};
        bool clear = true;
        for (std::size_t i = 0; i < soup_triangles.size(); ++i) {
            const ExactCrossing exact = *exact_crossing(from, to, soup_triangles[i]);
            if (exact.clearance < 1e-3) {
                clear = false;
                continue;
            }
            const bool scan_hits = scan_first_hit(std::span(scanned).subspan(i, 1), from, to).has_value();
            ASSERT_EQ(scan_hits, exact.intersects && exact.front_facing) << "segment " << s << ", triangle " << i;
        }
        if (!clear) continue;
        ++compared;
        const ScanResult scan = scan_ray(scanned, from, to);
        const auto traced_hit = traced->nearest(from, to);
        ASSERT_EQ(scan.nearest.has_value(), traced_hit.has_value()) << "segment " << s;
        if (!traced_hit) continue;
        ++hits;
        EXPECT_NEAR(*scan.nearest, traced_hit->fraction, 1e-5) << "segment " << s;
    }
    // Enough of both kinds to mean something.
    EXPECT_GT(compared, 100);
    EXPECT_GT(hits, 20);
}

}  // namespace
}  // namespace gw::test
