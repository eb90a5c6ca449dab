// Mission progress of one player profile: the twelve single-player missions'
// records, the reward bits earned per tier, the open missions, and the scoring
// of a run into the mission's record.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace gw::script {

constexpr std::size_t MISSION_COUNT = 12;
constexpr std::size_t PROGRESS_WORDS = 21;

// One line of a mission's score: 20 bytes, as the rating snapshot copies them.
struct ScoreCategory {
    std::uint32_t par = 0;  // 0: the category is not used
    std::uint32_t points = 0;
    std::uint32_t achieved = 0;
    float ratio = 0.0f;  // 0 to 1
    float score = 0.0f;
    bool operator==(const ScoreCategory&) const = default;
};

// What a driving level leaves for the debrief, per score category.
struct DriveStat {
    std::uint32_t achieved = 0;
    std::uint32_t par = 0;
    std::uint32_t points = 0;
    bool operator==(const DriveStat&) const = default;
};

// The statistics of the last on-foot run.
struct RunStats {
    std::uint32_t stat_c4 = 0;
    std::uint32_t stat_den = 0;  // category 5 is par * num / den
    std::uint32_t stat_num = 0;
    std::uint32_t stat_c1 = 0;
    std::uint32_t stat_c2 = 0;
    std::uint32_t stat_c3 = 0;
    float stat_c6 = 0.0f;
    std::uint32_t stat_c0 = 0;
    std::uint32_t stat_c8 = 0;
    std::uint32_t stat_c7 = 0;
    bool operator==(const RunStats&) const = default;
};

struct ScoreResult {
    std::uint32_t sum = 0;
    std::uint32_t bonus = 0;
    std::uint32_t total = 0;
    std::uint32_t best = 0;
    std::uint32_t rank = 0;     // 1 to 4, 5 for none
    std::uint8_t new_best = 0;  // 2: nothing to score
    bool operator==(const ScoreResult&) const = default;
};

struct Progress;

struct MissionRecord {
    std::array<std::uint32_t, 4> thresholds{};  // the scores of ranks 1 to 4
    std::uint32_t level = 0;                    // the mission's first level id
    float penalty = 0.0f;                       // category 4's loss per unit over par; 0 means 0.03
    std::array<ScoreCategory, 9> categories{};
    std::uint32_t multiplier = 0;  // of the last scoring
    std::uint32_t bonus = 0;
    std::uint32_t sum = 0;
    std::uint32_t best = 0;
    std::uint32_t last = 0;
    std::uint8_t has_run_stats = 0;  // on foot: achieved values from the run statistics

    bool operator==(const MissionRecord&) const = default;

    // Scores the run of `level` into its record (see ScoreResult); `commit`
    // makes the total count for the best and the last total.
    static ScoreResult score(Progress& progress, std::uint32_t level, std::uint32_t outcome, std::uint32_t difficulty,
                             bool commit);
};

// The last rating of a finished level, kept in the progress record.
struct RatingSnapshot {
    std::uint32_t present = 0;  // 0: the level has no rating, every other field 0
    std::uint32_t level_id = 0;
    std::uint32_t tag = 0;  // 6 when present
    std::array<ScoreCategory, 9> lines{};
    std::uint32_t count_b = 0;             // the record's best
    std::array<std::uint32_t, 2> extra{};  // the record's multiplier and bonus
    std::uint32_t score = 0;               // sum + best, wrapping
    std::uint32_t count_c = 0;             // the record's last total
    std::uint32_t tier = 0;                // 1 to 5
    RunStats live;
    std::uint32_t live_word = 0;
    std::uint32_t setting = 0;

    bool operator==(const RatingSnapshot&) const = default;
};

struct Progress {
    std::uint8_t drive_stats_present = 1;
    std::array<DriveStat, 9> drive_stats{};
    RunStats run_stats;
    std::array<MissionRecord, MISSION_COUNT> missions;
    std::array<std::uint64_t, PROGRESS_WORDS> words{};  // word 0 is the profile's; the rest scratch
    std::uint32_t mission_bits = 3;                     // the open missions: c and c + 1 after completing c
    std::uint8_t final_flag = 0;
    std::uint8_t new_reward = 0;
    // Kept for the result screens; not stored in the profile file.
    RatingSnapshot snapshot;
    std::uint32_t live_word = 0;
    RatingSnapshot live_score;  // the running mission scored as if complete, refreshed every tick

    Progress();
    bool operator==(const Progress&) const = default;

    // Mission number (0 to 11) of a mission's first level id.
    static std::optional<std::uint32_t> mission_of(std::uint32_t level);
    static const MissionRecord& default_record(std::uint32_t mission);
    // Bit position of a mission's (0 to 11) reward at a tier (0 to 4).
    static std::uint32_t bit_index(std::uint32_t mission, std::uint32_t tier);

    bool has(std::uint32_t level, std::uint32_t tier, std::uint32_t word) const;
    bool test_set(std::uint32_t level, std::uint32_t tier, std::uint32_t word, bool set);
    void complete(std::uint32_t level, std::uint32_t tier, std::uint32_t word);
    std::uint32_t reward_earned(std::uint32_t n, std::uint32_t word) const;
    static bool level_bit(std::uint64_t word, std::uint32_t level);

    // Scores mission `mission` (its first level id) as complete without
    // committing and, when it has something to score, refreshes `live_score`.
    void live_summary(std::uint32_t mission, std::uint32_t difficulty);

    // The "MSSN" block: `block` is the whole block, header included; bits
    // beyond it read as 0.
    void read_missions(std::span<const std::uint8_t> block);
    // The 68 bytes of the block, header included.
    std::vector<std::uint8_t> write_missions() const;
};

}  // namespace gw::script
