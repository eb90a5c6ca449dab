/*
 * Builds small collision meshes from hand-made triangles and checks how they are cut up and
 * queried. Triangles go in as a list of objects through test::assembled_mesh, which yields nodes
 * (runs of up to 16 triangles of one object) and blocks (runs of up to 32 nodes), both with
 * bounding boxes. The first tests read those ranges and boxes directly, with NaN, infinity and
 * signed zero among the corners. The later ones cast segments at the triangles of a node range and
 * walk the nodes whose blocks meet a query box.
 */
#include "game/world/collision_mesh.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/float_specials.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;

constexpr float INF = std::numeric_limits<float>::infinity();

// One triangle facing +z: (0,0,0), (1,0,0), (0,1,0).
Triangles unit_triangle(std::uint8_t material = 0) {
    return {KitTriangle{{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, material}};
}

// n one-triangle objects, object k at x = 2k.
std::vector<Triangles> row_of_objects(int n) {
    std::vector<Triangles> objects;
    // Nodes never span two objects, so n objects give n nodes. Node k covers x from 2k to 2k + 1,
    // which leaves a gap of 1 before the next: node 31 ends at 63 and node 32 starts at 64.
    for (int k = 0; k < n; ++k) {
        const float x = static_cast<float>(2 * k);
        objects.push_back({KitTriangle{{{{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}}}});
    }
    return objects;
}

TEST(CollisionMesh, CutsObjectsIntoNodesOfSixteenAndKeepsEmptyObjectsNumbered) {
    const std::vector<Triangles> objects = {test::floor_grid({0, 0, 0}, 17, 1, 1), {}, unit_triangle()};
    const CollisionMesh mesh = test::assembled_mesh(objects);
    // 17 floor cells make 34 triangles: nodes of 16, 16 and 2, then the one
    // triangle of object 2 (object 1 has none, but keeps its number).
    struct Row { std::uint64_t first, end; std::uint32_t owner; };
    const Row rows[] = {{0, 16, 0}, {16, 32, 0}, {32, 34, 0}, {34, 35, 2}};
    // A wrong count ends the test here, before the loop could index past the end of the nodes.
    ASSERT_EQ(mesh.nodes.size(), std::size(rows));
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(mesh.nodes[n].first, rows[n].first);
        EXPECT_EQ(mesh.nodes[n].end, rows[n].end);
        EXPECT_EQ(mesh.node_owners[n], rows[n].owner);
    }
    // Node 1 covers floor cells 8 to 15.
    EXPECT_EQ(mesh.nodes[1].min, (Vec3{8, 0, 0}));
    EXPECT_EQ(mesh.nodes[1].max, (Vec3{16, 0, 1}));
}

TEST(CollisionMesh, GroupsThirtyThreeNodesIntoTwoBlocks) {
    // One node more than a block can hold, so the last node opens a second block that contains
    // nothing else.
    const CollisionMesh mesh = test::assembled_mesh(row_of_objects(33));
    ASSERT_EQ(mesh.blocks.size(), 2u);
    EXPECT_EQ(mesh.blocks[0].first, 0u);
    EXPECT_EQ(mesh.blocks[0].end, 32u);
    EXPECT_EQ(mesh.blocks[1].first, 32u);
    EXPECT_EQ(mesh.blocks[1].end, 33u);
    EXPECT_EQ(mesh.blocks[0].min, (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh.blocks[0].max, (Vec3{63, 1, 0}));
    EXPECT_EQ(mesh.blocks[1].min, (Vec3{64, 0, 0}));
    EXPECT_EQ(mesh.blocks[1].max, (Vec3{65, 1, 0}));
}

TEST(CollisionMesh, BoxesPassOverNaNCoordinates) {
    // In the first triangle only one x is NaN: the x bounds come from the other two corners, while
    // the NaN corner's own y and z still count. The second triangle has no usable x at all.
    const std::vector<Triangles> objects = {
        {KitTriangle{{{{NaN, 0, 0}, {1, 0, 0}, {0, 1, 2}}}}},
        {KitTriangle{{{{NaN, 0, 0}, {NaN, 1, 0}, {NaN, 0, 1}}}}},
    };
    const CollisionMesh mesh = test::assembled_mesh(objects);
    ASSERT_EQ(mesh.nodes.size(), 2u);
    EXPECT_EQ(mesh.nodes[0].min, (Vec3{0, 0, 0}));
    EXPECT_EQ(mesh.nodes[0].max, (Vec3{1, 1, 2}));
    EXPECT_TRUE(box_valid(mesh.nodes[0].min, mesh.nodes[0].max));
    // With no x to take in, the bounds stay at the values an empty box starts from, minimum above
    // maximum, and that is what makes box_valid refuse the box.
    EXPECT_EQ(mesh.nodes[1].min.x, INF);
    EXPECT_EQ(mesh.nodes[1].max.x, -INF);
    EXPECT_FALSE(box_valid(mesh.nodes[1].min, mesh.nodes[1].max));
}

TEST(CollisionMesh, BoxesKeepTheBoundTheyHoldAgainstAnEqualZeroOfTheOtherSign) {
    // A corner replaces a bound only when strictly beyond it: of +0 and -0 the
    // one met first stays, on either corner, and NaN never takes part. One
    // object per row, the x coordinates of its triangle's corners in order.
    struct Row { float x0, x1, x2, min_x, max_x; };
    // Second row traced: the minimum takes -0, keeps it against +0, which is not strictly less,
    // then drops to -1. The maximum takes -0 and keeps it, since neither +0 nor -1 is strictly
    // greater.
    const Row rows[] = {
        {+0.0f, -0.0f, 1.0f, +0.0f, 1.0f},
        {-0.0f, +0.0f, -1.0f, -1.0f, -0.0f},
        {-0.0f, +0.0f, +0.0f, -0.0f, -0.0f},
        {+0.0f, -0.0f, -0.0f, +0.0f, +0.0f},
        {NaN, -0.0f, +0.0f, -0.0f, -0.0f},
        {-INF, NaN, +0.0f, -INF, +0.0f},
    };
    std::vector<Triangles> objects;
    for (const Row& r : rows) objects.push_back({KitTriangle{{{{r.x0, 0, 0}, {r.x1, 1, 0}, {r.x2, 0, 1}}}}});
    const CollisionMesh mesh = test::assembled_mesh(objects);
    ASSERT_EQ(mesh.nodes.size(), std::size(rows));
    for (std::size_t n = 0; n < std::size(rows); ++n) {
        SCOPED_TRACE(n);
        const Node& node = mesh.nodes[n];
        // Compared as bits because == calls +0 and -0 equal and would let the wrong zero through.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(node.min.x), std::bit_cast<std::uint32_t>(rows[n].min_x));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(node.max.x), std::bit_cast<std::uint32_t>(rows[n].max_x));
        EXPECT_EQ(node.min.y, 0.0f);
        EXPECT_EQ(node.max.y, 1.0f);
        EXPECT_EQ(node.max.z, 1.0f);
    }
}

TEST(NodeTrianglesHit, IsOneSidedWithInclusiveBounds) {
    struct Row { const char* name; Vec3 from, to; bool node_hit, crosses; };
    // The two result columns differ only for the segment from behind: the node test is one-sided,
    // the plain crossing tests accept both sides. On the long edge x + y is exactly 1 and counts;
    // past it, 0.5 + 0.5625 = 1.0625 and does not.
    const Row rows[] = {
        {"from the front", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, true, true},
        {"from behind", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, false, true},
        {"in the plane", {-1, 0.25f, 0}, {2, 0.25f, 0}, false, false},
        {"on an edge", {0.5f, 0, 1}, {0.5f, 0, -1}, true, true},
        {"through a corner", {0, 0, 1}, {0, 0, -1}, true, true},
        {"on the long edge", {0.5f, 0.5f, 1}, {0.5f, 0.5f, -1}, true, true},
        {"past the long edge", {0.5f, 0.5625f, 1}, {0.5f, 0.5625f, -1}, false, false},
        {"ends on the plane", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, true, true},
        {"starts on the plane", {0.25f, 0.25f, 0}, {0.25f, 0.25f, -1}, true, true},
        {"ends above the plane", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0.0625f}, false, false},
        {"parallel above", {-1, 0.25f, 0.5f}, {2, 0.25f, 0.5f}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CollisionMesh mesh = test::assembled_mesh(std::vector<Triangles>{unit_triangle()});
        // The node test takes a start and the full offset to the end, not the end point itself, so
        // the cast stops where the segment does.
        const TriangleHit hit = node_triangles_hit(mesh, 0, 1, row.from, sub(row.to, row.from), false, false);
        EXPECT_EQ(hit.hit, row.node_hit);
        // A miss reports the end of the searched range as its triangle, here 1, so the index alone
        // is no proof of a hit.
        EXPECT_EQ(hit.triangle, row.node_hit ? 0u : 1u);
        const Triangle& t = mesh.triangles[0];
        EXPECT_EQ(segment_crosses_triangle(row.from, row.to, t), row.crosses);
        // The loose variant takes the offset first and the start second, the reverse of the node
        // test's order.
        EXPECT_EQ(segment_crosses_triangle_loose(sub(row.to, row.from), row.from, t), row.crosses);
    }
}

TEST(NodeTrianglesHit, SkipsWhatItIsAskedToAndStopsAtTheFirstHit) {
    struct Row { const char* name; std::uint8_t material, pass_mark; bool skip_marked, skip_class_16; bool hit; };
    // The pass bit 0x40 does not belong to the class: 0x50 without it is 0x10, class 16, and is
    // skipped as such. A material of 0x40 alone is not class 16, so only skip_marked can pass over
    // it.
    const Row rows[] = {
        {"plain", 0x01, 0, true, true, true},
        {"pass-through byte", 0x40, 0, true, false, false},
        {"pass-through byte, not skipped", 0x40, 0, false, true, true},
        {"pass-through mark", 0x01, 1, true, false, false},
        {"class 16", 0x10, 0, false, true, false},
        {"class 16 with the pass bit", 0x50, 0, false, true, false},
        {"class 16, not skipped", 0x10, 0, true, false, true},
        {"class 17", 0x11, 0, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two copies of the triangle: the first carries the row's bytes.
        Triangles objects = unit_triangle(row.material);
        // The second copy lies in the same place and is never skipped, so each cast hits something
        // and the index tells whether the first copy was passed over.
        test::append(objects, unit_triangle(0x01));
        const std::uint8_t pass[] = {row.pass_mark};
        CollisionMesh mesh = test::assembled_mesh(std::vector<Triangles>{objects}, pass);
        // Both copies belong to one object with one pass mark, so the second copy's mark is
        // cleared. Left set, it could be skipped as well and the cast would hit nothing.
        mesh.pass_marks[1] = 0;
        // Both copies are struck at the same point, halfway from z = 1 to z = -1, so an answer of
        // 0 shows that the search stops at the first triangle it accepts.
        const TriangleHit hit = node_triangles_hit(mesh, 0, 2, {0.25f, 0.25f, 1}, {0, 0, -2}, row.skip_marked,
                                                   row.skip_class_16);
        EXPECT_TRUE(hit.hit);
        EXPECT_EQ(hit.triangle, row.hit ? 0u : 1u);
    }
}

TEST(NodesInBox, YieldsTheNodesOfOverlappingBlocksInOrder) {
    // 40 nodes: block 0 spans x 0..63, block 1 x 64..79.
    const CollisionMesh mesh = test::assembled_mesh(row_of_objects(40));
    // The walk is taken by value, so draining it here leaves a caller's own walk where it was.
    auto all = [](NodesInBox nodes) {
        std::vector<std::uint32_t> out;
        while (const auto n = nodes.next()) out.push_back(*n);
        return out;
    };
    std::vector<std::uint32_t> block_1;
    for (std::uint32_t n = 32; n < 40; ++n) block_1.push_back(n);
    // The query matches the extent of node 35 alone, yet all eight nodes of block 1 come back.
    // Callers that need a tighter answer have to test the node boxes themselves.
    EXPECT_EQ(all(NodesInBox(mesh, {70, 0, 0}, {71, 1, 1})), block_1);  // node boxes are not tested
    EXPECT_EQ(all(NodesInBox(mesh, {200, 0, 0}, {201, 1, 1})), std::vector<std::uint32_t>{});
    EXPECT_EQ(all(NodesInBox(mesh, {-1, 0, 0}, {100, 1, 1})).size(), 40u);

    NodesInBox skipping(mesh, {-1, 0, 0}, {100, 1, 1});
    // With both blocks still ahead the walk cannot give an exact count. Once it is inside the last
    // block it can: after node 35, nodes 36 to 39 remain.
    EXPECT_EQ(skipping.remaining_exact(), std::nullopt);
    skipping.skip(35);  // all of block 0 and three of block 1
    EXPECT_EQ(skipping.next(), 35u);
    EXPECT_EQ(skipping.remaining_exact(), 4u);

    CollisionMesh without_blocks = mesh;
    // Without blocks there is nothing to reject by, so even a box far from the mesh yields every
    // node, and the count is exact from the start.
    without_blocks.blocks.clear();
    NodesInBox every(without_blocks, {200, 0, 0}, {201, 1, 1});
    EXPECT_EQ(every.remaining_exact(), 40u);
    EXPECT_EQ(all(every).size(), 40u);
}

}  // namespace
}  // namespace gw::world
