/*
 * Creates zeroed objective states and rates a finished level: the scoring decides whether the
 * level counts, then its mission record is turned into a score, a tier and a snapshot kept in the
 * block.
 */
#include "game/mission/missions.hpp"

namespace gw::world {

std::vector<std::vector<std::uint32_t>> objective_state_lists(std::span<const std::size_t> objective_counts) {
    std::vector<std::vector<std::uint32_t>> out;
    out.reserve(objective_counts.size());
    for (const std::size_t n : objective_counts) out.emplace_back(n, 0u);
    return out;
}

MissionProgressView mission_progress_view(MissionBlock& block, std::uint32_t level_id, std::uint32_t kind,
                                          std::uint32_t setting, std::uint8_t flag) {
    const script::ScoreResult r = script::MissionRecord::score(block, level_id, kind, setting, flag != 0);
    return {r.new_best == 2 ? MissionProgressView::NO_MISSION : 0u};
}

RatingSnapshot mission_rating_snapshot(MissionBlock& block, std::uint32_t level_id, std::uint32_t setting) {
    return mission_rating_snapshot(block, level_id, setting, mission_progress_view);
}

RatingSnapshot mission_rating_snapshot(MissionBlock& block, std::uint32_t level_id, std::uint32_t setting,
                                       const MissionProgressFn& progress_view) {
    RatingSnapshot out;
    // The view takes the block by mutable reference, so the record is looked up only afterwards
    // and read as the view leaves it.
    if (progress_view(block, level_id, 6, setting, 0).tag == MissionProgressView::NO_MISSION) return out;
    const MissionRecord* entry = nullptr;
    for (const MissionRecord& r : block.missions)
        if (r.level == level_id) {
            entry = &r;
            break;
        }
    if (entry == nullptr) return out;

    const std::uint32_t score = entry->sum + entry->best;  // wraps in 32 bits
    const auto& t = entry->thresholds;
    // Thresholds are tried from the last down, which relies on them ascending, and reaching one
    // exactly is enough. With 100, 200, 300 and 400, a score of 250 gives tier 2, while 99 stays
    // at 5, below them all.
    std::uint32_t tier = 5;
    if (score >= t[3])
        tier = 4;
    else if (score >= t[2])
        tier = 3;
    else if (score >= t[1])
        tier = 2;
    else if (score >= t[0])
        tier = 1;

    out.present = 1;
    out.level_id = level_id;
    out.tag = 6;
    out.lines = entry->categories;
    out.count_b = entry->best;
    out.extra = {entry->multiplier, entry->bonus};
    out.score = score;
    out.count_c = entry->last;
    out.tier = tier;
    out.live = block.run_stats;
    out.live_word = block.live_word;
    out.setting = setting;
    // Stored last, once each field is filled, so the block's copy equals the returned one.
    block.snapshot = out;
    return out;
}

}  // namespace gw::world
