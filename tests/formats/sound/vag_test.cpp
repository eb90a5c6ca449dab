/*
 * Checks the PS-ADPCM decoder and the code that finds where a sample or stream ends. The decoder
 * is held against reference_decode, against values worked out by hand and, where the arithmetic
 * allows it, against ffmpeg. The small helpers build blocks whose header, flags and nibbles are
 * known, and joining blocks matters because the two previous samples carry over from one block to
 * the next. The scanning tests set flag bytes by hand at block * 16 + 1, then check which blocks
 * are decoded and where the loop begins.
 */
#include "formats/sound/vag.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/expect.hpp"
#include "support/le_writer.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::ByteVec;
using test::error_of;

// The block decode written out plainly, as a second opinion on the inline one.
std::vector<std::int16_t> reference_decode(const ByteVec& bytes) {
    // Prediction weights in 64ths for the last sample and the one before it; filter 1, for
    // example, adds 60/64 of the last sample.
    static const int k0[] = {0, 60, 115, 98, 122}, k1[] = {0, 0, -52, -55, -60};
    std::vector<std::int16_t> out;
    int s1 = 0, s2 = 0;
    // The condition admits whole 16-byte blocks only, so a shorter tail is ignored. s1 and s2 live
    // outside the loop because history continues across blocks.
    for (std::size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        // The low half of the header byte is the shift and the high half the filter. The limit of
        // 4 keeps the table index in range, as filters 5 to 15 would read past the five weights.
        const int shift = bytes[at] & 15, filter = std::min(bytes[at] >> 4, 4);
        for (int n = 0; n < 28; ++n) {
            // Samples start at byte 2, after header and flags, and the low nibble comes first: n =
            // 0 is the low half of byte 2 and n = 1 its high half.
            const int nibble = (bytes[at + 2 + static_cast<std::size_t>(n / 2)] >> (n % 2 * 4)) & 15;
            // The nibble is signed, so 8 means -8. It is scaled before it is shifted: -8 * 4096 >>
            // 13 is -32768 >> 13 = -4.
            const int d = (nibble >= 8 ? nibble - 16 : nibble) * 4096 >> shift;
            // Adding 32 before the shift by 6 rounds the prediction to the nearest whole number.
            // Clamping comes before the value enters the history, so later predictions build on
            // the clamped sample.
            const int v = std::clamp(d + ((s1 * k0[filter] + s2 * k1[filter] + 32) >> 6), -32768, 32767);
            // s2 has to take the old s1 before s1 is overwritten, otherwise both would hold the
            // newest sample.
            s2 = s1;
            s1 = v;
            out.push_back(static_cast<std::int16_t>(v));
        }
    }
    return out;
}

std::array<std::uint8_t, 28> all(std::uint8_t nibble) {
    std::array<std::uint8_t, 28> n{};
    n.fill(nibble);
    return n;
}

// Takes the header byte as it stands in the file and splits it for test::adpcm_block, which wants
// shift and filter apart: 0x5C becomes shift 12 and filter 5.
ByteVec block(std::uint8_t header, std::uint8_t flags, std::uint8_t nibble) {
    auto b = test::adpcm_block(header & 15, static_cast<std::uint8_t>(header >> 4), flags, all(nibble));
    return ByteVec(b.begin(), b.end());
}

