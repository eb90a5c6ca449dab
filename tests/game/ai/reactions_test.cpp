/*
 * Checks how a guard reacts to damage, stun shots and events, from the single reaction functions
 * up to a full knock-down and recovery. A message sent through ReactionBench is routed by the
 * guard's state, and the reaction leaves its result on the guard as a requested state, a state to
 * return to, a timer or an animation. The table tests send one message and inspect the request
 * while it is still pending; the longer Stunned test dispatches messages so that the state changes
 * are carried out, and moves the clock by hand. The return state links the tests, since several
 * reactions store it and the level can override it.
 */
#include "game/ai/reactions.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/fight_states.hpp"
#include "support/game/ai/hit_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using M = DroneMsg;
using State = std::optional<std::uint8_t>;

// Holds one guard, its level, a seeded generator and a clock that moves only when a test sets it,
// so expected timers are plain sums on 1000. The default level is neither one of the two that
// reset a guard nor the one that raises the mission event.
struct ReactionBench {
    test::HitLevel lv;
    Rng rng = Rng::for_level(7);
    Drone g = test::hit_guard();
    std::uint32_t now = 1000;

    explicit ReactionBench(std::uint32_t level_id = 0x7000001) : lv(level_id) {}
    // The message as the machine routes it, in state `s`.
    bool send(DroneState s, M m) {
        // The guard's own state and the state passed for routing are kept equal. A requested
        // change is not carried out here, which is why tests can read state_request afterwards.
        g.state = s;
        return handle_message(g, production_state_handlers(), lv.refs, rng, now, s, m);
    }
    // The message with the state changes it queues carried out.
    void dispatch(M m) { dispatch_message(g, lv.refs, rng, now, m); }
};

TEST(StateResume, ReadsTheHitReturnColumn) {
    struct Row {
        DroneState s;
        DroneState to;
        std::uint8_t kind;
    };
    // A target of 0 means that the guard comes back to the state it was hit in: area damage in
    // 0x68 stores 0x68, while in 0x2A it stores 0x2B.
    const Row rows[] = {
        {0x00, 0, 0},    {0x02, 0, 2},    {0x04, 0x56, 0}, {0x2A, 0x2B, 1}, {0x2B, 0, 1}, {0x59, 0, 1},
        {0x67, 0x68, 1}, {0x68, 0, 1},    {0x69, 0, 0},    {0x6E, 0, 2},    {0x80, 0, 2}, {0x85, 0, 2},
        {0x86, 0x88, 0}, {0x94, 0x9C, 0}, {0x97, 0, 2},    {0xC1, 0xBE, 1}, {0xFF, 0, 2},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(state_resume(r.s).state, r.to) << std::hex << int{r.s};
        EXPECT_EQ(state_resume(r.s).kind, r.kind) << std::hex << int{r.s};
    }
}

TEST(FlinchReturn, SendsEachFlinchingStateBackWhereItBelongs) {
    // 0x12 is the one row that answers itself, and 0x33 answers 0. The pair 0x0D and 0x0E appears
    // again in the area damage rows as the stored return state.
    const std::pair<DroneState, DroneState> rows[] = {{0x0D, 0x0E}, {0x11, 0x12}, {0x13, 0x12}, {0x35, 0x12},
                                                      {0x14, 0x56}, {0x31, 0x56}, {0x32, 0x33}, {0x33, 0},
                                                      {0x3E, 0x89}, {0x12, 0x12}};
    for (const auto& [s, to] : rows) EXPECT_EQ(flinch_return(s), to) << std::hex << int{s};
}

