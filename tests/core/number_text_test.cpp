/*
 * Checks the number parsers, the piece-by-piece readers and the lists built on them, and the
 * grouped number format. The integer parsers are compared with slow reference readings written out
 * here, run over one shared list of awkward texts, and the float parser with std::from_chars.
 * Tables of fixed rows then cover what differs between parsers: which of them trim, which drop a
 * prefix, and which skip a bad piece instead of stopping. The grouped format is checked against
 * fmt with a locale made for the purpose.
 */
#include "core/number_text.hpp"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/expect.hpp"

namespace gw {
namespace {

using Kind = NumberError::Kind;

// What a plain reading of the rule gives: one optional "+", then digits only,
// read by std::from_chars into a wide type and range-checked by hand.
template <class T>
NumberResult<T> reference_unsigned(std::string_view text, int radix) {
    // Only a text that is empty from the start is Empty; a lone plus becomes empty after its sign
    // is dropped and counts as InvalidDigit.
    if (text.empty()) return std::unexpected(NumberError{Kind::Empty});
    if (text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::unexpected(NumberError{Kind::InvalidDigit});
    // All characters are checked before any value is built, so a wrong character wins over an
    // overflow. A second sign fails here too, as in "++1".
    for (const char c : text) {
        const bool digit = (c >= '0' && c <= '9') ||
                           (radix == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return std::unexpected(NumberError{Kind::InvalidDigit});
    }
    // Before each step the value is at most 64 bits wide, so multiplying by 16 and adding a digit
    // cannot overflow 128 bits. The check inside the loop keeps that true however long the text
    // is, and leading zeros cost nothing.
    unsigned __int128 wide = 0;
    for (const char c : text) {
        unsigned d = 0;
        std::from_chars(&c, &c + 1, d, radix);
        wide = wide * static_cast<unsigned>(radix) + d;
        if (wide > std::numeric_limits<std::uint64_t>::max()) return std::unexpected(NumberError{Kind::Overflow});
    }
    // The narrower limit comes last: "256" passes the 64-bit check and overflows only for an 8-bit
    // type.
    if (wide > std::numeric_limits<T>::max()) return std::unexpected(NumberError{Kind::Overflow});
    return static_cast<T>(wide);
}

NumberResult<std::int32_t> reference_i32(std::string_view text) {
    if (text.empty()) return std::unexpected(NumberError{Kind::Empty});
    const bool negative = text.front() == '-';
    // At most one sign is dropped, so "+-1" still holds a minus and fails the digit check below.
    if (negative || text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::unexpected(NumberError{Kind::InvalidDigit});
    std::int64_t value = 0;
    // The text holds digits only by now. Reading it without its sign into 64 bits leaves room for
    // 2147483648, the size of the lowest 32-bit value.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The error code is tested first because value is left at 0 when the number does not fit 64
    // bits. For "-2147483648" the negated value equals the minimum and passes; "-2147483649" is
    // one below and fails.
    const bool too_big = ec != std::errc{} || end != text.data() + text.size() ||
                         (negative ? -value < std::numeric_limits<std::int32_t>::min()
                                   : value > std::numeric_limits<std::int32_t>::max());
    // The sign alone picks the kind, so a negative number too long even for 64 bits is still an
    // Underflow.
    if (too_big) return std::unexpected(NumberError{negative ? Kind::Underflow : Kind::Overflow});
    return static_cast<std::int32_t>(negative ? -value : value);
}

// Boundaries of every width, signs alone and doubled, characters that are not
// digits of the radix, blanks that are never trimmed, and many leading zeros.
const std::vector<std::string> TEXTS = {
    "", "+", "-", "++1", "+-1", "-+1", "0", "+0", "-0", "7", "+7", "-7", "255", "256", "+255", "-128", "-129",
    "65535", "65536", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
    "18446744073709551615", "18446744073709551616", "99999999999999999999999", " 1", "1 ", "\t1", "1a", "a",
    "ff", "FF", "fFfFfFfF", "100000000", "0x10", "1_0", "1.0", "1e3", "000000000000000000000000000255",
    "\xD9\xA1",  // ARABIC-INDIC DIGIT ONE: a digit, but not an ASCII one
};

TEST(NumberText, IntegerParsersMatchThePlainRule) {
    // Every text goes through every width, so one entry can be valid for one parser and an error
    // for the next: 65536 overflows 16 bits and fits 32. The error kinds are compared along with
    // the values.
    for (const std::string& text : TEXTS) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_u8(text), reference_unsigned<std::uint8_t>(text, 10));
        EXPECT_EQ(parse_u8_str(text), reference_unsigned<std::uint8_t>(text, 10));
        EXPECT_EQ(parse_u16(text), reference_unsigned<std::uint16_t>(text, 10));
        EXPECT_EQ(parse_u32(text), reference_unsigned<std::uint32_t>(text, 10));
        EXPECT_EQ(parse_i32(text), reference_i32(text));
        EXPECT_EQ(parse_u64_radix(text, 10), reference_unsigned<std::uint64_t>(text, 10));
        EXPECT_EQ(parse_u64_radix(text, 16), reference_unsigned<std::uint64_t>(text, 16));
    }
    // A radix other than the two used above is a caller's mistake and throws, while bad text comes
    // back as an error value.
    EXPECT_THROW((void)parse_u64_radix("1", 8), std::invalid_argument);
}

TEST(NumberText, HexParsersDropTheirPrefixesByTheirOwnRules) {
    // Drops the prefix as often as it is repeated, so "0x0x1f" leaves "1f".
    const auto without_prefixes = [](std::string_view t) {
        while (t.starts_with("0x")) t.remove_prefix(2);
        return t;
    };
    for (const std::string& text : TEXTS) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_level_id(text), reference_unsigned<std::uint32_t>(without_prefixes(text), 16));
        EXPECT_EQ(parse_hex_u32("0x0x" + text), reference_unsigned<std::uint32_t>(without_prefixes(text), 16));
        // Here only one prefix goes. With the text "0x10" the parser gets "0x0x10", and the "x"
        // that remains is an invalid digit.
        EXPECT_EQ(parse_hex_u64("0x" + text), reference_unsigned<std::uint64_t>(text, 16));
    }
    struct Row {
        std::string_view text;
        // None stands for any failure; the kind of error is not compared in these rows.
        std::optional<std::uint64_t> hex_value, hex_u64;
    };
    const Row rows[] = {
        {"0x07000023", 0x07000023, 0x07000023},
        {" \t0x0x1f\n", 0x1f, std::nullopt},  // only parse_hex_value trims
        {"07000023", 0x07000023, std::nullopt},  // parse_hex_u64 needs its "0x"
        {"0X10", std::nullopt, std::nullopt},  // the prefix is lower case
        {"0x", std::nullopt, std::nullopt},
        {"0x+1", 1, 1},
        {"\xE3\x80\x80" "42\xE3\x80\x80", 0x42, std::nullopt},  // IDEOGRAPHIC SPACE is white space
        {"0x1ffffffff", std::nullopt, 0x1ffffffff},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const auto v = parse_hex_value(row.text);
        // The result is widened to 64 bits so that both parsers can be compared with columns of
        // the same type.
        EXPECT_EQ(v ? std::optional<std::uint64_t>(*v) : std::nullopt, row.hex_value);
        const auto w = parse_hex_u64(row.text);
        EXPECT_EQ(w ? std::optional<std::uint64_t>(*w) : std::nullopt, row.hex_u64);
    }
}

TEST(NumberText, FloatsAreTheStandardReadingAfterOnePlus) {
    const std::vector<std::string> texts = {"1.5", "+1.5", "-1.5", "+-1.5", "++1", "-", "+", "", "inf", "+inf",
                                            "-infinity", "nan", "1e5", "1E-3", "1e39", "-1e39", "1e-50", ".5",
                                            "5.", " 1", "1 ", "1,5", "0x1p3", "3.4028235e38", "1.5f"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string_view stripped = text;
        // std::from_chars takes no leading plus, so one is removed by hand. It stays in front of a
        // minus, because otherwise "+-1.5" would turn into a valid "-1.5".
        if (stripped.starts_with('+') && !stripped.substr(1).starts_with('-')) stripped.remove_prefix(1);
        float expected = 0;
        const char* end = stripped.data() + stripped.size();
        const auto [ptr, ec] = std::from_chars(stripped.data(), end, expected, std::chars_format::general);
        // The reading must reach the end of the text: "1.5f" and "0x1p3" both start with a valid
        // number and stop early. "1e39" fails through the error code, as no finite float is that
        // large.
        const bool ok = !stripped.empty() && stripped.front() != '+' && ec == std::errc{} && ptr == end;
        const NumberResult<float> got = parse_f32(text);
        // Stops the test on a mismatch, since the lines below read either the value or the error.
        ASSERT_EQ(got.has_value(), ok);
        if (ok) {
            // Compares bits because a NaN is not equal to itself, and "nan" is one of the texts.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*got), std::bit_cast<std::uint32_t>(expected));
        } else {
            EXPECT_EQ(got.error().message(), "invalid float literal");
        }
    }
}

TEST(NumberText, EachFailureKindHasOneText) {
    EXPECT_EQ(test::error_of(parse_u32("")), "cannot parse integer from empty string");
    EXPECT_EQ(test::error_of(parse_u16("+")), "invalid digit found in string");
    EXPECT_EQ(test::error_of(parse_level_id("0xg")), "invalid digit found in string");
    EXPECT_EQ(test::error_of(parse_u8("256")), "number too large to fit in target type");
    EXPECT_EQ(test::error_of(parse_i32("-2147483649")), "number too small to fit in target type");
    EXPECT_EQ(test::error_of(parse_f32("x")), "invalid float literal");
}

TEST(NumberText, PieceStepsSplitTrimAndSkip) {
    // The pieces are " a ", an empty one, " b", a tab and "c". Those with nothing left after
    // trimming are passed over, so three come out.
    TextPieces text_pieces(" a ,, b,\t,c", ',');
    std::vector<std::string> texts;
    while (auto piece = next_text_piece(text_pieces)) texts.emplace_back(*piece);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "b", "c"}));

    // The outer optional tells whether a piece was left, the inner result whether it could be
    // read. A piece that fails is used up all the same, so the call after " 2" goes on with "+3".
    TextPieces raw("1, 2,+3,", ',');
    EXPECT_EQ(next_integer(raw), std::optional(NumberResult<std::uint32_t>(1)));
    EXPECT_EQ(next_integer(raw)->error().kind, Kind::InvalidDigit);  // " 2" is not trimmed
    EXPECT_EQ(next_integer(raw), std::optional(NumberResult<std::uint32_t>(3)));
    EXPECT_EQ(next_integer(raw)->error().kind, Kind::Empty);  // the empty last piece
    EXPECT_FALSE(next_integer(raw).has_value());

    // The position lives in the TextPieces object, so different readers can take turns on one
    // text.
    TextPieces trimmed(" 1 , 2.5 ", ',');
    EXPECT_EQ(next_trimmed_integer(trimmed), std::optional(NumberResult<std::uint32_t>(1)));
    EXPECT_EQ(next_trimmed_float(trimmed), std::optional(NumberResult<float>(2.5f)));
    TextPieces floats("1.5, 2", ',');
    EXPECT_EQ(next_float(floats), std::optional(NumberResult<float>(1.5f)));
    EXPECT_EQ(next_float(floats)->error().kind, Kind::InvalidFloat);
}

