// The NAT-PMP client against a gateway scripted here on loopback: what it
// sends, which replies it takes, and how each failure reads. The responder
// counts every request it hears.
#include "net/natpmp.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "support/net/fake_gateway_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace natpmp_test {

using platform::SocketAddress;
using platform::UdpSocket;
using Bytes = std::vector<std::uint8_t>;

constexpr std::array<std::uint8_t, 4> GATEWAY_OUTSIDE{203, 0, 113, 7};

// Where a scripted reply leaves from: the gateway's own socket, another
// port of the gateway's address, or another address altogether.
enum class From : std::uint8_t { Gateway, OtherPort, OtherAddress };

// One datagram of an answer. A script may give several for one request, and they leave in the
// order listed, which is how a case puts bad replies ahead of a good one.
struct Reply {
    From from = From::Gateway;
    Bytes bytes;
};

// A gateway on 127.0.0.1 that answers each request with what the script
// gives for it (the request's number, from 0, and its bytes).
class Responder {
public:
    using Script = std::function<std::vector<Reply>(std::size_t, const Bytes&)>;

    // On `address` (a free port of 127.0.0.1 by default).
    explicit Responder(Script script, SocketAddress address = SocketAddress::from_ipv4({127, 0, 0, 1}, 0))
        : script_(std::move(script)) {
        // A failed bind is kept as an empty optional instead of thrown, so a test has to check
        // ready() before it goes on.
        auto bound = UdpSocket::bind(address);
        if (bound) gateway_ = std::move(*bound);
        other_port_ = open({127, 0, 0, 1});
        other_address_ = open({127, 0, 0, 2});
        // The thread starts last and only with all three sockets open, because run() dereferences
        // them without a check.
        if (ready()) thread_ = std::thread([this] { run(); });
    }
    // The flag is set before the join, or the loop would never end. A responder that was not ready
    // has no thread, and joining that would throw.
    ~Responder() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The thread holds `this`, so the object must stay where it was built. Declaring these also
    // leaves the class without a move, which is why one test builds it in place with emplace().
    Responder(const Responder&) = delete;
    Responder& operator=(const Responder&) = delete;

    bool ready() const { return gateway_ && other_port_ && other_address_; }
    // Needs ready(). By default the bind asks for port 0, so the port the system picked has to be
    // read back from the socket.
    SocketAddress address() const { return *gateway_->local_addr(); }
    // Returns a copy taken under the lock, since the responder's thread may still be appending.
    std::vector<Bytes> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    static std::optional<UdpSocket> open(std::array<std::uint8_t, 4> ip) {
        auto socket = UdpSocket::bind(SocketAddress::from_ipv4(ip, 0));
        if (!socket) return std::nullopt;
        return std::move(*socket);
    }
    void run() {
        (void)gateway_->set_nonblocking(false);
        (void)gateway_->set_receive_timeout(20);
        std::array<std::uint8_t, 256> buffer{};
        while (!stop_) {
            const auto got = gateway_->receive_wait(buffer);
            // A wait that ran out lands here too, which brings the loop back to its look at stop_.
            // Without the receive timeout a quiet gateway would block the destructor's join.
            if (!got) continue;
            const Bytes request(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(got->size));
            std::size_t index = 0;
            {
                // The request is noted before its answer is sent, so a client that holds a reply
                // can count on its request being in the list. The lock is let go before the script
                // runs.
                std::lock_guard lock(mutex_);
                index = requests_.size();
                requests_.push_back(request);
            }
            // The script runs on this thread, not the test's. An empty answer is silence, and the
            // client's window then runs out.
            for (const Reply& reply : script_(index, request)) {
                UdpSocket& socket = reply.from == From::Gateway     ? *gateway_
                                    : reply.from == From::OtherPort ? *other_port_
                                                                    : *other_address_;
                (void)socket.send_to(got->from, reply.bytes);
            }
        }
    }

    Script script_;
    std::optional<UdpSocket> gateway_, other_port_, other_address_;
    // Written by the destroying thread and read by run(), hence atomic.
    std::atomic<bool> stop_ = false;
    mutable std::mutex mutex_;
    std::vector<Bytes> requests_;
    std::thread thread_;
};

