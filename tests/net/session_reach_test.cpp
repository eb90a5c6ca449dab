// The session's reach state on real loopback sockets: made by hosting only
// when the session holds reach settings, stepped by the poll (its STUN
// requests leave through the session's own socket and are counted), and
// handed away by leaving so the same port can be hosted again at once.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>

#include "net/stun.hpp"
#include "net/udp_session.hpp"
#include "platform/socket.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace {

using platform::UdpSocket;
using test::SteppingClock;

UdpSession bound(const SteppingClock& clock) {
    std::expected<UdpSession, std::string> s = UdpSession::bind(0, clock.clock());
    if (!s) throw std::runtime_error(s.error());
    return std::move(*s);
}

// Settings that keep every router call on loopback ports nobody answers.
ReachSettings loopback_reach(const SocketAddress& stun) {
    ReachSettings settings;
    settings.stun_servers = {stun.text()};
    settings.ssdp_addr = SocketAddress::from_ipv4({127, 0, 0, 1}, test::free_loopback_port()).text();
    settings.upnp_wait = std::chrono::milliseconds(20);
    settings.natpmp_gateway = SocketAddress::from_ipv4({127, 0, 0, 1}, test::free_loopback_port());
    return settings;
}

TEST(SessionReach, OnlyAHostWithReachSettingsGetsAReachState) {
    SteppingClock clock;
    UdpSession s = bound(clock);
    ASSERT_TRUE(s.host(test::free_loopback_port()).has_value());
    EXPECT_EQ(s.host_reach(), nullptr);
    s.poll();
    EXPECT_EQ(s.core().packets_sent, 0u);
}

TEST(SessionReach, ThePollSendsTheStunRequestsFromTheGamePortAndLeavingFreesThePort) {
    auto stun = UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(stun);
    ASSERT_TRUE(stun->set_nonblocking(false));
    ASSERT_TRUE(stun->set_receive_timeout(50));
    const SocketAddress server = *stun->local_addr();

    SteppingClock clock;
    UdpSession s = bound(clock);
    s.set_reach_settings(loopback_reach(server));
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE(s.host(port).has_value());
    ASSERT_NE(s.host_reach(), nullptr);
    EXPECT_EQ(s.host_reach()->kind(), ReachKind::checking);
    EXPECT_EQ(s.host_reach()->port(), port);

    // The worker publishes the resolved server soon; the next poll sends.
    std::array<std::uint8_t, 64> buffer{};
    std::optional<UdpSocket::Received> got;
    for (int i = 0; i < 100 && !got; ++i) {
        s.poll();
        if (auto r = stun->receive_wait(buffer)) got = *r;
    }
    ASSERT_TRUE(got) << "no STUN request came";
    EXPECT_EQ(got->from.port(), port);
    EXPECT_EQ(got->size, STUN_HEADER_SIZE);
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_GE(s.core().packets_sent, 1u);

    // Leaving hands the state away at once; hosting the same port again
    // binds it and makes a new state.
    s.leave();
    EXPECT_EQ(s.host_reach(), nullptr);
    ASSERT_TRUE(s.host(port).has_value());
    ASSERT_NE(s.host_reach(), nullptr);
    // A new role drops the old one too.
    ASSERT_TRUE(s.host(port).has_value());
    ASSERT_NE(s.host_reach(), nullptr);
}

}  // namespace
}  // namespace gw::net
