/*
 * Checks how a drone on patrol picks its movement, its animation and its idle behaviour, using a
 * scripted level in place of a real one. Each test builds a PatrolLevel with a chosen set of
 * animations, tells the level's fake what the next walk or turn query will answer, calls one
 * patrol function and reads the requests left on the drone. Requests stay pending between calls,
 * so the tests reset them wherever an old one could pass for a new one. Random draws are counted,
 * and where a result depends on one, a copy of the generator taken before the call predicts it.
 */
#include "game/ai/patrol.hpp"

#include <gtest/gtest.h>

#include <numbers>

#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// The level is declared before refs, so it is built first and destroyed last, after the references
// that wire() fills in. The animation list matters as much as the drone's state: code that wants
// an animation not listed has to fall back or do without.
struct PatrolLevel {
    test::CalmLevel level;
    TickRefs refs;
    Drone g;
    // node_flags is indexed by node of the six-node row; left empty, no test flag is set.
    explicit PatrolLevel(std::initializer_list<std::uint16_t> anims, std::vector<std::uint32_t> node_flags = {}) {
        level.nav = test::row_graph(6, 0.0f, std::move(node_flags));
        level.tables = test::anim_tables_with(anims);
        level.wire(refs);
        refs.level_id = 0x7000007;
        g.pos = {0.0f, 0.6f, 0.0f};
        g.state = 0x07;
    }
    // Puts the drone on a route by copying one from the fake. Tests skip this call on purpose to
    // reach the branch for a drone without a route.
    void on_route() { g.patrol_route = *level.fake.path_route(level.nav, 0, 0); }
};

TEST(MoveMode, TheSideTableThresholds) {
    struct Row {
        std::uint8_t side;
        float b;
        std::uint8_t want;
    };
    // The thresholds depend on the side already held, so a bearing near a limit does not flip the
    // mode back and forth. From side 0, 0.9 still gives 0, yet from side 1 a bearing of 0.8
    // already gives 3. A value exactly on a limit stays on the inner side: 0.9250245 gives 0 and
    // 0.93 gives 3. Held sides above 3 give 0 at both bearings tried.
    const Row rows[] = {
        {0, 0.9f, 0},        {0, 0.93f, 3},       {0, -0.93f, 1},     {0, 0.9250245f, 0}, {0, 2.3561947f, 3},
        {0, 2.3562f, 2},     {0, -2.4f, 2},       {1, -1.0f, 1},      {1, -0.5f, 0},      {1, 0.8f, 3},
        {1, 0.7853982f, 0},  {1, -0.9250245f, 0}, {1, 2.495821f, 3},  {1, -2.4959f, 2},   {2, 2.2165682f, 3},
        {2, 2.2166f, 2},     {2, -0.7854f, 1},    {2, 0.7853982f, 0}, {3, 0.9250245f, 0}, {3, 0.93f, 3},
        {3, -0.7853982f, 0}, {3, -0.79f, 1},      {3, 2.4959f, 2},    {4, 3.0f, 0},       {9, -3.0f, 0},
    };
    for (const Row& r : rows) EXPECT_EQ(move_mode(r.side, r.b), r.want) << int(r.side) << " " << r.b;
}

