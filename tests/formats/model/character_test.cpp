/*
 * Checks how an animation frame becomes bone matrices and moved skin points. Sampling a block
 * gives one BonePose per bone, pose_matrices chains these through the skin's bone map,
 * palette_from_pose carries each rest position through its bone's matrix, and skin_point blends
 * two matrices for a point. A skeleton has at most 96 bones, and a parent must come before its
 * children. The blocks here have constant channels, so the frame chosen does not affect the
 * expected values.
 */
#include "formats/model/character.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "support/expect.hpp"
#include "support/float_bits.hpp"
#include "support/model/anim_builder.hpp"

namespace gw {
namespace {

using test::bits;

// A block whose channel k is the constant values[k].
AnimChannelBlock constants(std::vector<float> values, std::uint8_t skeleton = 0) {
    test::AnimBlockSpec spec;
    spec.skeleton = skeleton;
    for (float v : values) spec.channels.push_back(test::constant_channel(v));
    return parse_anim_channels(test::anim_entry(spec)).value();
}

Skeleton skeleton(std::uint8_t bones, std::uint32_t animated = 0) {
    // Bone i rests at (i, 2i, 3i), so a mixed-up bone or axis shows in the results. Bit i of word1
    // marks bone i as animated.
    Skeleton s;
    s.bone_count = bones;
    s.word1 = animated;
    for (std::uint8_t i = 0; i < bones; ++i) s.points.push_back({float(i), 2.0f * i, 3.0f * i});
    return s;
}

TEST(Posing, BlocksFitSkeletonsByIdAndChannelCount) {
    Skeleton animated = skeleton(1, 1);
    animated.id = 0x0207;  // only the low byte names the skeleton
    // An animated bone takes six channels, three of translation and then three of rotation; a bone
    // that is not animated takes the three of rotation alone.
    EXPECT_TRUE(anim_fits_skeleton(constants(std::vector<float>(6), 7), animated));
    EXPECT_FALSE(anim_fits_skeleton(constants(std::vector<float>(5), 7), animated));
    EXPECT_FALSE(anim_fits_skeleton(constants(std::vector<float>(6), 2), animated));
    Skeleton still = skeleton(1);
    EXPECT_TRUE(anim_fits_skeleton(constants(std::vector<float>(3)), still));
    // 97 bones need 97 × 3 = 291 channels, so 300 would do; the bone count is what rules this out.
    EXPECT_FALSE(anim_fits_skeleton(constants(std::vector<float>(300)), skeleton(97)));
}

TEST(Posing, SamplesTranslationsAndRebuildsW) {
    // Bone 0: animated translation, taken unscaled; bone 1: animated, scaled;
    // bone 2: rest point, scaled.
    CharacterSkin skin;
    skin.vector = {2.0f, 3.0f, 4.0f};
    const Skeleton s = skeleton(3, 0b011);
    const AnimChannelBlock block = constants({1, 1, 1, 0, 0, 4.5f,    //
                                              1, 1, 1, 0, 0, 1.9f,    //
                                              0, 0, 0});
    auto poses = sample_bone_poses(s, block, skin, 1);
    ASSERT_TRUE(poses.has_value()) << poses.error().message();
    ASSERT_EQ(poses->size(), 3u);
    EXPECT_EQ((*poses)[0].translation, (Vec3{1, 1, 1}));
    EXPECT_EQ((*poses)[1].translation, (Vec3{2, 3, 4}));
    EXPECT_EQ((*poses)[2].translation, (Vec3{4, 12, 24}));  // point (2, 4, 6) scaled
    // h = 4.5: qz = 0.5 and w negative.
    EXPECT_EQ((*poses)[0].rotation.z, 0.5f);
    // The channels hold no w; it follows from the other three, here as the root of 1 - 0.5² =
    // 0.75.
    EXPECT_EQ((*poses)[0].rotation.w, -std::sqrt(0.75f));
    // h = 1.9: K above 1, so w = +0.
    EXPECT_EQ((*poses)[1].rotation.z, 1.9f);
    EXPECT_EQ(bits((*poses)[1].rotation.w), 0u);
    // All zero: w is exactly 1.
    EXPECT_EQ(bits((*poses)[2].rotation.w), 0x3F800000u);

    // The limit keeps the first bones and does not change their poses; a limit above the bone
    // count gives them all.
    auto limited = sample_bone_poses_limited(s, block, skin, 1, 1);
    ASSERT_TRUE(limited.has_value());
    ASSERT_EQ(limited->size(), 1u);
    EXPECT_EQ(limited->front(), poses->front());
    EXPECT_EQ(sample_bone_poses_limited(s, block, skin, 1, 99).value().size(), 3u);
}

TEST(Posing, RejectsSkeletonsItCannotSample) {
    CharacterSkin skin;
    // Sampling accepts a block without channels, since an absent channel reads as 0. Checking the
    // channel count is the job of anim_fits_skeleton.
    const AnimChannelBlock block = constants({});
    EXPECT_EQ(test::error_of(sample_bone_poses(skeleton(97), block, skin, 1)), "skeleton: 97 bones, at most 96");
    Skeleton missing = skeleton(2);
    missing.points.pop_back();
    EXPECT_EQ(test::error_of(sample_bone_poses(missing, block, skin, 1)), "skeleton: bone 1 has no rest point");
    // 96 bones are fine; bone 95's bit is the top bit of word3.
    Skeleton full = skeleton(96);
    full.word3 = 0x80000000u;
    EXPECT_EQ(sample_bone_poses(full, block, skin, 1).value().size(), 96u);
    EXPECT_FALSE(anim_fits_skeleton(constants(std::vector<float>(290)), full));
    // 95 bones at three channels and the animated one at six make 95 × 3 + 6 = 291.
    EXPECT_TRUE(anim_fits_skeleton(constants(std::vector<float>(291)), full));
}

TEST(Posing, BuildsBoneMatricesFromTheBoneMap) {
    CharacterSkin skin;
    // With bit 7 set, the low bits name the parent, so 0x80 hangs below bone 0, and 0xFF marks a
    // root. With bit 7 clear, the matrix comes from the skin's bone pose instead of the animation.
    skin.bone_map = {0xFF, 0x80, 0x00};  // root, child of bone 0, rest bone
    skin.bone_poses = {{0, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 0, 0, 0, 1}, {1.5f, -2.0f, 0.0f, 0, 0, 0, 1}};
    const std::vector<BonePose> poses{
        {{0, 2, 0}, {0, 0, 0, 1}},
        {{1, 0, 0}, {0, 0, 0, 1}},
        {{9, 9, 9}, {0.5f, 0.5f, 0.5f, 0.5f}},  // ignored: bit 7 clear
    };
    auto m = pose_matrices(poses, skin);
    ASSERT_TRUE(m.has_value()) << m.error().message();
    ASSERT_EQ(m->size(), 3u);
    EXPECT_EQ((*m)[0], quat_to_matrix(poses[0].rotation, poses[0].translation));
    EXPECT_EQ((*m)[1][3], (std::array<float, 4>{1, 2, 0, 1}));  // child translation after its parent's
    const Mat4 rest = (*m)[2];
    EXPECT_EQ(rest[0], (std::array<float, 4>{1, 0, 0, 0}));
    EXPECT_EQ(rest[3][0], -1.5f);
    EXPECT_EQ(rest[3][1], 2.0f);
    EXPECT_EQ(bits(rest[3][2]), 0x80000000u);  // the sign of +0 flipped bit-wise

    // Without bone poses every bone follows the animation: bone 2 (map byte 0)
    // then hangs below bone 0 and takes its translation on.
    CharacterSkin bare = skin;
    bare.bone_poses.clear();
    const Mat4 hung = pose_matrices(poses, bare).value()[2];
    EXPECT_EQ(hung[3], (std::array<float, 4>{9, 11, 9, 1}));
    EXPECT_EQ(hung[0], quat_to_matrix(poses[2].rotation, poses[2].translation)[0]);

    struct Row { const char* name; std::vector<std::uint8_t> map; std::size_t bone_poses; std::string message; };
    // A child's matrix builds on its parent's, so the parent has to be earlier; 0x81 would make
    // bone 1 its own parent. Two bone poses are an error although none at all is allowed: once a
    // skin has some, a bone with bit 7 clear needs its own.
    const Row rows[] = {
        {"no bone map byte", {0xFF, 0x80}, 3, "skin: bone 2 has no bone map byte"},
        {"parent not earlier", {0xFF, 0x81, 0x00}, 3, "skin: bone 1 has parent 1, not an earlier bone"},
        {"no bone pose", {0xFF, 0x80, 0x00}, 2, "skin: bone 2 has no bone pose"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CharacterSkin bad = skin;
        bad.bone_map = row.map;
        bad.bone_poses.resize(row.bone_poses);
        auto got = pose_matrices(poses, bad);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
}

TEST(Posing, PaletteCarriesRestPositionsAndSkinPointsBlend) {
    CharacterSkin skin;
    skin.bone_poses = {{1, 2, 3, 0, 0, 0, 1}};
    const Mat4 a = quat_to_matrix({0, 0, 0, 1}, {10, 20, 30});
    const Mat4 b = quat_to_matrix({0, 0, 0, 1}, {-10, 0, 0});
    const auto palette = palette_from_pose({a, b}, skin);
    ASSERT_EQ(palette.size(), 2u);
    EXPECT_EQ(palette[0][3], (std::array<float, 4>{11, 22, 33, 1}));
    EXPECT_EQ(palette[1][3], (std::array<float, 4>{-10, 0, 0, 1}));  // no bone pose: (0, 0, 0)
    EXPECT_EQ(palette[0][0], a[0]);

    const std::vector<Mat4> matrices{a, b};
    const std::vector<std::uint8_t> slots{0, 1, 7};
    const Vec3 p{1, 1, 1};
    // The low half picks the slot of the first matrix and the high half that of the second. The
    // weight belongs to the first and the second gets the remainder: at 0.5, (11, 21, 31) and (-9,
    // 1, 1) give (1, 11, 16).
    const std::uint32_t both = 0 | 1u << 16;
    EXPECT_EQ(skin_point(p, 1.0f, both, slots, matrices), (Vec3{11, 21, 31}));
    EXPECT_EQ(skin_point(p, 0.0f, both, slots, matrices), (Vec3{-9, 1, 1}));
    EXPECT_EQ(skin_point(p, 0.5f, both, slots, matrices), (Vec3{1, 11, 16}));
    // Without a usable second matrix the first counts in full, not at 0.25. Without a usable first
    // one the point comes back unmoved, even if the second could be used.
    EXPECT_EQ(skin_point(p, 0.25f, 0 | 2u << 16, slots, matrices), (Vec3{11, 21, 31}));  // b's byte too large
    EXPECT_EQ(skin_point(p, 0.25f, 0 | 9u << 16, slots, matrices), (Vec3{11, 21, 31}));  // b past the table
    EXPECT_EQ(skin_point(p, 0.25f, 2 | 1u << 16, slots, matrices), p);                  // a invalid
}

}  // namespace
}  // namespace gw