TEST(StunHit, KnocksAGuardDownOnceTheShotsPassTwiceItsHealth) {
    ReactionBench b;
    // Health 10 puts the limit at 20 hits. The count must pass it, so the twentieth hit changes
    // nothing and the next one requests 0x4A.
    b.g.health = 10.0f;
    b.g.weapon_class = 4;
    b.g.held_weapon = 6;
    b.g.state = 0x56;
    for (int i = 0; i < 20; ++i) stun_hit(b.g, 0x7000001);
    EXPECT_EQ(b.g.stun_hits, 20);
    EXPECT_FALSE(b.g.state_request.has_value());
    stun_hit(b.g, 0x7000001);
    EXPECT_EQ(b.g.state_request, State{0x4A});
    EXPECT_EQ(b.g.hit_return_state, 0);  // only the level reset stores a return state
    EXPECT_FALSE(b.g.pending_mission_event.has_value());

    // Health below one converts to 0, and no health at all (NaN) too.
    for (const float h : {-5.0f, 0.5f, std::nanf("")}) {
        // With a limit of 0 the very first hit is enough. NaN needs its own case because
        // converting it to an integer directly is undefined in C++.
        Drone g = test::hit_guard();
        g.health = h;
        stun_hit(g, 0x7000001);
        EXPECT_EQ(g.state_request, State{0x4A}) << h;
    }
    // The count stops at its top.
    Drone full = test::hit_guard();
    // A 16-bit count that wrapped would start again from 0 and the guard would forget its hits;
    // the huge health lets the test look at the count by itself.
    full.stun_hits = 0xFFFF;
    full.health = 1e9f;
    stun_hit(full, 0x7000001);
    EXPECT_EQ(full.stun_hits, 0xFFFF);
    // An unarmed guard on the one level raises the mission event.
    Drone unarmed = test::hit_guard();
    // Held weapon 1 is what counts as unarmed here, and 0x7000007 is the level that raises the
    // event.
    unarmed.held_weapon = 1;
    stun_hit(unarmed, 0x7000007);
    ASSERT_TRUE(unarmed.pending_mission_event.has_value());
    EXPECT_EQ(unarmed.pending_mission_event->event, 0x4000033u);
    EXPECT_EQ(unarmed.pending_mission_event->channel, 99);
}

TEST(LevelReset, SendsAnEngagedGuardBackToPatrolOnTheTwoLevels) {
    // The first two levels reset the guard; the third is the control, where the state passed in is
    // stored unchanged.
    for (const std::uint32_t level : {0x7000009u, 0x700000Au, 0x7000001u}) {
        for (const std::uint8_t engaged : {std::uint8_t{0}, std::uint8_t{1}}) {
            Drone g = test::hit_guard(0x04);
            g.engaged = engaged;
            g.fight_started = 1;
            g.status_flags = 0x21;
            g.drone_type = 3;
            g.bit_words = {1, 2, 3};
            // These are the words to be restored. With bits_swapped at 1 an engaged guard gets
            // them back, so bit_words[0] goes from 1 to 7 and the flag drops to 0.
            g.saved_bits = std::array<std::uint32_t, 3>{7, 8, 9};
            g.bits_swapped = 1;
            store_hit_return(g, 0x56, level);
            const bool reset = level != 0x7000001;
            // On a reset level the 0x56 passed in is replaced, by 0x15 for an engaged guard and by
            // 0x14 for another.
            EXPECT_EQ(g.hit_return_state, !reset ? 0x56 : engaged ? 0x15 : 0x14) << level;
            // Only the engaged guard loses its type, flags and engagement; the other one just gets
            // a different return state.
            const bool cleared = reset && engaged;
            EXPECT_EQ(g.drone_type, cleared ? 9 : 3);
            EXPECT_EQ(g.base_type, cleared ? 7 : 0);
            EXPECT_EQ(g.status_flags, cleared ? 0u : 0x21u);
            EXPECT_EQ(g.after_arrival_state, cleared ? 0x14 : 0);
            EXPECT_EQ(g.converted_state, cleared ? 0x89 : 0);
            EXPECT_EQ(g.bit_words[0], cleared ? 7u : 1u);
            EXPECT_EQ(g.bits_swapped, cleared ? 0 : 1);
            EXPECT_EQ(g.engaged, cleared ? 0 : engaged);
        }
    }
}

TEST(AreaDamage, ChoosesTheHitStateAndTheReturnByState) {
    struct Row {
        DroneState s;
        bool answer;
        State request;
        std::uint8_t hit_return;  // 0x99: untouched
    };
    // Rows that answer false request nothing, so the message counts as unhandled. The two rows
    // that request 0x44 store no return state, since that guard dies. The rest request 0x54 and
    // store a return state unless the guard was in 0x53 or 0x55.
    const Row rows[] = {
        {0x00, false, {}, 0x99},   // the base state ignores it
        {0x02, false, {}, 0x99},   // no reaction in the table
        {0x82, false, {}, 0x99},   // 0x80..0x85 read no entry
        {0x55, true, 0x54, 0x99},  // waiting: no return stored
        {0x53, true, 0x54, 0x99},  //
        {0x0D, true, 0x54, 0x0E},  //
        {0x0E, true, 0x54, 0x0E},  // the current state
        {0x3F, true, 0x44, 0x99},  //
        {0x4B, true, 0x44, 0x99},  // a stunned guard dies
        {0x04, true, 0x54, 0x56},  // a listed kind-0 state
        {0x5C, true, 0x54, 0x5C},  // a listed state that comes back to itself
        {0x2A, true, 0x54, 0x2B},  // kind 1
        {0x68, true, 0x54, 0x68},  // kind 1, itself
    };
    for (const Row& r : rows) {
        ReactionBench b;
        // 0x99 is no return state used in the table, so finding it afterwards proves that nothing
        // was stored.
        b.g.hit_return_state = 0x99;
        EXPECT_EQ(b.send(r.s, M::AreaDamage), r.answer) << std::hex << int{r.s};
        EXPECT_EQ(b.g.state_request, r.request) << std::hex << int{r.s};
        EXPECT_EQ(b.g.hit_return_state, r.hit_return) << std::hex << int{r.s};
    }
}

