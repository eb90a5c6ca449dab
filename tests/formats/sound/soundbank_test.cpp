/*
 * Builds sound bank files in memory, parses them and compares the result with the values that went
 * in. sample_params supplies a parameter set that test::sfx_block writes out and SfxParams::parse
 * reads back, with the stored count chosen apart from the number of voices. The tests on damaged
 * input compare whole error messages: the offset and buffer size in a message pin down which read
 * fails first, so reordering the reads in a parser can break them.
 */
#include "formats/sound/soundbank.hpp"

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

// The numbers differ from field to field except for three flags of 1, so a value read from a
// neighbour's place usually shows. The count is left unset, since callers hand the stored one to
// test::sfx_block.
SfxParams sample_params(std::size_t voices) {
    SfxParams p;
    p.word0 = 0x01020304;
    p.kind = 3;
    p.word8 = 8;
    p.word12 = 12;
    p.max_instances = 2;
    p.priority = 70;
    p.refuse_when_full = 1;
    p.duck_percent = 40;
    p.duck_time = 500;
    p.word40 = 0x40;
    p.seq_rand_min = 5;
    p.seq_rand_max = 9;
    p.sequence = 1;
    p.shuffle = 1;
    p.word58 = 0x58;
    p.seq_rand = 7;
    for (std::size_t i = 0; i < voices; ++i) {
        const auto k = static_cast<std::int32_t>(i);
        // Voice 0 gets sample -1 and voice 2 is {1, 200, 10, 88, 5, -98, 3}, so swapped entries
        // are noticed and the negative words must be read as signed.
        p.voices.push_back({k - 1, 100 * k, 10, 90 - k, 5, -100 + k, 3});
    }
    return p;
}

TEST(SoundBankList, ReadsBankNumbersInFileOrder) {
    const std::vector<std::uint32_t> banks = {7, 0, 0x12345678};
    EXPECT_EQ(parse_sbinfo(test::words_file(banks)).value(), banks);
    EXPECT_TRUE(parse_sbinfo({}).value().empty());
    EXPECT_EQ(error_of(parse_sbinfo(ByteVec(6))), "SBINFO size is not a multiple of 4");
}

TEST(SoundBank, ReadsHeadersTableAndBlocks) {
    const std::vector<ShfHeader> headers = {
        {1, 0, 32, 4096, {1, 2, 3, 4, 5}},
        {0, 32, 4800, 2048, {0, 0, 0, 0, 0xFFFFFFFF}},
    };
    const ByteVec first = test::sfx_block(sample_params(1), 0);
    const ByteVec second = test::sfx_block(sample_params(3), 2);
    // Id 100 is listed twice with blocks of different voice counts, so the lookup below can tell
    // which entry it got.
    const std::vector<std::pair<std::uint32_t, ByteVec>> entries = {{100, first}, {200, second}, {100, second}};
    const test::SfxFile sfx = test::sfx_file(entries);

    auto set = parse_sound_banks(test::shf_file(headers), sfx.bytes);
    ASSERT_TRUE(set) << set.error().message();
    EXPECT_EQ(set->headers, headers);
    ASSERT_EQ(set->sfx_table.size(), 3u);
    // Table offsets count from the start of the SFX file, not from the end of the table.
    EXPECT_EQ(set->sfx_table[1], (SfxTableEntry{200, static_cast<std::uint32_t>(sfx.block_offsets[1])}));
    EXPECT_EQ(set->sfx, sfx.bytes);

    // The first entry of an id wins; a block runs to the end of the file.
    auto block = set->sfx_block(100);
    ASSERT_TRUE(block);
    // Comparing addresses shows that the block is a view into set->sfx and not a copy, so it must
    // not outlive the set.
    EXPECT_EQ(block->data(), set->sfx.data() + sfx.block_offsets[0]);
    EXPECT_EQ(block->size(), sfx.bytes.size() - sfx.block_offsets[0]);
    EXPECT_FALSE(set->sfx_block(300));

    // An empty SHF is four zero bytes.
    EXPECT_TRUE(parse_sound_banks(ByteVec(4), sfx.bytes).value().headers.empty());
}

