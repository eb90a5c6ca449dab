/*
 * Makes a font and its sheet with a regular layout, and turns a drawn frame back into rectangles
 * and text. `kit_font` puts glyph i at 8i texels; `decode_frame` undoes the vertex positions, and
 * `glyph_text` divides the texel position by the same step to find the character again. The font,
 * the sheet and the read-back must therefore be given the same `chars`.
 */
#include "support/render/draw_list_kit.hpp"

#include <bit>
#include <cmath>

namespace gw::test {

HudFont kit_font(std::string_view chars, std::vector<KernPair> kerning, float space_width) {
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        Glyph g;
        // Pairs are stored with their first character's glyph; a pair whose first character is not
        // in `chars` is dropped.
        for (const KernPair& k : kerning)
            if (k.first == chars[i]) g.kerning.push_back({static_cast<std::uint8_t>(k.next), k.adjust});
        g.u = static_cast<std::int16_t>(KIT_GLYPH_STEP * static_cast<int>(i));
        g.width = KIT_GLYPH_WIDTH;
        g.height = KIT_GLYPH_HEIGHT;
        g.advance = 1;
        g.code = static_cast<std::uint8_t>(chars[i]);
        glyphs.push_back(std::move(g));
    }
    return HudFont(std::move(glyphs), 2.0f, space_width);
}

render::HudSprite kit_font_sheet(std::uint32_t id, std::string_view chars) {
    // The 52 default characters need 416 texels, which rounds up to 512.
    return {id, std::bit_ceil(static_cast<std::uint32_t>(KIT_GLYPH_STEP * chars.size())), 16};
}

std::vector<render::HudSprite> sprite_table(std::initializer_list<render::HudSprite> sprites) { return sprites; }

std::vector<DecodedItem> decode_frame(const render::DrawFrame2d& frame) {
    std::vector<DecodedItem> out;
    for (std::size_t b = 0; b < frame.batches.size(); ++b) {
        const render::DrawBatch2d& batch = frame.batches[b];
        // Only whole groups of six are read, within both the batch and the vertex list, so a
        // shorter tail is left out.
        for (std::uint32_t at = batch.first; at + 6 <= batch.first + batch.count && at + 6 <= frame.vertices.size();
             at += 6) {
            const render::Vertex2d* v = &frame.vertices[at];
            DecodedItem item;
            item.batch = b;
            item.key = batch.key;
            item.blend = batch.blend;
            // Clip space goes back to a 512 by 448 area: x of -1 gives 0 and 1 gives 512, while y
            // is flipped, so 1 gives 0 and -1 gives 448.
            const float left = (v[0].x + 1.0f) * 256.0f, right = (v[2].x + 1.0f) * 256.0f;
            const float top = (1.0f - v[0].y) * 224.0f, bottom = (1.0f - v[2].y) * 224.0f;
            item.x = left;
            item.y = top;
            item.width = right - left;
            item.height = bottom - top;
            item.u0 = v[0].u;
            item.v0 = v[0].v;
            item.u1 = v[2].u;
            item.v1 = v[2].v;
            item.colour = {v[0].r, v[0].g, v[0].b, v[0].a};
            const auto same_colour = [&](const render::Vertex2d& w) {
                return w.r == v[0].r && w.g == v[0].g && w.b == v[0].b && w.a == v[0].a;
            };
            // The comparisons are exact: vertices 3 and 4 must repeat 0 and 2, and the other two
            // corners must share their coordinates.
            item.quad = v[3] == v[0] && v[4] == v[2] && v[1].x == v[2].x && v[1].y == v[0].y && v[1].u == v[2].u &&
                        v[1].v == v[0].v && v[5].x == v[0].x && v[5].y == v[2].y && v[5].u == v[0].u &&
                        v[5].v == v[2].v && same_colour(v[1]) && same_colour(v[2]) && same_colour(v[5]);
            out.push_back(item);
        }
    }
    return out;
}

std::string glyph_text(const std::vector<DecodedItem>& items, std::uint64_t key, std::uint32_t sheet_width,
                       std::string_view chars) {
    std::string out;
    for (const DecodedItem& item : items) {
        if (item.key != key) continue;
        // Rounding takes out the float error of the uv. On a 512 sheet u0 = 0.03125 gives texel
        // 16, then index 2, which is 'C'.
        const auto index = static_cast<std::size_t>(std::lround(item.u0 * static_cast<float>(sheet_width))) /
                           static_cast<std::size_t>(KIT_GLYPH_STEP);
        out += index < chars.size() ? chars[index] : '?';
    }
    return out;
}

}  // namespace gw::test
