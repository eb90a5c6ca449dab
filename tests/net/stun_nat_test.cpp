// The STUN table against a real STUN server (coturn) behind a real NAT
// (nftables masquerade), all inside test namespaces: lan 10.77.1.2, router
// 10.77.1.1 / 10.77.2.1 forwarding with masquerade towards the wan side,
// wan 10.77.2.2 running the server. The client must report the router's
// outside address and the port the NAT chose, and a hosting session without
// a gateway learns its reachability from the same answers. Behind the same
// router a second lan machine, 10.77.1.3, joins the first and finds it on
// the shared network.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/reach.hpp"
#include "net/stun.hpp"
#include "net/udp_session.hpp"
#include "platform/process.hpp"
#include "platform/socket.hpp"
#include "support/net/lobby_server_kit.hpp"
#include "support/net/net_lab.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace stun_nat_test {

using platform::SocketAddress;
using platform::UdpSocket;
using Endpoints = std::vector<std::pair<std::array<std::uint8_t, 4>, std::uint16_t>>;

constexpr std::array<std::uint8_t, 4> ROUTER_OUTSIDE{10, 77, 2, 1};

class StunBehindNat : public ::testing::Test {
protected:
    void SetUp() override {
        if (const auto why = test::NetLab::unavailable()) GTEST_SKIP() << *why;
        for (const char* program : {"turnserver", "nft", "sysctl"}) {
            if (!platform::find_program(program)) {
                GTEST_SKIP() << program << " is not installed (tools/setup installs coturn and nftables)";
            }
        }
        ASSERT_TRUE(lab_.ready()) << lab_.problem();
        const auto lan = lab_.add_machine("10.77.1.2/24");
        const auto router = lab_.add_machine("10.77.1.1/24");
        const auto wan = lab_.add_machine("10.77.2.2/24");
        ASSERT_TRUE(lan && router && wan) << lab_.problem();
        lan_ = *lan;
        router_ = *router;
        wan_ = *wan;
        // One bridge carries both subnets, so the routes and redirects are set
        // to make every lan-wan datagram cross the router.
        run_ok("ip", {"-n", router_, "addr", "add", "10.77.2.1/24", "dev", "eth0"});
        run_ok("ip", {"-n", lan_, "route", "replace", "default", "via", "10.77.1.1", "dev", "eth0"});
        run_ok("ip", {"-n", wan_, "route", "del", "default"});
        run_ok("ip", {"netns", "exec", router_, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1",
                      "net.ipv4.conf.all.send_redirects=0", "net.ipv4.conf.eth0.send_redirects=0"});
        run_ok("ip", {"netns", "exec", lan_, "sysctl", "-q", "-w", "net.ipv4.conf.all.accept_redirects=0",
                      "net.ipv4.conf.eth0.accept_redirects=0"});
    }

    void TearDown() override {
        for (platform::ChildProcess& server : servers_) {
            ::kill(server.pid(), SIGTERM);
            (void)server.wait();
        }
    }

    void run_ok(const std::string& program, const std::vector<std::string>& args) {
        const auto failed = test::run_command(program, args);
        ASSERT_FALSE(failed) << *failed;
    }

    void masquerade(bool random) {
        const auto failed =
            test::masquerade(router_, {"ip", "saddr", "10.77.1.0/24", "ip", "daddr", "10.77.2.0/24"}, random);
        ASSERT_FALSE(failed) << *failed;
    }

