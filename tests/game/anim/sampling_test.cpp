/*
 * Checks sequence sampling from the choice of a frame up to whole poses read through a cache.
 * choose_frame splits a time into a frame and a fraction, a Sampler poses single frames, and
 * sample_sequence joins two of them with blend_channels when the fraction calls for it. The
 * expected poses come from sampling frames directly, so the direct and cached samplers are held to
 * the same answers. The cache tests read its size before and after a lookup to tell hits, new
 * entries and clears apart.
 */
#include "game/anim/sampling.hpp"

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/kit/characters.hpp"

namespace gw::anim {
namespace {

namespace kit = test::kit;

// Each number becomes one entry with that value on all three axes and no rotation, so one number
// describes a whole entry.
ChannelList pose_list(std::initializer_list<float> xs) {
    ChannelList out;
    for (const float x : xs) out.push_back({{x, x, x}, {0, 0, 0, 1}});
    return out;
}

TEST(ChooseFrame, PicksTheFrameAndTheFractionOfTheNext) {
    kit::SequenceDesc desc{.frame_count = 8, .channels = 3};
    const AnimChannelBlock seq = kit::sequence(desc);
    struct Case {
        float time;
        std::uint32_t frame;
        float frac;
        bool blends;
    };
    // The fraction is measured from the floor even where the frame is held at 1: -2.25 lies 0.75
    // above -3. It is also reported when no blend follows, as for 8.5, so callers must ask
    // blends() and not test the fraction.
    const Case cases[] = {
        {3.0f, 3, 0.0f, false},     {3.0001f, 3, 3.0001f - 3.0f, false},  // below the 0.0002 threshold
        {3.5f, 3, 0.5f, true},      {0.5f, 1, 0.5f, true},   // below 1: frame 1 with the time's own fraction
        {-2.25f, 1, 0.75f, true},   {8.5f, 8, 0.5f, false},  // the last frame has no next one
        {1e9f, 8, 0.0f, false},     {5e9f, 8, 0.0f, false},  // past the u32 range: saturates
        {INFINITY, 8, 0.0f, false}, {-INFINITY, 1, 0.0f, false},
        {NAN, 1, 0.0f, false},
    };
    for (const Case& c : cases) {
        const FrameChoice got = choose_frame(seq, c.time);
        EXPECT_EQ(got.frame, c.frame) << c.time;
        EXPECT_EQ(got.frac, c.frac) << c.time;
        EXPECT_EQ(got.blends(), c.blends) << c.time;
        EXPECT_EQ(got.count, 8u);
    }
    // The only frame has no next one, so even a fraction of 0.5 does not blend.
    desc.frame_count = 0;  // counts as one frame
    EXPECT_EQ(choose_frame(kit::sequence(desc), 3.5f).frame, 1u);
    EXPECT_FALSE(choose_frame(kit::sequence(desc), 0.5f).blends());
}

TEST(BlendChannels, EndsCopyOrKeepAndTheMiddleNeverPassesB) {
    ChannelList a = pose_list({0, 0, 7});
    const ChannelList longer = pose_list({1, 2, 3, 4});
    // The same list goes through weight 0 and then weight 1, growing from three entries to four;
    // shrunk covers the opposite case, from four to one.
    ChannelList kept = a;
    blend_channels(kept, longer, 0.0f);
    EXPECT_EQ(kept, a);
    blend_channels(kept, longer, 1.0f);  // B whole, its length too
    EXPECT_EQ(kept, longer);
    ChannelList shrunk = longer;
    blend_channels(shrunk, pose_list({9}), 1.0f);
    EXPECT_EQ(shrunk, pose_list({9}));

    blend_channels(a, pose_list({1, -1}), 0.5f);
    EXPECT_EQ(a[0].translation, (Vec3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(a[1].translation, (Vec3{-0.5f, -0.5f, -0.5f}));
    EXPECT_EQ(a[2].translation, (Vec3{7, 7, 7}));  // beyond B's length: A's own

    // A weight beyond 1 (a layer weight below 0 gives one) would carry the
    // blend past B; it stops at B, either way.
    ChannelList up = pose_list({0.1f}), down = pose_list({-0.1f});
    // Unlimited, 0.1 would move by 1.5 times 0.9 to 1.45. The falling case needs its own check
    // because there the limit is a lower bound.
    blend_channels(up, pose_list({1.0f}), 1.5f);
    blend_channels(down, pose_list({-1.0f}), 1.5f);
    EXPECT_EQ(up[0].translation, (Vec3{1, 1, 1}));
    EXPECT_EQ(down[0].translation, (Vec3{-1, -1, -1}));

    // Rotations are the console's slerp.
    ChannelList r{{{}, {0, 0, 0, 1}}};
    const Quat q{0, 0.6f, 0, 0.8f};
    blend_channels(r, ChannelList{{{}, q}}, 0.25f);
    EXPECT_EQ(r[0].rotation, quat_slerp({0, 0, 0, 1}, q, 0.25f));
}

// Gives every test its own cast and hands out references into it, which hold as long as the
// fixture does. frame bypasses the Sampler and supplies the expected poses; its default limit of
// 96 exceeds the largest cast skeleton, so the whole skeleton is posed.
class CastSampling : public ::testing::Test {
protected:
    const kit::AnimKit cast = kit::character_cast();
    const Skeleton& skeleton(std::uint8_t bones) const { return cast.skeletons().at(bones); }
    const CharacterSkin& skin(std::uint8_t bones) const { return cast.skins().at(kit::cast_skin(bones)); }
    const AnimChannelBlock& seq(std::uint8_t bones, kit::CastSequence which) const {
        return cast.sequences().at(kit::cast_sequence(bones, which));
    }
    ChannelList frame(std::uint8_t bones, kit::CastSequence which, std::uint32_t f, std::uint64_t limit = 96) const {
        return sample_bone_poses_limited(skeleton(bones), seq(bones, which), skin(bones), f, limit).value();
    }
};

TEST_F(CastSampling, SamplesOnceOnAFrameAndBlendsBetweenFrames) {
    const Sampler direct = direct_sampler(skeleton(6), skin(6));
    const AnimChannelBlock& full = seq(6, kit::CastSequence::Full);
    EXPECT_EQ(sample_sequence(full, 3.0f, 6, direct), frame(6, kit::CastSequence::Full, 3));
    // The fraction is under the blend threshold, so the result must equal frame 3 exactly and not
    // a blend very close to it.
    EXPECT_EQ(sample_sequence(full, 3.0001f, 6, direct), frame(6, kit::CastSequence::Full, 3));
    EXPECT_EQ(sample_sequence(full, 40.0f, 6, direct), frame(6, kit::CastSequence::Full, 12));  // past the end
    // Time 0.5 is held at frame 1 but keeps its fraction, so it gives the halfway blend of frames
    // 1 and 2, just as time 1.5 would.
    for (const auto& [time, at, fraction] : {std::tuple{3.5f, 3u, 0.5f}, std::tuple{0.5f, 1u, 0.5f}}) {
        ChannelList want = frame(6, kit::CastSequence::Full, at);
        blend_channels(want, frame(6, kit::CastSequence::Full, at + 1), fraction);
        EXPECT_EQ(sample_sequence(full, time, 6, direct), want) << time;
    }
    // Bones asked limit the list; the skin's scale reaches the translations.
    EXPECT_EQ(sample_sequence(full, 2.0f, 4, direct)->size(), 4u);
    EXPECT_EQ(sample_sequence(full, 2.0f, 1000, direct)->size(), 6u);
}

TEST_F(CastSampling, ASkeletonTheSamplerCannotPoseGivesNone) {
    Skeleton big = skeleton(60);
    // Only the count changes, to one more than the 96 that frame uses as its limit.
    big.bone_count = 97;
    SampleCache cache;
    for (const Sampler& s : {direct_sampler(big, skin(60)), cached_sampler(cache, big, skin(60))})
        EXPECT_FALSE(sample_sequence(seq(60, kit::CastSequence::Full), 2.5f, 60, s).has_value());
    EXPECT_EQ(cache.size(), 0u);  // a failure is not filed
}

// splitmix64: the test's own source of lookups.
std::uint64_t next(std::uint64_t& s) {
    // The caller's state moves on by a fixed step and only a mixed copy is returned, so a fixed
    // seed repeats the same lookups in every run.
    std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

TEST_F(CastSampling, TheCacheAnswersAsTheSequenceAcrossClears) {
    constexpr kit::CastSequence kinds[] = {kit::CastSequence::Full, kit::CastSequence::Half, kit::CastSequence::Other,
                                           kit::CastSequence::FullB};
    SampleCache cache;
    std::uint64_t s = 67;
    std::size_t hits = 0, clears = 0;
    // There are at most 4 × 4 × 16 × 70 = 17920 different lookups, so 100000 draws repeat many of
    // them.
    for (int i = 0; i < 100000; ++i) {
        const std::uint8_t bones = kit::CAST_BONES[next(s) % 4];
        const AnimChannelBlock& sequence = seq(bones, kinds[next(s) % 4]);
        // Frames past the count and bone counts past the skeleton make distinct keys.
        const auto f = static_cast<std::uint32_t>(next(s) % 16);
        const std::uint64_t asked = next(s) % 70;
        const std::size_t before = cache.size();
        const auto got = cached_sampler(cache, skeleton(bones), skin(bones))(sequence, f, asked);
        // An equal size means nothing was filed. A smaller one means the cache was emptied before
        // the new entry went in.
        if (cache.size() == before) ++hits;
        if (cache.size() < before) ++clears;
        // Comparing with a fresh direct sample exposes an entry that was filed under too few
        // fields and answers for another lookup.
        ASSERT_EQ(got, direct_sampler(skeleton(bones), skin(bones))(sequence, f, asked)) << i;
    }
    EXPECT_GT(hits, 1000u);
    EXPECT_GT(clears, 3u);
}

TEST_F(CastSampling, TheCacheEmptiesAtItsCapacityAndKeysOnEveryField) {
    SampleCache cache;
    const AnimChannelBlock& full = seq(3, kit::CastSequence::Full);
    const Sampler cached = cached_sampler(cache, skeleton(3), skin(3));
    // Each new frame number is a new key even past the end of the sequence, so counting upwards
    // fills the cache one entry at a time.
    for (std::uint32_t f = 0; cache.size() < SampleCache::CAPACITY; ++f) ASSERT_TRUE(cached(full, f, 3));
    ASSERT_TRUE(cached(full, 0, 3));  // a hit still counts: the clear comes first
    EXPECT_EQ(cache.size(), 1u);

    // The skin's scale is part of the key, by bits: -0 and +0 differ.
    CharacterSkin flipped = skin(3);
    // The two zeros compare equal as floats, so a key that compared values would let one answer
    // for the other, and the size below would stop at 2.
    flipped.vector[1] = -0.0f;
    CharacterSkin zero = skin(3);
    zero.vector[1] = 0.0f;
    ASSERT_TRUE(cached_sampler(cache, skeleton(3), zero)(full, 0, 3));
    ASSERT_TRUE(cached_sampler(cache, skeleton(3), flipped)(full, 0, 3));
    EXPECT_EQ(cache.size(), 3u);
    AnimChannelBlock renamed = full;
    // The channels stay the same and only the id differs, so the fourth entry can only come from
    // the id being in the key.
    renamed.id ^= 1;
    ASSERT_TRUE(cached(renamed, 0, 3));
    EXPECT_EQ(cache.size(), 4u);
}

TEST_F(CastSampling, WorkersWithTheirOwnCachesAgree) {
    const AnimChannelBlock& full = seq(60, kit::CastSequence::Full);
    const auto run = [&](std::vector<ChannelList>& out) {
        // Cache and sampler belong to one worker; the workers share only the constant cast.
        SampleCache cache;
        const Sampler cached = cached_sampler(cache, skeleton(60), skin(60));
        // The 40 times, from 0 to 14.43, come round ten times, so later rounds can be answered
        // from the cache.
        for (int i = 0; i < 400; ++i)
            out.push_back(*sample_sequence(full, 0.37f * static_cast<float>(i % 40), 60, cached));
    };
    // The vector gets its full size before the threads start, because each one holds a reference
    // to its element and growth would move them.
    std::vector<std::vector<ChannelList>> results(4);
    std::vector<std::thread> workers;
    for (auto& r : results) workers.emplace_back(run, std::ref(r));
    // Every worker must have finished before its results are read.
    for (std::thread& w : workers) w.join();
    for (const auto& r : results) EXPECT_EQ(r, results[0]);
}

}  // namespace
}  // namespace gw::anim
