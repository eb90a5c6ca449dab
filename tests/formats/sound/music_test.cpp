#include "formats/sound/music.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "support/bytes.hpp"
#include "support/expect.hpp"
#include "support/le_writer.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::ByteVec;
using test::error_of;

TEST(MusicIndex, FindsTracksByOneBasedPosition) {
    const std::vector<std::uint32_t> words = {1, 7, 7};
    const ByteVec index = test::words_file(words);
    EXPECT_EQ(music_track_entry(index, 7), 2u);
    EXPECT_EQ(music_track_entry(index, 1), 1u);
    EXPECT_EQ(music_track_entry(index, 9), std::nullopt);
    // Six bytes hold one whole word; the tail is not searched.
    const ByteVec six(index.begin(), index.begin() + 6);
    EXPECT_EQ(music_track_entry(six, 1), 1u);
    EXPECT_EQ(music_track_entry(six, 7), std::nullopt);
}

TEST(MusicIndex, NamesTrackFiles) {
    EXPECT_EQ(music_track_path(35, "SMF"), "PS2/MUSIC/MFX_2/MFX_35.SMF");
    EXPECT_EQ(music_track_path(5, "SSD"), "PS2/MUSIC/MFX_0/MFX_5.SSD");
    EXPECT_EQ(music_track_path(16, "SSD"), "PS2/MUSIC/MFX_1/MFX_16.SSD");
}

TEST(MusicInfo, ReadsSegmentsAndMarkers) {
    // Words at +36 of 2, 0, 0x200 and 0x301: the flag is any non-zero word, the kind its low byte.
    const std::vector<MusicSegment> segments = {
        {0x1000, 0, true, 2}, {0x8000, 2, false, 0}, {0x9000, 1, true, 0}, {0xA000, 1, true, 1}};
    const std::vector<MusicMarker> markers = {{1, 0x100, 5, 20, 28}, {2, 0x200, 9, 0, 0}, {3, 0x8100, 7, 1, 2}};
    test::SmfFile smf = test::smf_file(segments, markers, 0xABCD);
    test::patch_u32(smf.bytes, smf.segment_table + 3 * 52 + 36, 0x301);
    auto info = parse_music_info(smf.bytes);
    ASSERT_TRUE(info) << info.error().message();
    EXPECT_EQ(info->segments, segments);
    EXPECT_EQ(info->markers, markers);
    EXPECT_EQ(info->word16, 0xABCDu);

    // No records: the table offsets are never looked at.
    test::SmfFile empty = test::smf_file({}, {});
    test::patch_u32(empty.bytes, 8, 0x80000000);
    test::patch_u32(empty.bytes, 12, 0xFFFFFF00);
    auto none = parse_music_info(empty.bytes);
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_TRUE(none->segments.empty());
    EXPECT_TRUE(none->markers.empty());
}

