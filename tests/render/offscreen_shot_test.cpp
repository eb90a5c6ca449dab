// The off-screen shot of a scene without a simulation on lavapipe: the
// picture read back, probed where the test's own projection puts the quads,
// the same through both texture paths, and the PNG it writes.
#include "render/offscreen_shot.hpp"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "scene/render_lists.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/render/render_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::render {
namespace {

// The kit's level: two rooms' walls ahead of the camera, above and below its
// eye line, and a textured panel with a known 2 × 2 texture to the left.
struct ShotScene {
    test::RenderKit kit;
    // RGBA bytes in row order: red-ish texel 0 and green-ish texel 1 on the top row, blue-ish
    // texel 2 and yellow-ish texel 3 below. panel_at reads this same table, so the uploaded
    // texture and the expected colours cannot drift apart.
    static constexpr std::array<std::uint8_t, 16> TEXELS = {200, 40,  40,  255, 40,  200, 40,  255,
                                                            40,  40,  200, 255, 220, 220, 60,  255};
    ShotScene() {
        kit.add_quad({.rect = {-2, 0, 2, 2}, .z = 10, .colour = {96, 32, 32, 128}});
        kit.add_quad({.rect = {-2, -2, 2, 0}, .z = 10, .colour = {32, 96, 32, 128}});
        // The material has to come before the two lines below, which take it as the last decoded
        // texture and replace its pixels. The pair {4, 1} is repeated by the panel's quad to name
        // it.
        kit.add_material(4, 1, 2, 2, {0, 0, 0, 0});
        auto& pixels = kit.scene.decoded_textures.back().pixels;
        pixels.assign(TEXELS.begin(), TEXELS.end());
        // With the camera's right along -x, x 3 to 5 lands left of centre, at about columns 310 to
        // 442. A vertex colour of 128 is 1.0, so the texels come through unscaled.
        kit.add_quad({.rect = {3, -1, 5, 1}, .z = 10, .colour = {128, 128, 128, 128},
                      .texture = std::pair<std::uint64_t, std::uint32_t>{4, 1}});
    }
};

// Where a world point lands, by the test's own pinhole camera at the origin
// looking down +z with its right along -x (fov 1 radian, 16:9).
std::pair<std::uint32_t, std::uint32_t> screen_of(float x, float y, float z) {
    // Half the field of view is 0.5 radian, which gives a focal_y of about 1.830 and, divided by
    // the aspect, a focal_x of about 1.030.
    const double focal_y = 1.0 / std::tan(0.5);
    const double focal_x = focal_y / (16.0 / 9.0);
    const double nx = focal_x * -x / z, ny = focal_y * y / z;
    // The cast truncates to the pixel that contains the point: (0, 1, 10) gives ny 0.183 and so
    // row 294.1, pixel {640, 294}. There is no range check, so callers must pass points ahead of
    // the camera and inside the picture.
    return {static_cast<std::uint32_t>((nx + 1) * 640), static_cast<std::uint32_t>((1 - ny) * 360)};
}

// Takes a linear value where 1.0 is full, applies the display gain and rounds to a byte. 96 / 128
// = 0.75 becomes 0.8496 and then 217; 32 / 128 becomes 72. Inputs above about 0.883 saturate at
// 255.
std::uint8_t shaded(double byte_scale) {
    return static_cast<std::uint8_t>(std::lround(std::min(std::min(byte_scale, 1.0) * 1.1328125, 1.0) * 255));
}

// The panel's colour at a pixel: the ray through the pixel's centre meets the
// panel's plane, and the 2 × 2 texture is sampled there bilinearly with
// repeating edges, as the renderer's sampler does.
std::array<std::uint8_t, 4> panel_at(std::pair<std::uint32_t, std::uint32_t> pixel) {
    const double focal_y = 1.0 / std::tan(0.5);
    const double focal_x = focal_y / (16.0 / 9.0);
    // The inverse of screen_of, but from the pixel's centre, hence the 0.5. screen_of has
    // truncated the position, so the centre lies slightly off the texel centre that was asked for,
    // and the expected colour has to be blended for that.
    const double nx = (pixel.first + 0.5) / 640.0 - 1.0, ny = 1.0 - (pixel.second + 0.5) / 360.0;
    const double x = -nx * 10.0 / focal_x, y = ny * 10.0 / focal_y;
    // The panel spans x 3 to 5 and y 1 down to -1, so u is 0 at x 3 and v is 0 at the top edge.
    // These numbers must follow the quad in ShotScene.
    const double u = (x - 3.0) / 2.0, v = (1.0 - y) / 2.0;
    // Half a texel is taken off so that whole numbers fall on texel centres: u 0.25 gives tu 0 and
    // u 0.75 gives tu 1.
    const double tu = u * 2 - 0.5, tv = v * 2 - 0.5;
    const double fu = tu - std::floor(tu), fv = tv - std::floor(tv);
    // floor is needed before the cast because tu can be negative. The probe at (3.5, 0.5, 10) hits
    // pixel column 409, whose centre has tu about -0.002: iu is -1 and fu about 0.998, where a
    // bare cast would give 0.
    const auto iu = static_cast<int>(std::floor(tu)), iv = static_cast<int>(std::floor(tv));
    auto texel = [](int tx, int ty, int c) {
        // Adding 2 after the first remainder keeps the index in range for negative coordinates: tx
        // -1 becomes 1, the repeated right-hand column. Then row * 2 + column selects the texel
        // and c its byte.
        return ShotScene::TEXELS[static_cast<std::size_t>((((ty % 2) + 2) % 2 * 2 + ((tx % 2) + 2) % 2) * 4 + c)];
    };
    std::array<std::uint8_t, 4> out{};
    for (int c = 0; c < 3; ++c) {
        // Blends along u within the two neighbouring rows first, then along v between them.
        const double top = texel(iu, iv, c) * (1 - fu) + texel(iu + 1, iv, c) * fu;
        const double bottom = texel(iu, iv + 1, c) * (1 - fu) + texel(iu + 1, iv + 1, c) * fu;
        out[static_cast<std::size_t>(c)] = shaded((top * (1 - fv) + bottom * fv) / 255.0);
    }
    out[3] = 255;
    return out;
}

// Runs shots on the real software device with one scene and one error list per test. Tests with a
// scene of their own call render_offscreen_pixels with watched(), as shoot() is tied to scene_.
class OffscreenShot : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, but GoogleTest still calls TearDown, which
    // is why errors_ is made by its initializer and not here.
    void SetUp() override {
        if (auto missing = test::lavapipe_missing())
            GTEST_SKIP() << *missing;
    }
    // The request with the test's camera and a sink that prints and keeps every GPU error.
    ShotRequest watched(const ShotRequest& base) {
        // Works on a copy, so a caller's path or hud is kept while the camera and sink are
        // replaced. The camera must stay the one that screen_of and panel_at assume, or the probes
        // look in the wrong places.
        ShotRequest request = base;
        request.camera = {0, 0, 0, 0, 0, 1.0f};
        request.error_sink = test::error_sink(errors_);
        return request;
    }
    // Returns a value, so it cannot use ASSERT macros. A failed shot is recorded as a failure and
    // comes back as an empty picture, so callers must check the size before they index into rgba.
    ShotPicture shoot(const ShotRequest& base) {
        CameraAxes axes{};
        auto picture = render_offscreen_pixels(scene_.kit.scene, watched(base), axes);
        EXPECT_TRUE(picture.has_value()) << (picture ? "" : picture.error().message);
        // The axes are filled in by the render call: right is -x and up is +y, the orientation the
        // probe arithmetic depends on.
        EXPECT_EQ(axes, (CameraAxes{-1, 0, 0, 0, 1, 0}));
        return picture ? *picture : ShotPicture{};
    }
    // A GPU error reported during a watched shot fails the test even when the pixels came out as
    // expected.
    void TearDown() override { EXPECT_EQ(errors_->take(), std::vector<std::string>{}); }

