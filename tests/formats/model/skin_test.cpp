/*
 * Checks how CharacterSkin::parse splits a skin entry into sections, how attach_points reads the
 * records, and which error a cut or unknown entry gives. Entries are built from a SkinSpec by
 * test::skin_entry and parsed back; checks on raw offsets and total sizes pin the layout itself,
 * which a round trip alone would not. The entry does not state its bone count: parse looks it up
 * by skeleton id in the map passed in, and that count decides where the later sections begin.
 */
#include "formats/model/skin.hpp"

#include <gtest/gtest.h>

#include "support/le_writer.hpp"
#include "support/level/level_records.hpp"

namespace gw {
namespace {

// Skeleton id to bone count. It tells parse how many bytes an entry's bone map has, so specs that
// use skeleton 1 carry three-byte maps.
const std::map<std::uint8_t, std::uint8_t> SKELETONS{{0, 2}, {1, 3}};

TEST(CharacterSkins, PlacePartBonesAfterAlignment) {
    test::SkinSpec spec;
    spec.skeleton = 1;
    spec.bone_map = {0xFF, 0x80, 0x01};
    spec.part_bones = {{5, 0xFFFFFFFF}, {6, 0}};
    spec.records = {{{1, 2}, {1, 2, 3, 4, 5, 6, 7}}};
    spec.extra = 42;
    spec.vector = {0.5f, 1, 2};
    const auto bytes = test::skin_entry(spec);
    // v = 3, B = 2, A = 0: part bytes at 24 and 25, values at 28 and 32, records at 36.
    ASSERT_EQ(bytes.size(), 36u + 36);
    // The 21 fixed bytes and 3 bone bytes put the part bytes at 24 and 25; padding then aligns the
    // values to 28. A record is two words and seven floats, 36 bytes.
    EXPECT_EQ(bytes[24], 5);
    EXPECT_EQ(bytes[36], 1);
    auto skin = CharacterSkin::parse(bytes, SKELETONS);
    ASSERT_TRUE(skin.has_value()) << skin.error().message();
    EXPECT_EQ(skin->id, 0x05000001u);
    EXPECT_EQ(skin->vector, (std::array<float, 3>{0.5f, 1, 2}));
    EXPECT_EQ(skin->skeleton, 1);
    EXPECT_EQ(skin->extra, 42);
    EXPECT_EQ(skin->bone_map, (std::vector<std::uint8_t>{0xFF, 0x80, 0x01}));
    ASSERT_EQ(skin->part_bones.size(), 2u);
    EXPECT_EQ(skin->part_bones[0].first, 5);
    EXPECT_FALSE(skin->part_bones[0].second.has_value());  // 0xFFFFFFFF is none
    EXPECT_EQ(skin->part_bones[1].second, std::optional<std::uint32_t>(0));  // 0 is a value
    EXPECT_TRUE(skin->part_refs.empty());
    EXPECT_TRUE(skin->bone_poses.empty());  // no part references: no poses, whatever the bone count
    ASSERT_EQ(skin->records.size(), 1u);
    EXPECT_EQ(skin->records[0].words, (std::array<std::uint32_t, 2>{1, 2}));
    EXPECT_EQ(skin->records[0].values[6], 7.0f);
}

TEST(CharacterSkins, ReadPartReferencesAndBonePoses) {
    test::SkinSpec spec;
    spec.skeleton = 1;
    spec.bone_map = {0x7F, 0x00, 0x81};
    spec.part_refs = {0x0500000A};
    // A pose is seven floats, 28 bytes, and there is one per bone, so the three end at 28 + 3 x 28
    // = 112.
    spec.bone_poses = {{1, 2, 3, 0, 0, 0, 1}, {4, 5, 6, 0, 0, 0, 1}, {7, 8, 9, 0, 0, 0, 1}};
    spec.records = {{{3, 4}, {}}};
    const auto bytes = test::skin_entry(spec);
    // The reference at 24 (21 + 3 is aligned already), poses at 28, 56, 84, records at 112.
    ASSERT_EQ(bytes.size(), 112u + 36);
    auto skin = CharacterSkin::parse(bytes, SKELETONS);
    ASSERT_TRUE(skin.has_value()) << skin.error().message();
    EXPECT_EQ(skin->part_refs, (std::vector<std::optional<std::uint32_t>>{0x0500000A}));
    ASSERT_EQ(skin->bone_poses.size(), 3u);
    EXPECT_EQ(skin->bone_poses[2][0], 7.0f);
    EXPECT_EQ(skin->records[0].words[1], 4u);
}

TEST(CharacterSkins, ReadAttachPointsInTheirRecordOrder) {
    test::SkinSpec spec;
    spec.skeleton = 1;
    spec.bone_map = {0x7F, 0x80, 0x81};
    spec.records.resize(2);
    std::vector<std::uint8_t> bytes = test::skin_entry(spec);
    // The two records end the entry; write their nine words by hand.
    test::LeWriter w;
    // An attach point reads a record's 36 bytes with other types: rotation in words 0 to 3, kind
    // in 4, bone in 5, offset in 6 to 8. In a parsed record, kind and bone therefore sit in values
    // typed as floats, and attach_points has to take their bits, not convert them.
    w.f32(0.25f).f32(-0.5f).f32(0.125f).f32(0.75f).u32(3).i32(2).f32(1.5f).f32(-2).f32(0.0625f);
    w.f32(0).f32(0).f32(0).f32(1).u32(0x80000001u).i32(-1).f32(0).f32(0).f32(-0.0f);
    ASSERT_EQ(w.size(), 72u);
    std::copy(w.bytes.begin(), w.bytes.end(), bytes.end() - 72);
    const auto skin = CharacterSkin::parse(bytes, SKELETONS);
    ASSERT_TRUE(skin.has_value()) << skin.error().message();
    const std::vector<AttachPoint> points = attach_points(*skin);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0], (AttachPoint{.rotation = {0.25f, -0.5f, 0.125f, 0.75f}, .kind = 3, .bone = 2,
                                      .offset = {1.5f, -2, 0.0625f}}));
    EXPECT_EQ(points[1].kind, 0x80000001u);
    // As a float, the bit pattern 0xFFFFFFFF is a NaN, so only a bitwise reading gives -1.
    EXPECT_EQ(points[1].bone, -1);
    // Compared by bits because -0.0f == 0.0f holds, which would hide a lost sign.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(points[1].offset.z), 0x80000000u);
}

