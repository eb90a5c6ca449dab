// The shared drawing and text pieces of the pages: the two word breakers
// (the word wrapper against a wrapper that lays out every candidate line
// whole, the width breaker against a reference written from its rules),
// centred and trimmed text, the circle-clipped picture and the fixed
// pictures, texts with a fallback, the sprite-id filter and the debug form.
#include "ui/menu_aids.hpp"
#include "ui/row_labels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "core/text.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::ui {
namespace menu_aids_test {

using Lines = std::vector<std::string>;

constexpr std::uint32_t SHEET = render::HUD_TEXT_SHEET;

// A text broken at a width, and the lines it must give.
struct LineCase {
    // Shown through SCOPED_TRACE, so a failure names its row. Both breakers' tables use this
    // struct, but their expected lines follow different rules.
    const char* name;
    std::string text;
    float width;
    Lines lines;
};

// Glyphs of the kit font advance 7, a space 1.25 × 4 = 5.
TEST(WrapTextLines, BreaksBetweenWordsAndKeepsEveryParagraph) {
    const HudFont font = test::kit_font();
    // "ab cd" measures 14 + 5 + 14 = 33. It fits at 33 and breaks at 32.5, so a line breaks only
    // when it is strictly wider than the limit. In the greedy row a third word would make 33 + 5 +
    // 14 = 52, over 40.
    const LineCase rows[] = {
        {"one line", "ab cd", 100, {"ab cd"}},
        {"exactly the width fits", "ab cd", 33, {"ab cd"}},
        {"just over breaks", "ab cd", 32.5f, {"ab", "cd"}},
        {"two line feeds: an empty line between", "ab\n\ncd", 100, {"ab", "", "cd"}},
        {"a final line feed: a last empty line", "ab\n", 100, {"ab", ""}},
        {"an empty text: one empty line", "", 100, {""}},
        {"spaces only: one empty line", "   ", 100, {""}},
        {"a word wider than the width stays whole", "abcdefgh ab", 10, {"abcdefgh", "ab"}},
        {"a carriage return separates words", "ab\rcd", 100, {"ab cd"}},
        {"a run of blanks is one break", "  ab \t  cd  ", 100, {"ab cd"}},
        {"Unicode white space separates words", "ab\u2003cd\u00A0ef", 100, {"ab cd ef"}},
        {"greedy", "ab cd ef gh", 40, {"ab cd", "ef gh"}},
        {"invalid bytes come out replaced", "a\xff" "b c", 100, {"a\uFFFD" "b c"}},
    };
    for (const LineCase& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(wrap_text_lines(r.text, font, r.width), r.lines);
    }
}

// The wrapper measures a candidate from where the line's pen stopped; that
// must be the same, to the bit, as laying the candidate line out whole.
Lines wrap_by_whole_layout(std::string_view text, const HudFont& font, float width) {
    Lines lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t feed = text.find('\n', start);
        // When the last feed ends the text, start equals the text's size. substr accepts that and
        // gives an empty paragraph, which becomes the last empty line.
        const std::string_view paragraph = text.substr(start, feed == std::string_view::npos ? feed : feed - start);
        std::string line;
        std::string word;
        // Ends the current word: it joins the line if the joined text fits, otherwise the line is
        // stored and the word begins the next one. Empty words are skipped, so a run of spaces
        // acts as one break.
        const auto flush = [&] {
            if (word.empty()) return;
            // The first word of a line is taken without measuring, so a word wider than the limit
            // stays whole and no empty line is put before it.
            if (line.empty()) {
                line = word;
            } else if (const std::string candidate = line + " " + word;
                       font.layout(candidate, 0, 0).width > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            word.clear();
        };
        for (const char c : paragraph) {
            // Only the space separates words here. That is enough because the random texts hold
            // just letters, spaces and line feeds; tabs or other white space would need more.
            if (c == ' ')
                flush();
            else
                word += c;
        }
        // The paragraph's last word has no space after it, so it must be flushed by hand.
        flush();
        // Stored even when empty, so every paragraph gives at least one line.
        lines.push_back(line);
        if (feed == std::string_view::npos) break;
        start = feed + 1;
    }
    return lines;
}

TEST(WrapTextLines, AgreesWithLayingOutEachCandidateWhole) {
    // Kerning and odd space widths make the sums inexact, so an order of
    // additions that differed would show.
    const HudFont font = test::kit_font("abcdefgh", {{'a', 'b', -2}, {'c', 'a', 3}, {'h', 'h', -5}}, 3.3f);
    // The seed is fixed, but the standard leaves the distributions' algorithms open, so another
    // standard library may draw other texts. The trace below therefore prints the failing text and
    // width.
    std::mt19937 rng(180);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution(0, 60)(rng);
        for (int k = 0; k < length; ++k) {
            const int pick = std::uniform_int_distribution(0, 11)(rng);
            // Of twelve picks, eight give the letters a to h, three a space and one a line feed,
            // so most texts have several words and some have several paragraphs.
            text += pick < 8 ? static_cast<char>('a' + pick) : pick < 11 ? ' ' : '\n';
        }
        const float width = std::uniform_real_distribution(0.0f, 120.0f)(rng);
        SCOPED_TRACE(testing::Message() << '"' << text << "\" at " << width);
        // ASSERT stops at the first mismatch instead of reporting up to 2000 of them.
        ASSERT_EQ(wrap_text_lines(text, font, width), wrap_by_whole_layout(text, font, width));
    }
}

