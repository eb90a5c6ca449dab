/*
 * Runs the combat routines one at a time on a prepared guard and checks three things: the state
 * each one answers, the state or animation request it leaves on the guard, and how many random
 * draws it used. CombatBench holds the level, the generator and the guard, and Gate adds a
 * scripted planner for the aim gate and the route outcome. Where a roll decides the branch, the
 * test first reads the coming roll from a copy of the generator and works out the expected answer.
 * That forecast has to come before the call, because the call moves the generator on.
 */
#include "game/ai/combat.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/switches.hpp"

#include "support/game/ai/hit_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// The routines write requests, pick ticks and draws into the bench, so nearly every case builds
// its own. The default seed is the 3 that later checks pass to Rng::for_level when they compare
// the draw count with a fresh generator to show that nothing was drawn.
struct CombatBench {
    test::HitLevel lv;
    Rng rng;
    Drone g = test::hit_guard(0x5B);

    explicit CombatBench(std::uint32_t seed = 3) : rng(Rng::for_level(seed)) {
        lv.anims = test::anim_tables(119, {4, 5, 12, 13, 41, 42, 83, 90, 91, 0x49});
        g.pos = {0.0f, 1.0f, 5.0f};  // feet on the floor
    }
};

// Takes the generator by value, so the step happens on a copy and the caller's state and draw
// count stay put. The result is the b word the routine will see after its next step.
std::uint32_t next_b(Rng copy) {
    copy.step();
    return copy.b;
}

// The low 16 bits of the first roll decide whether a move is tried: 30583 goes on, 30584 ends with
// answer 0 after that single draw. When it goes on, two more draws follow, and bits 14 and 15 of
// the last b choose: either bit set gives 0x67, both clear give 0.
TEST(PickFireMove, MakesThreeDrawsForOptionSixAloneAndOneMorePerSideTry) {
    int counted[5] = {};
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        CombatBench b(seed);
        const bool quiet = (next_b(b.rng) & 0xFFFFu) >= 30584;
        const std::uint64_t before = b.rng.draws;
        const DroneState s = drone_pick_fire_move(b.g, b.lv.refs, b.rng);
        ASSERT_EQ(b.rng.draws - before, quiet ? 1u : 3u);
        if (quiet)
            EXPECT_EQ(s, 0);
        else
            EXPECT_EQ(s, (b.rng.b & 0xC000u) != 0 ? 0x67 : 0);

        // Option 4 in the list with both sides shut: one more draw whenever it is the start.
        CombatBench w(seed);
        // This bench has the same seed as the one above, so any difference in the draw count comes
        // from the property and the shut sides, not from other rolls.
        test::set_property(w.g, 66);
        w.g.move_flags = 0x18;
        const std::uint64_t w0 = w.rng.draws;
        drone_pick_fire_move(w.g, w.lv.refs, w.rng);
        const std::uint64_t n = w.rng.draws - w0;
        ASSERT_TRUE(n == 1 || n == 3 || n == 4) << n;
        // The count of draws is the index, so the fatal assertion above must come first: it keeps
        // n to 1, 3 or 4, inside the five slots.
        ++counted[n];
    }
    // Without these two checks the loop could pass with the extra side draw never taken. They need
    // at least one seed of the 300 to use three draws and one to use four.
    EXPECT_GT(counted[3], 0);
    EXPECT_GT(counted[4], 0);

    // A guard told to stay answers 0 before any roll, and move flag 0x02 turns that answer into
    // 0x5E. The draw check at the end covers both calls, since they share one generator.
    CombatBench stay;
    stay.g.stay = 1;
    EXPECT_EQ(drone_pick_fire_move(stay.g, stay.lv.refs, stay.rng), 0);
    stay.g.move_flags = 0x02;
    EXPECT_EQ(drone_pick_fire_move(stay.g, stay.lv.refs, stay.rng), 0x5E);
    EXPECT_EQ(stay.rng.draws, Rng::for_level(3).draws);
}

