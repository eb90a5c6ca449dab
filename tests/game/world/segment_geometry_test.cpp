#include "game/world/segment_geometry.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/oracles.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;

// A floor facing up: (0,0,0), (0,0,4), (4,0,0).
const Triangle FLOOR{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}};

Vec3 random_point(test::SplitMix64& rng, float reach) {
    return {rng.grid(-reach, reach, 1.0f / 64), rng.grid(-reach, reach, 1.0f / 64), rng.grid(-reach, reach, 1.0f / 64)};
}

TEST(PointTriangleDistance, MeasuresFaceEdgesAndCorners) {
    struct Row { const char* name; Vec3 p; Triangle t; float distance; };
    const Triangle sliver{{0, 0, 0}, {2, 0, 0}, {4, 0, 0}};  // no area: measured by its edges
    // clang-format off
    const Row rows[] = {
        {"on the face", {1, 0, 1}, FLOOR, 0},
        {"on a corner", {4, 0, 0}, FLOOR, 0},
        {"above the face", {1, 3, 1}, FLOOR, 3},
        {"below the face", {1, -0.5f, 1}, FLOOR, 0.5f},
        {"beyond corner B", {-3, 0, 8}, FLOOR, 5},
        {"above corner A's region", {-3, 4, 0}, FLOOR, 5},
        {"beyond edge AC", {2, 0, -3}, FLOOR, 3},
        {"beside a sliver", {1, 3, 4}, sliver, 5},
        {"past a sliver's end", {7, 4, 0}, sliver, 5},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(point_triangle_distance(row.p, row.t), row.distance);
    }
}

TEST(SegmentSegmentDistance, TakesEachBranch) {
    struct Row { const char* name; Vec3 p1, q1, p2, q2; float distance; };
    // clang-format off
    const Row rows[] = {
        // den is 0, so s' = 0 whichever segment comes first.
        {"parallel and overlapping", {0, 0, 0}, {4, 0, 0}, {1, 3, 0}, {6, 3, 0}, 3},
        {"crossing at right angles", {0, 0, 0}, {4, 0, 0}, {2, -1, 2}, {2, 1, 2}, 2},
        // t < 0: t = 0 and s stays the projection of the second start.
        {"second starts beyond", {0, 0, 0}, {4, 0, 0}, {2, 4, 0}, {2, 8, 0}, 4},
        // t > 1: t = 1 and s is the projection of the second end.
        {"second ends short", {0, 0, 0}, {4, 0, 0}, {1, -8, 0}, {1, -4, 0}, 4},
        {"end to end", {0, 0, 0}, {4, 0, 0}, {7, 4, 0}, {9, 4, 0}, 5},
        {"first is a point", {1, 3, 0}, {1, 3, 0}, {0, 0, 0}, {4, 0, 0}, 3},
        {"both are points", {1, 3, 0}, {1, 3, 0}, {4, -1, 0}, {4, -1, 0}, 5},
        {"second is a point", {0, 0, 0}, {4, 0, 0}, {6, 0, 0}, {6, 0, 0}, 2},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(segment_segment_distance(row.p1, row.q1, row.p2, row.q2), row.distance);
        EXPECT_EQ(segment_segment_distance(row.p2, row.q2, row.p1, row.q1), row.distance);
    }
}

