// Late joins and resyncs: the host's side against raw peers on loopback
// (slots, refusals, the chunk window, the join tick), the joiner's
// receipt of a run log, and whole matches on the lockstep rig where a
// fourth machine joins late through a lossy link and a perturbed machine
// is brought back in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "net/datagram.hpp"
#include "support/net/lockstep_rig.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace catch_up_test {

using test::LinkDatagram;
using test::LinkImpairment;
using test::LockstepRig;
using test::RawPeer;
using test::RigOptions;
using test::Role;
using test::SteppingClock;

using test::only;

// Picks the events of one kind E and keeps their order, so a test can check that kind while others
// arrive beside it. An event list without E gives an empty vector.
template <class E>
std::vector<E> only_events(const SessionEvents& events) {
    std::vector<E> out;
    for (const SessionEvent& e : events) {
        if (const auto* one = std::get_if<E>(&e.value)) out.push_back(*one);
    }
    return out;
}

// Gives each slot of a tick its own value, so a row that ends up in the wrong place shows in a
// comparison: tick 5, slot 3 gives 5 * 16 + 3 = 83. The 16-bit cast repeats values from tick 4096
// on, far beyond the rows made here.
TickRow row_of(std::uint32_t tick) {
    TickRow row{};
    for (std::uint8_t s = 0; s < SLOT_COUNT; ++s) row[s].word_a = static_cast<std::uint16_t>(tick * 16 + s);
    return row;
}

// A host whose match has run `rows` ticks from tick 0, hashed at the given ticks.
struct RunningHost {
    // The clock is declared before the session because members are built in this order and the
    // session is made with it; `to` in turn reads the port the session was bound to.
    SteppingClock clock;
    UdpSession session = test::make_loopback_session(Role::Host, clock);
    SocketAddress to = session.core().endpoint.local_addr();
    SessionEvents events;

    // Writes the match state straight into the core instead of playing it. With 100 rows the ticks
    // are 0 to 99 and consumed_tick is 99; with no rows consumed_tick keeps its initial value,
    // since 0 - 1 would wrap.
    explicit RunningHost(std::uint32_t rows, const std::vector<std::uint32_t>& hashed = {}) {
        SessionCore& core = session.core();
        core.started = true;
        for (std::uint32_t t = 0; t < rows; ++t) core.run_log.push_back(row_of(t));
        if (rows > 0) core.consumed_tick = rows - 1;
        // The hash follows from the tick, 0x1000 + 95 for tick 95, so an expected catch-up shows
        // which tick's hash was taken.
        for (const std::uint32_t t : hashed) core.state_hashes[t] = 0x1000 + t;
    }
    // Sends over the real loopback socket, then runs just the clock reading and the receive step.
    // The other steps, such as exchange_inputs, run when a test calls them. Events pile up in
    // `events` across calls until a test clears them.
    void deliver(RawPeer& from, const Message& message) {
        from.send(to, message);
        session.read_clock();
        session.receive_step(events);
    }
    HelloMessage hello(const char* name = "guest") const { return HelloMessage{8, 1, name}; }
    std::vector<PeerRecord>& peers() { return session.core().host()->peers; }
    ~RunningHost() { session.mark_left(); }
};

// The count covers the ticks from base to target, both included, divided by three and rounded up:
// 95 - 0 + 1 = 96 rows make 32 chunks. A target below the base still gives one chunk. 196'604 is
// the last target that fits, with 196'605 rows in 65'535 chunks; one more row would need 65'536.
// For 0xFFFFFFFF even the row count no longer fits 32 bits.
TEST(ChunkPlan, CountsThreeRowsAChunkAndRefusesWhatSixteenBitsCannotCount) {
    const struct {
        std::uint32_t target, base;
        std::optional<std::uint16_t> chunks;
    } cases[] = {
        {95, 0, 32}, {100, 100, 1}, {50, 100, 1}, {196'604, 0, 65'535}, {196'605, 0, std::nullopt},
        {0xFFFFFFFF, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(transfer_chunks(c.target, c.base), c.chunks);
    }
}

// The host has rows up to tick 99, but the newest one with a hash is 95, so the transfer ends
// there: without a hash the joiner could not check its replay. The order of the three answers is
// part of what is checked.
TEST(LateJoinHost, AdmitsAtTheNewestHashedTickWithAcceptRosterAndCatchUpInOrder) {
    RunningHost host(100, {90, 95});
    RawPeer joiner;
    host.deliver(joiner, host.hello("newcomer"));
    const std::vector<Message> got = joiner.receive_all();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<HelloAcceptMessage>(got[0]));
    EXPECT_EQ(std::get<HelloAcceptMessage>(got[0]).slot, 1);
    EXPECT_EQ(got[1], Message(RosterMessage{0x0001}));  // the newcomer is present from its join tick
    EXPECT_EQ(got[2], Message(CatchUpMessage{0, 95, 0x1000 + 95, 95, {}}));
    ASSERT_EQ(host.peers().size(), 1u);
    const PeerRecord& peer = host.peers()[0];
    ASSERT_TRUE(peer.transfer);
    // Ticks 0 to 95 are 96 rows, at three rows a chunk.
    EXPECT_EQ(peer.transfer->chunks, 32);
    // The rows already carry each input up to tick 95, so both directions start as if those had
    // been exchanged: their_ack and sent_upto name the last tick covered, our_ack the next one
    // expected.
    EXPECT_EQ(peer.their_ack, 95u);
    EXPECT_EQ(peer.sent_upto, 95u);
    EXPECT_EQ(peer.our_ack, 96u);
    EXPECT_TRUE(peer.late_joined && peer.inputs_heard);
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::PeerCatchingUp{"newcomer", 1}}));

    // A repeated hello during the transfer only repeats the acceptance.
    host.events.clear();
    host.deliver(joiner, host.hello("newcomer"));
    const std::vector<Message> again = joiner.receive_all();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<HelloAcceptMessage>(again[0]));
    EXPECT_EQ(host.peers().size(), 1u);
    EXPECT_TRUE(host.events.empty());
}

