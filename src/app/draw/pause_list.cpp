#include "app/draw/pause_list.hpp"

#include "core/short_list.hpp"

namespace gw::app {

namespace {
constexpr std::uint32_t DONE_KIND = 4;
}  // namespace

std::vector<PauseListItem> pause_list_items(const ProgressItemAt& item_at, std::uint32_t count) {
    std::vector<PauseListItem> items;
    for (std::uint32_t i = 0; i < count; ++i)
        if (const std::optional<ProgressItem> item = item_at(i))
            short_list_push(items, PauseListItem{item->first, item->second, item->kind == DONE_KIND});
    return items;
}

}  // namespace gw::app
