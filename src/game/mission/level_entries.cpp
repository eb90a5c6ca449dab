#include "game/mission/level_entries.hpp"

#include "game/mission/mission.hpp"

namespace gw::script {

namespace {

// Calls `visit(entry, value)` for every entry of the rows that count, in
// table order, until it returns true. The rows of other missions are passed
// over; the first row of the mission past the limit ends the walk.
template <class Visit>
void walk_entries(const EntryProgress& progress, Visit visit) {
    for (std::size_t r = 0; r < MISSION_STAGES.size(); ++r) {
        const MissionStage& row = MISSION_STAGES[r];
        if (row.mission != progress.mission) continue;
        if (row.stage > progress.level_limit) return;
        const std::vector<std::uint32_t>* values = r < progress.rows.size() ? &progress.rows[r] : nullptr;
        for (std::size_t k = 0; k < row.objectives.size(); ++k) {
            const std::uint32_t value = values != nullptr && k < values->size() ? (*values)[k] : 0;
            if (visit(row.objectives[k], value)) return;
        }
    }
}

bool earned(std::uint32_t value) { return value > 1; }

}  // namespace

std::uint64_t count_earned_entries(const EntryProgress& progress) {
    std::uint64_t count = 0;
    walk_entries(progress, [&](const Objective&, std::uint32_t value) {
        if (earned(value)) ++count;
        return false;
    });
    return count;
}

std::optional<EarnedEntry> nth_earned_entry(const EntryProgress& progress, std::uint64_t n) {
    std::optional<EarnedEntry> found;
    std::uint64_t passed = 0;
    walk_entries(progress, [&](const Objective& entry, std::uint32_t value) {
        if (!earned(value)) return false;
        if (passed++ < n) return false;
        found = EarnedEntry{value, entry.text, entry.detail_text};
        return true;
    });
    return found;
}

}  // namespace gw::script
