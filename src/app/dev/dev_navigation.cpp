// The developer panel's list keys and filter, and the collision boxes around a point.
#include "app/dev/dev.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace gw::app {

std::optional<std::uint32_t> page_by_name(std::string_view name) {
    std::string lowered(name);
    for (char& c : lowered) c = ascii_lower(c);
    for (std::uint32_t i = 0; i < DEV_PAGE_NAMES.size(); ++i)
        if (lowered == DEV_PAGE_NAMES[i]) return i;
    return std::nullopt;
}

void DevText::push_char(char c) {
    if (text.size() >= LIMIT) return;
    text.push_back(ascii_lower(c));
}

void DevPanel::navigate(const App& app, std::uint32_t code) {
    switch (code) {
        case 0:
        case 1: {
            const std::vector<DevPage> pages = build_pages(app);
            const std::size_t n = page < pages.size() ? pages[page].entries.size() : 0;
            if (n == 0) return;
            const auto last = static_cast<std::uint32_t>(n - 1);
            const std::uint32_t at = std::min(selection, last);
            if (code == 0)
                selection = at == 0 ? last : at - 1;
            else
                selection = at >= last ? 0 : at + 1;
            return;
        }
        case 3:
        case 4:
            page = code == 3 ? (page == 0 ? 0 : page - 1) : std::min(page + 1, DEV_LAST_PAGE);
            selection = 0;
            filter.text.clear();
            return;
        case 5:
            if (!filter.text.empty()) {
                filter.text.pop_back();
            } else if (page != 0) {
                page = 0;
                selection = 0;
            }
            return;
        default: return;
    }
}

std::optional<DevAction> DevPanel::selected_action(const App& app) const {
    const std::vector<DevPage> pages = build_pages(app);
    if (page >= pages.size() || pages[page].entries.empty()) return std::nullopt;
    const std::vector<DevEntry>& entries = pages[page].entries;
    return entries[std::min<std::size_t>(selection, entries.size() - 1)].action;
}

std::vector<std::string> boxes_containing(std::span<const scene::ColliderBox> boxes, Vec3 point) {
    std::vector<std::string> names;
    for (const scene::ColliderBox& b : boxes) {
        if (point.x >= b.min.x - 0.5f && point.x <= b.max.x + 0.5f && point.z >= b.min.z - 0.5f &&
            point.z <= b.max.z + 0.5f && point.y >= b.min.y - 2.0f && point.y <= b.max.y + 0.5f)
            names.push_back(b.name);
    }
    return names;
}

}  // namespace gw::app
