/*
 * Checks the world spheres and blocks that the builders make from a parsed level's placements.
 * Each test parses the kitchen sink level afresh, runs a builder and compares the result with
 * hand-written numbers. Expected positions come from an independent double-precision turn and are
 * compared with a tolerance, while radii, tags and extents are compared exactly. Expected values
 * depend on the order and content of the fixture's placements, so a change there shifts indices
 * and counts here.
 */
#include "game/objects/world_spheres.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "support/level/kitchen_sink.hpp"

namespace gw::objects {
namespace {

// A failed parse is reported with EXPECT_TRUE because the ASSERT macros need a function returning
// void.
Level kitchen_level() {
    auto level = Level::parse(test::kitchen_sink_bytes());
    EXPECT_TRUE(level.has_value()) << level.error().message();
    return std::move(*level);
}

// The heading turn in double precision.
Vec3 turned(Vec3 p, Vec3 offset, double h) {
    // A positive heading swings +x towards -z and leaves y alone: offset {1, 0, 0} at 0.8 from {7,
    // 2, 3} gives about {7.697, 2, 2.283}.
    const double s = std::sin(h), c = std::cos(h);
    return {static_cast<float>(p.x + c * offset.x + s * offset.z), p.y + offset.y,
            static_cast<float>(c * offset.z + (p.z - s * offset.x))};
}

void expect_near(Vec3 got, Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5);
    EXPECT_NEAR(got.y, want.y, 1e-5);
    EXPECT_NEAR(got.z, want.z, 1e-5);
}

// Spheres A, B and C all expect this same offset, even A, whose zero scale shrinks its radius to
// 0.000004.
const Vec3 ROCK_CENTRE{0.5f, 1, 0.25f};

TEST(WorldSpheres, TurnTheEntityCentreByTheHeading) {
    const Level level = kitchen_level();
    const auto a = build_world_spheres_a(level);
    ASSERT_EQ(a.size(), 1u);  // the placement without an entity adds nothing
    expect_near(a[0].centre, turned({1, 2, 3}, ROCK_CENTRE, 0.7));
    EXPECT_EQ(a[0].heading, 0.7f);
    EXPECT_EQ(a[0].tilt, -0.2f);
    EXPECT_EQ(a[0].radius, 0.000001f * (2.0f * 1.0f) * 2.0f);  // a zero scale counts as 0.000001
    EXPECT_EQ(a[0].tag1, 2);
    EXPECT_EQ(a[0].tag0, 1);
    EXPECT_EQ(a[0].tag2, -1);
    EXPECT_EQ(a[0].tag3, 4);

    const auto b = build_world_spheres_b(level);
    ASSERT_EQ(b.size(), 1u);
    expect_near(b[0].centre, turned({2, 2, 3}, ROCK_CENTRE, -0.4));
    EXPECT_EQ(b[0].tag0, 0xFF);
    EXPECT_TRUE(b[0].no_tag1);
    EXPECT_EQ(b[0].tag2, 3);
    EXPECT_EQ(b[0].radius, 2.0f);

    const auto c = build_world_spheres_c(level, 2);
    ASSERT_EQ(c.size(), 3u);
    expect_near(c[0].centre, turned({3, 2, 3}, ROCK_CENTRE, 1.1));
    expect_near(c[2].centre, turned({5, 2, 3}, ROCK_CENTRE, 2.5));
    EXPECT_EQ(c[0].tag0, 1u);
    EXPECT_EQ(c[0].tag2, 2u);
    EXPECT_EQ(c[0].tag3, 3u);
    EXPECT_EQ(c[0].tag4, 4u);
}

TEST(WorldSpheres, KeepSphereCByDifficulty) {
    struct Row {
        std::uint32_t tag, difficulty;
        bool kept;
    };
    const Row rows[] = {{0, 4, true},  {2, 1, true},  {2, 2, true},  {2, 3, false}, {2, 4, false},
                        {6, 1, false}, {6, 2, true},  {6, 3, false}, {5, 1, true},  {5, 2, false},
                        {7, 3, true},  {7, 4, false}, {4, 4, true},  {9, 4, true}};
    // The streamed tag and difficulty identify the failing row, since every row reports the same
    // source line.
    for (const Row& r : rows) EXPECT_EQ(sphere_c_allows(r.tag, r.difficulty), r.kept) << r.tag << " " << r.difficulty;
    const Level level = kitchen_level();
    EXPECT_EQ(build_world_spheres_c(level, 1).size(), 2u);
    EXPECT_EQ(build_world_spheres_c(level, 3).size(), 1u);
}

TEST(WorldSpheres, SphereDStandsWithoutAnEntity) {
    const Level level = kitchen_level();
    const auto d = build_world_spheres_d(level);
    ASSERT_EQ(d.size(), 2u);
    // No entity means no offset to turn, so the centre is the exact placement position.
    EXPECT_EQ(d[0].centre, (Vec3{6, 2, 3}));
    EXPECT_EQ(d[0].radius, 3.0f);
    EXPECT_EQ(d[0].tag3, -2);
    // Entity 1 of its own part, not of the primary part.
    EXPECT_EQ(d[1].entity, 1u);
    expect_near(d[1].centre, turned({7, 2, 3}, {1, 0, 0}, 0.8));
    EXPECT_EQ(d[1].radius, 1.0f);
}

TEST(WorldBlocks, PlaceTheCollisionTrianglesOfTheirOwnPartsEntity) {
    const Level level = kitchen_level();
    const auto blocks = build_world_blocks(level);
    ASSERT_EQ(blocks.size(), 3u);
    const WorldBlock& b = blocks[0];
    // The secondary part's entity 1, scaled by (2, 1, |-1|) and turned by 0.3.
    EXPECT_EQ(b.half_x, 4.0f);
    EXPECT_EQ(b.half_z, 2.0f);
    // The bottom equals the centre's y, so the centre lies at the base of the block and not at
    // mid-height.
    EXPECT_EQ(b.bottom, 2.0f);
    EXPECT_EQ(b.top, 4.0f);
    EXPECT_EQ(b.radius, (1.0f * 2.0f) * 0.000001f * 1.0f);  // a negative z scale counts as 0.000001 here
    EXPECT_EQ(b.tag1, -1);
    EXPECT_FALSE(b.cell);
    expect_near(b.centre, turned({8, 2, 3}, {1, 0, 0}, 0.3));
    const LevelEntity& local = level.parts[test::kitchen::SECONDARY].entities[1];
    const auto points = local.collision->triangle_points();
    ASSERT_TRUE(points.has_value());
    // Stops the test on a count mismatch, which keeps the indexing of both lists below in range.
    ASSERT_EQ(b.triangles.size(), points->size());
    for (std::size_t t = 0; t < b.triangles.size(); ++t)
        for (std::size_t k = 0; k < 3; ++k) {
            const auto& p = (*points)[t][k];
            // Only x is doubled; z keeps its sign because the scale of -1 is taken as 1, so the
            // triangles are not mirrored.
            expect_near(b.triangles[t][k], turned({8, 2, 3}, {2 * p[0], p[1], p[2]}, 0.3));
        }
    // No collision: no triangles, still a block.
    EXPECT_TRUE(blocks[1].triangles.empty());
    EXPECT_EQ(blocks[1].radius, 1.0f);
    // A null entity gives no block, whereas sphere D is still built without one.
    EXPECT_FALSE(world_block_from_placement(level.parts[0].placements[7], nullptr));
}

TEST(WorldBlocks, EndAsAWireAlongTheirLongerSideTurnedAsTheirTriangles) {
    const Level level = kitchen_level();
    // Copied by value because the returned vector is a temporary that dies at the end of this
    // statement.
    WorldBlock along_x = build_world_blocks(level)[0];  // half extents 4 along x, 2 along z; heading 0.3
    WorldBlock along_z = along_x;
    along_z.half_x = 1.0f;
    along_z.half_z = 3.0f;
    struct Row {
        const char* name;
        const WorldBlock& block;
        Vec3 half;
    };
    const Row rows[] = {{"longer along x", along_x, {4, 0, 0}}, {"longer along z", along_z, {0, 0, 3}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::array<Vec3, 2> ends = wire_end_points(row.block);
        // The first end is on the positive side: centre {8.955, 2, 2.704} with half {4, 0, 0}
        // gives about {12.777, 2, 1.522}.
        expect_near(ends[0], turned(row.block.centre, row.half, 0.3));
        expect_near(ends[1], turned(row.block.centre, {-row.half.x, 0, -row.half.z}, 0.3));
        EXPECT_EQ(ends[0].y, row.block.centre.y);
    }
}

}  // namespace
}  // namespace gw::objects
