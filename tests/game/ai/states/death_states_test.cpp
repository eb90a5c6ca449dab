/*
 * Checks how guards are hit, stunned, collapse and die, by calling the state handlers directly
 * with a state, a tick and a message. Nothing dispatches here: a handler records state_request, or
 * a then_state on its animation, and the test plays the next state by hand. The sequences
 * therefore depend on the guard's fields carrying over from call to call, such as a stun time set
 * on one entry and turned into a timer on the next. Each handler answers 1 for a message taken, 0
 * for one its state does not take and 2 for a state or message it leaves to others.
 */
#include "game/ai/states/death_states.hpp"

#include <gtest/gtest.h>

#include "game/ai/states/hit_states.hpp"
#include "support/game/ai/hit_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;
using objects::MissionSignal;
using M = DroneMsg;

// One guard on one level. The level id is a parameter because some outcomes differ by level, such
// as the dying timer and the channel handed on after a collapse.
struct DeathBench {
    test::HitLevel lv;
    Rng rng = Rng::for_level(5);
    Drone g = test::hit_guard();

    explicit DeathBench(std::uint32_t level_id = 0x7000001) : lv(level_id) {}
};

// Reduces the pending event to its id, with nullopt for none, so that rows can compare both cases
// at once. The signal's channel is lost here and needs its own check.
std::optional<std::uint32_t> event_of(const Drone& g) {
    return g.pending_mission_event ? std::optional<std::uint32_t>{g.pending_mission_event->event} : std::nullopt;
}

// The second number of each pair is the ticks per missing point of stamina. Weapon 53 at stamina
// 190 gives 10 * 18 - 1 = 179. At 200 nothing is missing and the formula would fall to -1, so the
// result is held at 0, as it is for values above 200.
TEST(StunDuration, IsNTimesTheFactorLessOneTickAndNothingAbove200) {
    const std::pair<std::uint16_t, std::uint32_t> weapons[] = {{53, 18}, {68, 72}, {74, 6}, {76, 6},
                                                               {54, 36}, {75, 36}, {20, 36}};
    for (const auto& [weapon, per] : weapons) {
        Drone g;
        test::give_hit(g, 1.0f, 10, weapon);
        const float f = stun_factor(g);
        EXPECT_EQ(stun_duration(200, f), 0u) << weapon;
        for (std::uint32_t n = 1; n <= 200; ++n)
            ASSERT_EQ(stun_duration(static_cast<std::uint8_t>(200 - n), f), per * n - 1) << weapon << " n " << n;
        EXPECT_EQ(stun_duration(255, f), 0u);
    }
    EXPECT_EQ(stun_duration(0, stun_factor(Drone{})), 7199u);  // no last hit: the 36 factor
}

// Channel 0 means there is nothing to hand on. Channel 99 becomes a mission event instead of a
// pending channel, and the team decides which: team 1 sends 0x04000033 on 99, teams 2 and 3 send
// 0x04000034 on 96. Other channels pass through unchanged, so a row expects an event or a pending
// channel, not both.
TEST(DeathChannel, HandsOnTheTeamsMissionEventOrTheChannel) {
    struct Row {
        std::uint8_t team, channel;
        std::optional<MissionSignal> event;
        std::optional<std::uint8_t> pending;
    };
    const Row rows[] = {
        {1, 0, {}, {}},
        {1, 99, MissionSignal{0x04000033, 99}, {}},
        {2, 99, MissionSignal{0x04000034, 96}, {}},
        {3, 99, MissionSignal{0x04000034, 96}, {}},
        {1, 12, {}, 12},
        {2, 7, {}, 7},
    };
    for (const Row& r : rows) {
        Drone g;
        g.team = r.team;
        g.death_channel = r.channel;
        deliver_death_channel(g);
        EXPECT_EQ(event_of(g), r.event ? std::optional<std::uint32_t>{r.event->event} : std::nullopt);
        if (r.event) {
            EXPECT_EQ(g.pending_mission_event->channel, r.event->channel);
        }
        EXPECT_EQ(g.pending_channel, r.pending);
    }
}

