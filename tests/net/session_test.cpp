// The session as the game makes it: bound on start-up, hosting, dialling a
// host, leaving, and the per-frame poll with its translation into the front
// end's events, on real loopback sockets with a stepped clock.
#include "net/session.hpp"

#include <gtest/gtest.h>

#include <array>

#include <fmt/format.h>

#include "core/diag.hpp"
#include "net/match_settings.hpp"
#include "net/udp_session.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace session_test {

using test::RawPeer;
using test::Role;
using test::SteppingClock;

SocketAddress loopback(std::uint16_t port) { return SocketAddress::from_ipv4({127, 0, 0, 1}, port); }

// A session bound to port 0 gets its port from the system, so the number has to be read back from
// the live endpoint before a peer can address it.
std::uint16_t bound_port(const UdpSession& s) { return s.core().endpoint.local_addr().port(); }

// Port 0 lets every test bind without agreeing on a number. A failed bind throws because the fatal
// ASSERT macros only work in functions returning void; the test runner reports the exception as a
// failure of the calling test.
UdpSession bound(const SteppingClock& clock) {
    std::expected<UdpSession, std::string> s = UdpSession::bind(0, clock.clock());
    if (!s) throw std::runtime_error(s.error());
    return std::move(*s);
}

// Counts by message type alone, whatever the fields hold, so a test can look for one kind of
// answer without listing the other traffic that arrives with it.
template <class M>
std::size_t count_of(const std::vector<Message>& messages) {
    return static_cast<std::size_t>(
        std::count_if(messages.begin(), messages.end(), [](const Message& m) { return std::holds_alternative<M>(m); }));
}

// Protocol and build come from the same defaults the sessions use, so a hosting session accepts
// this hello; the last field is the player's name.
const HelloMessage HELLO{SessionConfig::defaults().protocol, SessionConfig::defaults().build, "guest"};

// The same stranger sends the same hello before and after hosting, so the session's role is what
// decides between silence and admission. The core has a host part even before hosting, which is
// why its peer list can be read here.
TEST(SessionOpeners, ABoundSessionAdmitsNobodyUntilItHosts) {
    SteppingClock clock;
    UdpSession s = bound(clock);
    EXPECT_FALSE(s.hosting());
    RawPeer stranger;
    stranger.send(loopback(bound_port(s)), HELLO);
    s.poll();
    EXPECT_TRUE(stranger.receive_all().empty());
    EXPECT_TRUE(s.core().host()->peers.empty());
    EXPECT_TRUE(s.take_events().empty());

    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE(s.host(port).has_value());
    EXPECT_TRUE(s.hosting());
    stranger.send(loopback(port), HELLO);
    s.poll();
    const std::vector<Message> answers = stranger.receive_all();
    EXPECT_EQ(count_of<HelloAcceptMessage>(answers), 1u);
    // The first guest takes slot 1.
    EXPECT_EQ(s.take_events(), (std::vector<MpEvent>{AgentJoined{1}}));
    s.mark_left();
}

TEST(SessionOpeners, HostingOnAHeldPortFailsAndParksOnLoopbackWhileItsOwnPortIsTakenAgain) {
    SteppingClock clock;
    UdpSession s = bound(clock);
    const test::HeldLoopbackPort held;
    const std::expected<void, std::string> failed = s.host(held.port());
    ASSERT_FALSE(failed.has_value());
    // The error opens with the port that was asked for, for example "bind 40000: " for port 40000;
    // the size check after it demands that some reason follows the prefix.
    EXPECT_TRUE(failed.error().starts_with(fmt::format("bind {}: ", held.port()))) << failed.error();
    EXPECT_GT(failed.error().size(), fmt::format("bind {}: ", held.port()).size());
    EXPECT_EQ(s.core().endpoint.local_addr().text().rfind("127.0.0.1:", 0), 0u);

    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE(s.host(port).has_value());
    // The second call asks for a port this very session still holds. Binding the new socket while
    // the old one was open would collide, so the old one must be given up first.
    EXPECT_TRUE(s.host(port).has_value()) << "the loopback step frees the session's own port first";
    EXPECT_EQ(bound_port(s), port);
    s.mark_left();
}