    ShotScene scene_;
    std::shared_ptr<test::GpuErrors> errors_ = std::make_shared<test::GpuErrors>();
};

// Why a shot on lavapipe draws through the per-texture path even without
// GW_NOBINDLESS, named by the missing feature; none when it can go bindless.
std::optional<std::string> bindless_missing(const scene::Scene& scene) {
    // Opens a device of its own just to read its features and limits; info refers into it, so gpu
    // has to stay alive to the end of the function.
    auto gpu = test::open_lavapipe();
    if (!gpu)
        return "no device";
    const gpu::AdapterInfo& info = gpu->adapter->info();
    if (!info.features.binding_arrays)
        return "the device offers no texture binding arrays (runtime descriptor arrays with non-uniform "
               "indexing, partially bound, update-after-bind)";
    if (!info.features.indirect_first_instance)
        return "the device offers no first instance in indirect draws";
    // The count starts at 2, and each decoded texture adds one plus its number of frames: a scene
    // with one texture of three frames needs 6.
    std::uint64_t count = 2;
    for (const scene::DecodedTexture& m : scene.decoded_textures)
        count += 1 + m.frames.size();
    // An array exactly as large as the count is enough.
    if (info.limits.max_binding_array_elements < count)
        return "the device's texture arrays hold " + std::to_string(info.limits.max_binding_array_elements) +
               " elements, fewer than the scene's " + std::to_string(count) + " textures";
    return std::nullopt;
}

