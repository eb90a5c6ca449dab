// The demo disc as the program draws it off screen on lavapipe, one process
// per picture: the demo level's start after 120 ticks, the walk of the
// headless walk aid, and a match in the demo arena. Where the rooms'
// surfaces and the guard's head land is the test's own projection, through
// the shot's camera (the start camera, which this process takes from the
// same load), of points of the demo kit's rooms and of the simulation's own
// guard, run here on the same disc; the colours come from the kit's lamp
// and the world shader's scale. The HUD's crosshair and health segments are
// probed where the HUD's layout and the disc's HUD tables put them, in the
// colours the HUD's rules and the 2-D pass give them.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/draw/headless_shot.hpp"
#include "app/entry/game_main.hpp"
#include "app/load/loader.hpp"
#include "game/sim/sim.hpp"
#include "render/offscreen_shot.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/exe/hud_builder.hpp"
#include "support/game/kit/patrol_kit.hpp"
#include "support/render/lavapipe.hpp"
#include "support/render/png_reader.hpp"
#include "support/temp_dir.hpp"

namespace gw::app::demo_disc_shot {
namespace {

namespace demo = test::demo;
using demo::Surface;
using Rgba = std::array<std::uint8_t, 4>;
using Pixel = std::pair<std::uint32_t, std::uint32_t>;

constexpr Rgba CLEAR{13, 15, 20, 255};  // the picture where nothing is drawn
const std::string LEVEL = "07000001", ARENA = "07000021";
constexpr std::uint32_t TICKS = 120, WALK_TICKS = 240;
// A full forward push asks for 0.105 a tick; the smoothed step is held to 0.1.
constexpr float WALK_STEP = 0.1f;
// How far a Gouraud-shaded point strays from the lamp's colour at that very
// point, and how far apart two colours the test tells apart must be.
constexpr int SHADING_SLACK = 10, APART = 24;

std::uint8_t shaded(std::uint8_t colour) {
    const double lit = std::min(colour / 128.0, 1.0);
    return static_cast<std::uint8_t>(std::lround(std::min(lit * 1.1328125, 1.0) * 255));
}

// An untextured vertex colour through the world shader: the console scale
// (128 is 1.0) clamped, then the display gain.
Rgba shaded(demo::Colour c) { return {shaded(c[0]), shaded(c[1]), shaded(c[2]), 255}; }

int distance(Rgba a, Rgba b) {
    int d = 0;
    for (std::size_t c = 0; c < 3; ++c) d = std::max(d, std::abs(int{a[c]} - int{b[c]}));
    return d;
}

Rgba at(const test::DecodedPng& png, Pixel p) {
    const std::size_t i = (std::size_t{p.second} * png.width + p.first) * 4;
    return {png.rgba[i], png.rgba[i + 1], png.rgba[i + 2], png.rgba[i + 3]};
}

double share_not_clear(const test::DecodedPng& png) {
    std::size_t drawn = 0;
    for (std::uint32_t y = 0; y < png.height; ++y)
        for (std::uint32_t x = 0; x < png.width; ++x) drawn += distance(at(png, {x, y}), CLEAR) > 2 ? 1 : 0;
    return static_cast<double>(drawn) / (static_cast<double>(png.width) * png.height);
}

std::size_t pixels_apart(const test::DecodedPng& a, const test::DecodedPng& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i + 3 < a.rgba.size() && i + 3 < b.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 3; ++c)
            if (std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]}) > 1) {
                ++n;
                break;
            }
    return n;
}

Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec3 a, Vec3 b) { return double{a.x} * b.x + double{a.y} * b.y + double{a.z} * b.z; }

// The shot's camera as the test's own pinhole: its field of view is the
// vertical one, the picture 16:9.
struct Pinhole {
    CameraState camera;