// A font for the width breaker: codes 'A' to 'Z' in range, 'Q' without a
// glyph, 'W' with a left bearing, kerning from 'A', a glyph for 0xE9 (above
// 127, so no kerning into it) and one for '0' outside the range.
HudFont breaker_font() {
    std::vector<Glyph> glyphs;
    // Adds one glyph; the breaker counts it as width + bearing + advance + 1. For 'W' that is 9 +
    // 2 + 0 + 1 = 12, and for 0xE9 it is 5 + 0 + 1 + 1 = 7.
    const auto add = [&](std::uint16_t code, std::int16_t width, std::int16_t bearing, std::int16_t advance,
                         std::vector<Kern> kerning = {}) {
        Glyph g;
        g.code = code;
        g.width = width;
        g.height = 10;
        g.x_offset = bearing;
        g.advance = advance;
        g.kerning = std::move(kerning);
        glyphs.push_back(std::move(g));
    };
    for (std::uint16_t c = 'A'; c <= 'Z'; ++c) {
        if (c == 'Q') continue;
        if (c == 'A')
            add(c, 6, 0, 1, {{'B', -3}, {'C', 2}, {0xE9, 40}});
        else if (c == 'W')
            add(c, 9, 2, 0);
        else
            add(c, 6, 0, 1);
    }
    add(0xE9, 5, 0, 1);
    add('0', 6, 0, 1);
    // The glyph for '0' is added last although its code comes before 'A', so the list has to be
    // put in code order.
    std::ranges::sort(glyphs, {}, &Glyph::code);
    // The last two arguments are the first and last codes of the range. '0' lies below 'A', so its
    // glyph exists but must not be measured.
    return HudFont(std::move(glyphs), 2.0f, 4.0f, 'A', 0xE9);
}

