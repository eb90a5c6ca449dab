// The real program's game face on the demo disc, one process per case, with
// no display and a configuration and temporary folder of its own.
#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/draw/shot_hud.hpp"
#include "app/entry/game_main.hpp"
#include "app/load/loader.hpp"
#include "formats/movie/mpeg2.hpp"
#include "render/offscreen_shot.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/game_run.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/level/archive_builder.hpp"
#include "support/model/texture_builder.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/render/png_reader.hpp"
#include "support/temp_dir.hpp"
#include "ui/loading_overlay.hpp"

namespace gw::app {
namespace game_process_test {

using test::GameRun;
using test::GPU_RUN;
using test::holds;

// Binds the built game program, so the tests pass only their folder, arguments and environment.
// env is one text of NAME=value words parted by spaces. Left empty, the run gets no GPU_RUN, so
// the tests that take a level shot have to pass it themselves.
GameRun run_game(const test::TempDir& dir, const std::vector<std::string>& args, const std::string& env = "") {
    return test::run_game(test::GAME_PROGRAM, dir, args, env);
}

TEST(GameProcess, PlaysTheDemoLevelDirectlyAndEndsCleanly) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const GameRun run = run_game(dir, {iso, "07000001"});
    // No display here: the start-up ends where the game window would open.
    EXPECT_EQ(run.status, 1) << run.err;
    // The leading newline pins the message to the start of a line, so the same words further along
    // another line do not count.
    EXPECT_TRUE(holds(run.err, "\ncreate window: ")) << run.err;
    EXPECT_TRUE(holds(run.err, "07000001.bin (+ 07F00001.bin)")) << run.err;
    EXPECT_TRUE(holds(run.err, "loadout: level 07000001 switch request")) << run.err;
    EXPECT_TRUE(holds(run.err, "audio: no output device; running silent\n")) << run.err;
    // The scene answers what its characters start with.
    EXPECT_TRUE(holds(run.out + run.err, "animation: game start animations (scripts ")) << run.out << run.err;
    // The refused command lines in the other tests end with an error that opens with this prefix.
    // Its absence tells the expected stop at the window apart from a rejected argument or a level
    // that failed to load.
    EXPECT_FALSE(holds(run.err, "GlasswingPort:")) << run.err;
    // A level named on the command line goes straight into play. Only a run without one prints the
    // front end's title line, as the text table test checks.
    EXPECT_FALSE(holds(run.out, "[front end]")) << run.out;
}

TEST(GameProcess, TheMultiplayerOptionsStartAMatchInTheArena) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir, test::demo_arena_disc_parts()).string();
    struct Row {
        std::vector<std::string> options;
        std::string bots;
    };
    // The first row leaves the count open, since --mp gives no numbers. The second closes it with
    // a newline, so a count of 10 or 12 would not pass for 1.
    const std::vector<Row> rows = {{{"--mp"}, "mp: bots created: "}, {{"--mp-match", "2,1,7,9"}, "mp: bots created: 1\n"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.options[0]);
        std::vector<std::string> args = {iso, test::demo::ARENA};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const GameRun run = run_game(dir, args);
        // The two streams are joined because these lines may come on either one. The exit status
        // is left unchecked here.
        const std::string all = run.out + run.err;
        EXPECT_TRUE(holds(all, "[mp-settings] level 0x7000021 ")) << all;
        EXPECT_TRUE(holds(all, row.bots)) << all;
        // The match state is made: the arena's spawn points and the player's.
        EXPECT_TRUE(holds(all, "mp: arena 07000021 — ")) << all;
    }
}

std::optional<test::DecodedPng> written_png(const std::filesystem::path& path) { return test::read_png(path); }

TEST(GameProcess, AShotRunsTheWholeTicksOfItsFrameHeadlessAndWritesThePicture) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::filesystem::path png = dir.path() / "out.png";
    struct Row {
        std::vector<std::string> frame;
        std::string ticks;
    };
    // The ticks are the whole part of the frame, held at zero from below: 2.9 gives 2 and not 3,
    // no option gives 0, and -4 gives 0. The space before the number in the expected text keeps 12
    // from matching 2.
    const std::vector<Row> rows = {{{"--frame", "2.9"}, " after 2 ticks, health "},
                                   {{}, " after 0 ticks, health "},
                                   {{"--frame", "-4"}, " after 0 ticks, health "}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ticks);
        // Without this, a run that wrote nothing would be judged by the picture of the row before.
        // Removing a file that is not there is no error, so the first pass needs no special case.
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