    Vec3 forward() const {
        return {std::cos(camera.pitch) * std::sin(camera.yaw), std::sin(camera.pitch),
                std::cos(camera.pitch) * std::cos(camera.yaw)};
    }
    Vec3 right() const { return {-std::cos(camera.yaw), 0.0f, std::sin(camera.yaw)}; }
    Vec3 up() const {
        const Vec3 r = right(), f = forward();
        return {r.y * f.z - r.z * f.y, r.z * f.x - r.x * f.z, r.x * f.y - r.y * f.x};
    }
    // Where `p` lands; a point off the picture fails the test.
    Pixel pixel(Vec3 p) const {
        const Vec3 d = minus(p, camera.position);
        const double depth = dot(d, forward());
        const double focal_y = 1.0 / std::tan(camera.fov / 2.0), focal_x = focal_y / (16.0 / 9.0);
        const double px = (1 + focal_x * dot(d, right()) / depth) * render::SHOT_WIDTH / 2;
        const double py = (1 - focal_y * dot(d, up()) / depth) * render::SHOT_HEIGHT / 2;
        if (!(depth > 0 && px >= 0 && px < render::SHOT_WIDTH && py >= 0 && py < render::SHOT_HEIGHT)) {
            ADD_FAILURE() << "(" << p.x << ", " << p.y << ", " << p.z << ") lands off the picture at " << px << ", "
                          << py;
            return {0, 0};
        }
        return {static_cast<std::uint32_t>(px), static_cast<std::uint32_t>(py)};
    }
};

// A point of a surface of room `room`, and the colour the kit's lamp gives it.
struct SurfacePoint {
    Surface surface;
    Vec3 point;
};

Rgba lit(std::size_t room, const SurfacePoint& s) {
    const test::RoomShape shape{.x0 = static_cast<float>(room) * demo::ROOM_WIDTH, .index = room};
    return shaded(test::lamp_lit(test::surface_colour(room, s.surface), s.point, test::room_lamp(shape)));
}

