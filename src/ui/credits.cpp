/*
 * Builds the credit roll's line table at compile time and turns the menu's state into the elements
 * of the credits page. The table's texts are views into one character block, which has to be
 * complete before the rows are built. For a page, `credits_visible` picks the latest lines entered
 * and their heights, and `page_credits` adds a backdrop, one or two text boxes a line and, once
 * the roll is done, a fade.
 */
#include "ui/credits.hpp"

#include <algorithm>

#include "ui/menu_aids.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

// The neutral texts of the table, "Credits line N" for every row N, kept in
// one block so the table can point into it at compile time.
constexpr std::string_view PLACEHOLDER_PREFIX = "Credits line ";

constexpr std::size_t decimal_digits(std::size_t n) { return n < 10 ? 1 : n < 100 ? 2 : 3; }

// The array's size must be known before it is filled, so the lengths are summed first by the same
// rule as in `build_placeholders`: 578 prefixes of 13 characters and 1624 digits make 9138 bytes.
constexpr std::size_t placeholder_bytes() {
    std::size_t total = 0;
    for (std::size_t n = 0; n < CREDIT_LINE_COUNT; ++n) total += PLACEHOLDER_PREFIX.size() + decimal_digits(n);
    return total;
}

struct PlaceholderBlock {
    std::array<char, placeholder_bytes()> bytes{};
    std::array<std::size_t, CREDIT_LINE_COUNT + 1> start{};
};

constexpr PlaceholderBlock build_placeholders() {
    PlaceholderBlock block;
    std::size_t at = 0;
    for (std::size_t n = 0; n < CREDIT_LINE_COUNT; ++n) {
        block.start[n] = at;
        for (char c : PLACEHOLDER_PREFIX) block.bytes[at++] = c;
        const std::size_t digits = decimal_digits(n);
        // Digits come out lowest first and are stored from the right: 347 puts 7 at offset 2, 4 at
        // offset 1 and 3 at offset 0.
        for (std::size_t d = 0, value = n; d < digits; ++d, value /= 10)
            block.bytes[at + digits - 1 - d] = static_cast<char>('0' + value % 10);
        at += digits;
    }
    block.start[CREDIT_LINE_COUNT] = at;
    return block;
}

constexpr PlaceholderBlock PLACEHOLDERS = build_placeholders();

// Row 12 starts at 10 * 14 + 2 * 15 = 170 and is 15 characters long. The next text follows
// directly with no zero byte between, so the length must travel with the pointer.
constexpr std::string_view placeholder(std::size_t row) {
    return {PLACEHOLDERS.bytes.data() + PLACEHOLDERS.start[row], PLACEHOLDERS.start[row + 1] - PLACEHOLDERS.start[row]};
}

// The kinds of line the roll is made of: a heading or a name alone in the
// middle, an empty spacer, and a pair of a name and what they did (whose
// right cell may be empty).
enum class Shape { Heading, Name, Spacer, Pair };

constexpr std::uint8_t HEADING_FONT = 1, NAME_FONT = 0, ROLE_FONT = 0;

// 578 lines: 270 of one column (146 with a text, 124 spacers) and 308 pairs,
// of which 49 leave the right cell blank; lines 59 to 84 are a single column
// of names.
constexpr std::array<CreditLine, CREDIT_LINE_COUNT> build_credit_lines() {
    std::array<CreditLine, CREDIT_LINE_COUNT> rows{};
    std::size_t row = 0, pairs = 0;
    // The text carries the row's own number, so `row` moves on only after the line is filled. A
    // line too many would index past the array, which fails to compile in a constant expression.
    const auto add = [&](Shape shape) {
        CreditLine& line = rows[row];
        switch (shape) {
            case Shape::Heading:
            case Shape::Name:
                line.left = {CreditCell::Literal, 0, placeholder(row)};
                line.left_font = shape == Shape::Heading ? HEADING_FONT : NAME_FONT;
                line.single_column = 1;
                break;
            case Shape::Spacer:
                line.left = {CreditCell::Blank, 0, {}};
                line.single_column = 1;
                break;
            case Shape::Pair: {
                // Spreads the 49 blanks evenly over the 308 pairs: the remainder is 0 for pair 0
                // (blank), 49 for pair 1 (filled) and 35 for pair 7 (blank).
                const bool blank_right = (pairs * 49) % 308 < 49;
                line.left = {CreditCell::Literal, 0, placeholder(row)};
                line.right = blank_right ? CreditCell{CreditCell::Blank, 0, {}} : CreditCell{CreditCell::Literal, 0, ""};
                line.left_font = NAME_FONT;
                line.right_font = ROLE_FONT;
                ++pairs;
                break;
            }
        }
        ++row;
    };
    const auto section = [&](std::size_t pair_count) {
        add(Shape::Heading);
        for (std::size_t i = 0; i < pair_count; ++i) add(Shape::Pair);
        add(Shape::Spacer);
    };
    add(Shape::Spacer);
    add(Shape::Spacer);
    // Two spacers and four sections of 14 lines fill rows 0 to 57, which puts the next heading on
    // 58 and its names on 59 to 84.
    for (int s = 0; s < 4; ++s) section(12);
    add(Shape::Heading);
    for (int i = 0; i < 26; ++i) add(Shape::Name);
    add(Shape::Spacer);
    for (std::size_t s = 0; s < 115; ++s) section(s < 30 ? 3 : 2);
    add(Shape::Spacer);
    add(Shape::Spacer);
    return rows;
}

