// A 2-D draw list through the renderer's 2-D pass on lavapipe: an off-screen
// shot of a scene with nothing but its 2-D textures, probed where the test's
// own anchor formulas put each item, in colours the test works out from the
// colour scale, the display gain and the blend of each item.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "render/draw_list_2d.hpp"
#include "render/offscreen_shot.hpp"
#include "support/render/draw_list_kit.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/render_kit.hpp"

namespace gw::render::draw_list_shot {
namespace {

constexpr std::uint32_t BOX = 0x3000100;
constexpr double GAIN = 145.0 / 128.0;
constexpr std::array<double, 3> CLEAR = {13 / 255.0, 15 / 255.0, 20 / 255.0};

// The scene: the kit font's sheet (glyph cells opaque white, the rest clear)
// and a 4 × 4 white box.
test::RenderKit sheet_scene() {
    test::RenderKit kit;
    const HudSprite sheet = test::kit_font_sheet(HUD_TEXT_SHEET);
    kit.add_named_texture(sheet.id, sheet.width, sheet.height);
    std::vector<std::uint8_t>& texels = kit.scene.named_textures.back().second.pixels;
    for (std::uint32_t y = 0; y < sheet.height; ++y)
        for (std::uint32_t x = 0; x < sheet.width; ++x) {
            const bool in_glyph = x % test::KIT_GLYPH_STEP < static_cast<std::uint32_t>(test::KIT_GLYPH_WIDTH) &&
                                  y < static_cast<std::uint32_t>(test::KIT_GLYPH_HEIGHT);
            std::fill_n(texels.begin() + (std::size_t{y} * sheet.width + x) * 4, 4, in_glyph ? 255 : 0);
        }
    kit.add_named_texture(BOX, 4, 4);
    std::vector<std::uint8_t>& box = kit.scene.named_textures.back().second.pixels;
    std::fill(box.begin(), box.end(), 255);
    return kit;
}

// Where a virtual-screen point lands in the 1280 × 720 picture, by the
// anchors' own formulas at 16:9.
std::pair<std::uint32_t, std::uint32_t> pixel_of(ScreenAnchor anchor, double x, double y) {
    const double r = 1.0 / 192.0 / (16.0 / 9.0);
    double ndc = 0;
    switch (anchor) {
        case ScreenAnchor::Left: ndc = x * r - 1; break;
        case ScreenAnchor::Centre: ndc = (x - 256) * r; break;
        case ScreenAnchor::Right: ndc = 1 - (512 - x) * r; break;
        case ScreenAnchor::Stretch: ndc = x / 256 - 1; break;
    }
    return {static_cast<std::uint32_t>((ndc + 1) * 640), static_cast<std::uint32_t>(y / 224 * 360)};
}

// The pass's source colour of an opaque item on a white texel: the colour
// clamped to the texture's intensity, then the display gain.
std::array<double, 3> source(Rgba c) {
    return {std::min<double>(c.r, 1) * GAIN, std::min<double>(c.g, 1) * GAIN, std::min<double>(c.b, 1) * GAIN};
}

std::array<std::uint8_t, 4> stored(std::array<double, 3> rgb) {
    std::array<std::uint8_t, 4> out{};
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = static_cast<std::uint8_t>(std::lround(std::clamp(rgb[i], 0.0, 1.0) * 255));
    out[3] = 255;
    return out;
}

class DrawListShot : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    }
    void TearDown() override { EXPECT_EQ(errors_->take(), std::vector<std::string>{}); }

    std::shared_ptr<test::GpuErrors> errors_ = std::make_shared<test::GpuErrors>();
};

TEST_F(DrawListShot, DrawsSpritesBarsAndTextWhereTheAnchorsPutThem) {
    const test::RenderKit kit = sheet_scene();
    const HudFont font = test::kit_font();
    const Rgba red{0.5f, 0, 0, 1}, bar{0.5f, 0.25f, 0.75f, 1}, glow{0.25f, 0.5f, 0.125f, 1}, ink{0.75f, 0.5f, 0.25f, 1},
        band{0.75f, 0.8f, 0.6f, 1};
    ShotRequest request;
    request.error_sink = test::error_sink(errors_);
    const std::vector<HudSprite> table = hud_sprite_table(kit.scene);
    request.hud = [&](const scene::Scene&, float aspect, bool) {
        DrawList2d list(table, aspect);
        // Added first but drawn over the band behind it (layer 1).
        draw_sprite_tiled(list, ScreenAnchor::Stretch, 0, BOX, 0, 100, 512, 20, {0, 0, 4, 4}, TILE_SUBTRACT, bar);
        list.push_band(band);
        draw_sprite(list, ScreenAnchor::Right, 0, BOX, BlendMode2d::Normal, 452, 20, 40, 40, {0, 0, 4, 4}, false, false,
                    red);
        draw_sprite(list, ScreenAnchor::Centre, 0, BOX, BlendMode2d::Additive, 100, 200, 40, 40, {0, 0, 4, 4}, false,
                    false, glow);
        draw_hud_text(list, ScreenAnchor::Centre, font, 0, "W", 300, 300, false, ink, false);
        return submit_draw_list(std::move(list));
    };
    CameraAxes axes{};
    const auto picture = render_offscreen_pixels(kit.scene, request, axes);
    ASSERT_TRUE(picture.has_value()) << picture.error().message;
    ASSERT_EQ(picture->rgba.size(), std::size_t{SHOT_WIDTH} * SHOT_HEIGHT * 4);

    const std::array<double, 3> bar_source = source(bar), glow_source = source(glow), band_source = source(band);
    struct Probe {
        const char* what;
        std::pair<std::uint32_t, std::uint32_t> where;
        std::array<std::uint8_t, 4> want;
    };
    const Probe probes[] = {
        {"clear", {20, 700}, stored(CLEAR)},
        {"red sprite at the right edge", pixel_of(ScreenAnchor::Right, 472, 40), stored(source(red))},
        {"band beside the bar (untextured: key 0)", pixel_of(ScreenAnchor::Centre, 256, 90), stored(band_source)},
        {"bar subtracted from the band", pixel_of(ScreenAnchor::Centre, 256, 110),
         stored({band_source[0] - bar_source[0], band_source[1] - bar_source[1], band_source[2] - bar_source[2]})},
        {"bar stretched past the 4:3 screen", pixel_of(ScreenAnchor::Stretch, 5, 110),
         stored({CLEAR[0] - bar_source[0], CLEAR[1] - bar_source[1], CLEAR[2] - bar_source[2]})},
        {"additive sprite", pixel_of(ScreenAnchor::Centre, 120, 220),
         stored({CLEAR[0] + glow_source[0], CLEAR[1] + glow_source[1], CLEAR[2] + glow_source[2]})},
        // The glyph is 6 × 10 with its top 10 above the pen's y.
        {"glyph", pixel_of(ScreenAnchor::Centre, 303, 295), stored(source(ink))},
        {"beside the glyph", pixel_of(ScreenAnchor::Centre, 310, 295), stored(CLEAR)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.what << " at " << p.where.first << "," << p.where.second);
        const std::size_t at = (std::size_t{p.where.second} * SHOT_WIDTH + p.where.first) * 4;
        for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(picture->rgba[at + c], p.want[c], 1) << "channel " << c;
    }
}

}  // namespace
}  // namespace gw::render::draw_list_shot
