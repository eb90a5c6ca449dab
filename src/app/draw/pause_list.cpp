/*
 * Turns a mission's objectives into the entries of the pause page. level_progress lists the
 * objectives that belong to the level and returns a lookup by index with their count;
 * pause_list_items calls that lookup for each index and keeps the items it finds.
 */
#include "app/draw/pause_list.hpp"

#include <algorithm>
#include <memory>

#include "core/short_list.hpp"

namespace gw::app {

namespace {
constexpr std::uint32_t DONE_KIND = 4;
constexpr std::uint32_t FIRST_LISTED_KIND = 2;
}  // namespace

std::vector<PauseListItem> pause_list_items(const ProgressItemAt& item_at, std::uint32_t count) {
    std::vector<PauseListItem> items;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const std::optional<ProgressItem> item = item_at(i))
            short_list_push(items, PauseListItem{item->first, item->second, item->kind == DONE_KIND});
    return items;
}

LevelProgress level_progress(const script::Mission& mission, std::uint32_t level_id) {
    struct Listed {
        std::size_t row, index;
    };
    const auto& stages = script::MISSION_STAGES;
    const auto own = std::ranges::find(stages, level_id, &script::MissionStage::level);
    auto listed = std::make_shared<std::vector<Listed>>();
    // A level id that is not in the stage table leaves the list empty and the count 0.
    if (own != stages.end())
        for (std::size_t r = 0; r < stages.size(); ++r)
            if (stages[r].mission == own->mission && stages[r].stage <= own->stage)
                for (std::size_t i = 0; i < stages[r].objectives.size(); ++i) listed->push_back({r, i});
    const auto count = static_cast<std::uint32_t>(listed->size());
    // The position list is shared by copies of this function, but the mission is held by reference
    // and must outlive them. States are read at each call, so an objective revealed later appears
    // without building the record again.
    return {[listed, &mission](std::uint32_t at) -> std::optional<ProgressItem> {
                if (at >= listed->size()) return std::nullopt;
                const Listed l = (*listed)[at];
                // The state table is sized apart from the stage table, so both indices are checked
                // before use.
                if (l.row >= mission.objective_states.size() || l.index >= mission.objective_states[l.row].size())
                    return std::nullopt;
                const std::uint32_t kind = mission.objective_states[l.row][l.index];
                if (kind < FIRST_LISTED_KIND) return std::nullopt;
                const script::Objective& o = script::MISSION_STAGES[l.row].objectives[l.index];
                return ProgressItem{kind, o.text, o.detail_text};
            },
            count};
}

}  // namespace gw::app