// Takes two good shots first, from the start camera and from a given one, then runs bad options
// against the same output path. The path already holds a picture by then, so the loop has to clear
// it before it can show that a refused run wrote none.
TEST(GameProcess, AShotCameraMovesThePictureAndTheBranchesWithoutOwnersWriteNothing) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::filesystem::path png = dir.path() / "out.png";
    GameRun run = run_game(dir, {iso, "07000001", "--shot", png.string()}, GPU_RUN);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<test::DecodedPng> start = written_png(png);
    ASSERT_TRUE(start);
    // The five numbers are x, y, z, yaw and pitch, in the order the option's own error text gives:
    // a point at y 40 with a pitch of -1.5.
    run = run_game(dir, {iso, "07000001", "--shot", png.string(), "--shot-cam", "0,40,0,0,-1.5"}, GPU_RUN);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<test::DecodedPng> moved = written_png(png);
    ASSERT_TRUE(moved);
    EXPECT_NE(start->rgba, moved->rgba);

    struct Row {
        std::vector<std::string> extra;
        std::string line;
    };
    // Each row breaks one option in its own way: a drive script given as a bare name instead of a
    // range, a page name outside the list, and two camera numbers where five are needed.
    const std::vector<Row> rows = {
        {{"--mp-drive", "script.txt"}, "GlasswingPort: --mp-drive: a segment needs a-b\n"},
        {{"--dev-page", "net"},
         "GlasswingPort: --dev-page: unknown page net (one of: menu, weapons, gadgets, grenades, ammo, npcs, "
         "teleport, level, toggles, screenshot)\n"},
        {{"--shot-cam", "1,2"}, "GlasswingPort: --shot-cam needs x,y,z,yaw,pitch\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        std::filesystem::remove(png);
        std::vector<std::string> args = {iso, "07000001", "--shot", png.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        run = run_game(dir, args, GPU_RUN);
        EXPECT_EQ(run.status, 1);
        // The match is on the end of the error output, so the refusal must be the last thing said;
        // a run that went on and printed more would fail here.
        EXPECT_TRUE(run.err.ends_with(row.line)) << run.err;
        EXPECT_FALSE(std::filesystem::exists(png));
    }
    // A page that is there lets the shot go on.
    run = run_game(dir, {iso, "07000001", "--shot", png.string(), "--dev-page", "TOGGLES"}, GPU_RUN);
    // The page list is printed in small letters, yet TOGGLES is accepted, so this run also pins
    // that the name is matched without regard to case.
    EXPECT_EQ(run.status, 0) << run.err;
    // The last refused row left no file at this path, so a picture here can only come from this
    // run.
    EXPECT_TRUE(written_png(png));
    // A front-end page nobody knows is said, and the level's own shot is taken.
    std::filesystem::remove(png);
    // Unlike --dev-page, an unknown --page is only a notice: the exit code stays 0 and the picture
    // is written. The text is therefore looked for anywhere in the errors and not just at their
    // end.
    run = run_game(dir, {iso, "07000001", "--shot", png.string(), "--page", "lobby"}, GPU_RUN);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(holds(run.err, "unknown --page 'lobby' (start|main|codename|difficulty|missions|dossier|pause|results|"
                               "complete)\n"))
        << run.err;
    EXPECT_TRUE(written_png(png));
}

// Draws one view twice, through the program's options and PNG file and through direct calls, and
// compares the pixels. A change to how the game sets up its shot camera or HUD must be repeated in
// the request built here.
TEST(GameProcess, TheShotFileHoldsThePixelsOfTheSameShotDrawnInProcess) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::filesystem::path png = dir.path() / "out.png";
    const GameRun run =
        run_game(dir, {iso, "07000001", "--shot", png.string(), "--shot-cam", "1,2,-3,0.5,-0.2"}, GPU_RUN);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::optional<test::DecodedPng> written = written_png(png);
    ASSERT_TRUE(written);

    std::expected<LoadedLevel, Error> level = load_level_default(iso, "07000001.bin", false);
    ASSERT_TRUE(level) << level.error().message();
    render::ShotRequest request;
    // The first five values repeat the --shot-cam text above and must change with it. The option
    // carries no field of view, so that comes from the level's start camera.
    request.camera = {1.0f, 2.0f, -3.0f, 0.5f, -0.2f, start_camera(*level, std::nullopt).fov};
    // The HUD is part of the written picture, so it has to be in the request too. The text table
    // is handed over as a pointer into `level`, or null when the level has none.
    request.hud = shot_hud(0x07000001, std::nullopt, level->text_table ? &*level->text_table : nullptr);
    render::CameraAxes axes{};
    const std::expected<render::ShotPicture, gpu::Error> drawn = render::render_offscreen_pixels(level->scene, request, axes);
    ASSERT_TRUE(drawn) << drawn.error().message;
    // The comparison is exact, with no tolerance, so a single channel off by one in one pixel
    // fails it. It also covers the PNG file's way out and back.
    EXPECT_EQ(written->rgba, drawn->rgba);
}