// Sets the variable for the length of a scope. It changes the environment of the whole process,
// and the destructor removes the variable, so later shots do not see it.
struct NoBindlessVariable {
    NoBindlessVariable() { ::setenv("GW_NOBINDLESS", "", 1); }
    ~NoBindlessVariable() { ::unsetenv("GW_NOBINDLESS"); }
};

std::array<std::uint8_t, 4> at(const std::vector<std::uint8_t>& rgba, std::pair<std::uint32_t, std::uint32_t> p) {
    // Rows are stored top to bottom with four bytes a pixel: at a width of 1280, {20, 20} starts
    // at byte (20 * 1280 + 20) * 4 = 102480. The row is widened first so the product is formed in
    // size_t. Nothing is bounds-checked here.
    const std::size_t i = (std::size_t{p.second} * SHOT_WIDTH + p.first) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST_F(OffscreenShot, DrawsTheKitsRoomsWhereTheCameraSeesThem) {
    const std::vector<std::uint8_t> rgba = shoot({}).rgba;
    // Also stops the test when shoot() returned an empty picture, before the probes read from it.
    ASSERT_EQ(rgba.size(), std::size_t{SHOT_WIDTH} * SHOT_HEIGHT * 4);
    struct Probe {
        const char* what;
        std::pair<std::uint32_t, std::uint32_t> where;
        std::array<std::uint8_t, 4> want;
    };
    // The walls cover about columns 508 to 772 and rows 228 to 492, so {20, 20} is clear of them
    // and of the panel and shows the clear colour.
    const Probe probes[] = {
        {"clear", {20, 20}, {13, 15, 20, 255}},
        {"upper wall", screen_of(0, 1, 10), {shaded(96 / 128.0), shaded(32 / 128.0), shaded(32 / 128.0), 255}},
        {"lower wall", screen_of(0, -1, 10), {shaded(32 / 128.0), shaded(96 / 128.0), shaded(32 / 128.0), 255}},
        // About the panel's texel centres.
        {"texel 0", screen_of(3.5f, 0.5f, 10), panel_at(screen_of(3.5f, 0.5f, 10))},
        {"texel 1", screen_of(4.5f, 0.5f, 10), panel_at(screen_of(4.5f, 0.5f, 10))},
        {"texel 2", screen_of(3.5f, -0.5f, 10), panel_at(screen_of(3.5f, -0.5f, 10))},
        {"texel 3", screen_of(4.5f, -0.5f, 10), panel_at(screen_of(4.5f, -0.5f, 10))},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.what << " at " << p.where.first << "," << p.where.second);
        const auto got = at(rgba, p.where);
        // One step of tolerance allows for rounding differences between the GPU's arithmetic and
        // the doubles used here.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], p.want[c], 1) << "channel " << c;
    }
}

