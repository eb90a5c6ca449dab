/*
 * Checks the reading of a script entry in two stages. NisScript::parse splits the entry into
 * header, streams and keys and reports an error for the first field that does not fit.
 * NisStream::decode turns the code bytes of one stream into events and has no error result: it
 * returns what it decoded before the point where it stopped. The builder in the level records
 * support writes the entries, and damaged ones are made by changing its spec or by patching its
 * bytes.
 */
#include "formats/level/nis.hpp"

#include <gtest/gtest.h>

#include "support/level/level_records.hpp"

namespace gw {
namespace {

TEST(NisScript, ReadsHeaderStreamsAndKeysPastTheGap) {
    test::NisScriptSpec spec;
    // Only the high byte is set, so a parser that looked at the low byte alone would read the flag
    // as false.
    spec.flag = 0x0100;
    spec.loop_start = 30;
    spec.end_time = 600;
    spec.streams = {{1, 2, {0x04, 0x10, 0x00, 0x00}}, {3, 4, {}}};
    test::NisKeySpec key;
    key.values = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    key.tag = {'C', 'A', 'M', '1'};
    key.extra = 0.5f;
    key.time = 12.0f;
    // The checks below look at the second key, which is right only if both the gap and the length
    // of a whole key are stepped over correctly.
    spec.keys = {key, key};
    spec.gap = 16;
    auto s = NisScript::parse(0x1234ABCD, test::nis_script_entry(spec));
    ASSERT_TRUE(s.has_value()) << s.error().message();
    EXPECT_EQ(s->id, 0x1234ABCDu);
    EXPECT_TRUE(s->flag);
    EXPECT_EQ(s->loop_start, 30);
    EXPECT_EQ(s->end_time, 600);
    ASSERT_EQ(s->streams.size(), 2u);
    EXPECT_EQ(s->streams[0].param_a, 1);
    EXPECT_EQ(s->streams[0].param_b, 2);
    EXPECT_EQ(s->streams[0].code, (std::vector<std::uint8_t>{0x04, 0x10, 0x00, 0x00}));
    EXPECT_TRUE(s->streams[1].code.empty());
    ASSERT_EQ(s->keys.size(), 2u);
    EXPECT_EQ(s->keys[1].values[8], 9.0f);
    EXPECT_EQ(s->keys[1].tag, (std::array<std::uint8_t, 4>{'C', 'A', 'M', '1'}));
    EXPECT_EQ(s->keys[1].extra, 0.5f);
    EXPECT_EQ(s->keys[1].time, 12.0f);

    // A default spec gives an entry with no streams and no keys, which is valid and not an error.
    auto empty = NisScript::parse(1, test::nis_script_entry({}));
    ASSERT_TRUE(empty.has_value());
    EXPECT_FALSE(empty->flag);
    EXPECT_TRUE(empty->streams.empty());
    EXPECT_TRUE(empty->keys.empty());
}

TEST(NisScript, ReportsTheFirstDamagedField) {
    // Builds an entry with one stream of three code bytes and one key, after letting the caller
    // alter the spec. The offsets patched below hold for this shape only: the stream header is at
    // 14, its code at 18 to 20, the key header at 21 and the key at 29.
    auto entry = [](auto change) {
        test::NisScriptSpec spec;
        spec.streams = {{0, 0, {1, 2, 3}}};
        spec.keys = {test::NisKeySpec{}};
        change(spec);
        return test::nis_script_entry(spec);
    };
    auto good = entry([](auto&) {});
    auto bad_magic = good;
    bad_magic[0] = 0x1D;
    auto small_size = good;
    // The size counts the four-byte stream header too, so 4 is the smallest valid value and 3
    // cannot even cover the header.
    small_size[14] = 3;  // the first stream's size word
    auto past_end = entry([](auto& s) { s.keys.clear(); });
    past_end.resize(past_end.size() - 8);  // drop the key header: the stream's code now ends the entry
    // The true size is 7, four header bytes and three of code. With 8 the parser wants four code
    // bytes at 0x12, but the entry ends at 0x15.
    past_end[14] = 8;  // claims one byte more than is left
    auto short_tag = good;
    // A key is 48 bytes: nine floats, then tag, extra and time at four bytes each. Taking off 12
    // ends the entry just before the tag at 0x41, and adding 2 leaves half of it.
    short_tag.resize(short_tag.size() - 12 + 2);  // the key ends inside its tag

    struct Row { const char* name; std::vector<std::uint8_t> bytes; std::string message; };
    // The 63-stream row changes the stored count and not the streams, so the limit has to be
    // reported before the missing streams are.
    const Row rows[] = {
        {"one byte", {0x1C}, "read out of bounds for u16 at 0x0 (+0x2) in a 0x1-byte buffer"},
        {"magic", bad_magic, "script magic is not 0x1C"},
        {"63 streams", entry([](auto& s) { s.stream_count = 63; }), "more than 62 script streams"},
        {"size 3", small_size, "stream size below 4"},
        {"stream past the end", past_end, "read out of bounds for script stream at 0x12 (+0x4) in a 0x15-byte buffer"},
        {"short tag", short_tag, "read out of bounds for script key at 0x41 (+0x4) in a 0x43-byte buffer"},
        {"no key count", std::vector<std::uint8_t>(good.begin(), good.begin() + 21),
         "read out of bounds for u32 at 0x15 (+0x4) in a 0x15-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto got = NisScript::parse(0, row.bytes);
        ASSERT_FALSE(got.has_value());
        EXPECT_EQ(got.error().message(), row.message);
    }
    // 62 streams pass the count check.
    auto many = entry([](auto& s) { s.streams.assign(62, test::NisStreamSpec{}); });
    EXPECT_EQ(NisScript::parse(0, many).value().streams.size(), 62u);
}

std::vector<NisEvent> decode(std::vector<std::uint8_t> code) { return NisStream::decode(code); }

// Decoding goes by instruction length, so a wrong length shows up as wrong events after it. Op4
// takes three bytes and a spare one, which puts the next instruction at offset 4; the spare may be
// missing at the end of the code. The unknown 8 takes one byte and no spare, so the 0x0C right
// behind it is decoded.
TEST(NisStream, DecodesInstructionsAndStopsAtTheFirstThatDoesNotFit) {
    using namespace nis;
    struct Row { const char* name; std::vector<std::uint8_t> code; std::vector<NisEvent> events; };
    // An instruction cut short gives no event, not a partial one, except op19, which still gives
    // an event with value 0. In op7 the option byte is present even when the byte before it says
    // there is none: the 9 is stepped over and the 4 is still found. In op22 the first flag is
    // true for 1 only, while the second is true for 3 as well.
    const Row rows[] = {
        {"empty", {}, {}},
        {"two times", {0x04, 0x10, 0x00, 0x00, 0x05, 0x20, 0x00, 0x00}, {{Op4{16}}, {Op5{32}}}},
        {"no spare byte", {0x04, 0x10, 0x00}, {{Op4{16}}}},
        {"truncated operand", {0x04, 0x10}, {}},
        {"unknown then bare", {0x08, 0x0C, 0x00}, {{Other{8}}, {Op12{}}}},
        {"op19 whole", {0x13, 0x05, 0x00, 0x00, 0x00}, {{Op19{5}}}},
        {"op19 short", {0x13, 0x05}, {{Op19{0}}}},
        {"op19 then op9", {0x13, 0x05, 0x06, 0x01, 0x00, 0x00, 0x09}, {{Op19{0x10605}}, {Op9{}}}},
        {"bare kinds", {21, 0, 26, 0, 29, 0, 23, 0, 15, 0, 9}, {{Bare{21}}, {Bare{26}}, {Bare{29}}, {Op23{}}, {Op15{}}, {Op9{}}}},
        {"op6", {6, 0x34, 0x12}, {{Op6{0x1234}}}},
        {"op7 option present", {7, 1, 0, 0, 0, 1, 9, 1, 4, 2, 10, 0, 0, 0, 11, 0, 0, 0},
         {{Op7{1, 9, true, 4, {10, 11}}}}},
        {"op7 one byte short", {7, 1, 0, 0, 0, 1, 9, 1, 4, 2, 10, 0, 0, 0, 11, 0, 0}, {}},
        {"op7 no option", {7, 2, 0, 0, 0, 0, 9, 0, 4, 0}, {{Op7{2, std::nullopt, false, 4, {}}}}},
        {"op10", {10, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {{Op10{1, 2, 3}}}},
        {"op13", {13, 1, 4, 0, 9, 0}, {{Op13{true, 4, 9}}}},
        {"op18", {18, 1, 7, 0x78, 0x56, 0x34, 0x12}, {{Op18{7, {0x12345678}}}}},
        {"op18 list short", {18, 2, 7, 0x78, 0x56, 0x34, 0x12, 0}, {}},
        {"op20", {20, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 0, 0}, {{Op20{1, 2, 3, 4, 5, 6}}}},
        {"op22 first needs exactly 1", {22, 1, 0, 0, 0, 2, 3, 4, 0, 22, 1, 0, 0, 0, 1, 0, 4},
         {{Op22{1, false, true, 4}}, {Op22{1, true, false, 4}}}},
        {"op24", {24, 0, 5, 6}, {{Op24{false, 5, 6}}}},
        {"op27", {27, 9, 0, 0, 0, 1, 2}, {{Op27{9, {1, 2}}}}},
        {"op30", {30, 9, 0, 0, 0, 0x22, 0x11}, {{Op30{9, 0x1122}}}},
        {"op30 short", {30, 9, 0, 0, 0, 0x22}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decode(row.code), row.events);
    }
}

}  // namespace
}  // namespace gw
