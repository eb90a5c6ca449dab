// The session record over loopback: its roster, dropping a slot (what goes
// on the wire, the events, the repeat queue), the own name and the goodbye.
#include "net/udp_session.hpp"

#include <gtest/gtest.h>

#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace udp_session_test {

using test::RawPeer;
using test::Role;
using test::SteppingClock;

// The record carries the raw peer's own address, so what the session sends to this slot can be
// read back from that socket.
PeerRecord peer_at(const RawPeer& raw, std::uint8_t slot, const char* name) {
    return PeerRecord::create(raw.address(), slot, name, 0);
}

TEST(SessionRoster, ListsOwnEntryThenPeersSortedBySlot) {
    SteppingClock clock;
    UdpSession fresh = make_loopback_session(Role::Host, clock);
    EXPECT_EQ(fresh.roster(), (std::vector<SessionPlayer>{{"player", 0}}));

    RawPeer a, b, c, d;
    auto& peers = fresh.core().host()->peers;
    peers.push_back(peer_at(a, 4, "four"));
    peers.push_back(peer_at(b, 2, "two"));
    peers.push_back(peer_at(c, 7, "seven"));
    peers.push_back(peer_at(d, 5, "five"));
    // Slot 5 is the last one pushed; being disconnected it is missing from the roster, while 4, 2,
    // 7 come back as 2, 4, 7.
    peers.back().connected = false;
    EXPECT_EQ(fresh.roster(), (std::vector<SessionPlayer>{{"player", 0}, {"two", 2}, {"four", 4}, {"seven", 7}}));

    RawPeer host;
    UdpSession joiner = make_loopback_session(Role::Joiner, clock, host.address());
    joiner.set_name("me");
    EXPECT_EQ(joiner.roster(), (std::vector<SessionPlayer>{{"me", 0}}));
    // Until a slot is set and the host is known, the joiner lists only itself, in slot 0.
    // Afterwards the host's slot 0 sorts ahead of its own slot 3.
    joiner.core().local_slot = 3;
    joiner.core().joiner()->host_peer = PeerRecord::create(host.address(), 0, "boss", 0);
    EXPECT_EQ(joiner.roster(), (std::vector<SessionPlayer>{{"boss", 0}, {"me", 3}}));
    EXPECT_EQ(joiner.host_address(), host.address());
    EXPECT_EQ(fresh.host_address().text(), "127.0.0.1:0");
    // Without this the destructor would send a goodbye.
    fresh.mark_left();
    joiner.mark_left();
}

TEST(SessionName, KeepsThirtyOneCharactersWhateverTheirBytes) {
    SteppingClock clock;
    UdpSession session = make_loopback_session(Role::Host, clock);
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "\xC3\xA9";  // é, two bytes each
    session.set_name(forty);
    // The limit counts characters, not bytes: 31 of two bytes each make 62 of the 80, and no
    // character is split.
    EXPECT_EQ(session.core().name, forty.substr(0, 62));
    session.mark_left();
}

// The session uses the clock, so it is declared last: built after the clock and destroyed before
// it.
struct DroppingHost {
    SteppingClock clock;
    RawPeer peer;
    UdpSession session;
    explicit DroppingHost(const SessionConfig& config = SessionConfig::defaults())
        : session(make_loopback_session(Role::Host, clock, {}, config)) {
        session.core().host()->peers.push_back(peer_at(peer, 5, "five"));
        session.core().present[5] = true;
        session.core().first_tick[5] = 2;
        for (std::uint32_t t = 0; t < 20; ++t) session.core().inputs[5][t] = InputRecord::neutral();
        // The two ticks differ so that a test can tell which one drop_slot() goes by. Inputs exist
        // for ticks 0 to 19, well past both.
        session.core().consumed_tick = 9;
        session.core().complete_tick = 12;
        clock.advance(100);
        // The session works from the time it last read. This sets it to 100, from which the repeat
        // deadline is counted.
        session.read_clock();
    }
    ~DroppingHost() { session.mark_left(); }
};

TEST(DropSlot, IgnoresSlotZeroAndSlotsAboveFifteen) {
    // Slot 0 is the host's own and 16 is the first one out of range. Each gets a new host, so
    // effects of one cannot hide in the other.
    for (std::uint8_t slot : {std::uint8_t{0}, std::uint8_t{16}}) {
        DroppingHost host;
        SessionEvents events;
        host.session.drop_slot(slot, "x", DropReason::Timeout, events);
        EXPECT_TRUE(events.empty());
        EXPECT_TRUE(host.peer.receive_all().empty());
        EXPECT_TRUE(host.session.core().repeats.empty());
        EXPECT_TRUE(host.session.core().present[0]);
    }
}

