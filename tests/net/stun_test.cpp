// The STUN table without a network: the request bytes, which responses read
// as a mapped address, which datagrams answer which query, and the times of
// the sends. Replies are built here field by field.
#include "net/stun.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/checksum.hpp"

namespace gw::net {
namespace stun_test {

using platform::SocketAddress;
using Bytes = std::vector<std::uint8_t>;

// High byte first, as STUN fields are sent: 0x2112 becomes 0x21, 0x12. The casts keep only the low
// 16 bits of v, so a larger value is cut without notice.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

void put32(Bytes& out, std::uint32_t v) {
    put16(out, v >> 16);
    put16(out, v & 0xFFFF);
}

// A STUN message being built: its attributes padded to 4 bytes, its length
// field kept up to date.
struct Message {
    Bytes bytes;

    // Writes the 20-byte header: type, length, cookie and id, 2 + 2 + 4 + 12 bytes. The length
    // stays 0 until an attribute is added. The default type 0x0101 is a binding success response.
    explicit Message(const StunTransactionId& id, std::uint16_t type = 0x0101) {
        put16(bytes, type);
        put16(bytes, 0);
        put32(bytes, STUN_MAGIC_COOKIE);
        bytes.insert(bytes.end(), id.begin(), id.end());
    }
    // The attribute's own length field counts the value without its padding, while the header
    // length counts both. A 5-byte value takes 4 + 5 = 9 bytes, is padded to 12 and adds 12 to the
    // header length. Padding the whole message is enough because the header is itself a multiple
    // of 4.
    Message& attribute(std::uint16_t type, const Bytes& value) {
        put16(bytes, type);
        put16(bytes, static_cast<std::uint32_t>(value.size()));
        bytes.insert(bytes.end(), value.begin(), value.end());
        while (bytes.size() % 4 != 0) bytes.push_back(0);
        // The length is worked out afresh from the total size, so an earlier set_length() is lost
        // here. A case that wants a false length must call set_length() last.
        return set_length(bytes.size() - STUN_HEADER_SIZE);
    }
    // Stores whatever it is given without comparing it to the real size, which lets the cases
    // below claim a false length.
    Message& set_length(std::size_t length) {
        bytes[2] = static_cast<std::uint8_t>(length >> 8);
        bytes[3] = static_cast<std::uint8_t>(length);
        return *this;
    }
    Message& mapped(std::array<std::uint8_t, 4> a, std::uint16_t port) {
        return attribute(0x0001, {0, 1, static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port), a[0], a[1],
                                  a[2], a[3]});
    }
    // The port is XORed with the upper half of the cookie and the address with its four bytes in
    // order. Port 40000 is 0x9C40 and goes out as 0xBD52; 203, 0, 113, 7 goes out as 0xEA, 0x12,
    // 0xD5, 0x45.
    Message& xor_mapped(std::array<std::uint8_t, 4> a, std::uint16_t port) {
        const std::uint16_t p = port ^ 0x2112;
        return attribute(0x0020, {0, 1, static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p),
                                  static_cast<std::uint8_t>(a[0] ^ 0x21), static_cast<std::uint8_t>(a[1] ^ 0x12),
                                  static_cast<std::uint8_t>(a[2] ^ 0xA4), static_cast<std::uint8_t>(a[3] ^ 0x42)});
    }
    // The FINGERPRINT of the bytes so far (with the length counting it), or a wrong one.
    Message& fingerprint(bool right = true) {
        // The length must already include the 8 bytes of this attribute when the CRC is taken,
        // since the CRC covers the header too. With one address before it the message has 32
        // bytes, so the length becomes 32 + 8 - 20 = 20. attribute() then computes the same 20 and
        // the CRC still holds.
        set_length(bytes.size() + 8 - STUN_HEADER_SIZE);
        const std::uint32_t crc = crc32(bytes) ^ 0x5354554E;
        Bytes value;
        // Flipping the lowest bit spoils only the value; the attribute stays well formed, so a
        // parser gets as far as comparing it.
        put32(value, right ? crc : crc ^ 1);
        return attribute(0x8028, value);
    }
};

constexpr StunTransactionId ID{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr std::array<std::uint8_t, 4> PUBLIC{203, 0, 113, 7};
constexpr std::array<std::uint8_t, 4> OTHER{198, 51, 100, 9};

TEST(Stun, RequestIsTheTwentyByteBindingRequest) {
    const auto bytes = binding_request(ID);
    // Type 0x0001, length 0 as there are no attributes, the cookie, then the id unchanged.
    const Bytes expected{0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), expected);
}

