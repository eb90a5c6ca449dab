/*
 * Tests the bonus page from its number formats up to the finished list of lines. The format tests
 * fix rounding, clamping and wrapping with literal values. The page tests then feed run or drive
 * statistics into a Progress, ask for the lines of a level and compare labels, amounts and scores.
 * Building the page also changes the Progress, since the run's total is stored as the mission's
 * best.
 */
#include "game/mission/bonus_page.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/text/text_table_builder.hpp"

namespace gw::script {
namespace {

// Labels "L347" to "L366" for the ids 347 to 366; 346 is missing.
TextTable labels() {
    // The fixup is the distance from a text id to its string number, so id 350 lands on first + 3.
    // The subtraction is unsigned and may wrap; adding the id wraps it back.
    test::TextTableBuilder b;
    std::uint32_t first = 0;
    for (std::uint32_t id = 347; id <= 366; ++id) {
        const std::uint32_t n = b.add_string(fmt::format("L{}", id));
        if (id == 347) first = n;
    }
    b.fixups({first - 347});
    auto table = TextTable::parse(b.build().bytes);
    EXPECT_TRUE(table.has_value());
    return std::move(*table);
}

TEST(BonusPage, FormatsCountsPercentagesAndTimes) {
    // Counts are cut, not rounded, so 999.9 gives 999. Negative values and NaN give 0, and 5e9
    // stops at the largest 32-bit value. At most two commas are set, which leaves 4294 undivided.
    const std::pair<float, const char*> values[] = {
        {1234567.0f, "1,234,567"}, {999.9f, "999"}, {-3.0f, "0"}, {std::numeric_limits<float>::quiet_NaN(), "0"},
        {5e9f, "4294,967,295"},
    };
    for (const auto& [v, text] : values) EXPECT_EQ(bonus_line(nullptr, 1, "", "", v, 0).value, text) << v;

    // Unlike counts, percentages are rounded: 0.004 falls to 0% and 0.995 rises to 100%.
    const std::pair<float, const char*> percents[] = {
        {0.995f, "100%"}, {-0.2f, "0%"}, {0.5f, "50%"}, {0.004f, "0%"}, {0.005f, "1%"}, {1.0f, "100%"},
    };
    for (const auto& [r, text] : percents) EXPECT_EQ(format_percent(r), text) << r;

    // Input is in hundredths of a second, rounded to whole seconds first: 5999 becomes 60 s and
    // shows 01:00. From 3600 s on the fields mean hours and minutes, so 366000 is 1 h 1 min.
    const std::pair<std::int64_t, const char*> times[] = {
        {-1, "00:00"},       {0, "00:00"},         {49, "00:00"},       {50, "00:01"},
        {5999, "01:00"},     {6000, "01:00"},      {359999, "01:00"},    // an hour: now hours and minutes
        {360000, "01:00"},   {366000, "01:01"},    {21600000, "00:00"},  // 60 hours wrap to 0
        {21966000, "01:01"}, {INT64_MAX, "49:50"},                       // 92233718306963456 s in single precision
    };
    for (const auto& [t, text] : times) EXPECT_EQ(format_hundredths(t), text) << t;
}

RunStats a_run() {
    RunStats s;
    s.stat_c0 = 2;
    s.stat_c1 = 15;
    s.stat_c3 = 3;
    s.stat_c4 = 32;
    s.stat_den = 4;
    s.stat_num = 3;
    s.stat_c6 = 99.7f;
    s.stat_c7 = 30000;
    s.stat_c8 = 7;
    return s;
}

TEST(BonusPage, ScoresTheRunAndListsEveryCategory) {
    Progress p;
    p.run_stats = a_run();
    const TextTable texts = labels();
    const auto lines = bonus_page_lines(p, 0x7000005, 6, 2, &texts);
    ASSERT_TRUE(lines.has_value());
    // The nine category scores add up to 389,501, and L355 is the sum of L354 and L356. Id 346 has
    // no label, so its number appears in hex.
    const std::vector<BonusLine> expected = {
        {"L357", "2", "2", "50,000", 357, 0},
        {"<0x15a>", "", "", "", 346, 0},
        {"L347", "15", "30", "25,000", 347, 1},
        {"L348", "0", "3", "0", 348, 1},
        {"L366", "3", "3", "25,000", 366, 1},
        {"L349", "30%", "----", "7,501", 349, 0},
        {"L350", "75%", "100%", "37,500", 350, 0},
        {"L351", "99%", "100%", "49,500", 351, 0},
        {"L352", "05:00", "09:00", "45,000", 352, 0},
        {"L353", "7", "7", "150,000", 353, 0},
        {"", "", "", "", 0, 0},
        {"L354", "", "", "389,501", 354, 0},
        {"L356", "", "", "389,501", 356, 0},
        {"L355", "", "", "779,002", 355, 0},
    };
    EXPECT_EQ(*lines, expected);
    EXPECT_EQ(p.missions[1].best, 779002u);  // the run was committed
}

TEST(BonusPage, LeavesOutTheOnFootLinesOfADrivingMission) {
    Progress p;
    p.drive_stats[0] = {3, 5, 100000};
    const auto lines = bonus_page_lines(p, 0x9000005, 6, 1, nullptr);
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), 11u);
    // 3 of 5 scores 60,000 out of 100,000. With no text table the label falls back to the id, 357
    // = 0x165.
    EXPECT_EQ((*lines)[0], (BonusLine{"<0x165>", "3", "5", "60,000", 357, 0}));
    EXPECT_EQ((*lines)[2].text_id, 347u);
    // Id 350 follows 347 directly: 348, 366 and 349 are the three lines that make this page 11
    // long instead of 14.
    EXPECT_EQ((*lines)[3].text_id, 350u);

    p.drive_stats_present = 0;
    EXPECT_EQ(bonus_page_lines(p, 0x9000005, 6, 1, nullptr), std::nullopt);
    EXPECT_EQ(bonus_page_lines(p, 0x7000002, 6, 1, nullptr), std::nullopt);
}

}  // namespace
}  // namespace gw::script
