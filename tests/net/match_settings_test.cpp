// The match's settings through the 627-byte block and the match start
// message: the default record word by word, the bot list's cap, the blocks
// a peer could send, and the conversions to and from the match record.
#include "net/match_settings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "support/bytes.hpp"
#include "support/core/match_start_kit.hpp"

namespace gw::net {
namespace match_settings_test {

using test::ByteVec;

// The encoder takes a span of fixed extent, so the buffer must have exactly the block's size
// before it is called.
ByteVec block_of(const MatchSettings& s) {
    ByteVec out(MATCH_SETTINGS_SIZE);
    encode_match_settings(s, std::span<std::uint8_t, MATCH_SETTINGS_SIZE>(out.data(), MATCH_SETTINGS_SIZE));
    return out;
}

// Reads a little-endian word: the bytes EF BE 00 00 give 0xBEEF. Each byte is widened before its
// shift, since a byte of 0x80 or more shifted by 24 would not fit a signed int.
std::uint32_t word_at(const ByteVec& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

using test::counting_bot;
using test::filled_match_start;

TEST(MatchSettings, TheDefaultRecordWordByWord) {
    MatchStart start = MatchStart::defaults();
    start.arena = 0x7000011;
    const ByteVec b = block_of(match_settings_from_start(start));
    // The head is 20 words, bytes 0 to 79. The arena set above is word 11, at byte 44; the other
    // words are the defaults.
    const std::array<std::uint32_t, 20> head{0, 0, 1, 1, 0, 0, 0, 0, 10, 600, 1, 0x7000011, 1, 0, 0, 0, 0, 1, 0, 1};
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(word_at(b, 4 * k), head[k]) << "word " << k;
    // Sixteen slots of four words follow the head: 80 + 16 * 16 = 336, where the next part begins.
    for (std::size_t i = 0; i < 16; ++i) {
        const std::array<std::uint32_t, 4> slot{word_at(b, 80 + 16 * i), word_at(b, 84 + 16 * i),
                                                word_at(b, 88 + 16 * i), word_at(b, 92 + 16 * i)};
        EXPECT_EQ(slot, (std::array<std::uint32_t, 4>{0, 0, 0, 1})) << "slot " << i;
    }
    EXPECT_EQ(ByteVec(b.begin() + 336, b.end()), ByteVec(627 - 336, 0));
}

// The values run 2 to 6 and 9 to 16 in the head and go on with 17 to 20 at byte 340, so a field
// written in its neighbour's place shows up.
TEST(MatchSettings, EachWordAtItsOffset) {
    const ByteVec b = block_of(match_settings_from_start(filled_match_start()));
    const std::array<std::uint32_t, 20> head{1,  0x400,      0xFFFF,     2,  3,  4,  5,  6,  0xFFFFFFFF, 0xFFFFFFFF,
                                             0x20000400, 0x07000023, 9, 10, 11, 12, 13, 14, 15, 16};
    for (std::size_t k = 0; k < head.size(); ++k) EXPECT_EQ(word_at(b, 4 * k), head[k]) << "word " << k;
    EXPECT_EQ(word_at(b, 80 + 16 * 5 + 4), 8u);  // slot 5's character
    EXPECT_EQ(word_at(b, 336), 0xBEEFu);          // the running word, then two zero bytes
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(word_at(b, 340 + 4 * k), 17 + k);
    EXPECT_EQ(b[356], 4);
    for (std::size_t k = 0; k < 4; ++k) {
        const BotProfile p = counting_bot(static_cast<std::uint8_t>(k));
        // Profiles are 18 bytes each from byte 357, so the one with k = 1 fills bytes 375 to 392.
        // Room for 15 of them ends exactly at the block's end: 357 + 15 * 18 = 627.
        EXPECT_EQ(ByteVec(b.begin() + 357 + 18 * k, b.begin() + 375 + 18 * k), ByteVec(p.bytes.begin(), p.bytes.end()));
    }
    // The places of the eleven absent profiles must be zero, not leftovers.
    EXPECT_EQ(ByteVec(b.begin() + 357 + 18 * 4, b.end()), ByteVec(627 - 357 - 18 * 4, 0));
}

// The record without its names and seed, which travel elsewhere.
TEST(MatchSettings, ComesBackFromTheBlockAndTheStartMessage) {
    const MatchStart start = filled_match_start();
    const MatchSettings settings = match_settings_from_start(start);
    for (const MatchSlot& slot : settings.slots) EXPECT_EQ(slot.name, "");
    EXPECT_EQ(settings.match_seed, 0u);

    // The names are lost on the way, so the expected record is the original with its names
    // cleared. The seed is not lost, because it is handed in beside the settings.
    MatchStart unnamed = start;
    for (MatchSlot& slot : unnamed.slots) slot.name.clear();
    EXPECT_EQ(match_start_from_settings(settings, start.match_seed), unnamed);

    const std::optional<MatchSettings> back = decode_match_settings(block_of(settings));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, settings);
    // The sign has to survive the trip through unsigned words.
    EXPECT_EQ(back->duration, -1);

    // The message is a kind byte of 1, the 627-byte block and the seed in little-endian order: 1 +
    // 627 + 4 = 632 bytes.
    const auto record = write_match_settings_record(settings, 0xCAFEF00D);
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(ByteVec(record.begin() + 1, record.begin() + 628), block_of(settings));
    EXPECT_EQ(ByteVec(record.begin() + 628, record.end()), (ByteVec{0x0D, 0xF0, 0xFE, 0xCA}));
    const std::optional<AcceptedSettings> accepted = read_match_settings_record(record);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(*accepted, (AcceptedSettings{0xCAFEF00D, settings}));

    // Bytes after the 632nd are ignored, but another kind or a message one byte short is refused.
    ByteVec longer(record.begin(), record.end());
    longer.push_back(9);
    EXPECT_EQ(read_match_settings_record(longer), accepted);
    ByteVec other_kind = longer;
    other_kind[0] = 2;
    EXPECT_FALSE(read_match_settings_record(other_kind));
    EXPECT_FALSE(read_match_settings_record(std::span(record).first(631)));
}

TEST(MatchSettings, BlocksAsTheyMayArrive) {
    MatchStart many = MatchStart::defaults();
    for (std::uint8_t k = 0; k < 20; ++k) many.bot_profiles.push_back(counting_bot(k));
    // The encoder keeps the first 15 of the 20 profiles and writes 15, not 20, as the count.
    const ByteVec cut = block_of(many);
    EXPECT_EQ(cut[356], 15);
    const std::optional<MatchSettings> fifteen = decode_match_settings(cut);
    ASSERT_TRUE(fifteen);
    EXPECT_EQ(fifteen->bot_profiles, std::vector(many.bot_profiles.begin(), many.bot_profiles.begin() + 15));

    // The count comes from the peer and has to be capped on reading too: 200 profiles would take
    // 3600 bytes, far past the end of the block.
    ByteVec count_200 = cut;
    count_200[356] = 200;
    EXPECT_EQ(decode_match_settings(count_200)->bot_profiles.size(), 15u);

    // One byte short of 627 is refused, while 73 bytes of filler after the block change nothing in
    // the result.
    const ByteVec plain = block_of(match_settings_from_start(filled_match_start()));
    EXPECT_FALSE(decode_match_settings(std::span(plain).first(626)));
    ByteVec seven_hundred = plain;
    seven_hundred.resize(700, 0xEE);
    EXPECT_EQ(decode_match_settings(seven_hundred), decode_match_settings(plain));

    // Word 0 is a flag, word 8 sixteen bits widened; bytes 338..339 are not read.
    ByteVec odd = plain;
    odd[0] = 7;
    // 65538 is 0x00010002, so keeping the low sixteen bits leaves the 2 expected below.
    for (std::size_t k = 0; k < 4; ++k) odd[8 + k] = std::array<std::uint8_t, 4>{2, 0, 1, 0}[k];  // 65538
    // Read as a full word, the field at byte 336 would now be 0x00AABEEF; the check below wants
    // 0xBEEF still.
    odd[338] = 0xAA;
    const std::optional<MatchSettings> read = decode_match_settings(odd);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->running, 1);
    EXPECT_EQ(read->human_count, 2);
    EXPECT_EQ(read->running_word, 0xBEEF);
}

}  // namespace match_settings_test
}  // namespace gw::net
