#include "game/mission/missions.hpp"

#include <array>
#include <numeric>

#include <gtest/gtest.h>

namespace gw::world {
namespace {

TEST(ObjectiveStateLists, GivesEachRowItsCountOfZeroStates) {
    // The single-player objective table: 24 rows, 55 objectives.
    constexpr std::array<std::size_t, 24> counts = {1, 1, 2, 2, 1, 3, 3, 1, 3, 3, 5, 3,
                                                    3, 4, 1, 2, 2, 1, 1, 3, 5, 1, 2, 2};
    const auto lists = objective_state_lists(counts);
    ASSERT_EQ(lists.size(), 24u);
    std::size_t total = 0;
    for (std::size_t k = 0; k < lists.size(); ++k) {
        EXPECT_EQ(lists[k], std::vector<std::uint32_t>(counts[k], 0u)) << "row " << k;
        total += lists[k].size();
    }
    EXPECT_EQ(total, 55u);
    EXPECT_TRUE(objective_state_lists({}).empty());
}

// A stand-in for the mission code's view: no mission when no entry names the
// level, or when the entry has no results and the block is not live.
MissionProgressView fake_view(const MissionBlock& block, std::uint32_t level_id, std::uint32_t kind, std::uint32_t,
                              std::uint8_t flag) {
    EXPECT_EQ(kind, 6u);
    EXPECT_EQ(flag, 0u);
    for (const MissionRecord& r : block.missions)
        if (r.level == level_id) return {r.has_run_stats != 0 || block.drive_stats_present != 0 ? 0u : 2u};
    return {2};
}

// Twelve entries for levels 0x07000001.., thresholds 100, 200, 300, 400.
MissionBlock twelve_missions() {
    MissionBlock block;
    block.drive_stats_present = 1;
    block.live_word = 0xABCD;
    block.run_stats.stat_c0 = 1;
    block.run_stats.stat_c6 = 2.5f;
    block.run_stats.stat_c7 = 3;
    for (std::uint32_t k = 0; k < 12; ++k) {
        MissionRecord& r = block.missions[k];
        r.level = 0x07000001 + k;
        r.thresholds = {100, 200, 300, 400};
        for (std::uint32_t c = 0; c < 9; ++c)
            r.categories[c] = {0x40 + k, c, k + c, 0.5f, 1.0f * static_cast<float>(c)};
        r.multiplier = k;
        r.bonus = ~k;
        r.last = 1000 + k;
        r.has_run_stats = 1;
    }
    return block;
}

TEST(MissionRatingSnapshot, RatesTheScoreFromTheTopThresholdDown) {
    struct Row {
        std::uint32_t count_a, count_b;
        std::array<std::uint32_t, 4> thresholds;
        std::uint32_t tier;
    };
    const Row rows[] = {
        {0, 99, {100, 200, 300, 400}, 5},   // below t0: 5, not 0
        {50, 50, {100, 200, 300, 400}, 1},  // exactly t0
        {199, 0, {100, 200, 300, 400}, 1},
        {0, 200, {100, 200, 300, 400}, 2},
        {150, 150, {100, 200, 300, 400}, 3},  // exactly t2
        {400, 0, {100, 200, 300, 400}, 4},
        {7, 0, {100, 200, 300, 0}, 4},                 // not ascending: t3 = 0 takes every score
        {0xFFFFFFF0u, 0x20, {100, 200, 300, 400}, 5},  // the sum wraps to 0x10 first
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.count_a << " + " << row.count_b);
        MissionBlock block = twelve_missions();
        block.missions[4].sum = row.count_a;
        block.missions[4].best = row.count_b;
        block.missions[4].thresholds = row.thresholds;
        const RatingSnapshot s = mission_rating_snapshot(block, 0x07000005, 3, fake_view);
        EXPECT_EQ(s.present, 1u);
        EXPECT_EQ(s.tier, row.tier);
        EXPECT_EQ(s.score, row.count_a + row.count_b);
        EXPECT_EQ(block.snapshot, s);
    }
}

TEST(MissionRatingSnapshot, CopiesTheEntryAndTheLiveCounters) {
    MissionBlock block = twelve_missions();
    block.missions[11].sum = 5;
    block.missions[11].best = 6;
    // A later entry with the same level id is never read.
    block.missions[10].level = 0x0700000C;
    block.missions[10].best = 9999;
    block.missions[11].level = 0x0700000C;
    const RatingSnapshot s = mission_rating_snapshot(block, 0x0700000C, 4, fake_view);
    EXPECT_EQ(s.present, 1u);
    EXPECT_EQ(s.level_id, 0x0700000Cu);
    EXPECT_EQ(s.tag, 6u);
    EXPECT_EQ(s.lines, block.missions[10].categories);
    EXPECT_EQ(s.count_b, 9999u);
    EXPECT_EQ(s.extra, (std::array<std::uint32_t, 2>{block.missions[10].multiplier, block.missions[10].bonus}));
    EXPECT_EQ(s.count_c, 1010u);
    EXPECT_EQ(s.live, block.run_stats);
    EXPECT_EQ(s.live_word, 0xABCDu);
    EXPECT_EQ(s.setting, 4u);
    EXPECT_EQ(block.snapshot, s);
}

TEST(MissionRatingSnapshot, StoresNothingWithoutAMission) {
    MissionBlock block = twelve_missions();
    block.snapshot.present = 1;
    block.snapshot.tier = 3;
    const RatingSnapshot before = block.snapshot;
    // No entry names the level.
    EXPECT_EQ(mission_rating_snapshot(block, 0x07000040, 1, fake_view), RatingSnapshot{});
    EXPECT_EQ(block.snapshot, before);
    // The view says no mission although an entry names the level.
    block.drive_stats_present = 0;
    block.missions[2].has_run_stats = 0;
    EXPECT_EQ(mission_rating_snapshot(block, 0x07000003, 1, fake_view).present, 0u);
    EXPECT_EQ(block.snapshot, before);
    // The view finds one but the entry search does not: nothing stored either.
    const auto always = [](MissionBlock&, std::uint32_t, std::uint32_t, std::uint32_t, std::uint8_t) {
        return MissionProgressView{0};
    };
    EXPECT_EQ(mission_rating_snapshot(block, 0x07000040, 1, always).present, 0u);
    EXPECT_EQ(block.snapshot, before);
}

}  // namespace
}  // namespace gw::world
