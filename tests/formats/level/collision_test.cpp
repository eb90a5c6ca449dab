// Collision data sets. No tool outside this project reads them; the collision
// builder writes each payload and the tests read it back.
#include "formats/level/collision.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expect.hpp"
#include "support/float_bits.hpp"
#include "support/le_writer.hpp"
#include "support/level/collision_builder.hpp"

namespace gw {
namespace {

using test::bits;

// A version 4 payload has a 12-byte header, and its single pool block of 32 16-bit values takes 64
// bytes, which puts the nodes at 76. Version 5 has a longer header: with an empty pool its nodes
// start at 28.
TEST(CollisionData, LaysOutBothHeaderSizes) {
    test::CollisionBuilder four(4);
    four.vertex(1, 2, 3);
    four.leaf(0, 0).inner(3, 7);
    auto built4 = four.build();
    EXPECT_EQ(built4.pool_at, 12u);
    EXPECT_EQ(built4.nodes_at, 76u);
    auto data4 = CollisionData::parse(built4.bytes);
    ASSERT_TRUE(data4.has_value()) << data4.error().message();
    EXPECT_EQ(data4->version, 4u);
    EXPECT_EQ(data4->pool.size(), 32u);
    EXPECT_EQ(data4->pool[2], 3);
    ASSERT_EQ(data4->nodes.size(), 2u);
    EXPECT_EQ(data4->nodes[0].box_a, (Vec3f{-1, -2, -3}));
    EXPECT_EQ(data4->nodes[0].box_b, (Vec3f{1, 2, 3}));
    // The node kind is a variant, so get_if doubles as the check that the second node was read as
    // an inner node and not as a leaf.
    const auto* inner = std::get_if<CollisionInner>(&data4->nodes[1].kind);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->a, 3);
    EXPECT_EQ(inner->b, 7);

    test::CollisionBuilder five(5);
    five.leaf(0, 1, 0, 1, {}, 3).triangle(0, 0, 0, 0, 9);
    auto built5 = five.build();
    EXPECT_EQ(built5.nodes_at, 28u);
    auto data5 = CollisionData::parse(built5.bytes);
    ASSERT_TRUE(data5.has_value()) << data5.error().message();
    EXPECT_EQ(data5->version, 5u);
    // The triangle below indexes a pool that is empty, and parsing still succeeds, because indices
    // are resolved only when triangles are expanded.
    EXPECT_TRUE(data5->pool.empty());
    const auto* leaf = std::get_if<CollisionLeaf>(&data5->nodes[0].kind);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->a, 3);  // word A 0x8003
    EXPECT_EQ(leaf->end, 1);
    EXPECT_EQ(data5->materials, (std::vector<std::uint8_t>{9}));
}

// A corner is the stored vertex times the leaf's scale plus its offset: 2 x 0.5 + 10 = 11, -4 x
// 0.5 = -2, 6 x 0.5 = 3. Normals are fixed point with 16384 as 1.0. The plane value comes back as
// stored, untouched by scale and offset.
TEST(CollisionData, ScalesAndOffsetsLeafVertices) {
    test::CollisionBuilder b;
    const std::uint16_t v = b.vertex(2, -4, 6);
    const std::uint16_t n = b.normal(0, 0, 16384, 7.5f);
    b.leaf(0, 1, 0, 0.5f, {10, 0, 0}).triangle(v, v, v, n, 4);
    auto data = CollisionData::parse(b.build().bytes);
    ASSERT_TRUE(data.has_value());
    auto tris = data->triangles();
    ASSERT_TRUE(tris.has_value()) << tris.error().message();
    ASSERT_EQ(tris->size(), 1u);
    const CollisionTriangle& t = (*tris)[0];
    EXPECT_EQ(t.corners[0], (Vec3f{11, -2, 3}));
    EXPECT_EQ(t.normal, (Vec3f{0, 0, 1}));
    EXPECT_EQ(t.plane, 7.5f);
    EXPECT_EQ(t.material, 4);
}

TEST(CollisionData, RoundsProductAndSumSeparately) {
    // 3 x 0.1f is inexact; one fused multiply-add would round once and differ.
    test::CollisionBuilder b;
    const std::uint16_t v = b.vertex(3, 3, 3);
    const float scale = 0.1f, offset = -0.3f;
    b.leaf(0, 1, 0, scale, {offset, offset, offset}).triangle(v, v, v, 0);
    auto tris = CollisionData::parse(b.build().bytes)->triangles().value();
    // The volatile store forces the product to be rounded to float before the addition. Without it
    // the compiler could contract both steps into one fused operation, and the expected value
    // would be the wrong one.
    volatile float product = 3.0f * scale;
    const float separate = product + offset;
    const float fused = std::fma(3.0f, scale, offset);
    ASSERT_NE(bits(separate), bits(fused));  // the case tells the two apart
    EXPECT_EQ(bits(tris[0].corners[0][0]), bits(separate));
}

