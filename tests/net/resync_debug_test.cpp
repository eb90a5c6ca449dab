// GW_RESYNC_DBG: each state-hash mismatch writes its line, on either role,
// read at every mismatch (the variable is set and cleared here).
#include <gtest/gtest.h>

#include <cstdlib>

#include "net/udp_session.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace resync_debug_test {

TEST(ResyncDebugLine, NamesTheRoleTickAndBothHashesAtEachMismatch) {
    test::SteppingClock clock;
    UdpSession host = test::make_loopback_session(test::Role::Host, clock);
    host.mark_left();
    SessionCore& core = host.core();
    core.host()->peers.push_back(PeerRecord::create(SocketAddress::from_ipv4({127, 0, 0, 1}, 9), 2, "p", 0));
    core.state_hashes = {{15, 0xAB}, {30, 2}};
    core.host()->peers[0].hashes = {{15, 0x1234567890ABCDEFull}};
    SessionEvents events;
    ::setenv("GW_RESYNC_DBG", "", 1);
    testing::internal::CaptureStderr();
    host.compare_hashes(events);
    ::unsetenv("GW_RESYNC_DBG");
    core.host()->peers[0].hashes[30] = 3;
    host.compare_hashes(events);  // read again: off now
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[dbg-mismatch] host=true tick 15 local 00000000000000ab remote 1234567890abcdef\n");
    EXPECT_EQ(events.size(), 2u);
}

}  // namespace resync_debug_test
}  // namespace gw::net