// Builds the reply to opcode 0: version 0, opcode 128, the result high byte first, four bytes of
// gateway time, then the address. `size` cuts or pads the finished reply: 11 drops the last
// address byte, 100 adds 88 zeros.
Bytes external_reply(std::uint16_t result, std::size_t size = 12) {
    Bytes r{0, 128, static_cast<std::uint8_t>(result >> 8), static_cast<std::uint8_t>(result), 0, 0, 0, 9,
            GATEWAY_OUTSIDE[0], GATEWAY_OUTSIDE[1], GATEWAY_OUTSIDE[2], GATEWAY_OUTSIDE[3]};
    r.resize(size, 0);
    return r;
}

// Builds the reply to opcode 1, numbers high byte first. 0x1F 0x90 is the inner port 8080; port
// 40001 becomes 0x9C 0x41 and lifetime 7200 becomes 0 0 0x1C 0x20. A size of 15 cuts off the last
// lifetime byte.
Bytes map_reply(std::uint16_t result, std::uint16_t port, std::uint32_t lifetime, std::size_t size = 16) {
    Bytes r{0, 129, static_cast<std::uint8_t>(result >> 8), static_cast<std::uint8_t>(result), 0, 0, 0, 9, 0x1F, 0x90,
            static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port),
            static_cast<std::uint8_t>(lifetime >> 24), static_cast<std::uint8_t>(lifetime >> 16),
            static_cast<std::uint8_t>(lifetime >> 8), static_cast<std::uint8_t>(lifetime)};
    r.resize(size, 0);
    return r;
}

// Answers the external-address request with `external` and a mapping
// request with `mapping`.
Responder::Script gateway(std::vector<Reply> external, std::vector<Reply> mapping) {
    // Captures by copy, as the script outlives the arguments it was made from. Requests are told
    // apart by length and opcode together, and one that fits neither gets no answer.
    return [=](std::size_t, const Bytes& request) {
        if (request.size() == 2 && request[1] == 0) return external;
        if (request.size() == 12 && request[1] == 1) return mapping;
        return std::vector<Reply>{};
    };
}

const Bytes EXTERNAL_REQUEST{0, 0};
// A UDP mapping request: version 0, opcode 1, two reserved bytes, inner port 8080, suggested
// outside port 8080 (0x1F90) and a lifetime of 3600 seconds (0x0E10).
const Bytes MAP_REQUEST_8080{0, 1, 0, 0, 0x1F, 0x90, 0x1F, 0x90, 0, 0, 0x0E, 0x10};

