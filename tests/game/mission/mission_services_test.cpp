// The start record's hand-over and fingerprint, the sound table installer and
// the drive-level hand-over record.
#include <bit>
#include <cstring>

#include <gtest/gtest.h>

#include "game/objects/drones.hpp"
#include "game/mission/drive_handover.hpp"
#include "game/mission/installers.hpp"
#include "game/mission/start_fingerprint.hpp"

namespace gw::script {
namespace {

// Eight consecutive byte values make a group recognisable, and a byte that lands in the wrong
// place shows up.
Group8 group(std::uint8_t base) {
    Group8 g{};
    for (std::size_t k = 0; k < 8; ++k) g[k] = static_cast<std::uint8_t>(base + k);
    return g;
}

// The carried groups start at 0x10, 0x20, 0x30 and 0x40, and the record's own at 0xB0, 0xB8, 0xC0
// and 0xC8. No two share a byte, so the source of each result is certain. The lead is never
// overwritten.
TEST(ApplyCarriedStart, CopiesTheGroupsWithTheTwoLevelExceptions) {
    CarriedStart carried;
    for (std::size_t k = 0; k < 4; ++k) carried.groups[k] = group(static_cast<std::uint8_t>(0x10 * (k + 1)));
    StartRecord before;
    before.lead = group(0xA0);
    for (std::size_t k = 0; k < 4; ++k) before.groups[k] = group(static_cast<std::uint8_t>(0xB0 + 8 * k));
    // Starts out non-zero so that the reset to 0 can be seen.
    before.word = 0x12345678;

    // The group expected in s0 on level 0x700000B: the float -1 in the first four bytes, 255 in
    // the fifth and zeros after that. It replaces the carried group.
    Group8 minus_one_255{};
    const std::uint32_t m1 = std::bit_cast<std::uint32_t>(-1.0f);
    std::memcpy(minus_one_255.data(), &m1, 4);
    minus_one_255[4] = 255;

    struct Row {
        std::uint32_t level;
        Group8 s0, s1;
    };
    const Row rows[] = {
        {0x7000001, carried.groups[0], carried.groups[1]},
        {0x700000A, carried.groups[0], before.groups[1]},  // the loader's s1 stays
        {0x700000B, minus_one_255, carried.groups[1]},
        {0x9000001, carried.groups[0], carried.groups[1]},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level);
        // Each level starts from an untouched copy, or the groups copied for an earlier row would
        // hide a missing copy.
        StartRecord s = before;
        apply_carried_start(s, carried, row.level);
        EXPECT_EQ(s.lead, before.lead);
        EXPECT_EQ(s.groups[0], row.s0);
        EXPECT_EQ(s.groups[1], row.s1);
        EXPECT_EQ(s.groups[2], carried.groups[2]);
        EXPECT_EQ(s.groups[3], carried.groups[3]);
        EXPECT_EQ(s.word, 0u);
    }
}

TEST(InstallSoundTables, ReplacesBothTables) {
    objects::Drones drones;
    // The old tables differ in length and content from the new ones, so appending or merging would
    // fail the checks.
    drones.sound_pairs = {{1, 2}, {3, 4}};
    drones.sound_values = {9.0f};
    std::vector<std::pair<std::int32_t, std::uint32_t>> pairs = {{-5, 77}};
    // Has to be taken before the move. Moving a vector hands over its buffer, so the same address
    // afterwards proves that no copy was made.
    const auto* storage = pairs.data();
    install_sound_tables(drones, std::move(pairs), {0.5f, 0.25f});
    ASSERT_EQ(drones.sound_pairs.size(), 1u);
    EXPECT_EQ(drones.sound_pairs.data(), storage);  // taken over, not copied
    EXPECT_EQ(drones.sound_pairs[0], (std::pair<std::int32_t, std::uint32_t>{-5, 77}));
    EXPECT_EQ(drones.sound_values, (std::vector<float>{0.5f, 0.25f}));
}

TEST(StartFingerprint, MatchesTheIndependentComputation) {
    // Values from a separate transcription of the hash in another language.
    const StartEntry one[] = {{0x11223344, -1, 2, -3, 0x7FFFFFFF, 0xAB, 0xCD}};
    const StartEntry two[] = {{1, 2, 3, 4, 5, 6, 7}, {0xFFFFFFFF, INT32_MIN, 0, 1, -1, 0, 255}};
    // One field of -1 among zeros isolates sign extension, so a wrong widening shows up without
    // other differences.
    const StartEntry minus_one[] = {{0, -1, 0, 0, 0, 0, 0}};
    struct Row {
        // The spans point into the arrays above, which therefore have to outlive the rows.
        std::span<const StartEntry> entries;
        StartTag tag;
        std::uint64_t hash;
    };
    const Row rows[] = {
        {{}, {1, 0}, 0xb1de264300db1657},
        {{}, {1, 99}, 0xb1de264300db1657},  // form 1's contents are not hashed
        {{}, {0, 5}, 0xb1dea64300dbefd7},
        {{}, {2, 0xDEADBEEF}, 0x6f3102f1048f1f0e},
        {one, {0, 0}, 0x8d3bc1f3a27489d5},
        {two, {2, 77}, 0x3b9c85a081e8561a},
        // -1 feeds 0xFFFFFFFFFFFFFFFF; zero-extended it would give 0x487911520345159a.
        {minus_one, {0, 0}, 0xef3a69de33a2d454},
    };
    for (const Row& row : rows) EXPECT_EQ(start_fingerprint(row.entries, row.tag), row.hash) << row.tag.form;
}

// The low byte of the level picks the map, which is why 0x7000101 also gets paris_mis01. A number
// without an entry, such as 0 or 9, falls back to paris_map.
TEST(DriveHandover, BuildsTheRecordForEachDrivingLevel) {
    struct Row {
        std::uint32_t level;
        const char* map;
    };
    const Row rows[] = {
        {0x9000001, "paris_mis01"},    {0x9000002, "uw_mis11"},    {0x9000003, "junglea_mis13a"},
        {0x9000004, "jungleb_mis13b"}, {0x9000005, "snow1a_mis3"}, {0x9000006, "snow2a_mis4"},
        {0x9000007, "junglec_mis13c"}, {0x9000008, "snow2a_race"}, {0x9000009, "paris_map"},
        {0x9000000, "paris_map"},      {0x7000101, "paris_mis01"},
    };
    std::array<std::uint8_t, 96> placement{};
    // The cast wraps at 256, so index 86 holds 2. The 96 bytes still all differ, which exposes any
    // shifted or shortened copy.
    for (std::size_t k = 0; k < placement.size(); ++k) placement[k] = static_cast<std::uint8_t>(k * 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.map);
        const DriveHandover d = DriveHandover::make(row.level, 3, 17, placement, 1);
        EXPECT_EQ(d.map(), row.map);
        // The longest names have 14 characters, so the name and its terminator fit in 16 bytes.
        EXPECT_EQ(d.map_name[15], '\0');
        // The whole id is compared here, not the low byte: 0x7000101 shares the map of the first
        // drive but keeps difficulty 3. For 0x9000001 the requested 3 is replaced by 1.
        const bool first = row.level == 0x9000001;
        EXPECT_EQ(d.difficulty, first ? 1u : 3u);
        EXPECT_EQ(d.difficulty_copy, d.difficulty);
        EXPECT_EQ(d.not_first_drive, first ? 0u : 1u);
        EXPECT_EQ(d.level, row.level);
        EXPECT_EQ(d.level_number, row.level & 0xFF);
        EXPECT_EQ(d.extra, 17u);
        EXPECT_EQ(d.placement, placement);
        EXPECT_EQ(d.flag_times_4, 4u);
        EXPECT_EQ(d.flag_inverted, 0u);
        EXPECT_EQ(d.one_a, 1u);
        EXPECT_EQ(d.one_b, 1u);
        EXPECT_EQ(d.two, 2u);
        EXPECT_EQ(d.ready, 1);
    }
    const DriveHandover zero_flag = DriveHandover::make(0x9000002, 2, 0, placement, 0);
    EXPECT_EQ(zero_flag.flag_times_4, 0u);
    EXPECT_EQ(zero_flag.flag_inverted, 1u);
    // 255 * 4 = 1020 = 0x3FC, so the product has to be formed wider than a byte.
    EXPECT_EQ(DriveHandover::make(0x9000002, 2, 0, placement, 0xFF).flag_times_4, 0x3FCu);
}

}  // namespace
}  // namespace gw::script
