// The user's screenshots: names and numbers in a private settings folder, the
// note's line, the window path that only sets the spot request, and the
// off-screen path's failure without a scene.
#include "app/draw/screenshots.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/entry/command_line.hpp"
#include "platform/vulkan/vulkan_gpu.hpp"
#include "support/render/png_reader.hpp"
#include "support/scene/regression_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace screenshots_test {

std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ScreenshotNames, PadTheNumberToThreeDigitsAndTheLevelToEightHexDigits) {
    const struct {
        std::uint32_t number, level;
        const char* name;
    } cases[] = {
        {1, 0x07000048, "001-07000048.png"},
        {0, 0, "000-00000000.png"},
        {999, 0x0700000A, "999-0700000a.png"},
        {1000, 0x07000001, "1000-07000001.png"},
        {9999, 0xFFFFFFFF, "9999-ffffffff.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screenshot_name(c.number, c.level), c.name);
}

TEST(ScreenshotNames, TakeTheFirstFreeNumberOfTheLevel) {
    test::TempDir dir;
    EXPECT_EQ(next_screenshot_number(dir.path(), 0x07000048), 1u);
    dir.write_text("001-07000048.png", "x");
    dir.write_text("003-07000048.png", "x");
    dir.write_text("002-07000048.txt", "a note alone does not take its number");
    EXPECT_EQ(next_screenshot_number(dir.path(), 0x07000048), 2u);
    // Another level's pictures number on their own.
    EXPECT_EQ(next_screenshot_number(dir.path(), 0x07000001), 1u);
}

TEST(ScreenshotNames, GiveZeroWhenEveryNumberIsTaken) {
    test::TempDir dir;
    for (std::uint32_t n = 1; n <= 9999; ++n)
        std::ofstream(dir.path() / screenshot_name(n, 5));
    EXPECT_EQ(next_screenshot_number(dir.path(), 5), 0u);
}

TEST(ScreenshotNote, ClampsTheClockToWholeTicksOf32Bits) {
    const struct {
        double clock;
        std::uint32_t frame;
    } cases[] = {{-5.0, 0},           {0.0, 0},           {3600.75, 3600},           {4294967295.0, 4294967295u},
                 {1e12, 4294967295u}, {std::nan(""), 0}, {4294967294.5, 4294967294u}};
    for (const auto& c : cases)
        EXPECT_EQ(screenshot_frame(c.clock), c.frame) << c.clock;
}

TEST(ScreenshotNote, NamesTheCameraWithoutASimulation) {
    App app;
    app.level_id = 0x07000048;  // no simulation: the level part is zero
    app.camera.position = {1.5f, -2.25f, 30.0f};
    app.clocks.sim_clock = 3600.9;
    EXPECT_EQ(screenshot_note_line(app), "00000000 camera 1.50,-2.25,30.00 frame 3600");
    app.camera.position = {-0.004f, 12345.678f, 0.006f};
    app.clocks.sim_clock = -1;
    EXPECT_EQ(screenshot_note_line(app), "00000000 camera -0.00,12345.68,0.01 frame 0");
}

TEST(ScreenshotNote, PastedOntoTheCommandLinePutsThePlayerWhereHeStood) {
    App app;
    app.scene.emplace();
    app.scene->scene = test::build_regression(test::mission_level());
    ASSERT_TRUE(app.scene->scene.sim && app.scene->scene.sim->local_slot.body);
    world::Body& body = app.scene->scene.sim->local_slot.body.value();
    body.position = {-12.345f, 0.5f, 7.0f};
    body.heading = -2.5f;
    body.pitch = 0.3f;  // a share of the quarter turn
    app.level_id = 0x07000048;
    app.clocks.sim_clock = 42;
    const std::string note = screenshot_note_line(app);

    // The note as the user pastes it after the program and its disc image.
    std::vector<std::string> process_args = {"glasswingport", "--game", "disc.iso"};
    std::istringstream words(note);
    for (std::string word; words >> word;) process_args.push_back(word);
    const GameArgs args(process_args);
    const std::expected<GameOptions, Error> options = read_game_options(args);
    ASSERT_TRUE(options) << options.error().message() << "\n" << note;
    const auto place = resolve_positional(args, std::nullopt, [](const std::string&) { return false; });
    ASSERT_TRUE(place) << place.error().message();
    EXPECT_EQ(place->image, "disc.iso");
    EXPECT_EQ(place->level, "07000048");
    ASSERT_TRUE(options->player_at) << note;
    const PlayerAtValue& at = *options->player_at;
    EXPECT_NEAR(at.x, body.position.x, 0.0051f);
    EXPECT_NEAR(at.y, body.position.y, 0.0051f);
    EXPECT_NEAR(at.z, body.position.z, 0.0051f);
    ASSERT_TRUE(at.yaw && at.pitch) << note;
    EXPECT_NEAR(*at.yaw, body.heading, 0.00051f);
    EXPECT_NEAR(*at.pitch, view_pitch_of_body(body.pitch), 0.00051f);  // in radians, as the view's
    EXPECT_NEAR(body_pitch_of_view(*at.pitch), body.pitch, 0.0004f);   // and the body's look again
}

struct SaveScreenshot : testing::Test {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().c_str()};
    test::ScopedVariable rerender{"GW_SHOT_RERENDER", nullptr};
    std::filesystem::path shots = dir.path() / "gw-shots";
};

TEST_F(SaveScreenshot, WithAWindowSetsTheSpotRequestAndWritesTheNoteFirst) {
    App app;
    app.gpu.emplace();
    app.camera.position = {1, 2, 3};
    const std::string line = "00000000 camera 1.00,2.00,3.00 frame 0";
    const auto first = shots / "001-00000000.png";
    EXPECT_EQ(save_screenshot(app), "saved " + first.string() + " (" + line + ")");
    EXPECT_EQ(app.spot_request, first);
    EXPECT_EQ(read_text(shots / "001-00000000.txt"), line + "\n");

    // Before the frame has taken the picture, a second request keeps the
    // pending one and its note, and is drawn at once under the next number
    // (here it fails: there is no scene).
    app.camera.position = {4, 5, 6};
    const std::string second_line = "00000000 camera 4.00,5.00,6.00 frame 0";
    EXPECT_EQ(save_screenshot(app), "screenshot failed: no scene to draw (" + second_line + ")");
    EXPECT_EQ(app.spot_request, first);
    EXPECT_EQ(read_text(shots / "001-00000000.txt"), line + "\n");
    EXPECT_EQ(read_text(shots / "002-00000000.txt"), second_line + "\n");

    // Once the frame wrote it, the next shot numbers on.
    app.spot_request.reset();
    std::ofstream(first) << "png";
    EXPECT_EQ(save_screenshot(app), "saved " + (shots / "002-00000000.png").string() + " (" + second_line + ")");
    EXPECT_EQ(app.spot_request, shots / "002-00000000.png");
}

TEST_F(SaveScreenshot, DrawsOffScreenWithoutAWindowOrWhenAskedAndSaysWhyItFailed) {
    for (const bool with_window : {false, true}) {
        App app;
        std::optional<test::ScopedVariable> ask;
        if (with_window) {
            app.gpu.emplace();
            ask.emplace("GW_SHOT_RERENDER", "");
        }
        const std::string line = "00000000 camera 0.00,0.00,0.00 frame 0";
        EXPECT_EQ(save_screenshot(app), "screenshot failed: no scene to draw (" + line + ")");
        EXPECT_FALSE(app.spot_request);
        // The note stays beside the picture that never came.
        EXPECT_EQ(read_text(shots / "001-00000000.txt"), line + "\n");
        EXPECT_FALSE(std::filesystem::exists(shots / "001-00000000.png"));
    }
}

TEST_F(SaveScreenshot, SaysWhenTheFolderCannotBeMade) {
    dir.write_text("blocked", "a file where the folder should go");
    const test::ScopedVariable blocked("GW_CONFIG_DIR", (dir.path() / "blocked").c_str());
    App app;
    app.gpu.emplace();
    const std::string message = save_screenshot(app);
    EXPECT_TRUE(message.starts_with("screenshot: ")) << message;
    EXPECT_FALSE(app.spot_request);
}

// The level with its simulation, drawn again off screen: the numbered file
// of the level is the shot's 1280 × 720 picture and the note places the player.
TEST_F(SaveScreenshot, DrawsARunningLevelAgainAndPlacesThePlayerInTheNote) {
    const char* driver = std::getenv("VK_DRIVER_FILES");
    if (!driver || !std::filesystem::exists(driver))
        GTEST_SKIP() << "no lavapipe ICD (CTest sets VK_DRIVER_FILES to it)";
    // An instance never released keeps the driver's libraries loaded, so that
    // the leak check after the static destructors still knows whose
    // allocations it finds.
    using KeptInstance = decltype(platform::gpu::create_vulkan_instance({}));
    static KeptInstance* volatile kept_instance = new KeptInstance(platform::gpu::create_vulkan_instance({}));
    (void)kept_instance;
    App app;
    app.scene.emplace();
    app.scene->scene = test::build_regression(test::mission_level());
    ASSERT_TRUE(app.scene->scene.sim && app.scene->scene.sim->local_slot.body);
    world::Body& body = *app.scene->scene.sim->local_slot.body;
    body.position = {1.5f, -2.25f, 30.0f};
    body.heading = 1.5707964f;
    body.pitch = -0.1f / 1.5707964f;  // a share of the quarter turn
    app.level_id = 0x07000048;
    app.clocks.sim_clock = 3600.5;
    app.camera = {{0, 1.7f, -2}, 0, 0, 1.0f};
    const std::string line = "07000048 --player-at 1.50,-2.25,30.00,1.571,-0.100 frame 3600";
    const auto path = shots / "001-07000048.png";
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_screenshot(app), "saved " + path.string() + " (" + line + ")");
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("wrote " + path.string() + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("GPU error"), std::string::npos) << out;
    EXPECT_EQ(read_text(shots / "001-07000048.txt"), line + "\n");
    const auto png = test::decode_png(test::read_bytes(path));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 1280u);
    EXPECT_EQ(png->height, 720u);
    EXPECT_EQ(next_screenshot_number(shots, 0x07000048), 2u);
}

}  // namespace screenshots_test
}  // namespace gw::app