TEST(GameProcess, FailuresEndWithTheirTextAndExitCodeOne) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    struct Row {
        std::vector<std::string> args;
        std::string line;
    };
    // The first row names a level the disc does not hold. The second names a good level, so the
    // missing replay file is the one thing left to fail; its last words are the system's own text
    // for a missing file.
    const std::vector<Row> rows = {
        {{iso, "07000009"}, "GlasswingPort: no 07000009.bin in FILES.BIN\n"},
        {{iso, "07000001", "--replay", "x"}, "GlasswingPort: read replay x: No such file or directory\n"},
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
    const std::vector<Row> rows = {
        {"a text table", test::demo_disc_parts().texts, ""},
        {"none", {}, "no USATxt.dat in FILES.BIN — menu labels show their label ids\n"},
        {"one that does not read", {1, 2, 3}, "USATxt.dat: text table: no header — menu labels show their label ids\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The parts are made anew for each row, so the text table is the only thing that differs
        // between the discs.
        test::DemoDiscParts parts = test::demo_disc_parts();
        parts.texts = row.texts;
        // No level is named, which is what brings up the front end. It still loads a level behind
        // the title, 07000048, as the loadout line below shows.
        const GameRun run = run_game(dir, {test::write_demo_disc(dir, parts).string()});
        // No display here: the start-up ends where the game window would open.
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_TRUE(holds(run.err, "\ncreate window: ")) << run.err;
        EXPECT_TRUE(holds(run.err, "loadout: level 07000048")) << run.err;
        EXPECT_TRUE(holds(run.out, title)) << run.out;
        if (row.line.empty()) {
            // Both complaints name the file, so its name being absent from the output rules out
            // either of them. Neither a missing nor an unreadable table stops the start-up; the
            // labels just fall back to their ids.
            EXPECT_FALSE(holds(run.out, "USATxt.dat")) << run.out;
        } else {
            EXPECT_TRUE(holds(run.out, row.line)) << run.out;
        }
    }
}

TEST(GameProcess, TheShotsAidsPrintTheirLinesAndAMissingBodyWritesNothing) {
    test::TempDir dir;
    const std::string iso = test::write_demo_disc(dir).string();
    const std::filesystem::path png = dir.path() / "out.png";
    struct Row {
        std::vector<std::string> extra;
        std::string env;
        std::string line;  // in the output, or the error's end when `status` is 1
        // Rows that leave the status out expect success, so only the two refused ones spell out a
        // 1.
        int status = 0;
    };
    // A bad value is not fatal for most of these aids: pickup 7, HUD key zz, give id 0x200 and the
    // keypad text without a lock number are each reported and the shot is still written. Lists go
    // on past a bad entry or report it after the good ones, so "health,zz" prints the health
    // first. Only --mp-look and --pull end the run.
    const std::vector<Row> rows = {
        // Held, the guard never leaves its first state; free, it stands watch
        // and within three ticks has gone onto its patrol loop (state 7).
        {{"--frame", "3", "--hold-npcs"}, "", "AI: a drone in state 0, "},
        {{"--frame", "3"}, "", "AI: a drone in state 7, "},
        {{}, "GW_SHOT_AT_PICKUP=0", "GW_SHOT_AT_PICKUP 0: drawn at [13, 0.5, 0], weapon 2, hidden 0 gone 0\n"},
        {{}, "GW_SHOT_AT_PICKUP=7", "GW_SHOT_AT_PICKUP: no such pickup\n"},
        {{"--frame", "1"}, "GW_INTERP_SHOT=4", "GW_INTERP_SHOT 4: 0 holes, evicted 0 -> 0, "},
        {{}, "GW_HUD_PROBE=health,zz", "[hud] health 100\nGW_HUD_PROBE: unknown key zz\n"},
        {{"--give", "2,0x200"}, "", "--give: 0x02 already owned — drawing it\n--give: bad id 0x200\n"},
        {{"--keypad", "x:12"}, "", "--keypad: the lock number\n"},
        {{"--mp-look", "0"}, "", "GlasswingPort: --mp-look: that slot has no drawn body\n", 1},
        {{"--pull"}, "", "GlasswingPort: --pull needs ticks\n", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        std::filesystem::remove(png);
        std::vector<std::string> args = {iso, "07000001", "--shot", png.string()};
        args.insert(args.end(), row.extra.begin(), row.extra.end());
        // GPU_RUN and the row's own variable go into one text, so the space between them is
        // needed. For rows without a variable it only trails.
        const GameRun run = run_game(dir, args, GPU_RUN + " " + row.env);
        EXPECT_EQ(run.status, row.status) << run.err;
        if (row.status == 0) {
            EXPECT_TRUE(holds(run.out, row.line)) << run.out;
        } else {
            EXPECT_TRUE(run.err.ends_with(row.line)) << run.err;
        }
        // Checks both directions at once: a successful run must leave a picture, and a refused one
        // must leave none.
        EXPECT_EQ(std::filesystem::exists(png), row.status == 0);
    }
}

// A loading-picture archive holding one 4 x 4 picture under `id`.
std::vector<std::uint8_t> loading_archive(std::uint32_t id) {
    test::TextureSpec t;
    t.id = id;
    t.width = 4;
    t.height = 4;
    // All 16 pixels use index 1, so the picture is one flat colour. The palette entries differ
    // only in their blue, 0 to 15, so the result is a strong red whichever entry is read.
    t.indices.assign(16, 1);
    for (unsigned i = 0; i < 16; ++i) t.stored_palette.push_back({250, 20, static_cast<std::uint8_t>(i), 0x40});
    test::MapChainBuilder chain;
    test::add_textures(chain, {t});
    test::BinArchiveBuilder archive;
    archive.add("pics", 0, chain.end().build().bytes);
    return archive.build().bytes;
}

TEST(GameProcess, TheLoadingShotDrawsTheLevelsPictureWhenTheDiscHasIt) {
    test::TempDir dir;
    const std::filesystem::path png = dir.path() / "out.png";
    const std::string plain_iso = test::write_demo_disc(dir).string();
    // The plain shot, taken without --loading, is the baseline the rows compare their middle pixel
    // with.
    ASSERT_EQ(run_game(dir, {plain_iso, "07000001", "--shot", png.string()}, GPU_RUN).status, 0);
    const std::optional<test::DecodedPng> plain = written_png(png);
    ASSERT_TRUE(plain);
    struct Row {
        const char* name;
        std::optional<std::uint32_t> picture;  // none: no archive
        bool drawn;
    };
    // Having the archive is not enough: the second row has a picture in it under another id, and
    // the level must not borrow it.
    const std::vector<Row> rows = {
        {"the level's picture", 0x030000D2, true},
        {"another level's picture", 0x030000D0, false},
        {"no archive", std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::DemoDiscParts parts = test::demo_disc_parts();
        if (row.picture) parts.extra_archives = {{"07000500.bin", loading_archive(*row.picture)}};
        const std::string iso = test::write_demo_disc(dir, parts, "loading.iso").string();
        std::filesystem::remove(png);
        const GameRun run = run_game(dir, {iso, "07000001", "--shot", png.string(), "--loading"}, GPU_RUN);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::optional<test::DecodedPng> shot = written_png(png);
        ASSERT_TRUE(shot);
        // Both pictures are read at places worked out from their own sizes, so the comparison
        // needs them to be alike.
        ASSERT_EQ(shot->width, plain->width);
        // The picture shows at the middle of the screen, clear of the overlay's
        // texts and pips and of the plain shot's crosshair.
        const auto at = [](const test::DecodedPng& p, std::uint32_t x, std::uint32_t y) {
            // Pixels lie row by row, four bytes each, and the fourth is dropped. In a 1280 x 720
            // shot the middle test point is x 640, y 400, at byte (400 * 1280 + 640) * 4 =
            // 2050560. Widening y first keeps the product out of 32 bits.
            const std::size_t i = (std::size_t{y} * p.width + x) * 4;
            return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
        };
        const std::uint32_t below = shot->height / 2 + 40;
        // Without the right picture the pixel must equal the plain shot's exactly, so this also
        // pins that the overlay leaves the scene untouched at that point.
        EXPECT_EQ(at(*shot, shot->width / 2, below) != at(*plain, plain->width / 2, below), row.drawn);
        // Each pip's centre in its lit or unlit colour (over the 2-D pass's
        // display gain), the lit ones leftmost.
        const double shown = shot->height * 4.0 / 3.0, left = (shot->width - shown) / 2.0;
        // Starts true so that the first pip may be either lit or unlit.
        bool lit_before = true;
        for (std::uint32_t i = 0; i < ui::LOADING_PIPS; ++i) {
            const ui::PipCentre c = ui::loading_pip_centre(i);
            // Pip centres are in a 640 x 480 layout shown in a centred 4:3 area. At 1280 x 720
            // that area is 960 wide and starts at x 160, so x becomes 160 + c.x * 0.8 * 960 / 512,
            // which is 160 + 1.5 * c.x, and y becomes 1.5 * c.y.
            const std::array<int, 3> got = at(*shot, static_cast<std::uint32_t>(left + c.x * 0.8 * shown / 512.0),
                                              static_cast<std::uint32_t>(double{c.y} * shot->height / 480.0));
            // Works out the byte a colour should show as: the channel is capped at 1 before the
            // gain, then scaled by alpha, 145/128 and 255. A channel of 0.5 at alpha 1 gives about
            // 144.4, so 141 to 148 pass. The tolerance takes up rounding along the way.
            const auto near = [&](render::Rgba want) {
                const std::array<double, 3> rgb{want.r, want.g, want.b};
                for (int ch = 0; ch < 3; ++ch)
                    if (std::abs(got[ch] - std::min(rgb[ch], 1.0) * want.a * 145.0 / 128.0 * 255.0) > 4) return false;
                return true;
            };
            const bool lit = near(ui::PIP_LIT);
            EXPECT_TRUE(lit || near(ui::PIP_UNLIT)) << "pip " << i << ": " << got[0] << "," << got[1] << "," << got[2];
            // Once a pip is unlit, a later lit one fails: lit, lit, unlit, lit stops at pip 3. A
            // row all lit or all unlit passes, as the number lit is not checked.
            EXPECT_TRUE(lit_before || !lit) << "pip " << i;
            lit_before = lit;
        }
    }
}

// The command-line movie probe on an image with one movie that ffmpeg made:
// the summary line, the picture as a PNG file, and the line that names it.
TEST(GameProcess, TheMovieProbeWritesThePictureItNames) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, test::IndexedStream{.width = 64, .height = 48, .frames = 20});
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    // The 4410 zero bytes are what the 0.20 s below rests on: at two bytes a sample they make 2205
    // samples, and 2205 / 11025 is 0.2.
    const std::vector<std::uint8_t> sound =
        test::sshd_substream({.kind = 1, .rate = 11025, .channels = 1}, std::vector<std::uint8_t>(4410, 0));
    const std::filesystem::path iso = test::IsoBuilder{}
                                          .add_file("/MOVIES/30_FPS/07100001.PSS", test::movie_pss(*es, sound))
                                          .build()
                                          .write(dir.path() / "movies.iso");
    const std::filesystem::path png = dir.path() / "pic.png";
    // The movie is asked for by its bare name, without folder or ending. No GPU_RUN is passed,
    // unlike for the level shots.
    const GameRun run = run_game(dir, {iso.string(), "--movie", "07100001", "--frame", "12", "--shot", png.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(holds(run.err, "07100001.PSS: ")) << run.err;
    EXPECT_TRUE(holds(run.err, ", video 64x48 frc 5, 20 pictures (I")) << run.err;
    // The two lines are matched as one text, so the line naming the picture must follow straight
    // after the summary.
    EXPECT_TRUE(holds(run.err, "audio kind 1 11025 Hz x 1 ch, 0.20 s\nframe 12 -> " + png.string() + " (")) << run.err;
    const std::optional<test::DecodedPng> written = written_png(png);
    ASSERT_TRUE(written);
    // Decodes the stream as ffmpeg made it, before it was packed with the sound and put on the
    // disc, so the probe's unpacking is tested against the untouched source.
    const auto pictures = mpeg2_open(*es);
    ASSERT_TRUE(pictures);
    // Frames count from 0, so --frame 12 is the thirteenth of the 20 pictures. The match is exact.
    EXPECT_EQ(written->rgba, mpeg2_frame_to_rgba((*pictures)[12]));
}

}  // namespace game_process_test
}  // namespace gw::app
