/*
 * Checks the PNG writer and its deflate encoder in two ways: against fixed bytes for tiny inputs,
 * and by handing the output to other programs. Generated inputs and images are written to a
 * temporary directory, a Python script or pngcheck reads them, and the result is compared with the
 * original bytes. A separate Python model of the encoder must agree byte for byte, so a change in
 * which matches are picked shows even when the data still decodes. Tests that need a missing
 * program are skipped.
 */
#include <cstdint>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/png.hpp"
#include "support/bytes.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::ByteVec;
using test::from_hex;

constexpr const char* PYTHON = "/usr/bin/python3";

// Runs PYTHON with a script file and its arguments, each quoted for the shell.
std::string python_command(std::initializer_list<std::string> args) {
    std::string line = PYTHON;
    // Single quotes keep blanks and special characters in a path from the shell. An argument must
    // not hold a single quote itself, as that would end the quoting.
    for (const std::string& a : args) line += " '" + a + "'";
    return line;
}

bool have_python_zlib() {
    int status = -1;
    // The import fails with a nonzero status when Python or its zlib module is absent, and the
    // message is dropped because only the status matters.
    test::run_command(std::string(PYTHON) + " -c 'import zlib' 2>/dev/null", &status);
    return status == 0;
}

// An independent decoder: Python's zlib inflates (and checks the Adler-32),
// the script checks every chunk CRC and undoes filter type 0, the one we write.
constexpr const char* DECODE_PNG = R"(
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, w, h = 8, b'', 0, 0
while pos < len(data):
    n, = struct.unpack('>I', data[pos:pos+4]); t = data[pos+4:pos+8]; body = data[pos+8:pos+8+n]
    crc, = struct.unpack('>I', data[pos+8+n:pos+12+n]); assert crc == zlib.crc32(t + body), t
    if t == b'IHDR': w, h = struct.unpack('>II', body[:8]); assert body[8:] == bytes([8, 6, 0, 0, 0])
    if t == b'IDAT': idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
row = w * 4 + 1
assert len(raw) == row * h
out = bytearray()
for y in range(h):
    assert raw[y*row] == 0
    out += raw[y*row+1:(y+1)*row]
open(sys.argv[2], 'wb').write(out)
)";

ByteVec python_decode_png(const test::TempDir& dir, const ByteVec& png) {
    const auto script = dir.write_text("decode.py", DECODE_PNG);
    const auto in = dir.write("image.png", png);
    const auto out = dir.path() / "pixels.raw";
    // The directory is shared by all images of a test. Without this a script that failed would
    // leave the previous image's pixels to be read as this one's.
    std::filesystem::remove(out);
    int status = -1;
    test::run_command(python_command({script.string(), in.string(), out.string()}), &status);
    // A fatal ASSERT is not possible in a function that returns a value, so a failure is noted and
    // the run goes on.
    EXPECT_EQ(status, 0);
    return test::read_bytes(out);
}

// The -15 tells zlib to expect a bare deflate stream with a 32,768-byte window, without the zlib
// header and checksum that the PNG data carries.
constexpr const char* INFLATE_RAW = R"(
import sys, zlib
open(sys.argv[2], 'wb').write(zlib.decompress(open(sys.argv[1], 'rb').read(), -15))
)";

ByteVec inflate_raw(const test::TempDir& dir, const ByteVec& deflated) {
    const auto script = dir.write_text("inflate.py", INFLATE_RAW);
    const auto in = dir.write("data.deflate", deflated);
    const auto out = dir.path() / "data.raw";
    std::filesystem::remove(out);
    int status = -1;
    test::run_command(python_command({script.string(), in.string(), out.string()}), &status);
    EXPECT_EQ(status, 0);
    return test::read_bytes(out);
}

TEST(Png, WritesTheOneRedPixelByteForByte) {
    const std::uint8_t red[] = {0xFF, 0x00, 0x00, 0xFF};
    // The data chunk is 13 bytes long: 2 of zlib header, 7 of deflate and 4 of Adler-32. The
    // checksum 050001ff covers five bytes, the filter byte 0 and the four of the pixel.
    EXPECT_EQ(write_png(1, 1, red),
              from_hex("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489"
                       "0000000d49444154780163f8cfc0f01f00050001ff7be9beef0000000049454e44ae426082"));
}

// The bits add up as 3 for the block header, 8 for the literal, 13 for the first match, 15 for the
// second and 7 for the end, 46 in all, which fill the six bytes.
TEST(Deflate, CompressesARunAsOneLiteralAndTwoMatches) {
    // Literal 0, length 258 at distance 1, length 41 at distance 1, end of block.
    EXPECT_EQ(deflate_fixed(ByteVec(300, 0)), from_hex("631805440300"));
}

