/*
 * Tests how earned entries are counted and looked up for a mission. A mission covers a run of rows
 * in the stage table, the limit says how many levels past the first are included, and the progress
 * rows hold a value per entry. Counting and lookup share the same EntryProgress input and have to
 * agree on which entries are earned.
 */
#include "game/mission/level_entries.hpp"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace gw::script {
namespace {

// Entries per row of the stage table, in table order.
constexpr std::uint32_t ROW_SIZES[24] = {1, 1, 2, 2, 1, 3, 3, 1, 3, 3, 5, 3, 3, 4, 1, 2, 2, 1, 1, 3, 5, 1, 2, 2};

// Every entry of every row earned (value 2).
std::vector<std::vector<std::uint32_t>> all_earned() {
    std::vector<std::vector<std::uint32_t>> rows;
    for (const std::uint32_t n : ROW_SIZES) rows.emplace_back(n, 2);
    return rows;
}

// Mission 0x07000001 owns rows 4 to 7, with 1, 3, 3 and 1 entries. Limit 0 therefore counts 1,
// limit 1 counts 4 and limit 3 counts 8, and a higher limit adds nothing.
TEST(CountEarnedEntries, CountsTheMissionsRowsUpToTheLevelLimit) {
    struct Row {
        const char* name;
        std::uint32_t mission, limit;
        std::uint64_t count;
        // Rows that leave this out get full progress, so it has to stay the last member.
        std::vector<std::vector<std::uint32_t>> rows = all_earned();
    };
    // Replaces a single progress row. With {1, 0, 0xFFFFFFFF} in row 5 the last value still
    // counts, as values are unsigned, giving 1 + 1 = 2.
    auto with = [](std::size_t r, std::vector<std::uint32_t> values) {
        auto rows = all_earned();
        rows[r] = std::move(values);
        return rows;
    };
    const Row rows[] = {
        {"limit 0: the first level's row", 0x07000001, 0, 1},
        {"limit 1: rows 4 and 5", 0x07000001, 1, 4},
        {"the whole mission", 0x07000001, 3, 8},
        {"a limit past the mission", 0x07000001, 99, 8},
        {"a level listed out of id order", 0x07000011, 2, 5},
        {"the first mission of the table", 0x07000005, 3, 6},
        {"the last row", 0x0700001B, 0, 2},
        {"a mission id that names no row", 0x07000099, 5, 0},
        {"a level id that is not a mission's first", 0x07000002, 5, 0},
        {"a short progress row gives what it has", 0x07000001, 1, 2, with(5, {2})},
        {"values of 1 or less are not earned", 0x07000001, 1, 2, with(5, {1, 0, 0xFFFFFFFF})},
        {"no progress rows at all", 0x07000001, 3, 0, {}},
        {"rows past the mission's own are missing", 0x07000001, 3, 1, {{2}, {2}, {2, 2}, {2, 2}, {2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(count_earned_entries({row.rows, row.mission, row.limit}), row.count);
    }
}

// n counts from 0 over earned entries. Row 5 starts with an unearned 0, so n = 1 yields the entry
// with value 5. The largest n must give nothing rather than wrap round.
TEST(NthEarnedEntry, PassesOverUnearnedEntriesAndTheFirstNEarnedOnes) {
    auto rows = all_earned();
    rows[4] = {3};
    rows[5] = {0, 5, 7};
    rows[6] = {9, 9, 9};  // past the limit
    const EntryProgress progress{rows, 0x07000001, 1};
    struct Row {
        std::uint64_t n;
        std::optional<EarnedEntry> entry;
    };
    const Row cases[] = {
        {0, EarnedEntry{3, 0x04000006, 0x0400000E}}, {1, EarnedEntry{5, 0x04000008, 0x04000010}},
        {2, EarnedEntry{7, 0x04000009, 0x04000011}}, {3, std::nullopt},  // n equal to the count
        {~std::uint64_t{0}, std::nullopt},
    };
    for (const Row& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(nth_earned_entry(progress, c.n), c.entry);
    }
    EXPECT_EQ(count_earned_entries(progress), 3u);
}

TEST(NthEarnedEntry, GivesTheAllOnesDetailOfEntriesWithoutOneAndNoneForAnUnknownMission) {
    EXPECT_EQ(nth_earned_entry({all_earned(), 0x0700000E, 1}, 4), (EarnedEntry{2, 0x04000045, 0xFFFFFFFF}));
    EXPECT_EQ(nth_earned_entry({all_earned(), 0x07000099, 1}, 0), std::nullopt);
}

}  // namespace
}  // namespace gw::script
