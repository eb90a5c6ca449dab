// Whole matches in lockstep over loopback: a host and three joiners, each
// joiner behind a relay that spoils its link, every session stepped frame
// by frame with a fake simulation that drives it as the frame update does.
// Whatever the link does, every machine must log the very same rows.
#include <gtest/gtest.h>

#include <algorithm>

#include "net/datagram.hpp"
#include "support/net/lockstep_rig.hpp"

namespace gw::net {
namespace lockstep_test {

using test::LinkDirection;
using test::LinkFate;
using test::LinkImpairment;
using test::LockstepRig;
using test::RigOptions;

constexpr std::uint8_t KIND_INPUTS = 4;
constexpr std::uint8_t KIND_GO = 9;

// Every session logged the same rows and every simulation reached the same hashes.
void expect_identical(LockstepRig& rig, std::uint32_t ticks) {
    const auto& log = rig.host().core().run_log;
    ASSERT_GE(log.size(), ticks);
    for (std::size_t i = 1; i < rig.sessions(); ++i) {
        SCOPED_TRACE(i);
        const auto& other = rig.session(i).core().run_log;
        ASSERT_GE(other.size(), ticks);
        EXPECT_EQ(rig.session(i).core().run_log_base, 0u);
        const auto first_difference = std::mismatch(log.begin(), log.begin() + ticks, other.begin());
        EXPECT_EQ(first_difference.first - log.begin(), static_cast<std::ptrdiff_t>(ticks)) << "rows part here";
        EXPECT_EQ(rig.sim(i).hashes(), rig.sim(0).hashes());
    }
}

TEST(Lockstep, FourMachinesThroughLossDelayReorderAndDuplicatesLogTheSameRows) {
    RigOptions options;
    options.link = LinkImpairment{100, 20, 60, 50, 10};
    options.seed = 186;
    LockstepRig rig(options);
    ASSERT_TRUE(rig.admit_and_start()) << rig.ledgers();
    ASSERT_TRUE(rig.play(3 * options.ticks)) << rig.ledgers();
    expect_identical(rig, options.ticks);

    std::uint64_t frames = 0, stalled = 0;
    for (std::size_t i = 0; i < rig.sessions(); ++i) {
        frames += rig.sim(i).frames();
        stalled += rig.sim(i).stalled_frames();
    }
    // A stalled frame is one in which a machine was due a tick and took
    // none, counted on all four. The delay leaves room for the round trip
    // and the wait for the slowest joiner; what stalls is the repair of
    // losses, and two rules of the exchange bound it on this link:
    // - each tick rides in as many datagrams as the measured ping loss
    //   asks for. That estimate starts at 0 and moves halfway to each
    //   5-second reading, which sets the answers to 20 pings against 19,
    //   so this link's 19 % round-trip loss reads about 15 %, near the
    //   12 % step to four copies: the first seconds of the match send
    //   each tick twice, much of the rest three times, and two or three
    //   losses in a row then wait for a resend;
    // - newest ticks lost while the others wait for them leave the sender
    //   nothing newer to send, so no later tick shows the gap, and they go
    //   again only after the resend timeout (150 to 250 ms here).
    // Over seeds 1 to 24 and this one, 2.0 % to 6.0 % of the frames stall
    // (4.0 % with this seed). Four copies of every tick throughout would
    // give 0.4 % to 2.2 %; that and a quick resend of unanswered newest
    // ticks, 0.2 % to 0.8 %.
    EXPECT_LT(stalled * 100, frames * 7) << stalled << " of " << frames << " frames stalled";

    // The host's sends per tick and peer stay within one inputs datagram of
    // the newest ticks (at the highest redundancy four ticks of the three
    // slots a peer is sent, every record changed in every word) and one
    // each of the ping, delay and hash datagrams.
    const std::size_t full_record = 1 + 4 * 7;
    const std::size_t inputs_bound = 19 + 4 * 3 * full_record;
    const std::size_t per_tick_bound = inputs_bound + 8 + 9 + 28;
    const std::uint64_t host_bytes = rig.host().core().bytes_sent;
    EXPECT_LT(host_bytes / options.ticks / options.joiners, per_tick_bound);

    // Losses were mended by resends and by more redundancy.
    for (std::size_t i = 0; i < rig.sessions(); ++i) EXPECT_GT(rig.session(i).core().inputs_resent, 0u) << i;
    for (const PeerRecord& peer : rig.host().core().host()->peers) {
        EXPECT_GE(peer.redundancy(2), 3u) << "loss " << peer.loss_permille;
    }
    for (std::size_t i = 0; i < options.joiners; ++i) {
        EXPECT_GT(rig.relay(i).count(LinkFate::Lost), 0u);
        EXPECT_GT(rig.relay(i).count(LinkFate::Reordered), 0u);
        EXPECT_GT(rig.relay(i).count(LinkFate::Duplicated), 0u);
    }
}

TEST(Lockstep, AJoinersLostFirstInputsAreSentAgainAfterOneResendTimeout) {
    RigOptions options;
    options.link = LinkImpairment{0, 20, 30, 0, 0};
    options.ticks = 600;
    options.joiners = 1;
    LockstepRig rig(options);
    rig.relay(0).drop_first_after(KIND_INPUTS, LinkDirection::ToHost, 3, KIND_GO);
    ASSERT_TRUE(rig.admit_and_start());
    ASSERT_TRUE(rig.play(3 * options.ticks)) << rig.ledgers();
    expect_identical(rig, options.ticks);

    // The joiner waits for the host's first row, so each of its lost
    // datagrams is the resend of the one before; after the last of them
    // the match starts within one resend timeout and a round trip.
    const auto& ledger = rig.relay(0).ledger();
    const auto last_dropped = std::find_if(ledger.rbegin(), ledger.rend(),
                                           [](const test::LedgerLine& l) { return l.fate == LinkFate::Dropped; });
    ASSERT_EQ(rig.relay(0).count(LinkFate::Dropped), 3u);
    const std::uint64_t rto = rig.joiner(0).core().joiner()->host_peer->resend_timeout(33);
    ASSERT_TRUE(rig.sim(0).first_taken_ms());
    EXPECT_LE(*rig.sim(0).first_taken_ms(), last_dropped->at_ms + rto + 2 * 30 + 2 * LockstepRig::FRAME_MS)
        << rig.ledgers();
    EXPECT_EQ(rig.host().core().inputs_resent, 0u);
    EXPECT_GE(rig.joiner(0).core().inputs_resent, 3u);
}

TEST(Lockstep, AClearLinkNeedsNoResend) {
    RigOptions options;
    options.link = LinkImpairment{0, 20, 20, 0, 0};
    options.ticks = 900;
    LockstepRig rig(options);
    ASSERT_TRUE(rig.admit_and_start());
    ASSERT_TRUE(rig.play(3 * options.ticks));
    expect_identical(rig, options.ticks);
    for (std::size_t i = 0; i < rig.sessions(); ++i) EXPECT_EQ(rig.session(i).core().inputs_resent, 0u) << i;
}

TEST(Lockstep, ARoundTripOfAHundredMillisecondsRaisesTheDelayToSevenAtTheNextEvaluation) {
    RigOptions options;
    options.ticks = 600;
    options.joiners = 2;
    LockstepRig rig(options);
    ASSERT_TRUE(rig.admit_and_start());
    const std::uint32_t first_delay = rig.host().core().delay_schedule.at(0).delay;
    EXPECT_LT(first_delay, 7u);
    while (rig.sim(0).next_tick() < 100) rig.frame();

    // The links slow to 48 ms each way, and the host has measured it:
    // 96 ms and two of variation.
    for (std::size_t i = 0; i < options.joiners; ++i) rig.relay(i).set_impairment(LinkImpairment{0, 48, 48, 0, 0});
    for (PeerRecord& peer : rig.host().core().host()->peers) {
        peer.srtt = 96.0;
        peer.rttvar = 2.0;
    }
    const std::uint32_t evaluation = rig.host().core().next_delay_evaluation;
    while (rig.host().core().current_tick() < evaluation) rig.frame();
    rig.frame();
    const auto& schedule = rig.host().core().delay_schedule;
    ASSERT_FALSE(schedule.empty());
    EXPECT_EQ(schedule.back(), (DelayChange{rig.host().core().next_delay_evaluation, 7}));

    ASSERT_TRUE(rig.play(3 * options.ticks)) << rig.ledgers();
    expect_identical(rig, options.ticks);
    for (std::size_t i = 1; i < rig.sessions(); ++i) {
        const auto& theirs = rig.session(i).core().delay_schedule;
        EXPECT_TRUE(std::find(theirs.begin(), theirs.end(), schedule.back()) != theirs.end()) << i;
    }
}

}  // namespace lockstep_test
}  // namespace gw::net