// Property 83 is enough without a hit, while for team 1 property 84 counts only with hit_pending
// set. death_props_only silences team 1 even with both properties and a hit, yet team 2 still
// sends its event. For team 1 death_flag_b follows the hit, not the event: the fourth row has no
// property and no event but still sets the flag.
TEST(DeathEventChoice, FollowsTheTeamThePropertiesAndTheHit) {
    struct Row {
        std::uint8_t team, props_only, hit;
        bool p83, p84;
        std::optional<std::uint32_t> event;
        std::uint8_t flag_b;
    };
    const Row rows[] = {
        {1, 0, 0, true, false, 0x04000033, 0}, {1, 0, 1, false, true, 0x04000033, 1},
        {1, 0, 0, false, true, {}, 0},         {1, 0, 1, false, false, {}, 1},
        {1, 1, 1, true, true, {}, 0},          {2, 1, 0, true, false, 0x04000034, 0},
        {3, 0, 1, false, true, 0x04000034, 0}, {2, 0, 0, false, false, {}, 0},
    };
    for (const Row& r : rows) {
        DeathBench b;
        b.g.team = r.team;
        b.g.death_props_only = r.props_only;
        b.g.hit_pending = r.hit;
        if (r.p83) test::set_property(b.g, 83);
        if (r.p84) test::set_property(b.g, 84);
        death_event_choice(b.g, b.lv.refs);
        EXPECT_EQ(event_of(b.g), r.event);
        EXPECT_EQ(b.g.death_flag_b, r.flag_b);
    }
}

TEST(DyingState, HandsTheChannelOnOnceAtTheTimerOrAtExit) {
    // The timer fires first on level 0x7000002: the exit hands nothing on.
    DeathBench b(0x7000002);
    b.g.death_channel = 12;
    EXPECT_EQ(drone_state_hit(b.g, b.lv.refs, b.rng, 100, 0x45, M::Enter), 1);
    EXPECT_EQ(b.g.dead, 1);
    EXPECT_EQ(b.g.dying, 1);
    // Entered at tick 100, so the timer runs for 90 ticks on this level.
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{190});
    EXPECT_EQ(b.g.anim_request->state, 0x44);
    EXPECT_EQ(b.g.anim_request->then_state, 0x47);
    EXPECT_EQ(b.g.speech_requests.size(), 1u);
    drone_state_hit(b.g, b.lv.refs, b.rng, 190, 0x45, M::StateTimer);
    EXPECT_EQ(b.g.pending_channel, std::optional<std::uint8_t>{12});
    EXPECT_EQ(b.g.dying, 0);
    // Cleared by hand so that a second delivery at exit would show up as a new value.
    b.g.pending_channel.reset();
    drone_state_hit(b.g, b.lv.refs, b.rng, 191, 0x45, M::Exit);
    EXPECT_FALSE(b.g.pending_channel.has_value());

    // Leaving before the timer hands the channel on at exit.
    DeathBench early;
    early.g.death_channel = 9;
    drone_state_hit(early.g, early.lv.refs, early.rng, 100, 0x45, M::Enter);
    // The default level arms no timer for this state, which leaves the exit as the place where the
    // channel is handed on.
    EXPECT_FALSE(early.g.state_timer.has_value());
    drone_state_hit(early.g, early.lv.refs, early.rng, 120, 0x45, M::Exit);
    EXPECT_EQ(early.g.pending_channel, std::optional<std::uint8_t>{9});
    // It was the timer that cleared dying in the first case; the exit leaves it set.
    EXPECT_EQ(early.g.dying, 1);

    // A guard with its own death leaves at once, with nothing else done.
    DeathBench own;
    own.g.special_death = 0x6000100;
    own.g.drops_item = 1;
    // With property 83 a team 1 guard would normally send a mission event, so its absence below
    // shows that the handler left before reaching that choice.
    test::set_property(own.g, 83);
    drone_state_hit(own.g, own.lv.refs, own.rng, 100, 0x45, M::Enter);
    EXPECT_EQ(own.g.state_request, std::optional<std::uint8_t>{0x46});
    EXPECT_EQ(own.g.dying, 0);
    EXPECT_TRUE(own.g.speech_requests.empty());
    EXPECT_FALSE(own.g.pending_mission_event.has_value());
    EXPECT_FALSE(own.g.anim_request.has_value());
}

// Entering the sequence puts the guard in mode 2. If it is there already, mode_prev and mode_tick
// must survive, or the mode held before and the tick of the real change would be overwritten.
// State 0x7B leads on through its animation's then_state, 0x7C through a timer of 5 ticks.
TEST(HitSequence, Runs0x7BTo0x7DAndKeepsTheModeWhenAlreadyTwo) {
    DeathBench b;
    b.g.mode = 2;
    b.g.mode_prev = 1;
    b.g.mode_tick = 7;
    drone_state_hit(b.g, b.lv.refs, b.rng, 100, 0x7B, M::Enter);
    EXPECT_EQ(b.g.mode_prev, 1);
    EXPECT_EQ(b.g.mode_tick, 7u);
    EXPECT_EQ(b.g.anim_request->then_state, 0x7C);
    drone_state_hit(b.g, b.lv.refs, b.rng, 100, 0x7C, M::Enter);
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{105});
    EXPECT_EQ(drone_state_hit(b.g, b.lv.refs, b.rng, 105, 0x7C, M::StateTimer), 1);
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x7D});
    EXPECT_EQ(drone_state_hit(b.g, b.lv.refs, b.rng, 105, 0x7D, M::RandomTimer), 0);
    EXPECT_EQ(drone_state_hit(b.g, b.lv.refs, b.rng, 105, 0x56, M::Enter), 2);
}

