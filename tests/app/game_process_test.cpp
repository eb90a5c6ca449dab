// The real program's game face on the demo disc, one process per case, with
// no display and a configuration and temporary folder of its own.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/game_main.hpp"
#include "app/loader.hpp"
#include "render/offscreen_shot.hpp"
#include "support/app/demo_disc.hpp"
#include "support/render/png_reader.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace {

// Starts the built program through a shell command, captures its exit status and both output
// streams, and checks them against the text and pictures expected. Each test makes a temporary
// directory and writes a demo disc into it; run_game then keeps the configuration, temporary files
// and captured output in that same directory. The runs of one test therefore share files, and a
// picture left by an earlier run has to be removed before its presence can mean anything. Picture
// tests read the PNG back through written_png and compare decoded pixels, in one case with a shot
// drawn inside the test process.
struct GameRun {
    // Starts at a value that none of the tests accept as an exit status.
    int status = -1;
    std::string out, err;
};

// The env argument goes into the command line unquoted, so it can carry NAME=value assignments for
// the child. Paths and program arguments are quoted one by one.
GameRun run_game(const test::TempDir& dir, const std::vector<std::string>& args, const std::string& env = "") {
    std::filesystem::create_directories(dir.path() / "tmp");
    // The display variables and GW_ISO are removed from the child's environment, so the result
    // does not depend on the desktop or disc of the machine running the tests.
    std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u GW_ISO GW_CONFIG_DIR=" + test::quoted(dir.path() / "cfg") +
                       " TMPDIR=" + test::quoted(dir.path() / "tmp") + " " + env + " " + test::quoted(GW_PROGRAM) +
                       " --game";
    for (const std::string& a : args) line += " " + test::quoted(a);
    // The redirection truncates both files, so a second run in the same directory replaces the
    // earlier text instead of adding to it.
    line += " >" + test::quoted(dir.path() / "out.txt") + " 2>" + test::quoted(dir.path() / "err.txt");
    GameRun run;
    (void)test::run_command(line, &run.status);
    const std::vector<std::uint8_t> out = test::read_bytes(dir.path() / "out.txt");
    const std::vector<std::uint8_t> err = test::read_bytes(dir.path() / "err.txt");
    run.out.assign(out.begin(), out.end());
    run.err.assign(err.begin(), err.end());
    return run;
}

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

TEST(GameProcess, PlaysTheDemoLevelDirectlyAndEndsCleanly) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const GameRun run = run_game(dir, {iso, "07000001"});
    // No display here: the start-up ends where the game window would open.
    EXPECT_EQ(run.status, 1) << run.err;
    // The leading newline pins the message to the start of a line.
    EXPECT_TRUE(holds(run.err, "\ncreate window: ")) << run.err;
    EXPECT_TRUE(holds(run.err, "07000001.bin (+ 07F00001.bin)")) << run.err;
    EXPECT_TRUE(holds(run.err, "loadout: level 07000001 switch request")) << run.err;
    EXPECT_TRUE(holds(run.err, "audio: no output device; running silent\n")) << run.err;
    // The failure cases below end with a line carrying this prefix; a missing window must not be
    // reported that way.
    EXPECT_FALSE(holds(run.err, "GlasswingPort:")) << run.err;
    EXPECT_FALSE(holds(run.out, "[front end]")) << run.out;
}

// The Vulkan driver is unloaded before the leak check runs, so the
// allocations it keeps for the life of the process show up as an unknown
// module that no suppression can name.
const std::string GPU_RUN = "LSAN_OPTIONS=detect_leaks=0";

// A missing file gives nullopt, so the caller's ASSERT_TRUE stops the test before the picture is
// dereferenced.
std::optional<test::DecodedPng> written_png(const std::filesystem::path& path) {
    if (!std::filesystem::exists(path)) return std::nullopt;
    return test::decode_png(test::read_bytes(path));
}

TEST(GameProcess, AShotRunsTheWholeTicksOfItsFrameHeadlessAndWritesThePicture) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::filesystem::path png = dir.path() / "out.png";
    struct Row {
        std::vector<std::string> frame;
        std::string ticks;
    };
    // The frame number is cut to whole ticks, so 2.9 runs 2. A missing frame and a negative one
    // both run 0.
    const std::vector<Row> rows = {{{"--frame", "2.9"}, " after 2 ticks, health "},
                                   {{}, " after 0 ticks, health "},
                                   {{"--frame", "-4"}, " after 0 ticks, health "}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        // Without this, the picture from the previous row would satisfy the check even if this run
        // wrote nothing.
        std::filesystem::remove(png);
        std::vector<std::string> args = {iso, "07000001", "--shot", png.string()};
        args.insert(args.end(), row.frame.begin(), row.frame.end());
        const GameRun run = run_game(dir, args, GPU_RUN);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(holds(run.out, "player at [")) << run.out;
        EXPECT_TRUE(holds(run.out, row.ticks)) << run.out;
        EXPECT_TRUE(holds(run.out, "AI: a drone in state ")) << run.out;
        const std::optional<test::DecodedPng> picture = written_png(png);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->width, 1280u);
        EXPECT_EQ(picture->height, 720u);
        // Headless: the window loop, the tables after it and the sound never start.
        EXPECT_FALSE(holds(run.err, "audio:")) << run.err;
    }
}

