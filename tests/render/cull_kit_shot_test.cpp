// The cull kit's level drawn on lavapipe: a room the portal walk cannot
// reach stays clear colour, unless GW_NOROOMCULL or GW_NOPORTAL is set (CTest
// runs the switched suite once with each); and the shot hands on the same
// visible list the encoder's own walk makes for the camera.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "render/offscreen_shot.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/cull_kit.hpp"
#include "support/render/lavapipe.hpp"

namespace gw::render {
namespace {

using Pixel = std::array<std::uint8_t, 4>;

// Where a world point lands in the shot, by the kit's own view-projection.
std::pair<std::uint32_t, std::uint32_t> pixel_of(const Matrix& m, std::array<float, 3> p) {
    // The matrix is stored by columns: m[r], m[4 + r] and m[8 + r] are row r's factors for x, y
    // and z, and m[12 + r] is its translation, since the point's fourth coordinate is 1.
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = double{m[r]} * p[0] + double{m[4 + r]} * p[1] + double{m[8 + r]} * p[2] + m[12 + r];
    const double x = clip[0] / clip[3], y = clip[1] / clip[3];
    // Clip x from -1 to 1 spans the width, so 0 lands on the middle column. Clip y points up while
    // picture rows run down, hence 1 - y. Nothing is clamped, so the point must lie in front of
    // the camera and inside the view.
    return {static_cast<std::uint32_t>((x + 1) * 0.5 * SHOT_WIDTH), static_cast<std::uint32_t>((1 - y) * 0.5 * SHOT_HEIGHT)};
}

Pixel pixel_at(const std::vector<std::uint8_t>& rgba, std::pair<std::uint32_t, std::uint32_t> p) {
    // Rows follow each other without padding, four bytes to a pixel.
    const std::size_t i = (std::size_t{p.second} * SHOT_WIDTH + p.first) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

// The clear colour as rounded bytes: 0.05 * 255 = 12.75 gives 13, 0.06 gives 15 and 0.08 gives 20.
Pixel clear_colour() {
    auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
    return {byte(0.05), byte(0.06), byte(0.08), 255};
}

// One rendered picture of the kit with all that is needed to look up a draw's pixel in it. The
// scene is a member, so it lives as long as the picture that is checked against it.
struct Shot {
    test::CullKit kit;
    std::shared_ptr<test::GpuErrors> errors = std::make_shared<test::GpuErrors>();
    ShotPicture picture;
    // Must describe the same eye and heading as the camera in the request below, or centre_of
    // samples the wrong pixels.
    Matrix view_proj = test::CullKit::view_projection(test::CullKit::EYE, 0);

    Shot() {
        ShotRequest request;
        const auto& eye = test::CullKit::EYE;
        request.camera = {eye[0], eye[1], eye[2], 0, 0, 1.0f};
        request.error_sink = test::error_sink(errors);
        CameraAxes axes{};
        auto shot = render_offscreen_pixels(kit.scene, request, axes);
        EXPECT_TRUE(shot.has_value()) << (shot ? "" : shot.error().message);
        if (shot)
            picture = std::move(*shot);
    }
    Pixel centre_of(std::size_t draw) const {
        const auto& a = kit.scene.draws[draw].anchor;
        return pixel_at(picture.rgba, pixel_of(view_proj, {a.x, a.y, a.z}));
    }
};

class CullKitShot : public ::testing::Test {
protected:
    // A skip raised in SetUp keeps the test body from running, so the bodies can assume that
    // lavapipe is there.
    void SetUp() override {
        if (auto missing = test::lavapipe_missing())
            GTEST_SKIP() << *missing;
    }
};

TEST_F(CullKitShot, LeavesTheUnreachedRoomClearAndDrawsTheRest) {
    if (!room_cull_on() || !portal_walk_on())
        GTEST_SKIP() << "the walk is switched off in this run";
    Shot shot;
    EXPECT_EQ(shot.errors->take(), std::vector<std::string>{});
    EXPECT_EQ(shot.centre_of(shot.kit.unreached_draw), clear_colour());
    EXPECT_NE(shot.centre_of(shot.kit.isolated_draw), clear_colour());
    for (std::size_t room = 0; room < 4; ++room)
        EXPECT_NE(shot.centre_of(shot.kit.room_draws[room]), clear_colour()) << room;
}

TEST_F(CullKitShot, HandsOnTheTableTheEncodersOwnWalkMakes) {
    Shot shot;
    auto log = std::make_shared<test::FakeGpuLog>();
    // The fake device stands in for the GPU because only the renderer's visibility walk is wanted
    // here; nothing is drawn with it.
    auto device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
    auto renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, shot.kit.scene, {});
    const std::vector<std::uint8_t> table = renderer->vis_walk(test::CullKit::EYE, shot.view_proj);
    ASSERT_EQ(shot.picture.visible.size(), shot.kit.scene.draws.size());
    EXPECT_EQ(shot.picture.visible, table);
}

// A suite name of its own lets a test filter pick the switched runs apart from the plain ones.
class CullKitShotSwitched : public CullKitShot {};

TEST_F(CullKitShotSwitched, DrawsTheUnreachedRoomWithTheWalkOff) {
    // The exact opposite of the skip in the first test, so in any run one of the two draws and the
    // other is skipped.
    if (room_cull_on() && portal_walk_on())
        GTEST_SKIP() << "run with GW_NOROOMCULL or GW_NOPORTAL";
    Shot shot;
    EXPECT_EQ(shot.errors->take(), std::vector<std::string>{});
    EXPECT_NE(shot.centre_of(shot.kit.unreached_draw), clear_colour());
    EXPECT_NE(shot.centre_of(shot.kit.room_draws[0]), clear_colour());
}

}  // namespace
}  // namespace gw::render