TEST_F(OffscreenShot, BothTexturePathsDrawTheSamePicture) {
    // Without this check the first shot would take the per-texture path on a lesser device and
    // fail the assertion on bindless below.
    if (auto missing = bindless_missing(scene_.kit.scene))
        GTEST_SKIP() << "only the per-texture path runs here: " << *missing;
    const ShotPicture bindless = shoot({});
    ASSERT_TRUE(bindless.bindless);
    ShotPicture per_texture;
    {
        // Confined to a block so that the variable is gone again before the assertions, which may
        // leave the test early.
        NoBindlessVariable off;
        per_texture = shoot({});
    }
    // Together with the assertion on the first shot, this proves that two different paths are
    // compared and not one path with itself.
    ASSERT_FALSE(per_texture.bindless);
    ASSERT_EQ(bindless.rgba.size(), per_texture.rgba.size());
    ASSERT_FALSE(bindless.rgba.empty());
    // Differing bytes are counted and checked once, which gives one failure with a total instead
    // of one for each byte of the picture.
    std::size_t apart = 0;
    for (std::size_t i = 0; i < bindless.rgba.size(); ++i)
        apart += std::abs(int{bindless.rgba[i]} - int{per_texture.rgba[i]}) > 1;
    EXPECT_EQ(apart, 0u);
}

TEST_F(OffscreenShot, WritesThePictureAsAPngThatDecodesBackToIt) {
    ShotRequest request;
    // Left in the build tree for a look at the first picture.
    request.path = std::filesystem::current_path() / "render-first-picture.png";
    {
        // Puts bytes that are no PNG at the path first, so the decode below succeeds only if the
        // shot replaced them. The block closes the stream, and so flushes it, before the shot
        // writes.
        std::ofstream junk(request.path, std::ios::binary | std::ios::trunc);
        junk << "an older file at the path";
    }
    CameraAxes axes{};
    testing::internal::CaptureStderr();
    auto written = render_offscreen_shot(scene_.kit.scene, watched(request), axes);
    // The capture is ended before the first ASSERT, since an early return would otherwise leave
    // stderr captured for the tests that follow.
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(written.has_value()) << written.error().message;
    // Compares the whole output, so any further message on stderr fails the test too.
    EXPECT_EQ(said, "wrote " + request.path.string() + "\n");
    ASSERT_EQ(written->rgba.size(), std::size_t{SHOT_WIDTH} * SHOT_HEIGHT * 4);
    std::ifstream in(request.path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    auto decoded = test::decode_png(file);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, SHOT_WIDTH);
    EXPECT_EQ(decoded->height, SHOT_HEIGHT);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole pictures.
    EXPECT_TRUE(decoded->rgba == written->rgba);
    // Not a blank picture: the clear colour and the upper wall both show.
    EXPECT_EQ(at(written->rgba, {20, 20}), (std::array<std::uint8_t, 4>{13, 15, 20, 255}));
    EXPECT_NE(at(written->rgba, screen_of(0, 1, 10)), at(written->rgba, {20, 20}));
}

