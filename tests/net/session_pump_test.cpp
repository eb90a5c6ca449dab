// The receiving half of a session over loopback, one group per role: raw
// peers send hand-made datagrams, the session's receive step acts on them,
// and what it answers is read back off the wire.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "net/datagram.hpp"
#include "net/udp_session.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace session_pump_test {

using test::RawPeer;
using test::Role;
using test::SteppingClock;

// Members build in declaration order and the order matters: the session is made with the clock,
// and the target address is read from the session's endpoint. Events pile up across deliver calls,
// so a test clears them before checking what a later step adds.
struct HostFixture {
    SteppingClock clock;
    UdpSession session = make_loopback_session(Role::Host, clock);
    SocketAddress to = session.core().endpoint.local_addr();
    SessionEvents events;

    // Sends and runs one receive step.
    void deliver(RawPeer& from, const Message& message) {
        // The send comes first so that the datagram is already queued when the single receive step
        // looks at the socket.
        from.send(to, message);
        session.receive_step(events);
    }
    // Protocol and build come from the session's own config, so this hello passes the version
    // checks; tests that want a refusal spell out their numbers instead.
    HelloMessage hello(const char* name = "guest") const {
        return HelloMessage{session.core().config.protocol, session.core().config.build, name};
    }
    // The literals mirror the config the host fixture runs with: protocol 8, build 1, delay 3,
    // hash interval 15 and seed 0. Only the slot varies between expected answers, so a changed
    // default shows up here first.
    HelloAcceptMessage accept_for(std::uint8_t slot) const {
        return HelloAcceptMessage{8, 1, "player", slot, 3, 15, 0, MatchSettings::defaults()};
    }
    // Uses at(), so a missing record throws instead of reading past the end. The reference points
    // into a vector: fetch it again after a step that may add or remove a peer.
    PeerRecord& peer(std::size_t i) { return session.core().host()->peers.at(i); }
    // Runs before the members are destroyed, and also when a failed ASSERT returns early from the
    // test.
    ~HostFixture() { session.mark_left(); }
};

// One host goes through the possible answers in turn, so each block depends on the records and
// clock left by the one before. Each receive_all also empties that peer's socket, which lets the
// next check see new answers only.
TEST(HostPump, AnswersHellosByVersionBuildRoomAndRepeat) {
    HostFixture host;
    RawPeer first, second;
    host.deliver(first, HelloMessage{7, 1, "old"});
    EXPECT_EQ(first.receive_all(), (std::vector<Message>{RefuseMessage{1}}));
    host.deliver(first, HelloMessage{8, 2, "other"});
    EXPECT_EQ(first.receive_all(), (std::vector<Message>{RefuseMessage{2}}));
    EXPECT_TRUE(host.session.core().host()->peers.empty());

    // Moving the clock is not enough: the session works from the time it took at its last
    // read_clock, so both calls are needed before last_heard can become 40.
    host.clock.advance(40);
    host.session.read_clock();
    host.deliver(first, host.hello("first guest with a name far longer than thirty-one"));
    // Roster masks hold one bit per slot: 0x0003 is the host in slot 0 plus the guest in slot 1.
    // The comparison is ordered, so the acceptance has to go out before the roster.
    EXPECT_EQ(first.receive_all(), (std::vector<Message>{host.accept_for(1), RosterMessage{0x0003}}));
    ASSERT_EQ(host.session.core().host()->peers.size(), 1u);
    EXPECT_EQ(host.peer(0).slot, 1);
    EXPECT_EQ(host.peer(0).last_heard, 40u);
    EXPECT_EQ(host.peer(0).name.size(), 31u);  // 31 bytes travel
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::PeerJoined{host.peer(0).name, 1}}));

    host.deliver(second, host.hello("second"));
    EXPECT_EQ(second.receive_all(), (std::vector<Message>{host.accept_for(2), RosterMessage{0x0007}}));
    // The earlier guest gets the widened roster, 0x0007 for slots 0 to 2, but no second
    // acceptance.
    EXPECT_EQ(first.receive_all(), (std::vector<Message>{RosterMessage{0x0007}}));

    host.events.clear();
    host.clock.advance(10);
    host.session.read_clock();
    // This hello carries a different name from the first one, yet it finds the old record, so a
    // guest is recognised by its address. No roster follows because nobody was added; only
    // last_heard moves, from 40 to 50.
    host.deliver(first, host.hello());  // a repeat: the same slot, no second record
    EXPECT_EQ(first.receive_all(), (std::vector<Message>{host.accept_for(1)}));
    EXPECT_EQ(host.session.core().host()->peers.size(), 2u);
    EXPECT_EQ(host.peer(0).last_heard, 50u);
    EXPECT_TRUE(host.events.empty());

    // The accept's bytes as they travel: "WG", kind 2, a zero byte, protocol 8, build 1.
    RawPeer probe;
    // The record is planted by hand in slot 9, away from slots 1 and 2 already handed out, so the
    // slot in the answer can only come from this call.
    host.session.core().host()->peers.push_back(PeerRecord::create(probe.address(), 9, "p", 0));
    host.session.send_hello_accept(probe.address(), 9);
    std::vector<std::uint8_t> bytes;
    encode_message(host.accept_for(9), bytes);
    // Guards the begin() + 10 below, which would be undefined on a shorter buffer.
    ASSERT_GE(bytes.size(), 10u);
    // Literal bytes pin the wire format itself; the round trip through receive_all would still
    // pass if encoder and decoder changed together. Numbers travel low byte first, so 8 is sent as
    // 8, 0.
    EXPECT_EQ((std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 10)),
              (std::vector<std::uint8_t>{'W', 'G', 2, 0, 8, 0, 1, 0, 0, 0}));
    EXPECT_EQ(probe.receive_all(), (std::vector<Message>{host.accept_for(9)}));
}