TEST(SegmentDistances, AgreeWithExactArithmetic) {
    const Triangles triangles = test::soup(51, {.count = 400, .min = {-2, -2, -2}, .max = {2, 2, 2}, .max_edge = 2});
    test::SplitMix64 rng(52);
    // Relative to the distance, with a floor for distances near 0 where the
    // float answer is only as good as the coordinates' own rounding.
    auto close = [](double got, double exact) { return std::fabs(got - exact) <= 1e-5 * std::max(exact, 1e-2); };
    for (const KitTriangle& kit : triangles) {
        const Triangle t = test::world_triangle(kit);
        const Vec3 p = random_point(rng, 3);
        const Vec3 q = random_point(rng, 3);
        const auto exact_point = test::exact_squared_distance(p, kit);
        if (!exact_point) GTEST_SKIP() << exact_point.error().reason;
        const double want = std::sqrt(*exact_point);
        const float got = point_triangle_distance(p, t);
        EXPECT_TRUE(close(got, want)) << got << " vs " << want;

        const Vec3& a = kit.corners[0];
        const Vec3& b = kit.corners[1];
        const double want_segments = std::sqrt(*test::exact_squared_distance(p, q, a, b));
        const float got_segments = segment_segment_distance(p, q, a, b);
        EXPECT_TRUE(close(got_segments, want_segments)) << got_segments << " vs " << want_segments;
    }
}