TEST(DeathState, EntryOf0x44QueuesTheDeathCryTwice) {
    DeathBench b;
    drone_state_death(b.g, b.lv.refs, b.rng, 100, 0x44, M::Enter);
    EXPECT_EQ(b.g.speech_requests.size(), 2u);  // its own, and the death animation's
    EXPECT_EQ(b.g.anim_request->state, 0x40);
    EXPECT_EQ(b.g.dying, 1);
    // These drone types are sent to a state of their own before the ordinary death begins, so
    // dying stays 0. The 0xBF requested for type 29 is one that drone_state_dash serves.
    const std::pair<std::uint8_t, DroneState> types[] = {{27, 0x92}, {28, 0x92}, {29, 0xBF}};
    for (const auto& [type, state] : types) {
        DeathBench t;
        t.g.drone_type = type;
        drone_state_death(t.g, t.lv.refs, t.rng, 100, 0x44, M::Enter);
        EXPECT_EQ(t.g.state_request, std::optional<std::uint8_t>{state});
        EXPECT_EQ(t.g.dying, 0);
    }
}

// A guard's own death plays only close to death_point and near death_heading. Half a unit away is
// accepted and a whole unit is not; a heading of 1.6 is just over a quarter turn. Animation
// 0x600021F also needs room: a player at 1.5 blocks it, one at 2.0 does not.
TEST(DeathState, OwnDeathFallsBackWhenAwayFromItsPointOrTurned) {
    struct Row {
        const char* name;
        std::uint32_t anim;
        Vec3 point;
        float heading, dist;
        bool falls_back;
    };
    const Row rows[] = {
        {"in place", 0x6000100, {0.0f, 0.0f, 5.5f}, 0.0f, 10.0f, false},
        {"one away", 0x6000100, {0.0f, 0.0f, 6.0f}, 0.0f, 10.0f, true},
        {"turned", 0x6000100, {0.0f, 0.0f, 5.0f}, 1.6f, 10.0f, true},
        {"effect death, player near", 0x600021F, {0.0f, 0.0f, 5.0f}, 0.0f, 1.5f, true},
        {"effect death in place", 0x600021F, {0.0f, 0.0f, 5.0f}, 0.0f, 2.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DeathBench b;
        b.g.special_death = r.anim;
        b.g.death_point = r.point;
        b.g.death_heading = r.heading;
        b.g.dist_to_player = r.dist;
        b.g.death_channel = 9;
        drone_state_death(b.g, b.lv.refs, b.rng, 100, 0x46, M::Enter);
        EXPECT_EQ(b.g.dead, 1);
        if (r.falls_back) {
            EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x44});
            // State 0x45 sends a guard with a nonzero special_death to 0x46, so the fallback
            // clears it to leave an ordinary death.
            EXPECT_EQ(b.g.special_death, 0u);
            // The fallback keeps the channel for an ordinary animation but clears it for
            // 0x600021F.
            EXPECT_EQ(b.g.death_channel, r.anim == 0x600021F ? 0 : 9);
        } else {
            EXPECT_FALSE(b.g.state_request.has_value());
            EXPECT_EQ(b.g.pending_channel, std::optional<std::uint8_t>{9});
            // 60 ticks after the entry at 100.
            EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{160});
            EXPECT_EQ(b.g.body_still, 1);
        }
    }
}

