// The off-screen shot of a whole level on lavapipe: the scene kit's level,
// its rooms given walls and floors, goes through the scene build (no
// simulation) and the renderer's own draw mapping, and the shot of the
// fallback camera is probed where the test's own projection puts the rooms.
// The PNG is kept in its temporary folder when the test fails.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "render/offscreen_shot.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/scene/mesh_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::render::level_shot {
namespace {

using test::level_scene::MAIN;
using test::level_scene::ROOM_HALF_DEPTH;
using test::level_scene::ROOM_HEIGHT;
using test::level_scene::ROOM_WIDTH;

// Vertex colours of the rooms' walls and floors (128 is 1.0).
constexpr std::array<std::array<std::uint8_t, 4>, 2> WALL = {{{96, 32, 32, 128}, {32, 96, 32, 128}}};
constexpr std::array<std::uint8_t, 4> FLOOR = {40, 40, 90, 128};
constexpr std::array<std::uint8_t, 4> PANEL = {128, 128, 128, 128};
// The back walls stand just inside the rooms' far side; the textured panel
// hangs in front of the first room's, over x 12 to 16 and y 1 to 3, with
// u running along x and v down y over the part's first texture.
constexpr float WALL_Z = ROOM_HALF_DEPTH - 0.5f, PANEL_Z = WALL_Z - 0.1f;
constexpr float PANEL_X0 = 12, PANEL_X1 = 16, PANEL_Y0 = 1, PANEL_Y1 = 3;
constexpr std::uint32_t PANEL_TEXTURE = 0;
// The fallback camera: in the first room near its near side, at eye height 2,
// looking down +z (its right is -x).
constexpr float EYE_X = 10, EYE_Y = 2, EYE_Z = -9;

GfxVertex vertex(float x, float y, float z, std::array<std::uint8_t, 4> colour, float u = 0, float v = 0) {
    GfxVertex out = test::strip_vertex(x, y, z);
    out.colour = colour;
    out.uv = {u, v};
    out.normal = {0, 0, 0};  // unlit
    return out;
}

// A strip of the four corners a, b, c, d (triangles abc and bcd).
GfxBatch quad_strip(std::array<GfxVertex, 4> corners) {
    GfxBatch strip;
    strip.vertices.assign(corners.begin(), corners.end());
    strip.nloop = 4;
    return strip;
}

// The kit's level with geometry on its room models: each room a back wall of
// its own colour and a floor; the first room also the textured panel, whose
// 2 × 2 texture gets four colours of its own (the kit's is of one colour).
Level with_rooms(const test::LevelSceneKit& kit) {
    Level level = kit.level();
    LevelPart& part = level.parts.at(MAIN);
    Texture& texture = part.textures.textures.at(PANEL_TEXTURE);
    texture.palette.assign(16, Rgba8{0, 0, 0, 128});
    texture.palette[0] = {200, 40, 40, 128};
    texture.palette[1] = {40, 200, 40, 128};
    texture.palette[2] = {40, 40, 200, 128};
    texture.palette[3] = {220, 220, 60, 128};
    texture.pixels = {0, 1, 2, 3};
    const std::vector<std::size_t>& placements = kit.room_placements();
    for (std::size_t r = 0; r < placements.size(); ++r) {
        const auto model = part.placements.at(placements[r]).entity_index;
        const float x0 = static_cast<float>(r) * ROOM_WIDTH, x1 = x0 + ROOM_WIDTH;
        const auto wall = WALL[r % WALL.size()];
        std::vector<GfxBatch> strips;
        strips.push_back(quad_strip({vertex(x0, 0, WALL_Z, wall), vertex(x1, 0, WALL_Z, wall),
                                     vertex(x0, ROOM_HEIGHT, WALL_Z, wall), vertex(x1, ROOM_HEIGHT, WALL_Z, wall)}));
        strips.push_back(quad_strip({vertex(x0, 0, -ROOM_HALF_DEPTH, FLOOR), vertex(x1, 0, -ROOM_HALF_DEPTH, FLOOR),
                                     vertex(x0, 0, WALL_Z, FLOOR), vertex(x1, 0, WALL_Z, FLOOR)}));
        if (r == 0)
            strips.push_back(test::textured(quad_strip({vertex(PANEL_X0, PANEL_Y1, PANEL_Z, PANEL, 0, 0),
                                                        vertex(PANEL_X1, PANEL_Y1, PANEL_Z, PANEL, 1, 0),
                                                        vertex(PANEL_X0, PANEL_Y0, PANEL_Z, PANEL, 0, 1),
                                                        vertex(PANEL_X1, PANEL_Y0, PANEL_Z, PANEL, 1, 1)}),
                                            PANEL_TEXTURE));
        LevelEntity& room = part.entities.at(model);
        room.graphics.packets = {test::packet(std::move(strips))};
        room.graphics.boxes.resize(1);
    }
    return level;
}

scene::Scene build_scene(const Level& level, const test::LevelSceneKit& kit) {
    scene::LoadTimeline timeline;
    test::SteppingClock clock;
    return scene::Scene::build(level, true, kit.skeletons(), kit.anim_banks(), nullptr, 2, nullptr, timeline, clock);
}

// Where a world point lands, by the test's own pinhole camera (fov 1 radian, 16:9).
std::pair<std::uint32_t, std::uint32_t> screen_of(float x, float y, float z) {
    const double focal_y = 1.0 / std::tan(0.5);
    const double focal_x = focal_y / (16.0 / 9.0);
    const double dz = z - EYE_Z;
    const double nx = focal_x * -(x - EYE_X) / dz, ny = focal_y * (y - EYE_Y) / dz;
    const double px = (nx + 1) * 640, py = (1 - ny) * 360;
    // A probe off the picture would read outside it: fail the test instead.
    if (!(dz > 0 && px >= 0 && px < SHOT_WIDTH && py >= 0 && py < SHOT_HEIGHT)) {
        ADD_FAILURE() << "probe (" << x << ", " << y << ", " << z << ") lands off the picture at " << px << ", " << py;
        return {0, 0};
    }
    return {static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)};
}

