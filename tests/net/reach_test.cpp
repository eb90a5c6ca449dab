// The reach states' steps over a worker record the test fills by hand, with
// the time handed in, and the forwarding attempt with fake router clients:
// which reachability and endpoint come of each outcome and STUN answer, when
// renewals fall due and how many run, and the failure texts. Then the
// session's reach state on real loopback sockets: made by hosting only with
// reach settings, stepped by the poll (STUN goes out of and comes back to
// the game port, counted), and handed away by leaving so the same port can
// be hosted again at once.
#include "net/reach.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/udp_session.hpp"
#include "platform/socket.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/reach_kit.hpp"

namespace gw::net {
namespace reach_test {

using platform::SocketAddress;
using Bytes = std::vector<std::uint8_t>;
using platform::UdpSocket;
using test::Outbox;
using test::SteppingClock;
using test::stun_answer;

const SocketAddress STUN_A = SocketAddress::from_ipv4({10, 0, 0, 1}, 3478);
const SocketAddress STUN_B = SocketAddress::from_ipv4({10, 0, 0, 2}, 3478);

// The lease is the one value that varies, as it decides the renewals: 3600 s arms one after half
// that time, 0 means permanent and arms none.
UpnpMapping upnp_mapping(std::uint32_t lease) {
    UpnpMapping m;
    m.gateway.location = "http://192.168.1.1:5000/rootDesc.xml";
    m.gateway.control_addr = SocketAddress::from_ipv4({192, 168, 1, 1}, 5000);
    m.external_ip = {203, 0, 113, 7};
    m.external_port = 27500;
    m.lease_secs = lease;
    return m;
}

// Router clients that only count, each call blocking while `stall` is set.
struct CountingRouter {
    // Atomic because renewals run on threads of their own while the test reads the counters.
    std::atomic<int> upnp_adds{0}, natpmp_maps{0}, natpmp_unmaps{0}, upnp_deletes{0};
    // Bumped last by every renewal, after which it no longer touches this.
    std::atomic<int> renewals_done{0};
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by `mutex`. Tests set it under the lock and clear it through release.
    bool stall = false;

    // Returns at once unless `stall` is set. The predicate is checked under the lock, so a release
    // that comes before the wait is not missed.
    void wait_release() {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return !stall; });
    }
    void release() {
        {
            const std::lock_guard lock(mutex);
            stall = false;
        }
        released.notify_all();
    }
    // Every lambda keeps a pointer to this router, so it must outlive any call still running on
    // another thread. Tests that start a renewal wait for `renewals_done` before the fixture goes
    // away.
    ReachClients clients() {
        ReachClients c;
        c.upnp_add_port_mapping = [this](const UpnpGateway&, std::uint16_t, std::uint16_t, std::uint32_t) {
            // Counted before the wait, so a test can see that a renewal has started while it is
            // still held up.
            ++upnp_adds;
            wait_release();
            ++renewals_done;
            return std::expected<std::uint32_t, UpnpError>(3600);
        };
        c.natpmp_map_udp = [this](const SocketAddress&, std::uint16_t, std::uint32_t) {
            ++natpmp_maps;
            wait_release();
            ++renewals_done;
            return std::expected<NatPmpMapping, NatPmpError>(NatPmpMapping{});
        };
        // The removals count without waiting, so a state can be dropped whatever `stall` says.
        c.natpmp_unmap_udp = [this](const SocketAddress&, std::uint16_t) {
            ++natpmp_unmaps;
            return std::expected<void, NatPmpError>();
        };
        c.upnp_delete_port_mapping = [this](const UpnpGateway&, std::uint16_t) {
            ++upnp_deletes;
            return std::expected<void, UpnpError>();
        };
        return c;
    }
};