// The surface of room `room` that the ray from `eye` through `through`
// meets beyond it (the walls a hair inside the room's box, as the kit lays
// them); none where it leaves through a doorway.
std::optional<SurfacePoint> surface_behind(std::size_t room, Vec3 eye, Vec3 through) {
    const float inset = demo::DRAWN_WALL_INSET;
    const float x0 = static_cast<float>(room) * demo::ROOM_WIDTH + inset, x1 = x0 + demo::ROOM_WIDTH - 2 * inset;
    const float z1 = demo::ROOM_HALF_DEPTH - inset;
    const Vec3 d = minus(through, eye);
    struct Plane {
        Surface surface;
        int axis;
        float at;
    };
    const Plane planes[] = {{Surface::WestWall, 0, x0},   {Surface::EastWall, 0, x1},
                            {Surface::Floor, 1, 0},       {Surface::Ceiling, 1, demo::ROOM_HEIGHT},
                            {Surface::SouthWall, 2, -z1}, {Surface::NorthWall, 2, z1}};
    const auto comp = [](Vec3 v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    std::optional<SurfacePoint> best;
    float best_t = 0;
    for (const Plane& p : planes) {
        if (comp(d, p.axis) == 0) continue;
        const float t = (p.at - comp(eye, p.axis)) / comp(d, p.axis);
        if (t <= 1 || (best && t >= best_t)) continue;
        const Vec3 hit{eye.x + t * d.x, eye.y + t * d.y, eye.z + t * d.z};
        if (hit.x < x0 - 0.01f || hit.x > x1 + 0.01f || hit.y < -0.01f || hit.y > demo::ROOM_HEIGHT + 0.01f ||
            std::abs(hit.z) > z1 + 0.01f)
            continue;
        best = SurfacePoint{p.surface, hit};
        best_t = t;
    }
    if (best && (best->surface == Surface::WestWall || best->surface == Surface::EastWall) &&
        std::abs(best->point.z) < demo::DOOR_HALF_WIDTH && best->point.y < demo::DOOR_HEIGHT)
        return std::nullopt;
    return best;
}

// "player at [x, y, z] after N ticks" of the shot's printout.
std::optional<Vec3> printed_position(const std::string& out, std::string_view prefix) {
    const std::size_t at = out.find(prefix);
    if (at == std::string::npos) return std::nullopt;
    Vec3 p;
    if (std::sscanf(out.c_str() + at + prefix.size(), "[%f, %f, %f]", &p.x, &p.y, &p.z) != 3) return std::nullopt;
    return p;
}

// The 2-D pass over what lies beneath: the texel (white and opaque on the
// demo disc's HUD sheets) times the item's colour, each channel held to 1,
// premultiplied by the alpha and raised by the display gain, over the
// picture beneath weighted by one minus the alpha.
Rgba over(std::array<float, 3> colour, float alpha, Rgba beneath) {
    Rgba out{0, 0, 0, 255};
    for (std::size_t c = 0; c < 3; ++c) {
        const double v = std::min(colour[c], 1.0f) * alpha * 1.1328125 + beneath[c] / 255.0 * (1.0 - alpha);
        out[c] = static_cast<std::uint8_t>(std::lround(std::min(v, 1.0) * 255));
    }
    return out;
}

std::array<float, 3> rgb(std::uint32_t c) {
    return {static_cast<float>(c >> 16) / 128.0f, static_cast<float>((c >> 8) & 0xFF) / 128.0f,
            static_cast<float>(c & 0xFF) / 128.0f};
}

// The pixel of a point of the 512 x 448 virtual screen through the left
// anchor (which keeps the 4:3 shape from the picture's left edge) or the
// centre one, in the 16:9 shot.
Pixel virtual_pixel(float x, float y, bool left) {
    const double aspect = double{render::SHOT_WIDTH} / render::SHOT_HEIGHT;
    const double ndc = left ? x / (192.0 * aspect) - 1.0 : (x - 256.0) / (192.0 * aspect);
    return {static_cast<std::uint32_t>((ndc + 1) / 2 * render::SHOT_WIDTH),
            static_cast<std::uint32_t>(y / 448.0 * render::SHOT_HEIGHT)};
}

// The disc is the same bytes whenever it is written, so what a test freezes
// of it holds.
TEST(DemoDisc, IsTheSameBytesOnEveryWrite) {
    const test::TempDir a, b;
    const std::vector<std::uint8_t> first = test::read_bytes(test::write_demo_disc(a));
    EXPECT_FALSE(first.empty());
    EXPECT_TRUE(first == test::read_bytes(test::write_demo_disc(b)));
}

// The demo disc, the program's shots of it, and the same load in this
// process, whose start camera the shot uses.
class DemoDiscShot : public testing::Test {
protected:
    void SetUp() override {
        if (auto missing = test::lavapipe_missing()) GTEST_SKIP() << *missing;
        iso_ = test::write_demo_disc(dir_).string();
    }

    test::GameRun shot(const std::vector<std::string>& args, const std::filesystem::path& png,
                       const std::string& env = "") const {
        std::filesystem::remove(png);
        std::vector<std::string> all{iso_};
        all.insert(all.end(), args.begin(), args.end());
        all.insert(all.end(), {"--shot", png.string()});
        test::GameRun run = test::run_game(test::GAME_PROGRAM, dir_, all, test::GPU_RUN + " " + env);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(test::holds(run.out + run.err, "GPU error:")) << run.err;
        return run;
    }

    LoadedLevel load() const {
        testing::internal::CaptureStderr();
        std::expected<LoadedLevel, Error> level = load_level_default(iso_, demo::LEVEL, false);
        testing::internal::GetCapturedStderr();
        if (!level) throw std::runtime_error(level.error().message());
        return std::move(*level);
    }

    test::TempDir dir_;
    std::string iso_;
};

TEST_F(DemoDiscShot, TheStartLooksIntoALitRoomWithItsPatrollingGuardInView) {
    // The simulation's own run of the same ticks, which the shot's printout repeats.
    LoadedLevel level = load();
    const Pinhole camera{start_camera(level, std::nullopt)};
    run_shot_ticks(level, TICKS, {}, {}, [](std::string_view) {});
    const Vec3 guard = level.scene.sim->drones.guards.at(0).pos;
    const std::filesystem::path png = dir_.path() / "start.png";
    const test::GameRun run = shot({LEVEL, "--frame", std::to_string(TICKS)}, png);
    EXPECT_TRUE(test::holds(run.out, shot_state_lines(level, TICKS))) << run.out;
    const std::optional<test::DecodedPng> picture = test::read_png(png);
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, render::SHOT_WIDTH);
    ASSERT_EQ(picture->height, render::SHOT_HEIGHT);
    EXPECT_GE(share_not_clear(*picture), 0.6);

    // A point of each of the first room's surfaces in view, clear of the
    // guard's loop, the pick-up and the doorway: each shows its own lit colour.
    const SurfacePoint probes[] = {{Surface::Floor, {13, 0, 3}},
                                   {Surface::Ceiling, {14, 4, 4}},
                                   {Surface::EastWall, {19.99f, 3.5f, -6}},
                                   {Surface::SouthWall, {19, 2, -9.99f}},
                                   {Surface::NorthWall, {19, 2, 9.99f}}};
    std::vector<Rgba> seen;
    for (const SurfacePoint& p : probes) {
        const Pixel where = camera.pixel(p.point);
        SCOPED_TRACE(testing::Message() << "surface " << static_cast<int>(p.surface) << " at " << where.first << ","
                                        << where.second);
        const Rgba got = at(*picture, where);
        EXPECT_LE(distance(got, lit(0, p)), SHADING_SLACK);
        for (const Rgba& other : seen) EXPECT_GT(distance(got, other), APART);
        seen.push_back(got);
    }

    // The guard's helmet, the middle of its head box over the floor where
    // the simulation has the guard: neither the wall behind it nor the clear
    // colour.
    const Vec3 head{guard.x, test::kit::ROOT_HEIGHT + (demo::GUARD_NECK + demo::GUARD_TOP) / 2, guard.z};
    const Pixel where = camera.pixel(head);
    SCOPED_TRACE(testing::Message() << "the guard's head at " << where.first << "," << where.second);
    const std::optional<SurfacePoint> behind = surface_behind(0, camera.camera.position, head);
    ASSERT_TRUE(behind) << "the head stands in front of a doorway";
    const Rgba got = at(*picture, where);
    EXPECT_GT(distance(got, lit(0, *behind)), 3 * APART);
    EXPECT_GT(distance(got, CLEAR), 3 * APART);
}

