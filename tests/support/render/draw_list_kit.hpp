// The 2-D draw list's kit: a font whose glyphs can be read back from the
// quads they make, sprite tables, and a frame decoded into readable records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/exe/hud.hpp"
#include "render/draw_list_2d.hpp"

namespace gw::test {

// A font of one glyph per character of `chars`, in that order: glyph i sits
// at sheet x = 8i, y 0, is 6 × 10 texels with no y offset, and advances 7
// (width 6 + advance 1). `kerning` gives pairs (first, next, adjustment).
struct KernPair {
    char first = 0, next = 0;
    std::int8_t adjust = 0;
};
inline constexpr std::string_view KIT_FONT_CHARS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
inline constexpr std::int16_t KIT_GLYPH_WIDTH = 6, KIT_GLYPH_HEIGHT = 10, KIT_GLYPH_STEP = 8;
HudFont kit_font(std::string_view chars = KIT_FONT_CHARS, std::vector<KernPair> kerning = {}, float space_width = 4.0f);
// The sheet the kit font's glyphs fit on: 8 texels per glyph by 16, its
// width rounded up to a power of two as the console's textures are.
render::HudSprite kit_font_sheet(std::uint32_t id, std::string_view chars = KIT_FONT_CHARS);

// A table of sprites in order.
std::vector<render::HudSprite> sprite_table(std::initializer_list<render::HudSprite> sprites);

// One item of a frame, read back: its batch, key and blend, its rectangle in
// virtual units (read at aspect 4/3, where every anchor maps alike), the uv
// at its top-left and bottom-right corners and its colour. `quad` is false
// when its six vertices are not a quad in the order TL, TR, BR, TL, BR, BL of
// one colour.
struct DecodedItem {
    std::size_t batch = 0;
    std::uint64_t key = 0;
    render::BlendMode2d blend = render::BlendMode2d::Normal;
    float x = 0, y = 0, width = 0, height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    render::Rgba colour;
    bool quad = true;
};
std::vector<DecodedItem> decode_frame(const render::DrawFrame2d& frame);

// The characters of the kit font that the glyph items on a sheet of
// `sheet_width` texels draw, in order (items of other keys are skipped).
std::string glyph_text(const std::vector<DecodedItem>& items, std::uint64_t key, std::uint32_t sheet_width,
                       std::string_view chars = KIT_FONT_CHARS);

}  // namespace gw::test