// Waits (a little) for a counter a detached thread bumps.
bool reaches(const std::atomic<int>& counter, int value) {
    // At most 400 rounds of 5 ms, about 2 s. The comparison is for equality, so a counter that ran
    // past the value fails too.
    for (int i = 0; i < 400 && counter.load() < value; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return counter.load() == value;
}

// `reach` is declared last and so is destroyed first: the removal calls made while dropping it
// still find the router and its counters.
struct HostFixture {
    std::shared_ptr<ReachShared> shared = std::make_shared<ReachShared>();
    CountingRouter router;
    Outbox out;
    std::unique_ptr<HostReach> reach = std::make_unique<HostReach>(27500, 42, shared, router.clients());
    void step(std::uint64_t now) { reach->step(now, out.send()); }
};

// The first renewal falls at half the lease, counted from the step that took the outcome. Taken at
// 1000, a lease of 3600 s gives 1000 + 1,800,000 ms and one of 120 s gives 1000 + 60,000 ms. A
// permanent mapping leaves the renewal unarmed at 0.
TEST(HostReach, AMappingOpensTheHostAndItsLeaseSetsTheRenewals) {
    struct Row {
        std::string name;
        MapOutcome outcome;
        ReachKind kind;
        bool armed;
        std::uint64_t first_renewal;
    };
    const std::vector<Row> rows{
        {"UPnP with a lease", {MapOutcome::ByUpnp{upnp_mapping(3600)}}, ReachKind::open_upnp, true, 1000 + 1'800'000},
        {"UPnP permanent", {MapOutcome::ByUpnp{upnp_mapping(0)}}, ReachKind::open_upnp, false, 0},
        {"NAT-PMP for 120 s",
         {MapOutcome::ByNatPmp{SocketAddress::from_ipv4({192, 168, 1, 1}, 5351), {{203, 0, 113, 7}, 27500, 120}}},
         ReachKind::open_natpmp, true, 1000 + 60'000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostFixture f;
        // A step before anything is published must leave the host in `checking`, and its time must
        // not count toward the lease.
        f.step(500);
        EXPECT_EQ(f.reach->kind(), ReachKind::checking);
        f.shared->publish_outcome(row.outcome);
        f.step(1000);
        EXPECT_EQ(f.reach->kind(), row.kind);
        ASSERT_TRUE(f.reach->public_endpoint());
        EXPECT_EQ(f.reach->public_endpoint()->text(), "203.0.113.7:27500");
        EXPECT_EQ(f.reach->renewal_armed(), row.armed);
        EXPECT_EQ(f.reach->next_renewal(), row.first_renewal);
        // A later outcome in the shared record is never read again.
        f.shared->publish_outcome({MapOutcome::Failed{"late"}});
        // The state took its outcome once at 1000. If it read the record again, the late failure
        // would replace the open kind and fill the note.
        f.step(1001);
        EXPECT_EQ(f.reach->kind(), row.kind);
        EXPECT_EQ(f.reach->note(), "");
    }
}

TEST(HostReach, RenewsAtHalfTheLeaseThenEveryHalfHourOneAtATime) {
    HostFixture f;
    f.shared->publish_outcome({MapOutcome::ByUpnp{upnp_mapping(3600)}});
    f.step(0);
    // One millisecond before half of the 3600 s lease: nothing may have been asked yet.
    f.step(1'799'999);
    EXPECT_EQ(f.router.upnp_adds.load(), 0);
    {
        const std::lock_guard lock(f.router.mutex);
        f.router.stall = true;  // the router sits on the first renewal
    }
    f.step(1'800'000);
    // The renewal runs on another thread, so the test waits until it has reached the router before
    // it looks further.
    ASSERT_TRUE(reaches(f.router.upnp_adds, 1));
    // Set when the renewal is started, not when it ends, so a router that sits on the call does
    // not shift the schedule: 1,800,000 + 1,800,000.
    EXPECT_EQ(f.reach->next_renewal(), 3'600'000u);
    // Due again while the first is still in flight: not doubled, but the
    // next one is still half an hour on.
    f.step(3'600'000);
    EXPECT_EQ(f.reach->next_renewal(), 5'400'000u);
    // Gives a second renewal thread, if one had been started by mistake, time to show up in the
    // counter.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(f.router.upnp_adds.load(), 1);
    f.router.release();
    // The released thread needs a moment to finish. Until it does, the renewal counts as in flight
    // and the step at 5,400,000 would skip its own.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    f.step(5'400'000);
    EXPECT_TRUE(reaches(f.router.upnp_adds, 2));
    // Both renewal threads must be past their last use of the router before the fixture is
    // destroyed.
    EXPECT_TRUE(reaches(f.router.renewals_done, 2));
    EXPECT_EQ(f.router.natpmp_maps.load(), 0);
}

TEST(HostReach, DroppingRemovesTheMappingTakenButNotOneStillWaiting) {
    {
        HostFixture f;
        f.shared->publish_outcome(
            {MapOutcome::ByNatPmp{SocketAddress::from_ipv4({192, 168, 1, 1}, 5351), {{203, 0, 113, 7}, 27500, 0}}});
        f.step(0);
        f.reach.reset();
        // Read without waiting: dropping the state makes the removal call itself and returns after
        // it. The removal goes through the protocol that granted the mapping, so the UPnP counter
        // stays at 0.
        EXPECT_EQ(f.router.natpmp_unmaps.load(), 1);
        EXPECT_EQ(f.router.upnp_deletes.load(), 0);
    }
    {
        HostFixture f;
        f.shared->publish_outcome({MapOutcome::ByUpnp{upnp_mapping(3600)}});
        f.step(0);
        // Removing the mapping also disarms the renewal, which would otherwise ask the router to
        // open the port again.
        f.reach->remove_mapping();
        EXPECT_FALSE(f.reach->renewal_armed());
        f.reach.reset();  // the outcome was taken already: one deletion only
        EXPECT_EQ(f.router.upnp_deletes.load(), 1);
    }
    {
        HostFixture f;
        f.shared->publish_outcome({MapOutcome::ByUpnp{upnp_mapping(3600)}});
        f.reach.reset();  // never stepped: the outcome was never taken
        // A state removes only a mapping it has taken from the shared record in a step. This
        // outcome is still lying there, so dropping the state calls nothing.
        EXPECT_EQ(f.router.upnp_deletes.load(), 0);
    }
}

TEST(HostReach, StunAnswersDecideOnlyOnceTheOutcomeHasCome) {
    HostFixture f;
    f.shared->publish_servers({STUN_A, STUN_B});
    f.step(0);
    ASSERT_EQ(f.out.sent.size(), 2u);
    EXPECT_EQ(f.out.sent[0].to, STUN_A);
    f.out.answer(*f.reach->stun(), STUN_A, {198, 51, 100, 9}, 40000);
    f.out.answer(*f.reach->stun(), STUN_B, {198, 51, 100, 9}, 40001);
    // Both servers have answered, so the table is finished long before its requests would time
    // out.
    ASSERT_TRUE(f.reach->stun()->is_finished(10));
    // STUN finished, no outcome yet: still checking.
    f.step(10);
    EXPECT_EQ(f.reach->kind(), ReachKind::checking);
    // That the ports differ (40000 and 40001) is known as soon as STUN says so, while the kind has
    // to wait for the forwarding outcome, which could still open the host.
    EXPECT_TRUE(f.reach->ports_differ());
    f.shared->publish_outcome({MapOutcome::Failed{"UPnP: NoGateway; NAT-PMP: no gateway"}});
    f.step(20);
    EXPECT_EQ(f.reach->kind(), ReachKind::public_only);
    // With two different answers, the endpoint is the one seen by the first server.
    EXPECT_EQ(f.reach->public_endpoint()->text(), "198.51.100.9:40000");
    EXPECT_EQ(f.reach->note(), "UPnP: NoGateway; NAT-PMP: no gateway");
    EXPECT_FALSE(f.reach->renewal_armed());
}

TEST(HostReach, TheMappedEndpointStaysAndSilentStunGivesNoPublic) {
    {
        HostFixture f;
        f.shared->publish_servers({STUN_A, STUN_B});
        f.shared->publish_outcome({MapOutcome::ByUpnp{upnp_mapping(0)}});
        f.step(0);
        // STUN reports another address than the mapping's 203.0.113.7. The mapped endpoint has to
        // win, as that is where the router forwards from.
        f.out.answer(*f.reach->stun(), STUN_A, {198, 51, 100, 9}, 40000);
        f.out.answer(*f.reach->stun(), STUN_B, {198, 51, 100, 9}, 40000);
        f.step(1);
        EXPECT_EQ(f.reach->kind(), ReachKind::open_upnp);
        EXPECT_EQ(f.reach->public_endpoint()->text(), "203.0.113.7:27500");
        EXPECT_FALSE(f.reach->ports_differ());
    }
    {
        HostFixture f;
        f.shared->publish_servers({STUN_A});
        f.shared->publish_outcome({MapOutcome::Failed{"mapping failed"}});
        // Steps through 5 s without an answer, enough for the single server to use up all its
        // attempts. Only then does the host settle on having no public endpoint.
        for (std::uint64_t now = 0; now <= 5000; now += 100) f.step(now);
        EXPECT_EQ(f.out.sent.size(), STUN_MAX_ATTEMPTS);
        EXPECT_EQ(f.reach->kind(), ReachKind::no_public);
        EXPECT_FALSE(f.reach->public_endpoint());
        EXPECT_EQ(f.reach->note(), "mapping failed");
    }
    {
        // An empty resolved list finishes at once.
        HostFixture f;
        // Publishing an empty list is a result in itself: with no server to wait for, a single
        // step is enough to decide.
        f.shared->publish_servers({});
        f.shared->publish_outcome({MapOutcome::Failed{"x"}});
        f.step(0);
        EXPECT_EQ(f.reach->kind(), ReachKind::no_public);
    }
}

TEST(JoinReach, TakesTheFirstAnswerBeforeTheTableFinishes) {
    auto shared = std::make_shared<ReachShared>();
    JoinReach reach("10.77.2.1:27500", 7, shared);
    EXPECT_EQ(reach.host_address()->text(), "10.77.2.1:27500");
    Outbox out;
    // Nothing is published yet, so this step has no server to ask and sends nothing.
    reach.step(0, out.send());
    EXPECT_TRUE(out.sent.empty());
    EXPECT_FALSE(reach.public_endpoint());
    shared->publish_servers({STUN_A, STUN_B});
    shared->publish_outcome({MapOutcome::ByUpnp{upnp_mapping(3600)}});  // never read
    reach.step(1, out.send());
    ASSERT_EQ(out.sent.size(), 2u);
    // The second server answers first, and its answer is used without waiting for the other, whose
    // request is still pending at time 2.
    out.answer(*reach.stun(), STUN_B, {198, 51, 100, 4}, 50000);
    reach.step(2, out.send());
    EXPECT_FALSE(reach.stun()->is_finished(2));
    ASSERT_TRUE(reach.public_endpoint());
    EXPECT_EQ(reach.public_endpoint()->text(), "198.51.100.4:50000");
}

// Fake clients for the forwarding attempt, recording each NAT-PMP gateway.
struct FakeForwarding {
    // The defaults refuse everything and find no local address, so each row of the test sets only
    // what it wants to work.
    std::expected<UpnpMapping, UpnpError> upnp = std::unexpected(UpnpError::NoGateway{});
    std::expected<std::vector<std::string>, UpnpError> second_search = std::unexpected(UpnpError::NoGateway{});
    std::optional<Ipv4> local;
    std::expected<NatPmpMapping, NatPmpError> natpmp = std::unexpected(NatPmpError::NoReply{});
    std::vector<std::string> natpmp_tried;
    // Filled by both UPnP calls in the order they come: the mapping attempt first, then the second
    // search where one is made.
    std::vector<std::chrono::nanoseconds> windows;

    // The lambdas write into this object, so the clients must be taken from the very copy whose
    // records are checked afterwards.
    ReachClients clients() {
        ReachClients c;
        c.upnp_map_port = [this](std::string_view, std::uint16_t, std::uint32_t lease,
                                 std::chrono::nanoseconds window) {
            EXPECT_EQ(lease, 3600u);
            windows.push_back(window);
            return upnp;
        };
        c.upnp_discover = [this](std::string_view, std::chrono::nanoseconds window) {
            windows.push_back(window);
            return second_search;
        };
        c.interface_probe = [this] { return local; };
        c.natpmp_map_udp = [this](const SocketAddress& gateway, std::uint16_t, std::uint32_t) {
            natpmp_tried.push_back(gateway.text());
            return natpmp;
        };
        return c;
    }
};

// Flattens an outcome to one string for the table: the failure text as it is, the gateway that
// granted NAT-PMP, or just the word for UPnP.
std::string outcome_text(const MapOutcome& o) {
    if (const auto* f = std::get_if<MapOutcome::Failed>(&o.value)) return f->text;
    if (const auto* n = std::get_if<MapOutcome::ByNatPmp>(&o.value)) return "natpmp " + n->gateway.text();
    return "upnp";
}

TEST(MapPortAny, TriesUpnpThenNatPmpAtTheLikeliestGateway) {
    struct Row {
        std::string name;
        FakeForwarding fake;
        std::optional<SocketAddress> configured;
        std::string outcome;
        std::vector<std::string> tried;
    };
    FakeForwarding none;
    FakeForwarding probed;
    probed.local = Ipv4{192, 168, 1, 37};
    FakeForwarding searched = probed;
    searched.second_search = std::vector<std::string>{"http://[fe80::1]:5000/d.xml", "http://router.home:80/",
                                                      "http://192.168.1.254:5000/rootDesc.xml"};
    FakeForwarding granted = searched;
    granted.natpmp = NatPmpMapping{{203, 0, 113, 7}, 27500, 3600};
    FakeForwarding upnp_ok;
    upnp_ok.upnp = upnp_mapping(3600);
    FakeForwarding soap = probed;
    soap.upnp = std::unexpected(UpnpError::Soap{718, "ConflictInMappingEntry"});
    soap.natpmp = std::unexpected(NatPmpError::Result{2});
    const std::vector<Row> rows{
        {"no router at all", none, std::nullopt, "UPnP: NoGateway; NAT-PMP: no gateway", {}},
        {"the probe's a.b.c.1", probed, std::nullopt,
         "UPnP: NoGateway; NAT-PMP 192.168.1.1:5351: " + NatPmpError(NatPmpError::NoReply{}).to_string(),
         {"192.168.1.1:5351"}},
        {"the first IPv4 LOCATION host", searched, std::nullopt,
         "UPnP: NoGateway; NAT-PMP 192.168.1.254:5351: " + NatPmpError(NatPmpError::NoReply{}).to_string(),
         {"192.168.1.254:5351"}},
        {"the configured gateway first", granted, SocketAddress::from_ipv4({10, 0, 0, 138}, 5351),
         "natpmp 10.0.0.138:5351", {"10.0.0.138:5351"}},
        {"the search's gateway granting", granted, std::nullopt, "natpmp 192.168.1.254:5351", {"192.168.1.254:5351"}},
        {"UPnP granting asks no NAT-PMP", upnp_ok, std::nullopt, "upnp", {}},
        {"both refusing", soap, std::nullopt,
         R"(UPnP: Soap(718, "ConflictInMappingEntry"); NAT-PMP 192.168.1.1:5351: )" +
             NatPmpError(NatPmpError::Result{2}).to_string(),
         {"192.168.1.1:5351"}},
    };
    // A copy, not a reference: the rows are const, and the fake records its calls into itself
    // while the attempt runs.
    for (Row row : rows) {
        SCOPED_TRACE(row.name);
        ReachSettings settings;
        settings.natpmp_gateway = row.configured;
        const MapOutcome got = map_port_any(27500, settings, row.fake.clients());
        EXPECT_EQ(outcome_text(got), row.outcome);
        EXPECT_EQ(row.fake.natpmp_tried, row.tried);
        ASSERT_FALSE(row.fake.windows.empty());
        EXPECT_EQ(row.fake.windows[0], settings.upnp_wait);
        // Not every row searches a second time; where it happens, the window is a fixed 300 ms and
        // not the configured wait.
        if (row.fake.windows.size() > 1) {
            EXPECT_EQ(row.fake.windows[1], std::chrono::milliseconds(300));
        }
    }
}

TEST(ReachWorker, PublishesTheFirstIpv4OfEachServerThenTheOutcome) {
    ReachClients c;
    // Four kinds of answer: an error, a list whose first IPv4 entry comes after an IPv6 one, IPv6
    // only, and a plain address. The failing and the IPv6-only server are left out, and the list
    // with both gives STUN_B only, as one address is taken per server.
    c.resolve = [](std::string_view text) -> std::expected<std::vector<SocketAddress>, std::string> {
        if (text == "both:3478") {
            return std::vector<SocketAddress>{SocketAddress::from_ipv6({}, 3478), STUN_B, STUN_A};
        }
        if (text == "v6only:3478") return std::vector<SocketAddress>{SocketAddress::from_ipv6({}, 3478)};
        if (text == "10.0.0.1:3478") return std::vector<SocketAddress>{STUN_A};
        return std::unexpected("unknown host");
    };
    c.upnp_map_port = [](std::string_view, std::uint16_t, std::uint32_t, std::chrono::nanoseconds) {
        ADD_FAILURE() << "a worker without forwarding asked the router";
        return std::expected<UpnpMapping, UpnpError>(std::unexpected(UpnpError::NoGateway{}));
    };
    ReachSettings settings;
    settings.stun_servers = {"nowhere:3478", "both:3478", "v6only:3478", "10.0.0.1:3478"};
    settings.forward_port = false;
    ReachShared shared;
    // Run on the test's own thread, so both results are in the record when it returns and no
    // waiting is needed.
    reach_worker(0, settings, c, shared);
    EXPECT_EQ(shared.servers(), (std::vector<SocketAddress>{STUN_B, STUN_A}));
    ASSERT_TRUE(shared.outcome());
    EXPECT_EQ(outcome_text(*shared.outcome()), "mapping off");
}

UdpSession bound(const SteppingClock& clock) {
    std::expected<UdpSession, std::string> s = UdpSession::bind(0, clock.clock());
    // Throws because gtest's ASSERT macros can only be used in functions returning void; gtest
    // reports the exception as a failure of the running test.
    if (!s) throw std::runtime_error(s.error());
    return std::move(*s);
}

// Settings that keep every router call on loopback ports nobody answers.
ReachSettings loopback_reach(const SocketAddress& stun) {
    // The STUN server is the test's own socket, while the SSDP and NAT-PMP addresses are loopback
    // ports just found to be free. The 20 ms wait keeps the UPnP search, which gets no reply,
    // short.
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
    // Hosting without set_reach_settings beforehand: the session makes no reach state, and so the
    // poll has nothing to send.
    ASSERT_TRUE(s.host(test::free_loopback_port()).has_value());
    EXPECT_EQ(s.host_reach(), nullptr);
    s.poll();
    EXPECT_EQ(s.core().packets_sent, 0u);
}

TEST(SessionReach, ThePollSendsTheStunRequestsFromTheGamePortAndLeavingFreesThePort) {
    auto stun = UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(stun);
    // The socket plays the STUN server and is read in a loop with polls. A blocking read with a 50
    // ms limit paces that loop without a separate sleep.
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
    // The worker publishes at its own pace, so every round polls again and then listens for up to
    // 50 ms, about 5 s in all.
    for (int i = 0; i < 100 && !got; ++i) {
        s.poll();
        if (auto r = stun->receive_wait(buffer)) got = *r;
    }
    ASSERT_TRUE(got) << "no STUN request came";
    // The request has to leave from the game port, because the server reports the outside address
    // of the socket that asked; from another socket it would describe the wrong port.
    EXPECT_EQ(got->from.port(), port);
    // A binding request without attributes is just the STUN header, and its first two bytes are
    // the message type 0x0001.
    EXPECT_EQ(got->size, STUN_HEADER_SIZE);
    EXPECT_EQ(buffer[0], 0x00);
    EXPECT_EQ(buffer[1], 0x01);
    EXPECT_GE(s.core().packets_sent, 1u);

    // Leaving hands the state away at once; hosting the same port again
    // binds it and makes a new state.
    s.leave();
    EXPECT_EQ(s.host_reach(), nullptr);
    // Succeeds only if leaving has really released the port, though the old worker may still be
    // running.
    ASSERT_TRUE(s.host(port).has_value());
    ASSERT_NE(s.host_reach(), nullptr);
    // A new role drops the old one too.
    ASSERT_TRUE(s.host(port).has_value());
    ASSERT_NE(s.host_reach(), nullptr);
}

TEST(SessionReach, AStunAnswerToTheGamePortMakesTheHostPublicOnceForwardingFailed) {
    auto stun = UdpSocket::bind(SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(stun);
    ASSERT_TRUE(stun->set_nonblocking(false));
    ASSERT_TRUE(stun->set_receive_timeout(50));
    const ReachSettings settings = loopback_reach(*stun->local_addr());

    SteppingClock clock;
    UdpSession s = bound(clock);
    s.set_reach_settings(settings);
    // Port 0 lets the system choose, as this test never needs to know the port.
    ASSERT_TRUE(s.host(0).has_value());
    std::array<std::uint8_t, 64> buffer{};
    bool answered = false;
    // The limit runs on real time, since the worker's waits do; the session's own clock moves only
    // by the 10 ms added in each round.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.host_reach()->kind() == ReachKind::checking && std::chrono::steady_clock::now() < until) {
        s.poll();
        clock.advance(10);
        // Only the first request is answered. Later ones are read and dropped.
        if (auto r = stun->receive_wait(buffer); r && !answered) {
            // Built from the request's own bytes, because a STUN answer must repeat the
            // transaction id of the request it belongs to.
            const Bytes reply = stun_answer(std::span(buffer).first(r->size), {198, 51, 100, 9}, 40000);
            ASSERT_TRUE(stun->send_to(r->from, reply));
            answered = true;
        }
    }
    ASSERT_TRUE(answered);
    // Two things must have come together: the failed forwarding and the STUN answer. The note
    // keeps the reasons for the failure, though a public endpoint was found.
    EXPECT_EQ(s.host_reach()->kind(), ReachKind::public_only) << s.host_reach()->note();
    EXPECT_EQ(s.host_reach()->public_endpoint()->text(), "198.51.100.9:40000");
    EXPECT_EQ(s.host_reach()->note(),
              "UPnP: NoGateway; NAT-PMP " + settings.natpmp_gateway->text() + ": " +
                  NatPmpError(NatPmpError::NoReply{}).to_string());
}

}  // namespace reach_test
}  // namespace gw::net
