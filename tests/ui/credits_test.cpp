// The credits roll: the table's shape, the lines on screen along the roll as
// the menu tick advances it, the fade, and the page's elements from a table
// built here.
#include "ui/credits.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ui/numbered_texts.hpp"
#include "ui/menu_tick.hpp"

namespace gw::ui {
namespace credits_test {

bool has_text(const CreditCell& c) { return c.kind == CreditCell::TableText || c.kind == CreditCell::Literal; }

TEST(CreditLines, KeepTheRollsShapeWithNeutralTexts) {
    std::size_t single = 0, left = 0, right = 0;
    for (std::size_t n = 0; n < CREDIT_LINES.size(); ++n) {
        SCOPED_TRACE(n);
        const CreditLine& line = CREDIT_LINES[n];
        single += line.single_column == 1 ? 1 : 0;
        left += has_text(line.left) ? 1 : 0;
        right += has_text(line.right) ? 1 : 0;
        if (has_text(line.left)) {
            EXPECT_EQ(line.left.literal, "Credits line " + std::to_string(n));
        }
        if (has_text(line.right)) {
            EXPECT_EQ(line.right.literal, "");
        }
        if (line.single_column == 1) {
            EXPECT_FALSE(has_text(line.right));
        }
        EXPECT_LE(line.left.literal.size(), 46u);
        EXPECT_LE(line.right.literal.size(), 24u);
    }
    EXPECT_EQ(CREDIT_LINES.size(), 578u);
    EXPECT_EQ(single, 270u);
    EXPECT_EQ(left, 146u + 308u);
    EXPECT_EQ(right, 63u + 196u);
    // The lines on screen at tick 1200 are a single column of names.
    for (std::size_t n = 59; n <= 84; ++n) EXPECT_EQ(CREDIT_LINES[n].single_column, 1) << n;
}

MenuState rolled(std::uint32_t ticks, bool bonus = false) {
    MenuState m = MenuState::reset(false);
    m.page = Page::Credits;
    m.credits_bonus = bonus ? 1 : 0;
    for (std::uint32_t t = 0; t < ticks; ++t) credits_step(m);
    return m;
}

TEST(CreditsRoll, ClimbsALineEvery14TicksAndFadesAtTheEnd) {
    struct Row {
        std::uint32_t ticks;
        std::size_t visible;
        std::uint64_t last;
        std::int32_t last_y;
        std::optional<std::uint32_t> fade;
    };
    const Row rows[] = {
        {13, 0, 0, 0, std::nullopt},
        {14, 1, 0, 510, std::nullopt},
        {27, 1, 0, 484, std::nullopt},
        {28, 2, 1, 510, std::nullopt},
        {1200, 26, 84, 490, std::nullopt},
        {8092, 26, 577, 510, std::nullopt},
        {8357, 26, 577, -20, std::nullopt},
        {8358, 26, 577, -22, 0},
        {8359, 26, 577, -24, 17},
        {8372, 26, 577, -50, 238},
        {8373, 26, 577, -52, 255},
        {8376, 26, 577, -58, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        const MenuState m = rolled(row.ticks);
        const std::vector<VisibleCredit> seen = credits_visible(m);
        ASSERT_EQ(seen.size(), row.visible);
        for (std::size_t i = 0; i < seen.size(); ++i) {
            // Oldest first, 28 apart, ending with the line that entered last.
            EXPECT_EQ(seen[i].index, row.last + 1 - seen.size() + i);
            EXPECT_EQ(seen[i].y, row.last_y - 28 * static_cast<std::int32_t>(seen.size() - 1 - i));
            EXPECT_EQ(seen[i].single_column, CREDIT_LINES[seen[i].index].single_column);
        }
        const std::vector<PageElement> page = page_credits(m, nullptr);
        ASSERT_FALSE(page.empty());
        if (row.fade) {
            EXPECT_EQ(page.back(), (PageElement{PageElement::Fill{}, 0, 0, 512, 448, 0x10000215, *row.fade}));
        } else {
            EXPECT_FALSE(std::holds_alternative<PageElement::Fill>(page.back().kind));
        }
    }
    // Lines 59 to 84 at tick 1200, one element each after the backdrop.
    const std::vector<PageElement> at_1200 = page_credits(rolled(1200), nullptr);
    ASSERT_EQ(at_1200.size(), 27u);
    EXPECT_EQ(std::get<PageElement::Text>(at_1200[1].kind).text, "Credits line 59");
    EXPECT_EQ(at_1200[1].y, 538 + 28 * 59 - 2400);
}

TEST(CreditsRoll, PositionsWrapIn32Bits) {
    MenuState m = MenuState::reset(false);
    m.credits.lines = 2;
    m.credits_position = 0xFFFFFFF0u;  // 2 × ticks wraps to -32
    EXPECT_EQ(credits_visible(m), (std::vector<VisibleCredit>{{0, 570, CREDIT_LINES[0].single_column},
                                                              {1, 598, CREDIT_LINES[1].single_column}}));
    m.credits_position = 0x80000000u;  // 2 × ticks wraps to 0
    EXPECT_EQ(credits_visible(m)[0].y, 538);
}

TEST(CreditsCellText, GivesTheTableOrLiteralTextAndASpaceForNone) {
    const TextTable texts = test::numbered_texts(0x2a4, {{0x2a4, "Producer"}});
    struct Row {
        CreditCell cell;
        const TextTable* texts;
        std::string text;
    };
    const Row rows[] = {
        {{CreditCell::TableText, 0x2a4, "ignored"}, &texts, "Producer"},
        {{CreditCell::TableText, 0x2a5, ""}, &texts, ""},
        {{CreditCell::TableText, 0x2a4, ""}, nullptr, ""},
        {{CreditCell::Literal, 0x2a4, "A Name"}, &texts, "A Name"},
        {{CreditCell::Blank, 0x2a4, "A Name"}, &texts, " "},
        {{CreditCell::None, 0, ""}, &texts, " "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cell.kind);
        EXPECT_EQ(credits_cell_text(row.cell, row.texts), row.text);
    }
}

TEST(CreditsPage, SetsEachLinesCellsInTheirStyle) {
    const TextTable texts = test::numbered_texts(0x2a4, {{0x2a4, "Producer"}});
    const std::array<CreditLine, 4> lines{{
        // One centred cell from the table in font 1; its right cell is never drawn.
        {{CreditCell::TableText, 0x2a4, ""}, {CreditCell::Literal, 0, "never"}, 1, 1, 1},
        // A pair: a literal in font 3 and a blank right cell in font 2.
        {{CreditCell::Literal, 0, "A Name"}, {CreditCell::Blank, 0, ""}, 2, 7, 0},
        // A pair whose right cell is absent still draws it, as a space.
        {{CreditCell::Blank, 0, ""}, {CreditCell::None, 0, ""}, 0, 2, 0},
        {{CreditCell::Literal, 0, "Last"}, {CreditCell::TableText, 0x2a4, ""}, 0, 0, 0},
    }};
    MenuState m = MenuState::reset(false);
    m.credits.lines = 3;
    m.credits_position = 50;  // y 538 + 28 i - 100
    m.credits_bonus = 1;
    constexpr std::uint32_t INK = 0x645a49ff;
    const std::vector<PageElement> want = {
        {PageElement::Sprite{0, 0, 511, 511, 0x3000129}, 0, 0, 512, 448, 0x1000023c, 0x404040ff},
        {PageElement::Text{"Producer", 1, 0x2a4, 1, 0, 1}, 16, 438, 480, 14, 0x10000213, INK},
        {PageElement::Text{"A Name", 0, 0, 1, 0, 3}, 16, 466, 256, 14, 0x10000213, INK},
        {PageElement::Text{" ", 0, 0, 1, 0, 2}, 240, 466, 256, 14, 0x10000214, INK},
        {PageElement::Text{" ", 0, 0, 1, 0, 2}, 16, 494, 256, 14, 0x10000213, INK},
        {PageElement::Text{" ", 0, 0, 1, 0, 3}, 240, 494, 256, 14, 0x10000214, INK},
    };
    EXPECT_EQ(page_credits(m, &texts, lines), want);

    // Without the bonus path the backdrop is black; past the table's end nothing more is drawn.
    m.credits_bonus = 0;
    m.credits.lines = 6;
    const std::vector<PageElement> got = page_credits(m, &texts, lines);
    EXPECT_EQ(got[0].colour, 0x000000ffu);
    EXPECT_EQ(got.size(), 1u + 1u + 2u + 2u + 2u);
    EXPECT_EQ(std::get<PageElement::Text>(got.back().kind), (PageElement::Text{"Producer", 1, 0x2a4, 1, 0, 2}));
}

TEST(CreditsPage, HoldsAtMost54Elements) {
    const std::array<CreditLine, 30> pairs{};  // every line two absent cells
    MenuState m = MenuState::reset(false);
    m.credits.lines = 30;
    m.credits.done = 1;
    m.credits_position = 9000;
    const std::vector<PageElement> got = page_credits(m, nullptr, pairs);
    EXPECT_EQ(got.size(), 54u);
    EXPECT_EQ(got.back().colour, 255u);
}

}  // namespace credits_test
}  // namespace gw::ui
