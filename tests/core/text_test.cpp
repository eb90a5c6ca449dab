/*
 * Checks the text helpers against tables of byte strings whose expected results are written out by
 * hand, not computed. Awkward input such as overlong forms, encoded surrogates, cut sequences and
 * stray bytes returns in several tests, so the helpers have to agree on how many bytes make up one
 * bad sequence. The tests share no state and need no order.
 */
#include "core/text.hpp"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(Utf8Lossy, ReplacesEachInvalidSequenceOnce) {
    struct Row {
        // Strings with a length, not char pointers: the last row holds a NUL in the middle, and a
        // pointer would end it after "a".
        std::string in, out;
    };
    // The number of EF BF BD groups is the point of each row. E2 82 starts a valid character and
    // so counts as one bad sequence, while ED may not be followed by A0, so all three bytes of the
    // surrogate stand alone. The literals are split after \xFF because the "b" would otherwise be
    // read as another hex digit.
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
        // A bad sequence still has a length of at least one, so a loop that steps by length keeps
        // moving.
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
        // Prints the bytes in escaped form, since many rows are not valid text.
        SCOPED_TRACE(::testing::PrintToString(std::string(row.in)));
        const Utf8Char c = utf8_decode(row.in, 0);
        EXPECT_EQ(c.code, row.code);
        EXPECT_EQ(c.length, row.length);
        EXPECT_EQ(c.valid, row.valid);
        // utf8_decode looks at the first sequence only, utf8_valid at the whole input, so they
        // agree only when a valid character fills the row.
        EXPECT_EQ(utf8_valid(row.in), row.valid && row.length == row.in.size());
    }
}

TEST(Utf8, LengthCountsCharactersAndEachBadSequenceAsOne) {
    EXPECT_EQ(utf8_length(""), 0u);
    // Ten bytes, 1 + 2 + 3 + 4, make four characters.
    EXPECT_EQ(utf8_length("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 4u);
    EXPECT_EQ(utf8_length("\xff\xfe"), 2u);
    EXPECT_EQ(utf8_length("a\xE2\x82"), 2u);  // a cut sequence is one
}

TEST(Utf8, AppendsEveryLengthAndReplacesWhatIsNoCharacter) {
    std::string out;
    for (const char32_t c : {U'A', U'\u00E9', U'\u20AC', U'\U0001F600'}) utf8_append(out, c);
    EXPECT_EQ(out, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    out.clear();
    // A surrogate and the first value past U+10FFFF: each adds a replacement character and is not
    // dropped.
    utf8_append(out, 0xD800);
    utf8_append(out, 0x110000);
    EXPECT_EQ(out, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// What a clipboard of UTF-16 units hands over: cut after 4096 units (a pair
// never split: its first half alone is unpaired), stopped at a NUL, and each
// unpaired surrogate, in either of its byte forms, one U+FFFD.
TEST(ClipboardText, CutsAtUnitsAndReplacesUnpairedSurrogates) {
    const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E, two units
    const std::string fffd = "\xEF\xBF\xBD";
    struct Row {
        const char* name;
        std::string in;
        std::size_t max_units;
        std::string out;
    };
    // The limit counts UTF-16 units, not bytes. "ab" and the clef are four units, so a limit of 3
    // leaves the lone half D834, which becomes U+FFFD. ED A0 B4 and ED B4 9E encode D834 and DD1E,
    // which join to U+1D11E in that order only.
    const Row rows[] = {
        {"5000 units are read as 4096", std::string(5000, 'a'), 4096, std::string(4096, 'a')},
        {"exactly the cut", std::string(4096, 'b'), 4096, std::string(4096, 'b')},
        {"a pair kept whole", "x" + clef + "y", 4096, "x" + clef + "y"},
        {"a pair across the cut", "ab" + clef, 3, "ab" + fffd},
        {"a pair that just fits", "a" + clef, 3, "a" + clef},
        {"stops at a NUL", std::string("ab\0cd", 5), 4096, "ab"},
        {"empty", "", 4096, ""},
        {"lone high surrogate", "a\xED\xA0\x80" "b", 4096, "a" + fffd + "b"},
        {"lone low surrogate", "\xED\xB0\x80", 4096, fffd},
        {"encoded pair joined", "\xED\xA0\xB4\xED\xB4\x9E", 4096, clef},
        {"low before high", "\xED\xB4\x9E\xED\xA0\xB4", 4096, fffd + fffd},
        {"a bad byte", "a\xFF" "b", 4096, "a" + fffd + "b"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clipboard_text(row.in, row.max_units), row.out);
    }
}

TEST(TextHelpers, TrimUnicodeWhiteSpaceButNeverABadSequence) {
    struct Row {
        std::string_view in, out;
    };
    // C0 A0 would be a space to a lax decoder; here it has to stay, as does the cut E2 82 once the
    // real spaces around it are gone.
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
    // The two letters differ only in bit 0x20 of their last byte, just as ASCII cases do, so
    // folding that touched bytes above 0x7F would wrongly match them.
    EXPECT_FALSE(equal_ignoring_ascii_case("\xC3\xA9", "\xC3\x89"));
    EXPECT_FALSE(equal_ignoring_ascii_case("FILES", "FILES.BIN"));
}

}  // namespace
}  // namespace gw
