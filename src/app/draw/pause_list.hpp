// The pause page's list of the level's progress items, as the front-end
// shot and the pause-list builder of the frame render fill it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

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

}  // namespace gw::app