// Covers three kinds of guard: one whose sole option comes to nothing after the first draw, one
// with property 19 that gets an answer after two draws, and one neither aimed at nor facing an
// armed player, which uses no draw.
TEST(EvadeFire, AnswersNothingAfterOneDrawWithOnlyOptionFourAndKeepsTypeThirtyQuiet) {
    CombatBench b;
    b.g.aimed_at = 1;
    b.g.player_armed = 1;
    test::set_property(b.g, 66);
    const std::uint64_t before = b.rng.draws;
    EXPECT_EQ(drone_evade_fire(b.g, b.lv.refs, b.rng), 0);
    EXPECT_EQ(b.rng.draws - before, 1u);

    for (const std::uint8_t type : {std::uint8_t{30}, std::uint8_t{1}}) {
        CombatBench r;
        r.g.drone_type = type;
        r.g.aimed_at = 1;
        r.g.player_armed = 1;
        test::set_property(r.g, 19);
        const std::uint64_t r0 = r.rng.draws;
        const DroneState s = drone_evade_fire(r.g, r.lv.refs, r.rng);
        EXPECT_TRUE(s == 0x77 || s == 0x78) << int{s};
        EXPECT_EQ(r.rng.draws - r0, 2u);
        // Both types get the same kind of return value. The difference is on the guard: type 30
        // leaves state_request empty, while type 1 also files the request.
        EXPECT_EQ(r.g.state_request.has_value(), type != 30);
    }
    CombatBench calm;
    EXPECT_EQ(drone_evade_fire(calm.g, calm.lv.refs, calm.rng), 0);
    EXPECT_EQ(calm.rng.draws, Rng::for_level(3).draws);
}

// A guard without grenades is refused before the roll, even at a good distance of 10.0. Drawing
// there would shift each later roll of the run.
TEST(ChooseGrenade, DrawsOnlyWithGrenadesAndThrowsAtTheRangeEnds) {
    CombatBench none;
    none.g.dist_to_player = 10.0f;
    EXPECT_FALSE(drone_choose_grenade(none.g, none.lv.refs, none.rng));
    EXPECT_EQ(none.rng.draws, Rng::for_level(3).draws);
    for (const float d : {7.99f, 8.0f, 20.0f, 20.01f}) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            CombatBench b(seed);
            b.g.grenade_weapon = 0x20;
            b.g.grenades = 2;
            b.g.dist_to_player = d;
            const bool roll = (next_b(b.rng) & 0x8000u) != 0;
            // A throw needs bit 15 of the roll clear and a distance from 8.0 to 20.0, both ends
            // included. So 7.99 and 20.01 are refused whatever the roll, while 8.0 and 20.0 follow
            // the roll.
            EXPECT_EQ(drone_choose_grenade(b.g, b.lv.refs, b.rng), !roll && d >= 8.0f && d <= 20.0f) << d;
        }
    }
}

// The last argument separates the first tick from later ones. At distance 1.0 the first tick rolls
// for a side step, and a later tick does not roll.
TEST(CloseReaction, RequestsByDistanceAndDrawsOncePerBranch) {
    for (const float d : {13.0f, 7.0f, 3.0f}) {
        CombatBench b;
        b.g.dist_to_player = d;
        drone_close_reaction(b.g, b.lv.refs, b.rng, true);
        // The distance bands are chosen without a draw: 13.0 is above 12 and gives 0xA8, 7.0 is
        // above 6 and gives 0xA9, 3.0 is left with 0xAA.
        EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{d > 12.0f ? 0xA8 : d > 6.0f ? 0xA9 : 0xAA});
        EXPECT_EQ(b.rng.draws, Rng::for_level(3).draws);
    }
    for (std::uint32_t seed = 1; seed <= 20; ++seed) {
        // Open ground: the first clear step ends the routine after the one draw.
        CombatBench b(seed);
        b.g.dist_to_player = 1.0f;
        // The side step takes rolls 0 to 6553 of 65536, about one in ten; the other rolls give the
        // step back, 0xAE.
        const bool side = (next_b(b.rng) & 0xFFFFu) < 6554;
        drone_close_reaction(b.g, b.lv.refs, b.rng, true);
        EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{side ? 0xAF : 0xAE});
        EXPECT_EQ(b.rng.draws, Rng::for_level(seed).draws + 1);
        // Later ticks step back first, without a draw.
        CombatBench later(seed);
        later.g.dist_to_player = 1.0f;
        drone_close_reaction(later.g, later.lv.refs, later.rng, false);
        EXPECT_EQ(later.g.state_request, std::optional<std::uint8_t>{0xAE});
        EXPECT_EQ(later.rng.draws, Rng::for_level(seed).draws);
    }
    // Beyond the close range on a later tick nothing happens.
    CombatBench far;
    far.g.dist_to_player = 1.0f;
    // Distance and close range are both 1.0 here, so a guard standing exactly at the range already
    // counts as beyond it.
    far.g.close_range = 1.0f;
    drone_close_reaction(far.g, far.lv.refs, far.rng, false);
    EXPECT_FALSE(far.g.state_request.has_value());
}

