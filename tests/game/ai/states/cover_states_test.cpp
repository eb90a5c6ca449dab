/*
 * Calls the cover and retreat handlers directly, one message at a time, to pin when a guard waits,
 * ducks, reloads or gives up its point. The plain bench holds no cover point, and HeldPoint adds a
 * usable one, so the same message can be checked both ways. Requested states are read from the
 * guard and not carried out. Where chance decides, a copy of the generator makes the expected
 * draws and is then compared with the real one, which fixes their number and order as well as the
 * outcome.
 */
#include "game/ai/states/cover_states.hpp"

#include <gtest/gtest.h>

#include "game/ai/states/dispatch.hpp"
#include "game/ai/states/fight_states.hpp"
#include "support/game/ai/hit_kit.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using M = DroneMsg;
using State = std::optional<std::uint8_t>;
using Tick = std::optional<std::uint32_t>;

struct CoverBench {
    test::HitLevel lv;
    Rng rng = Rng::for_level(3);
    Drone g = test::hit_guard();
    std::uint32_t now = 1000;

    CoverBench() : lv(0x7000001) {
        // This is beyond the 7.5 within which a guard under fire ducks, so a test has to bring the
        // player closer to see that.
        g.dist_to_player = 10.0f;
        g.clip_size = 30;
    }
    // The state goes both into the guard and into the call, so the two cannot disagree. The answer
    // is 2 for a state outside the family, 1 for a message taken and 0 for one left alone.
    std::uint8_t cover(DroneState s, M m) {
        g.state = s;
        return cover_states(g, lv.refs, rng, now, s, m);
    }
    // The retreat handler is given no generator, so it has none to draw from here.
    std::uint8_t retreat(DroneState s, M m) {
        g.state = s;
        return retreat_states(g, lv.refs, now, s, m);
    }
};

TEST(CoverStates, AnswerOnlyForTheirOwnStatesAndTheMessagesTheyList) {
    CoverBench b;
    EXPECT_EQ(b.cover(0x56, M::Update), 2);
    EXPECT_EQ(b.cover(0x95, M::Update), 1);
    EXPECT_EQ(b.cover(0x95, M::Exit), 1);
    EXPECT_EQ(b.cover(0x95, M::StateTimer), 0);
    EXPECT_EQ(b.retreat(0x56, M::Update), 2);
    EXPECT_EQ(b.retreat(0x88, M::Update), 0);
    // A message of its own states that the family does not take goes to the base state.
    CoverBench crouched;
    crouched.g.state = 0x94;
    EXPECT_EQ(crouched.cover(0x94, M::SecondTimer), 0);
    EXPECT_FALSE(handle_message(crouched.g, production_state_handlers(), crouched.lv.refs, crouched.rng, 1000, 0x94,
                                M::SecondTimer));
}

TEST(Crouch, WaitsUpTo149TicksAndReArmsTwiceAfterFailedSearches) {
    CoverBench b;
    Rng copy = b.rng;
    // The wait is a float cut to whole ticks: a draw of 149.9 gives 149 and a timer at 1149.
    const float t = copy.below(150.0f);
    b.cover(0x94, M::Enter);
    EXPECT_EQ(b.rng, copy);
    EXPECT_EQ(b.g.state_timer, Tick{1000 + static_cast<std::uint32_t>(t)});
    // Enter also refills the clip to clip_size and starts the count of attempts afresh.
    EXPECT_EQ(b.g.clip, 30);
    EXPECT_EQ(b.g.attempts, 0u);

    // No cover to claim and none held: every timer draws below_int(5), and the
    // first two failures wait again.
    for (std::uint32_t failure = 1; failure <= 4; ++failure) {
        SCOPED_TRACE(failure);
        // Cleared so that a timer left by the previous round cannot pass for a new one.
        b.g.state_timer.reset();
        copy = b.rng;
        copy.below_int(5);
        std::optional<float> wait;
        // This draw must follow below_int(5), as in the handler. The third and fourth failures
        // skip it: they still count as attempts, but the message is not taken and no timer is set.
        if (failure < 3) wait = copy.below(150.0f);
        EXPECT_EQ(b.cover(0x94, M::StateTimer), failure < 3 ? 1 : 0);
        EXPECT_EQ(b.rng, copy);
        EXPECT_EQ(b.g.attempts, failure);
        EXPECT_EQ(b.g.state_timer, wait ? Tick{1000 + static_cast<std::uint32_t>(*wait)} : Tick{});
    }

    // Waiting in place (bit #16) sets no timer and draws nothing.
    CoverBench hold;
    test::set_property(hold.g, 16);
    const Rng before = hold.rng;
    hold.cover(0x94, M::Enter);
    EXPECT_EQ(hold.rng, before);
    EXPECT_FALSE(hold.g.state_timer.has_value());
}

