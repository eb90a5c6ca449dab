// The loading screen drawn on lavapipe into a surface whose frames are
// plain textures the test reads back: the picture letterboxed to 4:3 in a
// 16:9 frame with black bands, a frame without a picture cleared black, and
// nothing drawn for a minimised window or a refused frame.
#include "app/draw/loading_screen.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/draw/window_tables.hpp"
#include "render/gpu_device.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/texture_surface.hpp"
#include "ui/loading_overlay.hpp"

namespace gw::app {
namespace loading_screen_test {

using test::TextureSurface;

constexpr std::uint32_t WIDTH = 1280, HEIGHT = 720;
constexpr std::uint32_t LEVEL = 0x07000004;

class LoadingScreenFrame : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
        lavapipe = test::open_lavapipe();
        ASSERT_TRUE(lavapipe.has_value());
        gpu::Device& device = *lavapipe->device;
        auto owned = std::make_unique<TextureSurface>(device, WIDTH, HEIGHT);
        surface = owned.get();
        GpuState state;
        state.queue = &device.queue();
        state.surface = std::move(owned);
        state.config.format = gpu::TextureFormat::Rgba8Unorm;
        state.config.width = WIDTH;
        state.config.height = HEIGHT;
        state.depth = render::create_depth_target(device, WIDTH, HEIGHT);
        state.renderer = render::Renderer::create(device, device.queue(), gpu::TextureFormat::Rgba8Unorm,
                                                  scene::Scene{}, {});
        state.device = std::move(lavapipe->device);
        device_ = state.device.get();
        app.gpu = std::move(state);
        app.loading_pictures.emplace();
    }
    void TearDown() override {
        if (lavapipe) {
            EXPECT_EQ(lavapipe->errors->take(), std::vector<std::string>{});
        }
    }

    std::vector<std::uint8_t> frame_pixels() { return test::read_back(*device_, surface->last, nullptr); }

    std::optional<test::LavapipeDevice> lavapipe;
    TextureSurface* surface = nullptr;
    gpu::Device* device_ = nullptr;  // the record's
    App app;
};

std::array<int, 3> pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t x, std::uint32_t y) {
    const std::size_t i = (std::size_t{y} * WIDTH + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
}

TEST_F(LoadingScreenFrame, PictureIsLetterboxedBetweenBlackBands) {
    // A 4 x 4 picture of pure colours: cell (i, j) is red when i is odd,
    // green when j is odd, blue on the diagonal.
    LoadingPicture picture{4, 4, {}};
    std::array<std::array<int, 3>, 16> want{};
    for (std::uint32_t j = 0; j < 4; ++j)
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::array<int, 3> c{i % 2 ? 255 : 0, j % 2 ? 255 : 0, i == j ? 255 : 0};
            want[j * 4 + i] = c;
            for (int ch = 0; ch < 3; ++ch) picture.rgba.push_back(static_cast<std::uint8_t>(c[ch]));
            picture.rgba.push_back(255);
        }
    (*app.loading_pictures)[level_backdrop_texture(LEVEL)] = picture;
    app.draw_loading_screen(LEVEL, 2);
    ASSERT_EQ(surface->presented, 1);
    const std::vector<std::uint8_t> rgba = frame_pixels();
    ASSERT_EQ(rgba.size(), std::size_t{WIDTH} * HEIGHT * 4);

    // A 4:3 picture in a 16:9 frame spans the middle three quarters of the width.
    const std::uint32_t shown = HEIGHT * 4 / 3;
    const std::uint32_t left = (WIDTH - shown) / 2;
    for (std::uint32_t j = 0; j < 4; ++j)
        for (std::uint32_t i = 0; i < 4; ++i) {
            const std::uint32_t x = left + shown * (2 * i + 1) / 8, y = HEIGHT * (2 * j + 1) / 8;
            SCOPED_TRACE(::testing::Message() << "cell " << i << "," << j);
            const std::array<int, 3> got = pixel(rgba, x, y);
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], want[j * 4 + i][ch], 12) << "channel " << ch;
        }
    for (const std::uint32_t x : {0u, left / 2, left - 2, left + shown + 2, WIDTH - 1})
        for (const std::uint32_t y : {0u, HEIGHT / 2, HEIGHT - 1})
            EXPECT_EQ(pixel(rgba, x, y), (std::array<int, 3>{0, 0, 0})) << x << "," << y;
}

