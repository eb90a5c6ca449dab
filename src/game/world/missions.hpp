// The mission state's start (one objective-state list per row of the mission
// objective table) and the rating snapshot taken at the end of a single-player
// level.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace gw::world {

// One list per row, in row order, each of its row's objective count zeros.
std::vector<std::vector<std::uint32_t>> objective_state_lists(std::span<const std::size_t> objective_counts);

struct MissionRecord {
    std::array<std::uint32_t, 4> thresholds{};  // t0..t3: the scores of tiers 1 to 4
    std::uint32_t level_id = 0;
    std::uint32_t word = 0;                 // not read by the rating
    std::array<std::uint8_t, 180> lines{};  // nine score lines of 20 bytes
    std::array<std::uint32_t, 2> extra{};
    std::uint32_t count_a = 0;
    std::uint32_t count_b = 0;
    std::uint32_t count_c = 0;
    std::uint8_t has_results = 0;  // read by the progress view
};

struct RatingSnapshot {
    std::uint32_t present = 0;  // 0: the level has no rating, every other field 0
    std::uint32_t level_id = 0;
    std::uint32_t tag = 0;  // 6 when present
    std::array<std::uint8_t, 180> lines{};
    std::uint32_t count_b = 0;
    std::array<std::uint32_t, 2> extra{};
    std::uint32_t score = 0;  // count_a + count_b, wrapping
    std::uint32_t count_c = 0;
    std::uint32_t tier = 0;  // 1 to 5
    std::array<std::uint8_t, 48> live{};
    std::uint32_t live_word = 0;
    std::uint32_t setting = 0;

    bool operator==(const RatingSnapshot&) const = default;
};

struct MissionBlock {
    std::uint8_t live_flag = 0;
    RatingSnapshot snapshot;  // the last snapshot taken
    std::array<std::uint8_t, 48> live{};
    std::uint32_t live_word = 0;
    std::array<MissionRecord, 12> records{};
};

// What the rating asks of the mission progress view: only its tag.
struct MissionProgressView {
    static constexpr std::uint32_t NO_MISSION = 2;
    std::uint32_t tag = 0;
};
// The mission code's progress view, called with (block, level id, 6, setting, 0).
using MissionProgressFn = std::function<MissionProgressView(
    const MissionBlock&, std::uint32_t level_id, std::uint32_t kind, std::uint32_t setting, std::uint8_t flag)>;

// Builds the level's snapshot and, when it is present, stores a copy in the
// block. Without a mission the result has `present` 0 and the block is left
// as it was.
RatingSnapshot mission_rating_snapshot(MissionBlock& block, std::uint32_t level_id, std::uint32_t setting,
                                       const MissionProgressFn& progress_view);

}  // namespace gw::world
