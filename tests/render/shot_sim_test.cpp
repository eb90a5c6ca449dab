// The shot of a level with its simulation: which view it takes, the lights of
// switched-off searchlights, and the picture itself on lavapipe, whose scene
// views must draw exactly what the fallback camera at the same view draws.
#include <gtest/gtest.h>

#include "game/player/loose_item.hpp"
#include "render/offscreen_shot.hpp"
#include "scene/frame_state.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/scene/shot_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::render {
namespace {

// FALLBACK lists the eye, then yaw, pitch and the full field of view. OWN is the same view in the
// form choose_shot_camera returns, where the angle is halved: 1.1 becomes 0.55. The camera test
// compares the two exactly, so a change to one must be made to the other as well.
const FallbackCamera FALLBACK{0.5f, 1.6f, -3.0f, 0.3f, -0.1f, 1.1f};
const ShotCamera OWN{{0.5f, 1.6f, -3.0f}, 0.3f, -0.1f, 0.55f};

// The steps share one scene and build on each other, from the weakest source of a view to the
// strongest, so their order matters.
TEST(ShotSimCamera, TakesTheScenesViewsInOrderAndElseTheFallbackWithItsOwnFov) {
    test::ShotKit kit;
    // The lines below dereference the simulation, so the test has to stop here without one.
    ASSERT_TRUE(kit.scene.sim);
    // The kit's level leaves no kind-7 item about.
    ASSERT_FALSE(player::loose_kind7_item_info(kit.scene.sim->drones));
    EXPECT_EQ(choose_shot_camera(kit.scene, FALLBACK), OWN);

    // A monitor showing a camera that is not in the level's list is no view.
    const std::uint64_t outside = kit.scene.sim->drones.path_rotators.rotators.size() + 3;
    kit.show_monitor(outside);
    EXPECT_EQ(choose_shot_camera(kit.scene, FALLBACK), OWN);

    // Empties the list so that the monitor with the unlisted camera has no part in the next
    // choice.
    kit.scene.sim->drones.monitors.list.clear();
    const std::uint64_t camera = kit.add_security_camera({4, 3, 2}, {1, 0, 0});
    kit.show_monitor(camera);
    EXPECT_EQ(choose_shot_camera(kit.scene, FALLBACK), camera_looking({4, 3, 2}, {1, 0, 0}));

    // The view override comes before the monitor.
    kit.set_view_override({7, 8, 9}, {0, -1, 0});
    // The monitor set up above is still listed, so this shows the override winning over a usable
    // view and not merely over the fallback.
    const ShotCamera over = choose_shot_camera(kit.scene, FALLBACK);
    EXPECT_EQ(over.eye, (std::array<float, 3>{7, 8, 9}));
    // Looking straight down, with y at -1, gives a pitch of minus a quarter turn.
    EXPECT_NEAR(over.pitch, -1.5707964f, 1e-6f);
    EXPECT_EQ(over.half_fov, SCENE_HALF_FOV);
}

// Each case passes a single light through shot_frame_lights and checks only its on byte. A light
// goes dark only when its owner indexes a searchlight that is switched off.
TEST(ShotSimLights, SwitchesOffTheLampsOfSwitchedOffSearchlights) {
    test::ShotKit kit;
    objects::Drones& drones = kit.scene.sim->drones;
    // Every case writes to searchlight 0, so the list may not be empty.
    ASSERT_GE(drones.searchlights.lights.size(), 1u);
    // The count used as an index is the first one past the end of the list, which makes it the
    // nearest owner that names no searchlight.
    const auto searchlights = static_cast<std::uint32_t>(drones.searchlights.lights.size());
    drones.dynamic_lights.lights.clear();
    const struct {
        std::optional<std::uint32_t> owner;
        bool off;
        std::uint8_t on;
    } cases[] = {
        {0u, true, 0},              // its searchlight is off
        {0u, false, 1},             // its searchlight shines
        {std::nullopt, true, 1},    // an ordinary light
        {searchlights, true, 1},    // names no searchlight of the list
    };
    for (const auto& c : cases) {
        drones.searchlights.lights[0].switched_off = c.off;
        objects::DynamicLight light;
        light.owner = c.owner;
        // The light starts switched on, so a 0 in the result can only come from the handling of
        // its owner.
        light.on = 1;
        light.kind = objects::LIGHT_ORDINARY;
        // Replaces the whole list, so the light of the case before is gone and lights[0] below
        // belongs to this case.
        drones.dynamic_lights.lights = {light};
        const std::vector<objects::RenderLight> lights = shot_frame_lights(*kit.scene.sim);
        ASSERT_EQ(lights.size(), 1u);
        // In a failure message 99 stands for a light without an owner.
        EXPECT_EQ(lights[0].on, c.on) << c.owner.value_or(99) << " " << c.off;
    }
}

struct ShotSimPicture : testing::Test {
    void SetUp() override {
        if (auto missing = test::lavapipe_missing())
            GTEST_SKIP() << *missing;
    }
    // Renders one picture and returns its RGBA bytes after checking that the PNG on disk decodes
    // to the same ones. On failure it returns an empty vector, so callers must check the size
    // before they compare pictures. The checks are EXPECT because a fatal ASSERT needs a function
    // that returns void.
    std::vector<std::uint8_t> shoot(const scene::Scene& scene, const FallbackCamera& camera) {
        ShotRequest request;
        request.camera = camera;
        request.path = dir.path() / "shot.png";
        request.error_sink = test::error_sink(errors);
        CameraAxes axes{};
        // Capturing has to begin before the render and end before the checks, since the line
        // naming the written file goes to stderr.
        testing::internal::CaptureStderr();
        auto picture = render_offscreen_shot(scene, request, axes);
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(picture) << (picture ? "" : picture.error().message);
        // The match is exact, so any further output, such as bench lines, fails the shot.
        EXPECT_EQ(out, "wrote " + request.path.string() + "\n");
        const auto png = test::decode_png(test::read_bytes(request.path));
        EXPECT_TRUE(png);
        if (!png || !picture)
            return {};
        EXPECT_EQ(png->width, SHOT_WIDTH);
        EXPECT_EQ(png->height, SHOT_HEIGHT);
        EXPECT_EQ(png->rgba, picture->rgba);
        return picture->rgba;
    }
    test::TempDir dir;
    // Shared with the error sink of each request. The tests take the collected errors once, after
    // their last shot.
    std::shared_ptr<test::GpuErrors> errors = std::make_shared<test::GpuErrors>();
};

TEST_F(ShotSimPicture, DrawsAViewOverrideAsTheFallbackCameraAtThatView) {
    test::ShotKit kit;
    const Vec3 eye{0.0f, 1.7f, -2.0f}, look{0.0f, 0.0f, 1.0f};
    const ShotCamera view = camera_looking({eye.x, eye.y, eye.z}, {look.x, look.y, look.z});
    // This shot must come before the override is set, because from then on the scene's own view
    // replaces the camera passed in. The camera wants the full angle, hence twice the half angle.
    const std::vector<std::uint8_t> fallback =
        shoot(kit.scene, {eye.x, eye.y, eye.z, view.yaw, view.pitch, 2.0f * SCENE_HALF_FOV});
    kit.set_view_override(eye, look);
    // The fallback given here is ignored.
    const std::vector<std::uint8_t> overridden = shoot(kit.scene, FALLBACK);
    // Rules out two failed, empty pictures comparing equal, and makes the reads of the first pixel
    // below valid.
    ASSERT_EQ(fallback.size(), std::size_t{SHOT_WIDTH} * SHOT_HEIGHT * 4);
    bool varied = false;
    // Compares the red, green and blue of every later pixel with the first, four bytes apart, and
    // stops at the first difference. A picture of one flat colour would make the equality below
    // prove nothing.
    for (std::size_t i = 4; i < fallback.size() && !varied; i += 4)
        varied = !std::equal(fallback.begin(), fallback.begin() + 3, fallback.begin() + static_cast<long>(i));
    EXPECT_TRUE(varied) << "the level is in view";
    EXPECT_TRUE(fallback == overridden);
    EXPECT_TRUE(errors->take().empty());
}

TEST_F(ShotSimPicture, TimesThePosingAndThePaletteWhenGwBenchCountsRepetitions) {
    test::ShotKit kit;
    // "+2" is a count of two, "0" is a valid count that still prints its lines, and "2x" is no
    // count, so only the line about the file appears.
    const struct {
        const char* bench;
        bool lines;
        bool nan;
    } cases[] = {{"+2", true, false}, {"0", true, true}, {"2x", false, false}};
    for (const auto& c : cases) {
        // Has to be set before the render, and lives for one pass of the loop so that each case
        // has its own value.
        const test::ScopedVariable bench("GW_BENCH", c.bench);
        ShotRequest request;
        request.camera = FALLBACK;
        request.path = dir.path() / "bench.png";
        request.error_sink = test::error_sink(errors);
        CameraAxes axes{};
        testing::internal::CaptureStderr();
        EXPECT_TRUE(render_offscreen_shot(kit.scene, request, axes));
        const std::string out = testing::internal::GetCapturedStderr();
        const std::string wrote = "wrote " + request.path.string() + "\n";
        // The bench lines come before the line about the file, so only the end is compared here.
        ASSERT_TRUE(out.ends_with(wrote)) << out;
        if (!c.lines) {
            EXPECT_EQ(out, wrote);
            continue;
        }
        // The first newline ends the first bench line, so the second starts one character later.
        // One is certain to be found, because the text was just seen to end with a newline.
        const auto first = out.find('\n');
        // No repetition poses nothing; its averages divide by zero: "inf", or
        // "nan" when no time passed at all.
        const std::string vertices = c.nan ? "0" : std::to_string(kit.scene.posed_vertices(0, 0, 0, {}).size());
        EXPECT_TRUE(out.starts_with("[bench] " + vertices + " char vertices: animate ")) << out;
        EXPECT_NE(out.find(" ms, posed_vertices (incl. animate) "), std::string::npos) << out;
        EXPECT_TRUE(out.substr(first + 1).starts_with("[bench] GPU path: palette build + upload ")) << out;
        EXPECT_EQ(out.find("nan") != std::string::npos || out.find("inf") != std::string::npos, c.nan) << out;
    }
    EXPECT_TRUE(errors->take().empty());
}

}  // namespace
}  // namespace gw::render
