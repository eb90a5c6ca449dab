// A hosting session's forwarding against the scripted gateway on the router
// of a test network: UPnP granted makes the host open with the router's
// outside address and a real DNAT rule that leaving removes; a gateway
// silent on UPnP but granting NAT-PMP opens it that way, renewed once the
// session's clock passes half the lifetime; a joiner's worker never asks.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/reach.hpp"
#include "net/udp_session.hpp"
#include "platform/process.hpp"
#include "support/net/fake_gateway_kit.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace reach_gateway_test {

using std::chrono::milliseconds;

constexpr std::uint16_t GAME_PORT = 27500;

class ReachGatewayTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = test::RouterLab::unavailable()) GTEST_SKIP() << *why;
        if (!platform::find_program("python3")) GTEST_SKIP() << "python3 is not installed";
        if (!platform::find_program("nft")) GTEST_SKIP() << "nft is not installed (tools/setup installs nftables)";
        lab_.emplace();
        ASSERT_TRUE(lab_->ready()) << lab_->problem();
    }

    // Runs `fn` on the lan machine; threads it starts stay there.
    void on_lan(const std::function<void()>& fn) { ASSERT_TRUE(lab_->lab().run_in(lab_->lan(), fn)); }

    std::string nft_table() { return test::gateway_nft_table(*lab_); }

    // A session hosting the game port on the lan machine with forwarding on
    // and no STUN servers, polled until its reach kind leaves `checking`.
    void host_until_decided() {
        on_lan([&] {
            auto s = UdpSession::bind(0, clock_.clock());
            ASSERT_TRUE(s) << s.error();
            session_.emplace(std::move(*s));
            ReachSettings settings;
            settings.stun_servers = {};
            settings.upnp_wait = milliseconds(500);
            session_->set_reach_settings(settings);
            ASSERT_TRUE(session_->host(GAME_PORT));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (session_->host_reach()->kind() == ReachKind::checking && std::chrono::steady_clock::now() < until) {
                session_->poll();
                std::this_thread::sleep_for(milliseconds(20));
            }
        });
    }

    std::optional<test::RouterLab> lab_;
    test::SteppingClock clock_;
    std::optional<UdpSession> session_;
};

TEST_F(ReachGatewayTest, UpnpOpensTheHostWithARealRuleThatLeavingRemoves) {
    test::FakeGateway gateway(*lab_, {"--outside", "10.77.2.1"});
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    host_until_decided();
    const HostReach* reach = session_->host_reach();
    ASSERT_EQ(reach->kind(), ReachKind::open_upnp) << reach->note();
    EXPECT_EQ(reach->public_endpoint()->text(), "10.77.2.1:27500");
    EXPECT_EQ(gateway.wait_lines("mapped", 1), std::vector<std::string>{"mapped 27500 10.77.1.2:27500 3600"});
    EXPECT_NE(nft_table().find("udp dport 27500 dnat to 10.77.1.2:27500"), std::string::npos) << nft_table();
    // UPnP answered: NAT-PMP is never asked.
    EXPECT_TRUE(gateway.wait_lines("natpmp", 1, milliseconds(100)).empty());

    // Leaving hands the removal to a thread of its own, which must run in
    // the lan machine as the session does.
    on_lan([&] { session_->leave(); });
    EXPECT_EQ(session_->host_reach(), nullptr);
    EXPECT_EQ(gateway.wait_lines("unmapped", 1), std::vector<std::string>{"unmapped 27500"});
    EXPECT_EQ(nft_table().find("dnat"), std::string::npos) << nft_table();
    // Hosting the same port again binds it at once.
    on_lan([&] { ASSERT_TRUE(session_->host(GAME_PORT)); });
    on_lan([&] { session_.reset(); });
}

TEST_F(ReachGatewayTest, NatPmpOpensTheHostWhenUpnpIsSilentAndIsRenewedAtHalfItsLifetime) {
    test::FakeGateway gateway(*lab_, {"--outside", "10.77.2.1", "--mode", "silent"});
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    host_until_decided();
    const HostReach* reach = session_->host_reach();
    ASSERT_EQ(reach->kind(), ReachKind::open_natpmp) << reach->note();
    EXPECT_EQ(reach->public_endpoint()->text(), "10.77.2.1:27500");
    EXPECT_EQ(gateway.wait_lines("natpmp map", 1), std::vector<std::string>{"natpmp map 27500 27500 3600"});

    // Half an hour on the session's clock: one renewal request.
    on_lan([&] {
        session_->poll();
        clock_.advance(1'800'000);
        session_->poll();
        session_->poll();
    });
    EXPECT_EQ(gateway.wait_lines("natpmp map", 2).size(), 2u);
    on_lan([&] { session_.reset(); });
    EXPECT_EQ(gateway.wait_lines("unmapped", 1), std::vector<std::string>{"unmapped 27500"});
}

TEST_F(ReachGatewayTest, AJoinersWorkerNeverAsksTheRouter) {
    test::FakeGateway gateway(*lab_, {"--outside", "10.77.2.1"});
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    on_lan([&] {
        ReachSettings settings;
        settings.stun_servers = {};
        const auto reach = JoinReach::create("10.77.2.2:27500", settings, 1);
        std::this_thread::sleep_for(milliseconds(500));
    });
    for (const char* asked : {"ssdp", "soap", "natpmp"}) EXPECT_TRUE(gateway.wait_lines(asked, 1, milliseconds(0)).empty()) << asked;
}

}  // namespace reach_gateway_test
}  // namespace gw::net