// The two refusals are told apart by their code: 3 when no tick has a hash to check a replay
// against, 4 when the slots are full. Neither leaves a peer record behind.
TEST(LateJoinHost, RefusesWithoutAHashInRangeOrAFreeSlot) {
    {
        RunningHost host(100);  // nothing hashed
        RawPeer joiner;
        host.deliver(joiner, host.hello());
        EXPECT_EQ(joiner.receive_all(), (std::vector<Message>{RefuseMessage{3}}));
        EXPECT_TRUE(host.peers().empty());
    }
    {
        // Tick 99 is hashed here, so the lack of a slot is the one reason left to refuse.
        RunningHost host(100, {99});
        std::vector<RawPeer> others(15);
        // Slot 0 is the host's own, so fifteen peers in slots 1 to 15 fill all sixteen.
        for (std::uint8_t s = 1; s < 16; ++s) host.peers().push_back(PeerRecord::create(others[s - 1].address(), s, "p", 0));
        RawPeer joiner;
        host.deliver(joiner, host.hello());
        EXPECT_EQ(joiner.receive_all(), (std::vector<Message>{RefuseMessage{4}}));
        EXPECT_EQ(host.peers().size(), 15u);
    }
}

// "ada" is remembered for slot 3 and gets it back although slot 1 is free; "bob" matches no
// remembered name and gets slot 1.
TEST(LateJoinHost, AReturningNameGetsItsSlotBackAndItsStaleLeaveIsCancelled) {
    const struct {
        const char* name;
        std::uint8_t slot;
    } cases[] = {{"ada", 3}, {"bob", 1}, {"", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunningHost host(30, {29});
        SessionCore& core = host.session.core();
        core.slot_names[3] = "ada";
        core.slot_names[1] = "";
        // Two leaves are still being repeated. The one for slot 3 has to stop once that slot is
        // taken again, or it would go on announcing the returned player as gone; the one for slot
        // 4 concerns somebody else and must survive each case.
        core.repeats.push_back({LeaveMessage{3, 0}, 100000});
        core.repeats.push_back({LeaveMessage{4, 0}, 100000});
        RawPeer joiner;
        host.deliver(joiner, host.hello(c.name));
        ASSERT_EQ(host.peers().size(), 1u);
        EXPECT_EQ(host.peers()[0].slot, c.slot);
        std::vector<std::uint8_t> left;
        for (const RepeatedAnnouncement& r : core.repeats) left.push_back(std::get<LeaveMessage>(r.message).slot);
        EXPECT_EQ(left, c.slot == 3 ? std::vector<std::uint8_t>{4} : (std::vector<std::uint8_t>{3, 4}));
    }
}

// When each chunk was sent, and which the raw joiner acknowledged.
struct ChunkLedger {
    std::map<std::uint16_t, std::vector<std::uint64_t>> sends;  // index → times it arrived
    // Chunk 20 appearing here is what ends the staged loss of chunk 9.
    std::set<std::uint16_t> acked;
};

// Holding back chunk 9 until chunk 20 is acknowledged makes the host send past a gap: the first
// window covers chunks 0 to 15, so 20 can go out only if the window moves on while 9 is still
// open. Chunk 9 must then still be sent again.
TEST(ChunkWindow, AChunkLostUntilALaterOneWasAcknowledgedStillArrivesAndNoneGoesTwiceWithin33Ms) {
    RunningHost host(120, {119});  // 40 chunks
    RawPeer joiner;
    host.deliver(joiner, host.hello());
    joiner.receive_all();
    // A datagram other than the hello has to come from this address before chunks flow.
    host.deliver(joiner, PingMessage{1});  // it is really there
    ChunkLedger ledger;
    // 200 frames of 16 ms allow 3.2 seconds; the loop ends sooner once the host has dropped the
    // finished transfer.
    for (int frame = 0; frame < 200 && host.peers()[0].transfer; ++frame) {
        // The second pass runs at the same clock reading, so a chunk sent in the first one would
        // show up here as a repeat with a gap of 0 ms.
        for (int pass = 0; pass < 2; ++pass) host.session.exchange_inputs(host.clock.clock().monotonic());
        for (const ChunkMessage& chunk : only<ChunkMessage>(joiner.receive_all())) {
            EXPECT_EQ(chunk.count, 40);
            ledger.sends[chunk.index].push_back(host.clock.clock().monotonic());
            if (chunk.index == 9 && !ledger.acked.contains(20)) continue;  // lost
            ledger.acked.insert(chunk.index);
            // Acknowledging inside the loop frees room in the window before the next frame's
            // passes.
            host.deliver(joiner, ChunkAckMessage{chunk.index});
        }
        host.clock.advance(16);
    }
    EXPECT_FALSE(host.peers()[0].transfer) << "every chunk acknowledged ends the transfer";
    EXPECT_EQ(ledger.acked.size(), 40u);
    EXPECT_TRUE(ledger.acked.contains(9));
    for (const auto& [index, times] : ledger.sends) {
        // At 16 ms a frame two frames are 32 ms, one too few, so the soonest allowed repeat comes
        // three frames later, after 48 ms.
        for (std::size_t i = 1; i < times.size(); ++i) EXPECT_GE(times[i] - times[i - 1], 33u) << index;
    }
}

// A hello by itself brings the three small answers and no more, as it does not show that anyone at
// that address reads them. The bulk of the transfer waits for a further datagram from there.
TEST(ChunkWindow, NoChunkGoesToAnAddressThatNeverAnswered) {
    RunningHost host(120, {119});
    RawPeer forged;
    host.deliver(forged, host.hello());
    const std::vector<Message> answers = forged.receive_all();
    EXPECT_EQ(only<HelloAcceptMessage>(answers).size(), 1u);
    EXPECT_EQ(only<RosterMessage>(answers).size(), 1u);
    EXPECT_EQ(only<CatchUpMessage>(answers).size(), 1u);
    for (int frame = 0; frame < 60; ++frame) {
        host.session.exchange_inputs(host.clock.clock().monotonic());
        host.clock.advance(16);
    }
    EXPECT_TRUE(only<ChunkMessage>(forged.receive_all()).empty());
    host.deliver(forged, KeepAliveMessage{0});
    host.session.exchange_inputs(host.clock.clock().monotonic());
    // One exchange after the address has answered fills the whole window: 16 of the 40 chunks.
    EXPECT_EQ(only<ChunkMessage>(forged.receive_all()).size(), 16u);
}

// In "agree below a difference" tick 140 differs and 130 matches, so 130 is taken. In "agree
// nowhere" the ticks held by both are 130 and 120, and the newer is used although its hashes
// differ; 125 is known to one side and does not count. Without a common tick above the base the
// request gets no answer.
TEST(ResyncGrant, TargetsTheNewestAgreeingTickAboveTheBaseElseTheNewestCommonOne) {
    // Base 100, 50 rows, consumed 140: the search starts at 140 and never tries 100.
    const struct {
        const char* name;
        std::map<std::uint32_t, std::uint64_t> own, theirs;
        std::optional<std::uint32_t> target;
    } cases[] = {
        {"agree at the top", {{140, 1}, {130, 2}}, {{140, 1}, {130, 2}}, 140},
        {"agree below a difference", {{140, 1}, {130, 2}, {120, 3}}, {{140, 9}, {130, 2}, {120, 3}}, 130},
        {"agree nowhere", {{130, 1}, {120, 2}}, {{130, 8}, {120, 9}, {125, 4}}, 130},
        {"only the base in common", {{100, 1}}, {{100, 1}}, std::nullopt},
        {"nothing in common", {{130, 1}}, {{120, 1}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunningHost host(0);
        SessionCore& core = host.session.core();
        core.run_log_base = 100;
        core.run_log.assign(50, TickRow{});
        core.consumed_tick = 140;
        core.complete_tick = 145;  // ticks 141 … 145 went out to the peers already
        core.state_hashes = c.own;
        // Slot 2 is in play with inputs stored for ticks 145 and 146, one on each side of
        // complete_tick, so the checks below can tell what was sent from what was merely received.
        core.present[2] = true;
        core.first_tick[2] = 10;
        core.inputs[2][145].word_a = 5;
        core.inputs[2][146].word_a = 6;
        RawPeer peer;
        host.peers().push_back(PeerRecord::create(peer.address(), 2, "p", 0));
        host.peers()[0].hashes = c.theirs;
        // The 7 appears in none of the hash tables, and the target is found all the same: it comes
        // from the hashes both sides hold, not from the tick in the request.
        host.deliver(peer, ResyncMessage{7});
        const std::vector<Message> got = peer.receive_all();
        const PeerRecord& record = host.peers()[0];
        if (!c.target) {
            EXPECT_TRUE(got.empty());
            EXPECT_FALSE(record.resyncing);
            continue;
        }
        // Unlike a late join, a resync brings no roster: the acceptance and the catch-up are all
        // that is sent.
        ASSERT_EQ(got.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<HelloAcceptMessage>(got[0]));
        // The hash is the host's own, also where the two differ: for "agree nowhere" it is 1, not
        // the peer's 8, since the replay has to end in the host's state.
        EXPECT_EQ(got[1], Message(CatchUpMessage{100, *c.target, c.own.at(*c.target), 145, {}}));
        EXPECT_TRUE(record.resyncing);
        EXPECT_EQ(record.our_ack, *c.target + 1);
        // The slot counts through what was sent, and is neutral after it until its join tick.
        EXPECT_FALSE(core.present[2]);
        // last_tick is the first tick that no longer counts. Tick 145 still gives the stored 5, as
        // the other peers have it already, while 146 gives a neutral record although a 6 is stored
        // there.
        EXPECT_EQ(core.last_tick[2], 146u);
        EXPECT_EQ(host.session.outgoing_input(2, 145)->word_a, 5);
        EXPECT_EQ(host.session.outgoing_input(2, 146), InputRecord{});
        // A second request while resyncing changes nothing.
        host.deliver(peer, ResyncMessage{7});
        EXPECT_TRUE(peer.receive_all().empty());
    }
}

// The join tick is complete_tick + 90 at the first accepted request, here 40 + 90 = 130. It has to
// stay fixed from then on, because the other peers have been told and must let the slot in at the
// same tick.
TEST(JoinReady, SeedsOnceNinetyTicksAheadAndRepeatsTheSameTick) {
    RunningHost host(30, {29});
    RawPeer joiner, other;
    host.peers().push_back(PeerRecord::create(other.address(), 1, "o", 0));
    host.deliver(joiner, host.hello());
    host.deliver(joiner, JoinReadyMessage{});  // still transferring: dropped
    other.receive_all();
    EXPECT_TRUE(only<JoinTickMessage>(joiner.receive_all()).empty());
    // Ends the transfer by hand instead of acknowledging its ten chunks; the newcomer is the
    // second record, behind slot 1.
    host.peers()[1].transfer.reset();
    host.session.core().complete_tick = 40;
    host.deliver(joiner, JoinReadyMessage{});
    // The first request brings the joiner two copies and the other peer one; the repeated request
    // below brings the joiner a single one.
    EXPECT_EQ(only<JoinTickMessage>(joiner.receive_all()), (std::vector<JoinTickMessage>{{2, 130}, {2, 130}}));
    EXPECT_EQ(only<JoinTickMessage>(other.receive_all()), (std::vector<JoinTickMessage>{{2, 130}}));
    EXPECT_EQ(host.session.core().late_joins, (std::vector<CatchUpEntry>{{2, 130}}));
    EXPECT_TRUE(host.session.core().present[2]);
    // Computed anew from 90 the tick would be 180, so the 130 expected next shows that the stored
    // one is repeated.
    host.session.core().complete_tick = 90;
    host.deliver(joiner, JoinReadyMessage{});
    EXPECT_EQ(only<JoinTickMessage>(joiner.receive_all()), (std::vector<JoinTickMessage>{{2, 130}}));
    EXPECT_EQ(only_events<SessionEvent::SlotJoins>(host.events), (std::vector<SessionEvent::SlotJoins>{{130, 2}}));
}

// The mirror of RunningHost: a real joiner session whose host is a raw peer. The constructor
// delivers the acceptance, so each test begins admitted in slot 4. The clock and the host come
// before the session, which is made from both.
struct CatchingJoiner {
    SteppingClock clock;
    RawPeer host;
    UdpSession session = test::make_loopback_session(Role::Joiner, clock, host.address());
    SocketAddress to = session.core().endpoint.local_addr();
    SessionEvents events;
    CatchingJoiner() { deliver(HelloAcceptMessage{8, 1, "boss", 4, 3, 15, 77, MatchSettings::defaults()}); }
    void deliver(const Message& message) {
        host.send(to, message);
        session.read_clock();
        session.receive_step(events);
    }
    ~CatchingJoiner() { session.mark_left(); }
};

// Makes records that differ from a neutral one in word_a alone, one for each word and in the same
// order.
std::vector<InputRecord> records_of(std::initializer_list<std::uint16_t> words) {
    std::vector<InputRecord> out;
    for (const std::uint16_t w : words) {
        InputRecord r;
        r.word_a = w;
        out.push_back(r);
    }
    return out;
}

// A transfer is recognised by its base tick, here 10, so a chunk marked 11 is dropped without an
// acknowledgement. The three rows, ticks 10 to 12, would fit one chunk by the host's plan but come
// as two and one: the joiner goes by the counts the chunks carry.
TEST(JoinerChunks, TakesOnlyThisTransfersChunksAndRebuildsRowsWithNeutralFill) {
    CatchingJoiner j;
    j.deliver(CatchUpMessage{10, 12, 0xABC, 12, {{3, 5}}});
    EXPECT_TRUE(j.session.core().catching_up);
    EXPECT_EQ(j.session.core().late_joins, (std::vector<CatchUpEntry>{{3, 5}}));
    j.host.receive_all();

    // 32 records are two ticks of 16 slots, laid out tick by tick: index 17 is the second tick's
    // slot 1 and must come out as rows[1][1].
    std::vector<InputRecord> first(32);
    first[17].word_a = 9;
    std::vector<InputRecord> last = records_of({1, 2, 3});
    // Fills slots 3 to 15 of the last tick with neutral records.
    last.resize(SLOT_COUNT);
    const struct {
        const char* name;
        ChunkMessage chunk;
        bool acked;
    } steps[] = {
        {"another transfer's id", ChunkMessage{11, 2, 0, 2, first}, false},
        {"an index beyond the count", ChunkMessage{10, 2, 2, 2, first}, false},
        {"chunk 0", ChunkMessage{10, 2, 0, 2, first}, true},
        {"chunk 0 again", ChunkMessage{10, 2, 0, 2, first}, true},
        {"the last chunk, one tick", ChunkMessage{10, 1, 1, 2, last}, true},
        {"a copy after completion", ChunkMessage{10, 1, 1, 2, last}, false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        j.deliver(s.chunk);
        const auto acks = only<ChunkAckMessage>(j.host.receive_all());
        // A repeated chunk is acknowledged again, since the first acknowledgement may have been
        // lost and the host would keep sending. Once the last chunk has completed the transfer, a
        // further copy gets no answer.
        EXPECT_EQ(acks, s.acked ? std::vector<ChunkAckMessage>{{s.chunk.index}} : std::vector<ChunkAckMessage>{});
    }
    const auto ready = only_events<SessionEvent::CatchUpReady>(j.events);
    ASSERT_EQ(ready.size(), 1u);
    ASSERT_EQ(ready[0].rows.size(), 3u);
    EXPECT_EQ(ready[0].rows[1][1].word_a, 9);
    EXPECT_EQ(ready[0].rows[2][2].word_a, 3);
    EXPECT_EQ(ready[0].local_slot, 4);
    EXPECT_EQ(ready[0].base_tick, 10u);
    EXPECT_EQ(ready[0].target_tick, 12u);
    EXPECT_EQ(ready[0].hash, 0xABCu);
    const SessionCore& core = j.session.core();
    EXPECT_TRUE(core.started && core.late_joined);
    EXPECT_EQ(core.start_tick, 10u);
    // The same starting point as on the host's side: ticks up to the target 12 count as exchanged
    // and 13 is the next one expected.
    EXPECT_EQ(core.joiner()->host_peer->their_ack, 12u);
    EXPECT_EQ(core.joiner()->host_peer->our_ack, 13u);

    // The join-ready requests go out until the own join tick; another slot's does not stop them.
    j.session.join_ready_step();  // not in the poll that completed it: the game replays first
    // Each step comes 400 ms after the last, long enough for one request to be due every time.
    for (int n = 0; n < 3; ++n) {
        j.clock.advance(400);
        j.session.read_clock();
        j.session.join_ready_step();
    }
    EXPECT_EQ(only<JoinReadyMessage>(j.host.receive_all()).size(), 3u);
    j.deliver(JoinTickMessage{5, 200});
    EXPECT_TRUE(core.present[5]);
    EXPECT_TRUE(core.join_ready_ms);
    j.deliver(JoinTickMessage{4, 200});
    EXPECT_FALSE(core.join_ready_ms);
    // One below the join tick, so the first own input the host still needs is the one for tick
    // 200.
    EXPECT_EQ(core.joiner()->host_peer->their_ack, 199u);
    EXPECT_EQ(core.first_tick[4], 200u);
}

// The mismatch keeps its values but changes their order: own hash 1, other hash 2, tick 30, slot 5
// become tick, own, other, slot. The hand-over gathers its parts from two places: rows, ticks and
// hash from the event, the other slots' join ticks from the core's late_joins.
TEST(CatchUpTranslation, TheCatchUpBecomesTheHandOverAndAMismatchNamesItsPeer) {
    CatchingJoiner j;
    j.session.core().late_joins = {{3, 50}};
    const std::vector<TickRow> rows{row_of(10), row_of(11), row_of(12)};
    SessionEvents events{SessionEvent::HashMismatch{1, 2, 30, 5},
                         SessionEvent::CatchUpReady{AcceptedSettings{77, MatchSettings::defaults()}, rows, 4, 10, 12, 0xABC}};
    j.session.translate(events);
    EXPECT_EQ(j.session.take_events(),
              (std::vector<MpEvent>{StateDesync{30, 1, 2, 5},
                                    LateJoinHandover{4, 12, match_start_from_settings(MatchSettings::defaults(), 77), rows,
                                                     {{3, 50}}, 10, 0xABC}}));
}

// A joiner whose own hashes and the host's reported ones are set by hand.
struct ComparingJoiner : CatchingJoiner {
    // The base constructor has run by now, so whatever the admission sent or reported is cleared
    // away and the tests see their own traffic alone.
    ComparingJoiner() {
        session.core().started = true;
        host.receive_all();
        events.clear();
    }
    // Sets both sides of a comparison directly, without a datagram from the host.
    void hashes(std::uint32_t tick, std::uint64_t own, std::uint64_t host_hash) {
        session.core().state_hashes[tick] = own;
        session.core().joiner()->host_peer->hashes[tick] = host_hash;
    }
    // resync_step runs before compare_hashes, so it acts on a mismatch at the call after the one
    // that found it.
    void step(std::uint64_t ms) {
        clock.advance(ms);
        session.read_clock();
        session.resync_step(events);
        session.compare_hashes(events);
    }
};

// Tick 15 agrees and 30 does not, so 30 is the tick reported and requested. The host stays silent
// throughout, which leaves the request to run into its deadline 8000 ms after the mismatch.
TEST(ResyncRequest, GoesOutEvery33MsUntilTheDeadlineThenTheDesyncStays) {
    ComparingJoiner j;
    j.hashes(15, 1, 1);
    j.hashes(30, 2, 3);
    j.step(0);
    EXPECT_EQ(j.events, (SessionEvents{SessionEvent::HashMismatch{2, 3, 30, 0}}));
    EXPECT_TRUE(j.session.core().catch_up_requested);
    // The joiner's own slot 4 has no first tick until the host names a new one.
    EXPECT_EQ(j.session.core().first_tick[4], 0xFFFFFFFFu);
    j.events.clear();
    std::vector<std::uint64_t> sent_at;
    for (std::uint64_t ms = 11; ms <= 8100; ms += 11) {
        j.step(11);
        for (const ResyncMessage& r : only<ResyncMessage>(j.host.receive_all())) {
            EXPECT_EQ(r.tick, 30u);
            sent_at.push_back(ms);
        }
    }
    ASSERT_GT(sent_at.size(), 200u);
    // In steps of 11 ms a 33 ms rhythm falls on every third step; the bound of 45 allows one step
    // more, 44 ms. Over eight seconds that still makes well over 200 requests.
    for (std::size_t i = 1; i < sent_at.size(); ++i) EXPECT_LT(sent_at[i] - sent_at[i - 1], 45u);
    EXPECT_LE(sent_at.back(), 8000u);
    EXPECT_EQ(j.events, (SessionEvents{SessionEvent::DesyncUnrepaired{30}}));
    EXPECT_FALSE(j.session.core().catch_up_requested);
}

// The same course through the public poll and take_events. The mismatch reaches the game at once,
// the request follows at a later poll, and DesyncDetected comes when the deadline has passed.
TEST(ResyncRequest, ThePollComparesRequestsAndNamesThePeerToTheGame) {
    ComparingJoiner j;
    j.hashes(30, 2, 3);
    j.session.poll();
    EXPECT_EQ(j.session.take_events(), (std::vector<MpEvent>{StateDesync{30, 2, 3, 0}}));
    j.clock.advance(40);
    j.session.poll();
    EXPECT_EQ(only<ResyncMessage>(j.host.receive_all()), (std::vector<ResyncMessage>{{30}}));
    j.clock.advance(8000);
    j.session.poll();
    const std::vector<MpEvent> late = j.session.take_events();
    // Looked for among the events instead of compared as a whole, because eight seconds without a
    // word from the host may bring others.
    EXPECT_NE(std::find(late.begin(), late.end(), MpEvent(DesyncDetected{30})), late.end());
}

// The first mismatch uses up the repair. The second follows 20 seconds later and is reported as
// unrepaired in the same step, ahead of the mismatch itself, with no request sent then or
// afterwards.
TEST(ResyncRequest, ASecondMismatchWithinAMinuteIsNotRepairedAgain) {
    ComparingJoiner j;
    j.hashes(1000, 1, 2);
    j.step(0);
    j.deliver(CatchUpMessage{0, 990, 5, 1000, {}});  // the host answered
    j.session.core().catching_up = false;  // and the catch-up ran its course
    j.events.clear();
    j.hashes(1200, 3, 4);
    j.step(20000);
    EXPECT_EQ(j.events, (SessionEvents{SessionEvent::DesyncUnrepaired{1200}, SessionEvent::HashMismatch{3, 4, 1200, 0}}));
    EXPECT_FALSE(j.session.core().catch_up_requested);
    j.host.receive_all();
    j.step(100);
    EXPECT_TRUE(only<ResyncMessage>(j.host.receive_all()).empty());
}

// One resync can be pending at a time. Slot 2 parts at tick 30 and the host waits for it until
// 8000 ms; when slot 3 parts at tick 15 meanwhile, that desync is reported as unrepaired at once
// and the wait for slot 2 goes on.
TEST(HashCompare, TheHostWaitsForOneSlotAndGivesUpOnASecond) {
    RunningHost host(0);
    RawPeer a, b;
    host.peers().push_back(PeerRecord::create(a.address(), 2, "a", 0));
    host.peers().push_back(PeerRecord::create(b.address(), 3, "b", 0));
    SessionCore& core = host.session.core();
    core.state_hashes = {{15, 1}, {30, 2}};
    host.peers()[0].hashes = {{15, 1}, {30, 9}};
    host.session.compare_hashes(host.events);
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::HashMismatch{2, 9, 30, 2}}));
    EXPECT_EQ(core.pending_resync, (PendingResync{30, 2, 8000}));
    host.events.clear();
    host.session.compare_hashes(host.events);
    EXPECT_TRUE(host.events.empty()) << "each pair is compared once";

    host.peers()[1].hashes = {{15, 7}};
    host.clock.advance(3000);
    host.session.read_clock();
    host.session.compare_hashes(host.events);
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::DesyncUnrepaired{15}, SessionEvent::HashMismatch{1, 7, 15, 3}}));
    host.events.clear();
    // 3000 + 5000 reaches the deadline of 8000 exactly, and that already ends the wait.
    host.clock.advance(5000);
    host.session.read_clock();
    host.session.compare_hashes(host.events);
    EXPECT_EQ(host.events, (SessionEvents{SessionEvent::DesyncUnrepaired{30}}));
    EXPECT_FALSE(core.pending_resync);
}