// A destructible on a running level: its intact mesh (the upper wall) until
// its prop is triggered, then its broken mesh (the lower wall, batched under
// the destructible's key words) in its place.
TEST_F(OffscreenShot, DrawsADestructiblesBrokenMeshOnceItsPropIsTriggered) {
    test::RenderKit kit;
    // add_quad returns the quad's index in the scene's draws, which is used below to look up its
    // anchor.
    const std::size_t intact = kit.add_quad({.rect = {-2, 0, 2, 2}, .z = 10, .colour = {96, 32, 32, 128}});
    const std::size_t broken = kit.add_quad({.rect = {-2, -2, 2, 0}, .z = 10, .colour = {32, 96, 32, 128}});
    scene::Scene& s = kit.scene;
    const Vec3 key = s.draws[broken].anchor;
    // The number 5 is what joins the three parts: the intact draw's anchor, the broken draw's key
    // and the prop's placement must all carry the same one.
    s.destructible_anchors = {{s.draws[intact].anchor, 5}};
    // The key is made of the bit patterns of the anchor's floats, not their values, so it has to
    // be taken from the draw itself; 0.0 and -0.0, for example, would give different words.
    s.destructible_companion_keys = {{{std::bit_cast<std::uint32_t>(key.x), std::bit_cast<std::uint32_t>(key.y),
                                       std::bit_cast<std::uint32_t>(key.z)},
                                      5}};
    s.sim.emplace();
    objects::Prop prop;
    prop.placement = 5;
    s.sim->drones.props.props = {prop};

    const std::array<std::uint8_t, 4> clear{13, 15, 20, 255};
    const std::array<std::uint8_t, 4> upper{shaded(96 / 128.0), shaded(32 / 128.0), shaded(32 / 128.0), 255};
    const std::array<std::uint8_t, 4> lower{shaded(32 / 128.0), shaded(96 / 128.0), shaded(32 / 128.0), 255};
    // Both states are drawn from the same scene, armed first, so the second pass also shows that a
    // change of the flag between shots takes effect.
    for (const std::uint8_t triggered : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(triggered ? "triggered" : "armed");
        s.sim->drones.props.props[0].triggered = triggered;
        CameraAxes axes{};
        auto picture = render_offscreen_pixels(s, watched({}), axes);
        ASSERT_TRUE(picture.has_value()) << picture.error().message;
        // Each state expects exactly one wall: armed has the upper colour above and the clear
        // colour below, triggered the reverse. A build that drew both meshes, or neither, would
        // fail in either pass.
        const auto want_upper = triggered ? clear : upper, want_lower = triggered ? lower : clear;
        const auto got_upper = at(picture->rgba, screen_of(0, 1, 10)), got_lower = at(picture->rgba, screen_of(0, -1, 10));
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(got_upper[c], want_upper[c], 1) << "upper, channel " << c;
            EXPECT_NEAR(got_lower[c], want_lower[c], 1) << "lower, channel " << c;
        }
    }
}