TEST(StepTest, NeedsGroundNearTheFeet) {
    CombatBench b;
    EXPECT_TRUE(drone_step_test(b.g, *b.lv.refs.world, 3.0f, 0.0f));
    EXPECT_TRUE(drone_step_test(b.g, *b.lv.refs.world, 0.0f, -5.0f));
    // At height 1.0 the feet touch the floor, so 6.0 lifts them 5 above it, past the limit of 4.
    b.g.pos.y = 6.0f;  // the floor lies more than 4 below the feet
    EXPECT_FALSE(drone_step_test(b.g, *b.lv.refs.world, 0.0f, -1.8f));
    b.g.pos = {150.0f, 1.0f, 0.0f};  // off the floor
    // Even a step of zero length fails here, because the ground is looked for under the spot where
    // the guard would end up.
    EXPECT_FALSE(drone_step_test(b.g, *b.lv.refs.world, 0.0f, 0.0f));
}

// A fighting guard in sight at 10.0, inside its attack range, with the
// planner scripted: `plan` is the status it answers (none: a straight route
// of `remaining`).
struct Gate {
    CombatBench b;
    test::FakeNav nav;
    explicit Gate(std::uint32_t seed = 3, std::optional<std::uint8_t> plan = std::nullopt, float remaining = 6.0f)
        : b(seed) {
        // Replaces the bench's table with one that also has 0x0A, 0x1E and 0x21, the animations
        // that the gate and route rows expect to see requested.
        b.lv.anims = test::anim_tables(119, {4, 5, 0x0A, 12, 13, 0x1E, 0x21, 41, 42, 83, 90, 91, 0x49});
        // The level refers to this object's own nav by address, so a Gate must stay where it was
        // built for as long as it is used.
        b.lv.refs.setup = &nav;
        nav.plan_failure = plan;
        nav.remaining_override = remaining;
        b.g.view_on = 1;
        b.g.attack_range = 30.0f;
        b.g.dist_to_player = 10.0f;
        b.g.angle_to_player = 1.25f;
        b.g.clip = 10;
    }
    // Writes the state to the guard and passes the same value on, so the two cannot disagree. The
    // default tick of 1000 is what the rows' last_seen_tick and last_move_pick values are counted
    // from.
    DroneState run(DroneState state, std::uint32_t now = 1000) {
        b.g.state = state;
        return drone_aim_gate(b.g, b.lv.refs, b.rng, now, state);
    }
    // Reads whatever request is on the guard, so one left by an earlier run would still show up
    // until it is reset.
    std::optional<std::uint16_t> anim() const {
        return b.g.anim_request ? std::optional<std::uint16_t>{b.g.anim_request->state} : std::nullopt;
    }
};

// Has the signature of Row::set, so a row can name it directly or call it and then add a competing
// condition.
void cover_ready(Drone& g) {
    test::set_property(g, 48);
    g.point_run = 1;  // a cover run is under way: the claim answers at once
}

