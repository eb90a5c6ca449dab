/*
 * Checks free-standing helper routines on small hand-built inputs, with no level or tick around
 * them. The goal search works in two stages: a distance filter yields candidates of distance and
 * index, and a second routine looks those indices up in the same point list and asks a segment
 * callback which of them can be seen. The other tests cover picking a thrower's explosives,
 * building a billboard matrix, one step of an attached effect's state, and sampling animation
 * channels. Expected values are worked out by hand or taken from the lower-level routine the
 * helper builds on.
 */
#include "game/tick/setup_collections.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

namespace gw::ai {
namespace {

// The feet level is 1 - 0.7 = 0.3. Distance is measured flat: with its 2.9 of height the first
// point would be about 30.04 away and fail the limit of 30.
TEST(GoalSearch, NearGoalsByDistanceAndHeight) {
    const Vec3 bot{0, 1, 0};
    const std::vector<Vec3> points = {
        {29.9f, 1.0f - 0.7f - 2.9f, 0},  // 29.9 away, 2.9 below the feet level: near
        {30.0f, 0.3f, 0},                // exactly 30: not near
        {3, 0.3f + 3.0f, 4},             // 3 above: not near
        {3, 0.3f, 4},                    // 5 away
        {1, 0.3f, 0},                    // beyond the count
    };
    const std::vector<GoalCandidate> near = collect_near_goals(points, 4, bot);
    ASSERT_EQ(near.size(), 2u);
    // Results keep the order of the points and are not sorted: index 0 at 29.9 comes before index
    // 3 at 5.
    EXPECT_EQ(near[0].index, 0u);
    EXPECT_NEAR(near[0].distance, 29.9f, 1e-5f);
    EXPECT_EQ(near[1], (GoalCandidate{5.0f, 3}));
    // The 2.9-below point is near but too low to be seen.
    const SegmentClear open = [](const Vec3&, const Vec3&) { return true; };
    EXPECT_TRUE(collect_visible_goals(std::span(near).first(1), points, bot, open, 3, 10).empty());
}

TEST(GoalSearch, VisibleGoalsStopAtTheWantedCountOrTheBudget) {
    const Vec3 bot{0, 0.7f, 0};
    std::vector<Vec3> points;
    std::vector<GoalCandidate> candidates;
    for (std::uint64_t i = 0; i < 12; ++i) {
        points.push_back({static_cast<float>(i), 0.0f, 1.0f});
        candidates.push_back({static_cast<float>(i), i});
    }
    std::vector<std::pair<Vec3, Vec3>> asked;
    const SegmentClear open = [&](const Vec3& a, const Vec3& b) {
        asked.push_back({a, b});
        return true;
    };
    const std::vector<GoalChoice> three = collect_visible_goals(candidates, points, bot, open, 3, 10);
    EXPECT_EQ(three, (std::vector<GoalChoice>{{0, 0.0f}, {1, 1.0f}, {2, 2.0f}}));
    // Each visible point costs two segments, one high and one low, so three points ask six times
    // and the search stops there.
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].first, (Vec3{0, 0.7f - 0.1f, 0}));
    EXPECT_EQ(asked[0].second, (Vec3{0, 0.7f - 0.1f, 1}));
    // The low segment starts at 0.7 - 0.75 = -0.05, just under the feet level of 0.
    EXPECT_EQ(asked[1].first, (Vec3{0, 0.7f - 0.75f, 0}));
    // Only the eleventh of eleven is visible: the budget of ten runs out first.
    const SegmentClear only_10 = [&](const Vec3&, const Vec3& b) { return b.x == 10.0f; };
    EXPECT_TRUE(collect_visible_goals(std::span(candidates).first(11), points, bot, only_10, 3, 10).empty());
    // The budget counts points, not segments: ten blocked points and the two segments of the
    // eleventh make at least twelve questions, yet 11 is enough.
    EXPECT_EQ(collect_visible_goals(std::span(candidates).first(11), points, bot, only_10, 3, 11),
              (std::vector<GoalChoice>{{10, 10.0f}}));
    // A segment blocked at the lower height drops the point.
    const SegmentClear high_only = [](const Vec3& a, const Vec3&) { return a.y > 0.5f; };
    // 0.6 passes the 0.5 test and -0.05 fails it, so the high segment alone does not make a point
    // visible.
    EXPECT_TRUE(collect_visible_goals(candidates, points, bot, high_only, 3, 10).empty());
}

