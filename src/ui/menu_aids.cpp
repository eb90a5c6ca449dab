#include "ui/menu_aids.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/core.h>

#include "core/text.hpp"
#include "ui/row_labels.hpp"

namespace gw::ui {
namespace {

using render::Rgba;
using render::ScreenAnchor;
using render::TexRect;

constexpr Rgba PICTURE_COLOUR{0.9921875f, 0.9921875f, 0.9921875f, 0.9921875f};
constexpr int CIRCLE_STRIPS = 96;

float layout_x(float x) { return x * 512.0f / 640.0f; }
float layout_y(float y) { return y * 448.0f / 480.0f; }

// The layout space's rectangle on the virtual screen, through the Centre
// anchor, layer 0, blend Normal, no flips: every fixed picture's way.
void draw_layout_sprite(render::DrawList2d& list, std::uint32_t sprite_id, float x, float y, float width,
                        float height, TexRect tex, Rgba colour) {
    render::draw_sprite(list, ScreenAnchor::Centre, 0, sprite_id, render::BlendMode2d::Normal, layout_x(x),
                        layout_y(y), layout_x(width), layout_y(height), tex, false, false, colour);
}

bool is_break_blank(char32_t c) { return c == U'\t' || c == U' '; }

// The glyph of a character code inside the font's declared range.
const Glyph* ranged_glyph(const HudFont& font, std::uint32_t code) {
    if (code < font.header_a() || code > font.header_b()) return nullptr;
    const std::optional<std::size_t> at = font.find_glyph(static_cast<std::uint16_t>(code));
    return at ? &font.glyphs()[*at] : nullptr;
}

// The glyphs of the codes below 256 looked up once per text: a text is
// measured character by character, each also for the kerning of the next.
class GlyphCache {
public:
    explicit GlyphCache(const HudFont& font) : font_(font) {}
    const Glyph* get(std::uint32_t code) {
        if (code > 0xFF) return ranged_glyph(font_, code);
        if (!known_[code]) {
            known_[code] = true;
            glyphs_[code] = ranged_glyph(font_, code);
        }
        return glyphs_[code];
    }

private:
    const HudFont& font_;
    std::array<const Glyph*, 256> glyphs_{};
    std::array<bool, 256> known_{};
};

// The character at `at`, with plain ASCII taken without the decoder.
Utf8Char char_at(std::string_view text, std::size_t at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) return {byte, 1, true};
    return utf8_decode(text, at);
}

}  // namespace

void draw_text_centred(render::DrawList2d& list, const HudFont& font, std::int32_t layer, std::string_view text,
                       float x, float y, Rgba colour, bool shadow, float scale) {
    if (!(colour.a > 0.0f)) return;
    float half = 0.0f;
    if (const std::optional<InkEnds> ink = font.ink_ends(text, 0.0f)) {
        const float last_width = static_cast<float>(font.glyphs()[ink->last_glyph].width);
        half = (ink->first_x + ink->last_x + last_width) * 0.5f * scale;
    }
    render::draw_text(list, ScreenAnchor::Centre, font, layer, render::HUD_TEXT_SHEET, text, x - half, y, false, colour,
                      shadow ? std::optional<Rgba>(render::black_shadow(colour)) : std::nullopt, scale);
}

void draw_text_trim_left(render::DrawList2d& list, const HudFont& font, std::string_view text, float x, float y,
                         Rgba colour, float scale) {
    if (!(colour.a > 0.0f)) return;
    const std::optional<InkEnds> ink = font.ink_ends(text, 0.0f);
    const float lead = ink ? ink->first_x : 0.0f;
    render::draw_text(list, ScreenAnchor::Centre, font, -2, render::HUD_TEXT_SHEET, text, x - lead * scale, y, false,
                      colour, render::black_shadow(colour), scale);
}