TEST(Stun, TransactionIdsOfAGeneratorStateAreFixed) {
    // Frozen so that every build makes the same ids from the same seed.
    std::uint64_t generator = 1 ^ STUN_SEED_MIX;
    // create() advances the generator in place, and the ids depend on its starting state. The IPv6
    // server stands between the two IPv4 ones, so index 1 below must be the third entry of this
    // list.
    const auto table = StunTable::create(
        std::vector{SocketAddress::from_ipv4({10, 0, 0, 1}, 3478),
                    SocketAddress::from_ipv6({0x20, 0x01, 0x0d, 0xb8}, 3478),
                    SocketAddress::from_ipv4({10, 0, 0, 2}, 3478)},
        generator);
    // ASSERT rather than EXPECT, because the lines below index both queries.
    ASSERT_EQ(table.queries().size(), 2u) << "an IPv6 server gets no query";
    EXPECT_EQ(table.queries()[0].transaction_id,
              (StunTransactionId{0xec, 0x37, 0x1f, 0x51, 0x89, 0x78, 0xbe, 0xe7, 0x74, 0xa0, 0xf1, 0x8a}));
    EXPECT_EQ(table.queries()[1].transaction_id,
              (StunTransactionId{0x1b, 0x3d, 0xfb, 0x84, 0x9d, 0x44, 0xe0, 0x45, 0x9d, 0x56, 0xb8, 0x07}));
    EXPECT_EQ(generator, 16439337963804884999ull) << "the state moves on past both";
    EXPECT_EQ(table.queries()[1].server.port(), 3478);
    EXPECT_FALSE(table.queries()[0].answered);
    EXPECT_EQ(table.queries()[0].attempts, 0u);
    // A next_send of 0 makes a new query due on the first call, even at time 0.
    EXPECT_EQ(table.queries()[0].next_send, 0u);

    std::uint64_t none = 7;
    const auto empty = StunTable::create(std::vector{SocketAddress::from_ipv6({0xfe, 0x80}, 3478)}, none);
    EXPECT_TRUE(empty.queries().empty());
    EXPECT_TRUE(empty.is_finished(0)) << "no server: finished at once";
}

