/*
 * Checks at two levels how a guard's messages are handled, with a scripted brain in place of the
 * states' own code. handle_message puts one message to one state and returns the answer, while
 * dispatch_message goes on to the base state, posted messages and requested state changes. A test
 * scripts rows by state and message, sends a message, then reads the brain's call log for order
 * and nesting and the guard's fields for the outcome. Requests and posts travel through
 * state_request and posted_msg on the guard, and both can outlive a dispatch that reaches its
 * limits.
 */
#include "game/ai/states/dispatch.hpp"

#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::ai {
namespace {

using test::BrainCall;
using test::BrainHook;
using test::BrainRow;
using test::FakeBrain;
using M = DroneMsg;

// The guard keeps its state, flags and log from one call to the next, so tests that need a clean
// start build a new bench for each case, while others send twice to see what the first dispatch
// left behind.
struct DispatchBench {
    TickRefs refs = test::brain_refs();
    Rng rng = Rng::for_level(7);
    objects::Drone guard;

    explicit DispatchBench(DroneState s = 0) : guard(test::brain_guard(s)) {}
    void send(const FakeBrain& brain, DroneMsg m, std::uint32_t now = 100) {
        dispatch_message(guard, brain, refs, rng, now, m);
    }
    // The state to ask is an argument of its own, apart from guard.state, so callers here pass the
    // same state that they gave the constructor.
    bool handle(const FakeBrain& brain, DroneState s, DroneMsg m, std::uint32_t now = 100) {
        return handle_message(guard, brain, refs, rng, now, s, m);
    }
};

// Each log record names the state that was entered, so this gives the order of the changes without
// their ticks. A request that was replaced before it was carried out does not appear.
std::vector<DroneState> logged_states(const objects::Drone& guard) {
    std::vector<DroneState> out;
    for (const auto& rec : guard.state_log) out.push_back(rec.state);
    return out;
}

TEST(StateTable, DerivesTheHitReactionsViewFromTheHitReturnColumn) {
    struct Row {
        DroneState s;
        DroneState state;
        std::uint8_t kind;
    };
    // A state of 0 does not settle the outcome by itself, so kind is checked with it: 0x00 gives
    // kind 0, 0x2B gives kind 1 and 0x01 gives kind 2, all with state 0.
    const Row rows[] = {
        {0x00, 0, 0}, {0x01, 0, 2}, {0x04, 0x56, 0}, {0x2A, 0x2B, 1}, {0x2B, 0, 1},    {0x3A, 0x56, 1}, {0x41, 0, 0},
        {0x56, 0, 2}, {0x80, 0, 2}, {0x85, 0, 2},    {0x86, 0x88, 0}, {0xC1, 0xBE, 1}, {0xC2, 0, 2},    {0xFF, 0, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.s);
        EXPECT_EQ(state_resume(row.s).state, row.state);
        EXPECT_EQ(state_resume(row.s).kind, row.kind);
    }
    int watchful = 0, listed = 0;
    for (const StateRow& row : STATE_ROWS) {
        watchful += row.watchful ? 1 : 0;
        listed += row.listed ? 1 : 0;
        // A row that carries a watchful flag, a hit return or a group must also be marked as
        // listed, so an unlisted row can hold none of the three.
        if (row.watchful || row.hit_return != HitReturn::None || row.group != StateGroup::None) {
            EXPECT_TRUE(row.listed);
        }
    }
    // Both totals are pinned, so marking one more state as watchful or listed in the table fails
    // here until the number is changed too.
    EXPECT_EQ(watchful, 31);
    EXPECT_EQ(listed, 174);
}

// handle_message's routing with a brain that has no code at all: which hook is
// asked, in order, and what the machine answers.
TEST(HandleMessage, RoutesEachPairToTheCodeThatOwnsIt) {
    struct Row {
        DroneState s;
        std::uint8_t m;
        std::vector<BrainHook> hooks;
        bool answer;
    };
    using H = BrainHook;
    // Two hooks in a row mean that the first declined: 0x31 with message 20 asks Watch, then
    // StateCode, and ends in false. An empty list means that the machine answered without the
    // brain. Where unscripted StateCode is reached, messages 1, 2 and 3 come back true, and 0, 20,
    // 33 and 40 false.
    const Row rows[] = {
        {0x10, 6, {H::Reaction}, false},
        {0x44, 9, {H::Reaction}, false},  // hits come before every state's own code
        {0x51, 3, {H::StunA}, true},
        {0x52, 6, {H::Reaction}, false},  // ... and before the stunned states
        {0x4B, 20, {H::Stunned}, true},
        {0x4A, 17, {H::Stunned}, true},  // the stunned states see nearby events first
        {0x10, 17, {H::Nearby}, false},
        {0x55, 18, {H::Nearby}, false},
        {0x55, 0, {}, true},
        {0x55, 3, {}, true},
        {0x55, 33, {H::Flee}, true},
        {0x55, 20, {H::StateCode}, false},
        {0x55, 2, {H::StateCode}, true},
        {0x10, 33, {H::Flee}, true},
        {0x86, 33, {H::Flee}, true},  // fled before its group sees it
        {0x38, 33, {H::Cover, H::StateCode}, false},
        {0x97, 33, {H::Cover, H::StateCode}, false},
        {0x2D, 33, {H::Turn2D, H::StateCode}, false},
        {0x44, 3, {H::Death, H::StateCode}, true},
        {0x49, 20, {H::Death, H::StateCode}, false},
        {0x53, 20, {H::Collapse, H::StateCode}, false},
        {0x31, 20, {H::Watch, H::StateCode}, false},
        {0x7C, 20, {H::Hit, H::StateCode}, false},
        {0x88, 20, {H::Retreat, H::StateCode}, false},
        {0x9C, 20, {H::Cover, H::StateCode}, false},
        {0x4E, 20, {H::StunB, H::StateCode}, false},
        {0xC1, 20, {H::Dash, H::StateCode}, false},
        {0xC2, 20, {H::StateCode}, false},
        {0x10, 1, {H::StateCode}, true},
        {0x10, 2, {H::StateCode}, true},
        {0x10, 3, {H::StateCode}, true},
        {0x10, 40, {H::StateCode}, false},  // a kind without a name passes like any other
        {0x10, 0, {H::StateCode}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "state " << int{row.s} << " message " << int{row.m});
        const FakeBrain brain;
        DispatchBench b(row.s);
        EXPECT_EQ(b.handle(brain, row.s, static_cast<DroneMsg>(row.m)), row.answer);
        std::vector<BrainHook> hooks;
        for (const BrainCall& c : brain.calls()) hooks.push_back(c.hook);
        EXPECT_EQ(hooks, row.hooks);
    }
}

TEST(HandleMessage, AWaitingGuardSeesOnEnterAndFleesBackToTheAlertedState) {
    const FakeBrain brain;
    DispatchBench b(0x55);
    EXPECT_TRUE(b.handle(brain, 0x55, M::Enter));
    EXPECT_EQ(b.guard.sight_enabled, 1);
    b.handle(brain, 0x55, M::FleeExplosive);
    // Two messages were handled but one call was logged, because the enter is answered without
    // asking the brain. The flight returns to 0x56 and not to 0x55, the state it started from.
    ASSERT_EQ(brain.calls().size(), 1u);
    EXPECT_EQ(brain.calls()[0].return_state, 0x56);
}

TEST(HandleMessage, FleesToTheReturnStateItsStateChooses) {
    // The second value is what the flee hook receives as its return state. It can be 0 (0x11), the
    // fleeing state itself (0x1D) or a different state (0x3E gives 0x89).
    const std::pair<DroneState, DroneState> rows[] = {
        {0x11, 0}, {0x31, 0}, {0x1D, 0x1D}, {0x5C, 0x5C}, {0x81, 0x81}, {0x3E, 0x89}, {0x87, 0x88}, {0x04, 0x56},
    };
    for (const auto& [s, back] : rows) {
        SCOPED_TRACE(int{s});
        const FakeBrain brain;
        DispatchBench b(s);
        EXPECT_TRUE(b.handle(brain, s, M::FleeExplosive));
        ASSERT_EQ(brain.calls_of(BrainHook::Flee).size(), 1u);
        EXPECT_EQ(brain.calls_of(BrainHook::Flee)[0].return_state, back);
    }
}

TEST(HandleMessage, AGroupThatClaimsTheStateDecidesAndTheStateCodeIsNotAsked) {
    for (const bool answer : {false, true}) {
        // Claiming a message and answering it are separate things: a row that answers false still
        // ends the search after one call. Without a row the group would pass the message on to
        // StateCode, as 0x31 with message 20 does in the routing table.
        const FakeBrain brain{BrainRow(0x31, M::SoundHeard).answers(answer), BrainRow(0x31, M::Update).declines()};
        DispatchBench b(0x31);
        EXPECT_EQ(b.handle(brain, 0x31, M::SoundHeard), answer);
        EXPECT_EQ(brain.calls().size(), 1u);
        // A group that handles an update with "no" answers no: the group decides, not step 9.
        EXPECT_FALSE(b.handle(brain, 0x31, M::Update));
    }
}

TEST(HandleMessage, AHitImmuneGuardSwallowsHitsAndEvents) {
    const FakeBrain brain{BrainRow(0x10, M::BulletHit).requests(0x54)};
    for (const int m : {6, 7, 8, 9, 23, 24, 25}) {
        SCOPED_TRACE(int{m});
        DispatchBench b(0x10);
        b.guard.hit_immune = 1;
        b.send(brain, static_cast<DroneMsg>(static_cast<std::uint8_t>(m)));
        EXPECT_TRUE(brain.calls().empty());
        EXPECT_EQ(b.guard.state, 0x10);
        EXPECT_TRUE(b.guard.state_log.empty());
    }
    // The same row without the immunity does lead to 0x54, which shows that hit_immune stopped the
    // messages above and not a script that does nothing.
    DispatchBench b(0x10);
    b.send(brain, M::BulletHit);
    EXPECT_EQ(b.guard.state, 0x54);
}

TEST(Dispatch, OffersAMessageTheStateLeavesToTheBaseState) {
    const FakeBrain takes{BrainRow(0x10, M::SoundHeard)};
    DispatchBench b(0x10);
    b.send(takes, M::SoundHeard);
    ASSERT_EQ(takes.calls().size(), 1u);

    const FakeBrain base{BrainRow(0x00, M::SoundHeard).requests(0x2E)};
    DispatchBench c(0x10);
    c.send(base, M::SoundHeard);
    ASSERT_EQ(base.calls().size(), 4u);  // 0x10, then 0, then the exit and enter of the change
    EXPECT_EQ(base.calls()[1].state, 0x00);
    EXPECT_EQ(c.guard.state, 0x2E);

    // With no taker, both 0x10 and state 0 are asked, and the guard ends with the same state, no
    // request and an empty log.
    const FakeBrain none;
    DispatchBench d(0x10);
    const objects::Drone before = d.guard;
    d.send(none, M::SoundHeard);
    ASSERT_EQ(none.calls().size(), 2u);
    EXPECT_EQ(d.guard.state, before.state);
    EXPECT_FALSE(d.guard.state_request.has_value());
    EXPECT_TRUE(d.guard.state_log.empty());
}

TEST(Dispatch, ChangesStateWithExitThenSwitchThenEnter) {
    const FakeBrain brain{BrainRow(0x10, M::Update).requests(0x31), BrainRow(0x31, M::Enter)};
    DispatchBench b(0x10);
    // These values differ from what a change resets them to, so the call records can show when the
    // reset happens. The exit still sees sight at 1, while the enter sees 0, no timers and a
    // damage factor of 1.
    b.guard.sight_enabled = 1;
    b.guard.state_timer = 50u;
    b.guard.second_timer = 60u;
    b.guard.random_timer = 70u;
    b.guard.damage_factor = 0.25f;
    b.send(brain, M::Update, 500);

    ASSERT_EQ(brain.calls_of(BrainHook::StateCode).size(), 2u);  // the enter went to the watch group
    // Index 0 is the update that requested the change, so the exit is the second call to the
    // state's code.
    const BrainCall exit = brain.calls_of(BrainHook::StateCode)[1];
    EXPECT_EQ(exit.msg, M::Exit);
    EXPECT_EQ(exit.state, 0x10);
    EXPECT_EQ(exit.entering, 0x31);
    EXPECT_EQ(exit.sight, 1);
    const std::vector<BrainCall> watch = brain.calls_of(BrainHook::Watch);
    ASSERT_EQ(watch.size(), 1u);
    EXPECT_EQ(watch[0].msg, M::Enter);
    EXPECT_EQ(watch[0].last, 0x10);
    EXPECT_EQ(watch[0].current, 0x31);
    EXPECT_EQ(watch[0].sight, 0);
    EXPECT_EQ(watch[0].watchful, 1);
    EXPECT_FALSE(watch[0].state_timer || watch[0].second_timer || watch[0].random_timer);
    EXPECT_EQ(watch[0].damage_factor, 1.0f);

    // The start of the state and the log record both take the tick of the dispatch, here 500.
    EXPECT_EQ(b.guard.state_since, 500u);
    ASSERT_EQ(b.guard.state_log.size(), 1u);
    EXPECT_EQ(b.guard.state_log[0].tick, 500u);
    EXPECT_EQ(b.guard.state_log[0].state, 0x31);
    EXPECT_FALSE(b.guard.state_timer.has_value());
}

TEST(Dispatch, AnEnterThatArmsATimerOrSetsSightKeepsThem) {
    // The reset comes before the enter is delivered, so what the enter sets survives. A timer of
    // 30 armed at tick 200 is due at 230; a reset after the enter would wipe it.
    const FakeBrain brain{BrainRow(0x10, M::Update).requests(0x2E),
                          BrainRow(0x2E, M::Enter).arms_timer(30).sets_sight()};
    DispatchBench b(0x10);
    b.send(brain, M::Update, 200);
    EXPECT_EQ(b.guard.sight_enabled, 1);
    EXPECT_EQ(b.guard.state_timer, std::optional<std::uint32_t>{230u});
}

TEST(Dispatch, AnExitThatWritesTheStateIsTheStateLeft) {
    const FakeBrain brain{BrainRow(0x10, M::Update).requests(0x2E), BrainRow(0x10, M::Exit).writes_state(0x63)};
    DispatchBench b(0x10);
    // Muting starts at 1 to reveal which state counts as left: going from 0x10 to 0x2E keeps it,
    // while leaving 0x63 clears it.
    b.guard.reaction_muted = 1;
    b.send(brain, M::Update);
    EXPECT_EQ(b.guard.last_state, 0x63);
    EXPECT_EQ(b.guard.state, 0x2E);
    EXPECT_EQ(b.guard.reaction_muted, 0);  // the written 0x63 was left
}

TEST(Dispatch, MutesReactionsOnEnteringFourStatesAndUnmutesLeavingTwo) {
    struct Row {
        DroneState from, to;
        std::uint8_t muted_before, muted_after;
    };
    // The row from 0x63 to 0x12 fixes the order of the two rules: leaving clears the flag, then
    // entering sets it, so it ends at 1. The other way round it would end at 0. Leaving 0x12 or
    // 0x83 does not clear it.
    const Row rows[] = {
        {0x10, 0x12, 0, 1}, {0x10, 0x83, 0, 1}, {0x10, 0x63, 0, 1}, {0x10, 0x86, 0, 1}, {0x12, 0x10, 1, 1},
        {0x83, 0x10, 1, 1}, {0x63, 0x10, 1, 0}, {0x86, 0x10, 1, 0}, {0x63, 0x12, 1, 1}, {0x10, 0x2E, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int{row.from} << " -> " << int{row.to});
        const FakeBrain brain{BrainRow(row.from, M::SoundHeard).requests(row.to)};
        DispatchBench b(row.from);
        b.guard.reaction_muted = row.muted_before;
        b.send(brain, M::SoundHeard);
        EXPECT_EQ(b.guard.state, row.to);
        EXPECT_EQ(b.guard.reaction_muted, row.muted_after);
    }
}

TEST(Dispatch, AnEnterFromOutsideSetsTheStatesFlagsBeforeItsCodeRuns) {
    const FakeBrain brain;
    DispatchBench watchful(0x04);
    watchful.send(brain, M::Enter);
    // The record holds the flag as it was when the hook ran, which the guard's field after the
    // dispatch could not show. Index 0 belongs to the first bench, although all three share this
    // brain.
    EXPECT_EQ(brain.calls()[0].watchful, 1);
    EXPECT_EQ(watchful.guard.watchful, 1);
    DispatchBench muted(0x83);
    muted.send(brain, M::Enter);
    EXPECT_EQ(muted.guard.reaction_muted, 1);
    DispatchBench quiet(0x04);
    quiet.send(brain, M::Update);  // only an enter sets them
    EXPECT_EQ(quiet.guard.watchful, 0);
}

TEST(Dispatch, CarriesOutSeventeenChangesAndLeavesTheEighteenthForTheNextMessage) {
    // After the first change the two enters request each other without end. Odd changes enter 0x2E
    // and even ones 0x2F, so the 17th stops in 0x2E with 0x2F still requested.
    const FakeBrain brain{BrainRow(0x10, M::Update).requests(0x2E), BrainRow(0x2E, M::Enter).requests(0x2F),
                          BrainRow(0x2F, M::Enter).requests(0x2E)};
    DispatchBench b(0x10);
    b.send(brain, M::Update, 10);
    EXPECT_EQ(b.guard.state_log.size(), 17u);
    ASSERT_TRUE(b.guard.state_request.has_value());
    EXPECT_EQ(*b.guard.state_request, 0x2F);  // the 17th change entered 0x2E
    EXPECT_EQ(b.guard.state, 0x2E);
    // The request left over becomes change 18, stamped with the new tick 11. The limit starts
    // afresh for this dispatch, so the log grows to 17 + 17 = 34.
    b.send(brain, M::Update, 11);
    EXPECT_EQ(b.guard.state_log.size(), 34u);
    EXPECT_EQ(b.guard.state_log[17].state, 0x2F);
    EXPECT_EQ(b.guard.state_log[17].tick, 11u);
}

// state_request has room for one state, so a later request replaces an earlier one, and 0x2E is
// neither entered nor logged.
TEST(Dispatch, TwoRequestsInOneDeliveryCarryOutOnlyTheSecond) {
    DispatchBench b(0x10);
    // 0x10's code requests 0x2E but answers no, so state 0 is asked and requests 0x2F.
    const FakeBrain declines{BrainRow(0x10, M::SoundHeard).declines().requests(0x2E),
                             BrainRow(0x00, M::SoundHeard).requests(0x2F)};
    b.send(declines, M::SoundHeard);
    EXPECT_EQ(logged_states(b.guard), std::vector<DroneState>{0x2F});
}

TEST(Dispatch, DeliversAPostedMessageBeforeTheQueuedChangeWithItsOwnChanges) {
    const FakeBrain brain{BrainRow(0x10, M::Update).requests(0x2E).posts(M::TalkTurn),
                          BrainRow(0x10, M::TalkTurn).requests(0x2F)};
    DispatchBench b(0x10);
    b.send(brain, M::Update);
    // The nested dispatch took the replaced request; nothing was left for the outer loop.
    EXPECT_EQ(logged_states(b.guard), std::vector<DroneState>{0x2F});
    // Depth is 0 for the dispatch the test started and one more for each dispatch nested in it,
    // which tells apart calls that state and message alone could not.
    struct Seen {
        int depth;
        DroneState state;
        DroneMsg msg;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (const BrainCall& c : brain.calls()) seen.push_back({c.depth, c.state, c.msg});
    const std::vector<Seen> expected = {
        {0, 0x10, M::Update}, {1, 0x10, M::TalkTurn}, {1, 0x10, M::Exit}, {1, 0x2F, M::Enter}};
    EXPECT_EQ(seen, expected);
}

TEST(Dispatch, APostOnEveryDeliveryNestsSixteenDeepAndWaitsForTheNextDispatch) {
    const FakeBrain brain{BrainRow(0x08, M::TalkTurn).posts(M::TalkTurn)};
    DispatchBench b(0x08);
    b.send(brain, M::TalkTurn);
    // Depths 0 to 16 make 17 deliveries. The post made by the last one is not delivered but stays
    // in posted_msg.
    EXPECT_EQ(brain.calls().size(), 17u);
    EXPECT_EQ(brain.max_depth(), 16);
    ASSERT_TRUE(b.guard.posted_msg.has_value());
    EXPECT_EQ(*b.guard.posted_msg, 26);
    brain.clear_calls();
    b.send(brain, M::Update);
    // The new message goes first, at depth 0, and the post that was waiting follows at depth 1.
    // That delivery posts again, so a message is still waiting at the end.
    ASSERT_GE(brain.calls().size(), 2u);
    EXPECT_EQ(brain.calls()[0].msg, M::Update);
    EXPECT_EQ(brain.calls()[1].msg, M::TalkTurn);
    EXPECT_EQ(brain.calls()[1].depth, 1);
    EXPECT_TRUE(b.guard.posted_msg.has_value());
}

TEST(Dispatch, ARunawayOfPostsAndRequestsStaysBounded) {
    // Every enter requests the other state and posts a message whose delivery
    // requests again: without a bound on the whole dispatch each level would
    // nest anew below every change.
    const FakeBrain brain{BrainRow(0x2E, M::Enter).requests(0x2F).posts(M::TalkTurn),
                          BrainRow(0x2F, M::Enter).requests(0x2E).posts(M::TalkTurn),
                          BrainRow(0x10, M::Update).requests(0x2E)};
    DispatchBench b(0x10);
    b.send(brain, M::Update);
    EXPECT_EQ(brain.max_depth(), 16);
    // The ceiling is 17 changes for each of the depths 0 to 16, or 289. The exact number is left
    // open, and the checks below require that the last post and request are kept, not dropped.
    EXPECT_LE(b.guard.state_log.size(), 17u * 17u);
    EXPECT_TRUE(b.guard.posted_msg.has_value());
    EXPECT_TRUE(b.guard.state_request.has_value());
}

}  // namespace
}  // namespace gw::ai