ByteVec concat(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const ByteVec& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TEST(Adpcm, DecodesWholeBlocksOnly) {
    const ByteVec data = test::adpcm_blocks(3, 1);
    EXPECT_TRUE(decode_adpcm(ByteVec(data.begin(), data.begin() + 15)).empty());
    EXPECT_EQ(decode_adpcm(ByteVec(data.begin(), data.begin() + 16)).size(), 28u);
    // 40 bytes are two blocks and half of a third, which gives 2 * 28 = 56 samples.
    EXPECT_EQ(decode_adpcm(ByteVec(data.begin(), data.begin() + 40)).size(), 56u);
}

TEST(Adpcm, MatchesTheReferenceForEveryShiftAndFilter) {
    // Filters 0..15 (above 4 counts as 4), shifts cycling through 0..12, flags of every kind.
    for (int filter = 0; filter < 16; ++filter) {
        SCOPED_TRACE(filter);
        const ByteVec data = test::adpcm_blocks(40, static_cast<std::uint32_t>(filter), filter, 0x07);
        // reference_decode never looks at the flag byte, so equal results mean that flags do not
        // change the samples.
        EXPECT_EQ(decode_adpcm(data), reference_decode(data));
    }
    // Shifts 13..15 as well, across the mixed-filter run.
    ByteVec data = test::adpcm_blocks(60, 99);
    // Steps of 48 bytes touch every third block and give them shifts 13, 14 and 15 in turn; the
    // mask keeps the filter in the high nibble.
    for (std::size_t at = 0; at < data.size(); at += 48) data[at] = static_cast<std::uint8_t>((data[at] & 0xF0) | (13 + at / 48 % 3));
    EXPECT_EQ(decode_adpcm(data), reference_decode(data));
}

TEST(Adpcm, ReadsHeaderNibblesAndClamps) {
    // Filter 0, shift 0: nibble 8 is -32768, nibble 7 is 28672.
    EXPECT_EQ(decode_adpcm(block(0x00, 0, 0x8))[0], -32768);
    // Without prediction all 28 samples of the block are equal, so any index would do: 7 * 4096 =
    // 28672.
    EXPECT_EQ(decode_adpcm(block(0x00, 0, 0x7))[5], 28672);
    // 0x0D: filter 0, shift 13: -8 << 12 >> 13 = -4.
    EXPECT_EQ(decode_adpcm(block(0x0D, 0, 0x8))[0], -4);
    // Shift 15 of a negative nibble leaves -1, not 0.
    EXPECT_EQ(decode_adpcm(block(0x0F, 0, 0xF))[0], -1);

    // 0x5C: filter 5 counts as 4 (122, -60), shift 12. After a first block
    // driving s1 = s2 = 28672, the prediction is (28672 * 62 + 32) >> 6 = 27776.
    const auto two = decode_adpcm(concat({block(0x00, 0, 0x7), block(0x5C, 0, 0x0)}));
    // Index 28 is the first sample of the second block. Its nibble is 0, so the value is pure
    // prediction from the first block.
    EXPECT_EQ(two[28], 27776);
    EXPECT_EQ(decode_adpcm(concat({block(0x00, 0, 0x7), block(0x4C, 0, 0x0)})), two);

    // A run that overflows clamps, and the clamped value feeds the next prediction:
    // filter 1 (60/64) with +28672 each step saturates at 32767.
    const auto up = decode_adpcm(concat({block(0x10, 0, 0x7), block(0x10, 0, 0x0)}));
    EXPECT_EQ(up[0], 28672);
    EXPECT_EQ(up[1], 32767);  // 28672 + 26880 clamped
    EXPECT_EQ(up[28], 30719);  // (32767 * 60 + 32) >> 6: predicted from the clamped value
    const auto down = decode_adpcm(concat({block(0x00, 0, 0x8), block(0x10, 0, 0x8)}));
    // The sum is -32768 - 30720 = -63488, which clamps at the lower end.
    EXPECT_EQ(down[28], -32768);
    EXPECT_EQ(down, reference_decode(concat({block(0x00, 0, 0x8), block(0x10, 0, 0x8)})));
}

TEST(Adpcm, AgreesWithFfmpegOnFilterZeroBlocks) {
    // FFmpeg's decoder divides instead of adding 32 and shifting, so only
    // blocks without prediction (filter 0) can agree; flags 7 it treats as silence.
    if (!test::have_program("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    const ByteVec data = test::adpcm_blocks(200, 7, 0, 0x00);
    ByteVec vag = {'V', 'A', 'G', 'p'};
    // After the magic come big-endian words at 4, 8, 12 and 16; the data size is the one at 12 and
    // the sample rate the one at 16.
    for (std::uint32_t w : {0x20u, 0u, static_cast<std::uint32_t>(data.size()), 22050u})
        for (int i = 3; i >= 0; --i) vag.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    vag.resize(48, 0);
    vag.insert(vag.end(), data.begin(), data.end());
    test::TempDir dir;
    const auto in = dir.write("x.vag", vag);
    const auto out = dir.path() / "x.raw";
    int status = 0;
    test::run_command("ffmpeg -nostdin -v error -y -f vag -i '" + in.string() + "' -f s16le '" + out.string() + "'",
                      &status);
    ASSERT_EQ(status, 0);
    const std::string raw = test::run_command("cat '" + out.string() + "'");
    std::vector<std::int16_t> theirs(raw.size() / 2);
    // The bytes are joined low one first. Each goes through uint8_t because a plain char may be
    // signed, and a negative low byte would then fill the high bits with ones.
    for (std::size_t i = 0; i < theirs.size(); ++i)
        theirs[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                              static_cast<std::uint8_t>(raw[2 * i + 1]) << 8);
    EXPECT_EQ(decode_adpcm(data), theirs);
}

TEST(SampleScan, FindsTheEndAndTheLastLoopStart) {
    ByteVec data = test::adpcm_blocks(10, 3);
    data[2 * 16 + 1] = 0x04;
    data[5 * 16 + 1] = 0x04;
    data[7 * 16 + 1] = 0x03;  // end with repeat
    auto scan = scan_sample(data, 0);
    ASSERT_TRUE(scan);
    // Blocks 2 and 5 both carry the loop start flag and the later one wins. The length of 8
    // includes block 7, which holds the end flag.
    EXPECT_EQ(*scan, (SampleScan{true, 5, 0, 8, true}));
    // From block 3 on: the loop start at 5 is block 2 of that sample.
    EXPECT_EQ(scan_sample(data, 48).value(), (SampleScan{true, 2, 48, 5, true}));

    EXPECT_EQ(error_of(scan_sample(data, 8)), "sample offset 0x8 is not frame aligned");
    // At 120 bytes the flag byte of block 7, at 113, is still present, but the block is cut in
    // half and its end flag does not count.
    EXPECT_EQ(error_of(scan_sample(ByteVec(data.begin(), data.begin() + 120), 0)),
              "sample at 0x0 runs past the data without an end flag");
    EXPECT_EQ(error_of(scan_sample(data, 160)), "sample at 0xa0 runs past the data without an end flag");
}

TEST(BankSample, DecodesTheScannedBlocksWithLoopPoints) {
    ByteVec sbf = test::adpcm_blocks(12, 5);
    // Sample 0: blocks 0..7, loop starts on blocks 2 and 5, end at 7 with repeat.
    sbf[2 * 16 + 1] = 0x04;
    sbf[5 * 16 + 1] = 0x04;
    sbf[7 * 16 + 1] = 0x03;
    // Sample 1: one block at 8 carrying end and loop start; bytes after it are not decoded.
    sbf[8 * 16 + 1] = 0x05;
    // Offsets and sizes are in bytes of the SBF, which is 12 * 16 = 192 long. The last entry spans
    // 160 to 208 and so leaves it.
    const std::vector<ShfHeader> headers = {
        {0, 0, 8 * 16, 4096, {}},
        {0, 8 * 16, 4 * 16, 4096, {}},
        {0, 9 * 16, 48, 4096, {}},   // no end flag
        {0, 10 * 16, 48, 4096, {}},  // runs past the SBF
    };
    auto s0 = bank_sample(headers, sbf, 0);
    ASSERT_TRUE(s0);
    EXPECT_EQ(s0->samples.size(), 224u);
    EXPECT_EQ(s0->samples, decode_adpcm(ByteVec(sbf.begin(), sbf.begin() + 128)));
    EXPECT_TRUE(s0->looping);
    // The loop start is counted in samples: block 5 * 28 = 140.
    EXPECT_EQ(s0->loop_start, 140u);

    auto s1 = bank_sample(headers, sbf, 1);
    ASSERT_TRUE(s1);
    EXPECT_EQ(s1->samples, decode_adpcm(ByteVec(sbf.begin() + 128, sbf.begin() + 144)));
    // 0x05 is end plus loop start without the repeat bit, so the sample plays once and its loop
    // start is reported as 0.
    EXPECT_FALSE(s1->looping);
    EXPECT_EQ(s1->loop_start, 0u);

    // Block 9 is at 0x90 in the SBF, yet the message says 0x0, because the scan runs on the
    // sample's own slice.
    EXPECT_EQ(error_of(bank_sample(headers, sbf, 2)), "sample at 0x0 runs past the data without an end flag");
    EXPECT_EQ(error_of(bank_sample(headers, sbf, 3)), "sample 3 past the SBF");
    EXPECT_EQ(error_of(bank_sample(headers, sbf, 4)), "no sample 4");
    // In 32 bits 0xFFFFFFF0 + 0x20 wraps to 0x10, which would look like a range inside the SBF;
    // the end check must not be fooled by it.
    const std::vector<ShfHeader> wrapping = {{0, 0xFFFFFFF0, 0x20, 0, {}}};
    EXPECT_EQ(error_of(bank_sample(wrapping, sbf, 0)), "sample 0 past the SBF");
}

TEST(StreamData, CutsTheStreamAtItsFirstEndMarker) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> markers = {{0x100, 5}, {0x12345, 9}, {0x200, 9}};
    const ByteVec header = test::stream_header(markers);
    ByteVec bin = header;
    const auto data_at = static_cast<std::uint32_t>(bin.size());
    const ByteVec data = test::counting_bytes(0x12400);
    bin.insert(bin.end(), data.begin(), data.end());

    auto got = stream_data(bin, {0, static_cast<std::uint32_t>(header.size()), data_at, 0});
    ASSERT_TRUE(got) << got.error().message();
    EXPECT_EQ(got->data(), bin.data() + data_at);
    // Kind 9 ends the stream, and the first such marker counts even though a later one has a lower
    // position. Its 0x12345 is rounded down to a multiple of 0x100, giving 0x12300.
    EXPECT_EQ(got->size(), 0x12300u);
}

TEST(StreamData, ReportsDamagedHeaders) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> end_only = {{0x400, 9}};
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> no_end = {{0x400, 5}, {0x500, 6}};
    ByteVec with_end = test::stream_header(end_only);   // 48 bytes
    ByteVec without_end = test::stream_header(no_end);  // 80 bytes
    ByteVec huge_count = without_end;
    test::patch_u32(huge_count, 4, 0xFFFFFFFF);  // billions of entries, all but two past the header
    ByteVec kind_outside = with_end;
    kind_outside.resize(16 + 10);  // the kind word of the one marker is cut

    struct Row { const char* name; ByteVec bin; StreamLutEntry entry; std::string message; };
    // An entry gives header offset, header size and data offset. Reads within the header are
    // bounded by the header size and not by the file: the 6-byte header fails in a 0x6-byte buffer
    // although the file has 48 bytes. Markers that do not fit in the header end the search instead
    // of raising a read error.
    const Row rows[] = {
        {"header past the file", with_end, {40, 16, 0, 0},
         "read out of bounds for stream header at 0x28 (+0x10) in a 0x30-byte buffer"},
        {"header of 6 bytes", with_end, {0, 6, 0, 0}, "read out of bounds for u32 at 0x4 (+0x4) in a 0x6-byte buffer"},
        {"header of 12 bytes", with_end, {0, 12, 0, 0},
         "read out of bounds for u32 at 0xc (+0x4) in a 0xc-byte buffer"},
        {"data past the file", with_end, {0, 48, 48, 0},
         "read out of bounds for stream data at 0x30 (+0x400) in a 0x30-byte buffer"},
        {"no end marker", without_end, {0, 80, 0, 0}, "stream without an end marker"},
        {"huge marker count", huge_count, {0, 80, 0, 0}, "stream without an end marker"},
        {"kind word cut off", kind_outside, {0, 26, 0, 0}, "stream without an end marker"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(stream_data(row.bin, row.entry)), row.message);
    }
}

}  // namespace
}  // namespace gw