TEST_F(LoadingScreenFrame, EachFrameShowsItsOwnLevelsPictureWhenPicturesAlternate) {
    // Two levels' pictures of the same size: the texture is kept between
    // frames, so a frame must never show the other level's texels.
    constexpr std::uint32_t OTHER = 0x07000006;
    (*app.loading_pictures)[level_backdrop_texture(LEVEL)] = LoadingPicture{2, 2, std::vector<std::uint8_t>{
        255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255}};
    (*app.loading_pictures)[level_backdrop_texture(OTHER)] = LoadingPicture{2, 2, std::vector<std::uint8_t>{
        0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255}};
    const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255};
    const struct {
        std::uint32_t level;
        std::array<int, 3> want;
    } frames[] = {{LEVEL, red}, {LEVEL, red}, {OTHER, blue}, {OTHER, blue}, {LEVEL, red}};
    int presented = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(::testing::Message() << "frame " << presented);
        app.draw_loading_screen(f.level, static_cast<std::uint32_t>(presented));
        ASSERT_EQ(surface->presented, ++presented);
        const std::vector<std::uint8_t> rgba = frame_pixels();
        const std::array<int, 3> got = pixel(rgba, WIDTH / 2, HEIGHT / 2);
        for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(got[ch], f.want[ch], 12) << "channel " << ch;
    }
}

TEST_F(LoadingScreenFrame, LightsTheFirstPipsOverThePicture) {
    // Black picture: each pip's centre shows its own colour over black,
    // premultiplied by its alpha and raised by the 2-D pass's display gain.
    constexpr double DISPLAY_GAIN = 145.0 / 128.0;
    (*app.loading_pictures)[level_backdrop_texture(LEVEL)] = LoadingPicture{1, 1, {0, 0, 0, 255}};
    app.draw_loading_screen(LEVEL, 3);
    ASSERT_EQ(surface->presented, 1);
    const std::vector<std::uint8_t> rgba = frame_pixels();
    // The 4:3 virtual screen of 512 × 448 in the middle of the 16:9 frame.
    const double shown = HEIGHT * 4.0 / 3.0, left = (WIDTH - shown) / 2.0;
    for (std::uint32_t i = 0; i < ui::LOADING_PIPS; ++i) {
        const ui::PipCentre c = ui::loading_pip_centre(i);
        const double vx = c.x * 512.0 / 640.0, vy = c.y * 448.0 / 480.0;
        const auto x = static_cast<std::uint32_t>(left + vx * shown / 512.0);
        const auto y = static_cast<std::uint32_t>(vy * HEIGHT / 448.0);
        const render::Rgba want = i < 3 ? ui::PIP_LIT : ui::PIP_UNLIT;
        const std::array<double, 3> rgb{want.r, want.g, want.b};
        const std::array<int, 3> got = pixel(rgba, x, y);
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(got[ch], std::min(rgb[ch], 1.0) * want.a * DISPLAY_GAIN * 255.0, 3)
                << "pip " << i << " channel " << ch;
    }
}

TEST_F(LoadingScreenFrame, SkippedWhenMinimisedOrRefusedAndBlackWithoutPicture) {
    app.gpu->zero_size = true;
    app.draw_loading_screen(LEVEL, 0);
    EXPECT_EQ(surface->presented, 0);
    app.gpu->zero_size = false;
    surface->refuse = true;
    app.draw_loading_screen(LEVEL, 0);
    EXPECT_EQ(surface->presented, 0);
    surface->refuse = false;
    app.draw_loading_screen(LEVEL, 0);  // no picture under the level's id
    ASSERT_EQ(surface->presented, 1);
    const std::vector<std::uint8_t> rgba = frame_pixels();
    // The renderer's own clear colour (0.05, 0.06, 0.08) over the whole frame.
    for (const std::uint32_t x : {0u, WIDTH / 2, WIDTH - 1}) {
        const std::array<int, 3> got = pixel(rgba, x, HEIGHT / 2);
        EXPECT_NEAR(got[0], 13, 1);
        EXPECT_NEAR(got[1], 15, 1);
        EXPECT_NEAR(got[2], 20, 1);
    }
}

}  // namespace loading_screen_test
}  // namespace gw::app