TEST(Stun, ParseBindingResponseCases) {
    using F = StunReply::Fingerprint;
    struct Case {
        std::string name;
        Bytes bytes;
        // Empty means the datagram must be refused as a whole; the fingerprint is then not
        // compared.
        std::optional<std::pair<std::array<std::uint8_t, 4>, std::uint16_t>> endpoint;
        F fingerprint = F::Absent;
    };
    // The XOR address sits between two plain ones, so neither taking the first address nor taking
    // the last one would pass.
    auto both = Message(ID).mapped(OTHER, 1111).xor_mapped(PUBLIC, 40000).mapped(OTHER, 2222).bytes;
    // An IPv6 value has 20 bytes: 4 for the zero byte, family and port, then 16 of address. The
    // family is at offset 20 + 4 + 1 = 25, past the message header, the attribute header and the
    // zero byte.
    auto v6 = Message(ID).attribute(0x0020, Bytes(20, 0x02)).bytes;
    v6[20 + 4 + 1] = 0x02;  // family IPv6
    auto past_end = Message(ID).xor_mapped(PUBLIC, 40000).bytes;
    // Bytes 22 and 23 are the first attribute's length field. Only 8 value bytes follow it, while
    // the header length stays a correct 12, so the refusal has to come from the attribute check.
    past_end[22] = 0;
    past_end[23] = 40;  // the value runs past the datagram
    // A good address comes first, yet the whole message must be refused: an address already read
    // does not count if a later attribute is broken.
    auto past_end_in_slack = Message(ID).xor_mapped(PUBLIC, 40000).attribute(0x8022, Bytes(8, 'x')).bytes;
    past_end_in_slack.resize(past_end_in_slack.size() - 4);  // SOFTWARE cut short
    // The datagram shrinks from 44 to 40 bytes and the header length follows to 20, so the two
    // agree. What fails is the second attribute, which claims 8 value bytes with 4 left.
    past_end_in_slack[3] = static_cast<std::uint8_t>(past_end_in_slack.size() - 20);
    auto first_byte_64 = Message(ID).xor_mapped(PUBLIC, 40000).bytes;
    // STUN keeps the top two bits of the first byte zero; 0x40 sets one of them.
    first_byte_64[0] = 0x40;
    auto bad_cookie = Message(ID).xor_mapped(PUBLIC, 40000).bytes;
    bad_cookie[7] ^= 1;
    auto trailing = Message(ID).xor_mapped(PUBLIC, 40000).bytes;
    // Read as an attribute, these 4 bytes would claim 8 more that do not exist and get the message
    // refused. The header length of 12 must stop the parser before them.
    trailing.insert(trailing.end(), {0x00, 0x01, 0x00, 0x08});  // a header outside the length is not read
    // The second CRC covers the first FINGERPRINT as well: 40 bytes, with the length field at 40 +
    // 8 - 20 = 28. The last one decides the result, in either order.
    auto overridden = Message(ID).xor_mapped(PUBLIC, 40000).fingerprint(false).fingerprint(true).bytes;
    auto spoiled = Message(ID).xor_mapped(PUBLIC, 40000).fingerprint(true).fingerprint(false).bytes;
    // Seven value bytes are one short of an IPv4 address. The attribute is skipped, not refused,
    // and the parser must step over its padding byte to find the next one at offset 32.
    auto short_mapped = Message(ID).attribute(0x0001, {0, 1, 0, 80, 1, 2, 3}).xor_mapped(PUBLIC, 5).bytes;

    // Entries without a fourth value expect an absent fingerprint. In "length past the datagram"
    // the header claims 16 bytes where 12 follow.
    const std::vector<Case> cases{
        {"xor only", Message(ID).xor_mapped(PUBLIC, 40000).bytes, {{PUBLIC, 40000}}},
        {"plain only", Message(ID).mapped(OTHER, 1234).bytes, {{OTHER, 1234}}},
        {"both: xor wins", both, {{PUBLIC, 40000}}},
        {"ipv6 only", v6, std::nullopt},
        {"short mapped value skipped", short_mapped, {{PUBLIC, 5}}},
        {"unknown attribute skipped",
         Message(ID).attribute(0x8022, Bytes(5, 'y')).xor_mapped(PUBLIC, 9).bytes,
         {{PUBLIC, 9}}},
        {"attribute past the end", past_end, std::nullopt},
        {"value past the end after an address", past_end_in_slack, std::nullopt},
        {"length below 4", Message(ID).set_length(0).bytes, std::nullopt},
        {"length past the datagram", Message(ID).xor_mapped(PUBLIC, 1).set_length(16).bytes, std::nullopt},
        {"first byte 0x40", first_byte_64, std::nullopt},
        {"wrong cookie", bad_cookie, std::nullopt},
        {"a request, not a response", Message(ID, 0x0001).xor_mapped(PUBLIC, 1).bytes, std::nullopt},
        {"no address attribute", Message(ID).attribute(0x8022, Bytes(4, 'z')).bytes, std::nullopt},
        {"19 bytes", Bytes(19, 0), std::nullopt},
        {"a 12-byte probe", Bytes{'G', 'W', 'L', 'Q', 1, 2, 3, 4, 5, 6, 7, 8}, std::nullopt},
        {"bytes past the length ignored", trailing, {{PUBLIC, 40000}}},
        {"right fingerprint", Message(ID).xor_mapped(PUBLIC, 40000).fingerprint().bytes, {{PUBLIC, 40000}}, F::Valid},
        {"wrong fingerprint", Message(ID).xor_mapped(PUBLIC, 40000).fingerprint(false).bytes, {{PUBLIC, 40000}},
         F::Invalid},
        {"a second fingerprint overrides (valid)", overridden, {{PUBLIC, 40000}}, F::Valid},
        {"a second fingerprint overrides (invalid)", spoiled, {{PUBLIC, 40000}}, F::Invalid},
    };
    for (const Case& c : cases) {
        const auto reply = parse_binding_response(c.bytes);
        // Stops on a mismatch, so below this line a reply that exists has an endpoint to compare
        // with.
        ASSERT_EQ(reply.has_value(), c.endpoint.has_value()) << c.name;
        if (!reply) continue;
        EXPECT_EQ(reply->transaction_id, ID) << c.name;
        EXPECT_EQ(reply->address, c.endpoint->first) << c.name;
        EXPECT_EQ(reply->port, c.endpoint->second) << c.name;
        // A wrong fingerprint does not make the parse fail, it is only reported; accept_reply() is
        // what turns such a reply down.
        EXPECT_EQ(reply->fingerprint, c.fingerprint) << c.name;
    }
}

// Each test gets a fresh table with nothing sent. Members are initialised in the order declared,
// so a, b and generator must stay above table.
struct TwoServers : ::testing::Test {
    SocketAddress a = SocketAddress::from_ipv4({192, 0, 2, 1}, 3478);
    SocketAddress b = SocketAddress::from_ipv4({192, 0, 2, 2}, 19302);
    std::uint64_t generator = 42 ^ STUN_SEED_MIX;
    StunTable table = StunTable::create(std::vector{a, b}, generator);

