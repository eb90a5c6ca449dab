// What a player may type into the join box, against what each text means: an
// address, a short code, a join code in its many spellings, or the error.
#include "net/join_code.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include <fmt/format.h>

#include "core/text.hpp"

namespace gw::net {
namespace join_code_test {

const JoinCode DOC_HOST{{203, 0, 113, 5}, 27015, 8, 0};

// The text with digit `at` (of the 16, dashes not counted) replaced by `digit`.
std::string with_digit(std::string code, std::size_t at, char digit) {
    code[at + at / 4] = digit;
    return code;
}

std::string describe(const JoinTarget& t) {
    struct {
        std::string operator()(const JoinCode& c) const {
            return fmt::format("code {}.{}.{}.{}:{} p{} f{}", c.address[0], c.address[1], c.address[2], c.address[3],
                               c.port, c.protocol, c.flags);
        }
        std::string operator()(const ShortCode& c) const { return "short " + short_code_text(c); }
        std::string operator()(const JoinAddress& a) const {
            return fmt::format("address {}.{}.{}.{}:{}", a.address[0], a.address[1], a.address[2], a.address[3], a.port);
        }
        std::string operator()(const JoinCodeError& e) const { return "error " + join_code_error_text(e); }
    } visitor;
    return std::visit(visitor, t);
}

TEST(JoinCode, HasSixteenDigitsInFourGroups) {
    const std::string code = encode_join_code(DOC_HOST);
    ASSERT_EQ(code.size(), 19u);
    for (const std::size_t dash : {4u, 9u, 14u}) EXPECT_EQ(code[dash], '-') << code;
    EXPECT_EQ(decode_join_code(code), DOC_HOST);
    // Bits, five a digit from the top: every flag and port bit lands in its place.
    const JoinCode flagged{{255, 1, 2, 254}, 1, 8, JOIN_FLAG_PUBLIC_ONLY | JOIN_FLAG_PORTS_DIFFER};
    EXPECT_EQ(decode_join_code(encode_join_code(flagged)), flagged);
    // Worked out by hand (Python's int.to_bytes and a bitwise CRC), not by this code.
    EXPECT_EQ(code, "SC07-21B9-GW40-0MKD");
    EXPECT_EQ(encode_join_code(JoinCode{{0, 0, 0, 0}, 0, 0, 0}), "0000-0000-0000-0C9Y");
}

TEST(JoinCode, EveryTextOfTheJoinBox) {
    const std::string code = encode_join_code(DOC_HOST);
    std::string lower = code, plain, spaced, nbsp;
    for (char& c : lower) c = ascii_lower(c);
    for (const char c : code) {
        if (c != '-') plain.push_back(c);
        spaced += c == '-' ? std::string(" ") : std::string(1, c);
        nbsp += c == '-' ? std::string("\u00A0 \u3000") : std::string(1, c);
    }
    const std::string doc = describe(DOC_HOST);
    // A digit changed for another, or for one that reads the same.
    const char first = code[0] == '2' ? '3' : '2';
    std::string with_o, with_i, with_l;
    for (std::size_t d = 0; d < 16; ++d) {
        const char c = code[d + d / 4];
        if (c == '0' && with_o.empty()) with_o = with_digit(code, d, 'O');
        if (c == '1' && with_i.empty()) with_i = with_digit(code, d, 'i');
        if (c == '1' && with_l.empty()) with_l = with_digit(code, d, 'L');
    }
    std::string version7 = encode_join_code(JoinCode{{203, 0, 113, 5}, 27015, 7, 0});

    struct Row {
        std::string text;
        std::string expected;
    };
    const Row rows[] = {
        {"203.0.113.5:27015", "address 203.0.113.5:27015"},
        {"  192.168.1.20:7777\t", "address 192.168.1.20:7777"},
        {"192.168.1.20:0", "error Malformed"},
        {"[::1]:7777", "error Malformed"},
        {"256.1.1.1:80", "error Malformed"},
        {code, doc},
        {lower, doc},
        {plain, doc},
        {spaced, doc},
        {nbsp, doc},
        {"-" + plain.substr(0, 3) + "--" + plain.substr(3) + "-", doc},
        {with_digit(code, 0, first), "error Checksum"},
        {with_o.empty() ? code : with_o, doc},
        {with_i.empty() ? code : with_i, doc},
        {with_l.empty() ? code : with_l, doc},
        {plain.substr(0, 15), "error Malformed"},
        {plain + "0", "error Malformed"},
        {with_digit(code, 5, 'U'), "error Malformed"},
        {version7, "error Version (theirs 7, ours 8)"},
        {"k7 p9", "short K7P9"},
        {"K7-P9", "short K7P9"},
        {"K7P0", "error Malformed"},
        {"K7PO", "error Malformed"},
        {"ABCDE", "error Malformed"},
        {"7777", "short 7777"},
        {"", "error Malformed"},
        {"\xFF\xFE", "error Malformed"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(describe(parse_join_target(r.text)), r.expected);
    }
    // The confusable digits were all there to be tried.
    EXPECT_FALSE(with_o.empty() && with_i.empty()) << code;
}

TEST(ShortCode, KeepsItsBytesAsCodePoints) {
    EXPECT_EQ(short_code_text(ShortCode{'K', '7', 'P', '9'}), "K7P9");
    EXPECT_EQ(short_code_text(ShortCode{'A', 0xE9, 0x80, '2'}), "A\u00E9\u00802");
    EXPECT_EQ(normalise_short_code("\u00A0z z-z z "), (ShortCode{'Z', 'Z', 'Z', 'Z'}));
    EXPECT_FALSE(normalise_short_code("ZZZ\u00C9"));
}

}  // namespace join_code_test
}  // namespace gw::net