TEST(CharacterSkins, ReportFailures) {
    test::SkinSpec spec;
    spec.skeleton = 1;
    spec.bone_map = {1, 2, 3};
    spec.part_bones = {{5, 1}};
    const auto good = test::skin_entry(spec);
    auto unknown = good;
    unknown[20] = 9;
    struct Row { const char* name; std::vector<std::uint8_t> bytes; std::map<std::uint8_t, std::uint8_t> skeletons; std::string message; };
    // The good entry has its bone map at 21 to 23, one part byte at 24, padding, and the value at
    // 28 to 31. Cutting it to 23 bytes loses the last map byte, to 24 the part byte, and to 30
    // half of the value. An unknown skeleton has no bone count, so parse cannot go on to the map.
    const Row rows[] = {
        {"16 bytes", std::vector<std::uint8_t>(16), SKELETONS, "read out of bounds for u8 at 0x10 (+0x1) in a 0x10-byte buffer"},
        {"17 bytes", std::vector<std::uint8_t>(17), SKELETONS, "read out of bounds for u8 at 0x11 (+0x1) in a 0x11-byte buffer"},
        {"20 bytes", std::vector<std::uint8_t>(20), SKELETONS, "read out of bounds for u8 at 0x14 (+0x1) in a 0x14-byte buffer"},
        {"unknown skeleton", unknown, SKELETONS, "skin uses skeleton 9, which is not loaded"},
        {"no skeletons", good, {}, "skin uses skeleton 1, which is not loaded"},
        {"short bone map", std::vector<std::uint8_t>(good.begin(), good.begin() + 23), SKELETONS,
         "read out of bounds for skin bones at 0x15 (+0x3) in a 0x17-byte buffer"},
        {"short part bones", std::vector<std::uint8_t>(good.begin(), good.begin() + 24), SKELETONS,
         "read out of bounds for skin part bones at 0x18 (+0x1) in a 0x18-byte buffer"},
        {"short part reference", std::vector<std::uint8_t>(good.begin(), good.begin() + 30), SKELETONS,
         "read out of bounds for u32 at 0x1c (+0x4) in a 0x1e-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto got = CharacterSkin::parse(row.bytes, row.skeletons);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
}

TEST(CharacterSkins, LayOutSectionsFromTheEntryStart) {
    // Zero bones: part bones start at 21.
    {
        test::SkinSpec spec;
        spec.skeleton = 2;
        spec.part_bones = {{9, 0x02000001}};
        const auto bytes = test::skin_entry(spec);
        EXPECT_EQ(bytes[21], 9);
        // A bone count of 0 makes the map empty; the part byte follows at 21 and its id, after
        // padding, at 24.
        const auto skin = CharacterSkin::parse(bytes, {{2, 0}});
        ASSERT_TRUE(skin.has_value()) << skin.error().message();
        EXPECT_TRUE(skin->bone_map.empty());
        EXPECT_EQ(skin->part_bones, (std::vector<std::pair<std::uint8_t, std::optional<std::uint32_t>>>{{9, 0x02000001}}));
    }
    // Three part bones on five bones: bytes 26 to 28, padding to 32, ids at 32, 36 and 40.
    {
        test::SkinSpec spec;
        spec.skeleton = 2;
        spec.bone_map = {1, 2, 3, 4, 5};
        spec.part_bones = {{7, 0x0200000A}, {8, 0xFFFFFFFF}, {9, 0x0200000C}};
        const auto bytes = test::skin_entry(spec);
        // Here 21 + 5 + 3 = 29 is rounded up to 32.
        EXPECT_EQ(bytes[26], 7);
        EXPECT_EQ(bytes[28], 9);
        EXPECT_EQ(bytes[32], 0x0A);
        EXPECT_EQ(bytes[40], 0x0C);
        const auto skin = CharacterSkin::parse(bytes, {{2, 5}});
        ASSERT_TRUE(skin.has_value()) << skin.error().message();
        ASSERT_EQ(skin->part_bones.size(), 3u);
        EXPECT_EQ(skin->part_bones[0].second, std::optional<std::uint32_t>(0x0200000A));
        EXPECT_FALSE(skin->part_bones[1].second.has_value());
        EXPECT_EQ(skin->part_bones[2].second, std::optional<std::uint32_t>(0x0200000C));
    }
    // No slots and no part bones: the one record starts unaligned at 21 + 2.
    {
        test::SkinSpec spec;
        spec.skeleton = 2;
        spec.bone_map = {1, 2};
        spec.records = {{{0x11, 0x22}, {}}};
        const auto bytes = test::skin_entry(spec);
        // Padding belongs to the part bones and part references. Without either, records follow
        // the bone map directly, so their words and floats must be readable from an odd offset.
        ASSERT_EQ(bytes.size(), 23u + 36);
        EXPECT_EQ(bytes[23], 0x11);
        const auto skin = CharacterSkin::parse(bytes, {{2, 2}});
        ASSERT_TRUE(skin.has_value()) << skin.error().message();
        ASSERT_EQ(skin->records.size(), 1u);
        EXPECT_EQ(skin->records[0].words, (std::array<std::uint32_t, 2>{0x11, 0x22}));
    }
}

}  // namespace
}  // namespace gw