// Codes other than 1 and 2, the names' 0 among them, give font 2.
std::uint8_t credit_font(std::uint8_t code) { return code == 1 ? 1 : code == 2 ? 3 : 2; }

constexpr std::uint32_t CREDIT_COLOUR = 0x645a49ff;
constexpr std::int32_t LINE_HEIGHT = 14;

PageElement credit_text(const CreditCell& cell, std::uint8_t font_code, const TextTable* texts, PageRect r,
                        std::uint32_t element_id) {
    const bool from_table = cell.kind == CreditCell::TableText;
    PageElement::Text text{credits_cell_text(cell, texts), static_cast<std::uint8_t>(from_table ? 1 : 0),
                           from_table ? cell.text_id : 0, 1, 0, credit_font(font_code)};
    return {std::move(text), r.x, r.y, r.w, r.h, element_id, CREDIT_COLOUR};
}

}  // namespace

constinit const std::array<CreditLine, CREDIT_LINE_COUNT> CREDIT_LINES = build_credit_lines();

std::vector<VisibleCredit> credits_visible(const MenuState& menu, std::span<const CreditLine> lines) {
    std::vector<VisibleCredit> out;
    const std::uint64_t entered = menu.credits.lines;
    // `n` never exceeds `entered`, so `entered - n` cannot wrap below zero.
    const std::uint64_t n = std::min<std::uint64_t>(entered, CREDITS_VISIBLE_LINES);
    out.reserve(n);
    for (std::uint64_t i = entered - n; i < entered && i < lines.size(); ++i) {
        // Wrapping 32-bit arithmetic read as signed: the console's own.
        const std::uint32_t y = 538u + 28u * static_cast<std::uint32_t>(i) - 2u * menu.credits_position;
        out.push_back({i, static_cast<std::int32_t>(y), lines[i].single_column});
    }
    return out;
}

std::string credits_cell_text(const CreditCell& cell, const TextTable* texts) {
    switch (cell.kind) {
        case CreditCell::TableText:
            return menu_page_text_or(texts, cell.text_id, "");
        case CreditCell::Literal:
            return std::string(cell.literal);
        default:
            return " ";
    }
}

std::vector<PageElement> page_credits(const MenuState& menu, const TextTable* texts,
                                      std::span<const CreditLine> lines) {
    std::vector<PageElement> out;
    out.reserve(2 * CREDITS_VISIBLE_LINES + 2);
    const std::uint32_t backdrop = menu.credits_bonus != 0 ? 0x404040ff : 0x000000ff;
    out.push_back({PageElement::Sprite{0, 0, 511, 511, 0x3000129}, 0, 0, 512, 448, 0x1000023c, backdrop});
    for (const VisibleCredit& v : credits_visible(menu, lines)) {
        const CreditLine& line = lines[v.index];
        if (line.single_column == 1) {
            out.push_back(credit_text(line.left, line.left_font, texts, {16, v.y, 480, LINE_HEIGHT}, 0x10000213));
            continue;
        }
        // The boxes overlap: the left one covers x 16 to 272, the right one 240 to 496, together
        // the width of a single column.
        out.push_back(credit_text(line.left, line.left_font, texts, {16, v.y, 256, LINE_HEIGHT}, 0x10000213));
        out.push_back(credit_text(line.right, line.right_font, texts, {240, v.y, 256, LINE_HEIGHT}, 0x10000214));
    }
    if (menu.credits.done != 0) {
        // Signed 64-bit keeps a position before the fade negative, so it clamps to 0 instead of
        // wrapping. 5 ticks past the start give 85; 15 or more give 255.
        const std::int64_t past = std::int64_t{menu.credits_position} - CREDITS_FADE_TICKS;
        const auto alpha = static_cast<std::uint32_t>(std::clamp<std::int64_t>(past, 0, 15) * 17);
        out.push_back({PageElement::Fill{}, 0, 0, 512, 448, 0x10000215, alpha});
    }
    return out;
}

}  // namespace gw::ui