// Each update in 0x48 takes 0.6 off the glow and stops at 0: 1.0 goes to 0.4, and the next step
// would give -0.2. Only an update that finds the glow at 0 is checked for clearing flag_a.
TEST(DeathState, TheBodyGlowFadesAndEnds) {
    DeathBench b;
    b.g.glowing = 1;
    b.g.body_glow = 1.0f;
    drone_state_death(b.g, b.lv.refs, b.rng, 100, 0x48, M::Update);
    EXPECT_EQ(b.g.body_glow, 1.0f - 0.6f);
    drone_state_death(b.g, b.lv.refs, b.rng, 101, 0x48, M::Update);
    EXPECT_EQ(b.g.body_glow, 0.0f);
    b.g.flag_a = b.g.flag_b = 1;
    drone_state_death(b.g, b.lv.refs, b.rng, 102, 0x48, M::Update);
    EXPECT_EQ(b.g.flag_a, 0);
    b.g.body_glow = 20.0f;
    b.g.fast_fade = 1;
    drone_state_death(b.g, b.lv.refs, b.rng, 103, 0x48, M::Update);
    // fast_fade requests 0x49, but this update still takes off its own 0.6 first; 0x49 then
    // removes 8 per update, so 20 becomes 19.4 and then 11.4.
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x49});
    drone_state_death(b.g, b.lv.refs, b.rng, 104, 0x49, M::Update);
    // Subtracted in the same order as the two updates, because the floats are compared exactly and
    // another order could round differently.
    EXPECT_EQ(b.g.body_glow, 20.0f - 0.6f - 8.0f);
    EXPECT_EQ(drone_state_death(b.g, b.lv.refs, b.rng, 104, 0x48, M::StateTimer), 0);
    EXPECT_EQ(drone_state_death(b.g, b.lv.refs, b.rng, 104, 0x47, M::StateTimer), 1);
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x48});
    EXPECT_EQ(drone_state_death(b.g, b.lv.refs, b.rng, 104, 0x47, M::Contact), 0);
    // 0x45 is handled by drone_state_hit.
    EXPECT_EQ(drone_state_death(b.g, b.lv.refs, b.rng, 104, 0x45, M::Enter), 2);
}

TEST(StunA, StaysDownWhileThePlayerStandsOverItThenGetsUp) {
    DeathBench b;
    // Ten points are missing and the factor without a hit is 36, hence 10 * 36 - 1 = 359.
    b.g.stamina = 190;  // 360 - 1 ticks with no last hit
    b.g.weapon_class = 5;
    b.g.held_weapon = 30;
    b.g.clip = 4;
    const std::uint64_t before = b.rng.draws;
    drone_state_stun_a(b.g, b.lv.refs, b.rng, 100, 0x50, M::Enter);
    EXPECT_EQ(b.g.stun_time, 359u);
    // The stun takes the weapon away: class, held weapon and clip all change on entry, unlike the
    // class 4 case in the StunB test.
    EXPECT_EQ(b.g.weapon_class, 12);
    EXPECT_EQ(b.g.held_weapon, 1u);
    EXPECT_EQ(b.g.clip, 0);
    EXPECT_EQ(b.g.anim_request->then_state, 0x51);
    EXPECT_EQ(b.rng.draws - before, 1u);  // the coin
    drone_state_stun_a(b.g, b.lv.refs, b.rng, 200, 0x51, M::Enter);
    // The 359 ticks count from entry into 0x51, not from the start of the fall at 100: 200 + 359 =
    // 559.
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{559});
    EXPECT_EQ(b.g.low_step, 1);
    b.g.player_pos = {3.0f, 2.0f, 5.0f};
    drone_state_stun_a(b.g, b.lv.refs, b.rng, 559, 0x51, M::StateTimer);
    // With the player too close the guard does not get up; the timer is armed again for 300 ticks,
    // 559 + 300 = 859, and the check is repeated then.
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{859});
    EXPECT_FALSE(b.g.state_request.has_value());
    b.g.player_pos = {4.0f, 0.0f, 5.0f};
    drone_state_stun_a(b.g, b.lv.refs, b.rng, 859, 0x51, M::StateTimer);
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x52});
    drone_state_stun_a(b.g, b.lv.refs, b.rng, 860, 0x51, M::Exit);
    EXPECT_EQ(b.g.low_step, 0);
    // The state to return to after getting up. Team 2 goes back to it here, whereas the team 1
    // guard in the StunB test goes to 0x56.
    b.g.hit_return_state = 0x5A;
    b.g.team = 2;
    drone_state_stun_a(b.g, b.lv.refs, b.rng, 861, 0x52, M::Enter);
    EXPECT_EQ(b.g.anim_request->then_state, 0x5A);
    EXPECT_EQ(drone_state_stun_a(b.g, b.lv.refs, b.rng, 862, 0x52, M::StunShot), 2);
    // Message 25 re-stuns or restarts by state.
    test::give_hit(b.g, 1.0f, 10, 68);
    // 0x4E belongs to the other stun, yet its StunHit is answered here. Weapon 68 has factor 72
    // and stamina is still 190, so the new time is 10 * 72 - 1 = 719, counted from tick 900.
    EXPECT_EQ(drone_state_stun_a(b.g, b.lv.refs, b.rng, 900, 0x4E, M::StunHit), 1);
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{900 + 719});
    EXPECT_EQ(drone_state_stun_a(b.g, b.lv.refs, b.rng, 900, 0x4D, M::StunHit), 2);
    drone_state_stun_a(b.g, b.lv.refs, b.rng, 900, 0x52, M::StunHit);
    // A hit while getting up does not extend a timer; it starts the stun again from its first
    // state.
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x50});
}

