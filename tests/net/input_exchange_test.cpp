// The sending half of a session and the game's queries, case by case on
// loopback: raw peers stand for the other machines and read back what the
// session sends them.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "net/udp_session.hpp"
#include "support/net/lockstep_rig.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::net {
namespace input_exchange_test {

using test::RawPeer;
using test::Role;
using test::SteppingClock;

// Checks what a session sends and answers by writing peers, inputs, schedules and acknowledgements
// straight into its SessionCore, calling one step of the session, and comparing the state left
// behind with the datagrams a raw peer reads. Time comes from a stepped clock or as a millisecond
// argument, so deadlines can be checked to the millisecond. Within a test the calls build on each
// other: the stamps and counters left by one decide what the next sends, so their order and times
// can't be changed freely. The last test instead plays whole sessions against each other through a
// rig.
constexpr std::uint32_t NONE = 0xFFFFFFFF;

// Sets the parts that are held (analog 0 and 1, button 2, word_a) as well as the momentary ones
// (analog 2 and 3, button 0, the flag, the choice, byte_a). Merging and holding treat the two
// groups differently, so a record with only one of them would hide a mix-up.
InputRecord moving(float x, std::uint8_t byte_a = 0) {
    InputRecord r;
    r.analog = {x, 0.5f, 1.0f, -1.0f};
    r.byte_a = byte_a;
    r.buttons[0] = true;
    r.buttons[2] = true;
    r.flags[1] = true;
    r.choice = 4;
    r.word_a = 7;
    return r;
}

using test::only;

// A hosting session whose state the tests edit through core. The member order matters: the session
// is built from the clock, and core refers into the session, so each has to be declared after what
// it uses.
struct Host {
    SteppingClock clock;
    UdpSession session = test::make_loopback_session(Role::Host, clock);
    SessionCore& core = session.core();