TEST(AimGate, AnswersEachAimingStateByItsConditionsInOrder) {
    struct Row {
        const char* name;
        DroneState state;
        std::optional<std::uint8_t> plan;  // planner status; none: a route 6.0 long
        // A plain function pointer takes only lambdas without captures, so a row's numbers must be
        // written inside its own lambda.
        void (*set)(Drone&);
        DroneState answer;
        std::optional<std::uint16_t> anim;
    };
    const auto none = [](Drone&) {};
    // Several rows set two conditions at once to fix which one wins, such as a lost target over a
    // busy animation, or staying over cover. Limits are tested on both sides: at tick 1000 a last
    // sight at 969 is 31 ticks old and gives 0x60, while 970 is 30 old and gives 0x5F. In state
    // 0x58 a distance of 30.0, equal to the attack range, already counts as far.
    const Row rows[] = {
        {"lost for over 30 ticks", 0x68, {}, [](Drone& g) { g.view_on = 0, g.last_seen_tick = 969; }, 0x60, {}},
        {"lost, never seen", 0x5A, {}, [](Drone& g) { g.view_on = 0; }, 0x60, {}},
        {"out of view for exactly 30", 0x58, {}, [](Drone& g) { g.view_on = 0, g.last_seen_tick = 970; }, 0x5F, {}},
        {"a guard target keeps it", 0x58, {}, [](Drone& g) { g.view_on = 0, g.opponent = 4; }, 0x5F, {}},
        {"lost before the animation test", 0x58, {}, [](Drone& g) { g.view_on = 0, g.anim_kind = 5; }, 0x60, {}},
        {"animation kind 4 waits", 0x58, {}, [](Drone& g) { g.anim_kind = 4; }, 0, {}},
        {"animation kind 8 decides", 0x58, {}, [](Drone& g) { g.anim_kind = 8; }, 0x5F, {}},
        {"0x58 property 64 near", 0x58, {}, [](Drone& g) { test::set_property(g, 64); }, 0x59, {}},
        {"0x58 stay far", 0x58, {}, [](Drone& g) { g.stay = 1, g.dist_to_player = 30.0f; }, 0x59, {}},
        {"0x58 far", 0x58, {}, [](Drone& g) { g.dist_to_player = 30.0f; }, 0x5A, {}},
        {"0x58 seen", 0x58, {}, [](Drone& g) { g.seen = 1; }, 0x5B, {}},
        {"0x58 unseen 16", 0x58, {}, [](Drone& g) { g.unseen_ticks = 16; }, 0x5C, {}},
        {"0x5A keep", 0x5A, {}, [](Drone& g) { g.stay = 1; }, 0x59, {}},
        {"0x5A cover", 0x5A, {}, cover_ready, 0x8C, {}},
        {"0x5A near", 0x5A, {}, none, 0x58, {}},
        {"0x5A far: planner 5", 0x5A, 5, [](Drone& g) { g.dist_to_player = 31.0f; }, 0x7F, {}},
        {"0x5A far: planner 7", 0x5A, 7, [](Drone& g) { g.dist_to_player = 31.0f; }, 0x5F, {}},
        {"0x5A far: planner 9 turns", 0x5A, 9, [](Drone& g) { g.dist_to_player = 31.0f; }, 0, 0x21},
        {"0x5C keep before cover", 0x5C, {}, [](Drone& g) { cover_ready(g), g.stay = 1; }, 0x59, {}},
        {"0x5C cover before seen", 0x5C, {}, [](Drone& g) { cover_ready(g), g.seen = 1; }, 0x8C, {}},
        {"0x5C seen", 0x5C, {}, [](Drone& g) { g.seen = 1, g.unseen_ticks = 40; }, 0x5B, {}},
        {"0x5C lately seen turns", 0x5C, 5, [](Drone& g) { g.unseen_ticks = 15; }, 0, 0x21},
        {"0x5C planner 10", 0x5C, 10, [](Drone& g) { g.unseen_ticks = 16; }, 0, {}},
        {"0x5C planner 12 turns", 0x5C, 12, [](Drone& g) { g.unseen_ticks = 16; }, 0, 0x21},
        {"0x5E routed", 0x5E, 2, none, 0x58, {}},
        {"0x5E planner 10", 0x5E, 10, none, 0x58, {}},
        {"0x5E unrouted aims", 0x5E, 5, [](Drone& g) { g.seen = 1; }, 0, 0x0A},
        {"0x5E muzzle blocked", 0x5E, 5, [](Drone& g) { g.seen = 1, g.muzzle_blocked = 1; }, 0, 0x21},
        {"0x68 empty clip first", 0x68, {}, [](Drone& g) { g.clip = 0, g.dist_to_player = 31.0f; }, 0x69, {}},
        {"0x68 routed far", 0x68, 1, [](Drone& g) { g.dist_to_player = 31.0f; }, 0x5A, {}},
        {"0x68 unrouted far", 0x68, 5, [](Drone& g) { g.dist_to_player = 31.0f; }, 0, 0x0A},
        {"0x68 unseen 16", 0x68, {}, [](Drone& g) { g.unseen_ticks = 16; }, 0x5C, {}},
        {"0x68 cover", 0x68, {}, cover_ready, 0x8C, {}},
        {"0x68 not yet aiming", 0x68, {}, none, 0, 0x0A},
        {"crouch routed far", 0x5B, 0, [](Drone& g) { g.dist_to_player = 31.0f; }, 0x5A, {}},
        {"crouch unseen 16", 0x70, {}, [](Drone& g) { g.unseen_ticks = 16; }, 0x5C, {}},
        {"crouch cover", 0x66, {}, cover_ready, 0x8C, {}},
        {"crouch picked lately", 0x5B, {}, [](Drone& g) { g.last_move_pick = 880; }, 0, 0x05},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Gate t(3, r.plan);
        r.set(t.b.g);
        const std::uint64_t before = t.b.rng.draws;
        EXPECT_EQ(t.run(r.state), r.answer);
        EXPECT_EQ(t.anim(), r.anim);
        EXPECT_EQ(t.b.rng.draws, before);  // none of these paths draws
        // The aim animation 0x0A is requested from 0x5E and from 0x68, but aim_ready is raised
        // just for 0x5E.
        EXPECT_EQ(t.b.g.aim_ready, r.anim == 0x0A && r.state == 0x5E ? 1 : 0);
    }
}