TEST(HostPump, RefusesAFullMatchWithReasonFour) {
    HostFixture host;
    // Fifteen guests and the host fill all 16 slots. Each raw peer has its own address, so the
    // records are distinct, and peer s - 1 takes slot s because slot 0 is the host's.
    std::vector<RawPeer> others(15);
    for (std::uint8_t s = 1; s < 16; ++s) {
        host.session.core().host()->peers.push_back(PeerRecord::create(others[s - 1].address(), s, "p", 0));
    }
    RawPeer late;
    // The hello matches in protocol and build, so the lack of a free slot is the one ground left
    // for refusing it.
    host.deliver(late, host.hello());
    EXPECT_EQ(late.receive_all(), (std::vector<Message>{RefuseMessage{4}}));
    EXPECT_EQ(host.session.core().host()->peers.size(), 15u);
}

// Both values travel as single bytes. Plain truncation would turn 300 into 44 and 1000 into 232,
// so guests would play with a delay the host does not use; clamping gives 255 for both.
TEST(HostPump, ClampsTheAcceptsDelayAndHashIntervalTo255) {
    SessionConfig config = SessionConfig::defaults();
    config.input_delay = 300;
    config.hash_interval = 1000;
    SteppingClock clock;
    // The config has to be complete before the session is made from it, which is why this test
    // builds its own session instead of using the fixture. The empty braces stand where a joiner
    // would pass its host's address.
    UdpSession session = make_loopback_session(Role::Host, clock, {}, config);
    RawPeer peer;
    peer.send(session.core().endpoint.local_addr(), HelloMessage{8, 1, "g"});
    SessionEvents events;
    session.receive_step(events);
    const auto answers = peer.receive_all();
    // The ASSERTs stop the test before answers[0] or the accept pointer is used when no acceptance
    // arrived.
    ASSERT_FALSE(answers.empty());
    const auto* accept = std::get_if<HelloAcceptMessage>(&answers[0]);
    ASSERT_NE(accept, nullptr);
    EXPECT_EQ(accept->input_delay, 255);
    EXPECT_EQ(accept->hash_interval, 255);
    session.mark_left();
}