    // Puts a connected peer in place without a handshake. Marking the slot present matters as much
    // as the record, because a tick is complete only when every present slot has its input. Finish
    // with the returned reference before adding another peer, as push_back may move the records.
    PeerRecord& add_peer(const RawPeer& raw, std::uint8_t slot) {
        core.host()->peers.push_back(PeerRecord::create(raw.address(), slot, "peer", core.now_ms));
        core.present[slot] = true;
        return core.host()->peers.back();
    }
    // For steps that take no time argument, such as tick_inputs and start_match: setting the clock
    // is not enough, the session has to read it too.
    void at(std::uint64_t ms) {
        clock.set(ms);
        session.read_clock();
    }
    // The body runs before the members are destroyed, so the session is still whole here. A test
    // that has already left calls mark_left a second time through this.
    ~Host() { session.mark_left(); }
};

TEST(Acknowledgement, RunsFromOurAckItselfAndNeverPastATickNotHeld) {
    struct Case {
        const char* name;
        // The search starts at this tick. If it is held, the acknowledgement moves to the end of
        // the unbroken run from there; if not, the tick before it is acknowledged and our_ack
        // stays where it was.
        std::uint32_t our_ack;
        std::set<std::uint32_t> received;
        std::uint32_t ack;
        std::uint32_t mask;
        std::uint32_t our_ack_after;
    };
    // Bit n of the mask stands for tick ack + 1 + n. In the first case the run ends at 12, so tick
    // 15 is bit 2. With nothing acknowledged, NONE + 1 wraps to 0, so ticks 3 and 4 are bits 3 and
    // 4. In the seeded join 55 is 49 + 1 + 5, bit 5.
    const Case cases[] = {
        {"a gap after the run", 10, {10, 11, 12, 15}, 12, 0b100, 12},
        {"nothing received", 0, {}, NONE, 0, 0},
        {"the first ticks lost", 0, {3, 4}, NONE, 0b11000, 0},
        {"a whole run from zero", 0, {0, 1, 2}, 2, 0, 2},
        {"ticks below our_ack do not count", 20, {5, 6, 21, 22}, 19, 0b110, 20},
        {"a seeded join, inputs from five ticks on", 50, {55, 56}, 49, 0b1100000, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        RawPeer raw;
        PeerRecord& peer = host.add_peer(raw, 1);
        peer.our_ack = c.our_ack;
        peer.received_ticks = c.received;
        peer.ack_owed = true;
        peer.last_ping_ms = 0;
        host.session.exchange_inputs(1000);  // not started: the acknowledgement goes bare
        const auto acks = only<InputsMessage>(raw.receive_all());
        ASSERT_EQ(acks.size(), 1u);
        EXPECT_EQ(acks[0].ack_tick, c.ack);
        EXPECT_EQ(acks[0].ack_bits, c.mask);
        EXPECT_TRUE(acks[0].records.empty());
        // The end of the run is written back, so the next acknowledgement searches on from there,
        // and the debt is cleared by sending.
        EXPECT_EQ(host.core.host()->peers[0].our_ack, c.our_ack_after);
        EXPECT_FALSE(host.core.host()->peers[0].ack_owed);
    }
}

TEST(BuildInputs, TakesTicksUntilASlotIsMissingAndLeavesNeutralSlotsOut) {
    Host host;
    RawPeer one, two, three;
    host.add_peer(one, 1);
    host.add_peer(two, 2);
    host.add_peer(three, 3);
    const std::uint32_t f = 200;
    for (std::uint32_t t = f; t < f + 20; ++t) {
        host.core.inputs[0][t] = moving(static_cast<float>(t));
        host.core.inputs[1][t] = moving(1.0f);
        host.core.inputs[2][t] = InputRecord::neutral();
        // Slot 3 stops after F + 9, which is what ends the first window although the other slots
        // run on to F + 19.
        if (t < f + 10) host.core.inputs[3][t] = InputRecord::neutral();
    }
    // One record that differs in a single bit is enough to bring the slot into the mask for the
    // whole window.
    host.core.inputs[3][f + 4].analog[1] = -0.0f;  // not neutral on the wire

    const PeerRecord& to_one = host.core.host()->peers[0];
    auto built = host.session.build_inputs_message(to_one, f, f + 19);
    ASSERT_TRUE(built);
    EXPECT_EQ(built->last_tick, f + 9);
    // Slot 0 always, slot 1 is the recipient's, slot 2 is neutral over the
    // window, slot 3 carries the -0.0 and is missing at F + 10.
    EXPECT_EQ(built->message.slot_mask, 0b1001);
    // Ten ticks of two slots, ordered by tick and then by slot. Slot 3 at F + 4 is therefore
    // record 4 * 2 + 1 = 9.
    EXPECT_EQ(built->message.records.size(), 20u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(built->message.records[9].analog[1]), 0x80000000u);

    EXPECT_FALSE(host.session.build_inputs_message(to_one, f + 10, f + 30));  // slot 3 missing at once
    EXPECT_FALSE(host.session.build_inputs_message(to_one, f + 5, f + 4));    // an empty window
    // Slot 3 asks for slot 0 only from F + 10, where slots 1 and 2 are known.
    const auto to_three = host.session.build_inputs_message(host.core.host()->peers[2], f + 10, f + 12);
    // The recipient's own slot is not waited for: slot 3 has nothing from F + 10 on, yet the
    // window reaches its end. The same start fails for slot 1, which does need slot 3.
    ASSERT_TRUE(to_three);
    EXPECT_EQ(to_three->message.slot_mask, 0b0011);
    EXPECT_EQ(to_three->last_tick, f + 12);

    // A window holds at most 64 ticks, and the datagram at most 1400 bytes.
    for (std::uint32_t t = 1000; t < 1100; ++t) {
        for (std::uint8_t s = 0; s < 4; ++s) host.core.inputs[s][t] = InputRecord::neutral();
    }
    // Neutral records pack to a byte each, so here the tick limit decides: 1000 + 64 - 1 = 1063.
    EXPECT_EQ(host.session.build_inputs_message(to_one, 1000, 2000)->last_tick, 1063u);
    // Now analog 0 and byte_a change on every tick, which costs each record a flag byte and two
    // words, 9 bytes. Three slots over 64 ticks would need at least 64 * 27 = 1728 bytes, so the
    // size limit cuts the window short.
    for (std::uint32_t t = 1000; t < 1100; ++t) {
        for (std::uint8_t s = 0; s < 4; ++s) {
            host.core.inputs[s][t] = moving(static_cast<float>(t * 4 + s), static_cast<std::uint8_t>(t));
        }
    }
    const auto full = host.session.build_inputs_message(to_one, 1000, 2000);
    ASSERT_TRUE(full);
    EXPECT_LT(full->last_tick, 1063u);
    EXPECT_GT(full->last_tick, 1000u);

    // A joiner sends its own slot only, whatever the others hold.
    RawPeer boss;
    UdpSession joiner = test::make_loopback_session(Role::Joiner, host.clock, boss.address());
    joiner.core().local_slot = 5;
    joiner.core().present[5] = true;
    joiner.core().inputs[5][f] = InputRecord::neutral();
    joiner.core().inputs[0][f] = moving(2.0f);
    const auto own = joiner.build_inputs_message(PeerRecord::create(boss.address(), 0, "boss", 0), f, f);
    ASSERT_TRUE(own);
    // The sender's own slot stays in the mask even when its record is neutral; slot 0, which the
    // joiner also holds, is left out.
    EXPECT_EQ(own->message.slot_mask, 1u << 5);
    EXPECT_EQ(own->message.records, (std::vector<InputRecord>{InputRecord::neutral()}));
    joiner.mark_left();
}

TEST(PeerEstimators, ResendTimeoutRedundancyAndLoss) {
    PeerRecord peer;
    // Without samples the timeout is a fixed 250. With them it follows the round trip and its
    // variation but stays between 66 and 1000 for this argument, and NaN ends at the lower bound
    // instead of spreading into the result.
    EXPECT_EQ(peer.resend_timeout(33), 250u);
    peer.rtt_samples = 3;
    peer.srtt = 40.0;
    peer.rttvar = 5.0;
    EXPECT_EQ(peer.resend_timeout(33), 76u);
    peer.srtt = 1.0;
    peer.rttvar = 0.0;
    EXPECT_EQ(peer.resend_timeout(33), 66u);
    peer.srtt = 5000.0;
    EXPECT_EQ(peer.resend_timeout(33), 1000u);
    peer.srtt = std::nan("");
    EXPECT_EQ(peer.resend_timeout(33), 66u);

    // Loss below 40 per mille keeps the base of 2, from 40 it adds one and from 120 two; the pairs
    // sit on both sides of each step.
    const std::pair<std::uint32_t, std::uint32_t> redundancy[] = {{0, 2}, {39, 2}, {40, 3}, {119, 3}, {120, 4}, {1000, 4}};
    for (const auto& [loss, want] : redundancy) {
        peer.loss_permille = loss;
        EXPECT_EQ(peer.redundancy(2), want) << loss;
    }
    peer.loss_permille = 0;
    // A base of 0 still sends every tick once.
    EXPECT_EQ(peer.redundancy(0), 1u);

    PeerRecord pinged;
    // A ping sent after twenty closes the count: the loss is worked out, the answers go back to 0
    // and the new ping is the first of the next count. The estimate moves to 237, not to the raw
    // 500 per mille.
    pinged.pings = 20;
    pinged.pongs = 10;
    pinged.note_ping();
    EXPECT_EQ(pinged.loss_permille, 237u);
    EXPECT_EQ(pinged.pongs, 0u);
    EXPECT_EQ(pinged.pings, 1u);
}

TEST(LocalInput, FollowsTheDelayScheduleAndMergesWhatItCannotPlace) {
    Host host;
    SessionCore& core = host.core;
    const auto own = [&](std::uint32_t t) { return core.inputs[0].at(t); };

    // The first input fills the ticks before it with neutral records.
    host.session.set_local_input(0, moving(1.0f));
    // The input for tick 0 lands three ticks later, at 3. Ticks 0 to 2 would otherwise stay
    // missing and nobody could play them.
    EXPECT_EQ(own(0), InputRecord::neutral());
    EXPECT_EQ(own(2), InputRecord::neutral());
    EXPECT_EQ(own(3), moving(1.0f));

    // next_local_tick is the first tick not yet filled. 100 + 3 = 103 meets it exactly, so this
    // input is stored with no gap and no merge.
    core.inputs[0].clear();
    core.next_local_tick = 103;
    core.delay_schedule = {{0, 3}};
    host.session.set_local_input(100, moving(1.0f, 100));
    EXPECT_EQ(own(103), moving(1.0f, 100));
    EXPECT_EQ(core.next_local_tick, 104u);

    // The delay drops to 2 from tick 101: 103 is filled, so the input waits
    // and joins the next one at 104.
    core.delay_schedule.push_back({101, 2});
    InputRecord first = moving(2.0f, 100);
    first.buttons[6] = true;
    // 101 + 2 = 103 lies before next_local_tick, 104. A filled tick is never rewritten, because it
    // may already have been sent.
    host.session.set_local_input(101, first);
    EXPECT_EQ(own(103), moving(1.0f, 100));
    ASSERT_TRUE(core.pending_local_input);
    InputRecord second = moving(3.0f, 100);
    // With no buttons and no choice in the newer input, whatever of them shows in the merged
    // record must come from the one that waited.
    second.buttons = {};
    second.choice.reset();
    host.session.set_local_input(102, second);
    EXPECT_FALSE(core.pending_local_input);
    const InputRecord merged = own(104);
    EXPECT_EQ(merged.analog[0], 3.0f);                   // held: the newest
    EXPECT_EQ(merged.analog[2], 2.0f);                   // accumulated
    EXPECT_EQ(merged.byte_a, 127);                       // 100 + 100, saturated
    EXPECT_TRUE(merged.buttons[0] && merged.buttons[6]);  // presses kept
    EXPECT_FALSE(merged.buttons[2]);                     // held: the newest
    // The newer input chose nothing, so the earlier choice survives.
    EXPECT_EQ(merged.choice, std::optional<std::uint8_t>(4));

    // Negative sums saturate at -128.
    core.pending_local_input = moving(0.0f, static_cast<std::uint8_t>(-100));
    host.session.set_local_input(103, moving(0.0f, static_cast<std::uint8_t>(-100)));
    // byte_a is added as a signed value although it is stored unsigned: -100 - 100 = -200 is cut
    // to -128, whose byte is 0x80.
    EXPECT_EQ(own(105).byte_a, 0x80);

    // The delay rises from 3 to 5: the ticks skipped hold only the held parts.
    core.inputs[0].clear();
    core.delay_schedule = {{0, 3}, {101, 5}};
    core.next_local_tick = 104;
    // 101 + 5 = 106 while 104 is the next free tick, so 104 and 105 have to be filled as well.
    host.session.set_local_input(101, moving(4.0f, 9));
    // Analog 0 and 1, button 2 and word_a carry on through the skipped ticks. Movement that
    // accumulates, presses, flags and the choice appear at 106 alone; repeated at 104 and 105 they
    // would count three times.
    InputRecord held = moving(4.0f, 0);
    held.analog[2] = 0.0f;
    held.analog[3] = 0.0f;
    held.choice.reset();
    held.buttons[0] = false;
    held.flags = {};
    EXPECT_EQ(own(104), held);
    EXPECT_EQ(own(105), held);
    EXPECT_EQ(own(106), moving(4.0f, 9));

    // A joiner that is not accepted keeps nothing.
    RawPeer boss;
    UdpSession joiner = test::make_loopback_session(Role::Joiner, host.clock, boss.address());
    joiner.set_local_input(0, moving(1.0f));
    EXPECT_TRUE(joiner.core().inputs[0].empty());
    EXPECT_FALSE(joiner.core().next_local_tick);
    joiner.mark_left();
}

TEST(TickInputs, NotesAStallOnceAndTheTickItEnds) {
    Host host;
    RawPeer raw;
    host.add_peer(raw, 2);
    EXPECT_FALSE(host.session.tick_inputs(0));
    EXPECT_FALSE(host.core.stalled);  // not started: no stall

    host.core.started = true;
    host.core.inputs[0][0] = moving(1.0f);
    host.at(500);
    // Slot 0 has its input for tick 0 but present slot 2 does not, so every call fails. The record
    // names the tick and the slots waited for.
    for (int i = 0; i < 10; ++i) EXPECT_FALSE(host.session.tick_inputs(0));
    EXPECT_EQ(host.core.stall, (StallRecord{0, {2}}));
    // Taking the record away does not end the stall: the session remembers that separately, so the
    // next failed call writes no second one.
    host.core.stall.reset();
    EXPECT_FALSE(host.session.tick_inputs(0));
    EXPECT_FALSE(host.core.stall);  // one record per stall

    host.core.inputs[2][0] = moving(2.0f);
    host.at(700);
    // Once slot 2's input is there the row is complete, and the same call notes the tick the stall
    // ended on, the tick consumed and the time of it.
    const auto row = host.session.tick_inputs(0);
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)[0], moving(1.0f));
    EXPECT_EQ((*row)[2], moving(2.0f));
    EXPECT_EQ((*row)[5], InputRecord::neutral());  // not present
    EXPECT_EQ(host.core.resume_tick, std::optional<std::uint32_t>(0));
    EXPECT_EQ(host.core.consumed_tick, std::optional<std::uint32_t>(0));
    EXPECT_EQ(host.core.consumed_advanced_ms, 700u);
}

