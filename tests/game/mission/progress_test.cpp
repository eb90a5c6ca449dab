/*
 * Checks how mission progress is stored and how a run is scored. Progress maps a level code to a
 * mission number, and a mission with a tier to one bit of a 64-bit word; the first tests pin that
 * mapping, and the tests for completion, single bits and repeated rewards build on it. The score
 * tests fill the run statistics of a Progress and call MissionRecord::score, which writes its
 * category results back into the same object, so they check both the returned totals and the
 * stored record. The snapshot test has to score with commit first, because its expected value
 * includes the stored best.
 */
#include "game/mission/progress.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "game/mission/missions.hpp"

namespace gw::script {
namespace {

// The place in this list is the mission number, so 0x7000005 is mission 1 and 0x700001B is mission
// 11. The order does not follow the code values, and sorting the list would break the round trip
// through mission_of.
constexpr std::array<std::uint32_t, 12> LEVELS = {0x9000001, 0x7000005, 0x9000005, 0x9000006, 0x7000001, 0x7000009,
                                                  0x700000C, 0x7000011, 0x9000002, 0x9000003, 0x7000014, 0x700001B};

TEST(Progress, GivesEveryRewardItsBitPosition) {
    // Tiers 1 to 4; kind-4 codes count their earlier occurrences.
    const std::uint32_t expected[12][4] = {
        {30, 43, 24, 52}, {26, 38, 0, 45}, {27, 56, 3, 53},  {28, 42, 6, 48},  {29, 57, 9, 46},  {35, 58, 1, 50},
        {31, 40, 12, 47}, {32, 59, 2, 54}, {33, 41, 15, 49}, {34, 60, 18, 39}, {36, 62, 21, 51}, {37, 61, 10, 55},
    };
    // The 48 table entries all differ and the highest is 62, so one 64-bit word holds every reward
    // without two of them sharing a bit.
    for (std::uint32_t m = 0; m < 12; ++m) {
        // Tier 0 answers 0, which is also the real bit of mission 1's tier 3. The index alone
        // therefore cannot tell "no tier" from that reward.
        EXPECT_EQ(Progress::bit_index(m, 0), 0u) << m;
        for (std::uint32_t t = 1; t <= 4; ++t)
            EXPECT_EQ(Progress::bit_index(m, t), expected[m][t - 1]) << m << " " << t;
        EXPECT_EQ(Progress::mission_of(LEVELS[m]), m);
    }
    EXPECT_EQ(Progress::mission_of(0x7000002), std::nullopt);
}

TEST(Progress, CompletingAMissionSetsItsTiersAndOpensTheNext) {
    struct Row {
        const char* name;
        std::uint32_t level, tier;
        std::uint64_t word;
        std::uint32_t mission_bits;
        std::uint8_t final_flag;
    };
    // The shifted 1 has to be 64 bits wide, since positions such as 45 or 61 lie beyond a 32-bit
    // int.
    const auto bits = [](std::initializer_list<int> b) {
        std::uint64_t w = 0;
        for (int i : b) w |= std::uint64_t{1} << i;
        return w;
    };
    // Tiers are cumulative: tier 3 of mission 7 sets the bits of tiers 1, 2 and 3. Mission bits
    // start at 3, and mission m adds bits m and m + 1, so mission 7 gives 3 | 0x180. Mission 11
    // has no successor and adds its own bit alone.
    const Row rows[] = {
        // The mission bits are the open missions: completing 1 opens 2 as well.
        {"mission 1 tier 4", 0x7000005, 4, bits({26, 38, 0, 45}), 7, 0},
        {"mission 7 tier 3: third (4, 0)", 0x7000011, 3, bits({32, 59, 2}), 3 | 3u << 7, 0},
        {"mission 4 tier 1", 0x7000001, 1, bits({29}), 3 | 3u << 4, 0},
        {"tier above 4 counts as 4", 0x9000005, 9, bits({27, 56, 3, 53}), 3 | 3u << 2, 0},
        {"tier 0 opens only", 0x9000006, 0, 0, 3 | 3u << 3, 0},
        {"mission 11 sets bit 11 and the final flag", 0x700001B, 2, bits({37, 61}), 3 | 1u << 11, 1},
        {"no mission", 0x7000002, 4, 0, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Progress p;
        p.complete(row.level, row.tier, 5);
        EXPECT_EQ(p.words[5], row.word);
        // Word 0 stays empty because the last argument of complete picks the word to write, here
        // 5.
        EXPECT_EQ(p.words[0], 0u);
        EXPECT_EQ(p.mission_bits, row.mission_bits);
        EXPECT_EQ(p.final_flag, row.final_flag);
        // The mark tells whether this call set a bit that was clear before. Each call writes it
        // anew, so the repeat below turns it back to 0.
        EXPECT_EQ(p.new_reward, row.word != 0 ? 1 : 0);
        p.complete(row.level, row.tier, 5);
        EXPECT_EQ(p.new_reward, 0);  // nothing new the second time
        EXPECT_EQ(p.words[5], row.word);
    }
}

TEST(Progress, TestsAndSetsSingleRewardBits) {
    Progress p;
    EXPECT_FALSE(p.has(0x7000005, 3, 0));
    // Mission 1's tier 3 is bit 0 in the table above, hence a word of 1 after the set.
    EXPECT_TRUE(p.test_set(0x7000005, 3, 0, true));
    EXPECT_EQ(p.words[0], 1u);
    EXPECT_TRUE(p.has(0x7000005, 3, 0));
    EXPECT_TRUE(p.has(0x7000005, 0, 0));  // tier 0 is bit 0
    // Four calls that must leave the word alone: tier 0 and tier 5 are outside 1 to 4, the third
    // level has no mission, and the last one only asks. Tier 0 is refused here although has()
    // reads it as bit 0.
    EXPECT_FALSE(p.test_set(0x7000005, 0, 0, true));
    EXPECT_FALSE(p.test_set(0x7000005, 5, 0, true));
    EXPECT_FALSE(p.test_set(0x7000002, 1, 0, true));
    EXPECT_FALSE(p.test_set(0x9000001, 1, 0, false));
    EXPECT_EQ(p.words[0], 1u);
    // The bit looked at is the level's tier 3 bit: 2 for mission 7, 10 for mission 11 and 0 for
    // mission 1. A level without a mission fails even with all 64 bits set.
    EXPECT_TRUE(Progress::level_bit(std::uint64_t{1} << 2, 0x7000011));
    EXPECT_FALSE(Progress::level_bit(std::uint64_t{1} << 2, 0x7000005));
    EXPECT_TRUE(Progress::level_bit(std::uint64_t{1} << 10, 0x700001B));
    EXPECT_FALSE(Progress::level_bit(~std::uint64_t{0}, 0x7000002));
}

TEST(Progress, CountsEarnedOccurrencesOfARewardWhenItsFirstIsSet) {
    struct Row {
        std::uint32_t n;
        std::uint64_t word;
        std::uint32_t count;
    };
    // Occurrences of reward n lie in consecutive bits from n on. For n = 0 these are bits 0 to 2,
    // so 0b101 counts 2, but 0b110 counts 0 because the first occurrence is missing.
    const Row rows[] = {
        {0, 0b101, 2},    {0, 0b110, 0},     {0, 0b111, 3}, {0, 0b001, 1}, {9, 1u << 9 | 1u << 10, 2},
        {9, 1u << 10, 0}, {24, 1u << 24, 1}, {1, ~0ull, 0},  // no (4, 1) code
        {63, ~0ull, 0},   {200, ~0ull, 0},
    };
    for (const Row& row : rows) {
        Progress p;
        p.words[3] = row.word;
        EXPECT_EQ(p.reward_earned(row.n, 3), row.count) << row.n << " " << row.word;
    }
}

TEST(Progress, ReadsAndWritesTheMissionBlock) {
    Progress p;
    p.mission_bits = 0x1F;
    p.final_flag = 1;
    for (std::uint32_t k = 0; k < 12; ++k) {
        p.missions[k].best = 1000 * k + 1;
        p.missions[k].categories[0].achieved = k;
    }
    const std::vector<std::uint8_t> block = p.write_missions();
    ASSERT_EQ(block.size(), 68u);
    EXPECT_EQ(block[12], 12u);  // the count: bits 98 and 99
    Progress q;
    q.read_missions(block);
    EXPECT_EQ(q.mission_bits, 0x1Fu);
    EXPECT_EQ(q.final_flag, 1);
    for (std::uint32_t k = 0; k < 12; ++k) {
        EXPECT_EQ(q.missions[k].best, 1000 * k + 1);
        EXPECT_EQ(q.missions[k].categories[0].achieved, k);
    }

    // Zero mission bits load as 3; a short block reads zeros past its end.
    std::vector<std::uint8_t> short_block(block.begin(), block.begin() + 14);
    // Bytes 8 to 11 hold the mission bits; clearing them brings out the load rule for zero.
    for (std::size_t k = 8; k < 12; ++k) short_block[k] = 0;
    Progress r;
    // Old values are planted so that the read must overwrite them: the best goes from 5 to 1, and
    // the flag, now past the end, from 1 to 0.
    r.missions[0].best = 5;
    r.final_flag = 1;
    r.read_missions(short_block);
    EXPECT_EQ(r.mission_bits, 3u);
    EXPECT_EQ(r.missions[0].best, 1u);  // only the record's first byte is inside
    EXPECT_EQ(r.final_flag, 0);

    // A count above 12 reads 12 records, then the flag; a count of 1 reads the
    // flag right after the first record.
    std::vector<std::uint8_t> one = block;
    one[12] = 1;
    // Bits are numbered from the low end of each byte, so bit 144 is the lowest bit of byte 18 (18
    // x 8 = 144).
    one[18] |= 1;  // bit 144: right after record 0
    Progress s;
    s.read_missions(one);
    EXPECT_EQ(s.missions[0].best, 1u);
    EXPECT_EQ(s.missions[1].best, 0u);
    EXPECT_EQ(s.final_flag, 1);
    std::vector<std::uint8_t> many = block;
    many[12] = 200;
    Progress t;
    t.read_missions(many);
    EXPECT_EQ(t.missions[11].best, 11001u);
    EXPECT_EQ(t.final_flag, 1);
}

// One run shared by several tests. Category 5 comes from the two stat_num and stat_den values, 100
// x 3 / 4 = 75, and the 99.7 of category 6 loses its fraction and counts as 99.
RunStats mission1_run() {
    RunStats s;
    s.stat_c0 = 2;
    s.stat_c1 = 15;
    s.stat_c2 = 0;
    s.stat_c3 = 3;
    s.stat_c4 = 32;  // 2 over par at 0.35 a unit
    s.stat_den = 4;
    s.stat_num = 3;
    s.stat_c6 = 99.7f;
    s.stat_c7 = 30000;
    s.stat_c8 = 7;
    return s;
}

TEST(MissionScore, ScoresAnOnFootRunCategoryByCategory) {
    Progress p;
    p.run_stats = mission1_run();
    const ScoreResult r = MissionRecord::score(p, 0x7000005, 6, 2, true);
    const MissionRecord& m = p.missions[1];
    const float scores[9] = {50000, 25000, 0, 25000, 7501, 37500, 49500, 45000, 150000};
    const std::uint32_t achieved[9] = {2, 15, 0, 3, 32, 75, 99, 30000, 7};
    for (std::size_t c = 0; c < 9; ++c) {
        EXPECT_EQ(m.categories[c].score, scores[c]) << c;
        EXPECT_EQ(m.categories[c].achieved, achieved[c]) << c;
    }
    // 0.3f * 25000 is 7500.0005 in single precision, so up() gives 7501.
    EXPECT_EQ(m.categories[4].ratio, 1.0f - 2.0f * 0.35f);
    EXPECT_EQ(m.categories[1].ratio, 0.5f);
    EXPECT_EQ(m.categories[6].ratio, 99.0f * 0.01f);  // single precision: one step below 0.99f
    EXPECT_NE(m.categories[6].ratio, 0.99f);
    EXPECT_EQ(m.categories[7].ratio, 1.0f);
    // The nine scores add up to 389501. Difficulty 2 adds the sum once more as a bonus, which
    // makes 779002, and as the first committed run this is also the best.
    EXPECT_EQ(r, (ScoreResult{389501, 389501, 779002, 779002, 3, 1}));
    EXPECT_EQ(m.multiplier, 1u);
    EXPECT_EQ(m.last, 779002u);

    // Not committed: the stored totals answer, the best stays.
    p.run_stats.stat_c1 = 0;
    const ScoreResult again = MissionRecord::score(p, 0x7000005, 6, 1, false);
    EXPECT_EQ(again, (ScoreResult{364501, 0, 779002, 779002, 3, 0}));
}

TEST(MissionScore, HandlesTheOutcomesDifficultiesAndEdges) {
    struct Row {
        const char* name;
        std::uint32_t level, outcome, difficulty;
        void (*setup)(Progress&);
        ScoreResult result;
    };
    // The last result field is 2 when the run could not be scored at all. The aborted run's sum of
    // 340001 is 49500 below the finished run's 389501, exactly the score of category 6. The bonus
    // factor is the difficulty minus 1, so difficulty 3 yields three times the sum.
    const Row rows[] = {
        {"no mission", 0x7000002, 6, 1, [](Progress&) {}, {0, 0, 0, 0, 0, 2}},
        {"driving without its statistics",
         0x9000001,
         6,
         1,
         [](Progress& p) { p.drive_stats_present = 0; },
         {0, 0, 0, 0, 0, 2}},
        {"aborted: nothing counts but the best",
         0x7000005,
         3,
         3,
         [](Progress& p) { p.run_stats = mission1_run(); },
         {0, 0, 0, 1020003, 5, 0}},  // 2 x 340001 + 340001
        {"difficulty 3 doubles the sum",
         0x7000005,
         6,
         3,
         [](Progress& p) { p.run_stats = mission1_run(); },
         {389501, 779002, 1168503, 1168503, 4, 1}},
        {"other outcomes zero the totals",
         0x7000005,
         4,
         1,
         [](Progress& p) { p.run_stats = mission1_run(); },
         {0, 0, 0, 389501, 5, 0}},
        {"threshold 4 of 0 always ranks 4",
         0x7000005,
         5,
         1,
         [](Progress& p) { p.missions[1].thresholds[3] = 0; },
         {0, 0, 0, 13575000, 4, 0}},  // nothing achieved; category 7's time of 0 scores 540 x 25000
        {"driving: category 7 in hundredths",
         0x9000001,
         6,
         1,
         [](Progress& p) {
             // The other categories are zeroed so that two remain. In each entry the achieved
             // value comes first, then the par, then the points: a time of 120 against 240 doubles
             // 50000, while 3 out of 4 in category 8 earns nothing.
             for (DriveStat& d : p.drive_stats) d = {0, 0, 0};
             p.drive_stats[7] = {120, 240, 50000};  // 240 * 50000 / 120
             p.drive_stats[8] = {3, 4, 100000};     // not reached
         },
         {100000, 0, 100000, 100000, 1, 1}},
        {"category 5 in 64 bits",
         0x7000009,
         6,
         1,
         [](Progress& p) {
             // 100 x 4000000000 does not fit in 32 bits, so the percentage needs a 64-bit product.
             // The resulting 200 is held at par, which gives 50000 and not 100000.
             p.run_stats.stat_num = 4000000000u;
             p.run_stats.stat_den = 2000000000u;  // 100 * 4e9 / 2e9 = 200, above par
             p.missions[5].categories = {};
             p.missions[5].categories[5] = {100, 50000, 0, 0, 0};
         },
         {50000, 0, 50000, 50000, 5, 1}},
        {"sums saturate",
         0x7000009,
         6,
         3,
         [](Progress& p) {
             p.run_stats.stat_c0 = 1;
             p.run_stats.stat_c1 = 1;
             p.missions[5].categories = {};
             // Two categories at the 32-bit maximum would wrap when added. The sum, the bonus and
             // the total each have to stop at 0xFFFFFFFF.
             p.missions[5].categories[0] = {1, 0xFFFFFFFFu, 0, 0, 0};
             p.missions[5].categories[1] = {1, 0xFFFFFFFFu, 0, 0, 0};
         },
         {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 4, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Progress p;
        row.setup(p);
        EXPECT_EQ(MissionRecord::score(p, row.level, row.outcome, row.difficulty, true), row.result);
        const auto m = Progress::mission_of(row.level);
        // Any outcome but 6 leaves zero category scores and a zero last total, even though the
        // best may have been raised. Runs that were not scored are skipped.
        if (row.result.new_best != 2 && m && row.outcome != 6) {
            for (const ScoreCategory& c : p.missions[*m].categories) EXPECT_EQ(c.score, 0.0f);
            EXPECT_EQ(p.missions[*m].last, 0u);
        }
    }
}

TEST(MissionScore, RoundsRatiosHalfAwayAndConvertsTheFloatStatistic) {
    struct Row {
        float c6;
        std::uint32_t achieved;
    };
    // NaN and negative values become 0, values too large for 32 bits become the maximum, and the
    // rest are cut down to a whole number.
    const Row rows[] = {{std::numeric_limits<float>::quiet_NaN(), 0}, {-5.0f, 0}, {1e10f, 0xFFFFFFFFu}, {42.9f, 42}};
    for (const Row& row : rows) {
        Progress p;
        p.run_stats.stat_c6 = row.c6;
        MissionRecord::score(p, 0x7000001, 6, 1, false);
        EXPECT_EQ(p.missions[4].categories[6].achieved, row.achieved) << row.c6;
    }
    Progress p;
    p.missions[4].categories[1].par = 8;
    p.run_stats.stat_c1 = 1;  // 12.5 % rounds to 13
    MissionRecord::score(p, 0x7000001, 6, 1, false);
    EXPECT_EQ(p.missions[4].categories[1].ratio, 0.13f);
    // The score uses the exact ratio: 6250 is one eighth of 50000, whereas the rounded 0.13 would
    // give 6500.
    EXPECT_EQ(p.missions[4].categories[1].score, 6250.0f);
}

TEST(MissionScore, ServesAsTheRatingSnapshotsProgressView) {
    Progress p;
    p.run_stats = mission1_run();
    MissionRecord::score(p, 0x7000005, 6, 2, true);
    const world::RatingSnapshot s = world::mission_rating_snapshot(p, 0x7000005, 2);
    EXPECT_EQ(s.present, 1u);
    EXPECT_EQ(s.score, 389501u + 779002u);  // sum + best
    EXPECT_EQ(s.tier, 4u);
    // The snapshot is returned and also kept in the Progress it was made from.
    EXPECT_EQ(p.snapshot, s);
    p.drive_stats_present = 0;
    EXPECT_EQ(world::mission_rating_snapshot(p, 0x9000001, 2).present, 0u);
}

}  // namespace
}  // namespace gw::script
