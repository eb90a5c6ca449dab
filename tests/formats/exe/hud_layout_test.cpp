/*
 * Checks how HudFont turns a UTF-8 string into glyph positions and a width, using small fonts
 * whose numbers can be worked out by hand. One table of strings goes through layout, layout_into,
 * pen_after and ink_ends, which must agree on every row. Two further tests cover 16-bit
 * wrap-around and a font without glyphs.
 */
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/hud.hpp"

namespace gw {
namespace {

// The metrics follow the order of this parameter list, not of the assignments in a glyph record,
// and three neighbouring ones share a type, so swapped arguments would compile unnoticed.
Glyph glyph(std::uint16_t code, std::int16_t width, std::int16_t advance, std::int16_t x_offset,
            std::int16_t y_offset, std::int16_t height, std::vector<Kern> kerning = {}) {
    Glyph g;
    g.code = code;
    g.width = width;
    g.advance = advance;
    g.x_offset = x_offset;
    g.y_offset = y_offset;
    g.height = height;
    g.kerning = std::move(kerning);
    return g;
}

// Baseline -2 + 12 = 10; a blank is 1.25 × 4 = 5 wide.
HudFont test_font() {
    return HudFont({
                       glyph('A', 10, 2, 3, -2, 12, {{'W', 7}, {'V', -3}, {'V', 5}}),  // 0
                       glyph('V', 8, 1, 1, 0, 10),                                      // 1
                       glyph(0x91, 2, 1, 0, 1, 3),                                      // 2: U+2019
                       glyph(0xE9, 6, 1, 0, -4, 14),                                    // 3: é
                       glyph('A', 99, 99, 99, 99, 99),                                  // 4: never found
                       glyph(0x3A9, 9, 0, 2, 0, 12),                                    // 5: Ω
                       glyph(0x8C, 5, 0, 0, 0, 5),                                      // 6: U+FFFD
                   },
                   2.5f, 4.0f);
}

struct Placed { std::size_t glyph; float x, y; };

// Exact float comparison works here because every expected value is a whole number. The size check
// must stop the function, or the loop would index past the placements.
void expect_layout(const LaidOutText& got, const std::vector<Placed>& want, float width) {
    ASSERT_EQ(got.placements.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.placements[i].glyph, want[i].glyph);
        EXPECT_EQ(got.placements[i].x, want[i].x);
        EXPECT_EQ(got.placements[i].y, want[i].y);
    }
    EXPECT_EQ(got.width, width);
}

TEST(HudFontLayout, PlacesKernsAndSkipsCharacters) {
    const HudFont font = test_font();
    // Start (100, 50): y = y_offset + 50 - 10. "A" sits at 100 without its
    // x_offset and moves the pen by 10 + 2; "V" after it: first matching kern
    // -3, then its x_offset 1.
    struct Row { std::string_view name, text; std::vector<Placed> placements; float width; };
    // A leaves the pen at 100 + 10 + 2 = 112; V lands at 112 - 3 + 1 = 110 and ends at 110 + 8 + 1
    // = 119, hence the width 19 in the rows that use this.
    const std::vector<Placed> av = {{0, 100, 38}, {1, 110, 40}};
    // A character without a glyph, a line feed included, neither moves the pen nor parts a kerning
    // pair. A blank does part it: in "A V" the pen goes 112 + 5 = 117, and V sits there with
    // neither kern nor x_offset, ending at 126.
    const Row rows[] = {
        {"empty", "", {}, 0},
        {"one blank", " ", {}, 5},
        {"leading blank", " A", {{0, 105, 38}}, 17},
        {"kerned pair", "AV", av, 19},
        {"blank between", "A V", {{0, 100, 38}, {1, 117, 40}}, 26},
        {"missing letter between", "AxV", av, 19},
        {"line feed between", "A\nV", av, 19},
        {"character above U+FFFF", "A\U0001F600V", av, 19},
        {"no kerning entry", "VA", {{1, 100, 40}, {0, 112, 38}}, 24},
        {"curly apostrophe and e acute", "\u2019\u00E9", {{2, 100, 41}, {3, 103, 36}}, 10},
        {"code above 0xff", "V\u03A9", {{1, 100, 40}, {5, 111, 40}}, 20},
        {"invalid UTF-8 as U+FFFD", "\xFF", {{6, 100, 40}}, 5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expect_layout(font.layout(row.text, 100, 50), row.placements, row.width);
        // The pen alone ends where the layout's does, and the ends alone are
        // the layout's first and last placements.
        EXPECT_EQ(font.pen_after(row.text, 100), 100 + row.width);
        // Laid out into room of its own, whole or (room for one) cut short.
        std::array<GlyphPlacement, 8> room{};
        // No row expects -1, so a first call that left the width unset would be noticed.
        float width = -1;
        // With room for one glyph the returned count and the width still describe the whole text;
        // only the stored placements are cut.
        for (const std::size_t size : {room.size(), std::size_t{1}}) {
            const std::size_t count = font.layout_into(row.text, 100, 50, std::span(room.data(), size), width);
            EXPECT_EQ(count, row.placements.size());
            EXPECT_EQ(width, row.width);
            LaidOutText into;
            into.placements.assign(room.begin(), room.begin() + static_cast<std::ptrdiff_t>(std::min(count, size)));
            into.width = width;
            const std::vector<Placed> kept(row.placements.begin(),
                                           row.placements.begin() + static_cast<std::ptrdiff_t>(std::min(count, size)));
            expect_layout(into, kept, row.width);
        }
        const std::optional<InkEnds> ends = font.ink_ends(row.text, 100);
        // Text that places no glyph has no ends, even where a blank has moved the pen.
        ASSERT_EQ(ends.has_value(), !row.placements.empty());
        if (!ends) continue;
        EXPECT_EQ(ends->first_x, row.placements.front().x);
        EXPECT_EQ(ends->last_x, row.placements.back().x);
        EXPECT_EQ(ends->last_glyph, row.placements.back().glyph);
        EXPECT_EQ(ends->width, row.width);
    }
}

TEST(HudFontLayout, WrapsSixteenBitSums) {
    // The baseline 0x7fff + 1 and the advance 0x7fff + 1 both wrap to -32768.
    const HudFont font({glyph('a', 0x7FFF, 1, 0, 0x7FFF, 1)}, 0, 0);
    // Only the sums wrap: y is 65535, which no signed 16-bit value could hold.
    expect_layout(font.layout("a", 0, 0), {{0, 0, 65535}}, -32768);  // y = 32767 - -32768
    // The first glyph's height 1, plus line spacing 0, plus 1.
    EXPECT_EQ(font.line_height(), 2.0f);
}

TEST(HudFontLayout, FontWithoutGlyphsOnlyAdvancesBlanks) {
    const HudFont empty({}, 2.5f, 4.0f);
    EXPECT_EQ(empty.line_height(), 3.5f);
    // Letters without a glyph add nothing, so the width is the one blank, 1.25 × 4 = 5.
    expect_layout(empty.layout("AB C", 7, 0), {}, 5);
    EXPECT_EQ(test_font().line_height(), 15.5f);  // 12 + 2.5 + 1
}

}  // namespace
}  // namespace gw