// The breaking rules written out plainly, for comparison.
Lines break_reference(std::string_view text, const HudFont& font, float width) {
    // Works on whole characters, so the counts below never split a UTF-8 sequence. Decoding
    // reports how many bytes each character used.
    std::u32string chars;
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Char c = utf8_decode(text, i);
        chars += c.code;
        i += c.length;
    }
    // Checks the range before searching, so '0' gives null despite having a glyph, as does 'Q',
    // which lies in the range but has none.
    const auto glyph_of = [&](std::uint32_t code) -> const Glyph* {
        if (code < font.header_a() || code > font.header_b()) return nullptr;
        for (const Glyph& g : font.glyphs())
            if (g.code == code) return &g;
        return nullptr;
    };
    Lines lines;
    // Each pass takes one line off the front of chars, and the width and kerning state start again
    // with it.
    while (!chars.empty()) {
        float s = 0;
        // b counts the characters up to and including the last blank, n those read so far, and
        // took those that this line uses up. p is the code before the current one, for kerning.
        std::size_t b = 0, n = 0, took = 0;
        std::uint32_t p = 0;
        bool stop = false;
        while (true) {
            // This test must come before the width test. "BBB" at 20 reaches 24 with its last
            // character, but nothing is left to move on, so the line keeps all three.
            if (n == chars.size()) {
                took = n;
                break;
            }
            if (s >= width) {
                // Breaks after the last blank if there was one, otherwise before the character
                // that passed the width. "BBBB" at 20 reaches 24 at the third character, so the
                // line takes two.
                took = b > 0 ? b : n == 0 ? 0 : n - 1;
                // Taking nothing would leave chars as it is and loop forever. It happens when the
                // width is 0 or less, or when a line's first character alone reaches it; the rest
                // of the text is then dropped.
                stop = took == 0;
                break;
            }
            const char32_t c = chars[n++];
            // Glyphs and kerning go by the game's code, while blanks and the output use the
            // character itself.
            const std::uint32_t k = char_to_game_code(c);
            if (c == 9 || c == 32) {
                // A blank adds no width; it only marks a place to break. "BB CC" at 20 therefore
                // counts 16 before the first 'C' and 24 after it, and breaks at the blank.
                b = n;
                // The blank becomes the previous code. It is below the font's range, so no kerning
                // reaches across it.
                p = k;
            } else if (c == 10) {
                // The feed is counted in took so that it leaves the text with this line; the
                // trimming below keeps it out of the output.
                took = n;
                break;
            } else if (const Glyph* g = glyph_of(k)) {
                float a = static_cast<float>(g->width + g->x_offset + g->advance + 1);
                // Kerning needs a current code of at most 127 and a previous code with a glyph.
                // 'B' after 'A' is 8 - 3 = 5, so "ABAB" measures 8 + 5 + 8 + 5 = 26 and fits below
                // 27.
                if (const Glyph* before = glyph_of(p & 0xFF); k <= 127 && before)
                    for (const Kern& kern : before->kerning)
                        if (kern.next_code == k) {
                            a += kern.adjust;
                            // Only the first matching pair counts.
                            break;
                        }
                s += a;
                p = k;
            } else {
                // A character without a glyph adds no width but still becomes the previous one, so
                // an 'A' before it does not kern the letter after it.
                p = k;
            }
        }
        if (stop) break;
        std::u32string line = chars.substr(0, took);
        while (!line.empty() && (line.back() == 9 || line.back() == 10 || line.back() == 32)) line.pop_back();
        std::string out;
        for (const char32_t c : line) utf8_append(out, c);
        lines.push_back(out);
        // Removes all the characters taken, not just those left after trimming, so the blanks at a
        // break do not open the next line.
        chars.erase(0, took);
    }
    return lines;
}

// Glyphs of the breaker font measure 6 + 1 + 1 = 8, 'W' 12, and 'B' after 'A' 5.
TEST(BreakTextToWidth, BreaksAtTheLastBlankBeforeTheWidth) {
    const HudFont font = breaker_font();
    // For "WB BB" at 10 the 'W' alone measures 12 with no blank before it, so no line comes out.
    // In "B WB" the blank saves the first line, and the 'W' then stops the second.
    const LineCase rows[] = {
        {"a width of 0: no lines", "AB", 0, {}},
        {"a negative width: no lines", "AB", -5, {}},
        {"an empty text: no lines", "", 50, {}},
        {"spaces only fit: one empty line", "   ", 50, {""}},
        {"the end test comes first: the last character stays", "BBB", 20, {"BBB"}},
        {"after the last blank", "BB CC", 20, {"BB", "CC"}},
        {"no blank: the character that passed the width moves on", "BBBB", 20, {"BB", "BB"}},
        {"one character alone reaches the width: the rest is dropped", "WB BB", 10, {}},
        {"later lines stop the same way", "B WB", 10, {"B"}},
        {"a line feed ends a line and is cut", "BB\nCC", 100, {"BB", "CC"}},
        {"leading blanks stay, trailing ones go", "  BB \t ", 100, {"  BB"}},
        {"kerning after an ASCII glyph", "ABABAB", 27, {"ABAB", "AB"}},
        {"no kerning into a code above 127", "A\u00E9A\u00E9", 20, {"A\u00E9", "A\u00E9"}},
        {"outside the range or without a glyph: no width", "B0QB", 15, {"B0QB"}},
        {"invalid bytes come out replaced", "B\xff" "B", 100, {"B\uFFFD" "B"}},
    };
    for (const LineCase& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(break_text_to_width(r.text, font, r.width), r.lines);
        // The reference is held to the same table, so the random test below compares against rules
        // that have been checked themselves.
        EXPECT_EQ(break_reference(r.text, font, r.width), r.lines);
    }
}

TEST(BreakTextToWidth, AgreesWithTheRulesOnRandomTexts) {
    const HudFont font = breaker_font();
    // Holds each special case of the breaker font: kerned pairs, a letter without a glyph, one
    // with a bearing, a digit outside the range, both blanks, the line feed and a code above 127.
    const std::u32string alphabet = U"ABCQW0 \t\n\u00E9Z";
    std::mt19937 rng(1801);
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int length = std::uniform_int_distribution(0, 50)(rng);
        for (int k = 0; k < length; ++k)
            utf8_append(text, alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)]);
        // Starts below 0 so that widths giving no lines are drawn too.
        const float width = std::uniform_real_distribution(-4.0f, 90.0f)(rng);
        SCOPED_TRACE(testing::Message() << '"' << text << "\" at " << width);
        ASSERT_EQ(break_text_to_width(text, font, width), break_reference(text, font, width));
    }
}