TEST(ChooseMoveAnim, BackwardForwardAndSideSteps) {
    // The route leads along +z; the player's bearing picks the mode.
    const auto setup = [](PatrolLevel& l, float player_bearing) {
        l.g.move_route = objects::NavRoute{};
        l.g.move_route->steer_point = {0.0f, 0.0f, 5.0f};
        // The drone stands at x = 0, z = 0, so console_atan2(0, 5) is the heading to the steer
        // point. Adding to it makes player_bearing the angle between route and player.
        l.g.angle_to_player = console_atan2(0.0f, 5.0f) + player_bearing;
        l.g.unseen_ticks = 10;
    };
    {
        PatrolLevel l({0x04, 0x08, 0x1E});
        setup(l, 2.4f);
        Rng rng = Rng::for_level(1);
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        EXPECT_EQ(l.g.anim_request->state, 0x1E);  // no bit #0 or #6
        // Properties add up within this block: bit 6 allows the backward walk here, and bit 1, set
        // further down, the forward one.
        test::set_property(l.g, 6);
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        EXPECT_EQ(l.g.anim_request->state, 0x04);
        // 2.4 lies past 2.3561947, the limit from side 0, and past 2.2165682, the limit from side
        // 2, so the mode is 2 whichever side the first call left behind.
        EXPECT_EQ(l.g.move_side, 2);
        EXPECT_EQ(l.g.facing_offset, std::numbers::pi_v<float>);
        EXPECT_EQ(l.g.aim_ready, 1);
        setup(l, 0.1f);
        test::set_property(l.g, 1);
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        EXPECT_EQ(l.g.anim_request->state, 0x08);
        EXPECT_EQ(l.g.move_side, 0);
        EXPECT_EQ(l.g.facing_offset, 0.0f);
        EXPECT_EQ(rng.draws, 0u);
    }
    {
        // Side-step with the pair: one draw only with both animations, within the band and bit #46.
        PatrolLevel l({0x0D, 0x54, 0x56, 0x1E});
        test::set_property(l.g, 0);
        test::set_property(l.g, 46);
        for (const float dist : {2.0f, 2.2f, 2.5f}) {
            setup(l, 1.2f);
            // Side and playing animation are put back so that every distance starts from side 0,
            // where 1.2 gives mode 3, and no earlier pass influences the next.
            l.g.move_side = 0;
            l.g.anim_state = 0;
            Rng rng = Rng::for_level(5);
            Rng copy = rng;
            choose_move_anim(l.g, l.refs, rng, dist);
            EXPECT_EQ(l.g.move_side, 3);
            EXPECT_EQ(l.g.facing_offset, -1.5707964f);
            if (dist == 2.2f) {
                // One step of the copy repeats the draw made inside the call; bit 15 of b then
                // selects 0x56 when clear and 0x54 when set.
                copy.step();
                EXPECT_EQ(rng.draws, 1u);
                EXPECT_EQ(l.g.anim_request->state, (copy.b & 0x8000u) == 0 ? 0x56 : 0x54);
                EXPECT_EQ(l.g.aim_ready, 0);
            } else {
                EXPECT_EQ(rng.draws, 0u);
                EXPECT_EQ(l.g.anim_request->state, 0x0D);
                EXPECT_EQ(l.g.aim_ready, 1);
            }
        }
    }
    {
        // The turn side-step needs a known turn under 3.0 ahead and under 2.617994.
        PatrolLevel l({0x5A, 0x1E});
        test::set_property(l.g, 66);
        Rng rng = Rng::for_level(5);
        setup(l, -1.2f);
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        EXPECT_EQ(l.g.anim_request->state, 0x1E);  // turn unknown
        // The turn is near enough, 2.9 against 3.0, but its angle of 2.7 exceeds 2.617994, so 0x5A
        // may not start.
        l.level.fake.turn = NextTurn{true, 2.9f, 2.7f};
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        EXPECT_EQ(l.g.anim_request->state, 0x1E);
        l.g.anim_state = 0x5A;  // playing T already: the wider limit, and T plays on
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        // The 0x1E request from the call before is gone, so letting the current animation play on
        // also clears a pending request.
        EXPECT_FALSE(l.g.anim_request.has_value());
        EXPECT_EQ(l.g.move_side, 1);
        EXPECT_EQ(l.g.facing_offset, 1.5707964f);
        // A distance of exactly 3.0 is already too far, even with 0x5A playing and an angle of
        // only 0.1.
        l.level.fake.turn = NextTurn{true, 3.0f, 0.1f};
        l.g.move_side = 0;
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        EXPECT_EQ(l.g.anim_request->state, 0x1E);
    }
    {
        PatrolLevel l({0x1E});
        // With flag 0x2 set the function asks for a state change and leaves the animation alone.
        l.g.guard_flags = 0x2;
        Rng rng;
        choose_move_anim(l.g, l.refs, rng, 0.0f);
        EXPECT_EQ(l.g.state_request, 0x5E);
        EXPECT_FALSE(l.g.anim_request.has_value());
        l.g.guard_flags = 0;
        choose_move_anim(l.g, l.refs, rng, 0.0f);  // no route: 0x1E
        EXPECT_EQ(l.g.anim_request->state, 0x1E);
    }
}

TEST(IdleFidget, TwoDrawsWheneverItFires) {
    PatrolLevel l({0x24});
    l.g.state = 0x04;
    Rng rng = Rng::for_level(9);
    Rng copy = rng;
    idle_fidget(l.g, l.refs, rng, 100, false);
    EXPECT_EQ(rng.draws, 2u);
    // The first draw is discarded because only 0x24 can be chosen here; it must still be taken so
    // that the second, which sets the delay, lines up. The next fidget falls between tick 400 and
    // 640 in steps of 60.
    copy.below_int(3);
    EXPECT_EQ(l.g.next_fidget, 100u + 300u + 60u * copy.below_int(5));
    EXPECT_EQ(l.g.anim_request->state, 0x24);   // 0x25 and 0x26 lacking
    idle_fidget(l.g, l.refs, rng, 101, false);  // not yet
    EXPECT_EQ(rng.draws, 2u);
    idle_fidget(l.g, l.refs, rng, 101, true);  // forced; a request pending: draws, no new request
    EXPECT_EQ(rng.draws, 4u);
    // State 0x05 gets 0x24 without touching the generator, even when forced.
    l.g.state = 0x05;
    l.g.anim_request.reset();
    idle_fidget(l.g, l.refs, rng, 5000, true);
    EXPECT_EQ(rng.draws, 4u);
    EXPECT_EQ(l.g.anim_request->state, 0x24);
}

