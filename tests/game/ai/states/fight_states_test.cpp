/*
 * Sends single messages to the production state code and reads from the guard what it decided. The
 * tests go through handle_message and not through a full dispatch, so a requested state stays in
 * state_request, where it can be checked. Others call the helpers directly, among them
 * start_fight, go_alert and ensure_burst. Random draws are part of the expected behaviour: a test
 * compares the draw count, or replays the draws on a copy of the generator made beforehand. Many
 * cases sit on both sides of a limit, so a changed comparison shows up.
 */
#include "game/ai/states/fight_states.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "core/switches.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/hit_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using M = DroneMsg;
using State = std::optional<std::uint8_t>;
using Tick = std::optional<std::uint32_t>;

// The default guard is armed, has rounds and has the player in view at distance 10, within its
// attack range of 20. Tests change just the fields that their case depends on, and ticks are
// counted against now, which is 1000.
struct FightBench {
    test::HitLevel lv;
    Rng rng = Rng::for_level(11);
    Drone g = test::hit_guard();
    std::uint32_t now = 1000;

    explicit FightBench(std::uint32_t level_id = 0x7000001) : lv(level_id) {
        g.held_weapon = 20;
        g.weapon_class = 5;
        g.dist_to_player = 10.0f;
        g.attack_range = 20.0f;
        g.view_on = 1;  // the player in view, with rounds in the clip
        g.clip = 8;
    }
    // Sets the guard's state as well as passing it, so that code reading either one sees the same
    // state. No exit or enter runs and no timer is cleared, so a second send on the same bench
    // builds on what the first one left.
    bool send(DroneState s, M m) {
        g.state = s;
        return handle_message(g, production_state_handlers(), lv.refs, rng, now, s, m);
    }
};

TEST(Alerted, AnUnarmedGuardNeverAims) {
    for (const std::uint8_t kind : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}}) {
        for (const std::uint32_t weapon : {0u, 1u}) {
            FightBench b;
            b.g.held_weapon = weapon;
            b.g.unarmed_kind = kind;
            b.send(0x56, M::Enter);
            // Kinds 0 and 1 lead to 0x12 and kind 2 to 0x66, with weapon 0 and weapon 1 alike. The
            // fight still counts as started, with alert at 1, although the guard has nothing to
            // aim.
            EXPECT_EQ(b.g.state_request, State{kind > 1 ? 0x66 : 0x12});
            EXPECT_EQ(b.g.fight_started, 1);
            EXPECT_EQ(b.g.alert, 1.0f);
        }
    }
}

TEST(Alerted, AnArmedGuardGoesAlertThenAims) {
    struct Row {
        const char* name;
        std::uint8_t type;
        bool property_24;
        std::uint8_t targetable;
        std::uint32_t last_seen;
        State request;
    };
    // With property 24 set, a player in view is enough for 0x67, and so is one seen up to 30 ticks
    // ago: 1000 - 970 = 30 still counts, 1000 - 969 = 31 gives 0x58. Without the property even a
    // player in view leads to 0x58.
    const Row rows[] = {
        {"plain", 3, false, 1, 0, 0x58},
        {"close enough to stand and fire", 3, true, 1, 0, 0x67},
        {"seen 30 ticks ago", 3, true, 0, 970, 0x67},
        {"seen 31 ticks ago", 3, true, 0, 969, 0x58},
        {"a type that only watches", 2, true, 1, 0, 0x2A},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FightBench b;
        b.g.drone_type = r.type;
        b.g.view_on = r.targetable;
        b.g.last_seen_tick = r.last_seen;
        if (r.property_24) test::set_property(b.g, 24);
        // An empty route still counts as a value, so the check below can tell that the alert
        // dropped it.
        b.g.move_route = objects::NavRoute{};
        b.send(0x56, M::Enter);
        EXPECT_EQ(b.g.state_request, r.request);
        EXPECT_EQ(b.g.alert_done, 1);
        EXPECT_EQ(b.g.reaction_muted, 1);
        EXPECT_EQ(b.g.status_flags, 0x10u);  // the team-1 alarm of an unseen alert
        if (r.type != 2) {
            EXPECT_FALSE(b.g.move_route.has_value());
            // Going to 0x67 also stores 0x68 as the state to follow; the 0x58 path leaves 0 there.
            EXPECT_EQ(b.g.after_arrival_state, r.request == State{0x67} ? 0x68 : 0);
        }
    }
}

