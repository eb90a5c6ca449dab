#include "formats/hud.hpp"

#include <algorithm>

#include "formats/text_table.hpp"

namespace gw {
namespace {

// The next character of a UTF-8 text at `i`, moving `i` past it. An invalid
// sequence is one U+FFFD, by the same maximal-subpart rule as utf8_lossy.
char32_t next_char(std::string_view s, std::size_t& i) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    std::size_t need = 0;
    std::uint8_t lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    char32_t c = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        need = 1;
        c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        need = 2;
        c = b & 0x0F;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        need = 3;
        c = b & 0x07;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return U'\uFFFD';
    }
    for (std::size_t j = 1; j <= need; ++j) {
        const std::uint8_t min = j == 1 ? lo : 0x80, max = j == 1 ? hi : 0xBF;
        if (i + j >= s.size() || static_cast<std::uint8_t>(s[i + j]) < min ||
            static_cast<std::uint8_t>(s[i + j]) > max) {
            i += j;  // the valid prefix counts as one bad sequence
            return U'\uFFFD';
        }
        c = c << 6 | (static_cast<std::uint8_t>(s[i + j]) & 0x3F);
    }
    i += need + 1;
    return c;
}

// A 16-bit sum that wraps, then sign-extended, as the console computes it.
float wrapped_sum(std::int16_t a, std::int16_t b) {
    return static_cast<float>(static_cast<std::int16_t>(static_cast<std::uint16_t>(a + b)));
}

}  // namespace

HudFont::HudFont() { first_glyph_.fill(NO_GLYPH); }

HudFont::HudFont(std::vector<Glyph> glyphs, float line_gap, float space_width, std::uint16_t header_a,
                 std::uint16_t header_b)
    : glyphs_(std::move(glyphs)), line_gap_(line_gap), space_width_(space_width), header_a_(header_a),
      header_b_(header_b) {
    first_glyph_.fill(NO_GLYPH);
    // Backwards, so the first glyph of a code is the one left in the index.
    for (std::size_t i = glyphs_.size(); i-- > 0;)
        if (glyphs_[i].code < first_glyph_.size()) first_glyph_[glyphs_[i].code] = static_cast<std::uint32_t>(i);
}

std::optional<std::size_t> HudFont::find_glyph(std::uint16_t code) const {
    if (code < first_glyph_.size()) {
        const std::uint32_t i = first_glyph_[code];
        if (i == NO_GLYPH) return std::nullopt;
        return i;
    }
    const auto found = std::ranges::find(glyphs_, code, &Glyph::code);
    if (found == glyphs_.end()) return std::nullopt;
    return static_cast<std::size_t>(found - glyphs_.begin());
}

float HudFont::line_height() const {
    const float h = glyphs_.empty() ? 0.0f : static_cast<float>(glyphs_.front().height);
    return (h + line_gap_) + 1.0f;
}

LaidOutText HudFont::layout(std::string_view text, float x, float y) const {
    LaidOutText out;
    const float baseline = glyphs_.empty() ? 0.0f : wrapped_sum(glyphs_.front().y_offset, glyphs_.front().height);
    const float blank = 1.25f * space_width_;
    float pen = x;
    const Glyph* previous = nullptr;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = next_char(text, i);
        const std::uint32_t code = char_to_game_code(c);
        if (code > 0xFFFF) continue;
        if (c == U' ') {
            pen += blank;
            previous = nullptr;
            continue;
        }
        // A character without a glyph leaves everything as it was, so kerning
        // still joins the glyphs on either side of it.
        const std::optional<std::size_t> index = find_glyph(static_cast<std::uint16_t>(code));
        if (!index) continue;
        const Glyph& glyph = glyphs_[*index];
        if (previous) {
            std::int8_t kern = 0;
            for (const Kern& k : previous->kerning) {
                if (k.next_code == code) {
                    kern = k.adjust;
                    break;
                }
            }
            pen = (pen + static_cast<float>(kern)) + static_cast<float>(glyph.x_offset);
        }
        if (out.placements.empty()) out.placements.reserve(text.size() - i + 1);
        out.placements.push_back({*index, pen, (static_cast<float>(glyph.y_offset) + y) - baseline});
        pen += wrapped_sum(glyph.width, glyph.advance);
        previous = &glyph;
    }
    out.width = pen - x;
    return out;
}

}  // namespace gw