    Bytes answer(std::size_t query, std::array<std::uint8_t, 4> address, std::uint16_t port) const {
        return Message(table.queries()[query].transaction_id).xor_mapped(address, port).bytes;
    }
};

TEST_F(TwoServers, SendsThreeTimesFiveHundredMillisecondsApart) {
    struct Step {
        std::uint64_t now;
        std::size_t sent;
        bool finished;
    };
    // The times lie on and just before each boundary. Sends fall at 0, 500 and 1000, and the table
    // is finished only at 1500, once the third send has had its 500 ms too.
    const std::vector<Step> steps{{0, 2, false},   {499, 0, false},  {500, 2, false}, {999, 0, false},
                                  {1000, 2, false}, {1499, 0, false}, {1500, 0, true}, {1501, 0, true}};
    for (const Step& step : steps) {
        const auto due = table.due_requests(step.now);
        ASSERT_EQ(due.size(), step.sent) << "at " << step.now;
        if (step.sent == 2) {
            EXPECT_EQ(due[0].server, a) << "table order";
            EXPECT_EQ(due[1].server, b);
            EXPECT_EQ(due[1].bytes, binding_request(table.queries()[1].transaction_id)) << "same id each time";
        }
        EXPECT_EQ(table.is_finished(step.now), step.finished) << "at " << step.now;
    }
    EXPECT_EQ(table.queries()[0].attempts, 3u);
    EXPECT_TRUE(table.mapped_addresses().empty());
}

TEST_F(TwoServers, QueryAnsweredAfterItsSecondSendIsNotSentAThirdTime) {
    // The returned requests are dropped here; the calls matter because they count the attempts and
    // set the next send time.
    table.due_requests(0);
    table.due_requests(500);
    ASSERT_TRUE(table.accept_reply(answer(0, PUBLIC, 40000), a));
    const auto due = table.due_requests(1000);
    ASSERT_EQ(due.size(), 1u);
    EXPECT_EQ(due[0].server, b);
    EXPECT_FALSE(table.is_finished(1499));
    EXPECT_TRUE(table.is_finished(1500)) << "b has used its three sends";
}

TEST_F(TwoServers, RepliesMatchOnIdAndExactSource) {
    // Built once and used for both the refused and the accepted calls, so the source or the moment
    // is all that differs.
    const Bytes reply_a = answer(0, PUBLIC, 40000);
    EXPECT_FALSE(table.accept_reply(reply_a, a)) << "a reply to a request that never left is forged";
    table.due_requests(0);
    struct Case {
        std::string name;
        Bytes bytes;
        SocketAddress from;
    };
    auto fingerprinted_wrong = Message(table.queries()[0].transaction_id).xor_mapped(PUBLIC, 1).fingerprint(false);
    const std::vector<Case> refused{
        {"another source port", reply_a, SocketAddress::from_ipv4({192, 0, 2, 1}, 3479)},
        {"another source address", reply_a, SocketAddress::from_ipv4({192, 0, 2, 9}, 3478)},
        {"the other server", reply_a, b},
        {"an IPv6 source", reply_a, SocketAddress::from_ipv6({0x20, 0x01}, 3478)},
        {"an unknown id", Message(ID).xor_mapped(PUBLIC, 1).bytes, a},
        {"a wrong fingerprint", fingerprinted_wrong.bytes, a},
        {"a match datagram", Bytes(40, 0xC5), a},
    };
    for (const Case& c : refused) EXPECT_FALSE(table.accept_reply(c.bytes, c.from)) << c.name;
    // A refused reply must leave the query open, or the genuine answer below would come too late.
    EXPECT_FALSE(table.queries()[0].answered);

    EXPECT_TRUE(table.accept_reply(Message(table.queries()[1].transaction_id).mapped(OTHER, 5000).fingerprint().bytes, b));
    EXPECT_TRUE(table.accept_reply(reply_a, a));
    // With both queries answered the table is finished at time 0, without waiting for 1500.
    EXPECT_TRUE(table.is_finished(0));
    // Table order, not the order of the answers; a later duplicate overwrites.
    using Endpoints = std::vector<std::pair<std::array<std::uint8_t, 4>, std::uint16_t>>;
    EXPECT_EQ(table.mapped_addresses(), (Endpoints{{PUBLIC, 40000}, {OTHER, 5000}}));
    EXPECT_TRUE(table.accept_reply(answer(0, PUBLIC, 40001), a));
    EXPECT_EQ(table.mapped_addresses(), (Endpoints{{PUBLIC, 40001}, {OTHER, 5000}}));
}

}  // namespace stun_test
}  // namespace gw::net
