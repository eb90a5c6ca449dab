// The launcher's state pictures as the program writes them: each state at
// each scale, decoded and checked at points whose bytes the test works out
// from the canvas yardstick, and the picture mode's errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/launcher/launcher_settings.hpp"
#include "app/launcher/page.hpp"
#include "app/launcher/state_picture.hpp"
#include "support/app/built_programs.hpp"
#include "support/app/demo_disc.hpp"
#include "support/app/retail_like_disc.hpp"
#include "support/launcher/canvas_oracle.hpp"
#include "support/render/png_reader.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace state_picture_test {

using test::ORect;
using test::Px;

// The status starts at -1, so a result that was never filled in cannot pass for the exit status 0.
struct PictureRun {
    int status = -1;
    std::string output;  // standard error and output together
};

// The program in picture mode with the configuration folder `cfg`.
PictureRun run_picture(const std::filesystem::path& cfg, const std::string& args) {
    PictureRun r;
    // The display variables are removed, so the picture has to be made without a window system.
    // `args` goes into the shell command as it stands, so callers must quote each path in it
    // themselves. Joining standard error to the output lets a test compare everything the program
    // said as one string.
    r.output = test::run_command("env -u DISPLAY -u WAYLAND_DISPLAY GW_NO_UPDATE=1 GW_CONFIG_DIR=" + test::quoted(cfg) +
                                     " " + test::quoted(test::GAME_PROGRAM) + " " + args + " 2>&1",
                                 &r.status);
    return r;
}

// Keeps the order red, green, blue, which expect_bytes relies on when it pairs component k with
// byte k of a pixel.
Px as_px(const Rgb& c) { return Px{c.r, c.g, c.b}; }

// Checks the picture's bytes at (x, y) against `want`, where the two
// precisions cannot round apart.
void expect_bytes(const test::DecodedPng& png, int x, int y, const Px& want, const std::string& what) {
    // Pixels are four bytes each, row after row: at width 960, (900, 30) starts at (30 * 960 +
    // 900) * 4 = 118800. The caller must have checked the picture's size first, since nothing here
    // tests the range.
    const std::size_t at = (static_cast<std::size_t>(y) * png.width + static_cast<std::size_t>(x)) * 4;
    for (std::size_t k = 0; k < 3; ++k) {
        // A component this close to a rounding step is passed over, because the program and the
        // yardstick could fairly land on neighbouring bytes. The other components of the same
        // pixel are still compared.
        if (test::oracle_step_distance(x, y, want[k]) < 1e-4) continue;
        EXPECT_EQ(png.rgba[at + k], test::oracle_byte(x, y, want[k]))
            << what << " at (" << x << ", " << y << ") component " << k;
    }
    // Alpha is checked at every point, whatever was passed over above: the picture must be opaque.
    EXPECT_EQ(png.rgba[at + 3], 255);
}

// What the test expects to see in one state. `state` is the word given to --state, `drop` changes
// the card's glow and outline, `hot` the main button's colours, and `message` says whether the
// coral bar is there. `disc` matters only together with `message`, where it decides which image is
// passed.
struct PictureCase {
    const char* state;
    bool disc, drop, hot, message;
};

const PictureCase CASES[] = {
    {"first", false, false, false, false},   {"drop", false, true, false, false},
    {"error", false, false, false, true},    {"ready", true, false, false, false},
    {"hover", true, false, true, false},     {"starting", true, false, false, false},
    {"updating", true, false, false, false}, {"crash", true, false, false, true},
};