// A guard's attachment drawn in front of the wall of room 0: shown while the
// guard stands in a room the camera sees, parked by the shot's second
// palette (and so dropped by the draw filter) while it stands in room 1,
// whose only wall lies behind the camera.
TEST_F(OffscreenShot, ParksTheAttachmentsOfGuardsInRoomsTheCameraDoesNotSee) {
    test::RenderKit kit;
    const std::size_t wall = kit.add_quad({.rect = {-2, -2, 2, 2}, .z = 10, .colour = {96, 32, 32, 128}});
    const std::size_t behind = kit.add_quad({.rect = {-2, -2, 2, 2}, .z = -10, .colour = {96, 32, 32, 128}});
    // At z 9 it lies one unit in front of the wall and covers only its middle, so the wall's outer
    // part stays visible around it.
    const std::size_t carried =
        kit.add_quad({.rect = {-0.5f, -0.5f, 0.5f, 0.5f}, .z = 9, .colour = {32, 32, 120, 128}, .layer = 3});
    scene::Scene& s = kit.scene;
    // Puts the wall ahead in room 0 and the wall behind the camera in room 1; the guard's cell is
    // matched against these numbers later.
    for (const auto& [draw, cel] : {std::pair{wall, 0}, std::pair{behind, 1}}) {
        s.draws[draw].cel_found = 1;
        s.draws[draw].cel_index = static_cast<std::int16_t>(cel);
    }
    s.draws[carried].object_tag = 1;  // posed by attachment row 0
    s.draws[carried].object_index = 0;
    s.cels.resize(2);
    s.cel_graph.cells.resize(2);
    // Derived from the draws and the number of cels, so it has to follow the cel and object
    // assignments above and be redone if they change.
    s.guard_draw_entries = scene::guard_draw_entries_of(s.draws, s.cels.size());

    // One guard's character, standing rigidly at the origin, with the
    // attachment on its bone.
    scene::SkinnedModel character;
    character.skin.bone_map.resize(1);
    s.skinned_models.push_back(character);
    scene::SceneInstance on_bone;
    on_bone.owner = 0;
    s.instances.push_back(on_bone);
    s.sim.emplace();
    s.sim->character_guards = {0};
    s.sim->drones.guards.resize(1);
    // A reference into the guards vector, used again inside the loop, so the vector must not be
    // resized after this point.
    objects::Drone& guard = s.sim->drones.guards[0];
    guard.in_play = 1;
    guard.awake = 1;
    guard.held_weapon = 2;  // armed: its items are drawn

    const std::array<std::uint8_t, 4> wall_colour{shaded(96 / 128.0), shaded(32 / 128.0), shaded(32 / 128.0), 255};
    for (const std::uint64_t room : {0, 1}) {
        SCOPED_TRACE(room == 0 ? "in the room the camera sees" : "in the room behind the camera");
        // The guard's cell is the one input the loop changes, so a difference between the two
        // pictures comes from the room alone.
        guard.cell = room;
        CameraAxes axes{};
        auto picture = render_offscreen_pixels(s, watched({}), axes);
        ASSERT_TRUE(picture.has_value()) << picture.error().message;
        // In draw order: the wall ahead, the wall behind, the attachment. The attachment counts as
        // visible in both passes, so its absence in the second is due to parking and not to the
        // visibility list.
        ASSERT_EQ(picture->visible, (std::vector<std::uint8_t>{1, 0, 1}));
        // A point on the wall outside the attachment's half unit; it shows that the wall itself is
        // drawn in both passes.
        const auto edge = at(picture->rgba, screen_of(1.5f, 1.5f, 10));
        const auto middle = at(picture->rgba, screen_of(0, 0, 9));
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(edge[c], wall_colour[c], 1) << "wall, channel " << c;
        if (room == 0) {
            // The attachment's blue of 120 / 128 would shade to 255 against the wall's 72, so a
            // threshold of 112 separates them with a wide margin.
            EXPECT_GT(middle[2], wall_colour[2] + 40) << "the attachment is drawn";
        } else {
            // With the attachment parked, the wall behind it shows at the centre.
            for (int c = 0; c < 4; ++c) EXPECT_NEAR(middle[c], wall_colour[c], 1) << "parked, channel " << c;
        }
    }
}