TEST(Alerted, TheRangeTakesTheLargerLimitAndANaNLimitKeepsIt) {
    struct Row {
        float now_range, limit, expected;
    };
    // A comparison with NaN is false, so the limit may replace the range only when it compares as
    // larger. A maximum written the other way round, keeping the range only when it is the larger,
    // would store the NaN.
    const Row rows[] = {{5.0f, 8.0f, 8.0f}, {9.0f, 8.0f, 9.0f}, {5.0f, std::nanf(""), 5.0f}};
    for (const Row& r : rows) {
        FightBench b;
        b.g.range_now = r.now_range;
        b.g.range_limit = r.limit;
        b.g.range_timer = 7;
        EXPECT_EQ(start_fight(b.g, b.lv.refs, 1000), 0x3C);
        EXPECT_EQ(b.g.range_now, r.expected);
        EXPECT_EQ(b.g.range_timer, 0u);
        EXPECT_EQ(b.g.alert_clock, 1000u);
    }
    // On this level, with property 51 set, the answer is 0x3E and the alarm is raised. The range
    // stays at 1 although the limit of 8 is larger, so this path skips the step tested above.
    FightBench reset(0x7000009);
    reset.g.range_now = 1.0f;
    reset.g.range_limit = 8.0f;
    test::set_property(reset.g, 51);
    EXPECT_EQ(start_fight(reset.g, reset.lv.refs, 1000), 0x3E);
    EXPECT_EQ(reset.g.range_now, 1.0f);
    EXPECT_EQ(reset.g.status_flags, 0x01u);
    EXPECT_EQ(reset.g.alarm_posted, 1);
}

TEST(FireControl, StartsABurstOnlyWhenNotAimingAndNeverWhileBlocked) {
    struct Row {
        std::uint8_t blocked, aim_ready, burst_done;
        bool draws;
        std::uint8_t aim_after, done_after;
    };
    const Row rows[] = {
        {1, 0, 1, false, 0, 1},  // blocked: nothing at all
        {0, 1, 0, false, 1, 0},  // mid-burst
        {0, 1, 1, false, 1, 0},  // aiming, burst over: reopen without a new burst
        {0, 0, 1, true, 1, 0},   // a new burst
    };
    for (const Row& r : rows) {
        FightBench b;
        b.g.held_weapon = 6;  // a burst of 2 + below_int(3) rounds
        b.g.anim_hold = r.blocked;
        b.g.aim_ready = r.aim_ready;
        b.g.burst_done = r.burst_done;
        // The length of a burst with this weapon is drawn at random, so a moved draw count is the
        // sign that a new burst was started and not just reopened.
        const std::uint64_t draws = b.rng.draws;
        ensure_burst(b.g, b.lv.refs, b.rng, 1000);
        EXPECT_EQ(b.rng.draws != draws, r.draws);
        EXPECT_EQ(b.g.aim_ready, r.aim_after);
        EXPECT_EQ(b.g.burst_done, r.done_after);
    }
}

TEST(StandingFire, TurnsPastTheLimitAndGivesUpAfterSixteenUnseenTicks) {
    struct Row {
        float off;
        std::uint32_t unseen;
        bool turned;
        State request;
    };
    // The limit for turning lies between 0.5 and 0.53: a goal of 1.53 is pulled back to the
    // player's angle of 1.0, while 1.5 is left alone. Unseen ticks count separately, with 15
    // tolerated and 16 leading to 0x5C.
    const Row rows[] = {{0.5f, 0, false, {}}, {0.53f, 0, true, {}}, {0.0f, 15, false, {}}, {0.0f, 16, false, 0x5C}};
    for (const Row& r : rows) {
        FightBench b;
        b.g.angle_to_player = 1.0f;
        b.g.facing_goal = 1.0f + r.off;
        b.g.unseen_ticks = r.unseen;
        // The guard is aiming and its burst is over, because an update in mid-burst skips the
        // choice of a state, as the next test shows.
        b.g.aim_ready = 1;
        b.g.burst_done = 1;
        b.send(0x68, M::Update);
        EXPECT_EQ(b.g.facing_goal, r.turned ? 1.0f : 1.0f + r.off) << r.off;
        EXPECT_EQ(b.g.state_request, r.request) << r.unseen;
    }
}

TEST(StandingFire, MidBurstAsksNothingAndLogsOnlyWithGrenades) {
    for (const std::int16_t grenades : {std::int16_t{0}, std::int16_t{2}}) {
        FightBench b;
        b.g.id = 4;
        b.g.grenades = grenades;
        b.g.aim_ready = 1;
        b.g.burst_done = 0;
        const std::uint64_t draws = b.rng.draws;
        testing::internal::CaptureStderr();
        b.send(0x68, M::Update);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(b.rng.draws, draws);
        EXPECT_FALSE(b.g.state_request.has_value());
        // The expected text follows the log switch, so the test holds with logging on or off.
        // Without grenades nothing is logged in either case.
        EXPECT_EQ(log, grenades > 0 && ailog_on() ? "[ailog] guard 4 AIM_STAND_FIRE UPDATE: firing=1 burst_done=0 -- "
                                                    "combat_state skipped (mid-burst)\n"
                                                  : "");
    }
}