TEST(MusicInfo, ReportsDamagedFiles) {
    const std::vector<MusicSegment> one_segment = {{0x1000, 0, true}};
    const std::vector<MusicMarker> one_marker = {{1, 0x100, 5, 20, 28}};
    const ByteVec good = test::smf_file(one_segment, one_marker).bytes;  // 20 + 52 + 32 = 104 bytes

    ByteVec top_bit = good;
    test::patch_u32(top_bit, 4, 0x80000000);
    ByteVec many_segments = good;
    test::patch_u32(many_segments, 0, 0x7FFFFFFF);  // the second record ends past the file
    ByteVec negative_table = good;
    test::patch_u32(negative_table, 8, 0xFFFFFFF0);
    ByteVec markers_short = good;
    markers_short.resize(100);  // the marker's word at +28 is cut

    struct Row { const char* name; ByteVec smf; std::string message; };
    const Row rows[] = {
        {"19 bytes", ByteVec(19), "read out of bounds for u32 at 0x10 (+0x4) in a 0x13-byte buffer"},
        {"3 bytes", ByteVec(3), "read out of bounds for u32 at 0x0 (+0x4) in a 0x3-byte buffer"},
        {"marker count 2^31", top_bit, "SMF counts"},
        {"segment count", many_segments, "read out of bounds for u32 at 0x68 (+0x4) in a 0x68-byte buffer"},
        {"negative segment table", negative_table,
         "read out of bounds for u32 at 0xfffffffffffffff4 (+0x4) in a 0x68-byte buffer"},
        {"marker cut", markers_short, "read out of bounds for u32 at 0x64 (+0x4) in a 0x64-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(parse_music_info(row.smf)), row.message);
    }
}

// The music data as each channel's plain PS-ADPCM stream, decoded on its own.
struct TwoChannels {
    ByteVec left, right, ssd;
};
TwoChannels music(std::size_t chunks, std::uint32_t seed) {
    TwoChannels t;
    t.left = test::adpcm_blocks(8 * chunks, seed);
    t.right = test::adpcm_blocks(8 * chunks, seed + 100);
    t.ssd = test::ssd_chunks(t.left, t.right);
    return t;
}

TEST(MusicDecode, InterleavesTheTwoChannelsOfEachChunk) {
    const TwoChannels t = music(3, 1);
    MusicDecodeState state;
    const auto frames = decode_music_chunks(state, t.ssd);
    const auto left = decode_adpcm(t.left), right = decode_adpcm(t.right);
    ASSERT_EQ(frames.size(), 3 * 224u);
    for (std::size_t k = 0; k < frames.size(); ++k) {
        ASSERT_EQ(static_cast<std::int16_t>(frames[k] & 0xFFFF), left[k]) << k;
        ASSERT_EQ(static_cast<std::int16_t>(frames[k] >> 16), right[k]) << k;
    }
    EXPECT_EQ(state.channels[0].s1, left.back());
    EXPECT_EQ(state.channels[1].s2, right[right.size() - 2]);
}

TEST(MusicDecode, CarriesTheStateFromCallToCall) {
    const TwoChannels t = music(2, 2);
    MusicDecodeState whole;
    const auto once = decode_music_chunks(whole, t.ssd);
    EXPECT_EQ(once.size(), 448u);

    MusicDecodeState split;
    auto first = decode_music_chunks(split, Bytes(t.ssd).first(256));
    const auto second = decode_music_chunks(split, Bytes(t.ssd).subspan(256));
    first.insert(first.end(), second.begin(), second.end());
    EXPECT_EQ(first, once);
    EXPECT_EQ(split, whole);

    // Less than a chunk: nothing, and the state stays as it was.
    const MusicDecodeState before = split;
    EXPECT_TRUE(decode_music_chunks(split, Bytes(t.ssd).first(255)).empty());
    EXPECT_EQ(split, before);
}

// One channel's blocks as a mono VAG file: the 48-byte header with its
// big-endian data size and rate, then the blocks.
ByteVec vag_file(std::span<const std::uint8_t> blocks) {
    ByteVec f = {'V', 'A', 'G', 'p', 0, 0, 0, 0x20};
    f.resize(48);
    const auto put_be = [&](std::size_t at, std::uint32_t v) {
        for (std::size_t k = 0; k < 4; ++k) f[at + k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
    };
    put_be(12, static_cast<std::uint32_t>(blocks.size()));
    put_be(16, 32000);
    f.insert(f.end(), blocks.begin(), blocks.end());
    return f;
}

// ffmpeg's PS-ADPCM decoder reads each channel of a stretch of music, taken
// apart into two VAG files, independently. It divides the filter sum without
// the console's rounding and keeps its history unclamped, so its samples drift
// from ours by a little: a wrong nibble order, channel layout or filter table
// would put them far apart.
TEST(MusicDecode, AgreesWithFfmpegOnEachChannel) {
    if (!test::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed: no independent PS-ADPCM decoder";
    // Loud, but clear of clipping, where the two decoders part on purpose: the
    // filters that feed back more get the smaller steps.
    const std::size_t chunks = 64;
    constexpr std::uint8_t SHIFTS[] = {1, 3, 5, 5, 6};
    std::array<ByteVec, 2> channel;
    for (std::size_t c = 0; c < 2; ++c) {
        std::uint32_t state = 77u + static_cast<std::uint32_t>(c);
        for (std::size_t b = 0; b < 8 * chunks; ++b) {
            std::array<std::uint8_t, 28> nibbles{};
            for (auto& n : nibbles) {
                state = state * 1103515245u + 12345u;
                n = static_cast<std::uint8_t>(state >> 24 & 0x0F);
            }
            const std::size_t filter = (b + c) % 5;
            const auto block = test::adpcm_block(static_cast<std::uint8_t>(SHIFTS[filter] + b % 3),
                                                 static_cast<std::uint8_t>(filter), 0, nibbles);
            channel[c].insert(channel[c].end(), block.begin(), block.end());
        }
    }
    const ByteVec ssd = test::ssd_chunks(channel[0], channel[1]);
    MusicDecodeState state;
    const std::vector<std::uint32_t> ours = decode_music_chunks(state, ssd);
    ASSERT_EQ(ours.size(), chunks * 224);

    const test::TempDir dir;
    for (std::size_t c = 0; c < 2; ++c) {
        SCOPED_TRACE(c == 0 ? "left" : "right");
        const auto in = dir.write(c == 0 ? "left.vag" : "right.vag", vag_file(channel[c]));
        const auto out = dir.path() / (c == 0 ? "left.raw" : "right.raw");
        ASSERT_TRUE(test::run_tool("ffmpeg", {"-v", "error", "-f", "vag", "-i", in.string(), "-f", "s16le", "-acodec",
                                              "pcm_s16le", out.string()}))
            << "ffmpeg could not decode the VAG file";
        const ByteVec raw = test::read_bytes(out);
        ASSERT_EQ(raw.size(), ours.size() * 2);
        double signal = 0.0, noise = 0.0;
        int worst = 0;
        for (std::size_t k = 0; k < ours.size(); ++k) {
            std::int16_t theirs = 0;
            std::memcpy(&theirs, raw.data() + 2 * k, 2);
            const auto mine = static_cast<std::int16_t>(ours[k] >> (16 * c));
            const int d = std::abs(int{mine} - int{theirs});
            worst = std::max(worst, d);
            signal += static_cast<double>(mine) * static_cast<double>(mine);
            noise += static_cast<double>(d) * static_cast<double>(d);
        }
        EXPECT_LE(worst, 128);
        EXPECT_GT(10.0 * std::log10(signal / std::max(noise, 1.0)), 40.0) << "worst difference " << worst;
    }
}

}  // namespace
}  // namespace gw