// With no point and no property 16 the guard leaves at once. With the property it stays without a
// point until it is seen or the target comes nearer than 3.0.
TEST(Crouch, LeavesCoverWhenItHasNoPointOrIsSpottedWhileWaiting) {
    CoverBench b;
    b.cover(0x94, M::Update);
    EXPECT_EQ(b.g.state_request, State{0x9C});

    struct Row {
        std::uint8_t seen;
        float target_dist;
        bool leaves;
    };
    const Row rows[] = {{0, 3.0f, false}, {0, 2.9f, true}, {1, 10.0f, true}};
    for (const Row& r : rows) {
        CoverBench w;
        test::set_property(w.g, 16);
        w.g.seen = r.seen;
        // The target is raised by 5.0 to show that height does not count: at 2.9 across the ground
        // it is about 5.8 away in space, and the guard still leaves.
        w.g.target_point = {w.g.pos.x + r.target_dist, w.g.pos.y + 5.0f, w.g.pos.z};
        w.cover(0x94, M::Update);
        EXPECT_EQ(w.g.state_request, r.leaves ? State{0x9C} : State{}) << r.target_dist;
        // Leaving also drops property 16, so a later crouch does not wait in place because of it.
        EXPECT_EQ(has_bits(w.g, w.lv.refs, 16), !r.leaves);
    }
}

TEST(CoverFire, ReloadsFirstThenDucksOrLeavesByTheDraw) {
    CoverBench empty;
    empty.g.clip = 0;
    // Under fire at 2.0 the guard would otherwise duck; the empty clip comes first and costs no
    // draw.
    empty.g.aimed_at = 1;
    empty.g.dist_to_player = 2.0f;
    const Rng before = empty.rng;
    empty.cover(0x97, M::Update);
    EXPECT_EQ(empty.g.state_request, State{0x98});
    EXPECT_EQ(empty.rng, before);

    struct Row {
        std::uint8_t under_fire;
        float dist, aim_off;
        bool draws;
    };
    // The limit of 0.7853982 is 45 degrees. Exactly that far off, to either side, counts as
    // looking away, and a hair less counts as facing the guard.
    const Row rows[] = {
        {1, 7.0f, 0.0f, false},         // under fire and close: duck
        {1, 7.5f, 0.7853982f, false},   // far enough, the player looks away
        {0, 7.0f, -0.7853982f, false},  //
        {0, 7.0f, 0.78539f, true},      // the player faces the guard: a draw decides
    };
    for (const Row& r : rows) {
        CoverBench b;
        b.g.clip = 5;
        b.g.aimed_at = r.under_fire;
        b.g.dist_to_player = r.dist;
        b.g.player_facing_delta = r.aim_off;
        Rng copy = b.rng;
        bool duck = r.under_fire != 0 && r.dist < 7.5f;
        // One outcome in three ducks.
        if (r.draws) duck = copy.below_int(3) == 0;
        b.cover(0x97, M::Update);
        EXPECT_EQ(b.rng, copy) << r.dist << " " << r.aim_off;
        // Without a held point the guard cannot stay: it leaves unless it ducks.
        EXPECT_EQ(b.g.state_request, State{duck ? 0x99 : 0x9C}) << r.dist << " " << r.aim_off;
    }
}