TEST(HostPump, ReadmissionTakesTheSlotOffTheRepeatQueue) {
    HostFixture host;
    RawPeer first, again;
    host.deliver(first, host.hello());
    host.deliver(first, LeaveMessage{9, 0});  // the slot byte is not trusted: slot 1 leaves
    EXPECT_TRUE(host.session.core().host()->peers.empty());
    // A departure is queued for repeated sending, with the sender's real slot 1 in place of the 9
    // it claimed.
    ASSERT_EQ(host.session.core().repeats.size(), 1u);
    EXPECT_EQ(host.session.core().repeats[0].message, Message(LeaveMessage{1, 0}));
    // A second queued notice, for slot 4, acts as a control: readmission must remove the entries
    // of the reused slot and leave the others alone.
    host.session.core().repeats.push_back({LeaveMessage{4, 1}, 99});
    // The newcomer has another address but receives the freed slot 1. If the old notice stayed
    // queued, its repeats would go on announcing slot 1 as gone while a new player sits in it.
    host.deliver(again, host.hello());
    EXPECT_EQ(host.peer(0).slot, 1);
    ASSERT_EQ(host.session.core().repeats.size(), 1u);
    EXPECT_EQ(host.session.core().repeats[0].message, Message(LeaveMessage{4, 1}));
}

TEST(HostPump, LeaveReasonsAboveThreeReadAsThree) {
    HostFixture host;
    RawPeer peer;
    host.deliver(peer, host.hello());
    // Drops the PeerJoined event from the hello, so the list below holds the departure alone.
    host.events.clear();
    host.deliver(peer, LeaveMessage{1, 7});
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::PeerLeft{1, DropReason::JoinVerifyFailed}}));
    EXPECT_FALSE(host.session.core().present[1]);
}

TEST(HostPump, AcknowledgementsNeverMoveBackwards) {
    HostFixture host;
    RawPeer peer;
    host.deliver(peer, host.hello());
    // One acknowledgement as sent, and the peer state expected after it. The cases share one peer
    // and run in order, each starting from the state the previous one left.
    struct Case {
        std::uint32_t ack;
        std::uint32_t bits;
        std::uint32_t want_ack;
        std::uint32_t want_mask;
    };
    // The lower ack 19 is dropped together with its bits, so 0xFF leaves no trace in the mask. The
    // equal ack merges, 0x1 | 0x4 = 0x5. The higher ack 25 installs its own bits, because the old
    // ones were relative to tick 20.
    const Case cases[] = {
        {20, 0x1, 20, 0x1},          // first
        {19, 0xFF, 20, 0x1},         // lower: ignored
        {20, 0x4, 20, 0x5},          // equal: ORed
        {0xFFFFFFFF, 0x8, 20, 0x5},  // none
        {25, 0x2, 25, 0x2},          // higher: replaces both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ack);
        // Slot mask and record list are empty, so only the acknowledgement fields can have an
        // effect.
        host.deliver(peer, InputsMessage{0, 0, {}, c.ack, c.bits});
        EXPECT_EQ(host.peer(0).their_ack, c.want_ack);
        EXPECT_EQ(host.peer(0).ack_mask, c.want_mask);
    }
    // Record-less datagrams cover no tick but still refresh the peer.
    EXPECT_TRUE(host.peer(0).received_ticks.empty());
    // No tick arrived, so there is nothing to acknowledge in return, yet the peer already counts
    // as heard from.
    EXPECT_FALSE(host.peer(0).ack_owed);
    EXPECT_TRUE(host.peer(0).inputs_heard);
    EXPECT_TRUE(host.session.core().inputs[1].empty());
    host.clock.advance(5);
    host.session.read_clock();
    // The mask names slot 1 but no records follow, so the datagram covers zero ticks. The clock
    // stood at 0 until just before, so a last_heard of 5 can only come from this datagram.
    host.deliver(peer, InputsMessage{3, 0x0002, {}, 0xFFFFFFFF, 0});
    EXPECT_EQ(host.peer(0).last_heard, 5u);
    EXPECT_TRUE(host.peer(0).received_ticks.empty());
}