TEST(NumberText, ListsReadEveryPieceOrStopByTheirRule) {
    EXPECT_EQ(parse_float_list("1,-2.5,+3e1"), (std::vector<float>{1.0f, -2.5f, 30.0f}));
    EXPECT_EQ(test::error_of(parse_float_list("1,,3")), "invalid float literal");
    EXPECT_EQ(test::error_of(parse_float_list("1, 3")), "invalid float literal");
    // An empty text is one empty piece, not an empty list, and therefore an error.
    EXPECT_EQ(test::error_of(parse_float_list("")), "invalid float literal");
    EXPECT_EQ(parse_float_list_owned("4"), std::vector<float>{4.0f});

    // The id list trims its pieces, while the float list above refuses "1, 3" for its blank.
    EXPECT_EQ(parse_id_list(" 33554452 ,+7"), (std::vector<std::uint32_t>{33554452, 7}));
    EXPECT_EQ(test::error_of(parse_id_list("1,x")), "invalid digit found in string");
    EXPECT_EQ(test::error_of(parse_id_list_owned("4294967296")), "number too large to fit in target type");

    // The number list skips the pieces it cannot read and keeps the rest.
    struct Row {
        std::string_view text;
        std::vector<std::uint64_t> numbers;
    };
    // In the second row "x" and the empty piece are skipped, and so is the 21-digit number, which
    // does not fit 64 bits. An error never ends this list, so a text with nothing readable gives
    // an empty one.
    const Row rows[] = {
        {"", {}},
        {" 12,x,+7,,123456789012345678901,3", {12, 7, 3}},
        {"12,,13", {12, 13}},
        {" 3 , 7 ,x,9", {3, 7, 9}},
        {"+5,+,-,-5,6", {5, 6}},
        {"18446744073709551615,18446744073709551616", {18446744073709551615u}},
        {"4294967296", {4294967296u}},
        {"++1,1x,\t8\n", {8}},
    };
    for (const Row& row : rows) EXPECT_EQ(parse_number_list(row.text), row.numbers) << row.text;
}