// A host or a client counts its time from the moment it took its role; the
// loopback a failed host falls back to keeps the time running.
TEST(SessionOpeners, EachNewRoleCountsItsTimeFromItsOwnStart) {
    SteppingClock clock;
    // The clock stands at 9000 before the session exists, so a session time of 0 shows that time
    // is measured from the bind and not read straight from the clock.
    clock.advance(9000);
    UdpSession s = bound(clock);
    EXPECT_EQ(s.session_time_ms(), 0u);
    clock.advance(5000);
    EXPECT_EQ(s.session_time_ms(), 5000u);
    ASSERT_TRUE(s.host(test::free_loopback_port()).has_value());
    EXPECT_EQ(s.session_time_ms(), 0u);
    // Hosting resets the core's own time as well, without waiting for a poll to refresh it.
    EXPECT_EQ(s.core().now_ms, 0u);
    clock.advance(7);
    {
        // The held port lives in its own block, so it is released as soon as the failed attempt
        // has been checked.
        const test::HeldLoopbackPort held;
        ASSERT_FALSE(s.host(held.port()).has_value());
    }
    // The 7 ms since the successful host are still there: a failed host does not restart the
    // count.
    EXPECT_EQ(s.session_time_ms(), 7u);
    clock.advance(30);
    RawPeer host;
    ASSERT_TRUE(s.join(host.address().text()).has_value());
    // Without a restart this would read 37, the 7 ms from before plus the 30 just added. The poll
    // below then agrees, as the clock has not moved since the join.
    EXPECT_EQ(s.session_time_ms(), 0u);
    s.poll();
    EXPECT_EQ(s.core().now_ms, 0u);
    s.mark_left();
}

TEST(SessionOpeners, JoinReadsTheTargetAndRefusesCodesItCannotResolve) {
    SteppingClock clock;
    UdpSession s = bound(clock);
    // Success comes back as an empty string, so a target that is wrongly accepted shows up as a
    // mismatch against the expected error text.
    const auto error_of = [&s](std::string_view target) {
        const std::expected<void, std::string> r = s.join(target);
        return r ? std::string() : r.error();
    };
    EXPECT_EQ(error_of("1.2.3"), "Malformed");
    // Four characters are read as a lobby code, which needs a lobby server, and this session was
    // given none. The failure also leaves a longer sentence for the player in the status text.
    EXPECT_EQ(error_of("ABCD"), "no lobby server set");
    EXPECT_EQ(s.status_text(), "No lobby server is set - 4-character codes need one (net.txt)");
    RawPeer host;
    ASSERT_TRUE(s.join(host.address().text()).has_value());
    ASSERT_NE(s.core().joiner(), nullptr);
    EXPECT_EQ(s.core().joiner()->host_address, host.address());
    // The hello goes out on the first poll and then every 400 ms until an answer.
    s.poll();
    // At 399 ms the second hello is not yet due, so only the one from the first poll has arrived.
    // Since receive_all empties the socket, the count after the last millisecond covers the new
    // hello alone.
    clock.advance(399);
    s.poll();
    EXPECT_EQ(count_of<HelloMessage>(host.receive_all()), 1u);
    clock.advance(1);
    s.poll();
    EXPECT_EQ(count_of<HelloMessage>(host.receive_all()), 1u);
    s.mark_left();
}