TEST(AimGate, PlansEveryTimeButWalksOnlyOutsideTheStandingStates) {
    for (const DroneState s : {DroneState{0x68}, DroneState{0x70}, DroneState{0x5B}, DroneState{0x58}}) {
        Gate t;
        t.b.g.seen = 1;
        // A pick 50 ticks ago is inside the waiting time, so the crouch state 0x5B makes no new
        // fire move pick here.
        t.b.g.last_move_pick = 950;
        t.run(s);
        const bool walked = std::ranges::count(t.nav.calls, std::string{"walk"}) != 0;
        EXPECT_EQ(walked, s != 0x68 && s != 0x70) << int{s};
        // The route is stored on the guard in all four states, including the two that do not walk
        // it.
        EXPECT_TRUE(t.b.g.move_route.has_value()) << int{s};
    }
    // Lost target and a busy animation: no planning at all.
    Gate lost;
    lost.b.g.view_on = 0;
    lost.run(0x58);
    Gate busy;
    busy.b.g.anim_kind = 5;
    busy.run(0x58);
    EXPECT_TRUE(lost.nav.calls.empty());
    EXPECT_TRUE(busy.nav.calls.empty());
}

TEST(AimGate, GrenadeAndFireMovePathsDrawAsTheirRoutinesDo) {
    int seen[3] = {};
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        // Standing fire in the aim: the grenade roll, then the pick when it fails.
        Gate stand(seed);
        // The standing aim must already be playing for this path. Otherwise the gate asks for 0x0A
        // and returns without a draw, as the "not yet aiming" row shows.
        stand.b.g.anim_kind = 2;
        stand.b.g.anim_state = 0x0A;
        stand.b.g.grenade_weapon = 0x20;
        stand.b.g.grenades = 1;
        const std::uint32_t roll = next_b(stand.b.rng);
        // The pick starts from the second roll, so a copy is stepped once past the grenade roll
        // before next_b looks ahead.
        Rng after_roll = stand.b.rng;
        after_roll.step();
        const bool quiet = (next_b(after_roll) & 0xFFFFu) >= 30584;
        const std::uint64_t s0 = stand.b.rng.draws;
        const DroneState a = stand.run(0x68);
        if ((roll & 0x8000u) == 0) {
            EXPECT_EQ(a, 0x2D);
            EXPECT_EQ(stand.b.rng.draws - s0, 1u);
            ++seen[0];
        } else {
            // One draw goes to the failed grenade roll, then the pick adds one when quiet or three
            // when not, which makes two or four.
            EXPECT_EQ(stand.b.rng.draws - s0, quiet ? 2u : 4u);
            const bool stance = !quiet && (stand.b.rng.b & 0xC000u) != 0;
            EXPECT_EQ(a, 0);  // option 6 names 0x67, the state answers it
            EXPECT_FALSE(stand.anim().has_value());  // the standing aim plays already
            ++seen[stance ? 1 : 2];
        }

        // The crouch gate: a pick at most every 120 ticks, its tick kept.
        Gate crouch(seed);
        // This guard has no grenades, so the grenade roll is skipped and the first draw already
        // belongs to the pick.
        const std::uint64_t c0 = crouch.b.rng.draws;
        const bool calm = (next_b(crouch.b.rng) & 0xFFFFu) >= 30584;
        const DroneState c = crouch.run(0x5B, 1000);
        EXPECT_EQ(crouch.b.rng.draws - c0, calm ? 1u : 3u);
        // The tick is stored after a quiet pick too, so a pick that names no move still starts the
        // wait.
        EXPECT_EQ(crouch.b.g.last_move_pick, 1000u);
        EXPECT_EQ(c, !calm && (crouch.b.rng.b & 0xC000u) != 0 ? 0x67 : 0);
        EXPECT_EQ(crouch.anim(), c == 0 ? std::optional<std::uint16_t>{0x05} : std::nullopt);
        const std::uint64_t c1 = crouch.b.rng.draws;
        crouch.b.g.anim_request.reset();
        // Tick 1120 is exactly 120 after the pick at 1000 and is still too soon, so the draw count
        // must not change.
        EXPECT_EQ(crouch.run(0x5B, 1120), 0);
        EXPECT_EQ(crouch.b.rng.draws, c1);
    }
    // The three slots are a grenade throw, a pick that named 0x67 and a pick that named nothing.
    // Each has to occur for the branches above to mean anything.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