TEST_F(OffscreenShot, DrawsTheCallersTwoDimensionalListOverTheWorld) {
    // An untextured quad over the top left corner, in clip space.
    std::vector<bool> suppressed;
    ShotRequest request;
    // Captures suppressed by reference, which holds because the shot finishes inside this test.
    // Each call adds one entry, so the list also counts the calls.
    request.hud = [&](const scene::Scene&, float aspect, bool suppress) {
        EXPECT_EQ(aspect, 16.0f / 9.0f);
        suppressed.push_back(suppress);
        DrawFrame2d list;
        // In clip space x -1 to -0.5 and y 1 to 0.5 cover columns 0 to 320 and rows 0 to 180 of
        // the picture.
        const Vertex2d a{-1, 1, 0, 0, 0.5f, 0.25f, 0.125f, 1}, b{-0.5f, 1, 0, 0, 0.5f, 0.25f, 0.125f, 1},
            c{-0.5f, 0.5f, 0, 0, 0.5f, 0.25f, 0.125f, 1}, d{-1, 0.5f, 0, 0, 0.5f, 0.25f, 0.125f, 1};
        // Two triangles that share the diagonal from a to c; the batch's 6 is the number of these
        // vertices.
        list.vertices = {a, b, c, a, c, d};
        list.batches = {{0, 0, BlendMode2d::Normal, 6}};
        return list;
    };
    const std::vector<std::uint8_t> rgba = shoot(request).rgba;
    ASSERT_FALSE(rgba.empty());
    // Exactly one call, with suppress false.
    EXPECT_EQ(suppressed, std::vector<bool>{false});
    const auto corner = at(rgba, {100, 50});
    const std::array<double, 3> colour = {0.5, 0.25, 0.125};
    // The 2D list goes through the same display gain as the world: 0.5, 0.25 and 0.125 come out as
    // about 144, 72 and 36.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(corner[c], std::round(colour[c] * 1.1328125 * 255), 1) << "channel " << c;
    // A point outside the 2D quad and above the panel, whose top edge is near row 294, so the list
    // must have left the clear colour there.
    EXPECT_EQ(at(rgba, {400, 250}), (std::array<std::uint8_t, 4>{13, 15, 20, 255}));
}

// The shot's failures on the recording fake: each returns the failing step's
// error and leaves no file and no "wrote" line behind.
TEST(ShotFailures, ReturnTheErrorAndWriteNothing) {
    // Offers a Vulkan adapter whatever it is asked for, so a row that uses it gets past adapter
    // selection and fails at a later step.
    const auto vulkan = [](int, const gpu::InstanceOptions&) {
        return std::optional(test::fake_adapter("GPU X", gpu::Backend::Vulkan));
    };
    const auto none = [](int, const gpu::InstanceOptions&) { return std::optional<gpu::AdapterInfo>(); };
    struct Row {
        const char* name;
        test::FakeGpuScript script;
        const char* file;  // inside the temporary folder
        std::optional<std::string> error;  // none: the write's own error
    };
    // The rows fail progressively later: finding an adapter, requesting the device, writing the
    // file. The last names a folder that does not exist, and its message is only required not to
    // be empty.
    const Row rows[] = {
        {"no adapter", test::fake_script(none), "shot.png", "no adapter"},
        {"a failing device request", test::fake_script(vulkan, "device lost"), "shot.png", "device lost"},
        {"a failing write", test::fake_script(vulkan), "no such folder/shot.png", std::nullopt},
    };
    ShotScene scene;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so a file from one row cannot affect the check of the next.
        test::TempDir dir;
        test::FakeGpu fake(row.script);
        ShotRequest request;
        request.maker = fake.maker();
        request.path = dir.path() / row.file;
        CameraAxes axes{};
        testing::internal::CaptureStderr();
        auto written = render_offscreen_shot(scene.kit.scene, request, axes);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_FALSE(written.has_value());
        if (row.error)
            EXPECT_EQ(written.error().message, *row.error);
        else
            EXPECT_FALSE(written.error().message.empty());
        // Searches for the line instead of comparing the whole output, so other messages on stderr
        // are allowed here.
        EXPECT_EQ(said.find("wrote "), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(request.path));
    }
}

TEST(ShotFailures, AFailingMapOfTheScreenshotBufferStopsTheProcess) {
    // In this style GoogleTest runs the test binary again for the dying statement instead of
    // continuing from a bare fork, which is more robust when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ShotScene scene;
    test::TempDir dir;
    test::FakeGpuScript script = test::fake_script([](int, const gpu::InstanceOptions&) {
        return std::optional(test::fake_adapter("GPU X", gpu::Backend::Vulkan));
    });
    // The adapter and device requests succeed in this script, so the shot gets as far as mapping
    // the buffer before it fails.
    script.map_error = "the buffer is lost";
    test::FakeGpu fake(script);
    ShotRequest request;
    request.maker = fake.maker();
    request.path = dir.path() / "shot.png";
    CameraAxes axes{};
    EXPECT_DEATH((void)render_offscreen_shot(scene.kit.scene, request, axes),
                 "map screenshot buffer: the buffer is lost");
    EXPECT_FALSE(std::filesystem::exists(request.path));
}