// Runs draw on a new 4:3 list, submits it and returns the decoded items in drawing order, so tests
// can check positions, texture coordinates and colours without a renderer.
template <class Draw>
std::vector<test::DecodedItem> drawn(const std::vector<render::HudSprite>& sprites, Draw draw) {
    render::DrawList2d list(sprites, 4.0f / 3.0f);
    draw(list);
    return test::decode_frame(render::submit_draw_list(std::move(list)));
}

TEST(MenuTextDrawing, CentresOnTheInkAndTrimsLeadingBlanks) {
    const HudFont font = test::kit_font();
    const std::vector<render::HudSprite> sprites{test::kit_font_sheet(SHEET)};
    const render::Rgba white{1, 1, 1, 1};

    // "AB": ink from 0 to 7 + 6, so its middle 6.5 (13 at scale 2) lands on x.
    for (const float scale : {1.0f, 2.0f}) {
        const auto items = drawn(sprites, [&](render::DrawList2d& l) {
            draw_text_centred(l, font, 3, "AB", 200, 50, white, false, scale);
        });
        ASSERT_EQ(items.size(), 2u);
        // The ink is 13 wide although the advances add up to 14; centring on the advances would be
        // half a unit off at scale 1. Text positions come out unscaled, unlike those of the
        // pictures below.
        EXPECT_FLOAT_EQ(items[0].x, 200 - 6.5f * scale);
        EXPECT_FLOAT_EQ(items[1].x + items[1].width, 200 + 6.5f * scale);
    }
    // The shadow is black, one unit right and down, its alpha capped.
    const auto shadowed = drawn(sprites, [&](render::DrawList2d& l) {
        draw_text_centred(l, font, 3, "A", 200, 50, white, true, 1);
    });
    // The shadow comes first in the list, so the glyph is drawn over it.
    ASSERT_EQ(shadowed.size(), 2u);
    EXPECT_EQ(shadowed[0].colour, (render::Rgba{0, 0, 0, 0.9921875f}));
    EXPECT_FLOAT_EQ(shadowed[0].x, shadowed[1].x + 1);

    // An empty text has no ink to centre on and must give no items, not even a shadow.
    const auto empty = drawn(sprites, [&](render::DrawList2d& l) { draw_text_centred(l, font, 3, "", 200, 50, white, true, 1); });
    EXPECT_TRUE(empty.empty());
    // With alpha 0 both functions draw nothing; the shadow goes too, although it has a colour of
    // its own.
    const auto clear = drawn(sprites, [&](render::DrawList2d& l) {
        draw_text_centred(l, font, 3, "AB", 200, 50, {1, 1, 1, 0}, true, 1);
        draw_text_trim_left(l, font, "AB", 200, 50, {1, 1, 1, 0}, 1);
    });
    EXPECT_TRUE(clear.empty());

    // Two leading spaces move nothing: the first glyph starts at x either way.
    const auto plain = drawn(sprites, [&](render::DrawList2d& l) { draw_text_trim_left(l, font, "AB", 100, 50, white, 1.5f); });
    const auto spaced = drawn(sprites, [&](render::DrawList2d& l) { draw_text_trim_left(l, font, "  AB", 100, 50, white, 1.5f); });
    ASSERT_EQ(plain.size(), 4u);  // the shadow is always drawn
    ASSERT_EQ(spaced.size(), 4u);
    // Items 0 and 1 are the two shadows, so item 2 is the first glyph itself.
    EXPECT_FLOAT_EQ(plain[2].x, 100);
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_FLOAT_EQ(spaced[i].x, plain[i].x) << i;
}

