// A hosting session keeps its game findable: LAN queries answered a frame
// after they arrive (with "in progress" once the match runs), registrations
// with the lobby server every 5 s whose code becomes the code to show, the
// lobby service's listing with its code preferred while current, and the
// match start repeated for two seconds. Leaving tells the peers once,
// withdraws once, and leaves a session that can host again at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "net/join_code.hpp"
#include "net/lan_beacon.hpp"
#include "net/udp_session.hpp"
#include "platform/socket.hpp"
#include "support/net/lobby_server_kit.hpp"
#include "support/net/lobby_service_kit.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace announcements_test {

using platform::UdpSocket;
using test::RawPeer;
using test::SteppingClock;

constexpr Ipv4 LAN_ADDRESS{10, 1, 2, 3};

// A session bound and hosting on an ephemeral port, as the game makes one,
// with the outward interface fixed and a clock the test steps.
struct Hosting {
    SteppingClock clock;
    UdpSession session;

    explicit Hosting(std::optional<ReachSettings> settings = std::nullopt,
                     std::optional<std::string> service = std::nullopt)
        : session(bound(clock)) {
        session.set_interface_probe([] { return std::optional<Ipv4>(LAN_ADDRESS); });
        if (settings) session.set_reach_settings(*settings);
        session.set_lobby_service(std::move(service));
        EXPECT_TRUE(session.host(0));
        session.set_listing("Den", 0x07000021, 4, 1);
    }

    static UdpSession bound(const SteppingClock& clock) {
        auto made = UdpSession::bind(0, clock.clock());
        if (!made) throw std::runtime_error(made.error());
        return std::move(*made);
    }

    SocketAddress address() const {
        return SocketAddress::from_ipv4({127, 0, 0, 1}, session.core().endpoint.local_addr().port());
    }
    std::uint64_t sent() const { return session.core().packets_sent; }
    void at(std::uint64_t ms) {
        clock.set(ms);
        session.poll();
    }
};

// Traversal without a router or STUN, so nothing leaves the machine.
ReachSettings quiet_settings(std::optional<SocketAddress> lobby_server = std::nullopt) {
    ReachSettings settings;
    settings.stun_servers = {};
    settings.forward_port = false;
    settings.lobby_server = lobby_server;
    return settings;
}

// A searcher on the LAN: its queries and the beacons that come back.
struct Searcher {
    UdpSocket socket = std::move(UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0)).value());

    void query(const SocketAddress& to, std::uint64_t token) {
        std::vector<std::uint8_t> bytes{'G', 'W', 'L', 'Q'};
        for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(token >> (8 * i)));
        ASSERT_TRUE(socket.send_to(to, bytes));
    }
    std::vector<LanBeacon> beacons() {
        std::vector<LanBeacon> out;
        std::array<std::uint8_t, 2048> buffer{};
        while (const auto got = socket.receive(buffer)) {
            const auto beacon = decode_lan_beacon(std::span(buffer).first(got->size));
            EXPECT_TRUE(beacon) << "an answer that is no beacon";
            if (beacon) out.push_back(*beacon);
        }
        return out;
    }
};