// A colour byte through the world shader: the console scale (128 is 1.0) of
// the product of texel and vertex colour, clamped, then the display gain.
std::uint8_t shaded(double texel, std::uint8_t vertex_colour) {
    const double lit = std::min(texel / 255.0 * vertex_colour / 128.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(std::min(lit * 1.1328125, 1.0) * 255));
}

std::array<std::uint8_t, 4> untextured(std::array<std::uint8_t, 4> colour) {
    return {shaded(255, colour[0]), shaded(255, colour[1]), shaded(255, colour[2]), 255};
}

std::array<std::uint8_t, 4> at(const std::vector<std::uint8_t>& rgba, std::pair<std::uint32_t, std::uint32_t> p) {
    const std::size_t i = (std::size_t{p.second} * SHOT_WIDTH + p.first) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
}

TEST(LevelShot, DrawsTheKitsBuiltRoomsWithTheirColoursAndTexture) {
    if (auto missing = test::lavapipe_missing())
        GTEST_SKIP() << *missing;
    const test::LevelSceneKit kit;
    const scene::Scene scene = build_scene(with_rooms(kit), kit);
    ASSERT_FALSE(scene.sim.has_value());
    // The clear colour below is the fog-free one.
    ASSERT_EQ(scene.fog.enabled, 0u);

    // The build's draws, as the renderer maps them: the rooms' strips are
    // world draws, and the panel's record names the part's first texture.
    const std::vector<RenderDraw> draws =
        collect_renderer_draws(scene, std::vector<scene::Draw>(scene.draws.size()),
                               std::vector<std::uint64_t>(scene.draws.size()), SkinLayout{});
    ASSERT_EQ(draws.size(), scene.draws.size());
    ASSERT_GE(draws.size(), 5u);
    for (const RenderDraw& d : draws)
        EXPECT_EQ(d.layer, static_cast<std::uint8_t>(DrawLayer::World));
    const auto panel = std::find_if(scene.draws.begin(), scene.draws.end(),
                                    [](const scene::DrawRecord& d) { return d.texture_present != 0; });
    ASSERT_NE(panel, scene.draws.end());
    EXPECT_EQ(std::count_if(scene.draws.begin(), scene.draws.end(),
                            [](const scene::DrawRecord& d) { return d.texture_present != 0; }),
              1);
    // The panel's texels, as the scene decoded them.
    const auto texture =
        std::find_if(scene.decoded_textures.begin(), scene.decoded_textures.end(), [&](const scene::DecodedTexture& t) {
            return t.archive == panel->texture_part && t.index == panel->texture_index;
        });
    ASSERT_NE(texture, scene.decoded_textures.end());
    ASSERT_EQ(texture->width, 2u);
    ASSERT_EQ(texture->height, 2u);
    ASSERT_EQ(texture->pixels.size(), 16u);
    const std::vector<std::uint8_t>& texels = texture->pixels;
    // Four texels apart, so the probes below tell a textured panel from a flat one.
    for (std::size_t a = 0; a < 4; ++a)
        for (std::size_t b = a + 1; b < 4; ++b)
            EXPECT_FALSE(std::equal(texels.begin() + 4 * a, texels.begin() + 4 * a + 3, texels.begin() + 4 * b))
                << a << ", " << b;

    test::TempDir dir;
    dir.keep_when_failed();  // the picture shows what went wrong
    ShotRequest request;
    request.camera = {EYE_X, EYE_Y, EYE_Z, 0, 0, 1.0f};
    request.path = dir.path() / "render-level-shot.png";
    auto errors = std::make_shared<test::GpuErrors>();
    request.error_sink = test::error_sink(errors);
    CameraAxes axes{};
    testing::internal::CaptureStderr();
    auto shot = render_offscreen_shot(scene, request, axes);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(shot.has_value()) << shot.error().message;
    EXPECT_EQ(said, "wrote " + request.path.string() + "\n");
    EXPECT_EQ(errors->take(), std::vector<std::string>{});
    const std::vector<std::uint8_t>& rgba = shot->rgba;
    ASSERT_EQ(rgba.size(), std::size_t{SHOT_WIDTH} * SHOT_HEIGHT * 4);
    std::ifstream in(request.path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    auto decoded = test::decode_png(file);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_TRUE(decoded->rgba == rgba);

    // The pixel of a point (u, v) of the panel; the probes sit about the texels' centres.
    auto panel_point = [](double u, double v) {
        return screen_of(static_cast<float>(PANEL_X0 + u * (PANEL_X1 - PANEL_X0)),
                         static_cast<float>(PANEL_Y1 - v * (PANEL_Y1 - PANEL_Y0)), PANEL_Z);
    };
    // The panel's colour at a pixel: the ray through the pixel's centre meets
    // the panel's plane, and the texture is sampled there bilinearly with
    // repeating edges, as the renderer's sampler does.
    auto panel_at = [&](std::pair<std::uint32_t, std::uint32_t> pixel) {
        const double focal_y = 1.0 / std::tan(0.5);
        const double focal_x = focal_y / (16.0 / 9.0);
        const double nx = (pixel.first + 0.5) / 640.0 - 1.0, ny = 1.0 - (pixel.second + 0.5) / 360.0;
        const double dz = PANEL_Z - EYE_Z;
        const double x = EYE_X - nx * dz / focal_x, y = EYE_Y + ny * dz / focal_y;
        const double u = (x - PANEL_X0) / (PANEL_X1 - PANEL_X0), v = (PANEL_Y1 - y) / (PANEL_Y1 - PANEL_Y0);
        const double tu = u * 2 - 0.5, tv = v * 2 - 0.5;
        const double fu = tu - std::floor(tu), fv = tv - std::floor(tv);
        const auto iu = static_cast<int>(std::floor(tu)), iv = static_cast<int>(std::floor(tv));
        auto texel = [&](int tx, int ty, int c) {
            return texels[static_cast<std::size_t>(((ty % 2 + 2) % 2 * 2 + (tx % 2 + 2) % 2) * 4 + c)];
        };
        std::array<std::uint8_t, 4> out{};
        for (int c = 0; c < 3; ++c) {
            const double top = texel(iu, iv, c) * (1 - fu) + texel(iu + 1, iv, c) * fu;
            const double bottom = texel(iu, iv + 1, c) * (1 - fu) + texel(iu + 1, iv + 1, c) * fu;
            out[static_cast<std::size_t>(c)] = shaded(top * (1 - fv) + bottom * fv, PANEL[static_cast<std::size_t>(c)]);
        }
        out[3] = 255;
        return out;
    };
    struct Probe {
        const char* what;
        std::pair<std::uint32_t, std::uint32_t> where;
        std::array<std::uint8_t, 4> want;
    };
    const Probe probes[] = {
        {"sky above the walls", {640, 20}, {13, 15, 20, 255}},
        {"first room's back wall", screen_of(6, 3, WALL_Z), untextured(WALL[0])},
        {"second room's back wall", screen_of(24, 3, WALL_Z), untextured(WALL[1])},
        {"first room's floor", screen_of(10, 0, 0), untextured(FLOOR)},
        {"second room's floor", screen_of(22, 0, 9), untextured(FLOOR)},
        {"panel texel 0", panel_point(0.25, 0.25), panel_at(panel_point(0.25, 0.25))},
        {"panel texel 1", panel_point(0.75, 0.25), panel_at(panel_point(0.75, 0.25))},
        {"panel texel 2", panel_point(0.25, 0.75), panel_at(panel_point(0.25, 0.75))},
        {"panel texel 3", panel_point(0.75, 0.75), panel_at(panel_point(0.75, 0.75))},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << p.what << " at " << p.where.first << "," << p.where.second);
        const auto got = at(rgba, p.where);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got[c], p.want[c], 1) << "channel " << c;
    }
}

}  // namespace
}  // namespace gw::render::level_shot
