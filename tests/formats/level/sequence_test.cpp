// Sequence tables. No tool outside this project reads them; the sequence
// builder writes each entry and the tests read it back.
#include "formats/level/sequence.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/level/sequence_builder.hpp"

namespace gw {
namespace {

using Values = std::vector<std::uint16_t>;

// A record does not store how many values it has; the kind decides: four for 0, three for 3, one
// for 7, none for 9 and two for 4. A wrong count for one kind would shift the records behind it,
// which is why the kind without values is followed by another record.
TEST(SequenceTable, SizesRecordsByTheirKind) {
    const auto bytes = test::SequenceTableBuilder(0x06000042, 0x1234, true)
                           .record(0, 1, {1, 2, 3, 4})
                           .record(3, 1, {5, 6, 7})
                           .record(7, 1, {8})
                           .record(9, 0, {})
                           .record(4, 0, {9, 10})
                           .build();
    auto table = SequenceTable::parse(bytes);
    ASSERT_TRUE(table.has_value()) << table.error().message();
    EXPECT_EQ(table->id, 0x06000042u);
    EXPECT_EQ(table->value, 0x1234);
    EXPECT_TRUE(table->flag);
    ASSERT_EQ(table->records.size(), 5u);
    EXPECT_EQ(table->records[0].values, (Values{1, 2, 3, 4}));
    EXPECT_EQ(table->records[1].kind, 3);
    EXPECT_EQ(table->records[1].values, (Values{5, 6, 7}));
    EXPECT_EQ(table->records[2].values, (Values{8}));
    EXPECT_TRUE(table->records[3].values.empty());
    EXPECT_EQ(table->records[4].values, (Values{9, 10}));
}

// The low nine bits are the count and bit 15 is the flag. Bits 9 to 14 are ignored: 0x7E05 & 0x1FF
// is 5, and 0x8005 gives 5 with the flag set.
TEST(SequenceTable, CountsRecordsFromNineBitsOfTheCountWord) {
    auto five = [](bool flag, std::uint16_t unused) {
        test::SequenceTableBuilder b(1, 0, flag);
        for (int i = 0; i < 5; ++i) b.record(9, 0, {});
        return SequenceTable::parse(b.unused_count_bits(unused).build());
    };
    auto flagged = five(true, 0);  // count word 0x8005
    ASSERT_TRUE(flagged.has_value());
    EXPECT_EQ(flagged->records.size(), 5u);
    EXPECT_TRUE(flagged->flag);
    auto noisy = five(false, 0x7E00);  // count word 0x7E05
    ASSERT_TRUE(noisy.has_value());
    EXPECT_EQ(noisy->records.size(), 5u);
    EXPECT_FALSE(noisy->flag);

    // A count of zero is a valid table, and its id is still read.
    auto empty = SequenceTable::parse(test::SequenceTableBuilder(7).build());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->records.empty());
    EXPECT_EQ(empty->id, 7u);
}

TEST(SequenceTable, ReportsEachTruncation) {
    // Eight bytes of header, two single bytes that open the record and four 16-bit values make 18.
    auto one = test::SequenceTableBuilder(1).record(0, 1, {1, 2, 3, 4}).build();  // 18 bytes
    auto cut = [&](std::size_t len) { return std::vector<std::uint8_t>(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(len)); };
    struct Row {
        std::size_t len;
        std::string message;
    };
    // The cuts fall in the last header word, before each of the two opening bytes and inside the
    // last value. At 17 bytes that value starts at 16 and lacks its second byte.
    const Row rows[] = {
        {7, "read out of bounds for u16 at 0x6 (+0x2) in a 0x7-byte buffer"},
        {8, "read out of bounds for u8 at 0x8 (+0x1) in a 0x8-byte buffer"},
        {9, "read out of bounds for u8 at 0x9 (+0x1) in a 0x9-byte buffer"},
        {17, "read out of bounds for u16 at 0x10 (+0x2) in a 0x11-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.len);
        auto table = SequenceTable::parse(cut(row.len));
        ASSERT_FALSE(table.has_value());
        EXPECT_EQ(table.error().message(), row.message);
    }
}

}  // namespace
}  // namespace gw