// Polls on the real clock's behalf (the stepping clock stays) until `done`
// or two seconds have passed: the stand-ins answer on their own threads.
template <class Done>
bool poll_until(UdpSession& session, Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        session.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(LanAnswers, AQueryIsAnsweredTheFrameAfterItArrivesAndNeverAgainWithoutALobbyServer) {
    Hosting host;  // no network settings: no lobby server either
    Searcher searcher;
    host.at(10);
    searcher.query(host.address(), 0x1122334455667788);
    host.at(20);  // frame n: received and set aside
    EXPECT_TRUE(searcher.beacons().empty());
    const std::uint64_t before = host.sent();
    host.at(30);  // frame n + 1: answered
    const std::vector<LanBeacon> answered = searcher.beacons();
    ASSERT_EQ(answered.size(), 1u);
    EXPECT_EQ(answered[0].echo, 0x1122334455667788u);
    EXPECT_EQ(answered[0].game_name, "Den");
    EXPECT_EQ(answered[0].port, host.address().port());
    EXPECT_FALSE(answered[0].running);
    EXPECT_EQ(host.sent(), before + 1);
    host.at(40);  // frame n + 2: gone
    EXPECT_TRUE(searcher.beacons().empty());
    EXPECT_FALSE(host.session.registration());

    // A 13-byte query is no query; during play the answers say "in progress".
    std::vector<std::uint8_t> long_query{'G', 'W', 'L', 'Q', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(searcher.socket.send_to(host.address(), long_query));
    host.session.start_match(MatchStart::defaults());
    searcher.query(host.address(), 7);
    host.at(50);
    host.at(60);
    const std::vector<LanBeacon> playing = searcher.beacons();
    ASSERT_EQ(playing.size(), 1u);
    EXPECT_EQ(playing[0].echo, 7u);
    EXPECT_TRUE(playing[0].running);
    EXPECT_TRUE(host.session.own_lobby_entry()->running);
}

TEST(HostRegistration, EveryFiveSecondsAndItsCodeIsTheCodeToShowUntilItExpires) {
    test::LobbyServerProcess server;
    if (!server.ready()) GTEST_SKIP() << server.problem();
    Hosting host(quiet_settings(server.address()));
    host.at(0);
    EXPECT_EQ(server.wait_received("GWDR", 1), 1u);
    ASSERT_TRUE(host.session.registration());
    EXPECT_EQ(host.session.registration()->nonce & 1u, 1u);
    ASSERT_TRUE(poll_until(host.session, [&] { return host.session.registration()->received; }));
    const std::string code = short_code_text(host.session.registration()->code);
    EXPECT_EQ(host.session.join_code(), code);

    // Nothing more until 5000 ms; then one registration.
    const std::uint64_t before = host.sent();
    host.at(4999);
    EXPECT_EQ(host.sent(), before);
    host.at(5000);
    EXPECT_EQ(host.sent(), before + 1);
    EXPECT_EQ(server.wait_received("GWDR", 2), 2u);

    // The answer to the first registration keeps the code 15 s from when it
    // was taken; a registration answered again renews it.
    ASSERT_TRUE(poll_until(host.session, [&] { return host.session.registration()->expiry_ms == 20'000; }));
    host.at(20'000);
    EXPECT_EQ(host.session.join_code(), code);
}

TEST(LobbyServiceListing, TheServicesCodeWinsWhileCurrentThenTheServersCodeShows) {
    test::LobbyServerProcess server;
    if (!server.ready()) GTEST_SKIP() << server.problem();
    std::optional<test::LobbyServiceStandin> service(std::in_place);
    if (!service->ready()) GTEST_SKIP() << service->problem();
    Hosting host(quiet_settings(server.address()), service->base("ok"));
    host.session.set_public_listing(false);
    host.at(0);
    ASSERT_TRUE(poll_until(host.session, [&] {
        return host.session.lobby_host() && host.session.lobby_host()->code && host.session.registration()->received;
    }));
    EXPECT_EQ(host.session.join_code(), "K7QZ");
    const std::vector<std::string> requests = service->wait_requests(1);
    ASSERT_EQ(requests.size(), 1u);
    const std::string port = std::to_string(host.address().port());
    EXPECT_EQ(requests[0], "req POST /ok/v1/host \"{\\\"version\\\":\\\"8.1\\\",\\\"name\\\":\\\"Den\\\",\\\"map\\\":117440545,"
                           "\\\"scenario\\\":4,\\\"players\\\":1,\\\"max\\\":16,\\\"public\\\":false,\\\"lan\\\":\\\"10.1.2.3:" +
                               port + "\\\",\\\"port\\\":" + port + ",\\\"code\\\":null}\"");

    // The listing goes out again after 30 s, not before, with the code it got.
    host.at(29'999);
    EXPECT_EQ(service->wait_requests(2).size(), 1u);
    host.at(30'000);
    ASSERT_EQ(service->wait_requests(2).size(), 2u);
    EXPECT_NE(service->wait_requests(2)[1].find("K7QZ"), std::string::npos);
    ASSERT_TRUE(poll_until(host.session, [&] { return !host.session.lobby_host()->pending; }));

    // A service gone silent no longer renews its code: past its expiry the
    // lobby server's code shows, kept fresh by answered registrations.
    service.reset();
    const std::uint64_t expiry = host.session.lobby_host()->code_expires_ms;
    for (std::uint64_t t = 35'000; t <= expiry; t += 5000) {
        host.at(t);
        ASSERT_TRUE(poll_until(host.session, [&] { return host.session.registration()->expiry_ms == t + 15'000; }));
    }
    host.at(expiry);
    EXPECT_EQ(host.session.join_code(), "K7QZ");
    host.at(expiry + 1);
    EXPECT_EQ(host.session.join_code(), short_code_text(host.session.registration()->code));
}

// A STUN server on loopback that says every request came from 203.0.113.5:40000.
struct StunStandin {
    UdpSocket socket = std::move(UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0)).value());

    std::string address() const { return socket.local_addr()->text(); }
    void answer() {
        std::array<std::uint8_t, 512> buffer{};
        while (const auto got = socket.receive(buffer)) {
            if (got->size < 20) continue;
            std::vector<std::uint8_t> reply{0x01, 0x01, 0x00, 0x0C};
            reply.insert(reply.end(), buffer.begin() + 4, buffer.begin() + 20);  // cookie and transaction
            const std::vector<std::uint8_t> mapped{0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 40000 >> 8, 40000 & 0xFF,
                                                   203,  0,    113,  5};
            reply.insert(reply.end(), mapped.begin(), mapped.end());
            (void)socket.send_to(got->from, reply);
        }
    }
};

TEST(JoinCodeShown, FallsFromTheServersExpiredCodeToTheLongJoinCode) {
    std::optional<test::LobbyServerProcess> server(std::in_place);
    if (!server->ready()) GTEST_SKIP() << server->problem();
    StunStandin stun;
    ReachSettings settings = quiet_settings(server->address());
    settings.stun_servers = {stun.address()};
    Hosting host(settings);
    host.at(0);
    ASSERT_TRUE(poll_until(host.session, [&] {
        stun.answer();
        return host.session.registration()->received && host.session.host_reach()->kind() != ReachKind::checking;
    }));
    const std::string short_code = short_code_text(host.session.registration()->code);
    const std::string long_code = encode_join_code({{203, 0, 113, 5}, 40000, JOIN_CODE_PROTOCOL, 1});
    EXPECT_EQ(host.session.join_code(), short_code);
    EXPECT_EQ(host.session.reach_advice(),
              (MpReach{true, "Internet: no port forward - Ctrl+V a friend's code", short_code, std::nullopt,
                       "Friends send you their code from Join Online"}));

    // The lobby server goes: 15 s after its last answer the long code shows.
    const std::uint64_t expiry = host.session.registration()->expiry_ms;
    server.reset();
    host.at(expiry);
    EXPECT_EQ(host.session.join_code(), short_code);
    host.at(expiry + 1);
    EXPECT_EQ(host.session.join_code(), long_code);
    EXPECT_EQ(host.session.reach_advice()->code, long_code);
}

TEST(LobbyServiceListing, PublishesThePublicPortTheReachStateLearnt) {
    test::LobbyServiceStandin service;
    if (!service.ready()) GTEST_SKIP() << service.problem();
    StunStandin stun;
    ReachSettings settings = quiet_settings();
    settings.stun_servers = {stun.address()};
    Hosting host(settings, service.base("ok"));
    host.at(0);  // the first listing goes out before anything is learnt
    ASSERT_TRUE(poll_until(host.session, [&] {
        stun.answer();
        return host.session.host_reach()->public_endpoint().has_value();
    }));
    host.at(30'000);
    // It waits for the first one's answer before it goes.
    ASSERT_TRUE(poll_until(host.session, [&] { return !host.session.lobby_host()->listing; }));
    const std::vector<std::string> requests = service.wait_requests(2);
    ASSERT_EQ(requests.size(), 2u);
    const std::string local = fmt::format("\\\"port\\\":{},", host.address().port());
    EXPECT_NE(requests[0].find(local), std::string::npos) << requests[0];
    EXPECT_NE(requests[1].find("\\\"port\\\":40000,"), std::string::npos) << requests[1];
}

TEST(MatchStartRepeats, EverySixtySevenMillisecondsToTheDeadlineThenGone) {
    Hosting host;
    RawPeer peer;
    host.session.core().host()->peers.push_back(PeerRecord::create(peer.address(), 1, "peer", 0));
    host.at(1000);
    host.session.start_match(MatchStart::defaults());
    std::size_t copies = test::only<LobbyMessage>(peer.receive_all()).size();
    EXPECT_EQ(copies, 1u);
    for (std::uint64_t t = 1000; t <= 3200; ++t) {
        host.clock.set(t);
        host.session.poll();
        copies += test::only<LobbyMessage>(peer.receive_all()).size();
    }
    // 1067, 1134, … 2943: the next would fall after the deadline.
    EXPECT_EQ(copies, 1u + 29u);
    EXPECT_FALSE(host.session.pending_lobby());
    host.session.core().host()->peers.clear();
}

TEST(Leaving, TellsThePeersAndTheServiceOnceAndStopsEveryAnnouncement) {
    test::LobbyServiceStandin service;
    if (!service.ready()) GTEST_SKIP() << service.problem();
    RawPeer a, b, c;
    Searcher searcher;
    SocketAddress parked;
    {
        Hosting host(quiet_settings(), service.base("ok"));
        std::uint8_t slot = 1;
        for (RawPeer* peer : {&a, &b, &c})
            host.session.core().host()->peers.push_back(PeerRecord::create(peer->address(), slot++, "p", 0));
        host.at(0);
        ASSERT_EQ(service.wait_requests(1).size(), 1u);
        searcher.query(host.address(), 3);
        host.at(10);
        host.session.leave();
        host.session.leave();
        EXPECT_TRUE(host.session.has_left());
        EXPECT_EQ(host.session.host_reach(), nullptr);
        EXPECT_FALSE(host.session.own_lobby_entry());
        EXPECT_FALSE(host.session.lan_discovery());
        EXPECT_TRUE(host.session.core().host()->peers.empty());
        parked = host.address();
        // The set-aside query is not answered after leaving, and the
        // start of a match does nothing.
        host.at(20);
        host.session.start_match(MatchStart::defaults());
        EXPECT_FALSE(host.session.match_start());
        EXPECT_TRUE(host.session.hosting());
    }
    for (RawPeer* peer : {&a, &b, &c})
        EXPECT_EQ(test::only<LeaveMessage>(peer->receive_all()), (std::vector<LeaveMessage>{{0, 0}}));
    EXPECT_TRUE(searcher.beacons().empty());
    const std::vector<std::string> requests = service.wait_requests(3);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1], "req DELETE /ok/v1/host \"\"");
}

TEST(Leaving, AHostingRightAfterLeavingFindsTheSessionWhole) {
    test::LobbyServiceStandin service;
    if (!service.ready()) GTEST_SKIP() << service.problem();
    Hosting host(quiet_settings(), service.base("ok"));
    host.at(0);
    host.session.leave();
    ASSERT_TRUE(host.session.host(0));
    host.session.set_listing("Again", 1, 0, 1);
    EXPECT_FALSE(host.session.has_left());
    EXPECT_NE(host.session.host_reach(), nullptr);
    for (std::uint64_t t = 0; t < 100; ++t) host.at(t);
    // The new hosting lists itself afresh beside the old one's withdrawal,
    // which runs on its own thread.
    const std::vector<std::string> requests = service.wait_requests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(std::ranges::count(requests, "req DELETE /ok/v1/host \"\""), 1);
    EXPECT_EQ(std::ranges::count_if(requests, [](const std::string& r) { return r.find("Again") != std::string::npos; }),
              1);
}

}  // namespace announcements_test
}  // namespace gw::net
