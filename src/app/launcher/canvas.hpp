// The launcher's picture: a grid of float RGB pixels on which every shape is
// drawn with coverage from a signed distance per pixel, so edges are smooth
// without multisampling, then turned into RGBA bytes with a 4 x 4 ordered
// dither for the window or a PNG file. Colours are the sRGB design values
// over 255, used as they are (no linear light anywhere).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace gw::app {

struct FontFace;

struct Rgb {
    float r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

// An 8-bit design colour.
constexpr Rgb rgb8(int r, int g, int b) {
    return Rgb{static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f, static_cast<float>(b) / 255.0f};
}

// Every operation clips to the canvas and visits only its shape's bounding
// box; none fails. Pixel (x, y) is sampled at its centre (x + 0.5, y + 0.5).
struct Canvas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Rgb> pixels;  // rows top to bottom; (x, y) is y * width + x

    // A black canvas; empty when either side is 0.
    static Canvas create(std::uint32_t width, std::uint32_t height);

    Rgb& at(std::uint32_t x, std::uint32_t y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const Rgb& at(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

    void fill_rounded_rect(const Rect& rect, float radius, const Rgb& colour, float alpha);
    // A vertical gradient from `top` at the rect's top edge to `bottom` at its bottom.
    void fill_rounded_rect_gradient(const Rect& rect, float radius, const Rgb& top, const Rgb& bottom, float alpha);
    // A line `line_width` wide lying just inside the edge.
    void stroke_rounded_rect(const Rect& rect, float radius, float line_width, const Rgb& colour, float alpha);
    // Adds light outside the shape, fading to nothing `spread` away from it.
    void glow_rounded_rect(const Rect& rect, float radius, float spread, const Rgb& colour, float alpha);
    // A horizontal bar whose ends fade in and out over 18 % of its length.
    void fade_rule(float x, float y, float w, float h, const Rgb& colour, float alpha);
    // Adds a band of warm light leaning 0.45 px left per row, inside the shape.
    void sweep_highlight(const Rect& rect, float radius, float band_x, float half_width, float alpha);
    // Overwrites every pixel with the warm backdrop: a dark vertical gradient,
    // a vignette, an amber glow of 520 logical pixels around (gx, gy) and a
    // fixed grain that depends on the pixel alone.
    void fill_backdrop(float gx, float gy, float scale);
    void paint_backdrop(float scale) { fill_backdrop(232.0f * scale, 270.0f * scale, scale); }
    // The turning emblem: the face replaces pixels, the rim blends, the glow adds.
    void draw_emblem(float cx, float cy, float radius, float t, const Rgb& rim, const Rgb& core);
    // How a glyph's coverage buffer is to be read: increments of covered area
    // summed along the whole buffer (not reset at row starts), or the finished
    // coverage of each pixel.
    enum class Coverage { Increments, Finished };
    // One glyph's coverage, `box_w` x `box_h` values in raster order, at (x0, y0).
    // Values of pixels off the canvas still enter the running sum.
    void blend_coverage(std::span<const float> coverage, std::uint32_t box_w, std::uint32_t box_h, std::int32_t x0,
                        std::int32_t y0, const Rgb& colour, float alpha, Coverage kind = Coverage::Increments);
    // Draws `text` (UTF-8) along the baseline `baseline_y` from the pen `pen_x`,
    // with `spacing` pixels after every glyph; returns the run's width
    // without the spacing after its last glyph (text.cpp).
    float draw_text_run(const FontFace& face, float size, float pen_x, float baseline_y, std::string_view text,
                        const Rgb& colour, float alpha, float spacing);
    // Replaces `out` with width * height * 4 bytes; its storage is kept.
    void to_rgba8(std::vector<std::uint8_t>& out) const;
};

}  // namespace gw::app
