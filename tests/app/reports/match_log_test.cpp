// "match-log.bin" written and read back, and every way its bytes can fall short.
#include "app/reports/match_log.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace gw::app {
namespace match_log_test {

// Rows whose records differ in every slot and tick, a -0.0 and a NaN among them.
std::vector<net::TickRow> rows_of(std::size_t n) {
    std::vector<net::TickRow> rows(n);
    for (std::size_t t = 0; t < n; ++t) {
        for (std::size_t s = 0; s < net::SLOT_COUNT; ++s) {
            net::InputRecord& r = rows[t][s];
            r.analog = {static_cast<float>(t), -0.0f, std::nanf(""), static_cast<float>(s)};
            r.word_a = static_cast<std::uint16_t>(t * 16 + s);
            r.byte_c = static_cast<std::uint8_t>(s);
            r.buttons[s % 8] = true;
            if (s % 2 == 0) r.choice = static_cast<std::uint8_t>(t);
        }
    }
    return rows;
}

TEST(MatchLog, WritesTheHeaderAndTheRowsAndReadsThemBack) {
    const std::vector<std::uint8_t> empty = encode_match_log(0x01020304, {});
    EXPECT_EQ(empty, (std::vector<std::uint8_t>{4, 3, 2, 1, 0, 0, 0, 0}));
    EXPECT_EQ(read_match_log(empty), (MatchLog{0x01020304, {}}));

    const std::vector<net::TickRow> rows = rows_of(3);
    std::vector<std::uint8_t> bytes = encode_match_log(40, rows);
    ASSERT_EQ(bytes.size(), 8u + 448u * 3u);
    EXPECT_EQ(bytes[4], 3u);
    // Each record in its wire form, slot 0 first.
    const net::InputWire wire = rows[1][5].wire();
    EXPECT_TRUE(std::equal(wire.begin(), wire.end(), bytes.begin() + 8 + 448 + 5 * 28));
    bytes.push_back(0xEE);  // bytes after the last row are not read
    EXPECT_EQ(read_match_log(bytes), (MatchLog{40, rows}));
}

TEST(MatchLog, RefusesCutBytesAndCountsTheBytesCannotHold) {
    std::vector<std::uint8_t> full = encode_match_log(7, rows_of(3));
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<std::uint8_t> huge = full;
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;  // a count far beyond the bytes: refused before reserving
    const Row rows[] = {
        {"no header", {1, 2, 3, 4, 5, 6, 7}},
        {"two and a half rows of three", {full.begin(), full.begin() + 8 + 448 * 2 + 224}},
        {"one byte short", {full.begin(), full.end() - 1}},
        {"a huge count", huge},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const auto read = read_match_log(r.bytes);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), "match-log.bin truncated");
    }
}

}  // namespace match_log_test
}  // namespace gw::app