TEST(HashCompare, APeerWhoseReplayFailedLeavesTheDesyncReportedAnyOtherDropEndsTheWait) {
    for (const DropReason reason : {DropReason::JoinVerifyFailed, DropReason::Timeout, DropReason::Graceful}) {
        SCOPED_TRACE(static_cast<int>(reason));
        RunningHost host(0);
        host.session.core().pending_resync = PendingResync{600, 2, 8000};
        host.session.drop_slot(2, "p", reason, host.events);
        EXPECT_FALSE(host.session.core().pending_resync);
        // The wait ends for all three reasons; the difference is the event. After a failed replay
        // the desync at tick 600 is still a fact to report, while a timeout or a graceful leave
        // ends the wait without one.
        EXPECT_EQ(only_events<SessionEvent::DesyncUnrepaired>(host.events).size(),
                  reason == DropReason::JoinVerifyFailed ? 1u : 0u);
    }
}

// History reaches 512 ticks back from the consumed tick: 600 - 512 = 88, and 88 to 600 inclusive
// are 513 entries. A peer's received ticks have a floor of their own, counted from its our_ack:
// 590 - 512 = 78.
TEST(HistoryPruning, AtTick600NothingBelowTick88Remains) {
    RunningHost host(0);
    RawPeer a;
    host.peers().push_back(PeerRecord::create(a.address(), 1, "a", 0));
    SessionCore& core = host.session.core();
    PeerRecord& peer = host.peers()[0];
    for (std::uint32_t t = 0; t <= 600; ++t) {
        for (SlotInputs& table : core.inputs) table[t] = InputRecord{};
        core.state_hashes[t] = t;
        core.compared.insert(compared_key(1, t));
        peer.hashes[t] = t;
        peer.received_ticks.insert(t);
    }
    peer.our_ack = 590;
    core.consumed_tick = 600;
    host.session.prune_history();
    for (const SlotInputs& table : core.inputs) {
        EXPECT_EQ(table.size(), 513u);
        for (const auto& entry : table) EXPECT_GE(entry.first, 88u);
    }
    EXPECT_EQ(core.state_hashes.begin()->first, 88u);
    EXPECT_EQ(core.compared.size(), 513u);
    EXPECT_FALSE(core.compared.contains(compared_key(1, 87)));
    EXPECT_EQ(peer.hashes.begin()->first, 88u);
    EXPECT_EQ(*peer.received_ticks.begin(), 78u);  // below its acknowledgement − 512

    // The floor moves one tick at a time from here: each step takes the tick
    // it passed, and a peer's stale resend below the floor is not kept.
    InputRecord marked;
    marked.word_a = 7;
    // Two records for slot 1, ticks 10 and 11, both far below the floor of 88.
    host.deliver(a, InputsMessage{10, 1u << 1, {marked, marked}, 0xFFFFFFFF, 0});
    for (std::uint32_t c = 601; c <= 603; ++c) {
        core.consumed_tick = c;
        host.session.prune_history();
        for (const SlotInputs& table : core.inputs) {
            // Nothing newer than tick 600 is added, so each step shrinks the tables by one: at 601
            // the floor is 89 and 512 entries remain. c - 513 is the tick just passed, 88 at that
            // step.
            EXPECT_EQ(table.size(), 600u - (c - 512) + 1) << c;
            EXPECT_FALSE(table.contains(c - 513)) << c;
            EXPECT_FALSE(table.contains(10)) << c;
        }
        EXPECT_EQ(core.compared.size(), 600u - (c - 512) + 1) << c;
        EXPECT_FALSE(core.compared.contains(compared_key(1, c - 513))) << c;
    }
}