TEST(RunLog, ReplacesAppendsAndFillsGapsWithNeutralRows) {
    Host host;
    TickRow row;
    row[0] = moving(1.0f);
    TickRow other;
    other[3] = moving(2.0f);
    for (std::uint32_t t = 40; t < 43; ++t) host.session.put_tick_row(t, row);
    host.session.put_tick_row(41, other);
    // A row's index is its tick minus the base, so tick 41 is row 1.
    EXPECT_EQ(host.core.run_log.at(1), other);
    host.session.put_tick_row(39, other);  // below the first row: nothing
    EXPECT_EQ(host.core.run_log_base, 40u);
    // The log ends at 42, so ticks 43 and 44 become rows 3 and 4 with neutral records, and 45 is
    // row 5 of six. Without the filler the index would no longer give the tick.
    host.session.put_tick_row(45, other);
    ASSERT_EQ(host.core.run_log.size(), 6u);
    // A neutral record has no choice at all, which is different from choice 0.
    for (const InputRecord& r : host.core.run_log[3]) EXPECT_FALSE(r.choice);
    EXPECT_EQ(host.core.run_log[4], TickRow{});
    EXPECT_EQ(host.core.run_log[5], other);
}

TEST(StateHashes, AreReportedEveryIntervalWithThePreviousReport) {
    Host host;
    RawPeer raw;
    host.add_peer(raw, 1);
    // Tick 14 is kept but not reported; 15 and 30 fall on the interval. The first report has no
    // predecessor and names its own tick with hash 0, the second repeats 15 and 0xBB, so one lost
    // datagram loses no hash.
    host.session.record_state_hash(14, 0xAA);
    host.session.record_state_hash(15, 0xBB);
    host.session.record_state_hash(30, 0xCC);
    // While catching up the session still stores its hashes but sends none.
    host.core.catching_up = true;
    host.session.record_state_hash(45, 0xDD);
    EXPECT_EQ(host.core.state_hashes.at(45), 0xDDu);
    EXPECT_EQ(only<StateHashMessage>(raw.receive_all()),
              (std::vector<StateHashMessage>{{15, 0xBB, 15, 0}, {30, 0xCC, 15, 0xBB}}));
}

