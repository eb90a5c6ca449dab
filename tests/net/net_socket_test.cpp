// The session's endpoint over loopback: whole datagrams up to 1400 bytes,
// nothing for longer ones, and a bind that fails leaves nothing open.
#include "net/net_socket.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace gw::net {
namespace net_socket_test {

TEST(NetSocket, DeliversUpTo1400BytesAndLosesLongerDatagrams) {
    auto endpoint = NetSocket::bind("127.0.0.1:0");
    auto sender = NetSocket::bind("127.0.0.1:0");
    ASSERT_TRUE(endpoint.has_value()) << endpoint.error().text;
    ASSERT_TRUE(sender.has_value());
    const SocketAddress to = endpoint->local_addr();
    EXPECT_EQ(to.ipv4(), (std::array<std::uint8_t, 4>{127, 0, 0, 1}));
    EXPECT_NE(to.port(), 0);

    EXPECT_FALSE(endpoint->recv_from().has_value());

    std::vector<std::uint8_t> too_long(1500, 0xAB);
    std::vector<std::uint8_t> fits(1400);
    for (std::size_t i = 0; i < fits.size(); ++i) fits[i] = static_cast<std::uint8_t>(i * 7);
    const std::vector<std::uint8_t> short_one{1, 2, 3};
    sender->send_to(to, too_long);
    sender->send_to(to, fits);
    sender->send_to(to, short_one);

    const auto first = endpoint->recv_from();  // the 1500-byte one counts as nothing
    EXPECT_FALSE(first.has_value());
    const auto second = endpoint->recv_from();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->from, sender->local_addr());
    EXPECT_EQ(second->bytes, fits);
    const auto third = endpoint->recv_from();
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->bytes, short_one);  // copied at its own length, not the buffer's
    EXPECT_FALSE(endpoint->recv_from().has_value());
}

TEST(NetSocket, BindFailuresGiveTheSystemsText) {
    auto held = NetSocket::bind("127.0.0.1:0");
    ASSERT_TRUE(held.has_value());
    const auto taken = NetSocket::bind(held->local_addr().text());
    ASSERT_FALSE(taken.has_value());
    EXPECT_EQ(taken.error().text, "Address already in use");

    const auto bad = NetSocket::bind("no address");
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().text, "invalid socket address syntax");
}

TEST(NetSocket, SendErrorsAreSwallowed) {
    auto endpoint = NetSocket::bind("127.0.0.1:0");
    ASSERT_TRUE(endpoint.has_value());
    // Port 0 is no destination; the send fails and nothing is reported.
    endpoint->send_to(SocketAddress::from_ipv4({127, 0, 0, 1}, 0), std::vector<std::uint8_t>{1});
    EXPECT_FALSE(endpoint->recv_from().has_value());
}

}  // namespace net_socket_test
}  // namespace gw::net