// Runs the program once for each pair of state and scale, sixteen times in all. The expected
// colours are rebuilt layer by layer with the oracle functions, so a change to the page's layout
// or palette use has to be repeated here.
TEST(LauncherPicture, EveryStateAtScalesOneAndTwo) {
    const test::TempDir dir;
    const std::filesystem::path retail = test::write_retail_like_disc(dir);
    const std::filesystem::path demo = test::write_demo_disc(dir);
    for (const int scale : {1, 2}) {
        for (const PictureCase& c : CASES) {
            // This text is also the file name, as in "first at scale 1.png". It contains spaces,
            // so the path must be quoted on the command line, while the program's own message
            // prints it bare.
            const std::string what = std::string(c.state) + " at scale " + std::to_string(scale);
            const std::filesystem::path out = dir.path() / (what + ".png");
            // "error" shows the check's word on the demo disc, which is another game.
            const PictureRun run =
                run_picture(dir.path() / "cfg", "--shot " + test::quoted(out) + " --state " + c.state + " --scale " +
                                                    std::to_string(scale) + " --iso " +
                                                    test::quoted(c.message && !c.disc ? demo : retail));
            ASSERT_EQ(run.status, 0) << what << ": " << run.output;
            const std::uint32_t w = 960u * static_cast<std::uint32_t>(scale),
                                h = 560u * static_cast<std::uint32_t>(scale);
            // An exact match on the joined output also proves that a good run prints no warning.
            EXPECT_EQ(run.output, "wrote " + out.string() + " (" + std::to_string(w) + "x" + std::to_string(h) +
                                      ", state " + c.state + ")\n");
            const std::optional<test::DecodedPng> png = test::read_png(out);
            ASSERT_TRUE(png.has_value()) << what;
            // These sizes have to hold before any point is read, because a smaller picture would
            // put the byte offsets outside its data.
            ASSERT_EQ(png->width, w);
            ASSERT_EQ(png->height, h);

            const double s = scale;
            const auto backdrop = [&](int x, int y) {
                return test::oracle_backdrop(x, y, static_cast<int>(w), static_cast<int>(h), 232 * s, 270 * s, s);
            };
            // Turns a page coordinate into a pixel. The cast drops fractions, but with scales 1
            // and 2 there are none: 469 becomes 469 or 938.
            const auto at = [&](double v) { return static_cast<int>(v * s); };
            // Above the page's column: the backdrop alone.
            expect_bytes(*png, at(900), at(30), backdrop(at(900), at(30)), what + " backdrop");
            // The card: its fill, then its outline (accent and wider while a file is dragged over).
            const ORect card{468 * s, 270 * s, 440 * s, 100 * s};
            // The card ends at y = 370 and starts at x = 468. The first point lies 12 and 10 units
            // inside those edges, so it shows the fill; the second lies 2 units from both, within
            // the corner of radius 6, where the outline counts.
            for (const auto& [x, y] : {std::pair{480, 360}, std::pair{470, 368}}) {
                // Each layer is blended over the result of the one before, so fill, glow and
                // outline must stay in this order. Swapping them would change the expected bytes.
                Px v = test::oracle_fill(at(x), at(y), backdrop(at(x), at(y)), card, 6 * s, as_px(palette::CARD_FILL),
                                         0.92);
                // Without a dragged file the strength is 0, so the same sequence of calls serves
                // every state.
                v = test::oracle_glow(at(x), at(y), v, card, 6 * s, 18 * s, as_px(palette::ACCENT), c.drop ? 0.16 : 0);
                v = test::oracle_stroke(at(x), at(y), v, card, 6 * s, (c.drop ? 1.6 : 1) * s,
                                        as_px(c.drop ? palette::ACCENT : palette::CARD_LINE), 1);
                expect_bytes(*png, at(x), at(y), v, what + " card");
            }
            // The main button's gradient, hot or not.
            const ORect button{468 * s, 388 * s, 440 * s, 60 * s};
            const Px top = as_px(c.hot ? palette::PALE_GOLD : palette::BUTTON_TOP);
            const Px bottom = as_px(c.hot ? palette::ACCENT : palette::BUTTON_BOTTOM);
            // The point is in the middle of the button's width and 52 of its 60 units down, so the
            // bottom colour weighs more than the top one.
            expect_bytes(
                *png, at(688), at(440),
                test::oracle_gradient(at(688), at(440), backdrop(at(688), at(440)), button, 6 * s, top, bottom, 1),
                what + " button");
            // The message's coral bar, or the backdrop where it would be.
            expect_bytes(*png, at(469), at(506), c.message ? as_px(palette::CORAL) : backdrop(at(469), at(506)),
                         what + " message bar");
        }
    }
}