TEST(ShotFailures, MapsTheWholeScreenshotBufferOrStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<std::uint8_t> bytes = test::counting_bytes(5120 * 3);
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the map fails" : "the map succeeds");
        auto log = std::make_shared<test::FakeGpuLog>();
        auto device = test::make_fake_device(log, {}, {}, fails ? std::optional<std::string>("refused") : std::nullopt);
        // COPY_DST is needed for the write_buffer call below and MAP_READ for the mapping.
        auto buffer = device->create_buffer({"", bytes.size(), gpu::buffer_usage::MAP_READ | gpu::buffer_usage::COPY_DST});
        device->queue().write_buffer(buffer, 0, bytes);
        if (fails) {
            // A failed map ends the process instead of returning an error, so there are no bytes
            // to compare and the loop moves on.
            EXPECT_DEATH((void)map_screenshot_buffer(*device, buffer), "map screenshot buffer: refused");
            continue;
        }
        auto mapped = map_screenshot_buffer(*device, buffer);
        ASSERT_TRUE(mapped.has_value());
        EXPECT_TRUE(*mapped == bytes);
    }
}

TEST(ShotValues, ReadsTheScreenOffset) {
    struct Row {
        std::optional<std::string> text;
        std::array<float, 2> offset;
    };
    // x is limited to 432 either way and divided by 2560, y to 48 and divided by 448: 1000 gives
    // 432 / 2560 = 0.16875 and -99 gives -48 / 448. A missing or malformed number counts as 0 and
    // a third one is ignored. 4294967301 is 2^32 + 5, so a parser that wrapped would give 5
    // instead of 0, while the two 32-bit extremes are still valid and get clamped.
    const Row rows[] = {
        {std::nullopt, {0, 0}},
        {"1000,-99", {0.16875f, -0.10714286f}},
        {"12", {0.0046875f, 0}},
        {"a,b", {0, 0}},
        {"+5,+7", {5 / 2560.0f, 7 / 448.0f}},
        {"-500,3,9", {-432 / 2560.0f, 3 / 448.0f}},
        // One sign at most, nothing around the digits, nothing past 32 bits.
        {"+-5,-+7", {0, 0}},
        {" 5,7 ", {0, 0}},
        {"4294967301,-2147483649", {0, 0}},
        {"-2147483648,2147483647", {-432 / 2560.0f, 48 / 448.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.value_or("(absent)"));
        EXPECT_EQ(screen_offset(row.text), row.offset);
    }
}

TEST(ShotValues, TruncatesTheTimeToWholeTicks) {
    // Negative times and NaN give 0 and times past 32 bits give the largest value; a plain cast of
    // such floats to an unsigned integer is undefined in C++.
    EXPECT_EQ(shot_ticks(-1.0f), 0u);
    EXPECT_EQ(shot_ticks(std::nanf("")), 0u);
    EXPECT_EQ(shot_ticks(3.9f), 3u);
    EXPECT_EQ(shot_ticks(5e9f), 0xFFFFFFFFu);
}

TEST(ShotValues, UsesAPaletteOverrideOnce) {
    // The override outlives the call that sets it, and the first take removes it, so one override
    // cannot carry over into a second use.
    set_palette_override({Matrix{}});
    EXPECT_TRUE(take_palette_override().has_value());
    EXPECT_FALSE(take_palette_override().has_value());
}

}  // namespace
}  // namespace gw::render