// Builds a record told apart by one field, so a test can see which record of a datagram landed in
// which slot and tick.
InputRecord marked(std::uint16_t word) {
    InputRecord r;
    r.word_a = word;
    return r;
}

// A guest may speak for its own slot only. Records run tick by tick with slots ascending inside a
// tick, so the host has to step over the slot 5 records to find the right ones: tick 10 holds 1
// and 5, tick 11 holds 2 and 6.
TEST(HostPump, StoresOnlyTheSendersOwnSlot) {
    HostFixture host;
    RawPeer peer;
    host.deliver(peer, host.hello());  // slot 1
    host.clock.advance(7);
    host.session.read_clock();
    // Mask {1, 5} over ticks 10..11: records slot 1, slot 5, slot 1, slot 5.
    host.deliver(peer, InputsMessage{10, 0x0022, {marked(1), marked(5), marked(2), marked(6)}, 0xFFFFFFFF, 0});
    const SessionCore& core = host.session.core();
    EXPECT_EQ(core.inputs[1].at(10), marked(1));
    EXPECT_EQ(core.inputs[1].at(11), marked(2));
    EXPECT_TRUE(core.inputs[5].empty());
    EXPECT_EQ(host.peer(0).received_ticks, (std::set<std::uint32_t>{10, 11}));
    EXPECT_EQ(host.peer(0).highest_received, 11u);
    EXPECT_EQ(host.peer(0).highest_received_ms, 7u);
    EXPECT_TRUE(host.peer(0).ack_owed);

    // A mask without the sender's slot stores nothing of it.
    host.deliver(peer, InputsMessage{12, 0x0020, {marked(9)}, 0xFFFFFFFF, 0});
    EXPECT_FALSE(core.inputs[1].contains(12));
    EXPECT_TRUE(core.inputs[5].empty());
}

// Bounds what a peer can make the host store: ticks more than 1024 past complete_tick are dropped,
// both from the inputs and from the set of received ticks.
TEST(HostPump, InputsFarAheadAreNotKept) {
    HostFixture host;
    RawPeer peer;
    host.deliver(peer, host.hello());
    host.session.core().complete_tick = 100;
    const SocketAddress from = peer.address();
    for (std::uint32_t i = 0; i < 10'000; ++i) {
        // Calls the handler directly, since 10,000 datagrams could overflow a socket buffer. The
        // highest tick used is 4,000,029,998, still below 2^32, so no tick wraps round to a small
        // number.
        host.session.handle_datagram(
            from, InputsMessage{4'000'000'000u + i * 3, 0x0002, {marked(1), marked(2)}, 0xFFFFFFFF, 0}, host.events);
    }
    EXPECT_TRUE(host.session.core().inputs[1].empty());
    EXPECT_TRUE(host.peer(0).received_ticks.empty());
    // At the horizon itself a record is kept; one tick beyond it is not.
    host.session.handle_datagram(from, InputsMessage{100 + 1024, 0x0002, {marked(1), marked(2)}, 0xFFFFFFFF, 0},
                                 host.events);
    // The datagram carries ticks 1124 and 1125 and the limit is 100 + 1024 = 1124, so the cut
    // falls between two records of one message.
    EXPECT_EQ(host.session.core().inputs[1].size(), 1u);
    EXPECT_EQ(host.peer(0).received_ticks, (std::set<std::uint32_t>{1124}));
}

TEST(HostPump, HashReportsCountOnlyFromKnownPeersAndNameThem) {
    HostFixture host;
    RawPeer peer, stranger;
    host.deliver(peer, host.hello());
    host.events.clear();
    const ComponentHashMessage comps{33, {1, 2, 3, 4, 5, 6, 7}};
    const HashDetailMessage detail{{0x3FF0000000000000ull}, 33, 2};
    host.deliver(stranger, comps);
    host.deliver(stranger, detail);
    EXPECT_TRUE(host.events.empty());
    // The same two messages now come from an admitted guest, and the events end with slot 1, which
    // the host takes from its record because the messages carry no sender.
    host.deliver(peer, comps);
    host.deliver(peer, detail);
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::HashComponents{33, comps.hashes, 1},
                                          SessionEvent::HashDetail{33, 2, detail.values, 1}}));
}