TEST(CrouchedFire, WaitsSixtyTicksBeforeItReloads) {
    // With now at 1000 these starts are 59 and 60 ticks old. The clip is empty in both cases, but
    // only the second guard asks for 0x71.
    for (const std::uint32_t since : {941u, 940u}) {
        FightBench b;
        b.g.state_since = since;
        b.g.clip = 0;
        b.g.aim_ready = 1;
        b.g.burst_done = 1;
        b.send(0x70, M::Update);
        EXPECT_EQ(b.g.state_request, since == 940 ? State{0x71} : State{});
    }
}

TEST(FightStates, DrawWhatTheyDrawInOrder) {
    struct Row {
        const char* name;
        DroneState s;
        float dist;
        bool property_17;
        // The expected timer (or variant) from a copy of the generator.
        std::function<std::uint32_t(Rng&)> expect;
        bool timer;  // else the animation variant
    };
    const Row rows[] = {
        {"backing off", 0x6D, 3.0f, false, [](Rng& r) { return 1000 + 120 + 60 * r.below_int(4); }, true},
        {"crouching", 0x6E, 3.0f, false, [](Rng& r) { return 1000 + 120 + r.below_int(60); }, true},
        {"side step", 0x75, 3.0f, false, [](Rng& r) { return 1000 + 120 + 60 * r.below_int(4); }, true},
        {"roll", 0x78, 3.0f, false, [](Rng& r) { return 1000 + 120 + 60 * r.below_int(2); }, true},
        {"strike", 0x72, 3.0f, false, [](Rng& r) { return r.below_int(4); }, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FightBench b;
        b.g.aim_ready = 1;  // no new burst on entering
        b.g.burst_done = 0;
        b.g.dist_to_player = r.dist;
        // The copy has to be made before the send, while both generators are at the same point. If
        // they are equal afterwards, the state drew exactly what the row describes and nothing
        // more.
        Rng copy = b.rng;
        const std::uint32_t expected = r.expect(copy);
        b.send(r.s, M::Enter);
        EXPECT_EQ(b.rng, copy);
        if (r.timer)
            EXPECT_EQ(b.g.state_timer, Tick{expected});
        else
            EXPECT_EQ(b.g.anim_variant, expected);
    }
}

TEST(FightStates, TheStanceChoiceDrawsOnlyWhenEverythingElseHolds) {
    struct Row {
        bool property_17;
        float dist;
        bool draws;
    };
    const Row rows[] = {{false, 8.0f, false}, {true, 5.9f, false}, {true, 6.0f, true}};
    for (const Row& r : rows) {
        FightBench b;
        b.lv.anims = test::anim_tables(119, {0x05, 0x0A});
        if (r.property_17) test::set_property(b.g, 17);
        b.g.dist_to_player = r.dist;
        b.g.health = 0.0f;  // a guard without health does not bark, so draws nothing for it
        Rng copy = b.rng;
        // The && keeps the copy from advancing when no draw is expected, so comparing the
        // generators also proves that the state drew nothing. A nonzero draw means 0x70; a zero,
        // or no draw, means 0x68.
        const bool crouch = r.draws && copy.below_int(2) != 0;
        b.send(0x5B, M::Enter);
        EXPECT_EQ(b.rng, copy);
        EXPECT_EQ(b.g.state_request, State{crouch ? 0x70 : 0x68});
    }
}

TEST(FightStates, TheUnarmedFlightLeavesWithAGunAndStandingUpNeedsOne) {
    FightBench b;
    b.g.unarmed_kind = 2;
    b.g.held_weapon = 1;
    // Leaving 0x66 is what arms this guard: the exit replaces weapon 1 with weapon 6 and fills its
    // clip of 16.
    b.send(0x66, M::Exit);
    EXPECT_EQ(b.g.held_weapon, 6u);
    EXPECT_EQ(b.g.weapon_class, 4);
    EXPECT_EQ(b.g.clip, 16);
    EXPECT_EQ(b.g.clip_size, 16u);

    // Weapon 80 does not do for standing up to fire, so the enter sends the guard to 0x66. The
    // default weapon 20 passes and requests nothing until the animation is done.
    FightBench unarmed;
    unarmed.g.held_weapon = 80;
    unarmed.send(0x67, M::Enter);
    EXPECT_EQ(unarmed.g.state_request, State{0x66});
    FightBench ready;
    ready.send(0x67, M::Enter);
    EXPECT_FALSE(ready.g.state_request.has_value());
    // The same guard is used twice, and each AnimDone overwrites the request before it. The limit
    // matches standing fire: 15 unseen ticks go on to 0x68, 16 give up with 0x5C.
    for (const std::uint32_t unseen : {15u, 16u}) {
        ready.g.unseen_ticks = unseen;
        ready.send(0x67, M::AnimDone);
        EXPECT_EQ(ready.g.state_request, State{unseen >= 16 ? 0x5C : 0x68});
    }
}

TEST(FightStates, HoldingFiresOnlyAtASeenPlayerAndLetsALostOneGo) {
    struct Row {
        std::uint8_t seen, blocked, targetable;
        State request;
        std::uint8_t aim;
    };
    const Row rows[] = {{1, 0, 1, {}, 1}, {1, 1, 1, {}, 0}, {0, 0, 1, {}, 0}, {1, 0, 0, 0x60, 9}};
    for (const Row& r : rows) {
        FightBench b;
        // Without stay the update leaves for 0x67, as the last case shows, and the rows would
        // never get to the aiming they test.
        b.g.stay = 1;
        b.g.seen = r.seen;
        b.g.anim_hold = r.blocked;
        b.g.view_on = r.targetable;
        // The value 9 is neither of the results, so finding it afterwards shows that the update
        // left for 0x60 without touching the aim. A blocked guard, or one that does not see the
        // player, has it set to 0.
        b.g.aim_ready = 9;
        b.send(0x59, M::Update);
        EXPECT_EQ(b.g.state_request, r.request);
        EXPECT_EQ(b.g.aim_ready, r.aim);
    }
    FightBench moving;
    moving.send(0x59, M::Update);
    EXPECT_EQ(moving.g.state_request, State{0x67});
}

TEST(FightStates, LookingAroundEndsOnTheWayBack) {
    FightBench b;
    b.g.return_state = 0x20;
    b.g.return_point = {1.0f, 2.0f, 3.0f};
    b.g.looked_around = 1;
    // The three messages form a chain: the timer requests an animation with 36 as its follow-up,
    // TurnDoneB one with 37, and ActionDone ends the search. The end sends the guard through 0x63
    // to return_point, with return_state stored for its arrival.
    b.send(0x65, M::StateTimer);
    EXPECT_EQ(b.g.anim_request->then_msg, 36);
    b.send(0x65, M::TurnDoneB);
    EXPECT_EQ(b.g.anim_request->then_msg, 37);
    b.send(0x65, M::ActionDone);
    EXPECT_EQ(b.g.state_request, State{0x63});
    EXPECT_EQ(b.g.after_arrival_state, 0x20);
    EXPECT_EQ(b.g.goal, (std::optional<Vec3>{Vec3{1.0f, 2.0f, 3.0f}}));
    EXPECT_EQ(b.g.looked_around, 0);
    EXPECT_EQ(b.g.alert, 0.0f);
}

TEST(ReachTests, StrikeRangeAndTheReasonsTheGuardCannotReach) {
    FightBench b;
    b.lv.anims = test::anim_tables(119, {61});
    b.g.melee_ok = 1;
    b.g.dist_to_player = 1.5f;
    EXPECT_TRUE(player_in_reach(b.g, b.lv.refs));
    b.g.dist_to_player = 1.51f;
    EXPECT_FALSE(player_in_reach(b.g, b.lv.refs));
    b.g.dist_to_player = 1.0f;
    b.g.melee_ok = 0;
    EXPECT_FALSE(player_in_reach(b.g, b.lv.refs));

    struct Row {
        float dist, bearing;
        std::uint8_t armed;
        bool cannot;
    };
    // The limit is 12 against an armed player and 2 against an unarmed one, and both limits still
    // count as reachable. The last two rows are well within 12, so the bearing decides: a quarter
    // turn is about 1.5708, so -1.5709 is just outside and 1.5707 just inside.
    const Row rows[] = {{12.0f, 0.0f, 1, false}, {12.01f, 0.0f, 1, true},   {2.0f, 0.0f, 0, false},
                        {2.01f, 0.0f, 0, true},  {5.0f, -1.5709f, 1, true}, {5.0f, 1.5707f, 1, false}};
    // The distance and bearing reasons, without a world to test the line against.
    TickRefs no_world = b.lv.refs;
    no_world.world = nullptr;
    for (const Row& r : rows) {
        Drone g = test::hit_guard();
        g.dist_to_player = r.dist;
        g.bearing_offset = r.bearing;
        g.player_armed = r.armed;
        EXPECT_EQ(cannot_reach_player(g, no_world), r.cannot) << r.dist << " " << r.bearing;
    }
}

TEST(GoAlert, AnAlertedGuardIsLeftAlone) {
    FightBench b;
    // The guard is given a sighting and a state to go to, which would otherwise matter. An answer
    // of 0, with alert still at 0.25, no start tick and no draws, shows that the call returned
    // before using them.
    b.g.alert_done = 1;
    b.g.alert = 0.25f;
    b.g.engaged_seen = 1;
    b.g.state_on_alert = 0x56;
    const std::uint64_t draws = b.rng.draws;
    EXPECT_EQ(go_alert(b.g, b.lv.refs, b.rng, 1000), 0);
    EXPECT_EQ(b.g.alert, 0.25f);
    EXPECT_EQ(b.g.alert_since, 0u);
    EXPECT_EQ(b.g.engaged, 0);
    EXPECT_EQ(b.rng.draws, draws);

    // Unless the level rule of the first step applies: it fights at once.
    FightBench lvl(0x7000007);
    lvl.g.engaged_seen = 1;
    test::set_property(lvl.g, 26);
    // The sight range rises from 10 to the engage range of 30, and the extra view range drops to
    // 0. Calling again one tick later answers 0, so the rule does not start the fight twice.
    lvl.g.sight_range = 10.0f;
    lvl.g.engage_range = 30.0f;
    lvl.g.view_range_extra = 2.0f;
    EXPECT_EQ(go_alert(lvl.g, lvl.lv.refs, lvl.rng, 1000), 0x3C);
    EXPECT_EQ(lvl.g.sight_range, 30.0f);
    EXPECT_EQ(lvl.g.view_range_extra, 0.0f);
    EXPECT_EQ(go_alert(lvl.g, lvl.lv.refs, lvl.rng, 1001), 0);
}

TEST(GoAlert, AWatchingTypeStaysPutWithItsSecondBits) {
    FightBench b;
    b.g.drone_type = 2;
    // The answer is 0x56 and not this 0x30, which is cleared. The type changes from 2 to 0x19,
    // stay is set, and the saved words replace the current ones, seen in the third word becoming
    // 5.
    b.g.state_on_alert = 0x30;
    b.g.saved_bits = std::array<std::uint32_t, 3>{0, 0, 5};
    EXPECT_EQ(go_alert(b.g, b.lv.refs, b.rng, 1000), 0x56);
    EXPECT_EQ(b.g.drone_type, 0x19);
    EXPECT_EQ(b.g.stay, 1);
    EXPECT_EQ(b.g.state_on_alert, 0);
    EXPECT_EQ(b.g.bit_words[2], 5u);
    EXPECT_EQ(b.g.bits_swapped, 1);
    EXPECT_EQ(b.g.after_arrival_state, 0x56);
    EXPECT_EQ(b.g.alert_since, 1000u);

    // Another type takes its new type from type_on_alert, which is then set to 0 so that the
    // switch happens once. Property 82 adds a mission event, left pending on the guard.
    FightBench other;
    other.g.drone_type = 3;
    other.g.type_on_alert = 5;
    other.g.state_on_alert = 0xB4;
    test::set_property(other.g, 82);
    EXPECT_EQ(go_alert(other.g, other.lv.refs, other.rng, 1000), 0x56);
    EXPECT_EQ(other.g.drone_type, 5);
    EXPECT_EQ(other.g.type_on_alert, 0);
    ASSERT_TRUE(other.g.pending_mission_event.has_value());
    EXPECT_EQ(other.g.pending_mission_event->event, 0x04000033u);
}

TEST(GoAlert, ASeenAlertDrawsOnceForTheFireMoveWithBit27) {
    for (const bool bit27 : {false, true}) {
        FightBench b;
        b.g.engaged_seen = 1;
        b.g.health = 0.0f;  // no barks
        // Barks and the fire move could draw as well, so both are silenced. What remains is the
        // single draw made with bit 27, and the answer is 0 either way.
        b.g.stay = 1;       // the fire move itself answers nothing and draws nothing
        if (bit27) test::set_property(b.g, 27);
        const std::uint64_t draws = b.rng.draws;
        EXPECT_EQ(go_alert(b.g, b.lv.refs, b.rng, 1000), 0);
        EXPECT_EQ(b.rng.draws - draws, bit27 ? 1u : 0u);
    }
}

}  // namespace
}  // namespace gw::ai