TEST(WalkPatrol, StopNodesAnimationsAndFacing) {
    // Flag 0x01 makes nodes 1 and 3 stop nodes.
    PatrolLevel l({0x24, 0x21, 0x35, 0x37, 0x38, 0x39}, {0, 0x01, 0, 0x01});
    Drone& g = l.g;
    g.walk_variant = 1;          // W = 0x37 + 2
    walk_patrol(g, l.refs, 10);  // no route: stand
    EXPECT_EQ(g.anim_request->state, 0x24);
    g.anim_request.reset();
    l.on_route();
    l.level.fake.reached_nodes = {1};
    walk_patrol(g, l.refs, 10);
    EXPECT_EQ(g.stop_mark, 1);
    // The timer is set one tick ahead, 10 + 1, while the walking animation is still requested for
    // this tick.
    EXPECT_EQ(g.random_timer, 11u);
    EXPECT_EQ(g.anim_request->state, 0x39);
    // The same stop node again directly: forgotten, no timer.
    g.random_timer.reset();
    l.level.fake.reached_nodes = {1};
    walk_patrol(g, l.refs, 20);
    EXPECT_FALSE(g.stop_mark.has_value());
    EXPECT_FALSE(g.random_timer.has_value());
    // An alert guard does not stop; bit #37 walks with 0x35; a stop status stands.
    g.alert = 0.4f;
    l.level.fake.reached_nodes = {3};
    g.anim_request.reset();
    walk_patrol(g, l.refs, 30);
    EXPECT_FALSE(g.stop_mark.has_value());
    g.alert = 0.7f;
    test::set_property(g, 37);
    g.anim_request.reset();
    walk_patrol(g, l.refs, 31);
    EXPECT_EQ(g.anim_request->state, 0x35);
    g.anim_request.reset();
    l.level.fake.walk_statuses = {7};
    walk_patrol(g, l.refs, 32);
    EXPECT_EQ(g.anim_request->state, 0x24);
    g.anim_request.reset();
    l.level.fake.walk_statuses = {12};
    walk_patrol(g, l.refs, 33);
    EXPECT_EQ(g.anim_request->state, 0x21);
    EXPECT_EQ(g.facing_goal, console_atan2(g.patrol_route->steer_point.x - g.pos.x, g.patrol_route->steer_point.z - g.pos.z));
}

TEST(WalkPatrolAs, EndStopAndWalk) {
    PatrolLevel l({0x24, 0x21, 0x1E});
    Drone& g = l.g;
    g.state = 0x04;
    Rng rng = Rng::for_level(2);
    EXPECT_FALSE(walk_patrol_as(g, l.refs, rng, 0, 0x1E));
    EXPECT_EQ(g.anim_request->state, 0x24);
    g.anim_request.reset();
    l.on_route();
    EXPECT_FALSE(walk_patrol_as(g, l.refs, rng, 0, 0x1E));
    EXPECT_EQ(g.anim_request->state, 0x1E);
    EXPECT_EQ(g.patrol_stopped, 0);
    g.anim_request.reset();
    // No arctangent can give 9.0, so any write to the goal during the stop would show. walk_patrol
    // does turn the drone on the same status 12.
    g.facing_goal = 9.0f;
    l.level.fake.walk_statuses = {12};
    EXPECT_FALSE(walk_patrol_as(g, l.refs, rng, 0, 0x1E));
    EXPECT_EQ(g.patrol_stopped, 1);
    EXPECT_EQ(g.facing_goal, 9.0f);
    EXPECT_EQ(rng.draws, 2u);  // the fidget at alert below 0.66
    g.alert = 0.7f;
    g.anim_request.reset();
    // Status 7 at alert 0.7 asks for 0x21 here, where walk_patrol asks for 0x24.
    l.level.fake.walk_statuses = {7};
    EXPECT_FALSE(walk_patrol_as(g, l.refs, rng, 0, 0x1E));
    EXPECT_EQ(g.anim_request->state, 0x21);
    // Of the statuses tried, only 3 makes the function answer true.
    l.level.fake.walk_statuses = {3};
    EXPECT_TRUE(walk_patrol_as(g, l.refs, rng, 0, 0x1E));
}

}  // namespace
}  // namespace gw::ai