TEST(NatPmp, MapUdpCases) {
    struct Case {
        std::string name;
        Responder::Script script;
        std::string outcome;  // the mapping as "ip:port/lifetime", or the error's text
        // Compared whole and in order, so it also shows where the call stopped: a case that fails
        // on the external address lists no mapping request.
        std::vector<Bytes> requests;
    };
    // The cases separate two kinds of bad reply. One without the awaited opcode, or from another
    // address, is skipped and the wait goes on; one with the right opcode but a wrong version or
    // too few bytes ends the call with Io. In the first case 8080 for 3600 seconds is asked and
    // 40001 for 7200 granted, so echoing the request would fail.
    const std::vector<Case> cases{
        {"mapped, replies from another port; the gateway's port wins",
         gateway({{From::OtherPort, external_reply(0)}}, {{From::OtherPort, map_reply(0, 40001, 7200)}}),
         "203.0.113.7:40001/7200", {EXTERNAL_REQUEST, MAP_REQUEST_8080}},
        {"wrong opcode and foreign address ignored, waiting goes on",
         gateway({{From::Gateway, map_reply(0, 1, 1)}, {From::OtherAddress, external_reply(0)},
                  {From::Gateway, Bytes{0}}, {From::Gateway, external_reply(0)}},
                 {{From::Gateway, external_reply(0)}, {From::Gateway, map_reply(0, 8080, 3600)}}),
         "203.0.113.7:8080/3600", {EXTERNAL_REQUEST, MAP_REQUEST_8080}},
        {"mapping result 2", gateway({{From::Gateway, external_reply(0)}}, {{From::Gateway, map_reply(2, 0, 0)}}),
         "Result(2)", {EXTERNAL_REQUEST, MAP_REQUEST_8080}},
        {"external-address result 3 ends the call", gateway({{From::Gateway, external_reply(3)}}, {}), "Result(3)",
         {EXTERNAL_REQUEST}},
        {"11-byte external-address reply", gateway({{From::Gateway, external_reply(0, 11)}}, {}),
         R"(Io("not an external-address reply"))", {EXTERNAL_REQUEST}},
        {"external-address reply of version 1",
         gateway({{From::Gateway, [] { auto r = external_reply(0); r[0] = 1; return r; }()}}, {}),
         R"(Io("not an external-address reply"))", {EXTERNAL_REQUEST}},
        {"15-byte mapping reply",
         gateway({{From::Gateway, external_reply(0)}}, {{From::Gateway, map_reply(0, 8080, 3600, 15)}}),
         R"(Io("not a UDP map reply"))", {EXTERNAL_REQUEST, MAP_REQUEST_8080}},
        {"a reply longer than 64 bytes is read as its first 64",
         gateway({{From::Gateway, external_reply(0, 100)}}, {{From::Gateway, map_reply(0, 8080, 3600, 90)}}),
         "203.0.113.7:8080/3600", {EXTERNAL_REQUEST, MAP_REQUEST_8080}},
    };
    for (const Case& c : cases) {
        // A new responder for each case starts the request list empty and leaves no late datagram
        // from the case before.
        Responder responder(c.script);
        ASSERT_TRUE(responder.ready());
        const auto got = NatPmp::map_udp(responder.address(), 8080, 3600);
        std::string outcome;
        if (got) {
            const auto& m = *got;
            outcome = SocketAddress::from_ipv4(m.external_ip, m.external_port).text() + "/" +
                      std::to_string(m.lifetime_secs);
        } else {
            outcome = got.error().to_string();
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
        // Exact equality also catches a needless resend, which would show up as a third entry.
        EXPECT_EQ(responder.requests(), c.requests) << c.name;
    }
}

TEST(NatPmp, SilentGatewayGivesNoReplyAfterThreeWindowsWithoutAMappingRequest) {
    Responder responder([](std::size_t, const Bytes&) { return std::vector<Reply>{}; });
    const auto start = std::chrono::steady_clock::now();
    const auto got = NatPmp::map_udp(responder.address(), 8080, 3600);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), "NoReply");
    // One request for each window, all for the external address: without that address the client
    // does not go on to ask for a mapping.
    EXPECT_EQ(responder.requests(), (std::vector<Bytes>{EXTERNAL_REQUEST, EXTERNAL_REQUEST, EXTERNAL_REQUEST}));
    // The windows add up to 1750 ms; the bound leaves 50 ms for timers that fire a little early.
    // The upper bound is loose so that a busy machine still passes.
    EXPECT_GE(took, std::chrono::milliseconds(1700)) << "250 + 500 + 1000 ms of windows";
    EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(NatPmp, LateAnswerInTheSecondWindowIsTaken) {
    // Only the second request is answered: the first window ran out, the
    // second attempt goes on.
    Responder responder([](std::size_t index, const Bytes&) {
        // Port 0 and lifetime 0 in the reply confirm a removal.
        return index == 0 ? std::vector<Reply>{} : std::vector<Reply>{{From::Gateway, map_reply(0, 0, 0)}};
    });
    const auto removed = NatPmp::unmap_udp(responder.address(), 8080);
    EXPECT_TRUE(removed) << removed.error().to_string();
    // A removal is a mapping request with outside port 0 and lifetime 0. The resend must carry the
    // same bytes.
    const Bytes unmap{0, 1, 0, 0, 0x1F, 0x90, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(responder.requests(), (std::vector<Bytes>{unmap, unmap}));
}

TEST(NatPmp, ErrorTexts) {
    EXPECT_EQ(NatPmpError(NatPmpError::NoReply{}).to_string(), "NoReply");
    EXPECT_EQ(NatPmpError(NatPmpError::Result{65535}).to_string(), "Result(65535)");
    // The text is quoted, with inner quotes and backslashes escaped, so a message holding either
    // still reads as one string.
    EXPECT_EQ(NatPmpError(NatPmpError::Io{R"(a "b" \c)"}).to_string(), R"(Io("a \"b\" \\c"))");
}