TEST(GameProcess, AShotCameraMovesThePictureAndTheBranchesWithoutOwnersWriteNothing) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::filesystem::path png = dir.path() / "out.png";
    GameRun run = run_game(dir, {iso, "07000001", "--shot", png.string()}, GPU_RUN);
    ASSERT_EQ(run.status, 0) << run.err;
    // Decoded into memory now, because the next run writes to the same path.
    const std::optional<test::DecodedPng> start = written_png(png);
    ASSERT_TRUE(start);
    run = run_game(dir, {iso, "07000001", "--shot", png.string(), "--shot-cam", "0,40,0,0,-1.5"}, GPU_RUN);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<test::DecodedPng> moved = written_png(png);
    ASSERT_TRUE(moved);
    // The level and frame are the same in both runs, so the camera argument is what has to change
    // the pixels.
    EXPECT_NE(start->rgba, moved->rgba);

    struct Row {
        std::vector<std::string> extra;
        std::string line;
    };
    // Each row adds one argument pair to an otherwise working shot command, so the refusal comes
    // from that pair. The last gives two camera numbers where five are needed.
    const std::vector<Row> rows = {
        {{"--mp-drive", "script.txt"}, "GlasswingPort: the multiplayer test harness is not built yet\n"},
        {{"--dev-page", "net"}, "GlasswingPort: --dev-page: unknown page net\n"},
        {{"--shot-cam", "1,2"}, "GlasswingPort: --shot-cam needs x,y,z,yaw,pitch\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        // The two shots above left a picture here, which would make the final check fail.
        std::filesystem::remove(png);
        std::vector<std::string> args = {iso, "07000001", "--shot", png.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        run = run_game(dir, args, GPU_RUN);
        EXPECT_EQ(run.status, 1);
        // Matching the end of the stream also shows that nothing is printed after the message.
        EXPECT_TRUE(run.err.ends_with(row.line)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
}

TEST(GameProcess, TheShotFileHoldsThePixelsOfTheSameShotDrawnInProcess) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::filesystem::path png = dir.path() / "out.png";
    const GameRun run =
        run_game(dir, {iso, "07000001", "--shot", png.string(), "--shot-cam", "1,2,-3,0.5,-0.2"}, GPU_RUN);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<test::DecodedPng> written = written_png(png);
    ASSERT_TRUE(written);

    // The same disc and level are loaded in this process, so the command-line path and the direct
    // drawing call start from equal data.
    std::expected<LoadedLevel, Error> level = load_level_default(iso, "07000001.bin", false);
    ASSERT_TRUE(level) << level.error().message();
    render::ShotRequest request;
    // The five numbers repeat those given to --shot-cam. That argument has no field of view, so it
    // is taken from the level's start camera.
    request.camera = {1.0f, 2.0f, -3.0f, 0.5f, -0.2f, start_camera(*level, std::nullopt).fov};
    render::CameraAxes axes{};
    const std::expected<render::ShotPicture, gpu::Error> drawn = render::render_offscreen_pixels(level->scene, request, axes);
    ASSERT_TRUE(drawn) << drawn.error().message;
    // The comparison is exact, byte for byte, so any rounding of the camera numbers or loss in the
    // PNG round trip that alters a pixel fails.
    EXPECT_EQ(written->rgba, drawn->rgba);
}

TEST(GameProcess, FailuresEndWithTheirTextAndExitCodeOne) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    struct Row {
        std::vector<std::string> args;
        std::string line;
    };
    // The first row names a level absent from the disc, while the others use a level that exists,
    // so their failure comes from the option.
    const std::vector<Row> rows = {
        {{iso, "07000009"}, "GlasswingPort: no 07000009.bin in FILES.BIN\n"},
        {{iso, "07000001", "--record", "x"}, "GlasswingPort: --record: not built yet\n"},
        {{iso, "07000001", "--replay", "x"}, "GlasswingPort: --replay: not built yet\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const GameRun run = run_game(dir, row.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.ends_with(row.line)) << run.err;
    }
}

TEST(GameProcess, TheFrontEndTakesItsLabelsFromTheDiscsTextTableWhenItHasOne) {
    test::TempDir dir;
    const std::string title = "[front end] title screen (P_START 0x40000009)";
    struct Row {
        const char* name;
        std::vector<std::uint8_t> texts;
        std::string line;  // empty: no line about the table
    };
    // Three bytes stand for a table too short to have a header. It is reported differently from an
    // absent table, but both fall back to label ids.
    const std::vector<Row> rows = {
        {"a text table", test::demo_disc_parts().texts, ""},
        {"none", {}, "no USATxt.dat in FILES.BIN — menu labels show their label ids\n"},
        {"one that does not read", {1, 2, 3}, "USATxt.dat: text table: no header — menu labels show their label ids\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only the text table differs from the standard demo disc, so a changed outcome comes from
        // the table.
        test::DemoDiscParts parts = test::demo_disc_parts();
        parts.texts = row.texts;
        // No level argument is passed, which is what brings up the title screen and level 07000048
        // instead of 07000001.
        const GameRun run = run_game(dir, {test::write_demo_disc(dir, parts).string()});
        // No display here: the start-up ends where the game window would open.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(holds(run.err, "\ncreate window: ")) << run.err;
        EXPECT_TRUE(holds(run.err, "loadout: level 07000048")) << run.err;
        EXPECT_TRUE(holds(run.out, title)) << run.out;
        // With a readable table the file must not be mentioned on standard output at all, a
        // stricter check than the absence of the two known messages.
        if (row.line.empty()) {
            EXPECT_FALSE(holds(run.out, "USATxt.dat")) << run.out;
        } else {
            EXPECT_TRUE(holds(run.out, row.line)) << run.out;
        }
    }
}

}  // namespace
}  // namespace gw::app
