// The mission state's start (one objective-state list per row of the mission
// objective table) and the rating snapshot taken at the end of a single-player
// level.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "game/mission/progress.hpp"

namespace gw::world {

// One list per row, in row order, each of its row's objective count zeros.
std::vector<std::vector<std::uint32_t>> objective_state_lists(std::span<const std::size_t> objective_counts);

// The mission records, the snapshot and the block are the profile's mission
// progress: the block's live flag is `drive_stats_present`, its live counters
// the run statistics.
using MissionRecord = script::MissionRecord;
using RatingSnapshot = script::RatingSnapshot;
using MissionBlock = script::Progress;

// What the rating asks of the mission progress view: only its tag.
struct MissionProgressView {
    static constexpr std::uint32_t NO_MISSION = 2;
    std::uint32_t tag = 0;
};
// The mission code's progress view, called with (block, level id, 6, setting, 0).
using MissionProgressFn = std::function<MissionProgressView(MissionBlock&, std::uint32_t level_id, std::uint32_t kind,
                                                            std::uint32_t setting, std::uint8_t flag)>;

// The mission progress view the game uses: the scoring without commit.
MissionProgressView mission_progress_view(MissionBlock& block, std::uint32_t level_id, std::uint32_t kind,
                                          std::uint32_t setting, std::uint8_t flag);

// Builds the level's snapshot and, when it is present, stores a copy in the
// block. Without a mission the result has `present` 0 and the block is left
// as it was.
RatingSnapshot mission_rating_snapshot(MissionBlock& block, std::uint32_t level_id, std::uint32_t setting,
                                       const MissionProgressFn& progress_view);
RatingSnapshot mission_rating_snapshot(MissionBlock& block, std::uint32_t level_id, std::uint32_t setting);

}  // namespace gw::world