TEST(CoverStates, LeavingCoverLetsThePointGoAndFightsOn) {
    CoverBench b;
    b.g.cover_table = {objects::CoverClaim{1, b.g.id, 0}};
    // The claim is an index into cover_table, so 0 names the first entry; an empty optional means
    // no claim. Leaving must clear both sides, or the point would stay taken with nobody using it.
    b.g.cover_claim = 0;
    b.g.point_run = 1;
    b.cover(0x9C, M::Enter);
    EXPECT_EQ(b.g.cover_table[0].claimed, 0u);
    EXPECT_FALSE(b.g.cover_claim.has_value());
    EXPECT_EQ(b.g.cover_flags & 0x08, 0x08);
    ASSERT_TRUE(b.g.anim_request.has_value());
    EXPECT_EQ(b.g.anim_request->then_state, 0x56);

    // The run to cover keeps its claim only into the posture it runs to.
    for (const DroneState entering : {DroneState{0x93}, DroneState{0x56}}) {
        CoverBench run;
        run.g.cover_table = {objects::CoverClaim{1, run.g.id, 0}};
        run.g.cover_claim = 0;
        // Exit looks at the state being entered to decide whether the claim survives.
        run.g.entering_state = entering;
        run.cover(0x8C, M::Exit);
        EXPECT_EQ(run.g.cover_claim.has_value(), entering == 0x93);
    }
}

// A guard holding an ordinary stand point that it may use (also in the
// stricter search), with the player's target far from it.
struct HeldPoint : CoverBench {
    std::vector<CoverPoint> points{test::cover_at({0.0f, 0.0f, 5.0f}, 0x04, {1}, 0)};
    HeldPoint() {
        // The refs point at this object's own vector, so a copy of a HeldPoint would still lead to
        // the original's points.
        lv.refs.cover_points = &points;
        g.cover_table = {objects::CoverClaim{1, g.id, 0x72}};
        g.cover_claim = 0;
        // Slot and goal both lie under the guard, so easing moves nothing and the drift starts at
        // zero.
        g.cover_slot = g.pos;
        g.goal = g.pos;
        g.target_point = {40.0f, 0.0f, 40.0f};
        g.clip = 5;
    }
};

TEST(CoverStates, AHeldPointKeepsTheGuardUntilItsGoalDriftsAway) {
    HeldPoint b;
    b.cover(0x94, M::Update);
    EXPECT_FALSE(b.g.state_request.has_value());
    // A drift of exactly 1.5 is still accepted; 1.51 is not.
    b.g.goal = Vec3{b.g.pos.x + 1.5f, b.g.pos.y, b.g.pos.z};
    b.cover(0x94, M::Update);
    EXPECT_FALSE(b.g.state_request.has_value());
    b.g.goal = Vec3{b.g.pos.x + 1.51f, b.g.pos.y, b.g.pos.z};
    b.cover(0x94, M::Update);
    EXPECT_EQ(b.g.state_request, State{0x9C});

    // Firing from it: stays while the player looks away.
    HeldPoint fire;
    // At 2.0 radians the player looks away, so no draw is made, and the usable point lets the
    // guard stay.
    fire.g.player_facing_delta = 2.0f;
    const Rng before = fire.rng;
    fire.cover(0x97, M::Update);
    EXPECT_FALSE(fire.g.state_request.has_value());
    EXPECT_EQ(fire.rng, before);
}

TEST(CoverStates, AimingFromCoverDrawsOnlyUnderFire) {
    for (const std::uint8_t under_fire : {std::uint8_t{0}, std::uint8_t{1}}) {
        HeldPoint b;
        b.g.aimed_at = under_fire;
        b.g.seen = 1;
        b.g.aim_wanted = 1;
        b.g.aim_ready = 1;
        Rng copy = b.rng;
        // The order of the operands matters: the copy draws only when the guard is under fire,
        // like the handler.
        const bool duck = under_fire != 0 && copy.below_int(3) == 0;
        b.cover(0x96, M::Update);
        EXPECT_EQ(b.rng, copy);
        EXPECT_EQ(b.g.state_request, duck ? State{0x99} : State{});
        // Staying uses up the wanted aim, while ducking leaves it set.
        EXPECT_EQ(b.g.aim_wanted, duck ? 1 : 0);
    }
    // Without a usable point an ordinary crouch ducks; another posture leaves.
    for (const std::uint8_t posture : {std::uint8_t{2}, std::uint8_t{1}}) {
        HeldPoint b;
        b.g.posture = posture;
        b.g.cover_table[0].move_flags = 0x02;  // not for the stricter search
        b.cover(0x96, M::Update);
        EXPECT_EQ(b.g.state_request, State{posture == 2 ? 0x99 : 0x9C});
    }
}

