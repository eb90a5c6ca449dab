#include "formats/sound/music.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/expect.hpp"
#include "support/le_writer.hpp"
#include "support/sound/sound_builders.hpp"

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

}  // namespace
}  // namespace gw
