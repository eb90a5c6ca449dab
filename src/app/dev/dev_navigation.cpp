// The developer panel's list keys and its filter.
#include "app/dev/dev.hpp"

#include <algorithm>

#include "core/text.hpp"

namespace gw::app {

// Only the argument is lowered, so a page name in DEV_PAGES has to be lower case to be found. The
// result is the index that DevPanel::page holds.
std::optional<std::uint32_t> page_by_name(std::string_view name) {
    const std::string lowered = ascii_lowercase(name);
    for (std::uint32_t i = 0; i < DEV_PAGES.size(); ++i)
        if (lowered == DEV_PAGES[i]) return i;
    return std::nullopt;
}

void DevText::push(char32_t c) {
    if (text.size() > LIMIT) return;
    if (c >= U'A' && c <= U'Z') c += U'a' - U'A';
    utf8_append(text, c);
}

void DevPanel::push_filter_char(char32_t c) {
    filter.push(c);
    // A new character changes which rows match, so the old index could point at an unrelated row.
    selection = 0;
}

std::optional<DevAction> DevPanel::navigate(const App* game, DevNav command) {
    switch (command) {
        case DevNav::Up:
        case DevNav::Down: {
            const std::size_t n = build_pages(game).size();
            // Besides having nothing to select, an empty list would make the modulo below divide
            // by zero. Otherwise both directions wrap: with 5 rows, Up from 0 gives 4 and Down
            // from 4 gives 0.
            if (n == 0) return std::nullopt;
            if (command == DevNav::Up)
                selection = (selection != 0 ? selection : n) - 1;
            else
                selection = (selection + 1) % n;
            return std::nullopt;
        }
        case DevNav::Enter: return selected_action(game);
        case DevNav::PreviousPage:
        case DevNav::NextPage:
            // Pages stop at either end instead of wrapping like the rows. The filter is dropped
            // because it was typed for the page being left.
            page = command == DevNav::PreviousPage ? (page == 0 ? 0 : page - 1)
                                                   : std::min<std::uint64_t>(page + 1, DEV_LAST_PAGE);
            selection = 0;
            filter.text.clear();
            return std::nullopt;
        case DevNav::Backspace:
            if (!filter.text.empty()) {
                // A whole UTF-8 character: its continuation bytes and its lead.
                std::string& t = filter.text;
                while (t.size() > 1 && (static_cast<unsigned char>(t.back()) & 0xC0u) == 0x80u) t.pop_back();
                // For "é", bytes C3 A9, the loop drops A9 and this drops C3. The loop's size test
                // leaves one byte for it.
                t.pop_back();
            } else if (page != 0) {
                page = 0;
                selection = 0;
            }
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DevAction> DevPanel::selected_action(const App* game) const {
    const std::vector<DevEntry> rows = build_pages(game);
    if (rows.empty()) return std::nullopt;
    // The list is rebuilt on each call and may have become shorter than the stored selection, so
    // the index is clamped to the last row.
    return rows[std::min<std::uint64_t>(selection, rows.size() - 1)].action;
}

}  // namespace gw::app