// The corners (0,0,0), (1,0,0), (0,1,0) wind around +Z. A normal that agrees keeps their order,
// while one that points to -Z makes the expansion swap the second and third corners.
TEST(CollisionData, ExpandsNormalsPlanesAndWinding) {
    test::CollisionBuilder b;
    const std::uint16_t p0 = b.vertex(0, 0, 0), p1 = b.vertex(1, 0, 0), p2 = b.vertex(0, 1, 0);
    const std::uint16_t up = b.normal(0, 0, 16384, 2.0f);
    const std::uint16_t down = b.normal(0, 0, -16384, 2.0f);
    const std::uint16_t zero = b.normal(0, 0, 0, 2.0f);
    const std::uint16_t y = b.normal(0, 16384, 0, 1.0f);
    // The inner node ahead of the leaf must contribute nothing: the five triangles counted below
    // come from the leaf alone.
    b.inner(0, 0).leaf(0, 5, 0, 1.0f);
    b.triangle(p0, p1, p2, up).triangle(p0, p1, p2, down).triangle(p0, p1, p2, zero).triangle(p0, p1, p2, y);
    b.triangle(p0, p1, 200, 30);  // corner past the pool reads 0; normal's plane slots past it: NaN
    auto data = CollisionData::parse(b.build().bytes);
    ASSERT_TRUE(data.has_value());
    auto tris = data->triangles();
    ASSERT_TRUE(tris.has_value());
    ASSERT_EQ(tris->size(), 5u);
    const Vec3f c0{0, 0, 0}, c1{1, 0, 0}, c2{0, 1, 0};
    EXPECT_EQ((*tris)[0].corners, (std::array<Vec3f, 3>{c0, c1, c2}));
    EXPECT_EQ((*tris)[1].corners, (std::array<Vec3f, 3>{c0, c2, c1}));  // wound against its normal
    EXPECT_EQ((*tris)[2].normal, (Vec3f{0, 0, 0}));
    // A zero normal discards the stored plane of 2.0 and yields a NaN. The bits are compared
    // because a NaN never equals itself, and this also fixes the exact quiet NaN pattern.
    EXPECT_EQ(bits((*tris)[2].plane), 0x7FC00000u);
    EXPECT_EQ((*tris)[3].normal, (Vec3f{0, 1, 0}));
    EXPECT_EQ((*tris)[3].plane, 1.0f);
    EXPECT_EQ((*tris)[4].corners[2], (Vec3f{0, 0, 0}));
    EXPECT_TRUE(std::isnan((*tris)[4].normal[0]));
    EXPECT_EQ(bits((*tris)[4].plane), 0x7FC00000u);
    EXPECT_EQ((*tris)[4].corners[1], c1);  // NaN winding keeps the stored order

    // The three expansions must agree on winding, so triangle 1, the one whose corners were
    // swapped, is compared across them.
    auto with_material = data->material_triangles();
    ASSERT_TRUE(with_material.has_value());
    EXPECT_EQ((*with_material)[1].corners, (*tris)[1].corners);
    auto points = data->triangle_points();
    ASSERT_TRUE(points.has_value());
    EXPECT_EQ((*points)[1], (*tris)[1].corners);
}

TEST(CollisionData, UsesTheLeafsPoolBlock) {
    test::CollisionBuilder b;
    b.vertex(100, 100, 100);
    b.next_pool_block();
    const std::uint16_t v = b.vertex(1, 2, 3);
    // The leaf's third argument selects pool block 1, and triangle indices count from the start of
    // that block, so the builder's pool-wide index is reduced by the 32 values of block 0. A
    // reader that ignored the block would look among the 100s instead.
    b.leaf(0, 1, 1, 1.0f).triangle(static_cast<std::uint16_t>(v - 32), 0, 0, 0);
    auto tris = CollisionData::parse(b.build().bytes)->triangles().value();
    EXPECT_EQ(tris[0].corners[0], (Vec3f{1, 2, 3}));
}

