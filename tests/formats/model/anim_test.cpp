/*
 * Checks how animation blocks are read from bytes and sampled. parse_anim_channels turns an entry
 * into channels, each a run of polynomial segments that carry their end frames, and anim_value
 * picks the segment for a frame and evaluates it. anim_frame_clamp turns a playback time into such
 * a frame; frames count from one, so time 0 is frame 1. Damaged entries must give an error with an
 * exact message.
 */
#include "formats/model/anim.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/model/anim_builder.hpp"

namespace gw {
namespace {

using test::AnimSegmentSpec;
constexpr std::nullopt_t X = std::nullopt;  // an absent coefficient

AnimSegmentSpec segment(std::uint16_t frames, std::array<std::optional<float>, 6> c) { return {frames, c}; }

TEST(AnimChannels, ReadSegmentsInPairsUntilTheLastFrame) {
    test::AnimBlockSpec spec;
    spec.id = 0x04000042;
    spec.looping = 1;
    spec.frame_count = 10;
    spec.skeleton = 3;
    // Lengths add up to end frames: 3, then 3 + 4 = 7, then 7 + 5 = 12. With 10 frames the reader
    // goes on after 7 and stops at 12, so the last segment may run past the block's end.
    spec.channels.push_back({{segment(3, {1.0f, 2.0f, X, X, X, X}),
                              segment(4, {X, X, 0.5f, X, X, X}),
                              segment(5, {7.0f, X, X, X, X, 9.0f})}, {}});
    spec.channels.push_back(test::constant_channel(-1.0f, 20));  // one segment reaches the end
    auto block = parse_anim_channels(test::anim_entry(spec));
    ASSERT_TRUE(block.has_value()) << block.error().message();
    EXPECT_EQ(block->id, 0x04000042u);
    EXPECT_EQ(block->looping, 1);
    EXPECT_EQ(block->frame_count, 10);
    EXPECT_EQ(block->skeleton, 3);
    ASSERT_EQ(block->channels.size(), 2u);
    const auto& segs = block->channels[0];
    ASSERT_EQ(segs.size(), 3u);
    EXPECT_EQ(segs[0].c, (std::array<float, 6>{1, 2, 0, 0, 0, 0}));
    EXPECT_EQ(segs[1].c, (std::array<float, 6>{0, 0, 0.5f, 0, 0, 0}));
    EXPECT_EQ(segs[2].c, (std::array<float, 6>{7, 0, 0, 0, 0, 9}));
    EXPECT_EQ(segs[0].end_frame, 3u);
    EXPECT_EQ(segs[1].end_frame, 7u);
    EXPECT_EQ(segs[2].end_frame, 12u);
    EXPECT_EQ(block->channels[1].size(), 1u);
    // Compared as bits, because a float comparison takes -0 and +0 as equal.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(block->channels[1][0].c[1]), 0u);  // absent is +0

    // With 0 or 1 frames every channel has one segment, even one of length 0.
    for (const std::uint16_t frames : {std::uint16_t{0}, std::uint16_t{1}}) {
        test::AnimBlockSpec one;
        one.frame_count = frames;
        one.channels = {test::constant_channel(5.0f, 0)};
        auto b = parse_anim_channels(test::anim_entry(one));
        ASSERT_TRUE(b.has_value()) << b.error().message();
        EXPECT_EQ(b->channels[0].size(), 1u);
    }
    test::AnimBlockSpec none;
    none.channels.clear();
    EXPECT_TRUE(parse_anim_channels(test::anim_entry(none)).value().channels.empty());
}

TEST(AnimChannels, ReportDamage) {
    auto entry = [](auto change) {
        test::AnimBlockSpec spec;
        spec.frame_count = 1;
        spec.channels = {{{segment(0, {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, X})}, {}}};  // a 24-byte channel
        change(spec);
        return test::anim_entry(spec);
    };
    auto long_header = entry([](auto& s) { s.channels[0].byte_length = 28; });
    auto overrun = entry([](auto& s) {
        s.frame_count = 10;
        // The first segment ends at 2 of 10 frames, so a second one is needed, but a byte length
        // of 4 has no room for it.
        s.channels[0] = {{segment(2, {1.0f, X, X, X, X, X}), segment(8, {2.0f, X, X, X, X, X})}, 4};
    });
    auto cut = entry([](auto&) {});
    // The channel fills bytes 0x40 to 0x57, so losing two bytes splits its last coefficient at
    // 0x54.
    cut.erase(cut.end() - 2, cut.end());
    auto sixty_one = std::vector<std::uint8_t>(61);
    // Byte 58 (0x3A) belongs to the channel count. With one channel the reader goes on from the
    // last header byte it needs, 0x3C, to the channel data at 0x40.
    sixty_one[58] = 1;
    struct Row { const char* name; std::vector<std::uint8_t> bytes; std::string message; };
    const Row rows[] = {
        {"57 bytes", std::vector<std::uint8_t>(57), "read out of bounds for u16 at 0x38 (+0x2) in a 0x39-byte buffer"},
        {"59 bytes", std::vector<std::uint8_t>(59), "read out of bounds for u16 at 0x3a (+0x2) in a 0x3b-byte buffer"},
        {"60 bytes", std::vector<std::uint8_t>(60), "read out of bounds for u8 at 0x3c (+0x1) in a 0x3c-byte buffer"},
        {"61 bytes, one channel", sixty_one, "read out of bounds for u32 at 0x40 (+0x4) in a 0x3d-byte buffer"},
        {"length too large", long_header, "channel 0: 24 bytes used, header says 28"},
        {"length too small", overrun, "channel 0: segments overrun its byte length"},
        {"cut coefficient", cut, "read out of bounds for u32 at 0x54 (+0x4) in a 0x56-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto got = parse_anim_channels(row.bytes);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
}

TEST(AnimChannels, SampleAtTheAbsoluteFrameInTheConsoleArithmetic) {
    test::AnimBlockSpec spec;
    spec.frame_count = 10;
    const float just_over_one = std::bit_cast<float>(0x3F800001u);
    // End frames are 2, 6 and 9; reaching frame_count - 1 is enough, so no fourth segment is read.
    // The polynomials take t = frame - 1, counted from the block's start and not from the
    // segment's.
    spec.channels.push_back({{segment(2, {1.0f, 2.0f, X, X, X, X}),
                              segment(4, {X, just_over_one, X, X, X, X}),
                              segment(3, {0.0f, X, 1.0f, X, X, X})}, {}});
    const AnimChannelBlock block = parse_anim_channels(test::anim_entry(spec)).value();
    EXPECT_EQ(anim_value(block, 0, 0), 1.0f);  // frames 0 and 1 both sample t = 0
    EXPECT_EQ(anim_value(block, 0, 1), 1.0f);
    EXPECT_EQ(anim_value(block, 0, 3), 5.0f);  // t = 2, still the first segment (end frame 2)
    // t = 3 in the second segment: 3 × (1 + 2^-23) is 3 + 1.5 units of the last place,
    // which the console cuts to one unit (round to nearest would give two).
    EXPECT_EQ(std::bit_cast<std::uint32_t>(anim_value(block, 0, 4)), 0x40400001u);
    // Past the last segment's end (9) its polynomial goes on: t = 20 gives 400.
    EXPECT_EQ(anim_value(block, 0, 21), 400.0f);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(anim_value(block, 1, 5)), 0u);  // no such channel
}

TEST(AnimChannels, ClampTimesToFrames) {
    auto block = [](std::uint16_t frames, std::uint8_t looping) {
        AnimChannelBlock b;
        b.frame_count = frames;
        b.looping = looping;
        return b;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row { std::uint16_t frames; std::uint8_t looping; float time; float frame; };
    // The result is time + 1. With looping 1 a time past the length wraps: 25.25 in 10 frames
    // leaves 5.25, so frame 6.25. 9.5 is still inside the loop and gives 10.5, while a block that
    // does not loop stops at 10. Negative times go to frame 1 instead of wrapping, looping 2 acts
    // like 0, and 0 frames loop as if there were one: 3.5 leaves 0.5, so frame 1.5.
    const Row rows[] = {
        {10, 0, 3.5f, 4.5f}, {10, 0, 9.0f, 10.0f}, {10, 0, 9.5f, 10.0f}, {10, 1, 9.5f, 10.5f},
        {10, 0, 12.0f, 10.0f}, {10, 1, 12.0f, 3.0f}, {10, 1, 25.25f, 6.25f}, {10, 1, -4.0f, 1.0f},
        {10, 2, 12.0f, 10.0f}, {0, 1, 3.5f, 1.5f}, {10, 1, nan, 1.0f},
        // An infinite time has no place in the loop: the first frame, never NaN (found by fuzzing).
        {10, 1, inf, 1.0f}, {10, 0, inf, 10.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.frames << " frames, looping " << int(row.looping) << ", time " << row.time);
        EXPECT_EQ(anim_frame_clamp(block(row.frames, row.looping), row.time), row.frame);
    }
}

}  // namespace
}  // namespace gw
