// Input records through their 28 wire bytes and the delta packing: the
// neutral form, what a change costs, the packing's positions, and the
// streams a peer could send that must be refused.
#include "net/input_record.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/bytes.hpp"

namespace gw::net {
namespace input_record_test {

using test::ByteVec;

ByteVec wire_bytes(const InputRecord& r) {
    ByteVec out(INPUT_RECORD_SIZE);
    r.encode(out, 0);
    return out;
}

TEST(InputRecord, EveryFieldHasItsWireBytes) {
    InputRecord r;
    r.analog = {1.0f, -2.0f, 0.5f, std::bit_cast<float>(0x7FC01234u)};
    r.buttons = {true, false, false, false, false, false, false, true};
    r.flags = {false, true, true};
    r.byte_a = 0x11;
    r.byte_b = 0x22;
    r.choice = 0x33;
    r.byte_c = 0x44;
    r.byte_d = 0x55;
    r.byte_e = 0x66;
    r.word_a = 0x7788;
    r.word_b = 0x99AA;
    const ByteVec expected{0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x3F, 0x34, 0x12,
                           0xC0, 0x7F, 0x81, 0x06, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x88, 0x77, 0xAA, 0x99};
    EXPECT_EQ(wire_bytes(r), expected);
    const std::optional<InputRecord> back = InputRecord::decode(expected, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, r);  // the NaN's payload too: records compare by bits

    // Flag bits 3..7 are not carried; 255 in the choice byte is no choice.
    ByteVec noisy = expected;
    noisy[17] = 0xFE;
    noisy[20] = 255;
    const std::optional<InputRecord> read = InputRecord::decode(noisy, 0);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->flags, (std::array<bool, 3>{false, true, true}));
    EXPECT_FALSE(read->choice);

    // A choice of 255 is sent as 255 and so comes back as none.
    InputRecord full;
    full.choice = 255;
    EXPECT_FALSE(InputRecord::decode(wire_bytes(full), 0)->choice);

    // Reads stop at the buffer's end, wherever the position is.
    EXPECT_FALSE(InputRecord::decode(ByteVec(27), 0));
    EXPECT_FALSE(InputRecord::decode(ByteVec(40), 13));
    EXPECT_TRUE(InputRecord::decode(ByteVec(40), 12));
    EXPECT_FALSE(InputRecord::decode(ByteVec(40), SIZE_MAX));
}

TEST(InputRecord, NeutralMeansTheNeutralWireBytes) {
    ByteVec neutral(INPUT_RECORD_SIZE, 0);
    neutral[20] = 255;
    EXPECT_EQ(wire_bytes(InputRecord::neutral()), neutral);
    EXPECT_TRUE(InputRecord::neutral().is_neutral());

    // -0.0 compares equal to 0 but is not the same bits: it is not neutral
    // and keeps its sign through the wire.
    InputRecord negative_zero;
    negative_zero.analog[0] = -0.0f;
    EXPECT_FALSE(negative_zero.is_neutral());
    const std::optional<InputRecord> back = InputRecord::decode(wire_bytes(negative_zero), 0);
    ASSERT_TRUE(back);
    EXPECT_TRUE(std::signbit(back->analog[0]));
    EXPECT_EQ(InputRecord::delta_size(InputRecord::neutral(), negative_zero), 5u);

    InputRecord chosen;
    chosen.choice = 0;
    EXPECT_FALSE(chosen.is_neutral());
    InputRecord flagged;
    flagged.flags[2] = true;
    EXPECT_FALSE(flagged.is_neutral());
}

TEST(InputRecord, PacksEachRecordAgainstTheSameSlotsLastOne) {
    // Neutral records cost one zero byte each and come back neutral.
    const std::vector<InputRecord> quiet(6, InputRecord::neutral());
    ByteVec packed;
    pack_inputs(0b101, quiet, packed);
    EXPECT_EQ(packed, ByteVec(6, 0));
    const auto back = unpack_inputs(0b101, 3, packed);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, quiet);

    // A choice going from none to 3 is word 5 alone: flag 0x20 and four bytes.
    InputRecord three;
    three.choice = 3;
    EXPECT_EQ(InputRecord::delta_size(InputRecord::neutral(), three), 5u);
    packed.clear();
    pack_inputs(0b1, std::vector{three}, packed);
    EXPECT_EQ(packed, (ByteVec{0x20, 0x03, 0x00, 0x00, 0x00}));

    // Three slots: the fourth record is packed against the first, not the
    // third, so repeating the first tick's row costs a byte a record.
    InputRecord a, b, c;
    a.word_a = 1;
    b.analog[2] = 2.0f;
    c.buttons[4] = true;
    const std::vector<InputRecord> rows{a, b, c, a, b, c};
    packed.clear();
    pack_inputs(0b1000'0000'0010'0001, rows, packed);
    EXPECT_EQ(packed.size(), 3 * 5 + 3u);
    EXPECT_EQ(ByteVec(packed.end() - 3, packed.end()), ByteVec(3, 0));
    const auto unpacked = unpack_inputs(0b1000'0000'0010'0001, 2, packed);
    ASSERT_TRUE(unpacked);
    EXPECT_EQ(*unpacked, rows);
}

TEST(InputRecord, RefusesStreamsThatDoNotHoldTheirRecords) {
    struct Row {
        const char* name;
        std::uint16_t mask;
        std::size_t ticks;
        ByteVec bytes;
        std::optional<std::size_t> records;
    };
    for (const Row& r : {
             Row{"no slot, whatever follows", 0, 5, {0x80, 0xFF}, 0},
             Row{"flag bit 7", 0b1, 1, {0x80}, std::nullopt},
             Row{"flag bit 7 on a later record", 0b11, 1, {0x00, 0x81, 1, 2, 3, 4}, std::nullopt},
             Row{"no flag byte", 0b1, 2, {0x00}, std::nullopt},
             Row{"a word cut short", 0b1, 1, {0x03, 1, 2, 3, 4, 5, 6, 7}, std::nullopt},
             Row{"bytes after the last record", 0b1, 1, {0x01, 1, 2, 3, 4, 0x80}, 1},
             Row{"a count far past the bytes", 0xFFFF, SIZE_MAX / 2, {0x00}, std::nullopt},
             Row{"no tick", 0b1, 0, {}, 0},
         }) {
        SCOPED_TRACE(r.name);
        const auto got = unpack_inputs(r.mask, r.ticks, r.bytes);
        ASSERT_EQ(got.has_value(), r.records.has_value());
        if (got) {
            EXPECT_EQ(got->size(), *r.records);
        }
    }
}

}  // namespace input_record_test
}  // namespace gw::net
