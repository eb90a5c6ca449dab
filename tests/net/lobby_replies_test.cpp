/*
 * Feeds hand-written text to the parsers for a lobby service's replies and compares each result
 * with an expected value. Most checks are tables: a row pairs an input with its result, an empty
 * optional stands for a refused input, and the loop prints the input when a row fails. The address
 * and code checks come first because the reply decoders depend on the same rules. No socket is
 * opened and no state is shared, so the tests can run in any order.
 */
#include "net/lobby_replies.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace gw::net {
namespace lobby_replies_test {

using platform::SocketAddress;

SocketAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
    return SocketAddress::from_ipv4({a, b, c, d}, port);
}

TEST(LobbyReplies, ShortCodesAndSocketAddressesAreStrict) {
    for (const char* good : {"ABCD", "2345", "ZYXW", "9H7K"}) EXPECT_TRUE(is_short_code(good)) << good;
    // Lower case is refused, not folded. The next five each put one of 1, O, I, L and U in an
    // otherwise good code; the others have a wrong length, a space or a dash.
    for (const char* bad : {"abcd", "AB1D", "ABOD", "ABID", "ABLD", "ABUD", "ABC", "ABCDE", "", "AB D", "AB-D"}) {
        EXPECT_FALSE(is_short_code(bad)) << bad;
    }
    // The explicit length keeps the zero byte inside the string. Built from the literal alone it
    // would end at "AB" and fail for its length, which would not test the byte itself.
    EXPECT_FALSE(is_short_code(std::string("AB\0D", 4)));

    struct Row {
        const char* text;
        std::optional<SocketAddress> addr;
    };
    const Row rows[] = {
        {"203.0.113.7:4000", v4(203, 0, 113, 7, 4000)},
        {"0.0.0.0:0", v4(0, 0, 0, 0, 0)},
        {"255.255.255.255:65535", v4(255, 255, 255, 255, 65535)},
        {"203.0.113.7", std::nullopt},
        {"203.0.113.7:", std::nullopt},
        {"203.0.113.7:65536", std::nullopt},
        {"203.0.113.7:99999999999", std::nullopt},
        {"203.0.113.7:40:00", std::nullopt},
        {"203.0.113.7:4a", std::nullopt},
        {"203.0.113.7:+4", std::nullopt},
        {"lobby.example:4000", std::nullopt},
        {"[::1]:4000", std::nullopt},
        {"::1:4000", std::nullopt},
        {"256.0.0.1:4000", std::nullopt},
        {"1.2.3:4000", std::nullopt},
        {"1.2.3.4.5:4000", std::nullopt},
        {"1..3.4:4000", std::nullopt},
        {"001.002.003.004:1", v4(1, 2, 3, 4, 1)},
        {"0001.002.003.004:1", std::nullopt},  // sixteen characters
        {" 1.2.3.4:1", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(parse_ipv4_socket_addr(row.text), row.addr) << row.text;
}

TEST(LobbyReplies, PublishReplyGivesAValidFirstCodeOnly) {
    struct Row {
        const char* body;
        std::optional<std::string> code;
    };
    // The first "code" key decides: with 5 before "K7QZ" the reply is refused, not searched
    // further. Key names are case-sensitive, and space may surround the object but other text
    // after it refuses the reply.
    const Row rows[] = {
        {R"({"code":"K7QZ"})", "K7QZ"},
        {R"( {"ttl":120,"code":"K7QZ"} )", "K7QZ"},
        {R"({"code":"k7qz"})", std::nullopt},
        {R"({"code":"K71Z"})", std::nullopt},
        {R"({"code":"K7OZ"})", std::nullopt},
        {R"({"code":"K7Q"})", std::nullopt},
        {R"({"code":5,"code":"K7QZ"})", std::nullopt},
        {R"({"Code":"K7QZ"})", std::nullopt},
        {R"(["K7QZ"])", std::nullopt},
        {R"({"code":"K7QZ"} x)", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(decode_publish_reply(row.body), row.code) << row.body;
}

TEST(LobbyReplies, ListKeepsFittingEntriesInOrderAndSkipsTheRest) {
    // One unfit entry is dropped without harming its neighbours. JJJJ stays although its name is
    // empty, its 9 players exceed a max of 0 and it has an unknown key. Where a key repeats, the
    // first value counts: KKKK keeps map 1, MMMM is dropped for "x", and the closing "lobbies":5
    // changes nothing.
    const std::string body = R"({"lobbies":[
        {"code":"AAAA","name":"first","map":3,"scenario":1,"players":2,"max":16},
        {"code":"BBBB","name":"crowd","map":3,"scenario":1,"players":300,"max":16},
        {"code":"CCCC","name":"half","map":1.5,"scenario":1,"players":2,"max":16},
        {"code":"DDDD","name":"minus","map":-1,"scenario":1,"players":2,"max":16},
        {"code":"EEEEE","name":"long","map":3,"scenario":1,"players":2,"max":16},
        {"code":"FFFF","map":3,"scenario":1,"players":2,"max":16},
        {"code":"GGGG","name":7,"map":3,"scenario":1,"players":2,"max":16},
        "HHHH",
        {"code":"JJJJ","name":"","map":4294967295,"scenario":0,"players":9,"max":0,"extra":[1,{}]},
        {"code":"KKKK","name":"dup","map":1,"map":"x","scenario":0,"players":0,"max":0},
        {"code":"MMMM","name":"dup","map":"x","map":1,"scenario":0,"players":0,"max":0}
    ],"lobbies":5})";
    const auto entries = decode_lobby_list(body);
    ASSERT_TRUE(entries);
    const std::vector<LobbyEntry> want = {
        {"AAAA", "first", 3, 1, 2, 16},
        {"JJJJ", "", 4294967295u, 0, 9, 0},
        {"KKKK", "dup", 1, 0, 0, 0},
    };
    EXPECT_EQ(*entries, want);

    struct Row {
        const char* body;
        std::optional<std::size_t> count;
    };
    const Row rows[] = {
        {R"({"lobbies":[]})", 0},
        {R"({"lobbies":[1,"x",null]})", 0},
        {R"({})", std::nullopt},
        {R"({"lobbies":{}})", std::nullopt},
        {R"({"lobbies":5,"lobbies":[]})", std::nullopt},
        {R"([])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto got = decode_lobby_list(row.body);
        // Comparing optional sizes keeps two outcomes apart: a list whose entries were all dropped
        // has size 0, while a reply refused as a whole has no size.
        EXPECT_EQ(got ? std::optional(got->size()) : std::nullopt, row.count) << row.body;
    }
}

TEST(LobbyReplies, CodeReplyTakesItsDefaultsAndNeedsAPublicAddress) {
    CodeLookupReply bare;
    // The other fields keep the defaults of the type, so this value is what a reply with no usable
    // optional field must equal.
    bare.public_addr = v4(198, 51, 100, 9, 27015);
    CodeLookupReply full = bare;
    full.lan_addr = v4(192, 168, 1, 20, 27015);
    full.name = "Den";
    full.map = 7;
    full.scenario = 2;
    full.players = 3;
    full.max = 16;

    struct Row {
        const char* body;
        std::optional<CodeLookupReply> reply;
    };
    // Only the public address can refuse a well-formed object. Each unusable optional field falls
    // back to its default, as with 256 players, one more than a byte holds, or a LAN address that
    // does not parse.
    const Row rows[] = {
        {R"({"public_addr":"198.51.100.9:27015"})", bare},
        {R"({"public_addr":"198.51.100.9:27015","lan_addr":""})", bare},
        {R"({"public_addr":"198.51.100.9:27015","lan_addr":"nowhere"})", bare},
        {R"({"public_addr":"198.51.100.9:27015","lan_addr":5})", bare},
        {R"({"public_addr":"198.51.100.9:27015","name":1,"map":-1,"scenario":1.5,"players":256,"max":"8"})", bare},
        {R"({"public_addr":"198.51.100.9:27015","lan_addr":"192.168.1.20:27015","name":"Den","map":7,
             "scenario":2,"players":3,"max":16})",
         full},
        {R"({"public_addr":"198.51.100.9"})", std::nullopt},
        {R"({"public_addr":"198.51.100.9:"})", std::nullopt},
        {R"({"public_addr":"198.51.100.9:70000"})", std::nullopt},
        {R"({"public_addr":"host.example:27015"})", std::nullopt},
        {R"({"public_addr":"[2001:db8::1]:27015"})", std::nullopt},
        {R"({"public_addr":5})", std::nullopt},
        {R"({"lan_addr":"192.168.1.20:27015"})", std::nullopt},
        {R"(["198.51.100.9:27015"])", std::nullopt},
        {R"({"public_addr":"198.51.100.9:27015"} {})", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(decode_code_reply(row.body), row.reply) << row.body;
}

}  // namespace lobby_replies_test
}  // namespace gw::net