TEST(NetStats, WorstRoundTripOfConnectedPeersAndTheDelayOfTheNextTick) {
    Host host;
    RawPeer a, b, c;
    host.add_peer(a, 1).rtt_samples = 0;
    PeerRecord& second = host.add_peer(b, 2);
    second.rtt_samples = 2;
    second.srtt = 30.0;
    PeerRecord& third = host.add_peer(c, 3);
    third.rtt_samples = 2;
    third.srtt = 90.0;
    third.connected = false;
    host.core.bytes_sent = 1234;
    host.core.packets_sent = 12;
    host.core.delay_schedule = {{0, 3}, {50, 6}};
    host.core.consumed_tick = 48;
    // Slot 1 has no samples and slot 3 is not connected, so 30 is the worst that counts. The delay
    // is that of tick 48 + 1 = 49, just before the change at 50.
    EXPECT_EQ(host.session.net_stats(), (NetStats{true, 30.0, 1234, 12, 3}));
    host.core.consumed_tick = 49;
    EXPECT_EQ(host.session.net_stats().current_delay, 6u);
    // The only connected peer left has no samples, so the round trip is unknown, not 0.
    host.core.host()->peers[1].connected = false;
    EXPECT_FALSE(host.session.net_stats().rtt_known);
}

TEST(AdaptiveDelay, FollowsTheWorstRoundTripUpAtOnceAndDownSlowly) {
    struct Case {
        const char* name;
        double srtt;
        std::vector<DelayChange> schedule;
        int evaluations;
        std::uint32_t lowering_before;
        std::vector<DelayChange> want;
    };
    // Evaluations at ticks 100, 130, … with consumed_tick there; E = T + 30.
    const Case cases[] = {
        {"100 ms", 100.0, {{0, 3}}, 1, 0, {{0, 3}, {130, 7}}},
        {"0 ms", 0.0, {{0, 5}}, 6, 0, {{0, 5}, {280, 3}}},
        {"1000 ms", 1000.0, {{0, 3}}, 1, 0, {{0, 3}, {130, 15}}},
        {"one below holds", 5 * TICK_MS - 1, {{0, 7}}, 1, 3, {{0, 7}}},
        {"two below six times", 4 * TICK_MS - 1, {{0, 7}}, 6, 0, {{0, 7}, {280, 6}}},
        {"two below five times", 4 * TICK_MS - 1, {{0, 7}}, 5, 0, {{0, 7}}},
        {"a rise at once", 4 * TICK_MS - 1, {{0, 3}}, 1, 0, {{0, 3}, {130, 5}}},
        {"the past is shortened", 100.0, {{0, 3}, {40, 4}, {90, 5}}, 1, 0, {{90, 5}, {130, 7}}},
        {"later entries go", 100.0, {{0, 3}, {200, 4}}, 1, 0, {{0, 3}, {130, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        RawPeer raw;
        PeerRecord& peer = host.add_peer(raw, 1);
        peer.rtt_samples = 1;
        peer.srtt = c.srtt;
        // A marker value: a change of the schedule must reset it to 0, which makes the next
        // exchange announce the delay without waiting for its interval.
        peer.last_delay_sent_ms = 77;
        host.core.started = true;
        host.core.delay_schedule = c.schedule;
        host.core.delay_lowering = c.lowering_before;
        for (int i = 0; i < c.evaluations; ++i) {
            host.core.consumed_tick = 100 + 30 * i;
            host.core.next_delay_evaluation = 100 + 30 * i;
            host.session.adapt_input_delay();
            host.session.adapt_input_delay();  // not due again within the 30 ticks
        }
        EXPECT_EQ(host.core.delay_schedule, c.want);
        EXPECT_EQ(host.core.next_delay_evaluation, 100u + 30u * static_cast<std::uint32_t>(c.evaluations));
        const bool changed = host.core.delay_schedule != c.schedule;
        EXPECT_EQ(host.core.host()->peers[0].last_delay_sent_ms, changed ? 0u : 77u);
        // The count of low evaluations returns to 0 after a change and also when the delay holds,
        // as the case that begins with 3 shows. Only five low evaluations leave it standing.
        EXPECT_EQ(host.core.delay_lowering, c.evaluations == 5 ? 5u : 0u);
    }

    // A schedule of two entries is never shortened, even with both in the past.
    Host host;
    RawPeer raw;
    host.add_peer(raw, 1).rtt_samples = 0;
    host.core.started = true;
    host.core.delay_schedule = {{0, 3}, {10, 4}};
    host.core.consumed_tick = 500;
    host.session.adapt_input_delay();  // no sample: no change
    EXPECT_EQ(host.core.delay_schedule, (std::vector<DelayChange>{{0, 3}, {10, 4}}));
    host.core.host()->peers[0].rtt_samples = 1;
    host.core.host()->peers[0].srtt = std::nan("");
    // Makes an evaluation due again. Otherwise the schedule could stay the same merely because the
    // call came too early, and the NaN would not be tested.
    host.core.next_delay_evaluation = 0;
    host.session.adapt_input_delay();  // NaN is no sample either
    EXPECT_EQ(host.core.delay_schedule.size(), 2u);
}

TEST(StartMatch, StartsOnceFromTheMeasuredRoundTripsAndAnnouncesEveryTime) {
    Host host;
    host.at(1000);
    MatchStart match;
    match.match_seed = 0xC0FFEE;
    match.arena = 21;
    host.session.start_match(match);
    EXPECT_TRUE(host.core.started);
    // With no measured peer the delay starts at 3, and the first evaluation waits until tick 30.
    EXPECT_EQ(host.core.delay_schedule, (std::vector<DelayChange>{{0, 3}}));
    EXPECT_EQ(host.core.next_delay_evaluation, 30u);
    EXPECT_EQ(host.core.host()->seed, 0xC0FFEEu);
    EXPECT_EQ(host.session.match_start(), std::optional<MatchStart>(match));
    EXPECT_EQ(host.session.take_events(), (std::vector<MpEvent>{MatchStarting{match}}));
    ASSERT_TRUE(host.session.pending_lobby());
    EXPECT_EQ(host.session.pending_lobby()->bytes.size(), 632u);
    // The message is due again 67 ms after the start and is given up after 2000 ms, both counted
    // from 1000.
    EXPECT_EQ(host.session.pending_lobby()->next_send_ms, 1067u);
    EXPECT_EQ(host.session.pending_lobby()->deadline_ms, 3000u);

    Host measured;
    RawPeer raw, gone;
    PeerRecord& peer = measured.add_peer(raw, 1);
    peer.rtt_samples = 4;
    peer.srtt = 40.0;
    peer.rttvar = 5.0;
    measured.add_peer(gone, 2).connected = false;
    measured.at(2000);
    measured.session.start_match(match);
    // A smoothed round trip of 40 ms gives a delay of 4; the disconnected peer has no part in it.
    EXPECT_EQ(measured.core.delay_schedule, (std::vector<DelayChange>{{0, 4}}));
    const auto heard = raw.receive_all();
    EXPECT_EQ(only<GoMessage>(heard), (std::vector<GoMessage>{{0}}));
    ASSERT_EQ(only<LobbyMessage>(heard).size(), 1u);
    EXPECT_EQ(read_match_settings_record(only<LobbyMessage>(heard)[0].bytes),
              (std::optional<AcceptedSettings>{AcceptedSettings{0xC0FFEE, match_settings_from_start(match)}}));
    EXPECT_TRUE(gone.receive_all().empty());
    const PeerRecord& after = measured.core.host()->peers[0];
    EXPECT_TRUE(after.playing);
    EXPECT_EQ(after.last_go_ms, 2000u);
    EXPECT_EQ(after.highest_received_ms, 2000u);

    // Again while it runs: the event and the message, nothing else.
    MatchStart other = match;
    // The second start differs in arena and seed, and the schedule has grown by an entry, so
    // anything a repeated call overwrote would show.
    other.arena = 99;
    other.match_seed = 5;
    measured.core.delay_schedule.push_back({30, 6});
    measured.at(2500);
    (void)measured.session.take_events();
    measured.session.start_match(other);
    EXPECT_EQ(measured.core.delay_schedule, (std::vector<DelayChange>{{0, 4}, {30, 6}}));
    EXPECT_EQ(measured.core.host()->seed, 0xC0FFEEu);
    EXPECT_EQ(measured.core.host()->settings, match_settings_from_start(match));
    // The event carries the match passed in this time, while the seed and settings the session
    // keeps stay those of the first start.
    EXPECT_EQ(measured.session.take_events(), (std::vector<MpEvent>{MatchStarting{other}}));
    const auto again = raw.receive_all();
    EXPECT_TRUE(only<GoMessage>(again).empty());
    EXPECT_EQ(only<LobbyMessage>(again).size(), 1u);
    EXPECT_EQ(measured.session.pending_lobby()->deadline_ms, 4500u);

    // Nothing on a joiner, nor after leaving.
    RawPeer boss;
    UdpSession joiner = test::make_loopback_session(Role::Joiner, host.clock, boss.address());
    joiner.start_match(match);
    EXPECT_FALSE(joiner.core().started);
    EXPECT_TRUE(joiner.take_events().empty());
    joiner.mark_left();
    Host left;
    left.session.mark_left();
    left.session.start_match(match);
    EXPECT_FALSE(left.core.started);
    EXPECT_FALSE(left.session.pending_lobby());
}

TEST(ExchangeInputs, RepeatsTheNewestTicksAndResendsAGapAtOnce) {
    Host host;
    RawPeer raw;
    host.add_peer(raw, 1);
    host.core.started = true;
    for (std::uint32_t t = 0; t < 40; ++t) {
        host.core.inputs[0][t] = moving(static_cast<float>(t));
        // Slot 1 is present, so without its inputs no tick would be complete and nothing could be
        // sent.
        host.core.inputs[1][t] = InputRecord::neutral();
    }
    const auto sent = [&] { return only<InputsMessage>(raw.receive_all()); };
    const auto ticks_of = [](const InputsMessage& m) {
        return std::pair{m.first_tick, m.first_tick + static_cast<std::uint32_t>(m.records.size()) - 1};
    };

    // A fresh peer: the first datagram starts at the start tick and runs to
    // the complete tick; the go signal and (with a schedule) the delay go at
    // the first call.
    host.core.delay_schedule = {{0, 3}};
    host.core.consumed_tick = 0;
    host.session.exchange_inputs(40);
    const auto first = raw.receive_all();
    ASSERT_EQ(only<InputsMessage>(first).size(), 1u);
    EXPECT_EQ(ticks_of(only<InputsMessage>(first)[0]), (std::pair<std::uint32_t, std::uint32_t>{0, 39}));
    EXPECT_EQ(only<DelayMessage>(first), (std::vector<DelayMessage>{{0, 3}}));
    EXPECT_EQ(only<GoMessage>(first), (std::vector<GoMessage>{{0}}));
    EXPECT_EQ(host.core.complete_tick, std::optional<std::uint32_t>(39));
    PeerRecord& p = host.core.host()->peers[0];
    EXPECT_EQ(p.sent_upto, std::optional<std::uint32_t>(39));

    // Redundancy 2: each datagram carries the previous one's new ticks again.
    p.inputs_heard = true;
    // As if 0 to 15 had gone out, the last datagram beginning at 13. The new ticks begin at 16,
    // but the next datagram goes back to 13; afterwards 16 is the start that is remembered.
    p.sent_upto = 15;
    p.recent_starts = {13};
    p.their_ack = 9;
    p.ack_mask = 0;
    p.last_ack_ms = 20;
    host.session.exchange_inputs(50);
    auto got = sent();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ticks_of(got[0]), (std::pair<std::uint32_t, std::uint32_t>{13, 39}));
    EXPECT_EQ(p.recent_starts, (std::vector<std::uint32_t>{16}));

    // Tick 12 arrived, 10 and 11 did not: 10 … 12 go again once the
    // variation and a tick have passed since the last progress.
    p.ack_mask = 0b100;
    p.rtt_samples = 1;
    p.srtt = 40.0;
    p.rttvar = 5.0;
    p.last_ack_ms = 100;
    host.session.exchange_inputs(120);  // 20 ms: too soon
    EXPECT_TRUE(sent().empty());
    host.session.exchange_inputs(134);
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(ticks_of(got[0]), (std::pair<std::uint32_t, std::uint32_t>{10, 12}));
    // Counts the datagram, not its three ticks. last_ack_ms moves to the time of the resend, so
    // the same gap has to wait again before it is repeated.
    EXPECT_EQ(host.core.inputs_resent, 1u);
    EXPECT_EQ(p.last_ack_ms, 134u);

    // Nothing new: a peer owed an acknowledgement gets a bare one, at most
    // every 16 ms.
    p.their_ack = 39;
    p.ack_mask = 0;
    p.ack_owed = true;
    p.received_ticks = {0, 1, 2};
    // Only 6 ms after the resend at 134, so the acknowledgement stays owed; at 150 the 16 ms have
    // passed.
    host.session.exchange_inputs(140);
    EXPECT_TRUE(sent().empty());
    host.session.exchange_inputs(150);
    got = sent();
    ASSERT_EQ(got.size(), 1u);
    // With no records the first tick is the one after the last sent, 39 + 1. Ticks 0 to 2 are held
    // without a gap, so the acknowledgement is 2 with an empty mask.
    EXPECT_EQ(got[0], (InputsMessage{40, 1, {}, 2, 0}));
    p.ack_owed = true;
    host.session.exchange_inputs(160);
    EXPECT_TRUE(sent().empty());
}

TEST(ExchangeInputs, PingsAndSendsAKeepAliveWhenNothingElseWent) {
    Host host;
    RawPeer raw;
    host.add_peer(raw, 1);
    host.session.exchange_inputs(300);
    EXPECT_EQ(raw.receive_all(), (std::vector<Message>{PingMessage{300}}));  // no keep-alive beside it
    EXPECT_EQ(host.core.host()->peers[0].pings, 1u);
    host.session.exchange_inputs(400);
    EXPECT_TRUE(raw.receive_all().empty());
    // An interval of 0 turns pings off; another ping would count as traffic and put off the
    // keep-alive.
    host.core.config.ping_interval_ms = 0;
    host.session.exchange_inputs(549);
    EXPECT_TRUE(raw.receive_all().empty());
    // 250 ms after the ping at 300, the last datagram sent to this peer.
    host.session.exchange_inputs(550);
    EXPECT_EQ(raw.receive_all(), (std::vector<Message>{KeepAliveMessage{0}}));
    EXPECT_EQ(host.core.host()->peers[0].last_sent_ms, 550u);
    EXPECT_EQ(host.core.keepalive_counter, 1u);
}

TEST(ExchangeInputs, AnnouncesTheDelayOftenWhileFreshAndRepeatsGoAndDepartures) {
    Host host;
    RawPeer raw, off;
    host.add_peer(raw, 1);
    host.add_peer(off, 2).connected = false;
    host.core.config.ping_interval_ms = 0;
    host.core.started = true;
    // The message holds the delay in one byte, so 300 goes out as 255. Only the latest entry is
    // announced.
    host.core.delay_schedule = {{0, 3}, {40, 300}};
    host.core.repeats.push_back({LeaveMessage{5, 1}, 100});
    const auto at = [&](std::uint64_t ms) {
        host.session.exchange_inputs(ms);
        return raw.receive_all();
    };
    // The first call at time 0: the announcement is stamped 1, never 0.
    auto got = at(0);
    EXPECT_EQ(only<DelayMessage>(got), (std::vector<DelayMessage>{{40, 255}}));
    EXPECT_EQ(only<LeaveMessage>(got), (std::vector<LeaveMessage>{{5, 1}}));
    EXPECT_TRUE(only<GoMessage>(got).empty());  // 33 ms have not passed since the go
    EXPECT_EQ(host.core.host()->peers[0].last_delay_sent_ms, 1u);
    // 39 ms after the stamp of 1: too early for the delay, but past the 33 ms for the go signal.
    got = at(40);
    EXPECT_TRUE(only<DelayMessage>(got).empty());
    EXPECT_EQ(only<GoMessage>(got), (std::vector<GoMessage>{{0}}));
    EXPECT_EQ(only<LeaveMessage>(got).size(), 1u);
    got = at(101);  // fresh: every 100 ms; the departure's deadline has passed
    EXPECT_EQ(only<DelayMessage>(got).size(), 1u);
    EXPECT_TRUE(only<LeaveMessage>(got).empty());
    EXPECT_TRUE(host.core.repeats.empty());
    host.core.consumed_tick = 100;  // 60 ticks past the change: every second
    // 199 ms after the announcement at 101 is no longer enough; 1101 is exactly 1000 ms after it.
    EXPECT_TRUE(only<DelayMessage>(at(300)).empty());
    EXPECT_EQ(only<DelayMessage>(at(1101)).size(), 1u);
    host.core.host()->peers[0].inputs_heard = true;  // its inputs arrived: no more go
    EXPECT_TRUE(only<GoMessage>(at(1200)).empty());
    EXPECT_TRUE(off.receive_all().empty());
}

// Two real sessions play over an impaired link, and both logs must agree on how the match opens.
TEST(Lockstep, TheFirstTicksBeforeTheDelayAreNeutralOnEveryMachine) {
    test::RigOptions options;
    options.joiners = 1;
    options.ticks = 10;
    options.link = test::LinkImpairment{0, 20, 20, 0, 0};
    options.config.adaptive_delay = false;  // the delay stays 3
    test::LockstepRig rig(options);
    ASSERT_TRUE(rig.admit_and_start());
    ASSERT_TRUE(rig.play(200));
    for (std::size_t i = 0; i < rig.sessions(); ++i) {
        SCOPED_TRACE(i);
        const auto& log = rig.session(i).core().run_log;
        ASSERT_GE(log.size(), 4u);
        for (std::size_t t = 0; t < 3; ++t) EXPECT_EQ(log[t], TickRow{});
        // Each slot's input for tick 0 is played at 0 + 3 = 3. Adaptive delay is off, since a
        // change could move later inputs to other ticks.
        EXPECT_EQ(log[3][0], test::FakeLockstepSim::input_for(options.seed, 0, 0));
        EXPECT_EQ(log[3][1], test::FakeLockstepSim::input_for(options.seed, 1, 0));
    }
}

}  // namespace input_exchange_test
}  // namespace gw::net