TEST(SpecialEvent, StartsTheShortSequenceUnlessThePropertiesSayNo) {
    struct Row {
        DroneState s;
        std::uint32_t property;  // 0: none
        std::uint32_t level;
        std::uint8_t engaged;
        State request;
        std::uint8_t hit_return;
        std::optional<std::uint32_t> timer;
    };
    // Every row answers true, even where nothing happens: properties 52 and 54 block the sequence,
    // and a guard already in 0x7B is left alone. In 0x7C only the timer is renewed, 1000 + 5.
    // State 0x04 normally returns to 0x56, but the reset levels turn that into 0x14, or 0x15 when
    // engaged. State 0x02, which ignores area damage, does react here.
    const Row rows[] = {
        {0x5A, 52, 0x7000001, 0, {}, 0x99, {}},  {0x5A, 54, 0x7000001, 0, {}, 0x99, {}},
        {0x7B, 0, 0x7000001, 0, {}, 0x99, {}},   {0x7C, 0, 0x7000001, 0, {}, 0x99, 1005},
        {0x5A, 0, 0x7000001, 0, 0x7B, 0x5A, {}}, {0x04, 0, 0x7000001, 0, 0x7B, 0x56, {}},
        {0x02, 0, 0x7000001, 0, 0x7B, 0x02, {}}, {0x04, 0, 0x700000A, 0, 0x7B, 0x14, {}},
        {0x04, 0, 0x7000009, 1, 0x7B, 0x15, {}},
    };
    for (const Row& r : rows) {
        ReactionBench b(r.level);
        b.g.hit_return_state = 0x99;
        b.g.engaged = r.engaged;
        // Zero stands for no property in this table, so property 0 itself cannot be tested with
        // it.
        if (r.property != 0) test::set_property(b.g, r.property);
        EXPECT_TRUE(b.send(r.s, M::SpecialEvent));
        EXPECT_EQ(b.g.state_request, r.request) << std::hex << int{r.s};
        EXPECT_EQ(b.g.hit_return_state, r.hit_return) << std::hex << int{r.s};
        EXPECT_EQ(b.g.state_timer, r.timer);
    }
}

TEST(SeenEvent, ReachesTheListedStatesAndKnocksTheGuardOut) {
    int listed = 0;
    // The counter is an int because an 8-bit one would wrap to 0 before reaching 256 and the loop
    // would not end.
    for (int s = 0; s < 256; ++s) listed += reacts_to_seen_event(static_cast<DroneState>(s)) ? 1 : 0;
    // The total catches a state added to or dropped from the list, but not one exchanged for
    // another.
    EXPECT_EQ(listed, 116);

    ReactionBench b;
    b.g.awake = 0;
    EXPECT_TRUE(b.send(0x68, M::EventSeen));
    EXPECT_EQ(b.g.state_request, State{0x4D});
    EXPECT_EQ(b.g.hit_return_state, 0x68);
    EXPECT_EQ(b.g.awake, 1);

    // An unlisted state answers false. The base state answers true and still requests nothing, so
    // the answer alone does not say that the guard reacted.
    ReactionBench off;
    EXPECT_FALSE(off.send(0x06, M::EventSeen));
    EXPECT_TRUE(off.send(0x00, M::EventSeen));
    EXPECT_FALSE(off.g.state_request.has_value());

    // Knocked out already: the event keeps it down 18 ticks per missing stamina, less one.
    ReactionBench out;
    // Ten points are missing from a full 200, which gives 18 x 10 - 1 = 179 ticks.
    out.g.stamina = 190;
    EXPECT_TRUE(out.send(0x4E, M::EventSeen));
    EXPECT_EQ(out.g.state_timer, std::optional<std::uint32_t>{1000 + 179});

    // Property 28: a class-5 guard only flinches in place; another ignores it.
    for (const std::uint16_t weapon_class : {std::uint16_t{5}, std::uint16_t{4}}) {
        ReactionBench p;
        test::set_property(p.g, 28);
        p.g.weapon_class = weapon_class;
        const std::uint64_t draws = p.rng.draws;
        EXPECT_TRUE(p.send(0x68, M::EventSeen));
        EXPECT_FALSE(p.g.state_request.has_value());
        EXPECT_EQ(p.g.anim_request.has_value(), weapon_class == 5);
        // The flinch is chosen without a random draw, so it leaves later draws unshifted.
        EXPECT_EQ(p.rng.draws, draws);
    }
}

