/*
 * Takes MPEG-2 video through start code scanning, decoding and RGBA conversion, and compares the
 * results with fixed numbers or with ffmpeg's output. Hand-made frames and byte strings test
 * conversion and scanning without a decoder. Most decoding tests let ffmpeg encode a stream in a
 * temporary directory, pass its bytes to mpeg2_open and check picture types, planes, colours or
 * the error message. Those tests skip when ffmpeg cannot make the stream, so a run without it
 * covers much less.
 */
#include "formats/movie/mpeg2.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/mpeg_decoder.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using ByteVec = std::vector<std::uint8_t>;

// Builds a frame of one colour. Chroma sizes round up, so a 1 x 1 frame still has one sample per
// chroma plane and a 3 x 4 frame has 2 x 2.
VideoFrame flat_frame(std::uint64_t w, std::uint64_t h, std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
    VideoFrame f;
    f.width = w;
    f.height = h;
    f.y.assign(w * h, y);
    f.cb.assign((w + 1) / 2 * ((h + 1) / 2), cb);
    f.cr.assign((w + 1) / 2 * ((h + 1) / 2), cr);
    return f;
}

TEST(Mpeg2Rgba, FollowsTheIntegerFormula) {
    struct Row { std::uint8_t y, cb, cr; std::array<std::uint8_t, 4> rgba; };
    // Luma 16 is black and 235 is white, and chroma 128 is neutral, so the first three rows have
    // equal red, green and blue. In the last two, chroma far from 128 drives some channels to the
    // clamp at 0. Alpha is 255 throughout.
    const Row rows[] = {
        {16, 128, 128, {0, 0, 0, 255}},
        {235, 128, 128, {255, 255, 255, 255}},
        {128, 128, 128, {130, 130, 130, 255}},
        {0, 0, 0, {0, 136, 0, 255}},  // floors of negative quotients, then clamps
        {81, 90, 240, {253, 0, 0, 255}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("{} {} {}", row.y, row.cb, row.cr));
        const auto rgba = mpeg2_frame_to_rgba(flat_frame(1, 1, row.y, row.cb, row.cr));
        EXPECT_EQ(rgba, ByteVec(row.rgba.begin(), row.rgba.end()));
    }
}

TEST(Mpeg2Rgba, UpsamplesChromaByNearestNeighbour) {
    // 2 x 2: one chroma sample for all four pixels.
    VideoFrame small = flat_frame(2, 2, 128, 128, 128);
    small.cr = {240};
    auto rgba = mpeg2_frame_to_rgba(small);
    ASSERT_EQ(rgba.size(), 16u);
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(rgba[4 * p], rgba[0]);
    // Neutral chroma would give 130 here (see the table above), so a red above 200 shows that the
    // 240 sample was used.
    EXPECT_GT(rgba[0], 200);

    // 4 x 2: two chroma samples side by side.
    VideoFrame wide = flat_frame(4, 2, 128, 128, 128);
    wide.cr = {128, 240};
    rgba = mpeg2_frame_to_rgba(wide);
    // Columns 0 and 1 share the neutral sample and give 130. Columns 2 and 3 share the 240 sample
    // and are compared with the pixel at column 3 of the first row, so both picture rows must also
    // agree.
    for (std::size_t row = 0; row < 2; ++row)
        for (std::size_t x = 0; x < 4; ++x) EXPECT_EQ(rgba[(row * 4 + x) * 4], x < 2 ? 130 : rgba[4 * 3]) << x;

    // Width 3: chroma rows are 2 samples wide, so the third row's pixels take
    // the second chroma row, not the first row's second sample.
    VideoFrame odd = flat_frame(3, 4, 128, 128, 128);
    odd.cr = {128, 200, 240, 60};
    rgba = mpeg2_frame_to_rgba(odd);
    const auto red = [&](std::size_t x, std::size_t y) { return rgba[(y * 3 + x) * 4]; };
    // Both pixels map to chroma column 1, row 0, the sample 200.
    EXPECT_EQ(red(2, 1), red(2, 0));
    // Pixel (0, 2) maps to chroma (0, 1), index 1 x 2 + 0 = 2, the sample 240. A chroma stride of
    // 3 / 2 = 1 would pick index 1, the 200. Comparing with a 1 x 1 frame of the same colour keeps
    // the formula's numbers out of this test.
    EXPECT_EQ(red(0, 2), mpeg2_frame_to_rgba(flat_frame(1, 1, 128, 128, 240))[0]);
    EXPECT_EQ(red(2, 3), mpeg2_frame_to_rgba(flat_frame(1, 1, 128, 128, 60))[0]);

    // A frame whose planes are too short is not read past them.
    VideoFrame broken = flat_frame(4, 4, 128, 128, 128);
    // A 4 x 4 frame needs four Cb samples and now has three. The result keeps its full size of 4 x
    // 4 x 4 = 64 bytes, but all are zero, alpha included.
    broken.cb.pop_back();
    EXPECT_EQ(mpeg2_frame_to_rgba(broken), ByteVec(64, 0));
}