TEST(HostPump, StrangersAreDroppedAndPairsStoredUnlessResyncing) {
    HostFixture host;
    RawPeer peer, stranger;
    host.deliver(peer, host.hello());
    // Empties the acceptance and roster from the socket, so the last check of this test sees the
    // pong alone.
    peer.receive_all();
    host.events.clear();
    host.deliver(stranger, PingMessage{5});
    host.deliver(stranger, KeepAliveMessage{1});
    // The stranger claims slot 1, which belongs to the admitted guest; the address decides, so
    // nothing may be stored there.
    host.deliver(stranger, InputsMessage{1, 0x0002, {marked(1)}, 3, 0});
    EXPECT_TRUE(stranger.receive_all().empty());
    EXPECT_TRUE(host.session.core().inputs[1].empty());
    EXPECT_TRUE(host.events.empty());

    // Each message carries two tick and hash pairs. The second message names tick 45 twice, which
    // collapses into one map entry, so four pairs leave three.
    host.deliver(peer, StateHashMessage{30, 0xAA, 15, 0xBB});
    host.deliver(peer, StateHashMessage{45, 0xCC, 45, 0xCC});
    EXPECT_EQ(host.peer(0).hashes, (std::map<std::uint32_t, std::uint64_t>{{15, 0xBB}, {30, 0xAA}, {45, 0xCC}}));
    // While the flag is set, reports are ignored: tick 60 would otherwise become a fourth entry.
    host.peer(0).resyncing = true;
    host.deliver(peer, StateHashMessage{60, 1, 45, 2});
    EXPECT_EQ(host.peer(0).hashes.size(), 3u);

    host.deliver(peer, LobbyMessage{{4, 5}});
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::LobbyData{{4, 5}, 1}}));
    host.deliver(peer, PingMessage{0xDEAD});
    EXPECT_EQ(peer.receive_all(), (std::vector<Message>{PongMessage{0xDEAD}}));
}

TEST(HostPump, RoundTripEstimateFollowsTheReference) {
    HostFixture host;
    RawPeer peer;
    host.deliver(peer, host.hello());
    std::mt19937 random(181);
    double srtt = 0;
    double rttvar = 0;
    // Starts 256 ms before the 32-bit limit. Pings carry the low 32 bits only, so the session must
    // subtract modulo 2^32: sent at 0xFFFFFFF0 and answered at 0x100000010 is 32 ms.
    std::uint64_t now = 0xFFFFFF00ull;  // the low 32 bits wrap on the way
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t sent = static_cast<std::uint32_t>(now);
        const std::uint64_t r = random() % 400;
        now += r;
        host.clock.set(now);
        host.session.read_clock();
        host.deliver(peer, PongMessage{sent});
        const double sample = static_cast<double>(r);
        if (i == 0) {
            srtt = sample;
            rttvar = sample / 2;
        } else {
            // The variation is updated first because it needs the mean from before this sample;
            // swapping the two lines changes the result.
            rttvar = 0.75 * rttvar + 0.25 * std::abs(srtt - sample);
            srtt = 0.875 * srtt + 0.125 * sample;
        }
        // The doubles are compared exactly, so a rearranged formula in the session can fail here
        // through rounding alone.
        ASSERT_EQ(host.peer(0).srtt, srtt) << i;
        ASSERT_EQ(host.peer(0).rttvar, rttvar) << i;
    }
    EXPECT_EQ(host.peer(0).rtt_samples, 40u);
    EXPECT_EQ(host.peer(0).pongs, 40u);
}