TEST(StunHitB, CountsAndStunsTheListedStates) {
    struct Row {
        DroneState s;
        bool answer;
        State request;
    };
    // 0x4B and 0x51 accept the message without acting on it, while 0x8A refuses it.
    const Row rows[] = {{0x4C, true, 0x50}, {0x4F, true, 0x50}, {0x53, true, 0x50}, {0x97, true, 0x50},
                        {0x8A, false, {}},  {0x4B, true, {}},   {0x51, true, {}}};
    for (const Row& r : rows) {
        ReactionBench b;
        b.g.hit_return_state = 0x99;
        EXPECT_EQ(b.send(r.s, M::StunHit), r.answer) << std::hex << int{r.s};
        EXPECT_EQ(b.g.state_request, r.request) << std::hex << int{r.s};
        EXPECT_EQ(b.g.stun_hits_25, r.request ? 1u : 0u);
        // A guard hit in 0x53 keeps the return state it already had; storing 0x53 would send it
        // back to waiting. The other stunned states store themselves.
        EXPECT_EQ(b.g.hit_return_state, r.request && r.s != 0x53 ? r.s : 0x99);
    }
    ReactionBench top;
    // The counter stays at its top value, since one more would wrap it to 0.
    top.g.stun_hits_25 = 0xFFFFFFFFu;
    top.send(0x68, M::StunHit);
    EXPECT_EQ(top.g.stun_hits_25, 0xFFFFFFFFu);
}

TEST(NearbyEvent, HoldsTheReturnPointOnceForGuardsWithTheProperty) {
    struct Row {
        DroneState s;
        bool property;
        std::uint8_t held;
        bool answer;
        bool stored;
    };
    // Only the last row meets every condition: a state that takes part, the property set and no
    // return point held yet. A point already held is not overwritten. 0x0A and 0x3E differ from
    // the other rows in answering false.
    const Row rows[] = {
        {0x4B, true, 0, true, false},  {0x81, true, 0, true, false},  {0x20, false, 0, true, false},
        {0x0A, true, 0, false, false}, {0x3E, true, 0, false, false}, {0x20, true, 1, true, false},
        {0x20, true, 0, true, true},
    };
    for (const M m : {M::NearbyEvent17, M::NearbyEvent18}) {
        for (const Row& r : rows) {
            ReactionBench b;
            b.g.pos = {1.0f, 2.0f, 3.0f};
            b.g.return_held = r.held;
            // Each message looks at its own property, 40 for NearbyEvent17 and 39 for
            // NearbyEvent18.
            if (r.property) test::set_property(b.g, m == M::NearbyEvent17 ? 40 : 39);
            EXPECT_EQ(b.send(r.s, m), r.answer) << std::hex << int{r.s};
            EXPECT_EQ(b.g.return_state, r.stored ? r.s : 0);
            if (r.stored) {
                // The stored point lies 0.6 below the guard's position, here at 1.4.
                EXPECT_EQ(b.g.return_point.y, 2.0f - 0.6f);
            }
        }
    }
}

