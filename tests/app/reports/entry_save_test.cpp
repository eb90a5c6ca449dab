// The entry save: its value lists (byte order, the position after each read,
// the truncated file's text with the position left at the failing read), the
// whole file against the layout written out by hand, its refusals, and the
// record a level change's carried state gives.
#include "app/reports/entry_save.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "game/objects/level_carry.hpp"
#include "support/app/replay_kit.hpp"
#include "support/le_writer.hpp"

namespace gw::app {
namespace entry_save_test {

// Checks reading and writing of entry.sav from single lists up to whole files. The list readers
// share an EntrySaveReader, whose position moves on with each value read, so consecutive calls
// continue where the last one stopped. The file tests start from one full record, change a field
// or some bytes, and compare the outcome of encode_entry_save and read_entry_save with a
// hand-built file, a record or an error text. These seven bytes are a multiple of neither two nor
// four, which leaves a remainder for the truncation cases.
const std::vector<std::uint8_t> BYTES{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

TEST(EntrySaveLists, ReadValuesLeastSignificantByteFirst) {
    EntrySaveReader r{BYTES, 0};
    EXPECT_EQ(read_u32_list(r, 1), std::vector<std::uint32_t>{0x04030201u});
    EXPECT_EQ(r.position, 4u);
    EXPECT_EQ(read_u16_list(r, 1), std::vector<std::uint16_t>{0x0605});
    EXPECT_EQ(r.position, 6u);
    // Reads need no alignment: from offset 1 the first pair is 02 03, which gives 0x0302.
    r.position = 1;
    const auto three = read_u16_list(r, 3);
    EXPECT_EQ(three, (std::vector<std::uint16_t>{0x0302, 0x0504, 0x0706}));
    // The capacity is checked as well as the content: three values sit in room for four, so
    // reserving exactly the count would fail here.
    EXPECT_EQ(three->capacity(), 4u);
    EXPECT_EQ(r.position, 7u);
}

// The position is not rolled back to the start of the list. Four 16-bit values from 0 read three,
// reach 6 and stop there with one byte left. The largest possible count must fail the same way, so
// memory cannot be reserved from the count before the data is read.
TEST(EntrySaveLists, RunningOutFailsAndKeepsThePositionAtTheFailingRead) {
    struct Row {
        std::uint64_t position, count;
        bool wide;
        std::uint64_t position_after;
    };
    const Row rows[] = {
        {4, 1, true, 4},   // three bytes left
        {0, 2, true, 4},   // the second value does not fit
        {6, 1, false, 6},  // one byte left
        {0, 4, false, 6},
        {7, 1, false, 7},  // at the end
        {0, std::numeric_limits<std::uint64_t>::max(), true, 4},  // a huge count stops at the data's end
        {100, 1, true, 100},  // a position past the end
    };
    for (const Row& row : rows) {
        EntrySaveReader r{BYTES, row.position};
        const std::string error = row.wide ? read_u32_list(r, row.count).error().message()
                                           : read_u16_list(r, row.count).error().message();
        EXPECT_EQ(error, "entry.sav is truncated");
        EXPECT_EQ(r.position, row.position_after) << row.position << " " << row.count;
    }
}

TEST(EntrySaveLists, CountZeroReadsNothing) {
    // The position lies past the end of empty data, yet a count of zero succeeds because no value
    // is read.
    EntrySaveReader r{{}, 5};
    const auto none = read_u32_list(r, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(none->capacity(), 0u);
    EXPECT_EQ(read_u16_list(r, 0), std::vector<std::uint16_t>{});
    EXPECT_EQ(r.position, 5u);
}

TEST(EntrySaveFile, TheWriterFollowsTheLayoutAndTheReaderGivesTheFieldsBack) {
    const EntrySave full = test::full_entry_save();
    const std::vector<std::uint8_t> bytes = encode_entry_save(full);
    // The 4 is the version and the 1 the presence byte of the first group.
    EXPECT_EQ(bytes, (test::EntrySaveFile{full, 4, 1}.bytes()));
    EXPECT_EQ(read_entry_save(bytes), full);

    // Absent groups are one zero byte each.
    EntrySave bare = full;
    bare.block_a.reset();
    bare.block_b.reset();
    bare.block_c.reset();
    // The three groups take 40, 72 and 24 bytes, 136 together. Their presence bytes stay in the
    // file and are not subtracted.
    EXPECT_EQ(encode_entry_save(bare).size(), bytes.size() - (6 * 4 + 4 + 3 * 4) - (12 * 4 + 4 + 10 * 2) - 4 * 6);
    EXPECT_EQ(read_entry_save(encode_entry_save(bare)), bare);

    // A version-1 file ends after the first group; the same bytes labelled
    // version 4 run out.
    test::EntrySaveFile v1{full, 1, 1};
    EntrySave want = full;
    want.block_b.reset();
    want.block_c.reset();
    // What a version-1 file does not hold reads back as absent groups and a zero word.
    want.last_word = 0;
    EXPECT_EQ(read_entry_save(v1.bytes()), want);
    std::vector<std::uint8_t> relabelled = v1.bytes();
    // The version follows the four magic bytes with its low byte first, so this one byte changes 1
    // into 4.
    relabelled[4] = 4;
    EXPECT_EQ(read_entry_save(relabelled).error().message(), "entry.sav is truncated");

    // A presence byte of 2 leaves the group absent and reading goes on.
    test::EntrySaveFile two{full, 4, 2};
    // Only the first group is expected to be missing. The later ones still read back in full,
    // which shows that no bytes of the absent group were consumed.
    EntrySave no_a = full;
    no_a.block_a.reset();
    EXPECT_EQ(read_entry_save(two.bytes()), no_a);
}

TEST(EntrySaveFile, DamagedFilesAreRefusedWithTheirTexts) {
    const EntrySave full = test::full_entry_save();
    const std::vector<std::uint8_t> good = encode_entry_save(full);
    // Sets the count and the number of bytes behind it independently, so the limit on the count
    // and the end of the data can be tested apart.
    const auto with_count = [](std::uint32_t n, std::uint64_t present) {
        // Before the first list: magic, version, pair and flag byte.
        test::LeWriter w;
        w.text("GWES").u16(4).f32(1).f32(2).u8(0).u32(n).zeros(static_cast<std::size_t>(present));
        return w.bytes;
    };
    // Works on a copy of the good file and changes only the two version bytes, so the version
    // alone causes the refusal.
    const auto versioned = [&good](std::uint16_t v) {
        std::vector<std::uint8_t> b = good;
        b[4] = static_cast<std::uint8_t>(v);
        b[5] = static_cast<std::uint8_t>(v >> 8);
        return b;
    };
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // The first fourteen bytes hold the magic (4), the version (2) and the pair (8), so the cut
    // falls just before the flag byte. The count of 65,537 has all its bytes present and is
    // refused for its size; 65,536 is allowed but one byte short, so it counts as truncated.
    const std::vector<Row> rows = {
        {"three bytes", {'G', 'W', 'E'}, "entry.sav is truncated"},
        {"another magic", {'G', 'W', 'E', 'Z'}, "not an entry.sav"},
        {"no version", {'G', 'W', 'E', 'S', 4}, "entry.sav is truncated"},
        {"version 2", versioned(2), "entry.sav version 2 (this build reads 1..=4)"},
        {"version 0", versioned(0), "entry.sav version 0 (this build reads 1..=4)"},
        {"no flag byte", std::vector<std::uint8_t>(good.begin(), good.begin() + 14), "entry.sav is truncated"},
        {"a count of 65,537", with_count(65537, 2 * 65537), "entry.sav length out of range"},
        {"a count the bytes cannot hold", with_count(65536, 2 * 65536 - 1), "entry.sav is truncated"},
        {"the last byte gone", std::vector<std::uint8_t>(good.begin(), good.end() - 1), "entry.sav is truncated"},
        {"a table of 255", encode_entry_save(test::full_entry_save(255)), "entry.sav table holds 255 entries, 256 expected"},
        {"a table of 257", encode_entry_save(test::full_entry_save(257)), "entry.sav table holds 257 entries, 256 expected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::expected<EntrySave, Error> r = read_entry_save(row.bytes);
        // Stops the test if a file is accepted, because error() must not be called on a result
        // that holds a value.
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), row.message);
    }
    // 65,536 is the most a list may hold.
    EntrySave widest = full;
    widest.rounds_a.assign(65536, 7);
    EXPECT_EQ(read_entry_save(encode_entry_save(widest)), widest);
}

TEST(EntrySaveFile, TheCarriedStateOfALevelChangeIsTheEntrySave) {
    objects::LevelCarry carry;
    carry.rounds = {10, 20};
    carry.clips = {3};
    // Any nonzero entry counts as held, so 2 becomes true just like 1.
    carry.held = {1, 0, 2};
    carry.inventory_bytes = {0, 5};
    // Both tables need exactly 256 entries, or the read at the end of this test would refuse the
    // file.
    carry.channel_values.assign(256, 1);
    carry.channel_sources.assign(256, 9);
    // Each 64-bit value becomes two words, low half first: 0x100000002 gives 2 and 1, 3 gives 3
    // and 0, and the last gives 0 and 0xFFFFFFFF.
    carry.extras = objects::CarryExtras{{7, 8}, {0x100000002ull, 3, 0xFFFFFFFF00000000ull}};
    carry.health = 80.0f;
    carry.armour = 12.5f;
    carry.word = 0x55;
    carry.status = 4;
    const EntrySave s = entry_save_of(carry);
    EXPECT_EQ(s.pair, (std::array<float, 2>{80.0f, 12.5f}));
    EXPECT_EQ(s.flag_byte, 4);
    EXPECT_EQ(s.rounds_a, carry.rounds);
    EXPECT_EQ(s.rounds_b, carry.clips);
    EXPECT_EQ(s.held_a, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(s.held_b, (std::vector<bool>{false, true}));
    EXPECT_EQ(s.table_bytes, carry.channel_values);
    EXPECT_EQ(s.table_words, carry.channel_sources);
    ASSERT_TRUE(s.block_a);
    EXPECT_EQ(s.block_a->words, (std::array<std::uint32_t, 6>{2, 1, 3, 0, 0, 0xFFFFFFFF}));
    EXPECT_EQ(s.block_a->list, (std::vector<std::uint32_t>{7, 8}));
    EXPECT_EQ(s.last_word, 0x55u);
    // The converted record must also survive a write and a read, so it has to meet the reader's
    // limits on tables and lists.
    EXPECT_EQ(read_entry_save(encode_entry_save(s)), s);
}

}  // namespace entry_save_test
}  // namespace gw::app