// The sides are 960 and 560 times the scale, so 1.5 gives 1440 by 840. A scale that is no number
// counts as 1. State "first" needs no disc, which is why no --iso is passed.
TEST(LauncherPicture, SizeFollowsTheScaleRoundedAndDefaultsWhenNoNumber) {
    const test::TempDir dir;
    for (const auto& [scale, w, h] :
         {std::tuple{"1.5", 1440u, 840u}, std::tuple{"abc", 960u, 560u}, std::tuple{"0.3", 288u, 168u}}) {
        const std::filesystem::path out = dir.path() / (std::string(scale) + ".png");
        const PictureRun run = run_picture(
            dir.path() / "cfg", "--state first --scale " + std::string(scale) + " --shot " + test::quoted(out));
        ASSERT_EQ(run.status, 0) << run.output;
        const std::optional<test::DecodedPng> png = test::read_png(out);
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(png->width, w);
        EXPECT_EQ(png->height, h);
    }
    // 960 * 1.0005 is 960.48, which rounds down to 960.
    EXPECT_EQ(picture_side(960, 1.0005f), 960u);
    EXPECT_EQ(picture_side(1, 2.5f), 3u);  // halves round away from zero
    EXPECT_EQ(picture_side(1, 0.5f), 1u);
    EXPECT_EQ(picture_side(960, -1), 0u);
    // Converting NaN, a negative value or one beyond the range straight to an unsigned integer is
    // undefined in C++, so picture_side must settle these itself: 0 for the first two, the largest
    // 32-bit value for 1e30.
    EXPECT_EQ(picture_side(960, std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(picture_side(960, 1e30f), 4294967295u);
}

// Python's own zlib and struct read the file as a second opinion on the PNG.
TEST(LauncherPicture, PythonReadsTheSameFile) {
    // Without a working python3 there is no second opinion to be had, so the test is skipped
    // instead of failed.
    if (std::system("python3 -c 'import zlib, struct' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 is missing";
    const test::TempDir dir;
    const std::filesystem::path out = dir.path() / "ready.png";
    const PictureRun run = run_picture(dir.path() / "cfg", "--shot " + test::quoted(out) + " --state ready --iso " +
                                                               test::quoted(test::write_retail_like_disc(dir)));
    ASSERT_EQ(run.status, 0) << run.output;
    // The script checks the signature and each chunk's CRC, insists on 8-bit RGBA, then undoes the
    // row filters 0 to 4 by hand. Each row has one filter byte ahead of its width * 4 bytes, hence
    // the stride + 1. A failed assert ends it before the print, so the comparison below fails too.
    const std::filesystem::path script = dir.write_text("read.py", R"(import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
at, idat, w, h = 8, b'', 0, 0
while at < len(data):
    n, kind = struct.unpack('>I4s', data[at:at + 8])
    body = data[at + 8:at + 8 + n]
    assert struct.unpack('>I', data[at + 8 + n:at + 12 + n])[0] == zlib.crc32(kind + body)
    if kind == b'IHDR':
        w, h, depth, colour = struct.unpack('>IIBB', body[:10])
        assert (depth, colour) == (8, 6)
    if kind == b'IDAT':
        idat += body
    at += 12 + n
raw, rows, prev, stride = zlib.decompress(idat), [], bytearray(w * 4), w * 4
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 4] if i >= 4 else 0
        b = prev[i]
        c = prev[i - 4] if i >= 4 else 0
        p = a + b - c
        pred = [0, a, b, (a + b) // 2, a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else (b if abs(p - b) <= abs(p - c) else c)][f]
        line[i] = (line[i] + pred) & 255
    rows.append(line)
    prev = line
print(w, h, *[rows[y][x * 4 + k] for x, y in ((900, 30), (688, 440), (470, 368), (232, 270)) for k in range(4)])
)");
    const std::string python = test::run_command("python3 " + test::quoted(script) + " " + test::quoted(out));
    const std::optional<test::DecodedPng> png = test::read_png(out);
    ASSERT_TRUE(png.has_value());
    std::string ours = std::to_string(png->width) + " " + std::to_string(png->height);
    // These points must match the script's list in value and order. Both sides then give width,
    // height and sixteen bytes, separated by single spaces.
    for (const auto& [x, y] : {std::pair{900, 30}, std::pair{688, 440}, std::pair{470, 368}, std::pair{232, 270}})
        for (std::size_t k = 0; k < 4; ++k)
            ours += " " + std::to_string(
                              png->rgba[(static_cast<std::size_t>(y) * png->width + static_cast<std::size_t>(x)) * 4 +
                                        k]);
    EXPECT_EQ(python, ours + "\n");
}

TEST(LauncherPicture, RemembersNothingAndShowsTheRememberedDisc) {
    const test::TempDir dir;
    const std::filesystem::path cfg = dir.path() / "cfg";
    const std::filesystem::path retail = test::write_retail_like_disc(dir);
    ASSERT_TRUE(save_launcher_settings(LauncherSettings{retail.string(), false}, cfg / "launcher.toml").has_value());
    // Read back after saving, so the later comparison is with the exact bytes on disc and would
    // notice even a rewrite in another layout.
    const std::string before = test::read_text(cfg / "launcher.toml");
    const std::filesystem::path out = dir.path() / "ready.png";
    // With no --iso, the disc can only come from the settings file saved above, so success shows
    // that it was read.
    const PictureRun run = run_picture(cfg, "--shot " + test::quoted(out));  // "ready" by default
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(test::read_png(out).has_value());
    // A picture of another disc changes nothing in the file either.
    (void)run_picture(
        cfg, "--shot " + test::quoted(out) + " --iso " + test::quoted(test::write_retail_like_disc(dir, "b.iso")));
    EXPECT_EQ(test::read_text(cfg / "launcher.toml"), before);
}

// No settings file is written to this folder, so there is no remembered disc to fall back on.
// State names are case-sensitive, "hover" reports its missing disc under the name "ready", and an
// --iso with nothing after it counts as not given.
TEST(LauncherPicture, FailsWithItsOwnTexts) {
    const test::TempDir dir;
    const std::filesystem::path cfg = dir.path() / "cfg";
    const std::filesystem::path out = dir.path() / "p.png";
    const std::string shot = "--shot " + test::quoted(out);
    const std::filesystem::path demo = test::write_demo_disc(dir);
    const struct {
        std::string args, text;
    } cases[] = {
        {shot + " --state Ready", "unknown --state Ready (first|ready|error|drop|starting|hover|updating|crash)"},
        {shot + " --state ready", "--state ready needs --iso <path> (or a remembered disc)"},
        {shot + " --state hover", "--state ready needs --iso <path> (or a remembered disc)"},
        {shot + " --state crash", "--state crash needs --iso <path> (or a remembered disc)"},
        {shot + " --state crash --iso", "--state crash needs --iso <path> (or a remembered disc)"},
        {shot + " --state ready --iso " + test::quoted(demo),
         demo.string() + ": That disc image is \"CDROM\", not X-9: Glasswing."},
        {"--shot " + test::quoted(dir.path() / "no" / "p.png") + " --state first",
         "write " + (dir.path() / "no" / "p.png").string() + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        const PictureRun run = run_picture(cfg, c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_EQ(run.output, "GlasswingPort: " + c.text + "\n") << c.args;
    }
    // Must come before the "error" run below, which succeeds and is given the same output path.
    EXPECT_FALSE(std::filesystem::exists(out));

    // "error" without a disc: the check's word for "missing.iso".
    const PictureRun missing = run_picture(cfg, shot + " --state error");
    EXPECT_EQ(missing.status, 0) << missing.output;
}

TEST(LauncherPicture, NoFontIsAnError) {
    const test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "fonts");
    const std::filesystem::path roots[] = {dir.path() / "fonts"};
    const std::vector<std::string> args{"--state", "first"};
    // Called directly instead of through the program, so that the font search can be confined to
    // one empty folder. "first" needs no disc, which leaves the font as the reason for failing.
    const std::expected<void, Error> result = write_state_picture(args, dir.path() / "p.png", roots);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().message(), "no usable system font (DejaVu Sans)");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "p.png"));
}

TEST(LauncherPicture, OptionsAreExactFirstAndTakeTheNextArgument) {
    const std::vector<std::string> args{"--shot", "--state", "--state", "x", "--ISO", "a", "--iso"};
    // The next argument is taken even when it looks like an option itself. For --state, the first
    // match is at index 1, so the value is the second "--state" at index 2 and not "x". "--ISO"
    // does not match "--iso", whose only match has nothing after it.
    EXPECT_EQ(option_value(args, "--shot"), "--state");
    EXPECT_EQ(option_value(args, "--state"), "--state");
    EXPECT_EQ(option_value(args, "--iso"), std::nullopt);  // last
    EXPECT_EQ(option_value(args, "--t"), std::nullopt);
    EXPECT_EQ(state_option("crash"), PictureState::Crash);
}

}  // namespace state_picture_test
}  // namespace gw::app