TEST(CollectOwnExplosives, SelectsOwnerClassBurnAndState) {
    WeaponTable weapons;
    weapons.weapons.resize(60);
    std::vector<ThrownWeapon> t(8);
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i].owner = 3;
        t[i].deployed = 1;
        t[i].state = 1;
        t[i].weapon = 58;
    }
    // Each change breaks one condition for one entry: 1 has another owner, 2 is not deployed, 3 is
    // in state 2. Entry 4 in state 0 still counts, so states 0 and 1 both pass.
    t[1].owner = 4;
    t[2].deployed = 0;
    t[3].state = 2;
    t[4].state = 0;
    const std::uint16_t cls = WeaponTable::id_hi(&weapons, 58);
    EXPECT_EQ(collect_own_explosives(t, 0, 8, 3, cls, &weapons), (std::vector<std::uint64_t>{0, 4, 5, 6, 7}));
    // The range is half open, so 7 is left out, and the results are indices into the whole list,
    // not offsets from 5.
    EXPECT_EQ(collect_own_explosives(t, 5, 7, 3, cls, &weapons), (std::vector<std::uint64_t>{5, 6}));
    EXPECT_TRUE(collect_own_explosives(t, 0, 8, 3, static_cast<std::uint16_t>(cls + 1), &weapons).empty());
}

TEST(SegmentBillboard, SpansTheSegmentTurnedTowardTheThirdPoint) {
    const Vec3 a{1, 2, 3}, b{1, 2, -1}, c{1, 5, 3};
    const Billboard q = segment_billboard(a, b, c);
    EXPECT_EQ(q.length, 4.0f);
    // The basis is built from A - B = (0, 0, 4) and C - A = (0, 3, 0). Its rows are then scaled
    // separately, the third by the segment's length, and the fourth row places the quad at A.
    const Mat4 basis = basis_from_forward({0, 0, 4}, {0, 3, 0}, {0, 3, 0});
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(q.transform[0][k], basis[0][k] * 1.5f);
        EXPECT_EQ(q.transform[1][k], basis[1][k]);
        EXPECT_EQ(q.transform[2][k], basis[2][k] * 4.0f);
    }
    EXPECT_EQ(q.transform[3], (std::array<float, 4>{1, 2, 3, 1}));
    // The forward row runs along A - B, 4 long.
    EXPECT_NEAR(q.transform[2][2], 4.0f, 1e-5f);
}