// The strips as the rules place them, worked in double precision.
struct Strip {
    double x, y, width, height, u0, v0, u1, v1;
};
std::vector<Strip> expected_strips(double x, double y, double w, double h, render::TexRect tex, double sheet_w,
                                   double sheet_h) {
    std::vector<Strip> out;
    // The radius comes from the width alone. The height sets only the centre and the texture's
    // scale, so the 96 by 80 picture has a circle of radius 48 that reaches above and below its
    // box, and its texture coordinates there go outside 0 to 1.
    const double r = w / 2, cx = x + r, cy = y + h / 2;
    for (int i = 0; i < 96; ++i) {
        const double x0 = x + i * w / 96, x1 = x + (i + 1) * w / 96;
        // d is the distance from the centre to the strip's farther edge, so the whole strip stays
        // inside the circle.
        const double d = std::max(x1 - cx, cx - x0), q = r * r - d * d;
        // For the first and last strip d equals the radius and the height is 0. The small limit
        // also catches a remainder left by rounding.
        if (q <= 1e-9) continue;
        const double top = cy - std::sqrt(q), bottom = cy + std::sqrt(q);
        const double tx = tex.x + tex.width * (x0 - x) / w, ty = tex.y + tex.height * (top - y) / h;
        const double tw = tex.width * (x1 - x0) / w, th = tex.height * (bottom - top) / h;
        // Turns page units into those of the decoded items, 0.8 across and 448/480 down, so (100,
        // 240) becomes (80, 224). Texture positions are divided by the sheet's size.
        out.push_back({x0 * 0.8, top * 448 / 480, (x1 - x0) * 0.8, (bottom - top) * 448 / 480, tx / sheet_w,
                       ty / sheet_h, (tx + tw) / sheet_w, (ty + th) / sheet_h});
    }
    return out;
}

TEST(MenuPictures, ClipsToACircleInNinetySixStrips) {
    constexpr std::uint32_t PICTURE = 0x3000150;
    const std::vector<render::HudSprite> sprites{{PICTURE, 128, 128}};
    const render::Rgba colour{0.5f, 0.6f, 0.7f, 0.8f};
    struct Row {
        const char* name;
        float x, y, width, height;
        render::TexRect tex;
    };
    // The first row has strips exactly one unit wide. The second has strips of 150 / 96 = 1.5625
    // and only part of the texture, so mistakes in the offset or scale show.
    for (const Row& r : {Row{"96 wide", 20, 30, 96, 80, {0, 0, 128, 128}},
                         Row{"150 wide, part of the texture", 114, 118, 150, 150, {16, 8, 96, 112}}}) {
        SCOPED_TRACE(r.name);
        const auto items = drawn(sprites, [&](render::DrawList2d& l) {
            draw_sprite_in_circle(l, PICTURE, r.x, r.y, r.width, r.height, r.tex, colour);
        });
        const auto want = expected_strips(r.x, r.y, r.width, r.height, r.tex, 128, 128);
        // The first and last strips' far edges lie on the rim: left out.
        ASSERT_EQ(want.size(), 94u);
        // Must stop here on a mismatch, since the loop indexes want by the items' positions.
        ASSERT_EQ(items.size(), want.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            const test::DecodedItem& got = items[i];
            // The expected values are worked in double, so the comparison leaves room for float
            // rounding, less for texture coordinates because they are much smaller numbers.
            EXPECT_NEAR(got.x, want[i].x, 1e-3);
            EXPECT_NEAR(got.y, want[i].y, 1e-3);
            EXPECT_NEAR(got.width, want[i].width, 1e-3);
            EXPECT_NEAR(got.height, want[i].height, 1e-3);
            EXPECT_NEAR(got.u0, want[i].u0, 1e-5);
            EXPECT_NEAR(got.v0, want[i].v0, 1e-5);
            EXPECT_NEAR(got.u1, want[i].u1, 1e-5);
            EXPECT_NEAR(got.v1, want[i].v1, 1e-5);
            EXPECT_EQ(got.colour, colour);
        }
        // The strips beside the middle are nearly the whole diameter high.
        EXPECT_GT(items[46].height, r.width * 448 / 480 * 0.99);
    }
}