TEST(Stunned, TwentyOneStunShotsFellAGuardThatGetsUpOnceThePlayerStepsAway) {
    ReactionBench b;
    b.g.state = 0x56;
    b.g.health = 10.0f;
    b.g.weapon_class = 4;
    b.g.held_weapon = 6;
    b.g.stamina = 100;
    for (int i = 0; i < 20; ++i) b.dispatch(M::StunShot);
    EXPECT_EQ(b.g.state, 0x56);
    const std::uint64_t draws = b.rng.draws;
    b.dispatch(M::StunShot);
    ASSERT_EQ(b.g.state, 0x4A);
    EXPECT_EQ(b.rng.draws - draws, 1u);  // the fall's draw; a class-4 guard keeps its weapon
    EXPECT_EQ(b.g.down_ticks, 599u);     // 100 x 5.9999995, rounded toward zero
    EXPECT_TRUE(b.g.down_anim == 0x31 || b.g.down_anim == 0x32);
    // The fall waits 30 ticks from the current time, so the stun shot at 1010 below moves the
    // timer to 1040.
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{1030});
    EXPECT_EQ(b.g.mode, 2);
    EXPECT_EQ(b.g.sight_enabled, 0);

    // A further stun shot while falling restarts the fall's wait.
    b.now = 1010;
    b.dispatch(M::StunShot);
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{1040});
    // Before the fall animation shows, the timer only waits five more ticks.
    b.now = 1040;
    b.dispatch(M::StateTimer);
    EXPECT_EQ(b.g.state, 0x4A);
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{1045});
    // Nothing in this test plays animations, so the fall is marked as showing by hand; otherwise
    // the timer would go on adding five ticks.
    b.g.anim_state = b.g.down_anim;
    b.now = 1045;
    b.dispatch(M::StateTimer);
    ASSERT_EQ(b.g.state, 0x4B);
    EXPECT_EQ(b.g.kept_down_flag, 1);
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{1045 + 599});

    // 3.9 across and 3.0 above keeps it down; 4.0 across lets it up.
    b.g.player_pos = {b.g.pos.x + 3.9f, b.g.pos.y + 3.0f, b.g.pos.z};
    // 1644 is when the wait set above runs out, 1045 + 599. With the player still near, the guard
    // is checked again 300 ticks later, at 1944.
    b.now = 1644;
    b.dispatch(M::StateTimer);
    EXPECT_EQ(b.g.state, 0x4B);
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{1944});
    b.g.player_pos = {b.g.pos.x + 4.0f, b.g.pos.y, b.g.pos.z};
    b.now = 1944;
    b.dispatch(M::StateTimer);
    ASSERT_EQ(b.g.state, 0x4C);
    EXPECT_EQ(b.g.kept_down_flag, 0);
    EXPECT_EQ(b.g.held_weapon, 6u);
    // Getting up leaves the guard with the weapon it held and a clip of 16.
    EXPECT_EQ(b.g.clip, 16);
    ASSERT_TRUE(b.g.anim_request.has_value());
    EXPECT_EQ(b.g.anim_request->state, 0x76);
    EXPECT_EQ(b.g.anim_request->then_state, 0x56);  // a team-1 guard fights on
}

TEST(Stunned, AStunShotWhileKeptDownRestartsTheWaitOrTheFall) {
    for (const std::uint16_t fall : {std::uint16_t{0x31}, std::uint16_t{0x32}}) {
        ReactionBench b;
        b.g.state = 0x4B;
        b.g.down_anim = fall;
        b.g.down_ticks = 50;
        EXPECT_TRUE(b.send(0x4B, M::StunShot));
        // The two falls differ: with 0x32 the wait starts over at 1000 + 50 and the state stays,
        // while with 0x31 the guard goes back to 0x4A and no timer is set here.
        EXPECT_EQ(b.g.state_timer, fall == 0x32 ? std::optional<std::uint32_t>{1050} : std::nullopt);
        EXPECT_EQ(b.g.state_request, fall == 0x32 ? State{} : State{0x4A});
    }
}

// The captured text must hold the debug line alone: with the guards' log on
// (read once per process) the state changes would add theirs.
TEST(Stunned, TheDebugSwitchWritesWhetherTheGuardIsKeptDown) {
    if (ailog_on())
        GTEST_SKIP() << "GW_AILOG is on in this process; run this test as the CTest entry game.Stunned, "
                        "which leaves it off";
    ReactionBench b;
    b.g.state = 0x4B;
    // At distance 0 the guard is certain to be kept down, which fixes the text of the debug line.
    b.g.player_pos = b.g.pos;
    ::setenv("GW_GUARD_DBG", "1", 1);
    // The capture covers both timer messages. The second is sent after the variable is removed, so
    // a single captured line shows that the switch is looked up again for each message and not
    // remembered from the first.
    testing::internal::CaptureStderr();
    b.send(0x4B, M::StateTimer);
    ::unsetenv("GW_GUARD_DBG");
    b.g.player_pos.x += 10.0f;
    b.send(0x4B, M::StateTimer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " [dbg] STUNNED TIMER_C kept_down true\n");
}

}  // namespace
}  // namespace gw::ai
