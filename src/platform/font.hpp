// A TrueType font parser and glyph rasteriser: one parsed face of a font file
// held in memory. Everything is in the font's own units except what the
// rasteriser delivers, which is coverage per pixel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace gw::platform {

struct GlyphBox {
    std::int32_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;  // font units, y up
    bool operator==(const GlyphBox&) const = default;
};

class FontFace {
public:
    // Face 0 of the file; none when the bytes are no font. The face keeps
    // the bytes.
    static std::unique_ptr<FontFace> parse(std::vector<std::uint8_t> bytes);
    virtual ~FontFace() = default;

    // Sets a variation axis (for example 'wght') of a variable font; false
    // when the face has no such axis.
    virtual bool set_variation(std::uint32_t tag, float value) = 0;
    virtual std::int32_t ascender() const = 0;
    virtual std::int32_t descender() const = 0;  // negative below the baseline
    // The glyph of a Unicode scalar value; 0 (the missing glyph) when absent.
    virtual std::uint32_t glyph(char32_t code) const = 0;
    // Horizontal advance; none when the glyph has no metrics.
    virtual std::optional<std::int32_t> advance(std::uint32_t glyph) const = 0;
    // The horizontal kerning of a pair from the 'kern' table, 0 when none.
    virtual std::int32_t kerning(std::uint32_t left, std::uint32_t right) const = 0;
    // The outline's box; none for a glyph without an outline (a space).
    virtual std::optional<GlyphBox> outline_box(std::uint32_t glyph) const = 0;
    // The outline rasterised into a `box_w` x `box_h` box: the outline's point
    // (u, v) lands at (offset_x + u * scale, offset_y - v * scale), y down.
    // The result is the finished coverage 0..1 of each pixel in raster order;
    // all zeros for a glyph without an outline.
    virtual std::vector<float> rasterise(std::uint32_t glyph, float scale, float offset_x, float offset_y,
                                         std::uint32_t box_w, std::uint32_t box_h) const = 0;
};

// The four-character tag of a variation axis or table.
constexpr std::uint32_t font_tag(const char (&t)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

}  // namespace gw::platform
