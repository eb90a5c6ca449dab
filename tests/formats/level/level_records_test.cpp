/*
 * Checks the level table readers and the skeleton parser against payloads from the support
 * writers, and transform_point on its own. The tables end in different ways, and the tests fix
 * each rule: placements run to the last byte without a leading count, lights trust a count only as
 * far as records are present, and point sets stop at the first record of another type. Failures
 * are compared by exact text, offsets included, so changing the order in which fields are read can
 * break a test even when good data still loads.
 */
#include "formats/level/level.hpp"

#include <bit>

#include <gtest/gtest.h>

#include "formats/model/skeleton.hpp"
#include "support/expect.hpp"
#include "support/level/level_records.hpp"

namespace gw {
namespace {

using test::LeWriter;

TEST(Placements, ReadsEveryFieldAndFollowsTheParameterCounts) {
    test::PlacementSpec a;
    a.entity_index = 7;
    a.id16 = 0x1234;
    a.entity_id = 0x0500002A;
    a.kind_word = 0x8034;
    a.position = {1, 2, 3};
    a.angles = {0.5f, 1.5f, -0.25f};
    a.orientation = {0, 0.5f, 0, 0.75f};
    a.scale = {2, 3, 4};
    a.key_path_word = 0xAABBCCDD;
    a.key_path_index = 17;
    a.params = {{5, 100}, {9, 0xFFFF0001}, {5, 200}};
    test::PlacementSpec b;  // no parameters: 76 bytes
    b.kind_word = 0x1A;
    const auto bytes = test::placements_payload({a, b});
    // The payload is just the records, 76 bytes each plus 8 per parameter, so the three parameters
    // of the first add 24. The second record is found only if the first one's count is followed.
    ASSERT_EQ(bytes.size(), 76u + 24 + 76);

    auto got = read_placements(bytes);
    ASSERT_TRUE(got.has_value()) << got.error().message();
    ASSERT_EQ(got->size(), 2u);
    const Placement& p = (*got)[0];
    EXPECT_EQ(p.entity_index, 7);
    EXPECT_EQ(p.id16, 0x1234);
    EXPECT_EQ(p.entity_id, 0x0500002A);
    // kind() drops the high byte of the stored word, 0x8034 giving 0x34, while kind_word keeps the
    // whole value.
    EXPECT_EQ(p.kind(), 0x34);
    EXPECT_EQ(p.kind_word, 0x8034u);
    EXPECT_EQ(p.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(p.angles, (Vec3{0.5f, 1.5f, -0.25f}));
    EXPECT_EQ(placement_orientation(p), (Quat{0, 0.5f, 0, 0.75f}));
    EXPECT_EQ(placement_scale(p), (Vec3{2, 3, 4}));
    EXPECT_EQ(p.key_path_word, 0xAABBCCDDu);
    EXPECT_EQ(p.key_path_index, 17u);
    EXPECT_EQ(p.params.size(), 3u);
    EXPECT_EQ(p.param(5), 100u);  // the first of a repeated tag counts
    EXPECT_EQ(p.param(9), 0xFFFF0001u);
    // A missing tag reads as 0, the same as a stored 0. Callers that must tell them apart need
    // find_param.
    EXPECT_EQ(p.param(6), 0u);
    EXPECT_FALSE(p.find_param(6).has_value());
    EXPECT_TRUE((*got)[1].params.empty());
    EXPECT_EQ((*got)[1].entity_id, -1);

    // With no leading count, an empty payload is a valid table of no placements.
    EXPECT_TRUE(read_placements({}).value().empty());
}

TEST(Placements, AcceptsAtMost1024Parameters) {
    test::PlacementSpec full;
    for (std::uint32_t i = 0; i < 1024; ++i) full.params.push_back({i, i});
    auto ok = read_placements(test::placements_payload({full}));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->front().params.size(), 1024u);

    test::PlacementSpec over;
    // The record claims 1025 parameters but carries none. Getting the count message and not an
    // out-of-bounds one shows that the limit is tested before any pair is read.
    over.count_override = 1025;
    auto first = read_placements(test::placements_payload({over}));
    ASSERT_FALSE(first.has_value());
    EXPECT_EQ(first.error().message(), "placement at 0x0: 1025 parameters");
    // The offset names the record, not the count word.
    auto second = read_placements(test::placements_payload({test::PlacementSpec{}, over}));
    EXPECT_EQ(test::error_of(second), "placement at 0x4c: 1025 parameters");
}

TEST(Placements, ReportsTheFirstMissingWord) {
    test::PlacementSpec p;
    p.params = {{1, 2}, {3, 4}};
    auto bytes = test::placements_payload({p});
    struct Row { const char* name; std::size_t keep; std::string message; };
    // The full record is 92 bytes: the count at 0x48, then pairs at 0x4c and 0x54. Keeping 90
    // bytes cuts the last value at 0x58, keeping 84 removes the second pair from its tag on, and
    // keeping 74 leaves half of the count.
    const Row rows[] = {
        {"inside the last pair", bytes.size() - 2,
         "read out of bounds for u32 at 0x58 (+0x4) in a 0x5a-byte buffer"},
        {"a whole pair missing", bytes.size() - 8,
         "read out of bounds for u32 at 0x54 (+0x4) in a 0x54-byte buffer"},
        {"no count word", 74, "read out of bounds for u32 at 0x48 (+0x4) in a 0x4a-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto got = read_placements(Bytes(bytes.data(), row.keep));
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
}

TEST(TransformPoint, AppliesRowsInSinglePrecisionOrder) {
    const Mat4 m{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}}};
    // Points are row vectors, so the translation sits in the fourth row.
    EXPECT_EQ(transform_point(m, {0, 0, 0}), (Vec3{1, 2, 3}));
    // ((a·x + b·y) + c·z) + t with a rounding after every step: 1 + 2^-24 + 2^-24
    // is 1 in single precision, whatever a wider or fused evaluation would give.
    const float tiny = std::bit_cast<float>(0x33800000u);  // 2^-24
    // Column 0 makes x the sum 1 + 2^-24 + 2^-24. Each single-precision addition is a tie that
    // rounds to even, back to 1, whereas the exact sum 1 + 2^-23 is the next float above 1.
    const Mat4 n{{{1, 0, 0, 0}, {tiny, 0, 0, 0}, {tiny, 0, 0, 0}, {0, 0, 0, 1}}};
    EXPECT_EQ(transform_point(n, {1, 1, 1}).x, 1.0f);
    const Mat4 rot{{{0, 1, 0, 9}, {-1, 0, 0, 9}, {0, 0, 1, 9}, {10, 20, 30, 9}}};  // the fourth column is never read
    // x = 2 x -1 + 10 = 8, y = 1 + 20 = 21, z = 3 + 30 = 33; a 9 from the fourth column would show
    // up in these sums.
    EXPECT_EQ(transform_point(rot, {1, 2, 3}), (Vec3{8, 21, 33}));
}

TEST(RecordTables, ReadMapSoundsLightsReferencesAndPortals) {
    // Fifty sounds is the largest table accepted. The last slot is the one filled in, so a reader
    // that stops early fails too.
    std::vector<test::MapSoundSpec> sounds(50);
    sounds[49].sound = 0x1234;
    sounds[49].values = {1, 2, 3, 4, 5, 6};
    auto read = read_map_sounds(test::map_sounds_payload(sounds));
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->size(), 50u);
    EXPECT_EQ(read->back().sound, 0x1234u);
    EXPECT_EQ(read->back().values, (std::array<float, 6>{1, 2, 3, 4, 5, 6}));
    sounds.emplace_back();
    EXPECT_EQ(test::error_of(read_map_sounds(test::map_sounds_payload(sounds))), "51 map sounds (the game holds 50)");

