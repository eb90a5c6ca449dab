// The rows around a list's cursor and the 320-unit wrapped lines.
#include "ui/list_rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/render/draw_list_kit.hpp"
#include "support/ui/menu_kit.hpp"
#include "ui/menu_aids.hpp"

namespace gw::ui {
namespace list_rows_test {

using Rows = std::vector<std::pair<std::uint64_t, std::int32_t>>;

TEST(ListRows, RowsAroundTheCursorWithinTheList) {
    const struct {
        std::uint64_t cursor;
        std::int32_t first, last;
        std::uint64_t count;
        Rows rows;
    } cases[] = {
        {0, -2, 2, 5, {{0, 0}, {1, 1}, {2, 2}}},
        {4, -2, 2, 5, {{2, -2}, {3, -1}, {4, 0}}},
        {2, -1, 1, 5, {{1, -1}, {2, 0}, {3, 1}}},
        {2, 1, -1, 5, {}},
        {0, 0, 0, 0, {}},
        // Only the low 32 bits count, read as signed: 0x1_0000_0003 is row 3, 0xFFFF_FFFF is -1.
        {0x100000003u, 0, 1, 5, {{3, 0}, {4, 1}}},
        {0xFFFFFFFFu, 0, 2, 5, {{0, 1}, {1, 2}}},
        {0, INT32_MAX - 1, INT32_MAX, UINT64_MAX, {{INT32_MAX - 1, INT32_MAX - 1}, {INT32_MAX, INT32_MAX}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.first << ".." << c.last);
        MenuState s = test::MenuKit().build();
        s.cursor = c.cursor;
        EXPECT_EQ(rows_around_cursor(s, c.first, c.last, c.count), c.rows);
    }
}

TEST(ListRows, WrappedLinesWrapEveryPieceToTheColumn) {
    const HudFont font = test::kit_font();
    // 23 words of "ab" (14 + 5 between) make more than 320 units.
    std::string words = "ab";
    for (int i = 0; i < 22; ++i) words += " ab";
    const std::string text = words + "\n\ncd\n";
    std::vector<std::string> want = wrap_text_lines(words, font, 320);
    ASSERT_GT(want.size(), 1u);
    want.emplace_back("");
    want.emplace_back("cd");
    want.emplace_back("");
    EXPECT_EQ(wrapped_lines(text, font), want);
}

}  // namespace list_rows_test
}  // namespace gw::ui