TEST(CollisionData, ReportsEachBadPayload) {
    auto built = test::CollisionBuilder{}.leaf(0, 1).triangle(0, 0, 0, 0, 1).build();
    auto cut = [&](std::size_t len) { return std::vector<std::uint8_t>(built.bytes.begin(), built.bytes.begin() + static_cast<std::ptrdiff_t>(len)); };
    // Works on a copy so that the other rows still cut from an undamaged payload.
    auto with_version = [&](std::uint32_t v) {
        auto bytes = built.bytes;
        test::patch_u32(bytes, 0, v);
        return bytes;
    };
    // The builder needs a name here because vertex returns an index, which ends a call chain.
    // Plain auto makes a separate object, so nothing refers to the temporary after this statement.
    auto pooled = test::CollisionBuilder{}.next_pool_block();
    pooled.vertex(1, 1, 1);
    auto pool_built = pooled.build();
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // Cuts are given relative to the first node at n or to the end of the payload, so they hold if
    // the header or pool size changes. The payload ends with the triangle's last 16-bit index at
    // size - 3 and its material byte at size - 1.
    const std::size_t n = built.nodes_at, size = built.bytes.size();
    // The offsets pin the order of reading as well as the layout. With n + 14 bytes left, the
    // failure is reported for the box word at n + 16, so the reader gets there without first
    // asking for the two bytes at n + 14.
    const Row rows[] = {
        {"no version", cut(3), "read out of bounds for u32 at 0x0 (+0x4) in a 0x3-byte buffer"},
        {"nine bytes", cut(9), "read out of bounds for u16 at 0x8 (+0x2) in a 0x9-byte buffer"},
        {"version 6", with_version(6), "collision version 6"},
        {"pool cut", std::vector<std::uint8_t>(pool_built.bytes.begin(), pool_built.bytes.begin() + 41),
         "read out of bounds for u16 at 0x28 (+0x2) in a 0x29-byte buffer"},
        {"word A cut", cut(n + 13), fmt::format("read out of bounds for u16 at {:#x} (+0x2) in a {:#x}-byte buffer", n + 12, n + 13)},
        {"box cut", cut(n + 14), fmt::format("read out of bounds for u32 at {:#x} (+0x4) in a {:#x}-byte buffer", n + 16, n + 14)},
        {"word D cut", cut(n + 31), fmt::format("read out of bounds for u16 at {:#x} (+0x2) in a {:#x}-byte buffer", n + 30, n + 31)},
        {"scale cut", cut(n + 47), fmt::format("read out of bounds for u32 at {:#x} (+0x4) in a {:#x}-byte buffer", n + 44, n + 47)},
        {"triangle cut", cut(size - 2), fmt::format("read out of bounds for u16 at {:#x} (+0x2) in a {:#x}-byte buffer", size - 3, size - 2)},
        {"materials cut", cut(size - 1), fmt::format("read out of bounds for collision materials at {:#x} (+0x1) in a {:#x}-byte buffer", size - 1, size - 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto data = CollisionData::parse(row.bytes);
        ASSERT_FALSE(data.has_value());
        EXPECT_EQ(data.error().message(), row.message);
    }
}

TEST(CollisionData, RejectsLeafRangesOutsideTheTriangles) {
    struct Row {
        std::uint16_t first, end;
        std::string message;
    };
    // The end is exclusive and may equal the triangle count. The first row has its start past its
    // end, the second an end of 3 where only 2 triangles exist.
    const Row rows[] = {
        {2, 1, "collision: node 1 has triangles 2 to 1 of 2"},
        {0, 3, "collision: node 1 has triangles 0 to 3 of 2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        // Node 0 is a valid leaf over both triangles, so the message must name node 1 and not
        // simply the first leaf.
        auto built = test::CollisionBuilder{}.leaf(0, 2).leaf(row.first, row.end).triangle(0, 0, 0, 0).triangle(0, 0, 0, 0).build();
        auto data = CollisionData::parse(built.bytes);
        // Parsing accepts the bad range. Each of the three expansions has to check it and report
        // the same text.
        ASSERT_TRUE(data.has_value());
        for (const std::string& message :
             {test::error_of(data->triangles()), test::error_of(data->material_triangles()),
              test::error_of(data->triangle_points())})
            EXPECT_EQ(message, row.message);
    }
}

TEST(CollisionData, BoundsTheExpandedTriangles) {
    // 17 leaves each claiming all 65,535 triangles: 1,114,095 in all, past the limit;
    // 16 such leaves give 1,048,560 and expand.
    test::CollisionBuilder b;
    // 65,535 is the largest end a 16-bit leaf field can hold, so passing the limit takes several
    // leaves that share the same triangles.
    for (int t = 0; t < 65535; ++t) b.triangle(0, 0, 0, 0);
    for (int i = 0; i < 16; ++i) b.leaf(0, 65535);
    auto within = CollisionData::parse(b.build().bytes).value();
    auto expanded = within.triangle_points();
    ASSERT_TRUE(expanded.has_value());
    EXPECT_EQ(expanded->size(), 16u * 65535u);
    // The builder keeps its contents after build, so one more leaf is enough to cross the limit.
    // Parsing still succeeds, since the limit applies to expanded triangles and not to stored
    // ones.
    b.leaf(0, 65535);
    auto over = CollisionData::parse(b.build().bytes).value();
    auto failed = over.triangles();
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message(), "collision: more than 1048576 triangles");
}

}  // namespace
}  // namespace gw
