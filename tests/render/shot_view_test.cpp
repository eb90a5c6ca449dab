// The shot's view values: the projection's f32 terms, the camera a scene
// offers, the cut-scene letterbox, GW_BENCH's count and the bench lines.
#include <bit>
#include <cmath>

#include <gtest/gtest.h>

#include "render/offscreen_shot.hpp"

namespace gw::render {
namespace {

// The terms follow from far / (near - far) = 4000 / -3999.9, about -1.000025, and near times that,
// about -0.1000025. They are compared bit by bit, so even a rounding difference in the last place
// fails.
TEST(ShotProjection, HasTheDepthTermsOfNearPointOneAndFarFourThousandInSinglePrecision) {
    const Matrix m = perspective_rh_zo(0.5235988f, 16.0f / 9.0f, SHOT_NEAR, SHOT_FAR);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[10]), std::bit_cast<std::uint32_t>(-1.000025f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(m[14]), std::bit_cast<std::uint32_t>(-0.100002505f));
    // This term puts -z into w, which is why the depth check below divides by -z. At z = -4000
    // that is (4000.1 - 0.1) / 4000 = 1.
    EXPECT_EQ(m[11], -1.0f);
    // The first argument is half the vertical angle: 30 degrees gives 1 / tan(30°), about 1.732,
    // and the width term is that divided by the aspect, about 0.974.
    EXPECT_FLOAT_EQ(m[5], static_cast<float>(1.0 / std::tan(0.5235988)));
    EXPECT_FLOAT_EQ(m[0], m[5] / (16.0f / 9.0f));
    // A point at the near plane lands on depth 0, one at the far plane on 1.
    for (const auto& [z, depth] : {std::pair{-0.1f, 0.0f}, std::pair{-4000.0f, 1.0f}})
        EXPECT_NEAR((m[10] * z + m[14]) / -z, depth, 1e-6f) << z;
}

// The expected yaw is atan2(x, z), zero along +z and a quarter turn along +x; the pitch is the
// arcsine of y, so -0.8 gives -0.9272952. Straight up has no heading, and the yaw is then 0.
TEST(ShotCameraChoice, LooksAlongADirectionWithSixtyDegrees) {
    const struct {
        std::array<float, 3> look;
        float yaw, pitch;
    } cases[] = {
        {{0, 0, 1}, 0.0f, 0.0f},
        {{1, 0, 0}, 1.5707964f, 0.0f},
        {{0, 0, -1}, 3.1415927f, 0.0f},
        {{0, 1, 0}, 0.0f, 1.5707964f},
        {{0, 2, 0}, 0.0f, 1.5707964f},  // dy beyond 1 is clamped, never NaN
        {{0.6f, -0.8f, 0}, 1.5707964f, -0.9272952f},
    };
    for (const auto& c : cases) {
        const ShotCamera camera = camera_looking({1, 2, 3}, c.look);
        EXPECT_NEAR(camera.yaw, c.yaw, 1e-6f);
        EXPECT_NEAR(camera.pitch, c.pitch, 1e-6f);
        // 0.5235988 radians is 30 degrees, half of the sixty; it is a constant, so it is compared
        // exactly.
        EXPECT_EQ(camera.half_fov, 0.5235988f);
        EXPECT_EQ(camera.eye, (std::array<float, 3>{1, 2, 3}));
    }
}

TEST(ShotCameraChoice, AScenesViewOverrideCountsOnlyWithASimulation) {
    // A default scene holds no simulation, so the override's eye at (5, 6, 7) must not appear in
    // the result.
    scene::Scene scene;
    scene.view_override = scene::Scene::ViewOverride{{5, 6, 7}, {0, 0, 1}};
    const FallbackCamera fallback{1, 2, 3, 0.25f, -0.5f, 1.2f};
    // Without a simulation the fallback holds, with its own field of view.
    EXPECT_EQ(choose_shot_camera(scene, fallback), (ShotCamera{{1, 2, 3}, 0.25f, -0.5f, 0.6f}));
}

// The box is the largest of the wanted aspect that fits 1280 by 720. Aspect 2 keeps the width and
// leaves 1280 / 2 = 640 rows, so y is (720 - 640) / 2 = 40; aspect 1 keeps the height and x is
// (1280 - 720) / 2 = 280. A zero or negative display aspect counts as 4:3.
TEST(ShotLetterbox, CentresTheCutSceneBoxForTheDisplayAspect) {
    const struct {
        float display;
        float aspect;
        Viewport box;
    } cases[] = {
        {2.0f, 2.0f, {0, 40, 1280, 640}},
        {1.0f, 1.0f, {280, 0, 720, 720}},
        {0.0f, 4.0f / 3.0f, {160, 0, 960, 720}},
        {-1.0f, 4.0f / 3.0f, {160, 0, 960, 720}},
        {16.0f / 9.0f, 16.0f / 9.0f, {0, 0, 1280, 720}},
    };
    for (const auto& c : cases) {
        const ShotFrame frame = cutscene_frame(c.display);
        EXPECT_EQ(frame.aspect, c.aspect);
        // A viewport is expected even at 16:9, where the box fills the whole picture.
        ASSERT_TRUE(frame.viewport);
        EXPECT_NEAR(frame.viewport->x, c.box.x, 1e-3f) << c.display;
        EXPECT_NEAR(frame.viewport->y, c.box.y, 1e-3f) << c.display;
        EXPECT_NEAR(frame.viewport->width, c.box.width, 1e-3f) << c.display;
        EXPECT_NEAR(frame.viewport->height, c.box.height, 1e-3f) << c.display;
    }
}

// One leading plus is allowed, but a minus, a space or a trailing letter voids the text.
// 4294967295 is the largest count, and one more gives none instead of wrapping to 0. Leading zeros
// do not count towards overflow, so eleven digits can still mean 7.
TEST(ShotBench, ReadsTheRepetitionsAsUnsignedDecimalDigits) {
    const struct {
        std::optional<std::string> text;
        std::optional<std::uint32_t> count;
    } cases[] = {
        {std::nullopt, std::nullopt}, {"", std::nullopt},       {"3", 3u},          {"+3", 3u},
        {"3x", std::nullopt},         {"-3", std::nullopt},     {" 3", std::nullopt}, {"+", std::nullopt},
        {"0", 0u},                    {"4294967295", 0xFFFFFFFFu}, {"4294967296", std::nullopt},
        {"00000000007", 7u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bench_repetitions(c.text), c.count) << c.text.value_or("(unset)");
}

TEST(ShotBench, PrintsTheAveragesWithTwoDecimalsAndNanForNoRepetition) {
    // The four times are totals, each divided by the repetitions in the last argument: 3.0 / 3 =
    // 1.00, 7.5 / 3 = 2.50, 0.03 / 3 = 0.01 and 10.0 / 3 = 3.33.
    EXPECT_EQ(bench_lines(1234, 3.0, 7.5, 0.03, 10.0, 3),
              "[bench] 1234 char vertices: animate 1.00 ms, posed_vertices (incl. animate) 2.50 ms, upload 0.01 ms\n"
              "[bench] GPU path: palette build + upload 3.33 ms\n");
    // Zero time over zero repetitions is 0.0 / 0, which prints as nan; a total above zero would
    // give inf.
    EXPECT_EQ(bench_lines(0, 0.0, 0.0, 0.0, 0.0, 0),
              "[bench] 0 char vertices: animate nan ms, posed_vertices (incl. animate) nan ms, upload nan ms\n"
              "[bench] GPU path: palette build + upload nan ms\n");
}

}  // namespace
}  // namespace gw::render
