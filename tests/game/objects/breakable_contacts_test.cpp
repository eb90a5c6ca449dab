/*
 * Exercises breakables that take their geometry from outside shapes, and the wear a guard's
 * movement puts on panes. Shapes reach a Breakables list through attach_shape, which finds an item
 * again by its link. Movement then goes through guards_crush_breakables, which lowers health by
 * squared travel and hands worn-out panes on to be broken. The random generator is passed along by
 * reference, so the number and order of draws are part of the results being checked.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/breakables.hpp"

namespace gw::objects {
namespace {

// Points are row vectors here, so the translation sits in the last row; put in the last column it
// would not move the shape.
Mat4 moved_to(Vec3 p) {
    Mat4 m{};
    m[0] = {1, 0, 0, 0};
    m[1] = {0, 1, 0, 0};
    m[2] = {0, 0, 1, 0};
    m[3] = {p.x, p.y, p.z, 1};
    return m;
}

// A unit cube's worth of triangles: the bounds are [0, 1] in every axis.
const std::vector<world::Triangle> CUBE = {{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}},
                                           {Vec3{1, 1, 1}, Vec3{0, 0, 1}, Vec3{1, 0, 1}}};

// A standing pane over the unit cube at `at`, linked to `key`, with `health`.
void pane(Breakables& b, std::uint64_t key, Vec3 at, std::uint32_t health) {
    const std::vector<std::uint32_t> params{BREAKABLE_PANE, health};
    b.attach_shape(key, params, CUBE, moved_to(at));
}

TEST(AttachShape, MakesTheRecordFromItsParametersOnceThenFollowsTheShape) {
    struct Row {
        std::vector<std::uint32_t> params;
        std::uint8_t kind;
        float health;
        std::uint16_t mask;
    };
    // The kind is the low byte of the first word, so 0x102 gives 2. A non-zero third word is
    // stored as its 16-bit complement (0x0004 becomes 0xFFFB), while a zero or absent one leaves
    // the mask at 0, not 0xFFFF.
    const Row rows[] = {
        {{}, 0, 0.0f, 0},
        {{0x102}, 2, 0.0f, 0},
        {{2, 0xFFFFFFF6}, 2, -10.0f, 0},  // a whole number, signed
        {{2, 40, 0}, 2, 40.0f, 0},
        {{3, 40, 0x0004}, 3, 40.0f, 0xFFFB},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.params.size());
        Breakables b;
        b.attach_shape(9, row.params, CUBE, moved_to({10, 0, 0}));
        ASSERT_EQ(b.items.size(), 1u);
        const Breakable& made = b.items[0];
        EXPECT_EQ(made.link, 9u);
        EXPECT_EQ(made.kind, row.kind);
        EXPECT_EQ(made.health, row.health);
        EXPECT_EQ(made.immune_mask, row.mask);
        EXPECT_EQ(made.object_id, 0u);
        EXPECT_EQ(made.broken_frame, 0xFFFFFFFFu);
        EXPECT_EQ(made.box_min, (Vec3{10, 0, 0}));
        EXPECT_EQ(made.box_max, (Vec3{11, 1, 1}));
    }
    Breakables b;
    pane(b, 9, {0, 0, 0}, 50);
    // Changed by hand so that a second attach which rebuilt the record would show: health would go
    // back to 50 or become 99.
    b.items[0].health = 3.0f;
    // A NaN corner is left out of the bounds.
    std::vector<world::Triangle> moved = CUBE;
    // The other corners still span 0 to 1 in each axis, so the box keeps its full size despite the
    // lost corner.
    moved[0].b.y = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::uint32_t> params{1, 99};
    b.attach_shape(9, params, moved, moved_to({0, 5, 0}));
    ASSERT_EQ(b.items.size(), 1u);
    EXPECT_EQ(b.items[0].box_min, (Vec3{0, 5, 0}));
    EXPECT_EQ(b.items[0].box_max, (Vec3{1, 6, 1}));
    EXPECT_EQ(b.items[0].transform, moved_to({0, 5, 0}));
    EXPECT_EQ(b.items[0].health, 3.0f);
    EXPECT_EQ(b.items[0].kind, BREAKABLE_PANE);
    // A link not seen before adds a second record instead of moving the first.
    b.attach_shape(10, params, CUBE, moved_to({0, 0, 0}));
    EXPECT_EQ(b.items.size(), 2u);
}

TEST(SegmentMeetsBox, TestsSlabBySlabWithTheBoundsIncluded) {
    const Vec3 lo{0, 0, 0}, hi{1, 1, 1};
    struct Row {
        const char* name;
        Vec3 from, to;
        bool meets;
    };
    // Touching counts as meeting: one segment ends exactly at x = 0, another runs along y = 1. A
    // segment of no length must also work, as it is parallel to the three slabs at once.
    const Row rows[] = {
        {"through", {-1, 0.5f, 0.5f}, {2, 0.5f, 0.5f}, true},
        {"ends on the face", {-1, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, true},
        {"stops short", {-1, 0.5f, 0.5f}, {-0.25f, 0.5f, 0.5f}, false},
        {"parallel inside the slab", {0.5f, 1.0f, -1}, {0.5f, 1.0f, 2}, true},
        {"parallel outside the slab", {0.5f, 1.5f, -1}, {0.5f, 1.5f, 2}, false},
        {"a point inside", {0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f}, true},
        {"diagonal past a corner", {-1, 0.5f, 2}, {0.5f, 0.5f, 3}, false},
        {"backwards", {2, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(segment_meets_box(row.from, row.to, lo, hi), row.meets);
        // Swapping the ends must not change the answer.
        EXPECT_EQ(segment_meets_box(row.to, row.from, lo, hi), row.meets);
    }
}

TEST(GuardsCrushBreakables, WearsDownThePanesItPassesOnTheFirstLevelOnly) {
    // The box's near face moves from x = 0 to -0.4, exactly where the segment ends, so the
    // inclusive bound decides this case.
    const Vec3 from{-1, 0.5f, 0.5f}, to{-0.4f, 0.5f, 0.5f};  // reaches the box grown by 0.4
    const float dx = to.x - from.x;
    // Squared travel, summed in a fixed order so that the exact float comparison holds. Here 0.6
    // squared is 0.36, the wear is 20 * 0.36 = 7.2, and 100 drops to about 92.8.
    const float g = (dx * dx + 0.0f * 0.0f) + 0.0f * 0.0f;
    struct Row {
        const char* name;
        bool level_1, excluded;
        float health;
    };
    const Row rows[] = {
        {"worn", true, false, 100.0f - 20.0f * g},
        {"another level", false, false, 100.0f},
        {"excluded guard", true, true, 100.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Breakables b;
        pane(b, 1, {0, 0, 0}, 100);
        Rng rng = Rng::for_level(1);
        EXPECT_TRUE(guards_crush_breakables(b, from, to, row.level_1, row.excluded, 0.0f, rng).empty());
        EXPECT_EQ(b.items[0].health, row.health);
    }
    // Standing still with no radius wears nothing; with a radius, r² counts.
    Breakables b;
    pane(b, 1, {0, 0, 0}, 100);
    Rng rng = Rng::for_level(1);
    const Vec3 inside{0.5f, 0.5f, 0.5f};
    EXPECT_TRUE(guards_crush_breakables(b, inside, inside, true, false, 0.0f, rng).empty());
    EXPECT_EQ(b.items[0].health, 100.0f);
    // No travel, but 0.5 squared is 0.25, and 20 * 0.25 takes 5 off the health.
    guards_crush_breakables(b, inside, inside, true, false, 0.5f, rng);
    EXPECT_EQ(b.items[0].health, 95.0f);
}

TEST(GuardsCrushBreakables, BreaksTheWornOutPanesAfterThePassInListOrder) {
    Breakables b;
    pane(b, 1, {0, 0, 0}, 1);
    pane(b, 2, {2, 0, 0}, 10000);  // worn, not broken
    pane(b, 3, {4, 0, 0}, 1);
    b.attach_shape(4, std::vector<std::uint32_t>{0, 1}, CUBE, moved_to({6, 0, 0}));  // not a pane
    pane(b, 5, {8, 0, 0}, 1);
    // Already broken, so the pass must leave its health of 1 alone even though the segment crosses
    // its box.
    b.items[4].broken = 1;
    // Copied before the pass, with the generator copied too, so that direct hits on items 0 and 2
    // can be replayed from the same state.
    Breakables expected = b;
    Rng rng = Rng::for_level(5);
    Rng expected_rng = rng;
    const std::vector<BreakHit> hits =
        guards_crush_breakables(b, {-1, 0.5f, 0.5f}, {10, 0.5f, 0.5f}, true, false, 0.0f, rng);
    std::vector<BreakHit> oracle;
    for (const std::size_t i : {0u, 2u})
        if (auto h = expected.hit(i, {-1, 0.5f, 0.5f}, {10, 0.5f, 0.5f}, expected_rng, std::nullopt))
            oracle.push_back(*h);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits, oracle);
    EXPECT_EQ(hits[0].link, 1u);
    EXPECT_EQ(hits[1].link, 3u);
    EXPECT_EQ(rng.draws, expected_rng.draws);
    EXPECT_EQ(b.items[1].broken, 0);
    // The walk covers 11 units in x, so the wear is 20 * 121 = 2420 and 7580 is left.
    EXPECT_EQ(b.items[1].health, 10000.0f - 20.0f * 121.0f);
    EXPECT_EQ(b.items[3].health, 1.0f);
    EXPECT_EQ(b.items[4].health, 1.0f);
}

}  // namespace
}  // namespace gw::objects