TEST(SessionLeave, TellsEveryPeerOnceAndStartsNoMatchAfterwards) {
    SteppingClock clock;
    // A client: one notice to its host.
    RawPeer host;
    UdpSession client = test::make_loopback_session(Role::Joiner, clock, host.address());
    // No poll has run, so no hello went out and the host's whole traffic can be compared with a
    // single notice. The second leave must add nothing.
    client.leave();
    client.leave();
    EXPECT_EQ(host.receive_all(),
              (std::vector<Message>{LeaveMessage{0, static_cast<std::uint8_t>(DropReason::Graceful)}}));
    EXPECT_TRUE(client.has_left());

    // A host with three peers: three notices, one each.
    UdpSession s = bound(clock);
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE(s.host(port).has_value());
    std::vector<RawPeer> peers(3);
    // All three hellos carry the same name; the peers are told apart by the sockets they send
    // from, and each gets a slot.
    for (RawPeer& p : peers) p.send(loopback(port), HELLO);
    s.poll();
    for (RawPeer& p : peers) (void)p.receive_all();
    // The peer table marks the three slots the peers took, and no other.
    std::array<std::uint8_t, SLOT_COUNT> table{};
    table[1] = table[2] = table[3] = 1;
    EXPECT_EQ(s.peer_table(), table);
    s.leave();
    s.leave();
    for (RawPeer& p : peers) EXPECT_EQ(count_of<LeaveMessage>(p.receive_all()), 1u);

    s.start_match(MatchStart::defaults());
    EXPECT_FALSE(s.match_start());
    // The joins from the earlier poll may still be queued, so the loop looks for a match start
    // among the events instead of expecting an empty list.
    for (const MpEvent& e : s.take_events()) EXPECT_FALSE(std::holds_alternative<MatchStarting>(e));
}

TEST(SessionPoll, KeepsTheNewest64ForeignDatagramsForOnePoll) {
    SteppingClock clock;
    UdpSession s = test::make_loopback_session(Role::Host, clock);
    RawPeer stranger;
    // The second byte numbers the datagrams 0 to 99. With room for 64, the oldest 36 (0 to 35) are
    // pushed out, so the front of the list must be number 36.
    for (std::uint8_t i = 0; i < 100; ++i)
        stranger.send_bytes(loopback(bound_port(s)), std::vector<std::uint8_t>{0xEE, i});
    s.poll();
    ASSERT_EQ(s.core().set_aside.size(), 64u);
    EXPECT_EQ(s.core().set_aside.front().bytes[1], 36);
    // Nothing new arrived, yet the list is empty: datagrams set aside are kept until the next
    // poll, so a reader must take them in between.
    s.poll();
    EXPECT_TRUE(s.core().set_aside.empty());
    s.mark_left();
}

// The poll's events from one internal event each.
TEST(SessionPoll, TranslatesEachInternalEvent) {
    // One internal event and the front end events it must become; an empty list means the event
    // stays inside the session.
    struct Row {
        SessionEvent in;
        std::vector<MpEvent> out;
    };
    // The values within a row mostly differ, so fields put in the wrong order show up.
    // SlotJoins{90, 7}, for instance, becomes LateJoinerArms{7, 90}, with the two numbers changing
    // places.
    const std::vector<Row> rows{
        {SessionEvent::PeerJoined{"a", 3}, {AgentJoined{3}}},
        {SessionEvent::HashMismatch{1, 2, 40}, {StateDesync{40, 1, 2, 0}}},
        {SessionEvent::DesyncUnrepaired{41}, {DesyncDetected{41}}},
        {SessionEvent::HashComponents{42, {1, 2, 3, 4, 5, 6, 7}, 2},
         {HashComponentsReceived{ComponentHashMessage{42, {1, 2, 3, 4, 5, 6, 7}}, 2}}},
        {SessionEvent::HashDetail{43, 5, {9, 8}, 1}, {HashDetailReceived{HashDetailMessage{{9, 8}, 43, 5}, 1}}},
        {SessionEvent::PeerLeft{4, DropReason::Graceful}, {PlayerGone{4, GoneHow::Left}}},
        {SessionEvent::PeerLeft{4, DropReason::Timeout}, {PlayerGone{4, GoneHow::TimedOut}}},
        {SessionEvent::HostLost{}, {LostConnection{}}},
        {SessionEvent::HostLeft{}, {HostLeft{}}},
        {SessionEvent::PeerCatchingUp{"b", 6}, {ServingRunLog{6}}},
        {SessionEvent::SlotJoins{90, 7}, {LateJoinerArms{7, 90}}},
        {SessionEvent::FirstPoll{}, {}},
        {SessionEvent::Stalled{5, {1}}, {}},
        {SessionEvent::Resumed{6}, {}},
        {SessionEvent::MatchEnded{}, {}},
    };
    SteppingClock clock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in.value.index());
        RawPeer host;
        // Each row gets a new session, because the lost and left flags checked below would
        // otherwise carry over from an earlier row.
        UdpSession s = test::make_loopback_session(Role::Joiner, clock, host.address());
        SessionEvents events{row.in};
        s.translate(events);
        EXPECT_EQ(s.take_events(), row.out);
        // Each flag must be raised by its own event and stay down for all other rows; the two ways
        // of losing the host are not mixed up.
        EXPECT_EQ(s.host_lost(), std::holds_alternative<SessionEvent::HostLost>(row.in.value));
        EXPECT_EQ(s.host_left(), std::holds_alternative<SessionEvent::HostLeft>(row.in.value));
        s.mark_left();
    }
}