    auto lights = read_lights(test::lights_payload({{{1, 2, 3}, 4.0f, {0.5f, 1, 0}}}));
    ASSERT_TRUE(lights.has_value());
    // The 4.0 given to the writer comes back halved as the radius.
    EXPECT_EQ(lights->at(0).radius, 2.0f);
    EXPECT_EQ(lights->at(0).position, (Vec3{1, 2, 3}));
    EXPECT_EQ(lights->at(0).colour, (Vec3{0.5f, 1, 0}));
    // A damaged count fails at the first missing record instead of reserving for it.
    EXPECT_EQ(test::error_of(read_lights(test::lights_payload({}, 0xFFFFFFFF))),
              "read out of bounds for u32 at 0x4 (+0x4) in a 0x4-byte buffer");

    auto refs = test::entity_refs_payload({-1});
    refs.insert(refs.end(), {5, 0, 0, 0});  // 12 bytes: the last four are ignored
    EXPECT_EQ(read_entity_refs(refs).value(), (std::vector<std::int32_t>{-1}));

    test::PortalSpec portal;
    portal.corners = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    portal.cel_a = 3;
    // A value above 0x7FFF must come back unchanged, so the field has to stay unsigned.
    portal.cel_b = 0xFFFE;
    portal.aux = 9;
    auto portals = read_portals(test::portals_payload({portal}));
    ASSERT_TRUE(portals.has_value());
    EXPECT_EQ(portals->at(0).corners[2], (Vec3{1, 1, 0}));
    EXPECT_EQ(portals->at(0).cel_a, 3);
    EXPECT_EQ(portals->at(0).cel_b, 0xFFFE);
    EXPECT_EQ(portals->at(0).aux, 9);
    EXPECT_TRUE(read_portals(test::portals_payload({})).value().empty());
}

TEST(RecordTables, ReadsPointSetsUntilARecordOfAnotherType) {
    test::PointSetSpec first;
    // The low byte, 4, is the record type that the reader looks for, and the 16 bits above it are
    // kept as type_bits.
    first.type_word = 0x00ABCD04;
    first.word1 = 11;
    first.link1 = 0xFFFFFFFF;
    first.link2 = 12;
    first.short1 = 13;
    first.short2 = 14;
    first.values[9] = 2.5f;
    first.points = {{{2.0f, 4.0f, -6.0f}, 77, 1.5f}};
    test::PointSetSpec stray;
    stray.type_word = 5;
    // The third record is valid but lies behind one of type 5. Reading must end at the stray
    // without an error, leaving one set and not two.
    const auto bytes = test::point_sets_payload({first, stray, first});
    auto sets = read_point_sets(bytes);
    ASSERT_TRUE(sets.has_value());
    ASSERT_EQ(sets->size(), 1u);
    const PointSet& s = sets->front();
    EXPECT_EQ(s.type_bits, 0xABCD);
    EXPECT_EQ(s.word1, 11u);
    // A link word of 0xFFFFFFFF is turned into 0, while other values such as 12 pass through.
    EXPECT_EQ(s.link1, 0u);
    EXPECT_EQ(s.link2, 12u);
    EXPECT_EQ(s.short1, 13);
    EXPECT_EQ(s.short2, 14);
    EXPECT_EQ(s.values[9], 2.5f);
    ASSERT_EQ(s.points.size(), 1u);
    // Coordinates are halved on reading, 2, 4, -6 becoming 1, 2, -3. The point's word and value
    // are not scaled.
    EXPECT_EQ(s.points[0].x, 1.0f);
    EXPECT_EQ(s.points[0].y, 2.0f);
    EXPECT_EQ(s.points[0].z, -3.0f);
    EXPECT_EQ(s.points[0].word, 77u);
    EXPECT_EQ(s.points[0].value, 1.5f);

    EXPECT_TRUE(read_point_sets(test::point_sets_payload({})).value().empty());
    auto short_points = test::point_sets_payload({first});
    // The payload is 88 bytes, so dropping one leaves three of the four bytes of the last word at
    // 0x54.
    short_points.resize(short_points.size() - 1);
    EXPECT_EQ(test::error_of(read_point_sets(short_points)),
              "read out of bounds for u32 at 0x54 (+0x4) in a 0x57-byte buffer");
}

TEST(Skeletons, ReadBonePointsBeforeTheHeaderWords) {
    auto bytes = test::skeleton_entry({0x3307, {{1, 2, 3}, {4, 5, 6}}, 10, 20, 30});
    auto s = Skeleton::parse(bytes);
    ASSERT_TRUE(s.has_value());
    // The id is little-endian, so 0x3307 is stored as 07 33 and its first byte is 7.
    EXPECT_EQ(s->id_byte(), 7);  // the first byte, whatever the second holds
    EXPECT_EQ(s->id, 0x3307);
    EXPECT_EQ(s->bone_count, 2);
    EXPECT_EQ(s->points[1], (Vec3{4, 5, 6}));
    EXPECT_EQ(s->word1, 10u);
    EXPECT_EQ(s->word3, 30u);

    struct Row { const char* name; std::vector<std::uint8_t> bytes; std::string message; };
    auto with_bones = bytes;
    with_bones.resize(20);  // header words present, first point short
    // The bone count is the byte at 2, the header words are at 4, 8 and 12, and the points start
    // at 16. Points are read first: three bytes that claim two bones fail at 0x10, and only
    // without bones does the failure move to the word at 0x4. Twenty bytes hold just the first
    // point's x, so y fails at 0x14.
    const Row rows[] = {
        {"two bytes", {1, 0}, "read out of bounds for u8 at 0x2 (+0x1) in a 0x2-byte buffer"},
        {"three bytes, no bones", {1, 0, 0}, "read out of bounds for u32 at 0x4 (+0x4) in a 0x3-byte buffer"},
        {"fifteen bytes, no bones", std::vector<std::uint8_t>(15), "read out of bounds for u32 at 0xc (+0x4) in a 0xf-byte buffer"},
        {"three bytes, two bones", {1, 0, 2}, "read out of bounds for u32 at 0x10 (+0x4) in a 0x3-byte buffer"},
        {"short first point", with_bones, "read out of bounds for u32 at 0x14 (+0x4) in a 0x14-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto got = Skeleton::parse(row.bytes);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
}

}  // namespace
}  // namespace gw
