// The launcher canvas against the double-precision yardstick of each
// primitive, and its bytes worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "app/launcher/canvas.hpp"
#include "support/launcher/canvas_oracle.hpp"

namespace gw::app {
namespace canvas_test {

using test::ORect;
using test::Px;

// Draws with each canvas primitive and compares every pixel with a reference function evaluated at
// the same place, first as floating-point colour and then as converted bytes. The usual path is to
// copy a patterned canvas, draw one shape on the copy, and hand both to expect_like_oracle, which
// gives the reference the untouched pixel as its starting colour. Both canvases must therefore
// match before the drawing call. Later tests use small canvases whose results can be worked out by
// hand: coverage sums, dithering, clamping and reuse of the byte buffer.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A canvas of varied colours, so that a blend shows whatever it starts from.
Canvas patterned(std::uint32_t w, std::uint32_t h) {
    Canvas c = Canvas::create(w, h);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x)
            c.at(x, y) = Rgb{static_cast<float>(x) / static_cast<float>(w),
                             static_cast<float>(y) / static_cast<float>(h), 0.25f};
    return c;
}

// Lets canvas colours and reference colours be compared by component index.
Px canvas_px(const Rgb& c) { return Px{c.r, c.g, c.b}; }

// Every pixel of `canvas` (drawn on from `before`) against the yardstick.
void expect_like_oracle(const Canvas& before, const Canvas& canvas, const std::function<Px(int, int, Px)>& oracle,
                        const std::string& what) {
    // Shared by the colour pass and the byte pass, so at most five failures are printed for one
    // shape, however many pixels are wrong.
    int bad = 0;
    for (std::uint32_t y = 0; y < canvas.height; ++y)
        for (std::uint32_t x = 0; x < canvas.width; ++x) {
            const Px want = oracle(static_cast<int>(x), static_cast<int>(y), canvas_px(before.at(x, y)));
            const Px got = canvas_px(canvas.at(x, y));
            // The test is written as a negated <= so that a NaN component counts as a mismatch; a
            // plain > would let it through.
            for (std::size_t k = 0; k < 3; ++k)
                if (!(std::fabs(got[k] - want[k]) <= 2e-6) && bad++ < 5)
                    ADD_FAILURE() << what << " at (" << x << ", " << y << ") component " << k << ": " << got[k]
                                  << " against " << want[k];
        }
    // The bytes too, wherever the two precisions cannot round apart.
    std::vector<std::uint8_t> bytes;
    canvas.to_rgba8(bytes);
    for (std::uint32_t y = 0; y < canvas.height; ++y)
        for (std::uint32_t x = 0; x < canvas.width; ++x) {
            const Px want = oracle(static_cast<int>(x), static_cast<int>(y), canvas_px(before.at(x, y)));
            for (std::size_t k = 0; k < 3; ++k) {
                // Close to a rounding step, a tiny difference in precision may legitimately give
                // neighbouring bytes, so such components are left to the colour pass above.
                if (test::oracle_step_distance(static_cast<int>(x), static_cast<int>(y), want[k]) < 1e-4) continue;
                // Four bytes per pixel in row order. The alpha byte is not compared here.
                const std::size_t at =
                    (static_cast<std::size_t>(y) * canvas.width + x) * 4 + k;
                if (bytes[at] != test::oracle_byte(static_cast<int>(x), static_cast<int>(y), want[k]) && bad++ < 5)
                    ADD_FAILURE() << what << " byte at (" << x << ", " << y << ") component " << k;
            }
        }
}

// One box with its corner radius and opacity, reused for all the primitives so that each one meets
// the same edge cases.
struct Shape {
    const char* name;
    Rect rect;
    float radius;
    float alpha;
};

// Sharp, rounded, a capsule and a circle (radius beyond half a side), off the
// top-left and off the bottom-right, nothing visible, alpha 0, a NaN box.
const Shape SHAPES[] = {
    {"sharp", {3.25f, 2.5f, 20.5f, 11.75f}, 0, 1},
    {"rounded", {4, 5, 30, 20}, 6, 0.8f},
    {"capsule", {5.5f, 6, 40, 12}, 50, 1},
    {"circle", {10, 10, 20, 20}, 30, 0.6f},
    {"negative origin", {-7.3f, -4.6f, 20, 15}, 4, 1},
    {"past the far edge", {50, 40, 30, 30}, 5, 1},
    {"off the canvas", {-100, -100, 20, 20}, 3, 1},
    {"alpha 0", {4, 4, 20, 20}, 4, 0},
    {"NaN box", {NaN, 3, 20, 20}, 4, 1},
};

constexpr Rgb GOLD{0.8f, 0.6f, 0.3f};
constexpr Rgb TEAL{0.1f, 0.7f, 0.65f};
// The same single-precision literals as GOLD, so the reference starts from the identical rounded
// colour and not from a nearer value of 0.8.
const Px GOLD_PX{0.8f, 0.6f, 0.3f};
const Px TEAL_PX{0.1f, 0.7f, 0.65f};

TEST(LauncherCanvas, EachPrimitiveMatchesItsYardstick) {
    // On the 8 by 8 canvas several of these boxes run past the edge or miss it entirely, which
    // exercises clipping; the larger canvas shows more of their interiors.
    for (const auto& [w, h] : {std::pair{8u, 8u}, std::pair{64u, 48u}}) {
        const Canvas before = patterned(w, h);
        for (const Shape& s : SHAPES) {
            const ORect o{s.rect.x, s.rect.y, s.rect.w, s.rect.h};
            const std::string name = std::string(s.name) + " " + std::to_string(w) + "x" + std::to_string(h);
            Canvas c = before;
            c.fill_rounded_rect(s.rect, s.radius, GOLD, s.alpha);
            expect_like_oracle(
                before, c,
                [&](int i, int j, Px p) { return test::oracle_fill(i, j, p, o, s.radius, GOLD_PX, s.alpha); },
                "fill " + name);
            // Restored before each primitive, because the reference knows only the pixels of
            // before and not what the previous primitive drew.
            c = before;
            c.fill_rounded_rect_gradient(s.rect, s.radius, GOLD, TEAL, s.alpha);
            expect_like_oracle(
                before, c,
                [&](int i, int j, Px p) {
                    return test::oracle_gradient(i, j, p, o, s.radius, GOLD_PX, TEAL_PX, s.alpha);
                },
                "gradient " + name);
            c = before;
            c.stroke_rounded_rect(s.rect, s.radius, 1.6f, TEAL, s.alpha);
            expect_like_oracle(
                before, c,
                [&](int i, int j, Px p) { return test::oracle_stroke(i, j, p, o, s.radius, 1.6f, TEAL_PX, s.alpha); },
                "stroke " + name);
            c = before;
            c.glow_rounded_rect(s.rect, s.radius, 9, GOLD, s.alpha);
            expect_like_oracle(
                before, c,
                [&](int i, int j, Px p) { return test::oracle_glow(i, j, p, o, s.radius, 9, GOLD_PX, s.alpha); },
                "glow " + name);
            c = before;
            // The rule takes only the position and width of the box. Its height is fixed at 1.2
            // and the radius plays no part, so the reference gets a box of its own.
            c.fade_rule(s.rect.x, s.rect.y, s.rect.w, 1.2f, GOLD, s.alpha);
            expect_like_oracle(
                before, c,
                [&](int i, int j, Px p) {
                    return test::oracle_fade_rule(i, j, p, ORect{o.x, o.y, o.w, 1.2f}, GOLD_PX, s.alpha);
                },
                "rule " + name);
            c = before;
            // Puts the band 40% of the way across the box, so it moves with each shape. For the
            // rounded one that is 4 + 30 * 0.4 = 16.
            const float band = s.rect.x + s.rect.w * 0.4f;
            c.sweep_highlight(s.rect, s.radius, band, 7, s.alpha);
            expect_like_oracle(
                before, c,
                [&](int i, int j, Px p) {
                    return test::oracle_sweep(i, j, p, o, s.radius, band, 7, s.alpha, static_cast<int>(w),
                                              static_cast<int>(h));
                },
                "sweep " + name);
        }
    }
}

TEST(LauncherCanvas, BackdropMatchesItsYardstickAtEachScale) {
    for (const float scale : {1.0f, 2.0f, 0.25f}) {
        Canvas c = Canvas::create(64, 48);
        c.paint_backdrop(scale);
        // The painted canvas is passed as its own starting point, which works because this
        // reference ignores the pixel beneath.
        expect_like_oracle(
            c, c,
            [&](int i, int j, Px) { return test::oracle_backdrop(i, j, 64, 48, 232.0 * scale, 270.0 * scale, scale); },
            "backdrop at scale " + std::to_string(scale));
    }
}

TEST(LauncherCanvas, GlowAndSweepMayPassOneAndConvertTo255) {
    Canvas c = Canvas::create(16, 8);
    // Starts just below full brightness, so that a little added light is enough to pass 1.
    for (Rgb& p : c.pixels) p = Rgb{0.95f, 0.95f, 0.95f};
    c.sweep_highlight(Rect{0, 0, 16, 8}, 0, 8, 6, 1);
    EXPECT_GT(c.at(8, 0).r, 1.0f);
    std::vector<std::uint8_t> bytes;
    c.to_rgba8(bytes);
    // A value above 1 has to stop at 255 in the conversion and not wrap to a small number.
    EXPECT_EQ(bytes[8 * 4], 255);
}

// Single precision against double along the emblem's steep rings and blade
// edges: a looser bound than the shapes', still far below a byte's step.
TEST(LauncherCanvas, EmblemMatchesItsYardstickAtSeveralTimes) {
    const Rgb rim = rgb8(201, 161, 74), core = rgb8(255, 199, 106);
    const Canvas before = patterned(64, 48);
    // The emblem changes with time, so it is checked at 0 and at later, mostly fractional times,
    // each on a fresh copy of the pattern.
    for (const float t : {0.0f, 1.0f, 3.7f, 52.4f}) {
        Canvas c = before;
        c.draw_emblem(30.5f, 22, 16, t, rim, core);
        int bad = 0;
        for (std::uint32_t y = 0; y < 48; ++y)
            for (std::uint32_t x = 0; x < 64; ++x) {
                const Px want = test::oracle_emblem(static_cast<int>(x), static_cast<int>(y), canvas_px(before.at(x, y)),
                                                    30.5, 22, 16, t, canvas_px(rim), canvas_px(core));
                const Px got = canvas_px(c.at(x, y));
                for (std::size_t k = 0; k < 3; ++k)
                    if (!(std::fabs(got[k] - want[k]) <= 5e-5) && bad++ < 5)
                        ADD_FAILURE() << "emblem at t " << t << " (" << x << ", " << y << ") component " << k << ": "
                                      << got[k] << " against " << want[k];
            }
    }
}

// The face replaces what lies beneath, the rim blends with it and the glow
// adds to it.
TEST(LauncherCanvas, EmblemFaceReplacesRimBlendsGlowAdds) {
    // The same emblem is drawn over black and over grey, so any difference between the two shows
    // how a part treats what is beneath it.
    Canvas dark = Canvas::create(64, 64), light = Canvas::create(64, 64);
    for (Rgb& p : light.pixels) p = Rgb{0.3f, 0.3f, 0.3f};
    const Rgb rim = rgb8(201, 161, 74), core = rgb8(255, 199, 106);
    dark.draw_emblem(32, 32, 20, 1.5f, rim, core);
    light.draw_emblem(32, 32, 20, 1.5f, rim, core);
    EXPECT_EQ(dark.at(32, 32), light.at(32, 32));  // the face
    // A second point inside the face, about 9 pixels from the centre of a radius of 20, so the
    // match is not just a property of the middle.
    EXPECT_EQ(dark.at(40, 28), light.at(40, 28));
    // Outside the rim (ρ = 1.3): the glow adds the same light to both.
    const Rgb d = dark.at(32 + 26, 32), l = light.at(32 + 26, 32);
    // Makes sure there is some glow here; otherwise the next check would also hold if nothing had
    // been drawn.
    EXPECT_GT(d.r, 0.0f);
    EXPECT_NEAR(l.r - 0.3f, d.r, 1e-6);
    // Far away nothing changes.
    EXPECT_EQ(dark.at(0, 0), Rgb{});
}

TEST(LauncherCanvas, CoverageIsARunningSumOverTheWholeBuffer) {
    Canvas c = Canvas::create(4, 4);
    // 3 x 2 at (-1, 1): the first column lies off the canvas, but its
    // increments still count; the sum is not reset at the second row.
    const std::vector<float> increments{0.5f, 0.25f, -0.5f, 0.5f, -1.5f, 0.25f};
    // The running sums are 0.5, 0.75, 0.25, 0.75, -0.75 and -0.5, and the absolute value is used
    // as coverage. White at full alpha over black makes the red component equal to it.
    c.blend_coverage(increments, 3, 2, -1, 1, Rgb{1, 1, 1}, 1);
    EXPECT_FLOAT_EQ(c.at(0, 1).r, 0.75f);
    EXPECT_FLOAT_EQ(c.at(1, 1).r, 0.25f);
    EXPECT_FLOAT_EQ(c.at(0, 2).r, 0.75f);  // |0.75 - 1.5|
    EXPECT_FLOAT_EQ(c.at(1, 2).r, 0.5f);
    // Finished coverage is taken as it stands.
    Canvas f = Canvas::create(2, 1);
    // Here each value is multiplied by alpha alone: 0.5 * 0.5 = 0.25 and 1 * 0.5 = 0.5. Nothing
    // carries over from the first pixel to the second.
    f.blend_coverage(std::vector<float>{0.5f, 1.0f}, 2, 1, 0, 0, Rgb{1, 0, 0}, 0.5f, Canvas::Coverage::Finished);
    EXPECT_FLOAT_EQ(f.at(0, 0).r, 0.25f);
    EXPECT_FLOAT_EQ(f.at(1, 0).r, 0.5f);
}

TEST(LauncherCanvas, BytesFollowTheOrderedDither) {
    Canvas half = Canvas::create(4, 4);
    for (Rgb& p : half.pixels) p = Rgb{0.5f, 0.5f, 0.5f};
    // Starts with three stale bytes, so the conversion has to resize the buffer to 4 * 4 * 4 = 64
    // and overwrite what was there.
    std::vector<std::uint8_t> bytes(3, 9);
    half.to_rgba8(bytes);
    ASSERT_EQ(bytes.size(), 64u);
    // The sum is cut down to a whole number, so 127.5 gives 127 where the dither adds nothing, and
    // 128 once it adds half or more.
    EXPECT_EQ(bytes[0], 127);      // 127.5 + 0
    EXPECT_EQ(bytes[4], 128);      // (1, 0): 127.5 + 8/16
    EXPECT_EQ(bytes[4 * 4], 128);  // (0, 1): 127.5 + 12/16
    EXPECT_EQ(bytes[3], 255);

    Canvas black = Canvas::create(4, 4);
    black.to_rgba8(bytes);
    // The dither must never lift pure black, since its offsets stay below one whole step. The
    // fourth byte of each pixel is alpha and is always 255.
    for (std::size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i % 4 == 3 ? 255 : 0) << i;

    Canvas bright = Canvas::create(4, 4);
    // One component sits exactly at the limit, one lies far above it and one is NaN, which must
    // come out as 0.
    for (Rgb& p : bright.pixels) p = Rgb{1.0f, 3.0f, NaN};
    bright.to_rgba8(bytes);
    // Pixel 5 is at (1, 1) on a canvas four wide.
    EXPECT_EQ(bytes[5 * 4], 255);
    EXPECT_EQ(bytes[5 * 4 + 1], 255);
    EXPECT_EQ(bytes[5 * 4 + 2], 0);

    // Taken while the buffer holds 64 bytes, so the later conversion of equal size fits the same
    // allocation.
    const std::uint8_t* storage = bytes.data();
    // A canvas of zero width has no pixels, so the buffer is emptied and must not keep bytes from
    // the previous picture.
    Canvas::create(0, 7).to_rgba8(bytes);
    EXPECT_TRUE(bytes.empty());
    black.to_rgba8(bytes);
    EXPECT_EQ(bytes.data(), storage);  // the buffer keeps its storage
}

}  // namespace canvas_test
}  // namespace gw::app