TEST(SessionPoll, ARefusalIsLoggedOnceWithItsWordAndStopsTheHellos) {
    SteppingClock clock;
    RawPeer host;
    UdpSession s = test::make_loopback_session(Role::Joiner, clock, host.address());
    s.poll();
    (void)host.receive_all();
    host.send(s.core().endpoint.local_addr(), RefuseMessage{3});
    // Both polls run while stderr is captured, so a refusal logged a second time would break the
    // exact comparison below.
    testing::internal::CaptureStderr();
    s.poll();
    // 5000 ms spans twelve hello intervals of 400 ms, so a joiner that had kept dialling would
    // have sent at least one more hello by the next poll.
    clock.advance(5000);
    s.poll();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[net] refused by the host: Started\n");
    EXPECT_EQ(s.take_events(), (std::vector<MpEvent>{Refused{}}));
    EXPECT_TRUE(s.refused());
    EXPECT_EQ(count_of<HelloMessage>(host.receive_all()), 0u);
    s.mark_left();
}

TEST(SessionPoll, LobbyPayloadsTakeOneMatchStartAndWholeDebriefings) {
    SteppingClock clock;
    RawPeer host;
    UdpSession s = test::make_loopback_session(Role::Joiner, clock, host.address());
    MatchStart first = MatchStart::defaults();
    first.arena = 0x07000021;
    const auto record = write_match_settings_record(match_settings_from_start(first), 99);
    s.dispatch_lobby(record, 0);
    MatchStart second = first;
    second.arena = 0x07000022;
    // The second record differs in its arena and its number, so the comparison below shows which
    // one was kept. The first start stands, and the later one yields neither an event nor a
    // change.
    s.dispatch_lobby(write_match_settings_record(match_settings_from_start(second), 5), 0);
    const MatchStart expected = match_start_from_settings(match_settings_from_start(first), 99);
    EXPECT_EQ(s.take_events(), (std::vector<MpEvent>{MatchStarting{expected}}));
    EXPECT_EQ(s.match_start(), expected);

    // A debriefing is 13 bytes: the leading 4, a four-byte number and an eight-byte number, both
    // lowest byte first. So 10 00 00 00 reads as 0x10, and 1 to 8 read as 0x0807060504030201.
    std::vector<std::uint8_t> debrief{4, 0x10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    // Twelve bytes are one short of a whole debriefing, so the payload is dropped instead of being
    // read in part. The second argument, 2, comes back as the event's first field.
    s.dispatch_lobby(std::span(debrief).first(12), 2);
    EXPECT_TRUE(s.take_events().empty());
    s.dispatch_lobby(debrief, 2);
    EXPECT_EQ(s.take_events(), (std::vector<MpEvent>{DebriefingReached{2, 0x10, 0x0807060504030201ull}}));
    // A payload with another leading byte and an empty one are both ignored without an event.
    s.dispatch_lobby(std::vector<std::uint8_t>{5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2);
    s.dispatch_lobby({}, 2);
    EXPECT_TRUE(s.take_events().empty());
    s.mark_left();

    // Only the host starts matches: a joiner's match start reaching a host is dropped.
    UdpSession h = test::make_loopback_session(Role::Host, clock);
    h.dispatch_lobby(record, 1);
    EXPECT_TRUE(h.take_events().empty());
    EXPECT_FALSE(h.match_start());
    h.mark_left();
}

TEST(SessionPoll, TheHostDropsASilentPeerAndAPlayingPeerWhoseTicksStopped) {
    SteppingClock clock;
    UdpSession s = bound(clock);
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_TRUE(s.host(port).has_value());
    RawPeer silent;
    silent.send(loopback(port), HELLO);
    s.poll();
    (void)s.take_events();
    // A silence of exactly 8000 ms is still allowed; the peer is dropped at 8001, one millisecond
    // later.
    clock.advance(8000);
    s.poll();
    EXPECT_TRUE(s.take_events().empty());
    clock.advance(1);
    s.poll();
    EXPECT_EQ(s.take_events(), (std::vector<MpEvent>{PlayerGone{1, GoneHow::TimedOut}}));
    EXPECT_TRUE(s.core().host()->peers.empty());

    // Keep-alives keep a peer heard, but a playing one must move its ticks.
    RawPeer stuck;
    stuck.send(loopback(port), HelloMessage{HELLO.protocol, HELLO.build, "stuck"});
    s.poll();
    (void)s.take_events();
    s.start_match(MatchStart::defaults());
    (void)s.take_events();
    // Thirty steps of 1000 ms bring the wait to exactly 30000, which is still allowed. The
    // keep-alive in each step stays well inside the 8000 ms silence limit, so the drop one
    // millisecond later can only come from the ticks standing still.
    for (std::uint64_t waited = 0; waited < 30000; waited += 1000) {
        clock.advance(1000);
        stuck.send(loopback(port), KeepAliveMessage{0});
        s.poll();
        ASSERT_TRUE(s.take_events().empty()) << waited;
    }
    clock.advance(1);
    stuck.send(loopback(port), KeepAliveMessage{0});
    s.poll();
    EXPECT_EQ(s.take_events(), (std::vector<MpEvent>{PlayerGone{1, GoneHow::TimedOut}}));  // the freed slot again
    s.mark_left();
}

TEST(SessionPoll, AClientLosesASilentHostOnce) {
    SteppingClock clock;
    RawPeer host;
    UdpSession s = test::make_loopback_session(Role::Joiner, clock, host.address());
    s.poll();
    const std::vector<Message> hellos = host.receive_all();
    ASSERT_EQ(count_of<HelloMessage>(hellos), 1u);
    HelloAcceptMessage accept{
        HELLO.protocol, HELLO.build, "host", 1, 3, 15, 7, match_settings_from_start(MatchStart::defaults())};
    // The accept leaves from the socket the joiner dialled, and the poll that reads it is the last
    // time the host is heard.
    host.send(s.core().endpoint.local_addr(), accept);
    s.poll();
    (void)s.take_events();
    clock.advance(8001);
    s.poll();
    EXPECT_EQ(s.take_events(), (std::vector<MpEvent>{LostConnection{}}));
    EXPECT_TRUE(s.host_lost());
    // A second full silence passes after the loss was reported. Without a lasting mark the same
    // timeout would produce another event here.
    clock.advance(8001);
    s.poll();
    EXPECT_TRUE(s.take_events().empty());
    s.mark_left();
}

TEST(BindSession, MakesABoundSessionThatDoesNotHost) {
    const auto shared = bind_session(0);
    ASSERT_TRUE(shared.has_value()) << shared.error();
    // Each borrow is a temporary that ends with its own statement, so the two checks do not hold
    // the shared session at the same time.
    EXPECT_FALSE((*shared)->borrow()->hosting());
    EXPECT_FALSE((*shared)->borrow()->has_left());
}

}  // namespace session_test
}  // namespace gw::net
