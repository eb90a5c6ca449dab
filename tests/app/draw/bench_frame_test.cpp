// The bench frame: its camera by the order of choice (the player's eye, the
// level's start, an overview of the scene's box), and the frame itself on
// lavapipe for a scene without a simulation, probed where the test's own
// projection puts the one wall the overview looks down at.
#include "app/draw/bench_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/sim/sim.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/render/render_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace bench_frame_test {

TEST(BenchFrame, TheCameraIsThePlayersEyeElseTheStartElseAnOverview) {
    scene::Scene scene;
    scene.bounds = {{-4, -1, 2}, {8, 5, 30}};
    EXPECT_EQ(bench_camera(scene), (render::FallbackCamera{2, 5, 2, 0, -0.4f, BENCH_FOV}));

    scene.player_start = scene::PlayerStart{{1, 2, 3}, 0.5f};
    EXPECT_EQ(bench_camera(scene), (render::FallbackCamera{1, 3.6f, 3, 0.5f, 0, BENCH_FOV}));

    // A simulation whose player has no body yet has no eye: the start stays.
    scene.sim.emplace();
    EXPECT_EQ(bench_camera(scene), (render::FallbackCamera{1, 3.6f, 3, 0.5f, 0, BENCH_FOV}));
    world::Body body;
    body.position = {10, 1, -2};
    body.heading = 2.0f;
    body.pitch = -0.5f;  // an eighth of a turn down
    scene.sim->local_slot.body = body;
    EXPECT_EQ(bench_camera(scene),
              (render::FallbackCamera{10, 1.7f, -2, 2.0f, -0.5f * (std::numbers::pi_v<float> / 2.0f), BENCH_FOV}));
}

TEST(BenchFrame, ASceneWithoutASimIsSeenFromAboveItsBoxLookingDown) {
    if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
    // The overview stands at (0, 2, 0) and looks down the +z axis 0.4 rad
    // below level: its centre ray meets the plane z = 10 at y = 2 - 10 tan 0.4.
    const float hit_y = 2.0f - 10.0f * std::tan(0.4f);
    test::RenderKit kit;
    kit.add_quad({.rect = {-1, hit_y - 0.5f, 1, hit_y + 0.5f}, .z = 10, .colour = {96, 32, 32, 128}});
    kit.scene.bounds = {{-2, -3, 0}, {2, 2, 10}};
    const test::TempDir dir;
    const std::filesystem::path path = dir.path() / "bench.png";
    const auto drawn = bench_frame(kit.scene, path);
    ASSERT_TRUE(drawn) << drawn.error().message;
    const std::optional<test::DecodedPng> png = test::read_png(path);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, render::SHOT_WIDTH);
    ASSERT_EQ(png->height, render::SHOT_HEIGHT);
    const auto pixel = [&png](std::uint32_t x, std::uint32_t y) {
        const std::size_t i = (std::size_t{y} * png->width + x) * 4;
        return std::array<int, 4>{png->rgba[i], png->rgba[i + 1], png->rgba[i + 2], png->rgba[i + 3]};
    };
    // Above the wall: the frame's clear colour, (0.05, 0.06, 0.08) in bytes.
    const auto byte = [](double c) { return static_cast<int>(std::lround(c * 255)); };
    EXPECT_EQ(pixel(20, 20), (std::array<int, 4>{byte(0.05), byte(0.06), byte(0.08), 255}));
    // The centre: the wall the camera looks down at, its colour doubled by
    // the vertex scale and lifted by the display gain.
    const auto shaded = [](double scale) {
        return static_cast<int>(std::lround(std::min(std::min(scale, 1.0) * 1.1328125, 1.0) * 255));
    };
    EXPECT_EQ(pixel(640, 360), (std::array<int, 4>{shaded(96 / 128.0), shaded(32 / 128.0), shaded(32 / 128.0), 255}));
    // Level with the camera, 0.4 rad above the centre, lies open sky.
    const double rows_per_unit = 360.0 / std::tan(BENCH_FOV / 2.0);
    const auto level_row = static_cast<std::uint32_t>(360.0 - std::tan(0.4) * rows_per_unit);
    EXPECT_EQ(pixel(640, level_row), (std::array<int, 4>{byte(0.05), byte(0.06), byte(0.08), 255}));
}

}  // namespace bench_frame_test
}  // namespace gw::app
