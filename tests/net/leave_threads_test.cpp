// Leaving hands the listing's withdrawal and the mapping's removal to
// threads of their own that never touch the session again: hosting again at
// once and polling on leaves no data race (this program also runs under
// ThreadSanitizer), and a session torn down after leaving says nothing more.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/udp_session.hpp"
#include "platform/socket.hpp"

namespace gw::net {
namespace leave_threads_test {

SessionClock real_clock() { return SessionClock::system(); }

TEST(LeaveThreads, HostingAgainRightAfterLeavingFindsTheSessionWhole) {
    auto bound = UdpSession::bind(0, real_clock());
    ASSERT_TRUE(bound) << bound.error();
    UdpSession& session = *bound;
    ReachSettings settings;
    settings.stun_servers = {};
    settings.forward_port = false;
    session.set_reach_settings(settings);
    // Nothing listens there: each request's thread runs and fails at once.
    session.set_lobby_service("https://127.0.0.1:9/");
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(session.host(0));
        session.set_listing("Den", 1, 0, 1);
        for (int i = 0; i < 100; ++i) {
            session.poll();
            if (i % 10 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(session.lobby_host());
        session.leave();
        EXPECT_TRUE(session.lobby_host()->withdrawn);
        EXPECT_EQ(session.host_reach(), nullptr);
    }
    // The last hosting publishes afresh: a state of its own, not withdrawn.
    ASSERT_TRUE(session.host(0));
    session.set_listing("Den", 1, 0, 1);
    for (int i = 0; i < 100; ++i) session.poll();
    ASSERT_TRUE(session.lobby_host());
    EXPECT_FALSE(session.lobby_host()->withdrawn);
    session.leave();
}

}  // namespace leave_threads_test
}  // namespace gw::net
