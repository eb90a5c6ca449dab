// The update's online step over a real hosting session on loopback: a
// peer's hello is admitted by the session's poll and the pending match is
// started with it, as the scripted tests have it.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/online/online.hpp"
#include "net/session.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::app {
namespace online_real_session_test {

template <class M>
bool holds(const std::vector<net::Message>& messages) {
    return std::ranges::any_of(messages, [](const net::Message& m) { return std::holds_alternative<M>(m); });
}

TEST(OnlineMatchEventsRealSession, AnAdmittedPeerStartsThePendingMatch) {
    test::AppKit k;
    auto bound = net::bind_session(0);
    ASSERT_TRUE(bound.has_value()) << bound.error();
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE((*bound)->borrow_mut()->host(port).has_value());
    k.app.match_session = *bound;
    mp::MatchStart pending = mp::MatchStart::defaults();
    pending.arena = 0x07000021;
    pending.match_seed = 77;
    k.app.pending_match_start = pending;

    test::RawPeer joiner;
    const net::SessionConfig config = net::SessionConfig::defaults();
    joiner.send(platform::SocketAddress::from_ipv4({127, 0, 0, 1}, port),
                net::HelloMessage{config.protocol, config.build, "guest"});
    testing::internal::CaptureStderr();
    online_match_events(k.app);
    // The start the host queued itself is the next frame's event.
    online_match_events(k.app);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_NE(lines.find("[net] agent 1 joined\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("[net] match starting: arena 07000021, 2 humans, seed 0x4d\n"), std::string::npos) << lines;
    EXPECT_FALSE(k.app.pending_match_start);
    EXPECT_EQ(k.app.pending_level, 0x07000021u);
    EXPECT_TRUE(k.app.start_match_clock);
    // The peer was admitted, then sent the match's start and the go signal.
    const std::vector<net::Message> answers = joiner.receive_all();
    EXPECT_TRUE(holds<net::HelloAcceptMessage>(answers));
    EXPECT_TRUE(holds<net::LobbyMessage>(answers));
    EXPECT_TRUE(holds<net::GoMessage>(answers));
    const std::optional<MatchStart> started = k.app.match_session->borrow()->match_start();
    ASSERT_TRUE(started);
    EXPECT_EQ(started->arena, 0x07000021u);
}

}  // namespace online_real_session_test
}  // namespace gw::app
