#include "game/anim/hit_volumes.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace gw::anim {
namespace {

// Bone i translated to (i, 10·i, -i), with a rotation block of its own.
std::vector<Mat4> bone_matrices(std::size_t n) {
    std::vector<Mat4> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto f = static_cast<float>(i);
        out[i] = {{{1, f, 0, 0}, {0, 1, f, 0}, {f, 0, 1, 0}, {f, 10 * f, -f, 1}}};
    }
    return out;
}

CollisionBone entry(std::int16_t a, std::int16_t b, float size = 1.0f) {
    return {size, 2 * size, 3 * size, static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b)};
}

TEST(BuildHitVolumes, PlacesVolumesBetweenBonesAndCountsEveryEntry) {
    CharacterSkin skin;
    skin.bone_map = {0xFF, 0x80, 0x81, 0x82, 0x7F};  // bone 4 has no parent
    skin.vector = {2.0f, 0.5f, 4.0f};
    const std::vector<Mat4> bones = bone_matrices(5);
    const std::vector<CollisionBone> entries = {
        entry(2, 1),                   // the first entry: beyond bone 2, as high above it as bone 1 lies below
        entry(4, -1),                  // no parent: no volume, but it still counts
        entry(3, -1, 2),               // the parent of 3 is 2: the midpoint of 3 and 2
        entry(1, 3),     entry(1, 5),  // a bone the pose lacks
        entry(-2, 1),                  // a negative first bone
        entry(9, -1),                  // outside the parent list
    };
    const std::vector<HitVolume> got = build_hit_volumes(entries, bones, skin);
    ASSERT_EQ(got.size(), 3u);

    EXPECT_EQ(got[0].matrix[3], (std::array<float, 4>{2, (20.0f - 10.0f) + 20.0f, -2, 1}));
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(got[0].matrix[r], bones[1][r]);  // oriented as bone b
    EXPECT_EQ(got[0].bone, 2);
    EXPECT_EQ(got[0].size_x, 2.0f);
    EXPECT_EQ(got[0].size_y, 1.0f);
    EXPECT_EQ(got[0].depth, 12.0f);

    // The third entry is not the first, though the second gave none.
    EXPECT_EQ(got[1].matrix[3], (std::array<float, 4>{2.5f, 25.0f, -2.5f, 1}));
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(got[1].matrix[r], bones[2][r]);
    EXPECT_EQ(got[1].bone, 3);
    EXPECT_EQ(got[1].size_x, 4.0f);
    EXPECT_EQ(got[2].matrix[3], (std::array<float, 4>{2.0f, 20.0f, -2.0f, 1}));
    EXPECT_EQ(got[2].bone, 1);
}

}  // namespace
}  // namespace gw::anim