// Datagrams that do not start with "WG" are set aside, oldest dropped first. Of numbers 0 to 99
// the last 64 remain, so the front is 100 - 64 = 36. The packet and byte counters still include
// the dropped ones.
TEST(HostPump, KeepsTheSixtyFourNewestForeignDatagrams) {
    HostFixture host;
    RawPeer stranger;
    for (std::uint8_t i = 0; i < 100; ++i) {
        const std::vector<std::uint8_t> bytes{'X', 'Y', i, 0};
        stranger.send_bytes(host.to, bytes);
        if (i % 50 == 49) host.session.receive_step(host.events);  // well inside the socket's buffer
    }
    const auto& kept = host.session.core().set_aside;
    ASSERT_EQ(kept.size(), 64u);
    EXPECT_EQ(kept.front().bytes[2], 36);
    EXPECT_EQ(kept.back().bytes[2], 99);
    EXPECT_EQ(kept.front().from, stranger.address());
    EXPECT_EQ(host.session.core().packets_received, 100u);
    EXPECT_EQ(host.session.core().bytes_received, 400u);
}

// The test plays the host through a raw peer, which must be declared before the session because
// the session is made with its address.
struct JoinerFixture {
    SteppingClock clock;
    RawPeer host;
    UdpSession session = make_loopback_session(Role::Joiner, clock, host.address());
    SocketAddress to = session.core().endpoint.local_addr();
    SessionEvents events;

    void deliver(RawPeer& from, const Message& message) {
        from.send(to, message);
        session.receive_step(events);
    }
    // The seed 77 and delay 4 differ from the host fixture's 0 and 3, so tests can tell values
    // taken from the acceptance from defaults.
    void accept(std::uint8_t slot) {
        deliver(host, HelloAcceptMessage{8, 1, "boss", slot, 4, 15, 77, MatchSettings::defaults()});
    }
    ~JoinerFixture() { session.mark_left(); }
};

TEST(JoinerPump, TakesTheFirstValidAcceptance) {
    JoinerFixture joiner;
    RawPeer stranger;
    // Valid in its version fields but sent from an address other than the host's, so it is ignored
    // without an event.
    joiner.deliver(stranger, HelloAcceptMessage{8, 1, "fake", 2, 4, 15, 1, {}});
    EXPECT_FALSE(joiner.session.core().joiner()->accepted);
    // Build 9 does not match the session's 1. The joiner reports Refused with reason 0 but stays
    // unaccepted, and a later valid acceptance still works.
    joiner.deliver(joiner.host, HelloAcceptMessage{8, 9, "boss", 2, 4, 15, 1, {}});
    EXPECT_EQ(joiner.events, (SessionEvents{SessionEvent::Refused{0}}));
    EXPECT_FALSE(joiner.session.core().joiner()->accepted);
    EXPECT_EQ(joiner.session.core().joiner()->next_hello_ms, 0u);  // the hellos go on

    joiner.events.clear();
    joiner.accept(3);
    const SessionCore& core = joiner.session.core();
    EXPECT_TRUE(core.joiner()->accepted);
    EXPECT_EQ(core.local_slot, 3);
    EXPECT_EQ(core.config.input_delay, 4u);
    ASSERT_TRUE(core.joiner()->host_peer.has_value());
    EXPECT_EQ(core.joiner()->host_peer->name, "boss");
    EXPECT_EQ(core.joiner()->accepted_settings->seed, 77u);
    EXPECT_EQ(joiner.events, (SessionEvents{SessionEvent::Accepted{MatchSettings::defaults(), 3, 77, 4}}));
    joiner.events.clear();
    joiner.accept(5);  // already accepted: ignored
    EXPECT_EQ(core.local_slot, 3);
    EXPECT_TRUE(joiner.events.empty());
}