// --- Whole matches on the rig --------------------------------------------

constexpr std::uint8_t KIND_RESYNC = 21;

// Gives the join tick as machine i itself heard it, from its first SlotJoins event for the slot,
// or nullopt if it heard none.
std::optional<std::uint32_t> own_join_tick(const LockstepRig& rig, std::size_t i, std::uint8_t slot) {
    for (const auto& j : only_events<SessionEvent::SlotJoins>(rig.events(i))) {
        if (j.slot == slot) return j.tick;
    }
    return std::nullopt;
}

TEST(LateJoinMatch, AFourthMachineJoinsAtTick1200ThroughLostChunksAndPlaysInLockstep) {
    RigOptions options;
    options.seed = 197;
    options.ticks = 2400;
    LockstepRig rig(options);
    ASSERT_TRUE(rig.admit_and_start()) << rig.ledgers();
    ASSERT_TRUE(rig.play_until([&] { return rig.sim(0).next_tick() >= 1200; }, 4000));

    // The host is machine 0 and has no relay of its own, so the link of machine n is relay n - 1.
    const std::size_t late = rig.add_joiner(LinkImpairment{});
    // A fifth of the chunks is lost, and chunk 9 on every send until chunk 20 was acknowledged.
    bool twenty_acked = false;
    // The filters below hold references to these locals, which therefore have to stay in place
    // while the rig plays.
    std::mt19937 draw(197);
    std::uint64_t chunks_lost = 0;
    rig.relay(late - 1).drop_if([&](const LinkDatagram& d) {
        const std::optional<Message> m = decode_message(d.bytes);
        if (!m) return false;
        if (const auto* ack = std::get_if<ChunkAckMessage>(&*m)) twenty_acked = twenty_acked || ack->index == 20;
        const auto* chunk = std::get_if<ChunkMessage>(&*m);
        // A number is drawn only for a chunk not already lost by the rule for chunk 9, so other
        // traffic does not shift the seeded sequence of losses.
        const bool lost = chunk != nullptr && ((chunk->index == 9 && !twenty_acked) || draw() % 5 == 0);
        chunks_lost += lost ? 1 : 0;
        return lost;
    });
    // Its first two input datagrams that reach its join tick are lost too.
    int join_inputs_lost = 0;
    // A second drop_if works beside the first and does not replace it; the losses of both are
    // counted below.
    rig.relay(late - 1).drop_if([&](const LinkDatagram& d) {
        if (d.direction != test::LinkDirection::ToHost || join_inputs_lost == 2) return false;
        const std::optional<Message> m = decode_message(d.bytes);
        const auto* inputs = m ? std::get_if<InputsMessage>(&*m) : nullptr;
        const auto& peers = rig.host().core().host()->peers;
        const auto record = std::find_if(peers.begin(), peers.end(), [](const PeerRecord& p) { return p.slot == 4; });
        if (inputs == nullptr || inputs->records.empty() || record == peers.end() || !record->join_tick) return false;
        // The sum is the tick after the datagram's last record. With a join tick of 1300, five
        // records from 1295 end at 1299 and pass, while six reach 1300 and are dropped.
        if (inputs->first_tick + inputs->records.size() <= *record->join_tick) return false;
        join_inputs_lost += 1;
        return true;
    });

    // The host's current tick just before the frame that seeded the join.
    std::uint32_t before = 0;
    ASSERT_TRUE(rig.play_until(
        [&] {
            const auto& peers = rig.host().core().host()->peers;
            const bool seeded = std::any_of(peers.begin(), peers.end(), [](const PeerRecord& p) {
                return p.slot == 4 && p.join_tick;
            });
            // Stops being updated in the frame that seeds the join, so it keeps the value from the
            // frame before.
            if (!seeded) before = rig.host().core().current_tick();
            return seeded;
        },
        2000))
        << rig.ledgers();
    // A log of some 1200 rows makes about 400 chunks, and a fifth of them is far more than 20, so
    // this confirms that the transfer really ran over a lossy link.
    EXPECT_GT(chunks_lost, 20u);
    const auto ready = only_events<SessionEvent::CatchUpReady>(rig.events(late));
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].local_slot, 4);
    EXPECT_GE(ready[0].target_tick, 1200u);
    const auto& log = rig.host().core().run_log;
    // Must hold before the comparison below, which reads as many rows from the log as were
    // received. The log may be longer, as the host has played on meanwhile.
    ASSERT_LE(ready[0].rows.size(), log.size());
    EXPECT_TRUE(std::equal(ready[0].rows.begin(), ready[0].rows.end(), log.begin())) << "rows differ from the host's log";
    EXPECT_EQ(rig.replays(late), std::vector<bool>{true});
    ASSERT_TRUE(rig.play(3000)) << rig.ledgers();
    const std::optional<std::uint32_t> join = own_join_tick(rig, late, 4);
    ASSERT_TRUE(join);
    // The seeding lead of 90 ticks, seen here from the joiner's own event.
    EXPECT_EQ(*join, before + 90);
    // Its acknowledgement ran from the tick after the transfer, so the lost
    // inputs were sent again at once and nobody waited long for them.
    EXPECT_EQ(join_inputs_lost, 2);
    for (std::size_t i = 0; i < rig.sessions(); ++i) EXPECT_LT(rig.sim(i).longest_stall_frames(), 20u) << i;
    // Leaves at least 600 ticks played together after the join, so the equal hashes cover real
    // play and not just the replay.
    ASSERT_GE(options.ticks - 1, *join + 600);
    for (std::size_t i = 1; i < rig.sessions(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rig.sim(i).hashes(), rig.sim(0).hashes());
        EXPECT_TRUE(only_events<SessionEvent::HashMismatch>(rig.events(i)).empty());
    }
}

