// The reachability advice in its two lines, byte for byte, for every reach
// kind of a host (ports that differ before friends being punched toward)
// and every joiner's case (both routers changing ports before a host
// without a port forward); and the poll writes the advice to the log once
// per change.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "net/reach_advice.hpp"
#include "net/udp_session.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace reach_advice_test {

struct HostCase {
    ReachKind kind;
    bool ports_differ;
    std::size_t targets;
    const char* state;
    const char* note;
};

TEST(ReachAdvice, AHostsLinesFollowItsReachKind) {
    constexpr const char* NO_FORWARD = "Internet: no port forward - Ctrl+V a friend's code";
    const std::vector<HostCase> cases{
        {ReachKind::open_upnp, false, 0, "Internet: open (UPnP)", ""},
        {ReachKind::open_upnp, true, 3, "Internet: open (UPnP)", ""},
        {ReachKind::open_natpmp, false, 0, "Internet: open (NAT-PMP)", ""},
        {ReachKind::checking, false, 1, "Internet: opening the port...", ""},
        {ReachKind::public_only, true, 2, NO_FORWARD, "Your router changes ports per peer: direct play may fail"},
        {ReachKind::public_only, false, 2, NO_FORWARD, "Opening a path to 2 friend(s)"},
        {ReachKind::public_only, false, 1, NO_FORWARD, "Opening a path to 1 friend(s)"},
        {ReachKind::public_only, false, 0, NO_FORWARD, "Friends send you their code from Join Online"},
        {ReachKind::no_public, false, 0, "Internet: unavailable (LAN only)",
         "Forward UDP 7777 on your router to play online"},
        {ReachKind::no_public, true, 2, "Internet: unavailable (LAN only)",
         "Forward UDP 7777 on your router to play online"},
    };
    for (const HostCase& c : cases) {
        HostReachInfo info;
        info.kind = c.kind;
        info.ports_differ = c.ports_differ;
        info.port = 7777;
        info.code = "ignored";  // the code shown is the session's choice
        for (std::size_t i = 0; i < c.targets; ++i)
            info.targets.emplace_back(SocketAddress::from_ipv4({198, 51, 100, 1}, static_cast<std::uint16_t>(i + 1)),
                                      PunchState::active);
        const MpReach advice = host_reach_advice(info, std::string("K7P9"));
        EXPECT_EQ(advice, (MpReach{true, c.state, std::string("K7P9"), std::nullopt, c.note}))
            << static_cast<int>(c.kind) << " " << c.ports_differ << " " << c.targets;
    }
    HostReachInfo codeless;
    EXPECT_EQ(host_reach_advice(codeless, std::nullopt).code, std::nullopt);
}

struct JoinCase {
    bool both_differ;
    bool host_public_only;
    const char* state;
    const char* note;
};

TEST(ReachAdvice, AJoinersLinesPutBothRoutersBeforeTheHostsMissingForward) {
    const std::vector<JoinCase> cases{
        {true, true, "Both routers block direct play", "A relay would be needed (not supported)"},
        {true, false, "Both routers block direct play", "A relay would be needed (not supported)"},
        {false, true, "The host has no port forward", "Send the host your code (Ctrl+C copies it)"},
        {false, false, "", ""},
    };
    for (const JoinCase& c : cases) {
        for (const std::optional<std::string>& own : {std::optional<std::string>(), std::optional<std::string>("MINE")}) {
            JoinReachInfo info;
            info.both_differ = c.both_differ;
            info.host_public_only = c.host_public_only;
            info.own_code = own;
            EXPECT_EQ(join_reach_advice(info), (MpReach{false, c.state, std::nullopt, own, c.note}))
                << c.both_differ << " " << c.host_public_only;
        }
    }
}

TEST(ReachLine, ThePollLogsTheAdviceOncePerChange) {
    test::SteppingClock clock;
    auto bound = UdpSession::bind(0, clock.clock());
    ASSERT_TRUE(bound) << bound.error();
    UdpSession& session = *bound;
    ReachSettings settings;
    settings.stun_servers = {};
    settings.forward_port = false;

    testing::internal::CaptureStderr();
    session.poll();  // no reach state, no advice
    session.set_reach_settings(settings);
    ASSERT_TRUE(session.host(0));
    const std::uint16_t port = session.core().endpoint.local_addr().port();
    session.poll();
    session.poll();
    // The worker finds nothing to forward and no STUN server: LAN only.
    for (int i = 0; i < 400 && session.host_reach()->kind() == ReachKind::checking; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        session.poll();
    }
    session.poll();
    session.leave();
    EXPECT_EQ(session.reach_advice(), std::nullopt);
    session.poll();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string lan_only = fmt::format(
        "[net] Internet: unavailable (LAN only) | code  | my code  | Forward UDP {} on your router to play online\n",
        port);
    // On a busy machine the worker can be done before the first poll looks,
    // which then only ever sees the last state: each line is said once either way.
    EXPECT_TRUE(said == "[net] Internet: opening the port... | code  | my code  | \n" + lan_only || said == lan_only)
        << said;
}

}  // namespace reach_advice_test
}  // namespace gw::net