// The coding type is the three bits 5 to 3 of the second byte after the start code: 0x08 gives 1
// (I), 0x10 gives 2 (P) and 0xD8 gives 3 (B), its two top bits belonging to another field.
TEST(CountPictures, CountsPictureStartCodesByCodingType) {
    const ByteVec i_picture = {0x00, 0x00, 0x01, 0x00, 0x00, 0x08};
    const ByteVec p_picture = {0x00, 0x00, 0x01, 0x00, 0x00, 0x10};
    auto join = [](std::initializer_list<ByteVec> parts) {
        ByteVec out;
        for (const ByteVec& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    struct Row { const char* name; ByteVec bytes; PictureCounts want; };
    // The wanted counts are total, I, P, B. A picture of type 0 or 4 is left out of the total too,
    // and so is a start code whose type byte is cut off: six bytes are the least that count.
    const Row rows[] = {
        {"one I", i_picture, {1, 1, 0, 0}},
        {"I then P", join({i_picture, p_picture}), {2, 1, 1, 0}},
        {"B after other start codes", join({{0x00, 0x00, 0x01, 0xB3, 0x00, 0x00, 0x01, 0x01}, {0x00, 0x00, 0x01, 0x00, 0x3F, 0xD8}}), {1, 0, 0, 1}},
        {"types 0 and 4", join({{0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x01, 0x00, 0x00, 0x20}}), {0, 0, 0, 0}},
        {"final start code", join({i_picture, {0x00, 0x00, 0x01, 0x00}}), {1, 1, 0, 0}},
        {"five bytes", {0x00, 0x00, 0x01, 0x00, 0x00}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(count_pictures(row.bytes), row.want);
    }
}

TEST(PictureStartOffsets, FindsEveryPictureStartCodeOverlappingOnesIncluded) {
    struct Row {
        const char* name;
        ByteVec bytes;
        std::vector<std::uint64_t> want;
    };
    // In the overlapping row the 00 that ends the code at 0 also begins the code at 3, so a scan
    // that skips four bytes after a match would lose the second. Unlike the count above, a code
    // needs no bytes after it to be found.
    const Row rows[] = {
        {"overlapping", {0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x00}, {0, 3}},
        {"other codes and a code at the very end", {0x00, 0x00, 0x01, 0xB8, 0x00, 0x00, 0x00, 0x01, 0x00}, {5}},
        {"three bytes", {0x00, 0x00, 0x01}, {}},
        {"empty", {}, {}},
        {"01 without two zeros before it", {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00}, {2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(picture_start_offsets(row.bytes), row.want);
    }
    // Offsets are from the start of the buffer, not from the search position. Starting at 2 is
    // already inside the first code, so the next one at 5 is found; from 6 on no whole code is
    // left, and a start past the end is allowed.
    const ByteVec gop = {0xFF, 0x00, 0x00, 0x01, 0xB8, 0x00, 0x00, 0x01, 0xB8};
    EXPECT_EQ(find_start_code(gop, 0, 0xB8), std::optional<std::uint64_t>(1));
    EXPECT_EQ(find_start_code(gop, 2, 0xB8), std::optional<std::uint64_t>(5));
    EXPECT_EQ(find_start_code(gop, 6, 0xB8), std::nullopt);
    EXPECT_EQ(find_start_code(gop, 100, 0xB8), std::nullopt);
}

// ffprobe's picture types of a stream, in display order.
std::string ffprobe_types(const std::filesystem::path& file) {
    int status = 0;
    const std::string out = test::run_command(
        "ffprobe -v error -show_entries frame=pict_type -of compact " + test::quoted(file), &status);
    std::string types;
    for (std::size_t at = out.find("pict_type="); at != std::string::npos; at = out.find("pict_type=", at + 1))
        types += out[at + 10];
    return types;
}

TEST(Mpeg2Open, DecodesAnFfmpegStreamPictureForPicture) {
    test::TempDir dir;
    // An odd size: chroma planes are (175 + 1) / 2 wide.
    auto es = test::ffmpeg_mpeg2_stream(dir, 175, 143, 14);
    if (!es || !test::have_program("ffprobe")) GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const auto file = dir.write("x.m2v", *es);
    const std::string types = ffprobe_types(file);
    ASSERT_EQ(types.size(), 14u);

    auto frames = mpeg2_open(*es);
    ASSERT_TRUE(frames) << frames.error().message();
    ASSERT_EQ(frames->size(), 14u);
    std::string ours;
    // Codes 1, 2 and 3 select I, P and B. Larger codes are mapped to index 0 so that they cannot
    // read past the string.
    for (const VideoFrame& f : *frames) ours += "?IPB"[f.picture_code < 4 ? f.picture_code : 0];
    EXPECT_EQ(ours, types);

    // These counts come from scanning the coded stream, where pictures stand in decoding order, so
    // only totals can be compared with the display-order types.
    const PictureCounts counts = count_pictures(*es);
    EXPECT_EQ(counts.total, 14u);
    EXPECT_EQ(counts.i_pictures, static_cast<std::uint64_t>(std::count(types.begin(), types.end(), 'I')));
    EXPECT_EQ(counts.p_pictures, static_cast<std::uint64_t>(std::count(types.begin(), types.end(), 'P')));
    EXPECT_EQ(counts.b_pictures, static_cast<std::uint64_t>(std::count(types.begin(), types.end(), 'B')));

    // The planes are ffmpeg's own pictures without the row padding.
    const auto raw = dir.path() / "x.yuv";
    int status = 0;
    test::run_command("ffmpeg -nostdin -v error -y -i " + test::quoted(file) + " -f rawvideo -pix_fmt yuv420p " +
                          test::quoted(raw), &status);
    ASSERT_EQ(status, 0);
    ByteVec ours_raw;
    for (const VideoFrame& f : *frames) {
        EXPECT_EQ(f.width, 175u);
        EXPECT_EQ(f.height, 143u);
        EXPECT_EQ(f.y.size(), 175u * 143u);
        EXPECT_EQ(f.cb.size(), 88u * 72u);
        EXPECT_EQ(f.cr.size(), 88u * 72u);
        // Raw yuv420p holds the whole Y plane, then Cb, then Cr for each picture; joining them in
        // another order would break the comparison below.
        for (const ByteVec* plane : {&f.y, &f.cb, &f.cr}) ours_raw.insert(ours_raw.end(), plane->begin(), plane->end());
    }
    EXPECT_EQ(ours_raw, test::read_bytes(raw));
}

TEST(Mpeg2Open, AgreesWithFfmpegsBt601ConversionWithinTwo) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, 176, 144, 3, "testsrc2");
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    const auto file = dir.write("x.m2v", *es);
    const auto rgba_file = dir.path() / "x.rgba";
    int status = 0;
    // Nearest-neighbour chroma and exact rounding: the conversion this one makes.
    test::run_command("ffmpeg -nostdin -v error -y -i " + test::quoted(file) +
                          " -sws_flags neighbor+full_chroma_int+accurate_rnd -f rawvideo -pix_fmt rgba " +
                          test::quoted(rgba_file), &status);
    ASSERT_EQ(status, 0);
    const ByteVec theirs = test::read_bytes(rgba_file);

    auto frames = mpeg2_open(*es);
    ASSERT_TRUE(frames) << frames.error().message();
    ByteVec ours;
    for (const VideoFrame& f : *frames) {
        const ByteVec rgba = mpeg2_frame_to_rgba(f);
        ours.insert(ours.end(), rgba.begin(), rgba.end());
    }
    // The loop below indexes both buffers by our size, so equal sizes must be established first.
    ASSERT_EQ(ours.size(), theirs.size());
    int worst = 0;
    // The bytes are promoted to int before the subtraction, so a negative difference does not wrap
    // around.
    for (std::size_t i = 0; i < ours.size(); ++i) worst = std::max(worst, std::abs(ours[i] - theirs[i]));
    EXPECT_LE(worst, 2);
}

TEST(Mpeg2Open, RejectsPicturesThatAreNot420) {
    if (!test::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    test::TempDir dir;
    const auto file = dir.path() / "x.m2v";
    int status = 0;
    test::run_command("ffmpeg -nostdin -v error -y -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 2 "
                      "-c:v mpeg2video -pix_fmt yuv422p -f mpeg2video " + test::quoted(file), &status);
    if (status != 0) GTEST_SKIP() << "ffmpeg cannot encode 4:2:2 MPEG-2";
    // The stream itself is valid; it must be refused by its chroma format instead of being
    // converted.
    auto frames = mpeg2_open(test::read_bytes(file));
    ASSERT_FALSE(frames);
    EXPECT_EQ(frames.error().message(), "mpeg2: picture format yuv422p is not 4:2:0");
}

// Sets the 12-bit width and height of every sequence header.
void set_sequence_size(ByteVec& es, std::uint32_t width, std::uint32_t height) {
    for (std::size_t i = 0; i + 7 <= es.size(); ++i)
        if (es[i] == 0 && es[i + 1] == 0 && es[i + 2] == 1 && es[i + 3] == 0xB3) {
            es[i + 4] = static_cast<std::uint8_t>(width >> 4);
            es[i + 5] = static_cast<std::uint8_t>((width & 0x0F) << 4 | height >> 8);
            es[i + 6] = static_cast<std::uint8_t>(height);
        }
}

TEST(Mpeg2Open, RefusesPicturesAboveHighLevel) {
    test::TempDir dir;
    // A sequence header that claims 4000 x 4000 over the slices of a small
    // picture: a few bytes per picture would otherwise cost 24 MB each.
    auto small = test::ffmpeg_mpeg2_stream(dir, 32, 32, 8);
    if (!small) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    ByteVec claimed = *small;
    set_sequence_size(claimed, 4000, 4000);
    EXPECT_EQ(mpeg2_open(claimed).error().message(), "mpeg2: picture size 4000x4000 is above 1920x1152");

    struct Row { int width, height; std::string message; };
    // The limit itself is accepted. The other rows exceed one side by 16 and keep the other small,
    // so each side must be checked by itself: 1936 x 16 has far fewer pixels than the limit
    // allows.
    const Row rows[] = {
        {1920, 1152, ""},
        {1936, 16, "mpeg2: picture size 1936x16 is above 1920x1152"},
        {16, 1168, "mpeg2: picture size 16x1168 is above 1920x1152"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        auto es = test::ffmpeg_mpeg2_stream(dir, row.width, row.height, 1, "color");
        // Not a skip: the small stream above has already shown that ffmpeg can encode.
        ASSERT_TRUE(es);
        auto frames = mpeg2_open(*es);
        if (row.message.empty()) {
            ASSERT_TRUE(frames) << frames.error().message();
            EXPECT_EQ(frames->size(), 1u);
        } else {
            ASSERT_FALSE(frames);
            EXPECT_EQ(frames.error().message(), row.message);
        }
    }
}

TEST(Mpeg2Open, BoundsTheBytesOfOneStretch) {
    test::TempDir dir;
    auto es = test::ffmpeg_mpeg2_stream(dir, 32, 32, 8);
    if (!es) GTEST_SKIP() << "ffmpeg is not installed or cannot encode MPEG-2";
    // 32 x 32 pictures of 1024 + 2 x 256 bytes: eight fit in 8 x 1536 bytes, not in one byte less.
    auto all = platform::decode_mpeg_video(*es, 8 * 1536);
    ASSERT_TRUE(all) << all.error().message();
    EXPECT_EQ(all->size(), 8u);
    // The limit is inclusive and the message prints it in hexadecimal: 8 x 1536 - 1 = 12287 =
    // 0x2fff. Going over fails the whole call instead of returning the pictures that fit.
    auto over = platform::decode_mpeg_video(*es, 8 * 1536 - 1);
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error().message(), "the pictures of this stretch take more than 0x2fff bytes");
    EXPECT_EQ(platform::MAX_DECODED_BYTES, std::uint64_t{512} << 20);
}

// Input without pictures is a success with an empty list, not an error, both for no bytes at all
// and for bytes that hold no video.
TEST(Mpeg2Open, YieldsNothingForNoPictures) {
    auto none = mpeg2_open(ByteVec{});
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_TRUE(none->empty());
    auto noise = mpeg2_open(test::counting_bytes(5000));
    ASSERT_TRUE(noise) << noise.error().message();
    EXPECT_TRUE(noise->empty());
}

}  // namespace
}  // namespace gw