TEST(MenuPictures, DrawsTheFixedPicturesWhereTheyBelong) {
    constexpr std::uint32_t PORTRAIT = 0x3000160, ICON = 0x3000161;
    const std::vector<render::HudSprite> sprites{{0x30000B3, 512, 256}, {PORTRAIT, 128, 128}, {ICON, 256, 64}};
    const render::Rgba near_white{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f};

    const auto wide = drawn(sprites, [](render::DrawList2d& l) { menu_draw_wide_picture(l); });
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_FLOAT_EQ(wide[0].x, 40);
    EXPECT_NEAR(wide[0].y, 53 * 448.0 / 480, 1e-3);
    // 472 is a page width of 590 × 0.8.
    EXPECT_FLOAT_EQ(wide[0].width, 472);
    EXPECT_NEAR(wide[0].height, 295 * 448.0 / 480, 1e-3);
    // The expected keys, 1 here and 2 for the portrait, match the sprites' places in the list
    // counted from 1, so they show which picture was drawn.
    EXPECT_EQ(wide[0].key, 1u);
    EXPECT_FLOAT_EQ(wide[0].u1, 1);
    EXPECT_FLOAT_EQ(wide[0].v1, 1);
    EXPECT_EQ(wide[0].colour, near_white);

    const auto round = drawn(sprites, [](render::DrawList2d& l) { menu_draw_round_portrait(l, PORTRAIT); });
    // The portrait must match a circle clip of the whole 128 by 128 texture at this place. The
    // strips themselves are tested above, so the count and the two ends are enough.
    const auto want = expected_strips(114, 118, 150, 150, {0, 0, 128, 128}, 128, 128);
    ASSERT_EQ(round.size(), want.size());
    EXPECT_NEAR(round.front().x, want.front().x, 1e-3);
    EXPECT_NEAR(round.back().v1, want.back().v1, 1e-5);
    EXPECT_EQ(round.front().key, 2u);
    EXPECT_EQ(round.front().colour, near_white);

    const render::Rgba tint{1, 0.5f, 0.25f, 1};
    // The icon is given no size: it takes that of its texture rectangle, so 128 becomes 102.4 and
    // 64 about 59.7. Starting at 128 on a sheet 256 wide gives a u0 of 0.5.
    const auto icon = drawn(sprites, [&](render::DrawList2d& l) { menu_draw_icon(l, ICON, 100, 240, {128, 0, 128, 64}, tint); });
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_FLOAT_EQ(icon[0].x, 80);
    EXPECT_FLOAT_EQ(icon[0].y, 224);
    EXPECT_FLOAT_EQ(icon[0].width, 102.4f);
    EXPECT_NEAR(icon[0].height, 64 * 448.0 / 480, 1e-3);
    EXPECT_FLOAT_EQ(icon[0].u0, 0.5f);
    EXPECT_EQ(icon[0].colour, tint);
}

TEST(MenuTexts, FallsBackToTheLiteralForAMissingOrEmptyText) {
    test::TextTableBuilder b;
    const std::uint32_t present = b.add_string("Resume");
    const std::uint32_t empty = b.add_string("");
    b.fixups({0});
    const auto table = TextTable::parse(b.build().bytes);
    // The checks below dereference the table, so a failed parse has to end the test here.
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(menu_page_text_or(&*table, present, "Continue"), "Resume");
    // An entry that exists but is empty counts as missing, so the page shows the literal instead
    // of a blank.
    EXPECT_EQ(menu_page_text_or(&*table, empty, "Continue"), "Continue");
    EXPECT_EQ(menu_page_text_or(&*table, 999, "Continue"), "Continue");
    // Without a table even an id that was present falls back, so pages can be drawn before any
    // text is loaded.
    EXPECT_EQ(menu_page_text_or(nullptr, present, "Continue"), "Continue");
}

TEST(MenuTexts, FiltersTheFixedSpriteIds) {
    EXPECT_FALSE(not_in_fixed_id_set(0));
    EXPECT_FALSE(not_in_fixed_id_set(0x30000B3));
    EXPECT_TRUE(not_in_fixed_id_set(0x3000003));
    EXPECT_TRUE(not_in_fixed_id_set(0x30000B4));
    std::uint32_t fixed = 0;
    // Counts the fixed ids over 4096 values, so one added or dropped by mistake changes the total
    // even if no line above names it. 0 lies outside this range and is checked on its own.
    for (std::uint32_t id = 0x3000000; id < 0x3001000; ++id) fixed += not_in_fixed_id_set(id) ? 0 : 1;
    EXPECT_EQ(fixed, 42u);  // and 0 besides
}

TEST(MenuTexts, WritesTheReachabilityDebugForm) {
    // Covers each form a field can take: a flag, a text with quotes to escape, an optional with a
    // value, written as Some, one without, written as None, and an empty text, which keeps its
    // quotes.
    const net::MpReach reach{true, "Open \"NAT\"", std::string("AB-12"), std::nullopt, ""};
    EXPECT_EQ(mp_reach_debug_text(reach),
              "MpReach { hosting: true, state: \"Open \\\"NAT\\\"\", code: Some(\"AB-12\"), my_code: None, note: \"\" }");
}

}  // namespace menu_aids_test
}  // namespace gw::ui
