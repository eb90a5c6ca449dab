/*
 * Checks the geometric tests that casts and queries rest on: segment against box, box against box,
 * segment against triangle, and closest point on a triangle. Hand-written rows pin down the
 * borders, such as padding, touching faces and NaN bounds. Random triangles from fixed seeds are
 * then compared with exact-arithmetic oracles, and the segment test also runs the mesh's node test
 * on the same input.
 */
#include "game/world/geometry.hpp"

#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/collision_mesh.hpp"
#include "game/world/float_specials.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/oracles.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;

TEST(SegmentOverlapsBox, IsThePaddedSlabTest) {
    const Vec3 lo{0, 0, 0}, hi{1, 1, 1};
    struct Row { const char* name; Vec3 from, direction, min, max; bool overlaps; };
    // The box is widened by 0.001 on every side. A segment ending at x = -1 + 0.9995 = -0.0005
    // therefore reaches it, while one ending at -0.01 does not. With no movement along an axis,
    // the start itself must lie inside that axis's padded slab, which is why y = 1.002 fails for
    // the tiny direction.
    const Row rows[] = {
        {"through", {-1, 0.5f, 0.5f}, {3, 0, 0}, lo, hi, true},
        {"stops short", {-1, 0.5f, 0.5f}, {0.99f, 0, 0}, lo, hi, false},
        {"reaches the padding", {-1, 0.5f, 0.5f}, {0.9995f, 0, 0}, lo, hi, true},
        {"passes beside", {-1, 1.002f, 0.5f}, {3, 0, 0}, lo, hi, false},
        {"grazes within the padding", {-1, 1.0005f, 0.5f}, {3, 0, 0}, lo, hi, true},
        {"a point inside the padding", {1.0009f, 0.5f, 0.5f}, {0, 0, 0}, lo, hi, true},
        {"a point 0.002 outside", {1.002f, 0.5f, 0.5f}, {0, 0, 0}, lo, hi, false},
        {"tiny direction counts as none", {0.5f, 1.002f, 0.5f}, {0, 1e-13f, 0}, lo, hi, false},
        {"diagonal corner miss", {-1, 1.5f, 0.5f}, {1, 1, 0}, lo, hi, false},
        // A NaN bound of the box yields to the other bound: the slab of x
        // then ends at 1.001, long before the segment starts at 5.
        {"NaN low bound", {5, 0.5f, 0.5f}, {1, 0, 0}, {NaN, 0, 0}, hi, false},
        {"NaN on both bounds", {5, 0.5f, 0.5f}, {1, 0, 0}, {NaN, 0, 0}, {NaN, 1, 1}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(segment_overlaps_box(row.from, row.direction, row.min, row.max), row.overlaps);
    }
}

TEST(BoxOverlap, CountsTouchingBoxes) {
    const Vec3 lo{0, 0, 0}, hi{1, 1, 1};
    EXPECT_TRUE(boxes_overlap({1, 0, 0}, {2, 1, 1}, lo, hi));
    EXPECT_TRUE(boxes_overlap({-1, -1, 1}, {0, 0, 2}, lo, hi));
    // There is no padding here, unlike in the segment test: the smallest float step past the face
    // already separates the boxes.
    EXPECT_FALSE(boxes_overlap({1.0000001f, 0, 0}, {2, 1, 1}, lo, hi));
    EXPECT_FALSE(boxes_overlap({0, 0, -2}, {1, 1, -0.0000001f}, lo, hi));
}

TEST(SegmentCrossesTriangle, AgreesWithExactArithmeticAwayFromEdges) {
    const Triangles triangles = test::soup(31, {.count = 400, .min = {-2, -2, -2}, .max = {2, 2, 2}, .max_edge = 2});
    test::SplitMix64 rng(32);
    std::size_t compared = 0, crossings = 0;
    for (const KitTriangle& kit : triangles) {
        for (int k = 0; k < 8; ++k) {
            // Through a point of the triangle's box, so that about half cross.
            const test::KitBox b = test::bounds(std::vector<KitTriangle>{kit});
            const Vec3 q{rng.grid(b.min.x, b.max.x, 1.0f / 64), rng.grid(b.min.y, b.max.y, 1.0f / 64),
                         rng.grid(b.min.z, b.max.z, 1.0f / 64)};
            const Vec3 from{rng.grid(-3, 3, 1.0f / 64), rng.grid(-3, 3, 1.0f / 64), rng.grid(-3, 3, 1.0f / 64)};
            // Mirrors the start through q, which makes q the midpoint: from x = 1 and q at 0.5,
            // the segment ends at 0.
            const Vec3 to = add(q, sub(q, from));
            const auto exact = test::exact_crossing(from, to, kit);
            // An oracle error ends the whole test as skipped, so the count checks at the end do
            // not run either.
            if (!exact) GTEST_SKIP() << exact.error().reason;
            if (exact->clearance < 1e-3) continue;  // float tests may round either way this close
            ++compared;
            crossings += exact->intersects ? 1 : 0;
            const Triangle t = test::world_triangle(kit);
            ASSERT_EQ(segment_crosses_triangle(from, to, t), exact->intersects);
            ASSERT_EQ(segment_crosses_triangle_loose(sub(to, from), from, t), exact->intersects);
            const CollisionMesh mesh = test::assembled_mesh(std::vector<Triangles>{{kit}});
            // The node test is one-sided, so a crossing from behind must come back as a miss.
            ASSERT_EQ(node_triangles_hit(mesh, 0, 1, from, sub(to, from), false, false).hit,
                      exact->intersects && exact->front_facing);
        }
    }
    // 400 triangles with 8 segments each make 3200 cases, so at most 199 may be dropped for lying
    // too near an edge. The second bound keeps the test from passing on misses alone.
    EXPECT_GT(compared, 3000u);
    EXPECT_GT(crossings, 500u);
}

TEST(ClosestPointOnTriangle, FindsEachRegion) {
    const Triangle t{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    struct Row { const char* name; Vec3 p, closest; bool on_boundary; };
    // The points cover the three corners, the three edges and the face. For edge BC, the line x +
    // y = 4, the point (3, 3) exceeds it by 2 and moves back 1 along each axis to (2, 2). Only the
    // face row is off the boundary.
    const Row rows[] = {
        {"corner A", {-1, -1, 1}, {0, 0, 0}, true},
        {"corner B", {5, -1, 1}, {4, 0, 0}, true},
        {"edge AB", {2, -1, 1}, {2, 0, 0}, true},
        {"corner C", {-1, 5, -1}, {0, 4, 0}, true},
        {"edge AC", {-1, 2, 3}, {0, 2, 0}, true},
        {"edge BC", {3, 3, 2}, {2, 2, 0}, true},
        {"face", {1, 1, 5}, {1, 1, 0}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ClosestPoint c = closest_point_on_triangle(row.p, t);
        // Exact equality works because these small whole-number inputs have whole-number answers.
        EXPECT_EQ(c.point, row.closest);
        EXPECT_EQ(c.on_boundary, row.on_boundary);
    }
}

TEST(ClosestPointOnTriangle, AgreesWithExactArithmetic) {
    const Triangles triangles = test::soup(41, {.count = 300, .min = {-2, -2, -2}, .max = {2, 2, 2}, .max_edge = 2});
    test::SplitMix64 rng(42);
    for (const KitTriangle& kit : triangles) {
        const Vec3 p{rng.grid(-3, 3, 1.0f / 64), rng.grid(-3, 3, 1.0f / 64), rng.grid(-3, 3, 1.0f / 64)};
        const auto exact = test::exact_closest_point(p, kit);
        if (!exact) GTEST_SKIP() << exact.error().reason;
        const Vec3 q = closest_point_on_triangle(p, test::world_triangle(kit)).point;
        // The oracle answers in doubles, so each coordinate gets a small tolerance for float
        // rounding.
        EXPECT_NEAR(q.x, (*exact)[0], 1e-5);
        EXPECT_NEAR(q.y, (*exact)[1], 1e-5);
        EXPECT_NEAR(q.z, (*exact)[2], 1e-5);
    }
}

}  // namespace
}  // namespace gw::world