TEST(CapsuleTriangles, TouchingAtTheRadiusCountsOnlyForTouches) {
    // The axis runs 1 above the floor; edge distances and end distances are exact.
    const std::vector<Triangle> floor{FLOOR};
    struct Row { const char* name; Vec3 from, to; float radius; bool touches, overlaps; };
    // clang-format off
    const Row rows[] = {
        {"at the radius over the face", {1, 1, 1}, {2, 1, 1}, 1, true, false},
        {"within the radius", {1, 1, 1}, {2, 1, 1}, 1.25f, true, true},
        {"out of reach", {1, 1, 1}, {2, 1, 1}, 0.75f, false, false},
        {"at the radius beside an edge", {1, 0, -2}, {3, 0, -2}, 2, true, false},
        {"axis through the face", {1, -5, 1}, {1, 5, 1}, 0, true, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(capsule_touches_triangles(row.from, row.to, row.radius, floor), row.touches);
        EXPECT_EQ(capsule_overlaps_triangles(row.from, row.to, row.radius, floor), row.overlaps);
    }
    EXPECT_FALSE(capsule_touches_triangles({0, 0, 0}, {1, 0, 0}, 100, {}));
    // Any triangle of the list decides, wherever it stands in the list.
    const std::vector<Triangle> two{{{9, 9, 9}, {9, 9, 10}, {10, 9, 9}}, FLOOR};
    EXPECT_TRUE(capsule_overlaps_triangles({1, 1, 1}, {2, 1, 1}, 1.25f, two));
}

TEST(CapsuleTriangles, AgreeWithExactDistancesAwayFromTheRadius) {
    const Triangles triangles = test::soup(61, {.count = 300, .min = {-2, -2, -2}, .max = {2, 2, 2}, .max_edge = 2});
    test::SplitMix64 rng(62);
    std::size_t compared = 0, met = 0;
    for (const KitTriangle& kit : triangles) {
        const Vec3 from = random_point(rng, 3);
        const Vec3 to = random_point(rng, 3);
        const float radius = rng.grid(0, 1.5f, 1.0f / 64);
        const auto crossing = test::exact_crossing(from, to, kit);
        if (!crossing) GTEST_SKIP() << crossing.error().reason;
        // The exact distance from the axis to the triangle: 0 when they meet,
        // else the least of the end points' and the edges' distances.
        double d2 = crossing->intersects ? 0.0 : *test::exact_squared_distance(from, kit);
        d2 = std::min(d2, *test::exact_squared_distance(to, kit));
        for (int k = 0; k < 3; ++k)
            d2 = std::min(d2, *test::exact_squared_distance(from, to, kit.corners[k], kit.corners[(k + 1) % 3]));
        const double d = std::sqrt(d2);
        if (std::fabs(d - radius) < 1e-4 || (crossing->intersects && crossing->clearance < 1e-3)) continue;
        ++compared;
        met += d < radius ? 1 : 0;
        const std::vector<Triangle> list{test::world_triangle(kit)};
        ASSERT_EQ(capsule_touches_triangles(from, to, radius, list), d < radius);
        ASSERT_EQ(capsule_overlaps_triangles(from, to, radius, list), d < radius);
    }
    EXPECT_GT(compared, 250u);
    EXPECT_GT(met, 30u);
}

TEST(SegmentCrossingNearTriangle, DecidesByWhereAndHowThePlaneIsCrossed) {
    const Vec3 up{0, 1, 0};
    struct Row { const char* name; Vec3 p0, p1; float radius; bool near; Vec3 point; };
    // clang-format off
    const Row rows[] = {
        {"crossing on the face", {1, 0.5f, 1}, {1.5f, -0.5f, 1}, 0.125f, true, {1.25f, 0, 1}},
        {"crossing beside the face", {-1, 0.5f, 1}, {-1, -0.5f, 1.5f}, 0.5f, false, {-1, 0, 1.25f}},
        {"crossing within the radius of an edge", {-1, 0.5f, 1}, {-1, -0.5f, 1}, 1.5f, true, {-1, 0, 1}},
        // Leaving along the normal: crossing in the second half does not count, in the first half it does.
        {"leaving, crossed late", {1, -0.75f, 1}, {1, 0.25f, 1}, 0.125f, false, {1, 0, 1}},
        {"leaving, crossed early", {1, -0.25f, 1}, {1, 0.75f, 1}, 0.125f, true, {1, 0, 1}},
        // Arriving against the normal: the other way round.
        {"arriving, crossed late", {1, 0.75f, 1}, {1, -0.25f, 1}, 0.125f, true, {1, 0, 1}},
        {"arriving, crossed early", {1, 0.25f, 1}, {1, -0.75f, 1}, 0.125f, false, {1, 0, 1}},
        // Wholly behind the plane: clamped to the end, which lies behind it.
        {"behind the plane", {1, -2, 1}, {2, -1.5f, 1}, 9, false, {2, -1.5f, 1}},
        {"a point in front", {1, 0.0625f, 1}, {1, 0.0625f, 1}, 0.125f, true, {1, 0.0625f, 1}},
        {"a point behind", {1, -0.0625f, 1}, {1, -0.0625f, 1}, 0.125f, false, {1, -0.0625f, 1}},
        // Along the plane: the point of the segment nearest the centroid (4/3, 0, 4/3).
        {"along the plane", {-8, 0.25f, 4.0f / 3}, {8, 0.25f, 4.0f / 3}, 0.5f, true, {4.0f / 3, 0.25f, 4.0f / 3}},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PlaneCrossing c = segment_crossing_near_triangle(row.p0, row.p1, row.radius, FLOOR, up, 0);
        EXPECT_EQ(c.near, row.near);
        // Exact but for the centroid's thirds.
        EXPECT_NEAR(c.point.x, row.point.x, 1e-6);
        EXPECT_EQ(c.point.y, row.point.y);
        EXPECT_NEAR(c.point.z, row.point.z, 1e-6);
    }
}

TEST(SegmentHitsTriangles, KeepsTheNearestCrossingFromEitherSide) {
    // Floors at y = 0 (facing up) and y = -1 (facing down), crossed from above.
    const std::vector<Triangle> floors{{{0, -1, 0}, {4, -1, 0}, {0, -1, 4}}, FLOOR};
    EXPECT_EQ(segment_hits_triangles(floors, {1, 3, 1}, {1, -5, 1}), 0.375f);
    EXPECT_EQ(segment_hits_triangles(floors, {1, -5, 1}, {1, 3, 1}), 0.5f);
    EXPECT_EQ(segment_hits_triangles(floors, {1, 3, 1}, {1, 0, 1}), 1.0f);  // ends on the face
    EXPECT_EQ(segment_hits_triangles(floors, {1, 3, 1}, {1, 1, 1}), std::nullopt);
    EXPECT_EQ(segment_hits_triangles(floors, {-1, 3, 1}, {-1, -5, 1}), std::nullopt);
    EXPECT_EQ(segment_hits_triangles({}, {1, 3, 1}, {1, -5, 1}), std::nullopt);
}

}  // namespace
}  // namespace gw::world