// The factor is 18 here even though the guard has no last hit, which would give 36 in the other
// stun. All 200 points are missing, so the time is 200 * 18 - 1 = 3599.
TEST(StunB, LastsEighteenTicksPerMissingStaminaAndKeepsAClassFourWeapon) {
    DeathBench b;
    b.g.stamina = 0;
    b.g.weapon_class = 4;
    b.g.held_weapon = 30;
    drone_state_stun_b(b.g, b.lv.refs, b.rng, 100, 0x4D, M::Enter);
    EXPECT_EQ(b.g.stun_time_b, 3599u);
    EXPECT_EQ(b.g.stun_until, 3699u);
    EXPECT_EQ(b.g.held_weapon, 30u);
    EXPECT_EQ(b.g.mode, 2);
    EXPECT_EQ(b.g.anim_request->then_state, 0x4E);
    drone_state_stun_b(b.g, b.lv.refs, b.rng, 110, 0x4E, M::Enter);
    // stun_until was fixed at 100 + 3599, but the timer is counted afresh from entry into 0x4E at
    // 110, so it ends ten ticks later at 3709.
    EXPECT_EQ(b.g.state_timer, std::optional<std::uint32_t>{3709});
    // Far enough away that the guard is free to get up when the timer fires.
    b.g.player_pos = {100.0f, 0.0f, 0.0f};
    drone_state_stun_b(b.g, b.lv.refs, b.rng, 3709, 0x4E, M::StateTimer);
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x4F});
    drone_state_stun_b(b.g, b.lv.refs, b.rng, 3710, 0x4F, M::Enter);
    EXPECT_FALSE(b.g.state_timer.has_value());
    EXPECT_EQ(b.g.anim_request->then_state, 0x56);  // team 1
}

TEST(Collapse, FallsDeadDropsTheWeaponAndHandsTheChannelOnByLevel) {
    for (const std::uint32_t level : {0x7000001u, 0x7000009u}) {
        DeathBench b(level);
        // The held weapon 41 gets a table row carrying 0x303 and a model under that same id, which
        // gives the drop on entry its data.
        b.lv.weapons = test::weapon_rows({{41, 0x303, 6, 12, 41, 0}});
        b.lv.models[0x303] = ItemModel{0x303, 0.0f, 0, 0.0f};
        b.g.held_weapon = 41;
        b.g.death_channel = 4;
        drone_state_collapse(b.g, b.lv.refs, b.rng, 100, 0x42, M::Enter);
        EXPECT_EQ(b.g.dead, 1);
        EXPECT_EQ(b.g.health, 0.0f);
        // With this set, death_event_choice sends no mission event for a team 1 guard.
        EXPECT_EQ(b.g.death_props_only, 1);
        EXPECT_EQ(b.g.collapse_flag, 1);
        EXPECT_EQ(b.g.drops.size(), 1u);
        // 0x47 is served by drone_state_death, whose state timer there leads on to the fading body
        // in 0x48.
        EXPECT_EQ(b.g.anim_request->then_state, 0x47);
        drone_state_collapse(b.g, b.lv.refs, b.rng, 101, 0x42, M::Exit);
        // The exit hands channel 4 on for level 0x7000001 and keeps it back for 0x7000009.
        EXPECT_EQ(b.g.pending_channel.has_value(), level == 0x7000001u);
    }
    DeathBench b;
    drone_state_collapse(b.g, b.lv.refs, b.rng, 100, 0x43, M::Update);
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x44});
    b.g.angle_to_player = 0.7f;
    drone_state_collapse(b.g, b.lv.refs, b.rng, 100, 0x53, M::Update);
    // In 0x53 each update turns the goal toward the player by copying angle_to_player, so the
    // guard keeps following a player who moves.
    EXPECT_EQ(b.g.facing_goal, 0.7f);
    EXPECT_EQ(drone_state_collapse(b.g, b.lv.refs, b.rng, 100, 0x44, M::Update), 2);
}

}  // namespace
}  // namespace gw::ai