TEST(JoinerPump, ARepeatedAcceptanceCountsOnlyWhileCatchingUp) {
    JoinerFixture joiner;
    joiner.deliver(joiner.host, LobbyMessage{{1}});  // no host record yet: dropped
    joiner.deliver(joiner.host, StateHashMessage{15, 1, 15, 1});
    EXPECT_TRUE(joiner.events.empty());
    joiner.accept(2);
    joiner.events.clear();
    // Slot, delay and seed all differ from the first acceptance, so the checks show which fields a
    // repeat may change.
    joiner.deliver(joiner.host, HelloAcceptMessage{8, 1, "boss", 9, 6, 15, 88, MatchSettings::defaults()});
    EXPECT_EQ(joiner.session.core().joiner()->accepted_settings->seed, 77u);
    joiner.session.core().catching_up = true;
    joiner.deliver(joiner.host, HelloAcceptMessage{8, 1, "boss", 9, 6, 15, 88, MatchSettings::defaults()});
    EXPECT_EQ(joiner.session.core().joiner()->accepted_settings->seed, 88u);
    EXPECT_EQ(joiner.session.core().config.input_delay, 6u);
    // Even while catching up the joiner keeps its slot: seed and delay are replaced, the offered
    // slot 9 is not taken, and no second Accepted event is raised.
    EXPECT_EQ(joiner.session.core().local_slot, 2);
    EXPECT_TRUE(joiner.events.empty());
    joiner.deliver(joiner.host, LobbyMessage{{1}});
    EXPECT_EQ(joiner.events, (SessionEvents{SessionEvent::LobbyData{{1}, 0}}));
}

TEST(JoinerPump, MapsRefusalsAndStopsTheHellos) {
    // Wire codes 1 to 4 map to reasons 0 to 3, one lower; a code outside that range, such as 0 or
    // 200, falls back to 3.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {0, 3}, {200, 3}};
    for (const auto& [wire, reason] : cases) {
        SCOPED_TRACE(int{wire});
        // A fresh joiner for each code, because a refusal ends its hellos and would colour the
        // next case.
        JoinerFixture joiner;
        joiner.deliver(joiner.host, RefuseMessage{wire});
        EXPECT_EQ(joiner.events, (SessionEvents{SessionEvent::Refused{reason}}));
        EXPECT_EQ(joiner.session.core().joiner()->next_hello_ms, NEVER_MS);
    }
}

TEST(JoinerPump, FillsSlotsOutsideTheMaskWithNeutralInputs) {
    JoinerFixture joiner;
    joiner.accept(3);
    // Mask {0, 2} over ticks 10 and 11.
    joiner.deliver(joiner.host, InputsMessage{10, 0x0005, {marked(1), marked(2), marked(3), marked(4)}, 9, 0});
    const SessionCore& core = joiner.session.core();
    for (std::uint32_t tick : {10u, 11u}) {
        for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
            SCOPED_TRACE(testing::Message() << "tick " << tick << " slot " << s);
            // Slot 3 is the joiner's own. The host's datagram must not fill it, or a neutral
            // record would stand in for local input.
            if (s == 3) {
                EXPECT_FALSE(core.inputs[s].contains(tick));
            } else if (s == 0 || s == 2) {
                // Rebuilds the record's place in the datagram: tick 11, slot 2 gives 1 * 2 + 1 + 1
                // = 4.
                EXPECT_EQ(core.inputs[s].at(tick), marked(static_cast<std::uint16_t>((tick - 10) * 2 + (s == 2) + 1)));
            } else {
                EXPECT_EQ(core.inputs[s].at(tick), InputRecord::neutral());
            }
        }
    }
    EXPECT_EQ(core.joiner()->host_peer->received_ticks, (std::set<std::uint32_t>{10, 11}));
    EXPECT_EQ(core.joiner()->host_peer->their_ack, 9u);
    EXPECT_TRUE(core.joiner()->host_peer->ack_owed);
}