std::vector<std::string> wrap_text_lines(std::string_view text, const HudFont& font, float width) {
    std::vector<std::string> lines;
    std::string line, word;
    // The pen where laying out `line` from 0 ends: each candidate is measured
    // from there by the same steps as laying it out whole, one word at a time.
    float pen = 0.0f;
    const auto add_word = [&] {
        if (word.empty()) return;
        if (line.empty()) {
            line = word;
            pen = font.pen_after(word, 0.0f);
        } else {
            const float candidate = font.pen_after(word, font.pen_after(" ", pen));
            if (candidate > width) {
                lines.push_back(std::move(line));
                line = word;
                pen = font.pen_after(word, 0.0f);
            } else {
                line += ' ';
                line += word;
                pen = candidate;
            }
        }
        word.clear();
    };
    for (std::size_t i = 0;;) {
        if (i == text.size() || text[i] == '\n') {
            add_word();
            lines.push_back(std::move(line));
            line.clear();
            pen = 0.0f;
            if (i == text.size()) break;
            ++i;
            continue;
        }
        const Utf8Char c = utf8_decode(text, i);
        i += c.length;
        if (is_white_space(c.code))
            add_word();
        else
            utf8_append(word, c.code);
    }
    return lines;
}

std::vector<std::string> break_text_to_width(std::string_view text, const HudFont& font, float width) {
    std::vector<std::string> lines;
    GlyphCache glyphs(font);
    // The walk goes by byte offsets; a line's text is its bytes, re-encoded
    // only when it holds a sequence that is not UTF-8.
    for (std::size_t start = 0; start < text.size();) {
        float sum = 0.0f;
        std::size_t at = start, last_start = start, blank_end = start, first_invalid = std::string_view::npos;
        bool blank_seen = false;
        std::uint32_t previous = 0;  // the character code before, for kerning
        std::size_t end = start;
        for (;;) {
            // The end test comes before the width test, so a text that ends
            // just as the sum passes the width keeps its last character.
            if (at == text.size()) {
                end = at;
                break;
            }
            if (sum >= width) {
                end = blank_seen ? blank_end : last_start;
                if (end == start) return lines;
                break;
            }
            const Utf8Char c = char_at(text, at);
            if (!c.valid && first_invalid == std::string_view::npos) first_invalid = at;
            last_start = at;
            at += c.length;
            const std::uint32_t code = char_to_game_code(c.code);
            if (is_break_blank(c.code)) {
                blank_end = at;
                blank_seen = true;
                previous = code;
                continue;
            }
            if (c.code == U'\n') {
                end = at;
                break;
            }
            const Glyph* glyph = glyphs.get(code);
            if (glyph != nullptr) {
                int advance = glyph->width + glyph->x_offset + glyph->advance + 1;
                if (code <= 127) {
                    if (const Glyph* before = glyphs.get(previous & 0xFF)) {
                        // The kerning list is ordered by code; the first entry for it counts.
                        const auto kern = std::ranges::find(before->kerning, code, &Kern::next_code);
                        if (kern != before->kerning.end()) advance += kern->adjust;
                    }
                }
                sum += static_cast<float>(advance);
            }
            previous = code;
        }
        // Tabs, spaces and line feeds are single bytes that no other
        // character's encoding holds, so they are trimmed as bytes.
        std::size_t kept = end;
        while (kept > start && (text[kept - 1] == '\t' || text[kept - 1] == ' ' || text[kept - 1] == '\n')) --kept;
        const std::string_view line = text.substr(start, kept - start);
        lines.push_back(first_invalid < kept ? utf8_lossy(line) : std::string(line));
        start = end;
    }
    return lines;
}

void draw_sprite_in_circle(render::DrawList2d& list, std::uint32_t sprite_id, float x, float y, float width,
                           float height, TexRect tex, Rgba colour) {
    // Without the sprite, or fully clear, no strip would be drawn: the
    // strips are not worked out at all.
    if (!(colour.a > 0) || !render::find_sprite(list.sprites, sprite_id)) return;
    const float radius = width / 2.0f;
    const float centre_x = x + radius, centre_y = y + height / 2.0f;
    for (int i = 0; i < CIRCLE_STRIPS; ++i) {
        const float x0 = x + static_cast<float>(i) * width / static_cast<float>(CIRCLE_STRIPS);
        const float x1 = x + static_cast<float>(i + 1) * width / static_cast<float>(CIRCLE_STRIPS);
        // The strip's far edge from the centre decides its height, so no
        // strip reaches outside the circle.
        const float reach = std::max(x1 - centre_x, centre_x - x0);
        const float q = std::max(radius * radius - reach * reach, 0.0f);
        if (q == 0.0f) continue;
        const float half = std::sqrt(q);
        const float top = centre_y - half, bottom = centre_y + half;
        const TexRect part{tex.x + tex.width * (x0 - x) / width, tex.y + tex.height * (top - y) / height,
                           tex.width * (x1 - x0) / width, tex.height * (bottom - top) / height};
        draw_layout_sprite(list, sprite_id, x0, top, x1 - x0, bottom - top, part, colour);
    }
}