TEST(EaseToSlot, MovesPartWayAcrossAndSnapsWhenClose) {
    Drone g;
    g.pos = {0.0f, 1.0f, 0.0f};
    g.cover_slot = {1.0f, 5.0f, 2.0f};
    ease_to_slot(g, 0.08f);
    // Each axis moves by 0.08 of what is left: 1.0 gives 0.08 and 2.0 gives 0.16. Height is left
    // alone, although the slot lies at 5.0.
    EXPECT_EQ(g.pos.x, 0.08f);
    EXPECT_EQ(g.pos.z, 0.16f);
    EXPECT_EQ(g.pos.y, 1.0f);
    // At 0.005 off, moving by a share of the rest would never quite arrive, so the position snaps
    // to the slot.
    g.pos = {0.995f, 1.0f, 2.005f};
    ease_to_slot(g, 0.08f);
    EXPECT_EQ(g.pos.x, 1.0f);
    EXPECT_EQ(g.pos.z, 2.0f);
    EXPECT_EQ(g.pos.y, 1.0f);
}

TEST(Retreat, EndsWhenTheTickReachesTheDeadline) {
    for (const DroneState s : {DroneState{0x86}, DroneState{0x87}}) {
        CoverBench b;
        b.g.retreat_timer = 100;
        b.g.goal = b.g.pos;
        b.now = 99;
        b.retreat(s, M::Update);
        // In 0x86 a guard on its goal may ask for another state, so this rules out 0x88 alone, and
        // the request is cleared before the second call.
        EXPECT_NE(b.g.state_request, State{0x88});
        b.g.state_request.reset();
        b.now = 100;
        b.retreat(s, M::Update);
        EXPECT_EQ(b.g.state_request, State{0x88});
    }
}

TEST(Retreat, BacksAwayFromThePointWithACry) {
    CoverBench b;
    b.g.retreat_from = {b.g.pos.x - 3.0f, b.g.pos.y - 7.0f, b.g.pos.z - 4.0f};
    b.g.retreat_dist = 10.0f;
    b.g.move_route = objects::NavRoute{};
    b.retreat(0x86, M::Enter);
    ASSERT_TRUE(b.g.goal.has_value());
    const Vec3 d{3.0f, 7.0f, 4.0f};
    // Height counts in the length, 8.6 here, but not in the goal's own y. The goal thus lies about
    // 3.5 along x and 4.7 along z from the point, nearer than 10.0 across the ground.
    const float len = std::sqrt(74.0f);
    EXPECT_EQ(b.g.goal->x, b.g.retreat_from.x + d.x / len * 10.0f);
    EXPECT_EQ(b.g.goal->y, b.g.retreat_from.y + 0.5f);
    EXPECT_EQ(b.g.goal->z, b.g.retreat_from.z + d.z / len * 10.0f);
    EXPECT_EQ(b.g.goal_radius, 1.0f);
    ASSERT_FALSE(b.g.speech_requests.empty());
    EXPECT_EQ(b.g.speech_requests.back().line, 4u);  // voice 1's cry
    EXPECT_NE(b.g.state_request, State{0x88});

    // Standing on the point gives no direction to back away in, so the retreat ends at once.
    CoverBench on_the_spot;
    on_the_spot.g.retreat_from = on_the_spot.g.pos;
    on_the_spot.retreat(0x86, M::Enter);
    EXPECT_EQ(on_the_spot.g.state_request, State{0x88});

    CoverBench after;
    after.g.retreat_cover = 1;
    after.retreat(0x88, M::Enter);
    EXPECT_EQ(after.g.state_request, State{0x56});
    EXPECT_EQ(after.g.retreat_cover, 0);
}

}  // namespace
}  // namespace gw::ai
