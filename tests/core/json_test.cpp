/*
 * Checks the JSON reader, its number conversions and its quoting, first on tables of fixed texts
 * and then on random trees. Each tree is built side by side with its text, so the parser's result
 * can be compared with a value that never went through the parser. The last test also passes the
 * text through Python and parses what comes back, which sets a second implementation against the
 * same tree. That step is skipped where Python or its json module is absent.
 */
#include "core/json.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "core/rng.hpp"
#include "core/text.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

JsonValue str(std::string s) { return JsonValue{std::move(s)}; }
JsonValue num(double d) { return JsonValue{d}; }

TEST(Json, ReadsTheFormsItShouldAndRefusesTheRest) {
    struct Row {
        std::string text;
        std::optional<JsonValue> value;  // none: the whole text is refused
    };
    // Number forms are looser than the JSON grammar: a leading plus, leading zeros and a bare
    // point on either side are read, and an exponent too large gives infinity instead of a
    // refusal. Objects keep repeated keys as separate members in text order.
    const Row rows[] = {
        {" {\"a\": 1} ", JsonValue{JsonMembers{{"a", num(1)}}}},
        {" {\"a\": 1} x", std::nullopt},
        {"[1,]", std::nullopt},
        {"{\"a\":1,}", std::nullopt},
        {"[ \t\r\n]", JsonValue{JsonArray{}}},
        {"{ }", JsonValue{JsonMembers{}}},
        {"{\"k\":1,\"k\":2}", JsonValue{JsonMembers{{"k", num(1)}, {"k", num(2)}}}},
        {"\"\\u00e9\"", str("\xC3\xA9")},
        {"\"\\uD83D\\uDE00\"", str("\xF0\x9F\x98\x80")},
        {"\"\\ud83d\"", std::nullopt},
        {"\"\\uD83Dx\"", std::nullopt},
        {"\"\\uDC00\"", std::nullopt},
        {"\"a\tb\"", std::nullopt},
        {"\"a\\tb\"", str("a\tb")},
        {"\"\\\"\\\\\\/\\b\\f\\n\\r\"", str("\"\\/\b\f\n\r")},
        {"\"\\x\"", std::nullopt},
        {"\"\\", std::nullopt},
        {"\"abc", std::nullopt},
        {"\"\x7F\xC3\xA9\"", str("\x7F\xC3\xA9")},
        {"\"\xC3\"", std::nullopt},   // a character running past the quote
        {"\"\x80\"", std::nullopt},   // a continuation byte in lead position
        {"\"\xF8\x80\x80\x80\x80\"", std::nullopt},
        {"\"\xED\xA0\x80\"", std::nullopt},  // an encoded surrogate
        {"true", JsonValue{true}},
        {"false", JsonValue{false}},
        {"null", JsonValue{}},
        {"tru", std::nullopt},
        {"nul", std::nullopt},
        {"truex", std::nullopt},
        {"[truex]", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+1", num(1)},
        {"007", num(7)},
        {".5", num(0.5)},
        {"5.", num(5)},
        {"-2.5E-1", num(-0.25)},
        {"1e+2", num(100)},
        {"1e400", num(INFINITY)},
        {"-1e400", num(-INFINITY)},
        {"1e-400", num(0)},
        {"-", std::nullopt},
        {"1e", std::nullopt},
        {"1.2.3", std::nullopt},
        {"+-1", std::nullopt},
        {"1-2", std::nullopt},
        {".", std::nullopt},
        {"x", std::nullopt},
        {"{1:2}", std::nullopt},
        {"{\"a\" 1}", std::nullopt},
        {"[1 2]", std::nullopt},
        {"[1", std::nullopt},
    };
    for (const Row& row : rows) {
        // PrintToString shows control bytes as escapes, so a failing row stays readable.
        SCOPED_TRACE(::testing::PrintToString(row.text));
        EXPECT_EQ(json_parse_whole(row.text), row.value);
    }
}

TEST(Json, ParseStopsAfterTheValueAndLeavesTheRest) {
    const std::string text = "  [1] {\"a\":2}";
    std::size_t at = 0;
    EXPECT_EQ(json_parse(text, at), (JsonValue{JsonArray{num(1)}}));
    // Two blanks and the three characters of [1] put the position at 5, in front of the next
    // blank. White space after a value is left for the next call, which skips it before reading.
    EXPECT_EQ(at, 5u);
    EXPECT_EQ(json_parse(text, at), (JsonValue{JsonMembers{{"a", num(2)}}}));
    EXPECT_EQ(at, text.size());
    EXPECT_EQ(json_parse(text, at), std::nullopt);  // only the end is left
    EXPECT_EQ(json_parse_whole(text), std::nullopt);  // a second value is not white space
}

TEST(Json, NestingDeeperThanTheLimitFailsWithoutExhaustingTheStack) {
    const auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The limit is inclusive: exactly JSON_MAX_DEPTH open brackets are read and one more is
    // refused.
    EXPECT_TRUE(json_parse_whole(nested(JSON_MAX_DEPTH)));
    EXPECT_FALSE(json_parse_whole(nested(JSON_MAX_DEPTH + 1)));
    EXPECT_FALSE(json_parse_whole(nested(100000)));
    EXPECT_FALSE(json_parse_whole(std::string(100000, '{')));
    // The number inside the innermost object does not count as a level, so this text sits exactly
    // at the limit too.
    const std::string objects = [] {
        std::string s;
        for (std::size_t i = 0; i < JSON_MAX_DEPTH; ++i) s += "{\"k\":";
        return s + "0" + std::string(JSON_MAX_DEPTH, '}');
    }();
    EXPECT_TRUE(json_parse_whole(objects));
}

TEST(Json, GetGivesTheFirstMemberOfAKeyByteForByte) {
    const auto value = json_parse_whole(R"({"code":5,"Code":"X","code":"ABCD"})");
    ASSERT_TRUE(value);
    ASSERT_NE(value->get("code"), nullptr);
    EXPECT_EQ(*value->get("code"), num(5));
    EXPECT_EQ(*value->get("Code"), str("X"));
    EXPECT_EQ(value->get("CODE"), nullptr);
    // A value that is not an object gives a null pointer, even when it is or holds the very text
    // asked for.
    EXPECT_EQ(JsonValue{JsonArray{str("code")}}.get("code"), nullptr);
    EXPECT_EQ(str("code").get("code"), nullptr);
}

TEST(Json, NumberConversionsTakeOnlyIntegralValuesInRange) {
    struct Row {
        JsonValue value;
        std::optional<std::uint32_t> u32;
        std::optional<std::uint8_t> u8;
    };
    // The edges are exact: 4294967295 still fits 32 bits and 4294967296 does not, while 255 and
    // 256 do the same for 8 bits. Negative zero counts as 0, and a string of digits is not
    // converted.
    const Row rows[] = {
        {num(INFINITY), std::nullopt, std::nullopt},
        {num(NAN), std::nullopt, std::nullopt},
        {num(3.0), 3u, std::uint8_t{3}},
        {num(3.5), std::nullopt, std::nullopt},
        {num(-1), std::nullopt, std::nullopt},
        {num(-0.0), 0u, std::uint8_t{0}},
        {num(4294967295.0), 4294967295u, std::nullopt},
        {num(4294967296.0), std::nullopt, std::nullopt},
        {num(255), 255u, std::uint8_t{255}},
        {num(256), 256u, std::nullopt},
        {str("3"), std::nullopt, std::nullopt},
        {JsonValue{true}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        // The trace names only which alternative the value holds, so all number rows share one
        // trace.
        SCOPED_TRACE(::testing::PrintToString(row.value.kind.index()));
        EXPECT_EQ(json_number_to_u32(row.value), row.u32);
        EXPECT_EQ(json_number_to_u8(row.value), row.u8);
    }
    // The parser lets 1e400 through as infinity, so the conversion is the place where it is
    // refused.
    EXPECT_EQ(json_number_to_u32(*json_parse_whole("1e400")), std::nullopt);
}

TEST(Json, QuoteEscapesControlsQuotesAndBackslashesOnly) {
    struct Row {
        std::string in, out;
    };
    const Row rows[] = {
        {"a\nb", "\"a\\nb\""},
        {std::string("\x01", 1), "\"\\u0001\""},
        {std::string("\0", 1), "\"\\u0000\""},
        {"\x1F\b\f", "\"\\u001f\\u0008\\u000c\""},
        {"\t\r\"\\", "\"\\t\\r\\\"\\\\\""},
        {"/\x7F\xC3\xA9\xF0\x9F\x98\x80", "\"/\x7F\xC3\xA9\xF0\x9F\x98\x80\""},
        {"", "\"\""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(json_quote(row.in), row.out);
        EXPECT_EQ(json_parse_whole(row.out), str(row.in));
    }
}

// A random tree the way the test writes it: strings of random characters
// (controls, quotes, non-ASCII and beyond the BMP included) through
// json_quote, integers in plain decimal, duplicate keys now and then.
struct TreeMaker {
    // The fixed seed gives the same trees on every run, while the state carried from one make call
    // to the next makes the rounds differ.
    Rng rng = Rng::from_seed(211);

    // Gives zero to five characters, so empty strings and empty keys turn up as well.
    std::string random_text() {
        static constexpr char32_t PICKS[] = {U'a', U'Z', U'"', U'\\', U'/', U'\t', U'\n', U'\x01', U'\x1F',
                                             U'\x7F', U'\u00E9', U'\u20AC', U'\U0001F600', U' ', U'0'};
        std::string s;
        const std::uint32_t length = rng.below_int(6);
        for (std::uint32_t i = 0; i < length; ++i) utf8_append(s, PICKS[rng.below_int(std::size(PICKS))]);
        return s;
    }

    // Returns the value and appends its text in the same walk. Every branch has to write exactly
    // what it builds, in the same order, or the later comparison fails without the parser being at
    // fault.
    JsonValue make(int depth, std::string& text) {
        // From depth 4 on only picks 0 to 3 are left, which are the scalars. That ends the
        // recursion: a tree started at depth 0 has at most four containers inside each other.
        const std::uint32_t pick = rng.below_int(depth >= 4 ? 4 : 6);
        switch (pick) {
        case 0: text += "null"; return JsonValue{};
        case 1: {
            const bool b = rng.below_int(2) == 1;
            text += b ? "true" : "false";
            return JsonValue{b};
        }
        case 2: {
            // Lies between -1000000 and 999999, where a double holds every integer exactly, so
            // plain equality is enough after the round trip.
            const auto n = static_cast<std::int64_t>(rng.below_int(2000000)) - 1000000;
            text += std::to_string(n);
            return num(static_cast<double>(n));
        }
        case 3: {
            std::string s = random_text();
            text += json_quote(s);
            return str(std::move(s));
        }
        case 4: {
            JsonArray items;
            text += '[';
            for (std::uint32_t i = 0, n = rng.below_int(4); i < n; ++i) {
                if (i) text += ',';
                items.push_back(make(depth + 1, text));
            }
            text += ']';
            return JsonValue{std::move(items)};
        }
        default: {
            JsonMembers members;
            text += '{';
            for (std::uint32_t i = 0, n = rng.below_int(4); i < n; ++i) {
                if (i) text += ',';
                // About one later key in four repeats the first one. The test of i comes first
                // because front() on an empty vector is undefined.
                std::string key = (i > 0 && rng.below_int(4) == 0) ? members.front().first : random_text();
                // The key is written before the next statement moves it away, and before make
                // appends the member's value behind the colon.
                text += json_quote(key) + ':';
                members.emplace_back(std::move(key), make(depth + 1, text));
            }
            text += '}';
            return JsonValue{std::move(members)};
        }
        }
    }
};

TEST(Json, RoundTripsRandomTreesThroughPython) {
    int status = -1;
    test::run_command("/usr/bin/python3 -c 'import json' 2>/dev/null", &status);
    if (status != 0) GTEST_SKIP() << "/usr/bin/python3 with its json module is not installed";
    test::TempDir dir;
    // Made once outside the loop; a new maker in each round would repeat the same tree forty
    // times.
    TreeMaker maker;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        std::string text;
        const JsonValue tree = maker.make(0, text);
        // Checks the parser on our own text first, so a failure here does not involve Python's
        // output.
        EXPECT_EQ(json_parse_whole(text), tree) << text;
        const auto file = dir.write_text("tree.json", text);
        const std::string canonical = test::run_command(
            "/usr/bin/python3 " + test::quoted(test::source_path("tests/core/json_oracle.py")) + " " + test::quoted(file),
            &status);
        ASSERT_EQ(status, 0) << text;
        // Python's text may be spelled differently, so values are compared, not characters.
        // Repeated keys and member order must survive the script for this to hold.
        EXPECT_EQ(json_parse_whole(canonical), tree) << canonical;
    }
}

}  // namespace
}  // namespace gw