TEST(DropSlot, CutsTheSlotsInputsAndTellsEveryone) {
    DroppingHost host;
    SessionEvents events;
    host.session.drop_slot(5, "gone", DropReason::Timeout, events);
    const SessionCore& core = host.session.core();
    EXPECT_EQ(core.last_tick[5], 13u);  // one past the larger of consumed and complete
    // last_tick is an exclusive end: max(9, 12) + 1 = 13, so ticks 0 to 12 stay and 13 to 19 are
    // erased.
    EXPECT_EQ(core.inputs[5].size(), 13u);
    EXPECT_FALSE(core.inputs[5].contains(13));
    EXPECT_FALSE(core.present[5]);
    // The name comes from the call, not from the peer record, which says "five".
    EXPECT_EQ(core.slot_names[5], "gone");
    EXPECT_EQ(events, (SessionEvents{SessionEvent::PeerLeft{5, DropReason::Timeout}}));
    // The peer record is still connected here (the caller removes it), so it hears both.
    EXPECT_EQ(host.peer.receive_all(), (std::vector<Message>{LeaveMessage{5, 1}, RosterMessage{0x0001}}));
    // Two messages went out, but only the leave is queued for repeating; the roster is not.
    ASSERT_EQ(core.repeats.size(), 1u);
    EXPECT_EQ(core.repeats[0].message, Message(LeaveMessage{5, 1}));
    EXPECT_EQ(core.repeats[0].deadline_ms, 100u + 16000u);

    // A slot no longer present keeps its stored last tick.
    host.session.core().inputs[5][4] = InputRecord::neutral();
    // Tick 30 lies beyond the stored end of 13 and is erased by the second call, while tick 4 lies
    // before it and stays.
    host.session.core().inputs[5][30] = InputRecord::neutral();
    host.session.drop_slot(5, "again", DropReason::Graceful, events);
    EXPECT_EQ(host.session.core().last_tick[5], 13u);
    EXPECT_TRUE(host.session.core().inputs[5].contains(4));
    EXPECT_FALSE(host.session.core().inputs[5].contains(30));
}

TEST(DropSlot, LastTickIsAtLeastTheFirstAndStartTickWithoutProgress) {
    DroppingHost host;
    // With neither tick set, the end falls back to the larger of first_tick and start_tick, here
    // max(2, 1) = 2.
    host.session.core().consumed_tick.reset();
    host.session.core().complete_tick.reset();
    host.session.core().start_tick = 1;
    SessionEvents events;
    host.session.drop_slot(5, "gone", DropReason::Graceful, events);
    EXPECT_EQ(host.session.core().last_tick[5], 2u);  // first_tick 2 beats start tick 1
}

TEST(DropSlot, EndOnLeaveEndsTheMatchForEveryone) {
    SessionConfig config = SessionConfig::defaults();
    config.end_on_leave = true;
    DroppingHost host(config);
    SessionEvents events;
    host.session.drop_slot(5, "gone", DropReason::Graceful, events);
    EXPECT_TRUE(host.session.core().match_ended);
    // The match end replaces the usual drop: no PeerLeft event, no roster message and no repeat.
    // The leave names slot 0, and the event's reason is MatchEnded although Graceful was passed
    // in.
    EXPECT_EQ(events, (SessionEvents{SessionEvent::MatchEnded{DropReason::MatchEnded}}));
    EXPECT_EQ(host.peer.receive_all(), (std::vector<Message>{LeaveMessage{0, 2}}));
    EXPECT_TRUE(host.session.core().repeats.empty());
}

TEST(SessionBroadcast, AHostWithoutConnectedPeersSendsAndCountsNothing) {
    DroppingHost host;
    // The record stays in the list, so broadcast() has to look at the flag and not merely at
    // whether the list is empty.
    host.session.core().host()->peers[0].connected = false;
    host.session.broadcast(KeepAliveMessage{1});
    EXPECT_EQ(host.session.core().packets_sent, 0u);
    EXPECT_EQ(host.session.core().bytes_sent, 0u);
    EXPECT_TRUE(host.peer.receive_all().empty());
}

TEST(SessionTearDown, SaysGoodbyeOnceUnlessTheLeaveWentOut) {
    SteppingClock clock;
    RawPeer host;
    {
        UdpSession joiner = make_loopback_session(Role::Joiner, clock, host.address());
        joiner.core().local_slot = 6;
        // Both objects are destroyed at the end of this block, yet exactly one leave may arrive,
        // so the move must take the duty to say goodbye away from the source.
        UdpSession moved = std::move(joiner);  // only the live one says goodbye
    }
    EXPECT_EQ(host.receive_all(), (std::vector<Message>{LeaveMessage{6, 0}}));
    {
        UdpSession joiner = make_loopback_session(Role::Joiner, clock, host.address());
        joiner.mark_left();
    }
    // The check above already emptied the socket, so anything found here would come from the
    // second joiner.
    EXPECT_TRUE(host.receive_all().empty());
}

}  // namespace udp_session_test
}  // namespace gw::net
