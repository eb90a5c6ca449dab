// The entry save's value lists: byte order, the position after each read,
// and the truncated file's text with the position left at the failing read.
#include "app/reports/entry_save.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace gw::app {
namespace {

const std::vector<std::uint8_t> BYTES{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

TEST(EntrySaveLists, ReadValuesLeastSignificantByteFirst) {
    EntrySaveReader r{BYTES, 0};
    EXPECT_EQ(read_u32_list(r, 1), std::vector<std::uint32_t>{0x04030201u});
    EXPECT_EQ(r.position, 4u);
    EXPECT_EQ(read_u16_list(r, 1), std::vector<std::uint16_t>{0x0605});
    EXPECT_EQ(r.position, 6u);
    r.position = 1;
    const auto three = read_u16_list(r, 3);
    EXPECT_EQ(three, (std::vector<std::uint16_t>{0x0302, 0x0504, 0x0706}));
    EXPECT_EQ(three->capacity(), 4u);
    EXPECT_EQ(r.position, 7u);
}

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
    EntrySaveReader r{{}, 5};
    const auto none = read_u32_list(r, 0);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
    EXPECT_EQ(none->capacity(), 0u);
    EXPECT_EQ(read_u16_list(r, 0), std::vector<std::uint16_t>{});
    EXPECT_EQ(r.position, 5u);
}

}  // namespace
}  // namespace gw::app