TEST_F(DemoDiscShot, TheHudShowsTheRedCrosshairAndTheSevenHealthSegments) {
    constexpr std::uint32_t HUD_TICKS = 30;
    LoadedLevel level = load();
    run_shot_ticks(level, HUD_TICKS, {}, {}, [](std::string_view) {});
    const sim::Sim& sim = *level.scene.sim;
    const std::filesystem::path png = dir_.path() / "hud.png";
    shot({LEVEL, "--frame", std::to_string(HUD_TICKS)}, png);
    const std::optional<test::DecodedPng> picture = test::read_png(png);
    ASSERT_TRUE(picture);

    // The crosshair: red (0xFF of 0x80 holds at 1) at alpha 127/128 over
    // the middle of the picture, whose world shows through by 1/128.
    const Rgba middle = at(*picture, {render::SHOT_WIDTH / 2, render::SHOT_HEIGHT / 2});
    EXPECT_LE(distance(middle, over(rgb(0xFF0000), 127.0f / 128.0f, {0, 0, 0, 255})), 3)
        << int{middle[0]} << "," << int{middle[1]} << "," << int{middle[2]};

    // The health segments at the panel's offset (16, 337): each in the
    // colour of the player's health band, lit (alpha byte 255 x 0.55) below
    // h = health x 0.07 and dim (255 x 0.15) above, over the world just
    // above the row, which the HUD leaves bare.
    namespace kit = test::hud_kit;
    const float h = std::clamp(sim.drones.player_health.health, 0.0f, 100.0f) * 0.07f;
    const std::uint32_t band = h < 2 ? 0x9D1912 : h < 4 ? 0xC6984E : 0x52A88B;
    for (int k = 0; k < 7; ++k) {
        const float x = 16.0f + kit::SEGMENT_X0 + kit::SEGMENT_PITCH * static_cast<float>(k) + kit::SEGMENT_W / 2.0f;
        const float y = 337.0f + kit::HEALTH_Y + kit::HEALTH_H / 2.0f;
        bool lit = static_cast<float>(k) < h;
        if (k == 0 && h < 0.5f) lit = sim.drones.frame_counter % 30 < 15;
        const float alpha = static_cast<float>(static_cast<int>(255.0f * (lit ? 0.55f : 0.15f)) >> 1) / 128.0f;
        const Rgba beneath = at(*picture, virtual_pixel(x, 337.0f + kit::HEALTH_Y - 2.5f, true));
        const Rgba got = at(*picture, virtual_pixel(x, y, true));
        SCOPED_TRACE(testing::Message() << "segment " << k << " got " << int{got[0]} << "," << int{got[1]} << ","
                                        << int{got[2]});
        EXPECT_LE(distance(got, over(rgb(band), alpha, beneath)), 3);
    }
}

TEST_F(DemoDiscShot, AScenarioSetsTheLevelUpBeforeTheShot) {
    const std::filesystem::path png = dir_.path() / "scenario.png";
    const test::GameRun run = shot({LEVEL, "--scenario", "cutscene-ai-pause"}, png);
    EXPECT_TRUE(test::holds(run.err,
                            "[scenario] cutscene-ai-pause: the player on the gatehouse plate (100.0, 28.0, "
                            "108.0)."))
        << run.err;
    EXPECT_TRUE(test::holds(run.out, "player at [100, 28, 108] after 0 ticks")) << run.out;
}