    // Starts coturn on the wan machine's port and waits until it answers there.
    void start_server(std::uint16_t port, bool fingerprint) {
        const std::string name = "turn" + std::to_string(port);
        std::vector<std::string> args{"-n", "-L", "10.77.2.2", "-p", std::to_string(port), "--no-cli", "--no-tls",
                                      "--no-dtls", "--no-tcp", "-z", "--log-file", "stdout", "--pidfile",
                                      (dir_.path() / (name + ".pid")).string(), "--userdb",
                                      (dir_.path() / (name + ".db")).string()};
        if (fingerprint) args.push_back("-f");
        platform::ChildSpec spec;
        spec.program = "turnserver";
        spec.args = args;
        spec.log = dir_.path() / (name + ".log");
        auto child = lab_.spawn_in(wan_, spec);
        ASSERT_TRUE(child) << "turnserver did not start";
        servers_.push_back(std::move(*child));
        bool answered = false;
        const SocketAddress server = SocketAddress::from_ipv4({10, 77, 2, 2}, port);
        ASSERT_TRUE(lab_.run_in(wan_, [&] {
            auto probe = UdpSocket::bind(SocketAddress::from_ipv4({10, 77, 2, 2}, 0));
            if (!probe) return;
            const auto request = binding_request(StunTransactionId{9});
            std::array<std::uint8_t, 512> buffer{};
            for (int i = 0; i < 100 && !answered; ++i) {
                (void)probe->send_to(server, request);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                while (const auto got = probe->receive(buffer)) answered = answered || got->from == server;
            }
        }));
        ASSERT_TRUE(answered) << "coturn never answered on port " << port;
    }

    struct Outcome {
        Endpoints mapped;
        std::uint16_t local_port = 0;
        bool finished = false;
        int foreign = 0;  // datagrams the table left alone
        std::vector<StunReply::Fingerprint> fingerprints;  // of the replies taken
    };

