/*
 * Shapes are rasterised one pixel at a time: an operation clips a bounding box to the canvas,
 * works out a weight for each pixel centre in it, and hands that to blend, which mixes towards a
 * colour, or to add, which sums light on top. Fills, strokes and glows take their distances from
 * RoundedShape; the emblem, the rule and the sweep compute their own. Drawing order matters, since
 * later calls mix into what earlier ones left and fill_backdrop overwrites the whole canvas.
 * Colours may pass 1 until to_rgba8 clamps them.
 */
#include "app/launcher/canvas.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

namespace gw::app {
namespace {

// min and max that pass over a NaN operand, as std::fmin and std::fmax do,
// written out so that they compile to a compare instead of a library call.
float fmin(float a, float b) { return b < a || std::isnan(a) ? b : a; }
float fmax(float a, float b) { return b > a || std::isnan(a) ? b : a; }
// NaN comes out as 0, because fmax drops it in favour of the 0 bound; a degenerate distance
// therefore paints nothing.
float clamp01(float v) { return fmin(fmax(v, 0.0f), 1.0f); }
// The edges may be given in falling order to get a falling ramp: smoothstep(1.0, 0.82, v) is 0 at
// v = 1 and 1 at v = 0.82.
float smoothstep(float e0, float e1, float v) {
    const float s = clamp01((v - e0) / (e1 - e0));
    return s * s * (3.0f - 2.0f * s);
}

// A float bound as a signed 32-bit number: NaN is 0, anything beyond the
// range is its limit.
std::int64_t saturate(float v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<float>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    // The limit is compared as 2^31 because the largest 32-bit integer has no exact float; the
    // cast below then only sees values that fit.
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int64_t>(v);
}

// The pixels a shape may touch, clipped to the canvas; upper bounds exclusive.
struct Box {
    std::uint32_t x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

Box clip(float x0, float x1, float y0, float y1, std::uint32_t width, std::uint32_t height) {
    // Lower bounds are not held to the canvas size; a shape wholly to the right or below gets x0
    // >= x1 or y0 >= y1 and becomes the empty box.
    const auto lower = [](float v) { return static_cast<std::uint32_t>(std::max<std::int64_t>(saturate(v), 0)); };
    const auto upper = [](float v, std::uint32_t limit) {
        return static_cast<std::uint32_t>(std::clamp<std::int64_t>(saturate(v), 0, limit));
    };
    Box box{lower(x0), upper(x1, width), lower(y0), upper(y1, height)};
    if (box.x0 >= box.x1 || box.y0 >= box.y1) return Box{};
    return box;
}

// `grow` is the reach of the shape's effect beyond its rect: one pixel is enough for a smooth
// edge, a glow needs its whole spread.
Box floor_ceil_box(const Rect& r, float grow, std::uint32_t width, std::uint32_t height) {
    return clip(std::floor(r.x - grow), std::ceil(r.x + r.w + grow), std::floor(r.y - grow),
                std::ceil(r.y + r.h + grow), width, height);
}

void blend(Rgb& p, const Rgb& q, float c) {
    // Written as a negated comparison so that a NaN coverage is turned away along with zero and
    // negative ones.
    if (!(c > 0.0f)) return;
    const float m = fmin(c, 1.0f);
    p.r += (q.r - p.r) * m;
    p.g += (q.g - p.g) * m;
    p.b += (q.b - p.b) * m;
}

void add(Rgb& p, const Rgb& q, float c) {
    if (!(c > 0.0f)) return;
    p.r += c * q.r;
    p.g += c * q.g;
    p.b += c * q.b;
}

// The rounded rectangle's centre, half sides and reduced radius.
struct RoundedShape {
    float cx, cy, hw, hh, r;
    explicit RoundedShape(const Rect& rect, float radius) {
        hw = rect.w * 0.5f;
        hh = rect.h * 0.5f;
        cx = rect.x + hw;
        cy = rect.y + hh;
        // A radius above half the shorter side would make the corner circles overlap, so it is cut
        // down: a 100 x 40 rect with radius 30 gets 20 and has fully round ends.
        r = fmin(fmin(radius, hw), hh);
    }
    // The distance d of a pixel centre; d - r is the signed distance to the edge.
    float d(float px, float py) const {
        // qx and qy measure how far the point lies beyond the inner rectangle that holds the
        // corner centres. For a 100 x 40 rect at the origin with r = 10, the point (100.5, 20.5)
        // gives qx = 10.5, qy = -9.5 and d = 10.5, which is 0.5 outside the edge. The last term of
        // the sum keeps d negative within the inner rectangle.
        const float qx = std::fabs(px - cx) + (r - hw);
        const float qy = std::fabs(py - cy) + (r - hh);
        const float ox = fmax(qx, 0.0f), oy = fmax(qy, 0.0f);
        return std::sqrt(ox * ox + oy * oy) + fmin(fmax(qx, qy), 0.0f);
    }
};

float centre(std::uint32_t i) { return static_cast<float>(i) + 0.5f; }

}  // namespace

Canvas Canvas::create(std::uint32_t width, std::uint32_t height) {
    Canvas c;
    // The sides stay 0 along with the empty pixel list, so drawing loops bounded by them never
    // call at().
    if (width == 0 || height == 0) return c;
    c.width = width;
    c.height = height;
    c.pixels.assign(static_cast<std::size_t>(width) * height, Rgb{});
    return c;
}

// Coverage is r - d + 0.5 clamped to 0..1, a ramp one pixel wide centred on the edge: a centre
// exactly on the edge gets 0.5, one half a pixel inside gets 1, one half a pixel outside gets 0.
void Canvas::fill_rounded_rect(const Rect& rect, float radius, const Rgb& colour, float alpha) {
    const Box box = floor_ceil_box(rect, 1.0f, width, height);
    const RoundedShape shape(rect, radius);
    for (std::uint32_t y = box.y0; y < box.y1; ++y)
        for (std::uint32_t x = box.x0; x < box.x1; ++x)
            blend(at(x, y), colour, clamp01(shape.r - shape.d(centre(x), centre(y)) + 0.5f) * alpha);
}

void Canvas::fill_rounded_rect_gradient(const Rect& rect, float radius, const Rgb& top, const Rgb& bottom,
                                        float alpha) {
    const Box box = floor_ceil_box(rect, 1.0f, width, height);
    const RoundedShape shape(rect, radius);
    for (std::uint32_t y = box.y0; y < box.y1; ++y) {
        const float py = centre(y);
        // The divisor is at least 1, so a rect of zero height doesn't divide by zero. With y = 0
        // and h = 40 the first row has t = 0.0125 and the last 0.9875.
        const float t = clamp01((py - rect.y) / fmax(rect.h, 1.0f));
        const Rgb colour{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                         top.b + (bottom.b - top.b) * t};
        for (std::uint32_t x = box.x0; x < box.x1; ++x)
            blend(at(x, y), colour, clamp01(shape.r - shape.d(centre(x), py) + 0.5f) * alpha);
    }
}

void Canvas::stroke_rounded_rect(const Rect& rect, float radius, float line_width, const Rgb& colour, float alpha) {
    const Box box = floor_ceil_box(rect, 1.0f + line_width, width, height);
    const RoundedShape shape(rect, radius);
    const float half = line_width * 0.5f;
    for (std::uint32_t y = box.y0; y < box.y1; ++y)
        for (std::uint32_t x = box.x0; x < box.x1; ++x) {
            const float o = shape.d(centre(x), centre(y)) - shape.r;
            // The line's middle runs at o = -half, so it covers o from -line_width to 0. With a
            // width of 2, o = -1 gives full coverage, o = 0 and o = -2 give 0.5, and o = 0.5 gives
            // none.
            blend(at(x, y), colour, clamp01(half + 0.5f - std::fabs(o + half)) * alpha);
        }
}

void Canvas::glow_rounded_rect(const Rect& rect, float radius, float spread, const Rgb& colour, float alpha) {
    const Box box = floor_ceil_box(rect, spread, width, height);
    const RoundedShape shape(rect, radius);
    for (std::uint32_t y = box.y0; y < box.y1; ++y)
        for (std::uint32_t x = box.x0; x < box.x1; ++x) {
            const float o = shape.d(centre(x), centre(y)) - shape.r;
            // Pixels on or within the edge get no light, so a glow can be drawn after its shape
            // without tinting the inside.
            if (!(o > 0.0f)) continue;
            // The falloff is squared: 5 pixels out with a spread of 20, t is 0.75 and the light is
            // 0.5625 of alpha.
            const float t = 1.0f - fmin(o / spread, 1.0f);
            add(at(x, y), colour, alpha * t * t);
        }
}

void Canvas::fade_rule(float x, float y, float w, float h, const Rgb& colour, float alpha) {
    const Box box = floor_ceil_box(Rect{x, y, w, h}, 1.0f, width, height);
    for (std::uint32_t j = box.y0; j < box.y1; ++j) {
        const float top = static_cast<float>(j);
        // The row's weight is the height it shares with the bar, so thin bars at fractional
        // positions keep their strength: y = 10.25 and h = 0.5 give row 10 a weight of 0.5.
        const float row = clamp01(fmin(top + 1.0f, y + h) - fmax(y, top)) * alpha;
        for (std::uint32_t i = box.x0; i < box.x1; ++i) {
            const float l = (centre(i) - x) / w;
            if (l < 0.0f || l > 1.0f) continue;
            blend(at(i, j), colour, smoothstep(0.0f, 0.18f, l) * smoothstep(1.0f, 0.82f, l) * row);
        }
    }
}

void Canvas::sweep_highlight(const Rect& rect, float radius, float band_x, float half_width, float alpha) {
    // Truncated bounds, not floor and ceil: the hard inside test below keeps
    // every centre that counts within them.
    const Box box = clip(fmax(rect.x, 0.0f), std::trunc(rect.x + rect.w), fmax(rect.y, 0.0f),
                         std::trunc(rect.y + rect.h), width, height);
    const float x = rect.x, y = rect.y, w = rect.w, h = rect.h, r = radius;
    const float r2 = r * r;
    const float corners[4][2] = {{x + r, y + r}, {x + w - r, y + r}, {x + r, y + h - r}, {x + w - r, y + h - r}};
    static constexpr Rgb WARM{1.0f, 0.97f, 0.88f};
    for (std::uint32_t j = box.y0; j < box.y1; ++j) {
        const float py = centre(j);
        for (std::uint32_t i = box.x0; i < box.x1; ++i) {
            const float px = centre(i);
            // Inside means in the upright strip between the corner columns, in the level strip
            // between the corner rows, or within `radius` of a corner centre. It is a yes or no
            // per centre, with no partial coverage at the edge.
            bool inside = (x + r <= px && px < x + w - r && y <= py && py < y + h) ||
                          (x <= px && px < x + w && y + r <= py && py < y + h - r);
            for (const auto& c : corners) {
                const float dx = px - c[0], dy = py - c[1];
                inside = inside || dx * dx + dy * dy <= r2;
            }
            if (!inside) continue;
            // band_x is where the band's middle crosses the rect's top edge; 20 pixels further
            // down the middle lies 9 pixels to the left. d is the horizontal distance from it in
            // half widths, and the light fades as (1 - d) squared.
            const float d = std::fabs(px - band_x + (py - y) * 0.45f) / half_width;
            if (!(d < 1.0f)) continue;
            add(at(i, j), WARM, alpha * (1.0f - d) * (1.0f - d));
        }
    }
}

void Canvas::fill_backdrop(float gx, float gy, float scale) {
    const float fw = static_cast<float>(width), fh = static_cast<float>(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const float fy = centre(y);
        const float v = fy / fh;
        for (std::uint32_t x = 0; x < width; ++x) {
            const float fx = centre(x);
            const float u = fx / fw - 0.5f;
            // The vignette is 1 at the canvas centre and falls to about 0.615 in the corners,
            // where both offsets are 0.5.
            const float k = 1.0f - 0.55f * (1.2f * (u * u) + 1.6f * ((v - 0.5f) * (v - 0.5f)));
            // Dividing by the scale keeps the glow's reach constant in logical pixels, while gx
            // and gy are canvas pixels.
            const float dx = (fx - gx) / scale, dy = (fy - gy) / scale;
            const float fall = fmax(1.0f - std::sqrt(dx * dx + dy * dy) / 520.0f, 0.0f);
            const float g = fall * fall * 0.05f;
            // The unsigned products wrap, which the hash relies on. Its top eight bits become an
            // offset of at most 0.006 either way, the same for the three channels, so the grain is
            // neutral in hue and doesn't flicker between frames.
            const std::uint32_t n = ((x * 73856093u) ^ (y * 19349663u)) * 2654435761u;
            const float grain = (static_cast<float>(n >> 24) / 255.0f - 0.5f) * 0.012f;
            at(x, y) = Rgb{(0.7882353f * g + 0.05882353f - 0.039215684f * v) * k + grain,
                           (0.6313726f * g + 0.054901961f - 0.03529411f * v) * k + grain,
                           (0.2901961f * g + 0.047058824f - 0.02745098f * v) * k + grain};
        }
    }
}

// Distances are measured in radii (rho) and split the picture into three zones: the face below 1,
// the rim from 1 to 1.07, and the outer glow beyond. `t` drives both the pulse and the slow turn
// of the blades.
void Canvas::draw_emblem(float cx, float cy, float radius, float t, const Rgb& rim, const Rgb& core) {
    const float big_r = radius;
    const float pulse = 0.88f + 0.12f * std::sin(1.1f * t);
    const float tt = 0.12f * t;
    const float ex = cx - 1.4f * big_r, ey = cy - 1.4f * big_r;
    const Box box = clip(std::floor(ex - 2.0f), std::ceil(ex + 2.8f * big_r + 2.0f), std::floor(ey - 2.0f),
                         std::ceil(ey + 2.8f * big_r + 2.0f), width, height);
    // The rim zone reaches half a pixel past 1.07 so that rim_edge has room to fade the outer edge
    // smoothly.
    const float edge = 1.07f + 0.5f / big_r;
    constexpr float TWO_PI = 2.0f * std::numbers::pi_v<float>;
    for (std::uint32_t y = box.y0; y < box.y1; ++y)
        for (std::uint32_t x = box.x0; x < box.x1; ++x) {
            const float dx = centre(x) - cx, dy = centre(y) - cy;
            const float rho = std::sqrt(dx * dx + dy * dy) / big_r;
            Rgb& p = at(x, y);
            if (rho > edge) {
                const float c = clamp01((rho - 1.0f - 0.07f) / -0.4f + 1.0f);
                add(p, rim, 0.05f * c * c * c * pulse);
                continue;
            }
            // The angle only where the rim and the face need it.
            const float theta = std::atan2(dy, dx);
            if (rho >= 1.0f) {
                // With y pointing down, the angle -2.36 is the upper left, which is where rim and
                // face are lit brightest.
                const float light = std::pow(0.5f + 0.5f * std::cos(theta + 2.36f), 1.5f);
                const float bright = 0.22f + 0.5f * light;
                const float q = clamp01((rho - 1.0f) / 0.07f);
                // The profile is 1 in the middle of the rim and 0.55 at its two edges; the fmax
                // keeps a rounding error from giving pow a negative base.
                const float profile = 0.55f + 0.45f * std::pow(fmax(0.0f, 1.0f - 2.0f * std::fabs(q - 0.5f)), 0.4f);
                const float outer = clamp01((1.0f - q) * 0.07f * big_r);
                const float inner = clamp01(q * 0.07f * big_r);
                const float rim_edge = clamp01((1.07f - rho) * big_r + 0.5f);
                const float weight = (0.6f + 0.4f * fmin(outer, inner)) * rim_edge;
                const float m = bright * profile;
                blend(p, Rgb{rim.r * m, rim.g * m, rim.b * m}, weight);
            } else if (rho < 1.0f) {
                const float shade = 1.0f - 0.45f * smoothstep(0.95f, 1.0f, rho);
                const float lamp = 0.75f + 0.25f * std::cos(theta + 2.36f);
                // The centre pixel can have rho = 0, so the reciprocal is taken of at least 0.001.
                const float rs = fmax(rho, 0.001f);
                const float inv = 1.0f / rs;
                // |sin|^30 by squaring (2 + 4 + 8 + 16): a library power per pixel costs more.
                const float s1 = std::sin(std::numbers::pi_v<float> * inv);
                const float s2 = s1 * s1, s4 = s2 * s2, s8 = s4 * s4, s16 = s8 * s8;
                const float rings = s16 * s8 * s4 * s2;
                // v counts eight blades per turn, bent by the 1 / rho term into a spiral. The jump
                // of theta from pi to -pi changes v by exactly 8, which the fractional part f
                // removes, so no seam shows on the left.
                const float v = 8.0f * (theta + 0.16f * (inv - 1.0f) + tt) / TWO_PI;
                const float f = v - std::floor(v);
                const float blade = 0.26f * smoothstep(0.40f, 0.47f, f) * smoothstep(0.53f, 0.47f, f) +
                                    0.12f * smoothstep(0.05f, 0.42f, f) * smoothstep(0.5f, 0.44f, f) -
                                    0.05f * smoothstep(0.55f, 0.62f, f) * smoothstep(1.0f, 0.92f, f);
                const float detail = std::pow(rs, 1.35f) * (0.08f * rings * smoothstep(0.35f, 0.8f, rho) +
                                                            blade * smoothstep(0.05f, 0.22f, rho) + 0.1f);
                const float gl = fmin(1.0f, fmax(0.0f, 1.0f - rho / 0.3f));
                const float glow = pulse * gl * gl * gl;
                const float co = fmin(1.0f, fmax(0.0f, 1.0f - rho / 0.07f));
                const float core_light = 0.75f * pulse * co * co;
                const float dl = detail * lamp;
                p = Rgb{shade * (core_light + 0.75f * glow * core.r + dl),
                        shade * (core_light + 0.75f * glow * core.g + 0.86f * dl),
                        shade * (core_light + 0.75f * glow * core.b + 0.62f * dl)};
            }
        }
}

void Canvas::blend_coverage(std::span<const float> coverage, std::uint32_t box_w, std::uint32_t box_h, std::int32_t x0,
                            std::int32_t y0, const Rgb& colour, float alpha, Coverage kind) {
    // A zero width would divide by zero in the index arithmetic below.
    if (box_w == 0) return;
    const std::size_t n = std::min(coverage.size(), static_cast<std::size_t>(box_w) * box_h);
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        // The sum has to be updated before the clipping test, or glyphs cut by the canvas edge
        // would smear. Increments 0.5, 0.5, 0, -1 read as coverages 0.5, 1, 1, 0.
        sum = kind == Coverage::Increments ? sum + coverage[i] : coverage[i];
        const std::int64_t x = static_cast<std::int64_t>(x0) + static_cast<std::int64_t>(i % box_w);
        const std::int64_t y = static_cast<std::int64_t>(y0) + static_cast<std::int64_t>(i / box_w);
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        // The sign of the sum depends on the direction of the outline, so only its size counts.
        blend(at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)), colour, std::fabs(sum) * alpha);
    }
}

void Canvas::to_rgba8(std::vector<std::uint8_t>& out) const {
    static constexpr float BAYER[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
    out.resize(pixels.size() * 4);
    const auto byte = [](float c, float b) {
        // The cast truncates, so the dither offset of 0 to 15/16 decides which pixels round up: a
        // level of 100.25 becomes 101 at the four highest of the sixteen offsets and 100 at the
        // rest.
        return static_cast<std::uint8_t>(fmin(255.0f, clamp01(c) * 255.0f + b));
    };
    std::uint8_t* o = out.data();
    const Rgb* p = pixels.data();
    for (std::uint32_t y = 0; y < height; ++y) {
        // The row's four dither values, repeating along it.
        const float* row = BAYER + (y % 4) * 4;
        const float dither[4] = {row[0] / 16.0f, row[1] / 16.0f, row[2] / 16.0f, row[3] / 16.0f};
        for (std::uint32_t x = 0; x < width; ++x, ++p, o += 4) {
            const float b = dither[x % 4];
            o[0] = byte(p->r, b);
            o[1] = byte(p->g, b);
            o[2] = byte(p->b, b);
            o[3] = 255;
        }
    }
}

}  // namespace gw::app