// Inputs chosen to reach the encoder's limits: nothing to match, matches at
// exactly the window size and just beyond it, the longest length, the tail.
std::vector<std::pair<std::string, ByteVec>> deflate_inputs() {
    // The fixed seed makes each call return the same inputs, so a case that fails in one test can
    // be looked at in the others under the same name.
    std::mt19937 rng(99);
    auto random_bytes = [&](std::size_t n) {
        ByteVec v(n);
        for (auto& b : v) b = static_cast<std::uint8_t>(rng());
        return v;
    };
    std::vector<std::pair<std::string, ByteVec>> cases;
    cases.emplace_back("empty", ByteVec{});
    cases.emplace_back("one byte", ByteVec{7});
    cases.emplace_back("two equal bytes", ByteVec{7, 7});
    cases.emplace_back("three bytes", ByteVec{1, 2, 3});
    cases.emplace_back("random", random_bytes(70000));
    // Random bytes followed by their own copy can match at hardly any distance but the period, so
    // these three cases sit just inside, exactly at and just past the window.
    for (std::size_t period : {32767u, 32768u, 32769u}) {
        ByteVec v = random_bytes(period);
        // Copied first because a vector must not insert a range of its own elements, which move
        // when it grows.
        const ByteVec copy = v;
        v.insert(v.end(), copy.begin(), copy.end());
        v.insert(v.end(), copy.begin(), copy.begin() + 1000);
        cases.emplace_back("repeat at " + std::to_string(period), std::move(v));
    }
    ByteVec text;
    // Numbers below 300 with a line break at every seventh word give many short matches at varied
    // distances.
    for (int i = 0; i < 5000; ++i) {
        std::string word = std::to_string(rng() % 300);
        word += i % 7 ? ' ' : '\n';
        text.insert(text.end(), word.begin(), word.end());
    }
    cases.emplace_back("words", std::move(text));
    ByteVec runs;
    // Runs are 0 to 599 bytes long, so many exceed the longest match of 258 and need several. Only
    // three byte values occur, so neighbouring runs can also join.
    for (int i = 0; i < 200; ++i) runs.insert(runs.end(), rng() % 600, static_cast<std::uint8_t>(rng() % 3));
    cases.emplace_back("runs", std::move(runs));
    return cases;
}

TEST(Deflate, RoundTripsThroughZlib) {
    if (!have_python_zlib()) GTEST_SKIP() << PYTHON << " with zlib is not installed";
    test::TempDir dir;
    for (const auto& [name, input] : deflate_inputs()) {
        SCOPED_TRACE(name);
        const ByteVec packed = deflate_fixed(input);
        EXPECT_EQ(inflate_raw(dir, packed), input);
        // Deflate has no match shorter than three bytes, so these inputs are literals only. The
        // bound is 3 header bits, at most 9 for each literal, 7 for the end and 7 to round up: two
        // bytes may take (3 + 18 + 14) / 8 = 4.
        if (input.size() < 3) {
            EXPECT_LE(packed.size(), (3 + 9 * input.size() + 7 + 7) / 8) << "literals only";
        }
    }
}

TEST(Deflate, FindsAMatchOnlyWithinTheWindow) {
    // A repeat 32,768 bytes back compresses; one byte further it is out of reach.
    for (const auto& [name, input] : deflate_inputs()) {
        SCOPED_TRACE(name);
        // The cases are found by name. Renaming them in deflate_inputs would leave this test with
        // nothing to check, and it would still pass.
        if (name == "repeat at 32768") {
            // The random first half costs a little over its own size and the rest almost nothing,
            // which comes to a bit more than half of the input.
            EXPECT_LT(deflate_fixed(input).size(), input.size() * 3 / 5);
        } else if (name == "repeat at 32769") {
            // With next to nothing to match, the output grows, because the fixed code spends 9
            // bits on byte values from 144 up.
            EXPECT_GT(deflate_fixed(input).size(), input.size());
        }
    }
}

TEST(Deflate, MatchesAPlainModelOfTheEncoderByteForByte) {
    if (!have_python_zlib()) GTEST_SKIP() << PYTHON << " is not installed";
    const std::string model = test::source_path("tests/core/deflate_reference.py").string();
    test::TempDir dir;
    for (const auto& [name, input] : deflate_inputs()) {
        SCOPED_TRACE(name);
        const auto in = dir.write("input.bin", input);
        const auto out = dir.path() / "model.deflate";
        std::filesystem::remove(out);
        int status = -1;
        test::run_command(python_command({model, in.string(), out.string()}), &status);
        ASSERT_EQ(status, 0);
        // Stricter than decoding back: another choice of match would still inflate correctly but
        // differ here.
        EXPECT_EQ(deflate_fixed(input), test::read_bytes(out));
    }
}

struct Image {
    std::string name;
    std::uint32_t width, height;
    ByteVec pixels;
};