TEST_F(DemoDiscShot, TheWalkAidWalksThePlayerDownTheRoomsAtTheWalkSpeed) {
    const std::filesystem::path png = dir_.path() / "walk.png", still_png = dir_.path() / "still.png";
    const std::string frames = std::to_string(WALK_TICKS);
    const std::string after = "player at ";
    const test::GameRun half = shot({LEVEL, "--frame", std::to_string(WALK_TICKS / 2)}, png, "GW_FWD=100");
    const test::GameRun walk = shot({LEVEL, "--frame", frames}, png, "GW_FWD=100");
    const test::GameRun still = shot({LEVEL, "--frame", frames}, still_png);
    const std::optional<Vec3> at_half = printed_position(half.out, after), at_end = printed_position(walk.out, after),
                              stood = printed_position(still.out, after);
    ASSERT_TRUE(at_half && at_end && stood) << half.out << walk.out << still.out;
    // Standing, the player keeps the start; walking, it goes down the rooms
    // (+x, its heading) through the first doorway, at the walk speed once
    // the first ticks have brought it up to it. The start camera stays, but
    // the walk has taken the pick-up lying in its view.
    EXPECT_NEAR(stood->x, demo::OPEN_X, 0.05f);
    EXPECT_NEAR(at_end->z, stood->z, 0.05f);
    EXPECT_GT(at_end->x, demo::ROOM_WIDTH + 1);
    EXPECT_NEAR(at_end->x - at_half->x, WALK_STEP * (WALK_TICKS / 2), 0.15f);
    EXPECT_LE(at_end->x - stood->x, WALK_STEP * WALK_TICKS);
    const std::optional<test::DecodedPng> walked = test::read_png(png), stayed = test::read_png(still_png);
    ASSERT_TRUE(walked && stayed);
    EXPECT_GT(pixels_apart(*walked, *stayed), std::size_t{render::SHOT_WIDTH} * render::SHOT_HEIGHT / 1000);
}

TEST_F(DemoDiscShot, AMatchInTheDemoArenaDrawsTheRoomAndABot) {
    // Two humans and one bot; the shot looks at the bot (slot 2) from behind
    // and above, so the body's point is the picture's middle.
    const std::filesystem::path png = dir_.path() / "arena.png";
    const test::GameRun run = shot({ARENA, "--mp-match", "2,1", "--mp-look", "2", "--frame", "60"}, png);
    const std::optional<Vec3> body = printed_position(run.out, "--mp-look: slot 2 body at ");
    ASSERT_TRUE(body) << run.out;
    const std::optional<test::DecodedPng> picture = test::read_png(png);
    ASSERT_TRUE(picture);
    EXPECT_GE(share_not_clear(*picture), 0.6);
    const Pixel middle{render::SHOT_WIDTH / 2, render::SHOT_HEIGHT / 2};
    const Rgba got = at(*picture, middle);
    // Neither the clear colour nor any surface of the room the bot stands in.
    const std::size_t room = body->x < demo::ROOM_WIDTH ? 0 : 1;
    EXPECT_GT(distance(got, CLEAR), APART);
    for (std::size_t s = 0; s < demo::SURFACE_COUNT; ++s) {
        const SurfacePoint any{static_cast<Surface>(s), *body};
        EXPECT_GT(distance(got, lit(room, any)), APART) << "surface " << s;
    }
}

// The pixel of a point of the virtual screen through the right anchor,
// which keeps the 4:3 shape from the picture's right edge.
Pixel right_pixel(float x, float y) {
    const double aspect = double{render::SHOT_WIDTH} / render::SHOT_HEIGHT;
    const double ndc = 1.0 - (512.0 - x) / (192.0 * aspect);
    return {static_cast<std::uint32_t>((ndc + 1) / 2 * render::SHOT_WIDTH),
            static_cast<std::uint32_t>(y / 448.0 * render::SHOT_HEIGHT)};
}

