// A player's earned entries of the single-player levels, as the front end's
// pages and the slot collection ask for them: each objective of the fixed
// stage table (`MISSION_STAGES`, one row per level, in mission order) is an
// entry, and the player keeps one value per entry; a value above 1 counts as
// earned.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace gw::script {

struct EntryProgress {
    // Row r holds the values of the stage table's row r, entry by entry. A row
    // may be shorter than its table row or missing: a missing value is 0.
    std::vector<std::vector<std::uint32_t>> rows;
    std::uint32_t mission = 0;      // the mission's first level id
    std::uint32_t level_limit = 0;  // the last level index within the mission that counts
};

struct EarnedEntry {
    std::uint32_t value = 0;
    std::uint32_t a = 0;  // the entry's text id
    std::uint32_t b = 0;  // its detail text id (all ones: none)
    bool operator==(const EarnedEntry&) const = default;
};

// The earned entries of the mission's levels with an index up to the limit.
std::uint64_t count_earned_entries(const EntryProgress& progress);

// The earned entry that has `n` earned entries before it, in table order, over
// the same rows; none when there are n or fewer.
std::optional<EarnedEntry> nth_earned_entry(const EntryProgress& progress, std::uint64_t n);

}  // namespace gw::script
