/*
 * Checks how the alert watch gets its settings from a level's sound rows and how later commands
 * change them. A row is looked up by level, defaults stand in when there is none, and the row for
 * level -99 is kept aside so that a command can switch to it afterwards.
 */
#include "game/ai/senses/alert_watch.hpp"

#include <bit>
#include <vector>

#include <gtest/gtest.h>

namespace gw::ai {
namespace {

// The row's fields as the sound table holds them: count = half4 | half6 << 16.
MapDroneDataEntry row(std::int32_t level, std::uint32_t seconds, float near, std::uint16_t half4,
                      std::uint16_t half6 = 0) {
    MapDroneDataEntry r;
    r.level_id = static_cast<std::uint32_t>(level);
    r.word8 = seconds;
    r.value12 = near;
    r.half4 = half4;
    r.half6 = half6;
    return r;
}

TEST(AlertWatchRows, TakesTheLevelsRowOrTheDefaultsAndKeepsTheFallbackRow) {
    const std::vector<MapDroneDataEntry> rows = {row(0x7000003, 12, 9.5f, 4, 1), row(-99, 3, 40.0f, 6)};
    // The count packs both halves: 4 | 1 << 16 is 0x10004. In the fallback row, level -99 appears
    // as the unsigned 0xFFFFFF9D.
    const AlertWatch own = AlertWatch::from_rows(rows, 0x7000003);
    EXPECT_EQ(own.mode, 1u);
    EXPECT_EQ(own.level, 0x7000003);
    EXPECT_EQ(own.seconds, 12u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(own.near_distance), std::bit_cast<std::uint32_t>(9.5f));
    EXPECT_EQ(own.count, 0x10004u);
    EXPECT_EQ(own.level_row_present, 1u);
    EXPECT_EQ(own.fallback_row_present, 1u);
    EXPECT_EQ(own.fallback_row, (std::array<std::uint32_t, 4>{0xFFFFFF9Du, 3, std::bit_cast<std::uint32_t>(40.0f), 6}));

    const AlertWatch other = AlertWatch::from_rows(rows, 0x7000004);
    EXPECT_EQ(other.level, 0x7000004);
    EXPECT_EQ(other.seconds, 8u);
    EXPECT_EQ(other.near_distance, 25.0f);
    EXPECT_EQ(other.count, 2u);
    EXPECT_EQ(other.level_row_present, 0u);

    const AlertWatch none = AlertWatch::from_rows({}, 0x7000004);
    EXPECT_EQ(none.fallback_row_present, 0u);
}

TEST(AlertWatchRows, AppliesTheDirectorsCommands) {
    const std::vector<MapDroneDataEntry> rows = {row(0x7000003, 12, 9.5f, 4), row(-99, 3, 40.0f, 6)};
    struct Row {
        const char* name;
        std::int32_t level;
        std::uint32_t mode;
        std::uint64_t command;
        std::uint32_t mode_after, seconds, count;
        float near;
    };
    // The low bits of a command choose its kind. Kind 2 carries a float in the upper 32 bits,
    // where 0x3F800000 is 1.0, and kind 3 a count from bit 16 up. Both act only while the mode is
    // 1, whereas kinds 0 and 1 turn the mode to 1 themselves when they find a row.
    const Row cases[] = {
        {"kind 0: the level's row", 0x7000003, 0, 0, 1, 12, 4, 9.5f},
        {"kind 0 with high bits", 0x7000003, 0, 0x3F80000000000000, 1, 12, 4, 9.5f},
        {"kind 0 without a row: the defaults", 0x7000004, 1, 0, 1, 8, 2, 25.0f},
        {"kind 0 without a row, watch off", 0x7000004, 0, 0, 0, 1, 1, 1.0f},
        {"kind 1: the fallback row", 0x7000004, 0, 1, 1, 3, 6, 40.0f},
        {"kind 2: near distance 1.0", 0x7000004, 1, 0x3F80000000000002, 1, 1, 1, 1.0f},
        {"kind 2, watch off", 0x7000004, 0, 0x4000000000000002, 0, 1, 1, 1.0f},
        {"kind 3: count 1 in the low half", 0x7000004, 1, 0x10003, 1, 1, 0x70001, 1.0f},
        {"kind 3, watch off", 0x7000004, 3, 0x50003, 3, 1, 1, 1.0f},
        {"unknown kind", 0x7000004, 1, 7, 1, 1, 1, 1.0f},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(c.name);
        AlertWatch w = AlertWatch::from_rows(rows, c.level);
        w.mode = c.mode;
        // The settings start at 1, so a field the command leaves alone still reads 1.
        w.seconds = 1;
        // Kind 3 replaces only the low half of the count: 0x70009 with a new count of 1 becomes
        // 0x70001.
        w.count = c.command == 0x10003 ? 0x70009u : 1u;
        w.near_distance = 1.0f;
        w.apply(c.command);
        EXPECT_EQ(w.mode, c.mode_after);
        EXPECT_EQ(w.seconds, c.seconds);
        EXPECT_EQ(w.count, c.count);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(w.near_distance), std::bit_cast<std::uint32_t>(c.near));
    }
}

}  // namespace
}  // namespace gw::ai