// CTest runs the AiLog suites with the switch on and off: the crouch gate's
// log peeks at the next roll without moving the generator either way.
TEST(AiLog, CrouchGateRollPeeksWithoutDrawing) {
    // ailog_on keeps its first reading for the whole process. The expected output can be worked
    // out only while that reading agrees with the environment.
    const bool on = switch_present("GW_AILOG");
    if (on != ailog_on())
        GTEST_SKIP() << "GW_AILOG changed after this process first read it; run this test as the CTest entries "
                        "game.ai_log_on and game.ai_log_off";
    Gate t(5);
    t.b.g.id = 9;
    t.b.g.grenade_weapon = 0x20;
    t.b.g.grenades = 2;
    // The last pick was 10 ticks before the run, so no new pick follows and the single draw
    // expected below is the grenade roll.
    t.b.g.last_move_pick = 990;
    const std::uint32_t peek = next_b(t.b.rng);
    testing::internal::CaptureStderr();
    const DroneState s = t.run(0x5B);
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_EQ(t.b.rng.draws, Rng::for_level(5).draws + 1);
    EXPECT_EQ(s, (peek & 0x8000u) == 0 ? 0x2D : 0);
    // The logged roll is bit 15 of the peeked word: 0 goes with a throw, answer 0x2D, and 1 with
    // answer 0.
    const std::string head = fmt::format(
        "[ailog] guard 9 AIM_CROUCH_FIRE: dist 10.0 cover=false grenades=2 gw=0x20 anim.class=0 can_do_0x49=true "
        "rng_roll={}\n",
        (peek & 0x8000u) != 0 ? 1 : 0);
    EXPECT_EQ(text.starts_with(head), on) << text;
    EXPECT_EQ(text.empty(), !on);
}

TEST(RouteOutcome, ActsOnThePlannersCodeByLevelAndEntry) {
    struct Row {
        std::uint8_t code;
        bool entering;
        std::uint32_t level;
        std::uint32_t move_flags;
        DroneState answer;
        std::optional<std::uint16_t> anim;
        std::optional<std::uint8_t> state;  // the run choice asks 0x5E for a guard that may not walk
    };
    // The same code can act differently by entry and level. Code 0 with move flag 2 turns with
    // 0x21 on entry but asks for 0x5E later; code 2 on entry plays 0x1E. Code 10 leaves nothing at
    // all.
    const Row rows[] = {
        {3, true, 0x7000001, 0, 0, 0x21, {}},   {9, false, 0x7000001, 0, 0, 0x21, {}},
        {11, true, 0x7000001, 0, 0, 0x21, {}},  {12, false, 0x7000005, 0, 0, 0x21, {}},
        {5, true, 0x7000001, 0, 0x7F, {}, {}},  {10, true, 0x7000001, 0, 0, {}, {}},
        {4, false, 0x7000001, 0, 0x5F, {}, {}}, {13, true, 0x7000001, 0, 0x5F, {}, {}},
        {0, true, 0x7000001, 2, 0, 0x21, {}},   {1, true, 0x7000005, 2, 0, 0x21, {}},
        {2, true, 0x7000001, 0, 0, 0x1E, {}},   {0, true, 0x7000005, 0, 0, {}, 0x5E},
        {1, true, 0x7000006, 0, 0, {}, 0x5E},   {2, false, 0x7000001, 0, 0, {}, 0x5E},
        {0, false, 0x7000001, 2, 0, {}, 0x5E},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << int{r.code} << ' ' << r.entering << ' ' << std::hex << r.level);
        Gate t;
        t.b.lv.refs.level_id = r.level;
        t.b.g.move_flags = r.move_flags;
        t.b.g.guard_flags = 0x2;
        // The outcome can come back as the return value, an animation request or a state request.
        // Each row checks all three, so an unexpected second effect also fails.
        EXPECT_EQ(drone_route_outcome(t.b.g, t.b.lv.refs, t.b.rng, r.code, r.entering), r.answer);
        EXPECT_EQ(t.anim(), r.anim);
        EXPECT_EQ(t.b.g.state_request, r.state);
        EXPECT_EQ(t.b.rng.draws, Rng::for_level(3).draws);
    }
}

}  // namespace
}  // namespace gw::ai