TEST(FrameStateAttachStep, CountsFadesAndTruncates) {
    AttachInput in;
    in.flags = 1;
    for (std::uint32_t i = 0; i < 15; ++i) in.words[i] = 100 + i;
    struct Case {
        std::int16_t count;
        float distance;
        std::uint8_t intensity;
    };
    // The rows fit half the count, faded linearly to nothing at distance 10, with the low byte
    // kept: 100 at distance 5 gives 50 * 0.5 = 25, and 600 at 0 gives 300 - 256 = 44. Distance 10
    // itself is still near, with state 0.
    for (const Case c : {Case{1, 10.0f, 0}, Case{100, 0.0f, 50}, Case{600, 0.0f, 44}, Case{100, 5.0f, 25}}) {
        in.count = c.count;
        in.distance = c.distance;
        const AttachState s = frame_state_attach_step(in);
        EXPECT_EQ(s.intensity, c.intensity) << c.count << " " << c.distance;
        EXPECT_EQ(s.state, 0);
        EXPECT_EQ(s.flags, 0x11u);
        EXPECT_EQ(s.count, c.count);
        EXPECT_EQ(s.pairs[0], (std::pair<std::uint8_t, std::uint32_t>{0, 100}));
        // The first half of a pair is four times its index, 14 * 4 = 56, and the second is the
        // input word.
        EXPECT_EQ(s.pairs[14], (std::pair<std::uint8_t, std::uint32_t>{56, 114}));
    }
    // NaN distance counts as near and gives 0; far gives state 1 and no pairs.
    in.count = 100;
    in.distance = std::nanf("");
    EXPECT_EQ(frame_state_attach_step(in).intensity, 0);
    EXPECT_EQ(frame_state_attach_step(in).state, 0);
    in.distance = 10.5f;
    AttachState far = frame_state_attach_step(in);
    EXPECT_EQ(far.state, 1);
    EXPECT_EQ(far.pairs[14], (std::pair<std::uint8_t, std::uint32_t>{0, 0}));
    in.no_fade = true;  // the distance does not count
    EXPECT_EQ(frame_state_attach_step(in).intensity, 50);
    in.no_fade = false;
    // Hidden or no flags: flag word 16, state 1.
    in.distance = 0;
    // The distance is 0, so state 1 here comes from hidden and not from being far.
    in.hidden = true;
    EXPECT_EQ(frame_state_attach_step(in).flags, 16u);
    EXPECT_EQ(frame_state_attach_step(in).state, 1);
    in.hidden = false;
    // Type 2 or 3 without `a` counts down; reaching 0 ends with state 2.
    in.type = 2;
    in.count = 2;
    EXPECT_EQ(frame_state_attach_step(in).count, 1);
    in.count = 1;
    const AttachState done = frame_state_attach_step(in);
    EXPECT_EQ(done.state, 2);
    EXPECT_EQ(done.count, 0);
    EXPECT_EQ(done.flags, 0u);
    // With a set, the count of 1 is held instead of running down to the end state.
    in.a = true;
    EXPECT_EQ(frame_state_attach_step(in).count, 1);
    // Above the 32-bit range the integer is 0x7FFFFFFF, low byte 0xFF.
    in.type = 0;
    in.count = 32767;
    // A huge negative distance turns the fade into a huge gain, which pushes the product past the
    // integer range.
    in.distance = -1e30f;
    EXPECT_EQ(frame_state_attach_step(in).intensity, 0xFF);
}

TEST(SampleTrackValues, EveryChannelOfTheRangeAtTheFrame) {
    AnimChannelBlock block;
    block.frame_count = 4;
    for (int c = 0; c < 4; ++c) {
        AnimSegment s;
        // The coefficients depend on the channel, so a value read from the wrong one shows up in
        // the comparison.
        s.c = {float(10 * c + 1), float(c), 0.5f, 0, 0, 0};
        s.end_frame = 4;
        block.channels.push_back({s});
    }
    std::vector<float> want;
    for (std::uint64_t c = 1; c < 4; ++c) want.push_back(anim_value(block, c, 3));
    EXPECT_EQ(sample_track_values(block, 1, 4, 3), want);
    EXPECT_NE(want[0], want[1]);
    // The end of the channel range is exclusive, so an equal or reversed pair yields an empty
    // list.
    EXPECT_TRUE(sample_track_values(block, 2, 2, 3).empty());
    EXPECT_TRUE(sample_track_values(block, 3, 1, 3).empty());
    // A channel the block lacks reads +0.
    const std::vector<float> past = sample_track_values(block, 3, 6, 2);
    ASSERT_EQ(past.size(), 3u);
    EXPECT_EQ(past[0], anim_value(block, 3, 2));
    // The bits are compared because -0 equals +0 as a float and would pass unnoticed.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(past[1]), 0u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(past[2]), 0u);
}

}  // namespace
}  // namespace gw::ai