// A match's HUD over the arena: the radar's background (the disc's white
// radar texture at its own size, drawn at the top right of the safe area
// in 127/128 grey at alpha 127/128) and the health bar at the lower left
// (the frame in grey, the fill over it in the colour of the printed health's
// band), each over the world the HUD leaves bare just beside it.
TEST_F(DemoDiscShot, AMatchShowsTheRadarAtTheTopRightAndTheHealthBarAtTheLowerLeft) {
    const std::filesystem::path png = dir_.path() / "match_hud.png";
    const test::GameRun run = shot({ARENA, "--mp", "--frame", "60"}, png);
    const std::string_view printed = "after 60 ticks, health ";
    const std::size_t line = run.out.find(printed);
    ASSERT_NE(line, std::string::npos) << run.out;
    const float health = std::stof(run.out.substr(line + printed.size()));
    const std::optional<test::DecodedPng> picture = test::read_png(png);
    ASSERT_TRUE(picture);
    constexpr float A = 127.0f / 128.0f, GREY = 127.0f / 128.0f;

    const float size = static_cast<float>(demo::ARENA_RADAR_SIZE);
    const float radar_x = 496.0f - size, radar_y = 16.0f;
    const Rgba beside = at(*picture, right_pixel(radar_x - 6.0f, radar_y + size / 2));
    const Rgba radar = at(*picture, right_pixel(radar_x + size / 2, radar_y + size / 2));
    EXPECT_LE(distance(radar, over({0.9921875f, 0.9921875f, 0.9921875f}, 0.9921875f, beside)), 3)
        << int{radar[0]} << "," << int{radar[1]} << "," << int{radar[2]};

    const float f = std::max(health / 100.0f, 0.0f);
    const std::uint32_t band = f >= 0.5f ? 0x52A88B : f >= 0.2f ? 0xC6984E : 0x9D1912;
    const float fill_end = 16.0f + std::min(std::floor(f * 128.0f), 128.0f);
    ASSERT_GT(fill_end, 20.0f) << health;
    const Rgba world = at(*picture, virtual_pixel(20.0f, 410.0f, true));
    const Rgba frame = over({GREY, GREY, GREY}, A, world);
    const Rgba fill = at(*picture, virtual_pixel((16.0f + fill_end) / 2, 424.0f, true));
    EXPECT_LE(distance(fill, over(rgb(band), A, frame)), 3) << int{fill[0]} << "," << int{fill[1]} << "," << int{fill[2]};
}

// --dev-page draws the panel open on its page over the shot, after the HUD:
// a point of the title box (HUD x 190, y 22, clear of its text, drawn for
// 16:9 with the left anchor) is the same shot without the option with the
// box's colour (0, 0, 0.2, 0.85) laid over it as the 2-D pass lays it, the
// sheet's white texel premultiplied by the alpha and raised by the pass's
// display gain, over 1 - alpha of what was there.
TEST_F(DemoDiscShot, ThePanelPageOptionDrawsThePanelBoxOverThePicture) {
    const test::TempDir panel_dir;
    const std::string iso = test::write_demo_disc(panel_dir, test::demo_hud_sheet_disc_parts()).string();
    const auto take = [&](const std::vector<std::string>& extra, const std::filesystem::path& png) {
        std::vector<std::string> all{iso, LEVEL, "--frame", "1"};
        all.insert(all.end(), extra.begin(), extra.end());
        all.insert(all.end(), {"--shot", png.string()});
        const test::GameRun run = test::run_game(test::GAME_PROGRAM, panel_dir, all, test::GPU_RUN);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_FALSE(test::holds(run.out + run.err, "GPU error:")) << run.err;
        return test::read_png(png);
    };
    const std::optional<test::DecodedPng> plain = take({}, panel_dir.path() / "plain.png");
    const std::optional<test::DecodedPng> paged = take({"--dev-page", "Weapons"}, panel_dir.path() / "paged.png");
    ASSERT_TRUE(plain && paged);

    constexpr double ASPECT = 1.7777778, GAIN = 145.0 / 128.0, ALPHA = 0.85;
    constexpr std::array<double, 3> BOX{0.0, 0.0, 0.2};
    const auto px = static_cast<std::uint32_t>(190.0 / (192.0 * ASPECT) / 2.0 * render::SHOT_WIDTH);
    const auto py = static_cast<std::uint32_t>(22.0 / 448.0 * render::SHOT_HEIGHT);
    const Rgba under = at(*plain, {px, py}), got = at(*paged, {px, py});
    SCOPED_TRACE(testing::Message() << "pixel " << px << "," << py);
    EXPECT_GT(distance(got, under), APART);
    for (std::size_t c = 0; c < 3; ++c) {
        const double want = std::min(BOX[c] * ALPHA * GAIN * 255.0 + under[c] * (1.0 - ALPHA), 255.0);
        EXPECT_NEAR(got[c], want, 3.0) << "channel " << c;
    }
    // Right of the panel the picture is the plain shot's.
    const auto right = static_cast<std::uint32_t>(300.0 / (192.0 * ASPECT) / 2.0 * render::SHOT_WIDTH);
    EXPECT_LE(distance(at(*paged, {right, py}), at(*plain, {right, py})), 1);
}

}  // namespace
}  // namespace gw::app::demo_disc_shot
