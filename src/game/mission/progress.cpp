/*
 * Holds the fixed tables of the twelve missions, tracks their reward bits and open missions, and
 * turns the statistics of a run into points, a total and a rank. The level tables, reward table,
 * default records and saved block all share one mission order, so an index means the same mission
 * in each. `mission_of` maps a level id to that index, and the reward methods then find a bit
 * through `BIT_TABLE`. `MissionRecord::score` works directly on the record inside the `Progress`
 * it is given, so even a scoring without commit changes that record; `live_summary` relies on this
 * and copies the result out.
 */
#include "game/mission/progress.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "game/mission/block_bits.hpp"

namespace gw::script {
namespace {

// The index is the mission number used by `REWARDS`, `DEFAULT_ROWS`, `mission_bits` and the saved
// records. The save block stores no level ids, so reordering would attach old scores to other
// missions.
constexpr std::array<std::uint32_t, MISSION_COUNT> MISSION_LEVELS = {
    0x9000001, 0x7000005, 0x9000005, 0x9000006, 0x7000001, 0x7000009,
    0x700000C, 0x7000011, 0x9000002, 0x9000003, 0x7000014, 0x700001B,
};
constexpr std::uint32_t FINAL_LEVEL = 0x700001B;

// For kinds 0 to 3 `value` is the bit position itself. For kind 4 it is the first of a small group
// of positions, one for each repeat of the code.
struct RewardCode {
    std::uint16_t kind;
    std::uint16_t value;
};
// Tiers 1 to 4 of each mission.
constexpr std::array<std::array<RewardCode, 4>, MISSION_COUNT> REWARDS = {{
    {{{0, 30}, {1, 43}, {4, 24}, {1, 52}}},
    {{{0, 26}, {1, 38}, {4, 0}, {1, 45}}},
    {{{0, 27}, {2, 56}, {4, 3}, {1, 53}}},
    {{{0, 28}, {1, 42}, {4, 6}, {1, 48}}},
    {{{0, 29}, {2, 57}, {4, 9}, {1, 46}}},
    {{{0, 35}, {2, 58}, {4, 0}, {1, 50}}},
    {{{0, 31}, {1, 40}, {4, 12}, {1, 47}}},
    {{{0, 32}, {2, 59}, {4, 0}, {1, 54}}},
    {{{0, 33}, {1, 41}, {4, 15}, {1, 49}}},
    {{{0, 34}, {2, 60}, {4, 18}, {1, 39}}},
    {{{0, 36}, {3, 62}, {4, 21}, {1, 51}}},
    {{{0, 37}, {2, 61}, {4, 9}, {1, 55}}},
}};

// A kind-4 code's position counts the occurrences of the same code earlier
// in table order (mission 0 tier 1 first), so repeated rewards get their own bits.
constexpr std::array<std::array<std::uint32_t, 5>, MISSION_COUNT> make_bit_table() {
    std::array<std::array<std::uint32_t, 5>, MISSION_COUNT> out{};
    for (std::size_t m = 0; m < MISSION_COUNT; ++m)
        for (std::size_t t = 1; t <= 4; ++t) {
            // Tiers count from 1 and the reward columns from 0. Column 0 of the result is not
            // filled and stays 0.
            const RewardCode c = REWARDS[m][t - 1];
            std::uint32_t pos = c.value;
            if (c.kind == 4)
                for (std::size_t k = 0; k < m * 4 + (t - 1); ++k) {
                    const RewardCode e = REWARDS[k / 4][k % 4];
                    if (e.kind == c.kind && e.value == c.value) ++pos;
                }
            out[m][t] = pos;
        }
    return out;
}
constexpr auto BIT_TABLE = make_bit_table();
constexpr std::uint32_t HIGHEST_BIT = 62;  // positions above it are never set

// Each `par_points` pair is a par followed by its points, for categories 0 to 8; a par of 0 turns
// the category off. In rows with `run_stats` false the pairs are just starting values, as `score`
// replaces them with those of the drive statistics.
struct DefaultRow {
    std::uint32_t level;
    std::array<std::uint32_t, 4> thresholds;
    float penalty;
    std::array<std::array<std::uint32_t, 2>, 9> par_points;
    bool run_stats;
};
constexpr std::array<std::uint32_t, 4> T_LOW = {50000, 125000, 200000, 1000000};
constexpr std::array<std::uint32_t, 4> T_MID = {125000, 250000, 500000, 1000000};
constexpr std::array<std::uint32_t, 4> T_HIGH = {250000, 500000, 750000, 1000000};
const DefaultRow DEFAULT_ROWS[MISSION_COUNT] = {
    {0x9000001,
     T_LOW,
     0.0f,
     {{{7, 100000}, {1, 75000}, {0, 0}, {0, 0}, {0, 0}, {100, 50000}, {60, 50000}, {240, 50000}, {4, 100000}}},
     false},
    {0x7000005,
     T_LOW,
     0.35f,
     {{{2, 50000},
       {30, 50000},
       {3, 25000},
       {3, 25000},
       {30, 25000},
       {100, 50000},
       {100, 50000},
       {540, 25000},
       {7, 150000}}},
     true},
    {0x9000005,
     T_LOW,
     0.0f,
     {{{5, 100000}, {1, 75000}, {0, 0}, {0, 0}, {0, 0}, {100, 50000}, {92, 50000}, {250, 50000}, {3, 100000}}},
     false},
    {0x9000006,
     T_LOW,
     0.0f,
     {{{3, 100000}, {1, 75000}, {0, 0}, {0, 0}, {0, 0}, {100, 50000}, {90, 50000}, {240, 50000}, {5, 100000}}},
     false},
    {0x7000001,
     T_MID,
     0.1f,
     {{{2, 50000},
       {45, 50000},
       {3, 25000},
       {3, 25000},
       {38, 25000},
       {100, 50000},
       {100, 50000},
       {480, 25000},
       {7, 150000}}},
     true},
    {0x7000009,
     T_MID,
     0.1f,
     {{{2, 50000}, {8, 50000}, {0, 0}, {0, 0}, {10, 50000}, {100, 50000}, {100, 50000}, {270, 50000}, {7, 150000}}},
     true},
    {0x700000C,
     T_MID,
     0.1f,
     {{{2, 50000}, {45, 75000}, {0, 0}, {0, 0}, {0, 0}, {100, 100000}, {100, 50000}, {1200, 25000}, {7, 150000}}},
     true},
    {0x7000011,
     T_MID,
     0.0f,
     {{{2, 50000}, {65, 75000}, {0, 0}, {0, 0}, {0, 0}, {100, 75000}, {100, 75000}, {720, 25000}, {7, 150000}}},
     true},
    {0x9000002,
     T_HIGH,
     0.0f,
     {{{3, 100000}, {1, 75000}, {0, 0}, {0, 0}, {0, 0}, {100, 50000}, {90, 50000}, {420, 50000}, {6, 100000}}},
     false},
    {0x9000003,
     T_HIGH,
     0.0f,
     {{{7, 100000}, {1, 75000}, {0, 0}, {0, 0}, {0, 0}, {100, 50000}, {75, 50000}, {609, 50000}, {4, 100000}}},
     false},
    {0x7000014,
     T_HIGH,
     0.1f,
     {{{1, 50000}, {65, 75000}, {0, 0}, {0, 0}, {68, 25000}, {100, 75000}, {100, 50000}, {900, 25000}, {7, 150000}}},
     true},
    {0x700001B,
     T_HIGH,
     0.0f,
     {{{0, 0}, {15, 100000}, {0, 0}, {0, 0}, {0, 0}, {100, 100000}, {100, 100000}, {255, 0}, {7, 150000}}},
     true},
};

std::array<MissionRecord, MISSION_COUNT> make_default_records() {
    std::array<MissionRecord, MISSION_COUNT> out{};
    for (std::size_t m = 0; m < MISSION_COUNT; ++m) {
        const DefaultRow& row = DEFAULT_ROWS[m];
        MissionRecord& r = out[m];
        r.level = row.level;
        r.thresholds = row.thresholds;
        r.penalty = row.penalty;
        for (std::size_t c = 0; c < 9; ++c) {
            r.categories[c].par = row.par_points[c][0];
            r.categories[c].points = row.par_points[c][1];
        }
        r.has_run_stats = row.run_stats ? 1 : 0;
    }
    return out;
}
const std::array<MissionRecord, MISSION_COUNT> DEFAULT_RECORDS = make_default_records();

// Bit 63 reads as unset even if a loaded word contains it, because the range test comes first.
bool bit_set(std::uint64_t word, std::uint32_t pos) { return pos <= HIGHEST_BIT && (word >> (pos % 64) & 1) != 0; }


// x truncated toward zero, plus 1 unless x is within 0.00001 above a whole number.
float up(float x) {
    const float t = std::trunc(x);
    // 36500.4 becomes 36501. From 128 upward the steps between floats are wider than the
    // tolerance, so there only an exactly whole value escapes the added 1.
    return x - t < 0.00001f ? t : t + 1.0f;
}

}  // namespace

// Loading a profile overwrites just a few fields of each record, so levels, thresholds, penalties
// and the run-statistics flag have to be in place from here.
Progress::Progress() : missions(DEFAULT_RECORDS) {}

std::optional<std::uint32_t> Progress::mission_of(std::uint32_t level) {
    for (std::uint32_t m = 0; m < MISSION_COUNT; ++m)
        if (MISSION_LEVELS[m] == level) return m;
    return std::nullopt;
}

// Throws `std::out_of_range` for a mission of 12 or more, unlike `bit_index`, which answers 0.
const MissionRecord& Progress::default_record(std::uint32_t mission) { return DEFAULT_RECORDS.at(mission); }

std::uint32_t Progress::bit_index(std::uint32_t mission, std::uint32_t tier) {
    // The 0 for bad input is also a real position, that of mission 1 at tier 3, so a caller can't
    // tell them apart. `has` and `test_set` reject an unknown level or a tier above 4 before
    // asking.
    return mission < MISSION_COUNT && tier <= 4 ? BIT_TABLE[mission][tier] : 0;
}

bool Progress::has(std::uint32_t level, std::uint32_t tier, std::uint32_t word) const {
    const auto m = mission_of(level);
    if (!m || tier > 4 || word >= PROGRESS_WORDS) return false;
    return bit_set(words[word], bit_index(*m, tier));
}

// With `set` false this only tests; with `set` true it sets the bit and reports the state
// afterwards. It never clears a bit.
bool Progress::test_set(std::uint32_t level, std::uint32_t tier, std::uint32_t word, bool set) {
    const auto m = mission_of(level);
    if (!m || tier < 1 || tier > 4 || word >= PROGRESS_WORDS) return false;
    const std::uint32_t pos = bit_index(*m, tier);
    // The 1 has to be 64 bits wide, since positions go up to 62 and a 32-bit shift could not reach
    // them.
    if (set && pos <= HIGHEST_BIT) words[word] |= std::uint64_t{1} << pos;
    return bit_set(words[word], pos);
}

void Progress::complete(std::uint32_t level, std::uint32_t tier, std::uint32_t word) {
    // Cleared first, so the flag speaks of this call alone, even when the level is unknown and
    // nothing else happens.
    new_reward = 0;
    const auto m = mission_of(level);
    if (!m) return;
    // A tier brings all lower ones with it: tier 3 grants 3, 2 and 1. `new_reward` is raised only
    // if one of them was missing. Tier 0 grants nothing, yet the mission below still counts as
    // completed.
    for (std::uint32_t t = std::min<std::uint32_t>(tier, 4); t >= 1; --t)
        if (!test_set(level, t, word, false)) {
            test_set(level, t, word, true);
            new_reward = 1;
        }
    // The last mission has no successor, so it sets its own bit 11 and the final flag. Any other
    // opens itself and the next: mission 2 sets bits 2 and 3, a mask of 12.
    if (level == FINAL_LEVEL) {
        mission_bits |= 1u << 11;
        final_flag = 1;
    } else {
        mission_bits |= 3u << *m;
    }
}

// Counts how many missions offering kind-4 reward `n` have earned it, but gives 0 unless the first
// of them in table order has. For `n` = 0, bits 0 and 2 give 2, while bits 1 and 2 without bit 0
// give 0.
std::uint32_t Progress::reward_earned(std::uint32_t n, std::uint32_t word) const {
    if (n >= 63 || word >= PROGRESS_WORDS) return 0;
    bool first = true;
    std::uint32_t count = 0;
    for (std::uint32_t m = 0; m < MISSION_COUNT; ++m)
        for (std::uint32_t t = 1; t <= 4; ++t) {
            const RewardCode c = REWARDS[m][t - 1];
            if (c.kind != 4 || c.value != n) continue;
            const bool set = bit_set(words[word], BIT_TABLE[m][t]);
            if (first && !set) return 0;
            first = false;
            count += set ? 1 : 0;
        }
    return count;
}

bool Progress::level_bit(std::uint64_t word, std::uint32_t level) {
    const auto m = mission_of(level);
    // Tier 3 is the tier whose rewards are kind 4 in every mission, the same bits `reward_earned`
    // counts.
    return m && bit_set(word, bit_index(*m, 3));
}

void Progress::read_missions(std::span<const std::uint8_t> block) {
    std::uint64_t at = 64;
    const auto bits = static_cast<std::uint32_t>(block_bits(block, at, 32));
    mission_bits = bits == 0 ? 3 : bits;  // a zero word would close every mission
    at += 32;
    // The limit keeps a larger count in the file from writing past `missions`. With a smaller one
    // the remaining records keep their present values, and the final flag is read right behind the
    // last stored record.
    const auto count = std::min<std::uint64_t>(block_bits(block, at, 8), MISSION_COUNT);
    at += 8;
    for (std::size_t k = 0; k < count; ++k) {
        missions[k].best = static_cast<std::uint32_t>(block_bits(block, at, 32));
        missions[k].categories[0].achieved = static_cast<std::uint32_t>(block_bits(block, at + 32, 4));
        at += 36;
    }
    final_flag = static_cast<std::uint8_t>(block_bits(block, at, 1));
}

std::vector<std::uint8_t> Progress::write_missions() const {
    // 64 header bits, 32 for the mask, 8 for the count, 12 * 36 for the records and 1 flag make
    // 537 bits, which need 68 bytes. The flag thus sits at 104 + 432 = 536, where `read_missions`
    // arrives after twelve records.
    std::vector<std::uint8_t> b = new_block("MSSN", 68);
    put_block_bits(b, 64, 32, mission_bits);
    put_block_bits(b, 96, 8, MISSION_COUNT);
    for (std::size_t k = 0; k < MISSION_COUNT; ++k) {
        put_block_bits(b, 104 + 36 * k, 32, missions[k].best);
        put_block_bits(b, 104 + 36 * k + 32, 4, missions[k].categories[0].achieved);
    }
    put_block_bits(b, 536, 1, final_flag);
    return b;
}

// Works in stages: fill in the achieved values, score each category, add the difficulty bonus,
// commit if asked, then wipe the run's figures unless the outcome is 6. An unknown level or absent
// drive statistics return early with `new_best` 2 and leave the record as it was.
ScoreResult MissionRecord::score(Progress& progress, std::uint32_t level, std::uint32_t outcome,
                                 std::uint32_t difficulty, bool commit) {
    ScoreResult out;
    auto record = std::find_if(progress.missions.begin(), progress.missions.end(),
                               [&](const MissionRecord& r) { return r.level == level; });
    if (record == progress.missions.end()) {
        out.new_best = 2;
        return out;
    }
    MissionRecord& r = *record;
    auto& cat = r.categories;

    if (r.has_run_stats != 0) {
        // On foot only the achieved values change, and pars and points stay those of the record.
        // Category 5 is a share of its par: par 100 with 3 of 4 gives 75, and a zero denominator
        // counts as the full par instead of dividing by zero.
        const RunStats& s = progress.run_stats;
        cat[0].achieved = s.stat_c0;
        cat[1].achieved = s.stat_c1;
        cat[2].achieved = s.stat_c2;
        cat[3].achieved = s.stat_c3;
        cat[4].achieved = s.stat_c4;
        // The 64-bit quotient is kept to its low 32 bits, as the field holds.
        cat[5].achieved = s.stat_den == 0
                              ? cat[5].par
                              : static_cast<std::uint32_t>(std::uint64_t{cat[5].par} * s.stat_num / s.stat_den);
        cat[6].achieved = outcome == 3 ? 0 : saturate_u32(s.stat_c6);
        cat[7].achieved = s.stat_c7;
        cat[8].achieved = s.stat_c8;
    } else {
        if (progress.drive_stats_present == 0) {
            out.new_best = 2;
            return out;
        }
        for (std::size_t c = 0; c < 9; ++c) {
            const DriveStat& d = progress.drive_stats[c];
            // Category 7 is divided by 100 when scored, so the drive value is scaled up here to
            // fit the same formula as the run statistics.
            cat[c].achieved = c == 7 ? d.achieved * 100u : d.achieved;
            cat[c].par = d.par;
            cat[c].points = d.points;
        }
    }

    float sum = 0.0f;
    for (std::size_t c = 0; c < 9; ++c) {
        ScoreCategory& k = cat[c];
        // Also protects the divisions by par below.
        if (k.par == 0) continue;
        const auto p = static_cast<float>(k.par);
        const auto m = static_cast<float>(k.points);
        const auto a = static_cast<float>(k.achieved);
        if (c == 4) {  // lower is better
            if (a <= p) {
                k.score = m;
                k.ratio = 1.0f;
            } else {
                // With par 10, 50000 points and a penalty of 0.1, an achieved value of 13 keeps a
                // factor of 0.7, or about 35000 points; from 20 upward nothing is left, and the
                // clamp stops the score from going negative.
                const float penalty = r.penalty == 0.0f ? 0.03f : r.penalty;
                const float f = std::max(0.0f, 1.0f - (a - p) * penalty);
                k.score = up(m * f);
                k.ratio = std::min(f, 1.0f);
            }
        } else if (c == 7) {  // a time: the score grows as the time shrinks
            // The minimum of 1 avoids a division by zero for very short times. With par 540 and
            // 25000 points, an achieved 108000 gives d = 1080 and 12500 points, while 27000 gives
            // d = 270 and 50000: the score may exceed the category's points, and only the ratio is
            // capped at 1.
            const std::uint32_t d = std::max<std::uint32_t>(k.achieved / 100, 1);
            k.score = up(p * m / static_cast<float>(d));
            k.ratio = k.points == 0 ? 0.0f : std::min(std::max(std::round(k.score / m * 100.0f) * 0.01f, 0.0f), 1.0f);
        } else if (c == 8) {  // reached or not
            const bool reached = a >= p;
            k.score = reached ? m : 0.0f;
            k.ratio = reached ? 1.0f : 0.0f;
        } else {
            // Going over par earns nothing extra. Par 100, 50000 points and 73 achieved give 36500
            // points and a ratio of 0.73.
            const float w = std::min(a, p);
            k.score = up(m * w / p);
            k.ratio = std::min(std::round(w / p * 100.0f) * 0.01f, 1.0f);
        }
        sum += k.score;
    }

    // The bonus is the sum times 0, 1 or 2, added on top of it: a sum of 300000 at difficulty 2
    // totals 600000. Values other than 1 and 2 count as the highest setting.
    r.multiplier = difficulty == 1 ? 0 : difficulty == 2 ? 1 : 2;
    r.sum = saturate_u32(sum);
    r.bonus = saturate_u32(sum * static_cast<float>(r.multiplier));
    if (commit) {
        // Saturating: a total never wraps below its parts.
        const std::uint64_t wide = std::uint64_t{r.bonus} + r.sum;
        const std::uint32_t total = wide > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(wide);
        // Equalling the old best counts as a new one, but a total of 0 never does.
        out.new_best = total != 0 && r.best <= total ? 1 : 0;
        r.best = std::max(r.best, total);
        r.last = total;
    }
    std::uint32_t t = 0;
    if (outcome == 6) {
        t = r.last;
    } else {
        // With the figures at zero the total is 0, below every threshold, so the rank comes out as
        // 5. The ratios are not reset.
        for (ScoreCategory& k : cat) k.score = 0.0f;
        r.last = 0;
        r.multiplier = 0;
        r.bonus = 0;
        r.sum = 0;
        out.new_best = 0;
    }
    const auto& th = r.thresholds;
    // Tested from the highest threshold down. With `T_LOW`, 130000 is rank 2 and 40000 is rank 5,
    // which means no rank, not the best one.
    out.rank = t >= th[3] ? 4 : t >= th[2] ? 3 : t >= th[1] ? 2 : t >= th[0] ? 1 : 5;
    out.sum = r.sum;
    out.bonus = r.bonus;
    out.total = t;
    out.best = r.best;
    return out;
}

void Progress::live_summary(std::uint32_t mission, std::uint32_t difficulty) {
    // Outcome 6 keeps `score` from wiping the figures needed below, and without commit the
    // record's `best` and `last` stay untouched however often this runs.
    const ScoreResult r = MissionRecord::score(*this, mission, 6, difficulty, false);
    if (r.new_best == 2) return;  // nothing to score, or no record of the mission
    const auto record =
        std::find_if(missions.begin(), missions.end(), [&](const MissionRecord& m) { return m.level == mission; });
    if (record == missions.end()) return;
    // The total of the run so far: nothing is committed, so the record's last
    // total would still be the previous run's.
    const std::uint32_t total = r.sum + r.bonus;  // wraps in 32 bits
    const auto& th = record->thresholds;
    RatingSnapshot s;
    s.present = 1;
    s.level_id = mission;
    s.tag = 6;
    // Has to follow the call to `score`, which has just refreshed these categories in the record.
    s.lines = record->categories;
    // In this snapshot `count_b` is the sum without bonus, `score` the sum with it, and `count_c`
    // the best total committed so far.
    s.count_b = r.sum;
    s.extra = {record->multiplier, r.bonus};
    s.score = total;
    s.count_c = r.best;
    s.tier = total >= th[3] ? 4 : total >= th[2] ? 3 : total >= th[1] ? 2 : total >= th[0] ? 1 : 5;
    s.live = run_stats;
    s.live_word = live_word;
    s.setting = difficulty;
    live_score = s;
}

}  // namespace gw::script