// A lan machine (10.77.1.2) and a router (10.77.1.1 on the lan, 10.77.2.1
// on an outside link of its own) in test namespaces.
class NatPmpGateway : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps the test body from running, but TearDown still runs,
    // with no children to end.
    void SetUp() override {
        if (const auto why = test::RouterLab::unavailable()) GTEST_SKIP() << *why;
        lab_.emplace();
        ASSERT_TRUE(lab_->ready()) << lab_->problem();
        lan_ = lab_->lan();
        router_ = lab_->router();
    }
    void TearDown() override {
        // The children are ended and reaped here because the members, and with them the lab, are
        // destroyed after TearDown.
        for (platform::ChildProcess& child : children_) {
            ::kill(child.pid(), SIGTERM);
            (void)child.wait();
        }
    }

    std::optional<test::RouterLab> lab_;
    test::TempDir dir_;
    std::string lan_, router_;
    std::vector<platform::ChildProcess> children_;
};

TEST_F(NatPmpGateway, DebiansClientGetsAMappingFromTheScriptedGateway) {
    if (!platform::find_program("natpmpc")) GTEST_SKIP() << "natpmpc is not installed (tools/setup installs it)";
    std::optional<Responder> responder;
    ASSERT_TRUE(lab_->lab().run_in(router_, [&] {
        responder.emplace(gateway({{From::Gateway, external_reply(0)}}, {{From::Gateway, map_reply(0, 40001, 3600)}}),
                          SocketAddress::from_ipv4({10, 77, 1, 1}, NATPMP_PORT));
    }));
    ASSERT_TRUE(responder->ready());
    platform::ChildSpec spec;
    spec.program = "ip";
    spec.args = {"netns", "exec", lan_, "natpmpc", "-g", "10.77.1.1", "-a", "8080", "8080", "udp", "3600"};
    const auto run = platform::run_child_capture(spec, 8192);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, 0) << run->output;
    EXPECT_NE(run->output.find("Public IP address : 203.0.113.7"), std::string::npos) << run->output;
    EXPECT_NE(run->output.find("Mapped public port 40001 protocol UDP to local port 8080"), std::string::npos)
        << run->output;
    // Debian's client sends the same two requests as ours.
    const auto heard = responder->requests();
    // At least two, and just the first and last are compared, so a request the client repeats in
    // between does not fail the test.
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard.front(), EXTERNAL_REQUEST);
    EXPECT_EQ(heard.back(), MAP_REQUEST_8080);
}

TEST_F(NatPmpGateway, MiniupnpdRefusesToMapBehindAPrivateOutsideAddress) {
    if (!platform::find_program("miniupnpd") || !platform::find_program("nft")) {
        GTEST_SKIP() << "miniupnpd or nft is not installed (tools/setup installs miniupnpd-nftables and nftables)";
    }
    auto child = test::start_miniupnpd(*lab_, dir_, "enable_natpmp=yes\nenable_upnp=no\n");
    ASSERT_TRUE(child) << child.error();
    // Handed to the fixture at once, so that TearDown stops the daemon even when a later ASSERT
    // leaves the test early.
    children_.push_back(std::move(*child));
    const SocketAddress gw = SocketAddress::from_ipv4({10, 77, 1, 1}, NATPMP_PORT);
    // The outer optional tells "the exchange never ran" from a result, and is checked before it is
    // dereferenced.
    std::optional<std::expected<NatPmpMapping, NatPmpError>> got;
    ASSERT_TRUE(lab_->lab().run_in(lan_, [&] {
        // Until the daemon listens, the exchange hears nothing.
        for (int i = 0; i < 5; ++i) {
            // Another try follows NoReply alone; a mapping or a different error ends the loop.
            // With 1750 ms of windows in a silent try, five give the daemon about 8.75 seconds to
            // start.
            got = NatPmp::map_udp(gw, 8080, 3600);
            if (got->has_value() || !std::holds_alternative<NatPmpError::NoReply>(got->error().value())) break;
        }
    }));
    ASSERT_TRUE(got);
    ASSERT_FALSE(got->has_value()) << "a private outside address maps nothing";
    EXPECT_TRUE(std::holds_alternative<NatPmpError::Result>(got->error().value())) << got->error().to_string();
    EXPECT_NE(got->error().to_string(), "Result(0)");
}

}  // namespace natpmp_test
}  // namespace gw::net