TEST(NumberText, TrimmedCopyAndDefaults) {
    EXPECT_EQ(copy_trimmed(" \t name \r\n"), "name");
    EXPECT_EQ(copy_trimmed("a b"), "a b");
    EXPECT_EQ(default_join_address(), "127.0.0.1:27420");
    EXPECT_EQ(default_id_list(), (std::vector<std::uint32_t>{0x02000414, 0x02000415, 0x02000416, 0x0200041B}));
}

// Comma groups of three, whatever the machine's own locale says.
struct CommaGroups : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    // The character's value 3 is the group size, not the digit "3", and the last size given
    // repeats for all higher groups.
    std::string do_grouping() const override { return "\3"; }
};

TEST(GroupedNumber, GroupsThreeDigitsAndKeepsTheMillionsWhole) {
    // Only the last two groups of three are split off, so 4294967295 becomes 4294, 967 and 295
    // with no comma inside the first.
    const std::pair<std::uint32_t, const char*> rows[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1005, "1,005"},
        {999999, "999,999"},
        {1000000, "1,000,000"},
        {1234567, "1,234,567"},
        {999999999, "999,999,999"},
        // From a thousand millions on the millions stay one group.
        {1000000000, "1000,000,000"},
        {4294967295u, "4294,967,295"},
    };
    for (const auto& [value, text] : rows) EXPECT_EQ(format_grouped_number(value), text) << value;

    // Below a thousand millions the grouping is the locale's.
    const std::locale commas(std::locale::classic(), new CommaGroups);
    std::mt19937 rng(180);
    for (int round = 0; round < 10000; ++round) {
        // Without the shift nearly all values would have nine digits. Shifting by up to 29 bits
        // spreads them over every length, down to 0 or 1, and no value leaves the range where both
        // formats agree.
        const std::uint32_t value = std::uniform_int_distribution<std::uint32_t>(0, 999999999)(rng) >>
                                    std::uniform_int_distribution(0, 29)(rng);
        // Stops at the first mismatch instead of reporting up to ten thousand of them.
        ASSERT_EQ(format_grouped_number(value), fmt::format(commas, "{:L}", value)) << value;
    }
}

}  // namespace
}  // namespace gw
