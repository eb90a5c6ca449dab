/*
 * Builds small channel blocks, turns them into a MotionTrack and checks which keys it keeps and
 * which key a given time reads. block_of sends the built bytes through parse_anim_channels, so the
 * first test covers parsing and conversion together, while the second starts from a ready-made
 * linear track.
 */
#include "game/anim/motion_track.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "formats/model/anim.hpp"
#include "game/world/body_kit.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::world {
namespace {

AnimChannelBlock block_of(const test::AnimBlockSpec& layout) {
    const std::vector<std::uint8_t> bytes = test::anim_entry(layout);
    auto block = parse_anim_channels(bytes);
    EXPECT_TRUE(block.has_value());
    return *block;
}

TEST(MotionTrack, TakesKeysOneToNOfTheFirstThreeChannels) {
    test::AnimBlockSpec layout;
    layout.id = 0x60005E5;
    layout.frame_count = 4;
    // The fourth channel holds 9 so that it would show up if anything beyond the first three
    // reached x, y or z.
    layout.channels = {test::constant_channel(1.5f, 4), test::constant_channel(-2.0f, 4),
                       test::constant_channel(0.25f, 4), test::constant_channel(9.0f, 4)};
    const MotionTrack track = MotionTrack::from_level(block_of(layout));
    EXPECT_EQ(track.key_count(), 4u);
    EXPECT_EQ(track.x(), std::vector<float>(4, 1.5f));
    EXPECT_EQ(track.y(), std::vector<float>(4, -2.0f));
    EXPECT_EQ(track.z(), std::vector<float>(4, 0.25f));

    // A missing channel reads as +0; a key count of 0 counts as one key.
    layout.frame_count = 0;
    // Only the 1.5 channel stays, so x still has a real value while y and z must be filled in.
    layout.channels.resize(1);
    const MotionTrack one = MotionTrack::from_level(block_of(layout));
    EXPECT_EQ(one.key_count(), 1u);
    EXPECT_EQ(one.x(), std::vector<float>{1.5f});
    EXPECT_EQ(one.y(), std::vector<float>{0.0f});
    EXPECT_EQ(one.z(), std::vector<float>{0.0f});
}

TEST(MotionTrack, SamplesTheNearestKeyHeldAtBothEnds) {
    // Key k (1-based) holds x = k - 1.
    const MotionTrack track = test::linear_track(5, {1, 0, 0});
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float t;
        float x;
    };
    // Since each key holds its own number less one, x tells which key was read: time 2.5 rounds to
    // key 3, which holds 2.
    const Row rows[] = {
        {1.0f, 0}, {1.49f, 0},         {1.5f, 1},  {2.5f, 2},   // halves away from zero
        {0.5f, 0}, {0.49f, 0},         {-0.5f, 0}, {-7.0f, 0},  // at or below key 0: the first key
        {5.0f, 4}, {5.5f, 4},          {1e30f, 4}, {inf, 4},    // beyond the last: the last, saturating
        {-inf, 0}, {std::nanf(""), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(track.sample(row.t), (Vec3{row.x, 0, 0}));
    }
}

}  // namespace
}  // namespace gw::world
