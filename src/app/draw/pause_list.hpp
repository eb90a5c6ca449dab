// The pause page's list of the level's progress items, as the front-end
// shot and the pause-list builder of the frame render fill it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "game/mission/mission.hpp"

namespace gw::app {

// One item of the loaded level's progress record: its kind (at least 2; 4
// marks it done) and two values.
struct ProgressItem {
    std::uint32_t kind = 0;
    std::uint32_t first = 0;
    std::uint32_t second = 0;
};

// One entry of the pause list.
struct PauseListItem {
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    bool done = false;  // the item's kind is exactly 4
    bool operator==(const PauseListItem&) const = default;
};

// The progress record's item at an index, or none where it has none.
using ProgressItemAt = std::function<std::optional<ProgressItem>(std::uint32_t index)>;

// The items at indices 0 to `count` - 1 in order; absent ones are skipped.
std::vector<PauseListItem> pause_list_items(const ProgressItemAt& item_at, std::uint32_t count);

// The level's progress record as the mission keeps it: the objectives of the
// mission's stages up to the level's own, in table order, each with its
// state as the kind and its text and detail text as the values; an
// objective not yet revealed (state below 2) is no item.
struct LevelProgress {
    ProgressItemAt item;
    std::uint32_t count = 0;
};
LevelProgress level_progress(const script::Mission& mission, std::uint32_t level_id);

}  // namespace gw::app