// The perturbed machine and the host each find the mismatch and name the other's slot. Machine 2
// then asks for the log, replays it from the host and takes its slot again at a new join tick,
// while machine 1 plays on undisturbed.
TEST(ResyncMatch, APerturbedJoinerIsBroughtBackByTheHostsLog) {
    RigOptions options;
    options.joiners = 2;
    options.seed = 125;
    options.ticks = 1500;
    LockstepRig rig(options);
    rig.sim(2).perturb_at(600);
    ASSERT_TRUE(rig.admit_and_start()) << rig.ledgers();
    ASSERT_TRUE(rig.play(6000)) << rig.ledgers();

    const auto mismatches = only_events<SessionEvent::HashMismatch>(rig.events(2));
    ASSERT_FALSE(mismatches.empty());
    EXPECT_EQ(mismatches[0].tick, 600u);
    EXPECT_EQ(mismatches[0].slot, 0);
    const auto host_saw = only_events<SessionEvent::HashMismatch>(rig.events(0));
    ASSERT_FALSE(host_saw.empty());
    EXPECT_EQ(host_saw[0].slot, 2);
    const auto ready = only_events<SessionEvent::CatchUpReady>(rig.events(2));
    ASSERT_EQ(ready.size(), 1u);
    // Hashes are 15 ticks apart, so the last one before the disturbed tick 600 is 585.
    EXPECT_EQ(ready[0].target_tick, 585u) << "the newest tick both reported equal";
    EXPECT_EQ(rig.replays(2), std::vector<bool>{true});
    // Relay 1 is machine 2's link, and its ledger shows that the repair was asked for over the
    // network.
    EXPECT_GT(std::count_if(rig.relay(1).ledger().begin(), rig.relay(1).ledger().end(),
                            [](const test::LedgerLine& l) { return l.kind == KIND_RESYNC; }),
              0);
    for (std::size_t i = 0; i < rig.sessions(); ++i) {
        EXPECT_TRUE(only_events<SessionEvent::DesyncUnrepaired>(rig.events(i)).empty()) << i;
    }
    const std::optional<std::uint32_t> join = own_join_tick(rig, 2, 2);
    ASSERT_TRUE(join);
    EXPECT_GT(*join, 600u);
    // The replay rewrote the parted ticks: every machine holds the same hashes.
    EXPECT_EQ(rig.sim(2).hashes(), rig.sim(0).hashes());
    EXPECT_EQ(rig.sim(1).hashes(), rig.sim(0).hashes());
}

}  // namespace catch_up_test
}  // namespace gw::net
