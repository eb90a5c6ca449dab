#include "game/anim/value_tracks.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/kit/anim_kit.hpp"

namespace gw::anim {
namespace {

namespace kit = test::kit;

// Channel c at frame f holds 10·c + f·f: frames 2 and 3 of channel 0 are 4 and 9.
AnimChannelBlock squares(std::uint16_t frames, std::uint32_t channels) {
    return kit::sequence({.frame_count = frames, .channels = channels, .rule = [](std::uint32_t c, std::uint32_t f) {
                              return 10.0f * static_cast<float>(c) + static_cast<float>(f * f);
                          }});
}

TEST(AnimSampleVec3, BlendsByTheTimesOwnFraction) {
    const AnimChannelBlock seq = squares(5, 3);
    const struct {
        float time;
        Vec3 want;
    } cases[] = {
        {2.0f, {4, 14, 24}},          {2.5f, {6.5f, 16.5f, 26.5f}},
        {0.5f, {2.5f, 12.5f, 22.5f}},                         // below 1: frames 1 and 2 by the time's fraction
        {5.0f, {25, 35, 45}},         {7.75f, {25, 35, 45}},  // at or beyond the count: the last frame
        {2.0001f, {4, 14, 24}},
    };
    for (const auto& c : cases) EXPECT_EQ(anim_sample_vec3(seq, c.time), c.want) << c.time;
}

TEST(AnimSampleTrack, ClampsTheTimeFirst) {
    const AnimChannelBlock seq = squares(5, 4);
    EXPECT_EQ(anim_sample_track(seq, 0.5f, 2), (std::vector<float>{1, 11}));  // frame 1 exactly
    EXPECT_EQ(anim_sample_track(seq, 2.5f, 1), (std::vector<float>{6.5f}));
    EXPECT_EQ(anim_sample_track(seq, NAN, 1), (std::vector<float>{25}));  // NaN: the last frame
    EXPECT_EQ(anim_sample_track(seq, 40.0f, 4), (std::vector<float>{25, 35, 45, 55}));
    EXPECT_FALSE(anim_sample_track(seq, 2.0f, 5));
    EXPECT_FALSE(anim_sample_track(seq, 2.0f, 0));
    // The plain blend: (9 - 4) · 0.3 + 4 as single-precision steps.
    EXPECT_EQ(anim_sample_track(seq, 2.3f, 1)->at(0), (9.0f - 4.0f) * (2.3f - 2.0f) + 4.0f);
}

TEST(MergeAnimValues, LaysSourcesOverTheDestinationInOrder) {
    const std::vector<float> a = {0.005f, 0.5f, -0.02f};
    std::vector<float> values(15, 0.0f);
    merge_anim_values(values, std::nullopt, a, std::nullopt, 0x4080, false);
    std::vector<float> want(15, 0.0f);
    want[1] = 0.5f;
    want[2] = -0.02f;
    want[14] = 128.0f / 255.0f;
    want[13] = 127.0f / 255.0f;
    want[11] = 64.0f / 255.0f;
    want[12] = 191.0f / 255.0f;
    EXPECT_EQ(values, want);

    // With replace only B counts: here absent, nothing changes.
    std::vector<float> kept(15, 0.25f);
    merge_anim_values(kept, std::nullopt, a, std::nullopt, 0x4080, true);
    EXPECT_EQ(kept, std::vector<float>(15, 0.25f));
    const std::vector<float> b = {7, 0.001f};
    merge_anim_values(kept, a, a, b, 0, true);
    EXPECT_EQ(kept[0], 7.0f);
    EXPECT_EQ(kept[1], 0.001f);  // copied whatever its size
    EXPECT_EQ(kept[2], 0.25f);

    // The base first, then A, then B; a pair of 0 sets only entries 12 and 13.
    const std::vector<float> base = {1, 2, 3, 4};
    std::vector<float> merged(15, 9.0f);
    merge_anim_values(merged, base, a, b, 0, false);
    EXPECT_EQ(std::vector<float>(merged.begin(), merged.begin() + 5), (std::vector<float>{7, 0.5f, -0.02f, 4, 9}));
    EXPECT_EQ(merged[11], 9.0f);
    EXPECT_EQ(merged[12], 1.0f);
    EXPECT_EQ(merged[13], 1.0f);
    EXPECT_EQ(merged[14], 9.0f);

    // A short destination: the pair's writes past its end are skipped.
    std::vector<float> short_values(13, 0.0f);
    merge_anim_values(short_values, std::nullopt, std::nullopt, std::nullopt, 0x4080, false);
    EXPECT_EQ(short_values[11], 64.0f / 255.0f);
    EXPECT_EQ(short_values[12], 191.0f / 255.0f);
}

}  // namespace
}  // namespace gw::anim
