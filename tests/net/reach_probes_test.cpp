// The probe side of the reach states, stepped with the time handed in: the
// 12-byte probes, the host's punch targets and its answers to a joiner's
// search, the joiner's search bursts, what each state takes of the datagrams
// offered to it, and the summaries the advice reads. The punch tokens are
// checked against a Python reading of the generator. Last, a hosting
// session on loopback punches toward a pasted address and answers a search
// through its own endpoint.
#include "net/reach_probes.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "net/join_code.hpp"
#include "net/reach.hpp"
#include "net/udp_session.hpp"
#include "support/net/lobby_server_kit.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/reach_kit.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace reach_probes_test {

using platform::SocketAddress;
using test::Outbox;
using Bytes = std::vector<std::uint8_t>;

// No socket stands behind these addresses: the states hand their datagrams to an Outbox, and an
// answer is matched to the server whose address it comes from. They only have to differ from each
// other.
const SocketAddress STUN_A = SocketAddress::from_ipv4({10, 0, 0, 1}, 3478);
const SocketAddress STUN_B = SocketAddress::from_ipv4({10, 0, 0, 2}, 3478);
const SocketAddress FRIEND = SocketAddress::from_ipv4({198, 51, 100, 20}, 40000);

// Copies the encoded probe into a vector, so that a test can compare it with a literal list or
// append a byte to make it too long.
Bytes probe_bytes(ProbeKind kind, std::uint64_t token) {
    const auto b = encode_probe({kind, token});
    return {b.begin(), b.end()};
}

// The probes of one kind among what went out.
std::vector<std::pair<SocketAddress, std::uint64_t>> probes_of(const Outbox& out, ProbeKind kind) {
    // The result keeps the order of sending, which the tests below rely on when they index it or
    // take it three at a time. Datagrams that do not decode as probes, such as STUN requests, are
    // passed over.
    std::vector<std::pair<SocketAddress, std::uint64_t>> found;
    for (const test::Sent& s : out.sent)
        if (const auto p = decode_probe(s.bytes); p && p->kind == kind) found.emplace_back(s.to, p->token);
    return found;
}

// Router calls that do nothing: dropping a state with a mapping removes it.
ReachClients quiet_router() {
    // Only the two removal calls are replaced. The UPnP one is needed where a test publishes a
    // mapping and then lets its Host go out of scope, since dropping the state deletes the mapping
    // it took.
    ReachClients c;
    c.natpmp_unmap_udp = [](const SocketAddress&, std::uint16_t) { return std::expected<void, NatPmpError>(); };
    c.upnp_delete_port_mapping = [](const UpnpGateway&, std::uint16_t) { return std::expected<void, UpnpError>(); };
    return c;
}

// A host state with its surroundings: tests fill `shared` as the worker would, call step with a
// time of their choosing, and read what went out from `out`. The seed decides the punch tokens, so
// a fixed seed gives the same tokens on every run. `reach` is declared last and so is destroyed
// first, while the rest still exists.
struct Host {
    std::shared_ptr<ReachShared> shared = std::make_shared<ReachShared>();
    Outbox out;
    std::unique_ptr<HostReach> reach;
    explicit Host(std::uint64_t seed = 42) : reach(std::make_unique<HostReach>(27500, seed, shared, quiet_router())) {}
    void step(std::uint64_t now) { reach->step(now, out.send()); }
};

