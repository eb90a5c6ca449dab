/*
 * Picks the rows to draw around the cursor and wraps multi-line text, keeping no state between
 * calls.
 */
#include "ui/list_rows.hpp"

#include "ui/menu_aids.hpp"

namespace gw::ui {

std::vector<std::pair<std::uint64_t, std::int32_t>> rows_around_cursor(const MenuState& state, std::int32_t first,
                                                                       std::int32_t last, std::uint64_t count) {
    std::vector<std::pair<std::uint64_t, std::int32_t>> rows;
    const auto centre = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.cursor));
    // The offset and the sum are 64-bit, so neither can overflow at the 32-bit limits. With the
    // cursor at 1, offsets -2 to 2 and 3 rows, the result is (0, -1), (1, 0), (2, 1).
    for (std::int64_t o = first; o <= last; ++o) {
        const std::int64_t r = std::int64_t{centre} + o;
        if (r >= 0 && static_cast<std::uint64_t>(r) < count)
            rows.emplace_back(static_cast<std::uint64_t>(r), static_cast<std::int32_t>(o));
    }
    return rows;
}

std::vector<std::string> wrapped_lines(std::string_view text, const HudFont& font) {
    std::vector<std::string> lines;
    for (;;) {
        const std::size_t cut = text.find('\n');
        for (std::string& line : wrap_text_lines(text.substr(0, cut), font, WRAPPED_LINES_WIDTH))
            lines.push_back(std::move(line));
        // The last piece has no line feed. Leaving here matters: npos + 1 is 0, which would remove
        // nothing and repeat the piece for ever.
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
    return lines;
}

}  // namespace gw::ui