TEST(SoundBank, ReportsDamagedFiles) {
    const ByteVec shf = test::shf_file(std::vector<ShfHeader>(1));
    const std::vector<std::pair<std::uint32_t, ByteVec>> one = {{1, ByteVec(68)}};
    const ByteVec sfx = test::sfx_file(one).bytes;  // block at 12, file of 80 bytes

    // A header has nine words, so two of them need 4 + 2 * 36 = 76 bytes; 75 is one short.
    ByteVec two_headers_short(75);
    test::patch_u32(two_headers_short, 0, 2);
    ByteVec huge_count(40);
    test::patch_u32(huge_count, 0, 0xFFFFFFFF);
    // The word at 8 is the offset of the single entry, after the count at 0 and the id at 4.
    // Offset 80 equals the file size and is refused, while 79 still leaves one byte and is
    // accepted.
    ByteVec offset_at_end = sfx, offset_below_end = sfx;
    test::patch_u32(offset_at_end, 8, 80);
    test::patch_u32(offset_below_end, 8, 79);
    ByteVec sfx_table_short = sfx;
    // Nine entries end at 4 + 9 * 8 = 76. The tenth id still fits at 76, but its offset would
    // start at 80, which is the 0x50 in the message.
    test::patch_u32(sfx_table_short, 0, 10);  // claims 10 entries; the 10th word pair is past the end

    struct Row { const char* name; ByteVec shf, sfx; std::string message; };
    const Row rows[] = {
        {"short SHF", ByteVec(3), sfx, "read out of bounds for u32 at 0x0 (+0x4) in a 0x3-byte buffer"},
        {"SHF size", two_headers_short, sfx, "SHF: 2 headers do not fill 75 bytes"},
        {"huge SHF count", huge_count, sfx, "SHF: 4294967295 headers do not fill 40 bytes"},
        {"short SFX", shf, ByteVec(2), "read out of bounds for u32 at 0x0 (+0x4) in a 0x2-byte buffer"},
        {"SFX table past the end", shf, sfx_table_short,
         "read out of bounds for u32 at 0x50 (+0x4) in a 0x50-byte buffer"},
        {"block at the end", shf, offset_at_end, "SFX: a parameter block outside the file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_of(parse_sound_banks(row.shf, row.sfx)), row.message);
    }

    // One byte before the end passes the bank; the block itself is then too short.
    auto set = parse_sound_banks(shf, offset_below_end);
    ASSERT_TRUE(set);
    // The failing read is at 0x40 even in a one-byte block, so the voice count at +64 is read
    // before the other header words.
    EXPECT_EQ(error_of(SfxParams::parse(*set->sfx_block(1))),
              "read out of bounds for u32 at 0x40 (+0x4) in a 0x1-byte buffer");
}

TEST(SfxParams, ReadsHeaderFieldsAndCountPlusOneVoices) {
    const SfxParams want = sample_params(3);
    auto got = SfxParams::parse(test::sfx_block(want, 2));
    ASSERT_TRUE(got) << got.error().message();
    // The count keeps its stored value of 2 although three voices are read.
    EXPECT_EQ(got->count, 2u);
    EXPECT_EQ(got->voices, want.voices);
    EXPECT_EQ(got->word0, want.word0);
    EXPECT_EQ(got->kind, want.kind);
    EXPECT_EQ(got->word8, want.word8);
    EXPECT_EQ(got->word12, want.word12);
    EXPECT_EQ(got->max_instances, want.max_instances);
    EXPECT_EQ(got->priority, want.priority);
    EXPECT_EQ(got->refuse_when_full, want.refuse_when_full);
    EXPECT_EQ(got->duck_percent, want.duck_percent);
    EXPECT_EQ(got->duck_time, want.duck_time);
    EXPECT_EQ(got->word40, want.word40);
    EXPECT_EQ(got->seq_rand_min, want.seq_rand_min);
    EXPECT_EQ(got->seq_rand_max, want.seq_rand_max);
    EXPECT_EQ(got->sequence, want.sequence);
    EXPECT_EQ(got->shuffle, want.shuffle);
    EXPECT_EQ(got->word58, want.word58);
    EXPECT_EQ(got->seq_rand, want.seq_rand);
    EXPECT_EQ(got->voices[0].sample, -1);  // stream 0
}

TEST(SfxParams, CountsBelowOneStillHoldOneVoice) {
    // The stored count is signed: 0x80000000 is the lowest value, not two billion voices, and like
    // 0 and -5 it is raised to 0, which leaves the one extra voice.
    for (std::int32_t stored : {0, -5, static_cast<std::int32_t>(0x80000000)}) {
        SCOPED_TRACE(stored);
        auto got = SfxParams::parse(test::sfx_block(sample_params(1), stored));
        ASSERT_TRUE(got) << got.error().message();
        EXPECT_EQ(got->count, 0u);
        EXPECT_EQ(got->voices.size(), 1u);
    }
}

TEST(SfxParams, FailsWhenTheExtraVoiceIsMissing) {
    // Count 2 needs 68 + 3 * 28 bytes; a block ending after its count-th entry is one short.
    ByteVec block = test::sfx_block(sample_params(2), 2);
    // Two voices are written but a count of 2 promises three, so the third would begin at 68 + 56
    // = 124, or 0x7c, exactly where the block ends.
    ASSERT_EQ(block.size(), 68u + 56u);
    EXPECT_EQ(error_of(SfxParams::parse(block)), "read out of bounds for u32 at 0x7c (+0x4) in a 0x7c-byte buffer");
    // A count of two billion fails at the first missing word without sizing anything by it.
    ByteVec huge = test::sfx_block(sample_params(1), 0x7FFFFFFF);
    // The single voice ends at 68 + 28 = 96, or 0x60, so the second one fails on its first word.
    EXPECT_EQ(error_of(SfxParams::parse(huge)), "read out of bounds for u32 at 0x60 (+0x4) in a 0x60-byte buffer");
    EXPECT_EQ(error_of(SfxParams::parse(ByteVec(67))), "read out of bounds for u32 at 0x40 (+0x4) in a 0x43-byte buffer");
}

TEST(StreamTable, ReadsWholeEntriesAndIgnoresATail) {
    const std::vector<StreamLutEntry> entries = {{0, 64, 64, 1}, {0x1000, 48, 0x2000, 0xFFFFFFFF}};
    ByteVec lut = test::streams_lut(entries);
    EXPECT_EQ(parse_streams_lut(lut).value(), entries);
    // Two entries of 16 bytes take 32, so 40 leaves a tail of 8 that is dropped without an error.
    // At 15 bytes not even one entry is whole, and the result is an empty list.
    lut.resize(40);
    EXPECT_EQ(parse_streams_lut(lut).value(), entries);
    lut.resize(15);
    EXPECT_TRUE(parse_streams_lut(lut).value().empty());
}

}  // namespace
}  // namespace gw
