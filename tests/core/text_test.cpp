#include "core/text.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(Utf8Lossy, ReplacesEachInvalidSequenceOnce) {
    struct Row {
        std::string in, out;
    };
    const Row rows[] = {
        {"GLASSWING", "GLASSWING"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated 3-byte sequence: one replacement
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: two stray bytes
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Row& row : rows) EXPECT_EQ(utf8_lossy(row.in), row.out);
}

TEST(Utf8, DecodesStrictlyAndMeasuresEachBadSequence) {
    struct Row {
        std::string_view in;
        char32_t code;
        std::size_t length;
        bool valid;
    };
    const Row rows[] = {
        {"A", U'A', 1, true},
        {"\xC3\xA9", U'\u00E9', 2, true},
        {"\xE2\x82\xAC", U'\u20AC', 3, true},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"\xC0\xA0", U'\uFFFD', 1, false},          // overlong space: never a lead byte
        {"\xE0\x80\x80", U'\uFFFD', 1, false},      // overlong 3-byte form
        {"\xF0\x80\x80\x80", U'\uFFFD', 1, false},  // overlong 4-byte form
        {"\xED\xA0\x80", U'\uFFFD', 1, false},      // surrogate
        {"\xF4\x90\x80\x80", U'\uFFFD', 1, false},  // above U+10FFFF
        {"\xE2\x82", U'\uFFFD', 2, false},          // truncated: the valid prefix is one sequence
        {"\xE2\x82"
         "A",
         U'\uFFFD', 2, false},
        {"\x80", U'\uFFFD', 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(std::string(row.in)));
        const Utf8Char c = utf8_decode(row.in, 0);
        EXPECT_EQ(c.code, row.code);
        EXPECT_EQ(c.length, row.length);
        EXPECT_EQ(c.valid, row.valid);
        EXPECT_EQ(utf8_valid(row.in), row.valid && row.length == row.in.size());
    }
}

TEST(Utf8, LengthCountsCharactersAndEachBadSequenceAsOne) {
    EXPECT_EQ(utf8_length(""), 0u);
    EXPECT_EQ(utf8_length("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(utf8_length("\xff\xfe"), 2u);
    EXPECT_EQ(utf8_length("a\xE2\x82"), 2u);  // a cut sequence is one
}

TEST(Utf8, AppendsEveryLengthAndReplacesWhatIsNoCharacter) {
    std::string out;
    for (const char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) utf8_append(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    out.clear();
    utf8_append(out, 0xD800);
    utf8_append(out, 0x110000);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(TextHelpers, TrimUnicodeWhiteSpaceButNeverABadSequence) {
    struct Row {
        std::string_view in, out;
    };
    const Row rows[] = {
        {"  a b \t\r\n", "a b"},
        {"\xC2\xA0x\xE3\x80\x80", "x"},  // no-break and ideographic spaces
        {"\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
        {" \xE2\x82 ", "\xE2\x82"},
        {" \t ", ""},
        {"", ""},
    };
    for (const Row& row : rows) EXPECT_EQ(trim_white_space(row.in), row.out);
}

TEST(TextHelpers, ChangeAndCompareOnlyAsciiCase) {
    EXPECT_EQ(ascii_lowercase("SLUS_286.41 \xC3\x89"), "slus_286.41 \xC3\x89");
    EXPECT_EQ(ascii_uppercase("files.bin \xC3\xA9"), "FILES.BIN \xC3\xA9");
    EXPECT_TRUE(equal_ignoring_ascii_case("Files.Bin", "FILES.BIN"));
    EXPECT_FALSE(equal_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));
    EXPECT_FALSE(equal_ignoring_ascii_case("FILES", "FILES.BIN"));
}

}  // namespace
}  // namespace gw