// The token is chosen so that each byte shows its place: 0x0807060504030201 sent little-endian
// gives 1, 2, ... 8 after the four leading bytes. The kinds differ only in the byte at index 2.
TEST(Probe, IsTwelveBytesOfThreeLettersAnyByteAndALittleEndianToken) {
    EXPECT_EQ(probe_bytes(ProbeKind::Query, 0x0807060504030201),
              (Bytes{'G', 'W', 'Q', 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(probe_bytes(ProbeKind::Punch, 1)[2], 'P');
    EXPECT_EQ(probe_bytes(ProbeKind::Reply, 1)[2], 'R');
    struct Case {
        const char* what;
        Bytes bytes;
        std::optional<Probe> expected;
    };
    // The length must be exactly 12, so one byte more or less is refused even with valid letters.
    // In the reply row only the last byte is set, to 0x80, which must become the top byte of the
    // token: 0x8000000000000000.
    const Case cases[] = {
        {"byte 3 is not read", {'G', 'W', 'Q', 0xEE, 9, 0, 0, 0, 0, 0, 0, 0}, Probe{ProbeKind::Query, 9}},
        {"a reply", {'G', 'W', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, Probe{ProbeKind::Reply, 0x8000000000000000}},
        {"13 bytes", {'G', 'W', 'Q', 0, 9, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"11 bytes", {'G', 'W', 'Q', 0, 9, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {"another letter", {'G', 'W', 'X', 0, 9, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_probe(c.bytes), c.expected) << c.what;
}

TEST(PunchTargets, TakeTheirTokensFromTheGeneratorAsPythonComputesIt) {
    if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    int status = 0;
    // The arguments 1 and 3 match the seed given to the Host below and the three targets added to
    // it. Changing either side alone breaks the comparison.
    const std::string out = test::run_command(
        "python3 " + test::quoted(test::source_path("tests/support/net/punch_tokens.py")) + " 1 3", &status);
    ASSERT_EQ(status, 0) << out;
    Host host(1);
    // Tokens are drawn in the order of adding, so the order matters here. The third address
    // differs from the first by its port alone and still counts as a target of its own; a repeated
    // address would replace the earlier entry.
    for (const char* target : {"10.0.0.5:4000", "10.0.0.6:4000", "10.0.0.5:4001"})
        ASSERT_TRUE(host.reach->add_punch_target(target));
    std::istringstream lines(out);
    for (const PunchTarget& target : host.reach->punch_targets()) {
        std::uint64_t expected = 0;
        // Reading fails if the script printed fewer numbers than there are targets, so a short
        // output ends the test instead of comparing with zero.
        ASSERT_TRUE(lines >> expected);
        EXPECT_EQ(target.token, expected) << target.address.text();
    }
}

TEST(PunchTargets, ReadAddressesAndJoinCodesAndRefuseTheRest) {
    Host host;
    const std::string code = encode_join_code({{203, 0, 113, 9}, 27015, JOIN_CODE_PROTOCOL, 1});
    // Blanks around a pasted address are ignored. A join code, as on the next line, yields the
    // same kind of target from the address and port inside it.
    EXPECT_EQ(host.reach->add_punch_target(" 198.51.100.20:40000 "), FRIEND);
    EXPECT_EQ(host.reach->add_punch_target(code), SocketAddress::from_ipv4({203, 0, 113, 9}, 27015));
    const JoinCodeError malformed{JoinCodeError::Kind::Malformed};
    // Port 0 can't be punched toward, so it is refused with the same error as text that is neither
    // an address nor a code. The size check at the end shows that refused input leaves no target
    // behind.
    EXPECT_EQ(host.reach->add_punch_target("198.51.100.20:0"), std::unexpected(malformed));
    EXPECT_EQ(host.reach->add_punch_target("K7P9"), std::unexpected(malformed));
    EXPECT_EQ(host.reach->add_punch_target("not an address"), std::unexpected(malformed));
    EXPECT_EQ(host.reach->punch_targets().size(), 2u);
}

TEST(PunchTargets, PunchEvery100MsUntilAnsweredOrFifteenSecondsOfSilence) {
    {
        // Silence: started on the first step, the last GWP just before 15 s.
        Host host;
        ASSERT_TRUE(host.reach->add_punch_target(FRIEND.text()));
        // Stepping every 50 ms, twice as often as punches fall due, shows that the interval and
        // not the number of steps sets the pace. The first step at 1000 starts the target, so at
        // 16000 its 15 s are over: 15000 / 100 gives 150 punches, and the steps up to 17000 add
        // none.
        for (std::uint64_t now = 1000; now <= 17000; now += 50) host.step(now);
        const auto punches = probes_of(host.out, ProbeKind::Punch);
        EXPECT_EQ(punches.size(), 150u);  // 1000, 1100, ... 15900
        EXPECT_EQ(host.reach->punch_targets()[0].state, PunchState::expired);
        // The 15 s run from the first step after adding, not from the call that added the target.
        EXPECT_EQ(host.reach->punch_targets()[0].start_ms, 1000u);
        for (const auto& [to, token] : punches) {
            EXPECT_EQ(to, FRIEND);
            EXPECT_EQ(token, host.reach->punch_targets()[0].token);
        }
    }
    {
        // Any datagram from the target's address stops the punching at once,
        // though the datagram itself is nobody's here.
        Host host;
        ASSERT_TRUE(host.reach->add_punch_target(FRIEND.text()));
        host.step(0);
        // False means the datagram is left for another reader, yet the call has already marked the
        // target as answered. The two effects are separate, so classify must see a datagram even
        // when the state does not want it.
        EXPECT_FALSE(host.reach->classify(FRIEND, Bytes{1, 2, 3}));
        EXPECT_EQ(host.reach->punch_targets()[0].state, PunchState::answered);
        for (std::uint64_t now = 100; now <= 3000; now += 100) host.step(now);
        // The one punch is that of step(0); the thirty later steps send nothing.
        EXPECT_EQ(probes_of(host.out, ProbeKind::Punch).size(), 1u);
    }
    {
        // Added again, a target starts over with a new token.
        Host host;
        ASSERT_TRUE(host.reach->add_punch_target(FRIEND.text()));
        // Started at 0, the target expires at 15000, so adding it again at the end has to revive
        // an expired entry.
        for (std::uint64_t now = 0; now <= 16000; now += 100) host.step(now);
        const std::uint64_t old_token = host.reach->punch_targets()[0].token;
        ASSERT_TRUE(host.reach->add_punch_target(FRIEND.text()));
        // The same address replaces its entry instead of adding a second one, otherwise the friend
        // would be punched twice per interval.
        ASSERT_EQ(host.reach->punch_targets().size(), 1u);
        const PunchTarget& again = host.reach->punch_targets()[0];
        EXPECT_NE(again.token, old_token);
        EXPECT_EQ(again.state, PunchState::active);
        EXPECT_FALSE(again.started);
        host.out.sent.clear();
        // The first step after adding punches at once, whatever the time is, and the new 15 s
        // count from here.
        host.step(16050);
        EXPECT_EQ(probes_of(host.out, ProbeKind::Punch),
                  (std::vector<std::pair<SocketAddress, std::uint64_t>>{{FRIEND, again.token}}));
    }
}

TEST(HostResponder, AnswersSixteenSearchesAStepAndTakesPunchesAndStunAnswers) {
    Host host;
    // One search more than the queue holds. The 17th is still taken, so classify returns true for
    // it, but it gets no answer. Each search has its own source port and token so that every reply
    // can be traced to its search.
    for (std::uint16_t k = 0; k < 17; ++k) {
        const SocketAddress from = SocketAddress::from_ipv4({192, 168, 1, 30}, static_cast<std::uint16_t>(5000 + k));
        EXPECT_TRUE(host.reach->classify(from, probe_bytes(ProbeKind::Query, 100 + k)));
    }
    EXPECT_EQ(host.reach->queued_replies().size(), 16u);
    host.step(0);
    const auto replies = probes_of(host.out, ProbeKind::Reply);
    ASSERT_EQ(replies.size(), 16u);
    for (std::uint16_t k = 0; k < 16; ++k) {
        // Replies go out in the order of arrival, each to the address that asked and with the
        // token it sent. The joiner recognises its answer by that token.
        EXPECT_EQ(replies[k].first.port(), 5000 + k);
        EXPECT_EQ(replies[k].second, 100u + k);
    }
    EXPECT_TRUE(host.reach->queued_replies().empty());
    // A stray punch is taken without effect; a reply, a 13-byte search and
    // anything else are not the host's.
    EXPECT_TRUE(host.reach->classify(FRIEND, probe_bytes(ProbeKind::Punch, 1)));
    EXPECT_FALSE(host.reach->classify(FRIEND, probe_bytes(ProbeKind::Reply, 1)));
    Bytes long_query = probe_bytes(ProbeKind::Query, 1);
    long_query.push_back(0);
    EXPECT_FALSE(host.reach->classify(FRIEND, long_query));
    EXPECT_TRUE(host.reach->queued_replies().empty());
    // A STUN answer to a request the host sent is taken too.
    host.shared->publish_servers({STUN_A});
    // The step that finds the published servers sends the request. The earlier replies are still
    // in `out.sent`, so back() is used to pick the newest datagram, and the answer is built from
    // its bytes.
    host.step(10);
    ASSERT_FALSE(host.out.sent.empty());
    EXPECT_TRUE(host.reach->classify(STUN_A, test::stun_answer(host.out.sent.back().bytes, {203, 0, 113, 7}, 1)));
}

// The joining counterpart of Host. The second constructor argument is the search token, which
// every query carries and a reply must repeat. `shared` has to be declared before `reach`, whose
// initialiser reads it.
struct Joiner {
    std::shared_ptr<ReachShared> shared = std::make_shared<ReachShared>();
    Outbox out;
    JoinReach reach;
    explicit Joiner(std::string_view target) : reach(target, 0xABCDEF, shared) {}
    void step(std::uint64_t now) { reach.step(now, out.send()); }
    // The STUN server sees this joiner at `ip`.
    void learn(net::Ipv4 ip) {
        shared->publish_servers({STUN_A});
        // The answer needs a request to reply to, so a step comes first. The search can't begin in
        // that step, as the joiner does not know its own public address yet. Clearing the Outbox
        // leaves only what is sent afterwards.
        step(0);
        out.answer(*reach.stun(), STUN_A, ip, 61000);
        out.sent.clear();
    }
};

TEST(JoinerSearch, SendsTenBurstsOfThreeOnTheHostsPortAndStopsAtTheFirstAnswer) {
    {
        // The joiner's public address equals the host's, which means both sit behind the same
        // router, and only then is the local network searched. With the LAN address given, a burst
        // has three queries, and ten bursts make 30. Bursts are 400 ms apart, so the tenth falls
        // at 3601 and the steps up to 6000 show that no eleventh follows.
        Joiner j("203.0.113.7:27500");
        j.reach.set_host_lan(SocketAddress::from_ipv4({192, 168, 1, 20}, 27500));
        j.learn({203, 0, 113, 7});
        for (std::uint64_t now = 1; now <= 6000; now += 50) j.step(now);
        const auto queries = probes_of(j.out, ProbeKind::Query);
        ASSERT_EQ(queries.size(), 30u);
        EXPECT_EQ(j.reach.bursts(), 10u);
        const SocketAddress expected[] = {SocketAddress::from_ipv4({255, 255, 255, 255}, 27500),
                                          SocketAddress::from_ipv4({127, 0, 0, 1}, 27500),
                                          SocketAddress::from_ipv4({192, 168, 1, 20}, 27500)};
        for (std::size_t k = 0; k < queries.size(); ++k) {
            // Every burst goes out in the same order: broadcast, loopback, then the LAN address,
            // all on the host's port.
            EXPECT_EQ(queries[k].first, expected[k % 3]);
            EXPECT_EQ(queries[k].second, 0xABCDEFu);
        }
    }
    {
        // Without a LAN address two a burst; a wrong token is taken but
        // changes nothing, the right one ends the search.
        Joiner j("203.0.113.7:27500");
        j.learn({203, 0, 113, 7});
        const SocketAddress lan_host = SocketAddress::from_ipv4({192, 168, 1, 20}, 27500);
        for (std::uint64_t now = 1; now <= 1000; now += 50) j.step(now);  // bursts at 1, 401, 801
        EXPECT_TRUE(j.reach.classify(lan_host, probe_bytes(ProbeKind::Reply, 1)));
        EXPECT_FALSE(j.reach.answering());
        EXPECT_TRUE(j.reach.classify(lan_host, probe_bytes(ProbeKind::Reply, 0xABCDEF)));
        // A second valid reply is taken as well, but the first address to answer stays.
        EXPECT_TRUE(j.reach.classify(FRIEND, probe_bytes(ProbeKind::Reply, 0xABCDEF)));
        EXPECT_EQ(j.reach.answering(), lan_host);
        for (std::uint64_t now = 1000; now <= 6000; now += 50) j.step(now);
        // Three bursts of two queries, sent before the answer; the steps after it add nothing.
        EXPECT_EQ(probes_of(j.out, ProbeKind::Query).size(), 6u);
        EXPECT_FALSE(j.reach.classify(lan_host, probe_bytes(ProbeKind::Query, 1)));
    }
    {
        Joiner j("203.0.113.7:27500");
        // A public address other than the host's means another network, so no query is sent at
        // all.
        j.learn({198, 51, 100, 4});
        for (std::uint64_t now = 1; now <= 6000; now += 50) j.step(now);
        EXPECT_TRUE(probes_of(j.out, ProbeKind::Query).empty());
    }
}

TEST(HostReachInfo, GivesACodeOnlyForAUsablePublicEndpoint) {
    {
        Host host;
        ASSERT_TRUE(host.reach->add_punch_target(FRIEND.text()));
        host.step(0);
        HostReachInfo info = host.reach->info();
        EXPECT_EQ(info.kind, ReachKind::checking);
        EXPECT_FALSE(info.code);
        EXPECT_EQ(info.port, 27500);
        ASSERT_EQ(info.targets.size(), 1u);
        EXPECT_EQ(info.targets[0], std::pair(FRIEND, PunchState::active));
        UpnpMapping mapping;
        mapping.external_ip = {203, 0, 113, 7};
        mapping.external_port = 27015;
        // A lease of 0 is a permanent mapping, so no renewal is armed in this test.
        mapping.lease_secs = 0;
        host.shared->publish_outcome({MapOutcome::ByUpnp{mapping}});
        host.step(1);
        info = host.reach->info();
        EXPECT_EQ(info.kind, ReachKind::open_upnp);
        ASSERT_TRUE(info.code);
        // The code carries the router's outside port 27015, not the local game port 27500, and no
        // flags, because an open host needs nothing from the joiner.
        EXPECT_EQ(decode_join_code(*info.code), (JoinCode{{203, 0, 113, 7}, 27015, JOIN_CODE_PROTOCOL, 0}));
        EXPECT_EQ(info.public_endpoint, SocketAddress::from_ipv4({203, 0, 113, 7}, 27015));
    }
    {
        // Forwarding failed and two STUN servers saw different ports.
        Host host;
        host.shared->publish_outcome({MapOutcome::Failed{"mapping off"}});
        host.shared->publish_servers({STUN_A, STUN_B});
        host.step(0);
        // Same address but ports 1000 and 1001: the router picks a port per peer. The code below
        // carries 1000, the port seen by the first server, together with both flags.
        host.out.answer(*host.reach->stun(), STUN_A, {203, 0, 113, 7}, 1000);
        host.out.answer(*host.reach->stun(), STUN_B, {203, 0, 113, 7}, 1001);
        host.step(1);
        const HostReachInfo info = host.reach->info();
        EXPECT_EQ(info.kind, ReachKind::public_only);
        EXPECT_TRUE(info.ports_differ);
        EXPECT_EQ(info.note, "mapping off");
        ASSERT_TRUE(info.code);
        EXPECT_EQ(decode_join_code(*info.code),
                  (JoinCode{{203, 0, 113, 7}, 1000, JOIN_CODE_PROTOCOL, JOIN_FLAG_PUBLIC_ONLY | JOIN_FLAG_PORTS_DIFFER}));
    }
}

TEST(JoinReachInfo, ReadsTheHostsFlagsAndTheJoinersOwnAnswers) {
    const std::string host_code =
        encode_join_code({{203, 0, 113, 7}, 27015, JOIN_CODE_PROTOCOL, JOIN_FLAG_PUBLIC_ONLY | JOIN_FLAG_PORTS_DIFFER});
    Joiner j(host_code);
    // Without any STUN data, everything known about the host comes from its code, flags included.
    // What concerns the joiner itself stays empty until a server answers.
    JoinReachInfo info = j.reach.info(0);
    EXPECT_EQ(info.host_address, (Ipv4{203, 0, 113, 7}));
    EXPECT_EQ(info.host_port, 27015);
    EXPECT_TRUE(info.host_public_only);
    EXPECT_FALSE(info.stun_usable);
    EXPECT_FALSE(info.own_code);
    EXPECT_FALSE(info.both_differ);

    j.shared->publish_servers({STUN_A, STUN_B});
    j.step(0);
    EXPECT_FALSE(j.reach.info(0).stun_usable);
    j.out.answer(*j.reach.stun(), STUN_A, {198, 51, 100, 4}, 50000);
    info = j.reach.info(1);
    EXPECT_TRUE(info.stun_usable);  // one answer while the other is pending
    ASSERT_TRUE(info.own_code);
    // One answer can't show whether the router changes ports, so only the public-only flag is set
    // until the second server reports 50001 instead of 50000.
    EXPECT_EQ(decode_join_code(*info.own_code),
              (JoinCode{{198, 51, 100, 4}, 50000, JOIN_CODE_PROTOCOL, JOIN_FLAG_PUBLIC_ONLY}));
    EXPECT_FALSE(info.both_differ);
    j.out.answer(*j.reach.stun(), STUN_B, {198, 51, 100, 4}, 50001);
    info = j.reach.info(2);
    EXPECT_EQ(decode_join_code(*info.own_code)->flags, JOIN_FLAG_PUBLIC_ONLY | JOIN_FLAG_PORTS_DIFFER);
    // True only now: the host's flag was there from the start, but the joiner's own ports had to
    // be seen to differ too.
    EXPECT_TRUE(info.both_differ);
}

TEST(HostingSession, PunchesTowardAPastedAddressAndAnswersASearch) {
    test::SteppingClock clock;
    std::expected<UdpSession, std::string> bound = UdpSession::bind(0, clock.clock());
    ASSERT_TRUE(bound) << bound.error();
    UdpSession& s = *bound;
    NetSocket peer = *NetSocket::bind("127.0.0.1:0");
    // Punch targets belong to the reach state, which exists only while hosting with reach
    // settings. The settings must therefore be in place before host is called.
    EXPECT_FALSE(s.add_punch_target(peer.local_addr().text())) << "not hosting";
    ReachSettings settings;
    settings.stun_servers.clear();
    settings.forward_port = false;
    s.set_reach_settings(settings);
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE(s.host(port));
    EXPECT_FALSE(s.add_punch_target("K7P9"));
    ASSERT_TRUE(s.add_punch_target(peer.local_addr().text()));
    s.poll();
    std::optional<Datagram> got = test::wait_datagram(peer);
    ASSERT_TRUE(got);
    const std::optional<Probe> punch = decode_probe(got->bytes);
    ASSERT_TRUE(punch);
    EXPECT_EQ(punch->kind, ProbeKind::Punch);
    EXPECT_EQ(punch->token, s.host_reach()->punch_targets()[0].token);

    // The search is set aside by one poll and answered by the next.
    peer.send_to(SocketAddress::from_ipv4({127, 0, 0, 1}, port), probe_bytes(ProbeKind::Query, 0x5EED));
    // Two polls of 10 ms each stay well under the 100 ms punch interval, so the next datagram at
    // the peer is the reply and not another punch.
    for (int k = 0; k < 2; ++k) {
        clock.advance(10);
        s.poll();
    }
    got = test::wait_datagram(peer);
    ASSERT_TRUE(got);
    EXPECT_EQ(decode_probe(got->bytes), (Probe{ProbeKind::Reply, 0x5EED}));
    // The search came from the target's own address, so the punching stopped.
    EXPECT_EQ(s.host_reach()->punch_targets()[0].state, PunchState::answered);
    s.mark_left();
}

}  // namespace reach_probes_test
}  // namespace gw::net