TEST(JoinerPump, KeepsTheDelayScheduleSortedAndPruned) {
    JoinerFixture joiner;
    joiner.accept(1);
    auto& schedule = joiner.session.core().delay_schedule;
    joiner.deliver(joiner.host, DelayMessage{20, 5});
    joiner.deliver(joiner.host, DelayMessage{10, 0});   // 0 is stored as 1
    joiner.deliver(joiner.host, DelayMessage{20, 6});   // the same tick: only its delay changes
    joiner.deliver(joiner.host, DelayMessage{15, 2});
    EXPECT_EQ(schedule, (std::vector<DelayChange>{{10, 1}, {15, 2}, {20, 6}}));

    // Moves play past all stored changes. Adding tick 30 makes exactly four entries, so none is
    // pruned although their successors already apply.
    joiner.session.core().consumed_tick = 40;
    joiner.deliver(joiner.host, DelayMessage{30, 3});
    EXPECT_EQ(schedule.size(), 4u);  // never fewer than four
    joiner.deliver(joiner.host, DelayMessage{50, 4});
    // Adding 50 makes five entries and tick 10 goes, since 15 replaces it by tick 41; adding 60
    // then removes 15 the same way. An entry goes only once its successor applies, because until
    // then it still sets the delay.
    joiner.deliver(joiner.host, DelayMessage{60, 4});
    // Entries whose successor applies by tick 41 go, as long as four remain.
    EXPECT_EQ(schedule, (std::vector<DelayChange>{{20, 6}, {30, 3}, {50, 4}, {60, 4}}));
}

TEST(JoinerPump, LeaveNoticesByReasonAndSlot) {
    JoinerFixture joiner;
    joiner.accept(1);
    joiner.events.clear();
    // Set by hand, so the cleared flag below proves that the notice acted on slot 4.
    joiner.session.core().present[4] = true;
    joiner.deliver(joiner.host, LeaveMessage{4, 7});
    joiner.deliver(joiner.host, LeaveMessage{20, 0});  // no such slot
    joiner.deliver(joiner.host, LeaveMessage{0, 0});
    // Slot 0 is the host itself. The second notice differs in reason but must not raise HostLeft
    // again.
    joiner.deliver(joiner.host, LeaveMessage{0, 1});   // the host leaves once
    EXPECT_EQ(joiner.events, (SessionEvents{SessionEvent::PeerLeft{4, DropReason::JoinVerifyFailed},
                                            SessionEvent::HostLeft{}}));
    EXPECT_FALSE(joiner.session.core().present[4]);
    joiner.events.clear();
    joiner.deliver(joiner.host, LeaveMessage{9, 2});  // reason 2 ends the match whatever the slot
    EXPECT_EQ(joiner.events, (SessionEvents{SessionEvent::MatchEnded{DropReason::MatchEnded}}));
    EXPECT_TRUE(joiner.session.core().match_ended);
}

TEST(JoinerPump, RosterGoPingAndStrangers) {
    JoinerFixture joiner;
    RawPeer stranger;
    joiner.deliver(joiner.host, PingMessage{12});  // answered before acceptance too
    EXPECT_EQ(joiner.host.receive_all(), (std::vector<Message>{PongMessage{12}}));
    joiner.accept(2);
    joiner.events.clear();
    joiner.deliver(stranger, RosterMessage{0xFFFF});
    joiner.deliver(stranger, GoMessage{5});
    joiner.deliver(stranger, ComponentHashMessage{1, {}});
    EXPECT_TRUE(joiner.events.empty());
    // Bits 0 and 2 stand for the host and this joiner, the same two flags set in the expected
    // array below.
    joiner.deliver(joiner.host, RosterMessage{0x0005});
    joiner.deliver(joiner.host, RosterMessage{0x0005});  // unchanged: no event
    joiner.deliver(joiner.host, GoMessage{30});
    // The first start tick stands: a later Go neither moves start_tick from 30 nor raises a second
    // Started event.
    joiner.deliver(joiner.host, GoMessage{31});
    joiner.deliver(joiner.host, ComponentHashMessage{1, {}});
    std::array<bool, SLOT_COUNT> present{};
    present[0] = present[2] = true;
    EXPECT_EQ(joiner.events, (SessionEvents{SessionEvent::RosterChanged{present}, SessionEvent::Started{30},
                                            SessionEvent::HashComponents{1, {}, 0}}));
    EXPECT_EQ(joiner.session.core().start_tick, 30u);
}

}  // namespace session_pump_test
}  // namespace gw::net