std::vector<Image> test_images() {
    std::mt19937 rng(5);
    std::vector<Image> images;
    images.push_back({"red pixel", 1, 1, {0xFF, 0, 0, 0xFF}});
    // Every pixel takes four bytes, so 300 pixels need 1200 and the column's 700 need 2800.
    images.push_back({"one row", 300, 1, test::counting_bytes(1200)});
    images.push_back({"one column", 1, 700, test::counting_bytes(2800, 9)});
    ByteVec noise(64 * 64 * 4);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
    images.push_back({"noise", 64, 64, std::move(noise)});
    // Flat areas, a gradient and a few boxes: like a screenshot.
    const std::uint32_t w = 257, h = 131;
    ByteVec shot(std::size_t{w} * h * 4);
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            // The offset is computed in std::size_t, row by row from the top, four bytes to a
            // pixel.
            std::uint8_t* p = shot.data() + (std::size_t{y} * w + x) * 4;
            const bool box = (x / 40 + y / 30) % 3 == 0;
            p[0] = box ? 200 : static_cast<std::uint8_t>(x);
            // The cast keeps the low eight bits: row 130 gives 260 and is stored as 4. The red
            // gradient wraps in the same way at column 256.
            p[1] = box ? 30 : static_cast<std::uint8_t>(y * 2);
            // Changes every 16 pixels in both directions, which makes a checkerboard under the
            // boxes and the gradient.
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0x10 ? 90 : 10);
            p[3] = 0xFF;
        }
    images.push_back({"screenshot", w, h, std::move(shot)});
    return images;
}

TEST(Png, DecodesBackToThePixelsThroughAnIndependentReader) {
    if (!have_python_zlib()) GTEST_SKIP() << PYTHON << " with zlib is not installed";
    test::TempDir dir;
    for (const Image& image : test_images()) {
        SCOPED_TRACE(image.name);
        EXPECT_EQ(python_decode_png(dir, write_png(image.width, image.height, image.pixels)), image.pixels);
    }
}

TEST(Png, IsAcceptedByPngcheck) {
    if (!test::have_program("pngcheck")) GTEST_SKIP() << "pngcheck is not installed";
    test::TempDir dir;
    for (const Image& image : test_images()) {
        SCOPED_TRACE(image.name);
        const auto path = dir.write("image.png", write_png(image.width, image.height, image.pixels));
        int status = -1;
        // Error output is joined to the report, so a failure shows what pngcheck objected to.
        const std::string report = test::run_command("pngcheck '" + path.string() + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << report;
    }
}

TEST(Png, HasOneIdatAndEndsWithIend) {
    // Copied out, since the vector it comes from is gone at the end of this statement.
    const Image image = test_images().back();
    const ByteVec png = write_png(image.width, image.height, image.pixels);
    const ByteVec tail = from_hex("0000000049454e44ae426082");
    // Must stop the test when it fails, because the next line steps back 12 bytes from the end.
    ASSERT_GE(png.size(), tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), png.end() - 12));
    int idats = 0;
    // Starts behind the 8-byte signature and goes on only while a chunk's length and type can both
    // be read.
    for (std::size_t pos = 8; pos + 8 <= png.size();) {
        const std::size_t len = std::size_t{png[pos]} << 24 | std::size_t{png[pos + 1]} << 16 |
                                std::size_t{png[pos + 2]} << 8 | png[pos + 3];
        idats += std::string(png.begin() + pos + 4, png.begin() + pos + 8) == "IDAT";
        // Each chunk adds 4 bytes of length, 4 of type and 4 of CRC to its body: the header chunk
        // at 8 has 13 bytes of body, so the next one starts at 33.
        pos += 12 + len;
    }
    EXPECT_EQ(idats, 1);
}

TEST(Png, WritesExtraChunksBetweenHeaderAndData) {
    const std::uint8_t grey[] = {10, 20, 30};
    const PngChunk text{{'t', 'E', 'X', 't'}, {'a', 0, 'b'}};
    const ByteVec png = encode_png(3, 1, 0, 1, grey, std::span(&text, 1));
    // Signature (8) and IHDR (25), then the tEXt chunk with its CRC.
    EXPECT_EQ(ByteVec(png.begin() + 33, png.begin() + 48), from_hex("0000000374455874610062dc49a23b"));
    EXPECT_EQ(png[25], 0);  // colour type
}

TEST(Png, StopsOnAPixelBufferOfTheWrongSize) {
    struct Row { const char* name; std::uint32_t width, height; std::size_t len; };
    // A 2 by 3 image needs 24 bytes, so 23 and 25 are both refused. A zero side is refused even
    // though an empty buffer matches its product.
    const Row rows[] = {
        {"zero width", 0, 4, 0},
        {"zero height", 4, 0, 0},
        {"one byte short", 2, 3, 23},
        {"one byte long", 2, 3, 25},
        // width × 4 × height is exactly 2^64: without overflow checks it would equal an empty buffer.
        {"product overflows", 0x80000000u, 0x80000000u, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ByteVec pixels(row.len, 0);
        // Caught by hand because the text is checked as well as the type. ADD_FAILURE is reached
        // only when nothing was thrown.
        try {
            (void)write_png(row.width, row.height, pixels);
            ADD_FAILURE() << "no error";
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "png: pixel buffer size");
        }
    }
}

}  // namespace
}  // namespace gw