void menu_draw_round_portrait(render::DrawList2d& list, std::uint32_t sprite_id) {
    draw_sprite_in_circle(list, sprite_id, 114.0f, 118.0f, 150.0f, 150.0f, {0, 0, 128, 128}, PICTURE_COLOUR);
}

void menu_draw_wide_picture(render::DrawList2d& list) {
    draw_layout_sprite(list, 0x30000B3, 50.0f, 53.0f, 590.0f, 295.0f, {0, 0, 512, 256}, PICTURE_COLOUR);
}

void menu_draw_icon(render::DrawList2d& list, std::uint32_t sprite_id, float x, float y, TexRect tex, Rgba colour) {
    draw_layout_sprite(list, sprite_id, x, y, 128.0f, 64.0f, tex, colour);
}

void menu_draw_quick_list(render::DrawList2d& list, const MenuState& menu, const TextTable* texts, const HudFont& font,
                          std::string_view title, Rgba item_colour, Rgba selected_colour) {
    constexpr float X = 256.0f, TITLE_Y = 74.666664f, FIRST_ROW_Y = 130.66667f, ROW_STEP = 26.0f;
    const auto write = [&](std::int32_t layer, std::string_view text, float y, Rgba colour) {
        if (!(colour.a > 0.0f)) return;
        render::draw_text(list, ScreenAnchor::Centre, font, layer, render::HUD_TEXT_SHEET, text, X, y, false, colour,
                          render::black_shadow(colour), 1.0f);
    };
    write(-4, title, TITLE_Y, selected_colour);
    const std::uint64_t rows = menu_row_count(menu);
    for (std::uint64_t r = 0; r < rows; ++r) {
        const float y = FIRST_ROW_Y + ROW_STEP * static_cast<float>(r);
        if (r == menu.cursor) write(-2, "> " + menu_row_label(menu, texts, r), y, selected_colour);
        else write(-2, menu_row_label(menu, texts, r), y, item_colour);
    }
}

bool not_in_fixed_id_set(std::uint32_t id) {
    // Inclusive ranges, in order.
    static constexpr std::array<std::pair<std::uint32_t, std::uint32_t>, 27> FIXED{{
        {0x0000000, 0x0000000}, {0x3000005, 0x3000005}, {0x3000042, 0x3000042}, {0x3000070, 0x3000070},
        {0x3000074, 0x3000075}, {0x3000084, 0x3000085}, {0x300008C, 0x300008F}, {0x30000A5, 0x30000A7},
        {0x30000AE, 0x30000B0}, {0x30000B2, 0x30000B3}, {0x30000B6, 0x30000B6}, {0x30000BF, 0x30000BF},
        {0x30000C4, 0x30000C4}, {0x30000D8, 0x30000D8}, {0x30000DB, 0x30000DB}, {0x30000EE, 0x30000EE},
        {0x300011F, 0x300011F}, {0x3000121, 0x3000121}, {0x3000123, 0x3000125}, {0x3000135, 0x3000135},
        {0x300013B, 0x300013B}, {0x300013D, 0x3000140}, {0x3000142, 0x3000142}, {0x300014C, 0x300014C},
        {0x3000151, 0x3000151}, {0x300016D, 0x300016D}, {0x300019B, 0x300019C},
    }};
    return std::ranges::none_of(FIXED, [id](const auto& r) { return id >= r.first && id <= r.second; });
}

std::string mp_reach_debug_text(const net::MpReach& reach) {
    const auto optional_text = [](const std::optional<std::string>& text) {
        return text ? fmt::format("Some({:?})", *text) : std::string("None");
    };
    return fmt::format("MpReach {{ hosting: {}, state: {:?}, code: {}, my_code: {}, note: {:?} }}", reach.hosting,
                       reach.state, optional_text(reach.code), optional_text(reach.my_code), reach.note);
}

}  // namespace gw::ui
