/*
 * Checks how an item picks a target from a candidate list, how its aiming matrix is built, and
 * which guards are tested against a segment. Picking filters the candidates by id, reach and
 * facing, prefers the item's present target over the nearest one under a narrow condition, and
 * writes the choice back into the item, so a second call on the same item depends on the first.
 * The guard search takes its hit test as a callback, which lets the test log who was asked and in
 * what order.
 */
#include "game/objects/item_aim.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"

namespace gw::objects {
namespace {

AimCandidate at(std::int32_t id, float x, float z = 0.0f, std::uint8_t marked = 0, std::uint8_t visible = 1) {
    return {id, {x, 0.0f, z}, marked, visible};
}

// The position keeps its default and the facing is +x, so the cases treat a candidate's x as its
// distance ahead and a negative x as behind.
ItemRecord item_facing_x(std::int32_t target = 0) {
    ItemRecord item;
    item.own_id = 50;
    item.facing = {1.0f, 0.0f, 0.0f};
    item.target = target;
    return item;
}

TEST(PickItemTarget, WeighsOnlyCandidatesInReachAndInFront) {
    struct Row {
        const char* name;
        std::vector<AimCandidate> candidates;
        std::uint8_t short_range;
        AimTarget result;
    };
    // Marked candidates count at half their distance, which brings 30 inside a short range that
    // already excludes an unmarked 25. In the beside row the cosine is 0.04 / 5 = 0.008, just
    // under the limit. At distance 0 there is no direction to compare, so that candidate passes
    // without one.
    const Row rows[] = {
        {"a marked one at 30 counts as 15 (short range)", {at(1, 25.0f), at(2, 30.0f, 0.0f, 1)}, 1, {true, 2}},
        {"an unmarked one at 25 is out of short range", {at(1, 25.0f)}, 1, {false, 0}},
        {"long range reaches 49.9", {at(1, 49.9f)}, 0, {true, 1}},
        {"long range stops at 50", {at(1, 50.0f)}, 0, {false, 0}},
        {"behind the item", {at(1, -5.0f)}, 0, {false, 0}},
        {"beside it: dot below 0.01", {at(1, 0.04f, 5.0f)}, 0, {false, 0}},
        {"exactly at the item: no facing test", {at(3, -5.0f), at(1, 0.0f)}, 0, {true, 1}},
        {"short range skips its own id", {at(50, 3.0f), at(4, 4.0f)}, 1, {true, 4}},
        {"not visible: weighed, never chosen", {at(1, 2.0f, 0.0f, 0, 0), at(2, 9.0f)}, 0, {true, 2}},
        {"equal distances keep list order", {at(7, 5.0f, 1.0f), at(6, 5.0f, -1.0f)}, 0, {true, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh item for each row, since a target left by the previous row could be kept and
        // hide a wrong choice.
        ItemRecord item = item_facing_x();
        EXPECT_EQ(pick_item_target(item, row.candidates, row.short_range), row.result);
        EXPECT_EQ(item.target, row.result.id);
    }
}

TEST(PickItemTarget, FiltersByIdWithTheShortRangeFlagClear) {
    ItemRecord item = item_facing_x();
    item.own_id = -1;
    const std::vector<AimCandidate> anonymous{at(-1, 2.0f), at(9, 3.0f)};
    // The nearer candidate shares the item's id of -1 and is passed over for 9.
    EXPECT_EQ(pick_item_target(item, anonymous, 0), (AimTarget{true, 9}));
    item.own_id = 50;
    item.unmarked_only = 1;
    const std::vector<AimCandidate> mixed{at(9, 1.0f), at(-1, 2.0f, 0.0f, 1), at(-1, 3.0f)};
    // Candidate 9 is nearest and unmarked but is still passed over, as is the marked one at 2. The
    // chosen id is -1, so the first field, not the id, tells a found target from none.
    EXPECT_EQ(pick_item_target(item, mixed, 0), (AimTarget{true, -1}));
}

TEST(PickItemTarget, KeepsItsTargetAmongTheTwoNearestVisible) {
    const std::vector<AimCandidate> three{at(11, 10.0f), at(12, 20.0f), at(13, 30.0f)};
    struct Row {
        std::int32_t target;
        std::int32_t result;
    };
    // Only 11 and 12 are near enough to be kept. 13 is visible but third, and 0 and 99 match no
    // candidate, so all three fall back to the nearest, 11.
    const Row rows[] = {{11, 11}, {12, 12}, {13, 11}, {0, 11}, {99, 11}};
    for (const Row& row : rows) {
        ItemRecord item = item_facing_x(row.target);
        EXPECT_EQ(pick_item_target(item, three, 0).id, row.result) << row.target;
    }
    // With one visible candidate only that one is kept.
    const std::vector<AimCandidate> one{at(11, 10.0f), at(12, 20.0f, 0.0f, 0, 0)};
    ItemRecord item = item_facing_x(12);
    EXPECT_EQ(pick_item_target(item, one, 0), (AimTarget{true, 11}));
    // None visible: the target is dropped.
    const std::vector<AimCandidate> hidden{at(12, 20.0f, 0.0f, 0, 0)};
    // The item enters this call with target 11 from the one above, so the 0 checked next is really
    // written and not left over.
    EXPECT_EQ(pick_item_target(item, hidden, 0), (AimTarget{false, 0}));
    EXPECT_EQ(item.target, 0);
}

TEST(PickItemTarget, WeighsAtMostSixtyThreeCandidates) {
    std::vector<AimCandidate> many;
    // Distances shrink down the list, so the nearest of the first 63 is the last one weighed: id
    // 100 + 62 at 40 - 6.2 = 33.8.
    for (std::int32_t i = 0; i < 63; ++i) many.push_back(at(100 + i, 40.0f - 0.1f * static_cast<float>(i)));
    many.push_back(at(7, 1.0f));  // nearest of all, but the 64th
    ItemRecord item = item_facing_x();
    EXPECT_EQ(pick_item_target(item, many, 0).id, 162);
    // Skipped candidates do not count toward the 63: in short range all but
    // the last are out of reach, so the last is weighed after all.
    many.insert(many.begin(), at(50, 1.0f));
    // The item still has target 162 from the first call, but at 33.8 that candidate is out of
    // short range and cannot be kept. The new first entry is skipped for carrying the item's own
    // id.
    EXPECT_EQ(pick_item_target(item, many, 1).id, 7);
}

TEST(ItemAimFrame, TurnsByFacingYawOffsetAndPitch) {
    ItemRecord item;
    item.position = {1.0f, 2.0f, 3.0f};
    item.facing = {0.6f, 0.0f, 0.8f};
    const Mat4 m = item_aim_frame(item);
    // With no offset or pitch the third row is the facing and the first is
    // perpendicular to it in the ground plane.
    EXPECT_NEAR(m[2][0], 0.6f, 1e-6f);
    EXPECT_EQ(m[2][1], -0.0f);
    EXPECT_NEAR(m[2][2], 0.8f, 1e-6f);
    EXPECT_NEAR(m[0][0], 0.8f, 1e-6f);
    EXPECT_NEAR(m[0][2], -0.6f, 1e-6f);
    EXPECT_EQ(m[1][1], 1.0f);
    EXPECT_EQ(m[3], (std::array<float, 4>{1.0f, 2.0f, 3.0f, 1.0f}));
    for (int r = 0; r < 3; ++r) EXPECT_EQ(m[r][3], 0.0f);

    // A quarter turn of offset and a pitch: rows stay orthonormal.
    item.yaw_offset = 1.5707964f;
    item.pitch = 0.5f;
    const Mat4 p = item_aim_frame(item);
    // The quarter turn takes the facing (0.6, 0.8) in x and z to (0.8, -0.6). Pitch then scales
    // both by its cosine and tips the row towards negative y for a positive angle.
    EXPECT_NEAR(p[2][0], 0.8f * std::cos(0.5), 1e-6);
    EXPECT_NEAR(p[2][1], -std::sin(0.5), 1e-6);
    EXPECT_NEAR(p[2][2], -0.6f * std::cos(0.5), 1e-6);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            const double dot = double{p[a][0]} * p[b][0] + double{p[a][1]} * p[b][1] + double{p[a][2]} * p[b][2];
            EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, 1e-6) << a << b;
        }
}

TEST(FirstGuardNearSegment, TestsTheEligibleGuardsOfBothRangesInOrder) {
    auto world = world::World::build(Level{}, {}, std::nullopt);
    ASSERT_TRUE(world.has_value());
    // The group plays no part in eligibility here; it serves as a name tag that the callback can
    // log.
    const auto guard = [](std::uint8_t active, std::uint8_t flag, std::uint8_t block, std::uint32_t group) {
        Drone d;
        d.in_play = active;
        d.strike_flag = flag;
        d.strike_block = block;
        d.group = group;
        return d;
    };
    // Group 9 marks the guards the segment strikes.
    const std::vector<Drone> before{guard(1, 1, 0, 1), guard(2, 1, 0, 9), guard(1, 0, 0, 9), guard(1, 1, 1, 9)};
    // The three ineligible guards before these differ from an eligible one in a single field each
    // and carry group 9, so asking any of them would end the search early and show in the log.
    // Here the second guard is struck, and group 3 must never be asked.
    const std::vector<Drone> after{guard(1, 1, 0, 2), guard(1, 1, 0, 9), guard(1, 1, 0, 3)};
    std::vector<std::uint32_t> asked;
    const SegmentClearance clearance = [&](const Drone& d, const world::World&, const Vec3&, const Vec3&) {
        asked.push_back(d.group);
        return d.group == 9;
    };
    EXPECT_TRUE(first_guard_near_segment(before, after, **world, {}, {1, 0, 0}, clearance));
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{1, 2, 9}));
    asked.clear();
    // Without the second range only group 1 is eligible, and it is not struck.
    EXPECT_FALSE(first_guard_near_segment(before, {}, **world, {}, {1, 0, 0}, clearance));
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{1}));
}

}  // namespace
}  // namespace gw::objects