    // The table stepped from the lan machine through one socket, as the
    // session would, until it is finished or 3 s have passed.
    Outcome query(const std::vector<SocketAddress>& servers) {
        Outcome outcome;
        EXPECT_TRUE(lab_.run_in(lan_, [&] {
            auto socket = UdpSocket::bind(SocketAddress::from_ipv4({0, 0, 0, 0}, 0));
            if (!socket) return;
            outcome.local_port = socket->local_addr()->port();
            std::uint64_t generator = 1234 ^ STUN_SEED_MIX;
            StunTable table = StunTable::create(servers, generator);
            const auto start = std::chrono::steady_clock::now();
            std::array<std::uint8_t, 1500> buffer{};
            for (;;) {
                const auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                std::chrono::steady_clock::now() - start)
                                                                .count());
                if (table.is_finished(now) || now > 3000) break;
                for (const auto& request : table.due_requests(now)) (void)socket->send_to(request.server, request.bytes);
                while (const auto got = socket->receive(buffer)) {
                    const auto bytes = std::span(buffer).first(got->size);
                    if (got->truncated || !table.accept_reply(bytes, got->from)) {
                        ++outcome.foreign;
                    } else {
                        outcome.fingerprints.push_back(parse_binding_response(bytes)->fingerprint);
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            outcome.finished = table.is_finished(3000);
            outcome.mapped = table.mapped_addresses();
        }));
        return outcome;
    }

    struct Reach {
        ReachKind kind = ReachKind::checking;
        std::string endpoint;  // empty when there is none
        bool ports_differ = false;
        std::string note;
    };

    // A session hosting the game port on the lan machine with forwarding on
    // and these STUN servers, polled on the real clock until its reach kind
    // leaves `checking` or 10 s have passed.
    void host_until_decided(std::optional<UdpSession>& session, const std::vector<std::string>& stun_servers) {
        ASSERT_TRUE(lab_.run_in(lan_, [&] {
            auto bound = UdpSession::bind(0, SessionClock::system());
            ASSERT_TRUE(bound) << bound.error();
            session.emplace(std::move(*bound));
            ReachSettings settings;
            settings.stun_servers = stun_servers;
            settings.upnp_wait = std::chrono::milliseconds(300);
            session->set_reach_settings(settings);
            ASSERT_TRUE(session->host(27500));
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (session->host_reach()->kind() == ReachKind::checking && std::chrono::steady_clock::now() < until) {
                session->poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }));
    }

    // The reachability such a session reached (nobody answers UPnP or NAT-PMP).
    Reach host_reach(const std::vector<std::string>& stun_servers) {
        std::optional<UdpSession> session;
        host_until_decided(session, stun_servers);
        if (!session) return {};
        const HostReach& got = *session->host_reach();
        Reach reach{got.kind(), got.public_endpoint() ? got.public_endpoint()->text() : "", got.ports_differ(),
                    got.note()};
        EXPECT_TRUE(lab_.run_in(lan_, [&] { session.reset(); }));
        return reach;
    }

    test::NetLab lab_;
    test::TempDir dir_;
    std::string lan_, router_, wan_;
    std::vector<platform::ChildProcess> servers_;
};

TEST_F(StunBehindNat, ReportsTheRoutersOutsideAddressAndTheNatsPort) {
    for (const bool fingerprint : {false, true}) {
        SCOPED_TRACE(fingerprint ? "with FINGERPRINT and SOFTWARE" : "without FINGERPRINT");
        if (!fingerprint) masquerade(false);
        if (HasFatalFailure()) return;
        start_server(fingerprint ? 3479 : 3478, fingerprint);
        if (HasFatalFailure()) return;
        const Outcome got = query({SocketAddress::from_ipv4({10, 77, 2, 2}, fingerprint ? 3479 : 3478)});
        EXPECT_TRUE(got.finished);
        EXPECT_EQ(got.foreign, 0);
        using F = StunReply::Fingerprint;
        EXPECT_EQ(got.fingerprints, std::vector{fingerprint ? F::Valid : F::Absent}) << "SOFTWARE is skipped";
        // Plain masquerade keeps a free source port.
        EXPECT_EQ(got.mapped, (Endpoints{{ROUTER_OUTSIDE, got.local_port}}));
    }
}

TEST_F(StunBehindNat, TwoServersSeeTwoPortsThroughARandomisingNat) {
    masquerade(true);
    start_server(3478, false);
    start_server(3479, true);
    if (HasFatalFailure()) return;
    const Outcome got =
        query({SocketAddress::from_ipv4({10, 77, 2, 2}, 3478), SocketAddress::from_ipv4({10, 77, 2, 2}, 3479)});
    EXPECT_TRUE(got.finished);
    ASSERT_EQ(got.mapped.size(), 2u);
    EXPECT_EQ(got.mapped[0].first, ROUTER_OUTSIDE);
    EXPECT_EQ(got.mapped[1].first, ROUTER_OUTSIDE);
    EXPECT_NE(got.mapped[0].second, got.mapped[1].second) << "the router changes ports per destination";
}

TEST_F(StunBehindNat, AHostWithoutAGatewayIsPublicOnlyWhenStunAnswers) {
    masquerade(false);
    if (HasFatalFailure()) return;
    const std::string failed = "UPnP: NoGateway; NAT-PMP 10.77.1.1:5351: ";
    const Reach silent = host_reach({"10.77.2.2:3478"});
    EXPECT_EQ(silent.kind, ReachKind::no_public) << silent.note;
    EXPECT_EQ(silent.endpoint, "");
    EXPECT_TRUE(silent.note.starts_with(failed)) << silent.note;

    start_server(3478, false);
    if (HasFatalFailure()) return;
    const Reach answered = host_reach({"10.77.2.2:3478"});
    EXPECT_EQ(answered.kind, ReachKind::public_only) << answered.note;
    // Plain masquerade keeps the game port.
    EXPECT_EQ(answered.endpoint, "10.77.2.1:27500");
    EXPECT_FALSE(answered.ports_differ);
    EXPECT_TRUE(answered.note.starts_with(failed)) << answered.note;
}

TEST_F(StunBehindNat, AHostBehindARandomisingNatSeesItsPortsDiffer) {
    masquerade(true);
    start_server(3478, false);
    start_server(3479, true);
    if (HasFatalFailure()) return;
    const Reach got = host_reach({"10.77.2.2:3478", "10.77.2.2:3479"});
    EXPECT_EQ(got.kind, ReachKind::public_only) << got.note;
    EXPECT_TRUE(got.endpoint.starts_with("10.77.2.1:")) << got.endpoint;
    EXPECT_TRUE(got.ports_differ);
}

TEST_F(StunBehindNat, AGatewayGrantingUpnpLetsADatagramFromOutsideReachTheHost) {
    masquerade(false);
    if (HasFatalFailure()) return;
    platform::ChildSpec spec;
    spec.program = "python3";
    spec.args = {test::source_path("tests/support/net/fake_gateway.py").string(), "--lan", "10.77.1.1", "--outside",
                 "10.77.2.1"};
    spec.log = dir_.path() / "gateway.log";
    auto gateway = lab_.spawn_in(router_, spec);
    ASSERT_TRUE(gateway) << "the scripted gateway did not start";
    servers_.push_back(std::move(*gateway));
    for (int i = 0; i < 200 && test::read_text_if_any(*spec.log).find("ready") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_NE(test::read_text_if_any(*spec.log).find("ready"), std::string::npos) << test::read_text_if_any(*spec.log);

    std::optional<UdpSession> session;
    host_until_decided(session, {});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(session);
    ASSERT_EQ(session->host_reach()->kind(), ReachKind::open_upnp) << session->host_reach()->note();
    EXPECT_EQ(session->host_reach()->public_endpoint()->text(), "10.77.2.1:27500");

    // A datagram from the wan machine to the router's outside address comes
    // through the DNAT rule to the host's socket (set aside as foreign).
    const auto send_from_wan = [&] {
        ASSERT_TRUE(lab_.run_in(wan_, [&] {
            auto socket = UdpSocket::bind(SocketAddress::from_ipv4({10, 77, 2, 2}, 0));
            ASSERT_TRUE(socket);
            const std::array<std::uint8_t, 4> bytes{'p', 'i', 'n', 'g'};
            ASSERT_TRUE(socket->send_to(SocketAddress::from_ipv4(ROUTER_OUTSIDE, 27500), bytes));
        }));
    };
    const auto received = [&] {
        for (int i = 0; i < 20; ++i) {
            session->poll();
            for (const SetAside& d : session->core().set_aside) {
                if (d.from.ipv4() == std::array<std::uint8_t, 4>{10, 77, 2, 2}) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    send_from_wan();
    EXPECT_TRUE(received());

    // Dropping the session removes the mapping (on a thread of its own, in
    // the lan machine): a second datagram is not delivered.
    ASSERT_TRUE(lab_.run_in(lan_, [&] { session.reset(); }));
    for (int i = 0; i < 100 && test::read_text_if_any(*spec.log).find("unmapped 27500") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(test::read_text_if_any(*spec.log).find("unmapped 27500"), std::string::npos);
    bool delivered = false;
    ASSERT_TRUE(lab_.run_in(lan_, [&] {
        auto listener = UdpSocket::bind(SocketAddress::from_ipv4({0, 0, 0, 0}, 27500));
        ASSERT_TRUE(listener);
        send_from_wan();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::array<std::uint8_t, 64> buffer{};
        delivered = listener->receive(buffer).has_value();
    }));
    EXPECT_FALSE(delivered);
}

// Host and joiner behind one router: the joiner dials the host's public
// address (where a router without hairpinning never delivers it), finds the
// host with its search on the shared network and dials its LAN address
// instead, once, keeping its name. The host polls on its machine, the
// joiner on its own, both on the real clock, until the joiner is welcomed.
class SameNetwork : public StunBehindNat {
protected:
    void SetUp() override {
        StunBehindNat::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const auto joiner = lab_.add_machine("10.77.1.3/24");
        ASSERT_TRUE(joiner) << lab_.problem();
        joiner_ = *joiner;
        run_ok("ip", {"-n", joiner_, "route", "replace", "default", "via", "10.77.1.1", "dev", "eth0"});
        run_ok("ip", {"netns", "exec", joiner_, "sysctl", "-q", "-w", "net.ipv4.conf.all.accept_redirects=0",
                      "net.ipv4.conf.eth0.accept_redirects=0"});
        masquerade(false);
        start_server(3478, false);
    }

    static ReachSettings settings(const std::optional<SocketAddress>& lobby_server = std::nullopt) {
        ReachSettings s;
        s.stun_servers = {"10.77.2.2:3478"};
        s.forward_port = false;
        s.lobby_server = lobby_server;
        return s;
    }

    struct Played {
        std::optional<SocketAddress> answering;
        std::optional<SocketAddress> dialled;  // where the joiner's core aims at the end
        bool welcomed = false;
        std::vector<std::string> host_names;  // the host's roster
        std::string status;                   // the joiner's status text
        std::string log;
    };

    // Hosts on port 27500 of the lan machine, joins `target` from the joiner
    // machine with `joiner_settings`, and polls both until the joiner is
    // welcomed or 10 s have passed.
    Played play(const std::string& target, const ReachSettings& joiner_settings) {
        Played out;
        std::atomic<bool> host_ready{false}, done{false}, recorded{false};
        testing::internal::CaptureStderr();
        std::thread host([&] {
            EXPECT_TRUE(lab_.run_in(lan_, [&] {
                auto bound = UdpSession::bind(0, SessionClock::system());
                if (!bound) return;
                bound->set_reach_settings(settings());
                if (!bound->host(27500)) return;
                host_ready = true;
                while (!done) {
                    bound->poll();
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                for (const SessionPlayer& p : bound->roster()) out.host_names.push_back(p.name);
                recorded = true;
            }));
            host_ready = true;
            recorded = true;
        });
        EXPECT_TRUE(lab_.run_in(joiner_, [&] {
            while (!host_ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            auto bound = UdpSession::bind(0, SessionClock::system());
            if (!bound) return;
            bound->set_reach_settings(joiner_settings);
            bound->set_name("Ann");
            if (!bound->join(target)) return;
            const auto welcomed = [&] { return bound->core().joiner() != nullptr && bound->core().joiner()->accepted; };
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!welcomed() && std::chrono::steady_clock::now() < until) {
                bound->poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // A few more polls, so a second re-dial would show.
            for (int k = 0; k < 20; ++k) {
                bound->poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            out.welcomed = welcomed() && bound->local_slot() != 0;
            out.status = bound->status_text();
            if (bound->core().joiner() != nullptr) out.dialled = bound->core().joiner()->host_address;
            if (bound->join_reach()) out.answering = bound->join_reach()->answering();
            // The host reads its roster while the joiner is still there: the
            // joiner's session says goodbye when it is dropped.
            done = true;
            while (!recorded) {
                bound->poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }));
        done = true;
        host.join();
        out.log = testing::internal::GetCapturedStderr();
        return out;
    }

    std::string joiner_;
};

const SocketAddress HOST_LAN = SocketAddress::from_ipv4({10, 77, 1, 2}, 27500);
constexpr std::string_view REDIAL_LINE = "[net] same network: dialing the host's LAN address 10.77.1.2:27500\n";

std::size_t count_in(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(SameNetwork, ATypedPublicAddressFindsTheHostByBroadcast) {
    if (HasFatalFailure()) return;
    const Played got = play("10.77.2.1:27500", settings());
    EXPECT_EQ(got.answering, HOST_LAN) << got.log;
    EXPECT_EQ(got.dialled, HOST_LAN);
    EXPECT_TRUE(got.welcomed) << got.log;
    EXPECT_EQ(count_in(got.log, REDIAL_LINE), 1u) << got.log;
    EXPECT_EQ(got.host_names, (std::vector<std::string>{"player", "Ann"}));
}

TEST_F(SameNetwork, AHostFoundByCodeIsDialledAtItsLanAddressOnce) {
    if (HasFatalFailure()) return;
    if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    // The lobby server runs on the joiner machine's loopback.
    test::LobbyServerProcess server({"--seed", "K7P9=10.77.2.1:27500/10.77.1.2:27500"},
                                    [&](const platform::ChildSpec& spec) { return lab_.spawn_in(joiner_, spec); });
    ASSERT_TRUE(server.ready()) << server.problem();
    const Played got = play("K7P9", settings(server.address()));
    EXPECT_NE(got.log.find("[net] code K7P9: the server knows 10.77.2.1:27500\n"), std::string::npos) << got.log;
    EXPECT_EQ(got.status, "");
    EXPECT_EQ(got.answering, HOST_LAN) << got.log;
    EXPECT_EQ(got.dialled, HOST_LAN);
    EXPECT_TRUE(got.welcomed) << got.log;
    EXPECT_EQ(count_in(got.log, REDIAL_LINE), 1u) << got.log;
    EXPECT_EQ(got.host_names, (std::vector<std::string>{"player", "Ann"}));
}

}  // namespace stun_nat_test
}  // namespace gw::net
