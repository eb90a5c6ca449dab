/*
 * Steps a single turret by hand and checks its state, its aim and the events it reports. Each step
 * takes the channels, targets, stick and control values of that tick, and it adds to the event
 * list without clearing it, so a test clears the list whenever it wants one tick's events alone.
 * In these tests state 0 is dormant, 1 opening, 4 active, 2 and 3 closing, 5 shaking, 6 wrecked
 * and 7 steered by the player. Target choice and the gun's matrix are also checked on their own.
 */
#include "game/shots/turrets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/channels.hpp"
#include "core/rng.hpp"

namespace gw::ai {
namespace {

using K = TurretEventKind;

std::vector<K> kinds(const std::vector<TurretEvent>& events) {
    std::vector<K> out;
    for (const TurretEvent& e : events) out.push_back(e.kind);
    return out;
}

// A gun at the origin facing +x, with its muzzle 1 ahead. Health and ammo are filled in because a
// gun with no ammo is destroyed at its next step, whatever its health.
Turret facing_x() {
    Turret t;
    t.base_x = 1.0f;
    t.base_z = 0.0f;
    t.health = 100.0f;
    t.ammo = 50;
    t.muzzle_dist = 1.0f;
    return t;
}

TEST(TurretFindTarget, TakesTheNearestVisibleTargetInFrontWithinReach) {
    struct Row {
        const char* name;
        std::vector<TurretTarget> targets;
        bool near_only;
        std::uint32_t id;
    };
    // A target holds its id, its position and whether it can be seen. Distances are compared
    // squared and the limits are exclusive: 22.4 squared is 501.8 and fails the near limit of 500,
    // while 22.3 squared is 497.3 and passes. Height is included, so (10, 40, 0) at 1700 loses to
    // (20, 0, 0) at 400.
    const std::vector<Row> rows = {
        {"none", {}, false, 0},
        {"nearest wins", {{1, {30, 0, 0}, 1}, {2, {10, 0, 5}, 1}, {3, {20, 0, 0}, 1}}, false, 2},
        {"hidden skipped", {{1, {30, 0, 0}, 1}, {2, {10, 0, 0}, 0}}, false, 1},
        {"behind or beside skipped", {{1, {-5, 0, 0}, 1}, {2, {0, 0, 5}, 1}}, false, 0},
        {"beyond 50 m", {{1, {50, 0, 0}, 1}, {2, {49.9f, 0, 0}, 1}}, false, 2},
        {"near only: below 500", {{1, {22.4f, 0, 0}, 1}, {2, {22.3f, 0, 0}, 1}}, true, 2},
        {"first of a tie", {{1, {10, 0, 3}, 1}, {2, {10, 0, -3}, 1}}, false, 1},
        {"height counts", {{1, {10, 40, 0}, 1}, {2, {20, 0, 0}, 1}}, false, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Turret t = facing_x();
        // A stale id, so a search that finds nothing has to write 0 over it. Zero means no target,
        // and real ids start at 1.
        t.target_id = 99;
        EXPECT_EQ(t.find_target(row.targets, row.near_only), row.id != 0);
        EXPECT_EQ(t.target_id, row.id);
    }
}

TEST(TurretStep, OpensTracksAndFiresEverySeventhTickOnItsAim) {
    // A new gun facing +x with a target straight ahead: its shots fly along +x.
    Turret t = facing_x();
    t.state = 1;
    // The opening animation counts as over, so the gun can become active without anything playing
    // it.
    t.anim_done = 1;
    t.spins = 1;
    const std::vector<TurretTarget> targets{{5, {20, 0, 0}, 1}};
    Rng rng;
    std::vector<TurretEvent> events;
    std::vector<int> shot_ticks;
    for (int tick = 0; tick < 71; ++tick) {
        events.clear();
        // The braces hold, in order, the channels, the targets, the stick, the control byte, the
        // flag for letting go, the tick and whether the player is present.
        turret_step(t, {nullptr, targets, {}, 2, 0, static_cast<std::uint32_t>(tick), 0}, rng, events);
        for (const TurretEvent& e : events) {
            if (e.kind != K::Shot) continue;
            shot_ticks.push_back(tick);
            EXPECT_EQ(e.sound, TURRET_SOUND);
            EXPECT_NEAR(e.dir.x, 1.0f, 1e-6f);
            EXPECT_NEAR(e.dir.y, 0.0f, 1e-6f);
            EXPECT_NEAR(e.dir.z, 0.0f, 1e-6f);
            EXPECT_NEAR(e.pos.x, 1.0f, 1e-6f);
        }
        if (tick == 1) {
            EXPECT_EQ(t.target_id, 5u);
        }
    }
    EXPECT_EQ(t.state, 4);
    EXPECT_EQ(rng.draws, 0u);
    // The first shot comes at tick 7 and not 6, because the gun does not start out active. Ten
    // shots in 71 ticks take the ammo from 50 to 40.
    EXPECT_EQ(shot_ticks, (std::vector<int>{7, 14, 21, 28, 35, 42, 49, 56, 63, 70}));
    EXPECT_EQ(t.ammo, 40);
    EXPECT_EQ(t.spin_out, 1u);
    EXPECT_GT(std::fabs(t.spin_angle_out), 0.0f);
    EXPECT_LT(std::fabs(t.spin_angle), 3.3f);
}

TEST(TurretStep, FiresAndFlashesEverySecondShotWithoutATarget) {
    Turret t = facing_x();
    t.state = 4;
    t.cooldown_on = 1;
    Rng rng;
    std::vector<TurretEvent> events;
    // The list is not cleared between steps, so it holds the whole run. Starting in state 4, the
    // gun fires on steps 7, 14 and 21; the two steps after the last shot run the cooldown of 2
    // down to 0.
    for (std::uint32_t tick = 0; tick < 23; ++tick) turret_step(t, {nullptr, {}, {}, 2, 0, tick, 0}, rng, events);
    std::vector<K> shots;
    for (const TurretEvent& e : events)
        if (e.kind == K::Shot || e.kind == K::MuzzleFlash) shots.push_back(e.kind);
    // The first and third shots flash and the second does not.
    EXPECT_EQ(shots, (std::vector<K>{K::Shot, K::MuzzleFlash, K::Shot, K::Shot, K::MuzzleFlash}));
    EXPECT_EQ(t.state, 4);  // a mode-0 gun never closes
    // The cooldown restarts at 2 with each shot and is reported as it runs out.
    EXPECT_EQ(t.cooldown_ticks, 0);
    EXPECT_EQ(t.cooldown_done, 1);
    EXPECT_EQ(events.back().kind, K::CooldownDone);
}

TEST(TurretStep, AModeOneGunClosesOnlyWhenItsChannelsLetGo) {
    Channels channels;
    channels.values.assign(16, 0);
    // The gun's channel is on, which holds it open through 200 ticks without a target and keeps
    // its closing timer at 0.
    channels.values[3] = 1;
    Turret t = facing_x();
    t.mode = 1;
    t.channel_on = 3;
    t.state = 4;
    Rng rng;
    std::vector<TurretEvent> events;
    for (std::uint32_t tick = 0; tick < 200; ++tick) turret_step(t, {&channels, {}, {}, 2, 0, tick, 0}, rng, events);
    EXPECT_EQ(t.state, 4);
    EXPECT_EQ(t.timer, 0.0f);
    channels.values[3] = 0;
    int ticks = 0;
    // The bound on ticks makes a gun that never closes fail the test instead of hanging it.
    while (t.state == 4 && ticks < 100) {
        turret_step(t, {&channels, {}, {}, 2, 0, 0, 0}, rng, events);
        ++ticks;
    }
    EXPECT_EQ(t.state, 2);
    EXPECT_EQ(ticks, 30);  // thirty sixtieths add up to just over 0.5
    // The active gun fired without a target all this time, so those events have to go before the
    // list is compared.
    events.clear();
    for (int k = 0; k < 73; ++k) turret_step(t, {&channels, {}, {}, 2, 0, 0, 0}, rng, events);
    EXPECT_EQ(t.state, 3);
    EXPECT_EQ(kinds(events), (std::vector<K>{K::AnimStart}));
    // Nothing here plays the closing animation, so the test reports its end by hand. The gun then
    // goes dormant and the player's control is dropped.
    t.anim_done = 1;
    t.controlled = 1;
    turret_step(t, {&channels, {}, {}, 2, 0, 0, 0}, rng, events);
    EXPECT_EQ(t.state, 0);
    EXPECT_EQ(t.controlled, 0);
    // Dormant, it waits for its channel and a target before it opens.
    events.clear();
    // A target with the channel off does not open the gun, nor does the channel without a target.
    // Only the step with both does.
    const std::vector<TurretTarget> targets{{1, {10, 0, 0}, 1}};
    turret_step(t, {&channels, targets, {}, 2, 0, 0, 0}, rng, events);
    EXPECT_EQ(t.state, 0);
    channels.values[3] = 1;
    turret_step(t, {&channels, {}, {}, 2, 0, 0, 0}, rng, events);
    EXPECT_EQ(t.state, 0);
    turret_step(t, {&channels, targets, {}, 2, 0, 0, 0}, rng, events);
    EXPECT_EQ(t.state, 1);
    EXPECT_EQ(kinds(events), (std::vector<K>{K::AnimStart}));
}

TEST(TurretStep, IsDestroyedByDamageOrEmptyAmmoSmokesAndGoes) {
    struct Row {
        const char* name;
        std::int16_t state;
        float first, second;
        std::int16_t ammo;
        bool destroyed;
    };
    // Destruction takes health below zero: 101 damage against 100 does it, exactly 100 does not.
    // The second damage slot counts only in state 4, where 50 + 51 adds up to 101.
    const Row rows[] = {
        {"no ammo at full health", 0, 0.0f, 0.0f, 0, true},
        {"first damage", 2, 101.0f, 0.0f, 5, true},
        {"second damage while active", 4, 50.0f, 51.0f, 5, true},
        {"second damage ignored while not active", 2, 50.0f, 51.0f, 5, false},
        {"exactly no health left", 2, 100.0f, 0.0f, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Turret t = facing_x();
        t.state = row.state;
        t.controlled = 1;
        t.damage = {row.first, row.second};
        t.ammo = row.ammo;
        Rng rng;
        std::vector<TurretEvent> events;
        turret_step(t, {nullptr, {}, {}, 2, 0, 1, 0}, rng, events);
        // Both damage slots are emptied by the step, even when the second was ignored, so damage
        // is not carried over to the next tick.
        EXPECT_EQ(t.damage, (std::array<float, 2>{}));
        EXPECT_EQ(t.state == 6, row.destroyed);
        if (row.destroyed) {
            EXPECT_EQ(events.front().kind, K::Destroyed);
            EXPECT_EQ(t.controlled, 0);
        }
    }
    Turret t = facing_x();
    t.ammo = 0;
    t.pos = {1, 2, 3};
    Rng rng;
    std::vector<TurretEvent> events;
    int smokes = 0;
    std::uint32_t tick = 0;
    // An empty gun is wrecked on its first step, then smokes until it is removed. The bound of 700
    // ends the loop if it never is.
    for (; tick < 700 && t.removed == 0; ++tick) {
        events.clear();
        turret_step(t, {nullptr, {}, {}, 2, 0, tick, 1}, rng, events);
        for (const TurretEvent& e : events) smokes += e.kind == K::Smoke ? 1 : 0;
    }
    EXPECT_EQ(smokes, 60);
    EXPECT_EQ(events.back().kind, K::WreckRemoved);
    EXPECT_EQ(events.back().pos, (Vec3{1, 2, 3}));
    // Without the player there, or for a mode-1 gun, the wreck stays.
    for (const auto& [mode, present] : {std::pair{0, 0}, std::pair{1, 1}}) {
        Turret w = facing_x();
        w.state = 6;
        w.timer = 10.0f;
        w.mode = static_cast<std::int16_t>(mode);
        turret_step(w, {nullptr, {}, {}, 2, 0, 5, static_cast<std::uint8_t>(present)}, rng, events);
        EXPECT_EQ(w.removed, 0);
    }
}

TEST(TurretStep, ShakesWithTwoDrawsATickThePiOneFirst) {
    Turret t = facing_x();
    t.state = 5;
    t.state_after_shake = 4;
    // The copy starts from the same state and makes the expected draws in step with the gun, so
    // the order of the draws is checked as well as their values.
    Rng rng = Rng::for_level(11), copy = rng;
    std::vector<TurretEvent> events;
    int ticks = 0;
    while (t.state == 5 && ticks < 400) {
        events.clear();
        turret_step(t, {nullptr, {}, {}, 2, 0, 0, 0}, rng, events);
        ++ticks;
        const float first = copy.centered(SIN_PI);
        const float second = copy.centered(SIN_TWO_PI);
        ASSERT_EQ(events.size(), 1u);
        // The event stores the two draws in reverse: the one scaled by two pi comes first although
        // it is drawn second.
        EXPECT_EQ(events[0].shake, (std::array<float, 2>{second, first}));
    }
    EXPECT_EQ(rng.draws, 2u * static_cast<std::uint64_t>(ticks));
    EXPECT_EQ(t.state, 4);
    EXPECT_EQ(ticks, 181);
}

TEST(TurretStep, ThePlayerSteersWithinLimitsAndFiresAlongTheGun) {
    Turret t = facing_x();
    t.state = 7;
    t.controlled = 1;
    t.ammo = 1;
    t.spins = 1;
    Rng rng;
    std::vector<TurretEvent> events;
    // Control byte 2: nothing at all happens.
    turret_step(t, {nullptr, {}, {1.0f, 1.0f}, 2, 0, 0, 0}, rng, events);
    EXPECT_EQ(t.stick_yaw, 0.0f);
    EXPECT_EQ(t.fire_timer, 0.0f);
    // Stick 0 and the trigger held: the first shot flies along the base heading.
    std::vector<TurretEvent> shots;
    // Seven steps with control byte 1, the trigger, are just enough for one shot, which uses up
    // the single round.
    for (int k = 0; k < 7; ++k) {
        events.clear();
        turret_step(t, {nullptr, {}, {0.0f, 0.0f}, 1, 0, 0, 0}, rng, events);
        for (const TurretEvent& e : events)
            if (e.kind == K::Shot) shots.push_back(e);
    }
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_NEAR(shots[0].dir.x, 1.0f, 1e-6f);
    EXPECT_NEAR(shots[0].dir.y, 0.0f, 1e-6f);
    EXPECT_NEAR(shots[0].dir.z, 0.0f, 1e-6f);
    EXPECT_EQ(shots[0].sound, TURRET_SOUND);
    EXPECT_EQ(t.ammo, 0);
    EXPECT_EQ(t.spin_speed, 0.20943953f);
    EXPECT_EQ(t.spin_out, 1u);
    // Full stick for long: the offsets stop at their limits.
    Turret s = facing_x();
    s.state = 7;
    // Control byte 0 steers without firing. Both offsets run against the stick: yaw -1 ends at
    // plus half pi and pitch 1 ends at -0.5.
    for (int k = 0; k < 200; ++k) turret_step(s, {nullptr, {}, {-1.0f, 1.0f}, 0, 0, 0, 0}, rng, events);
    EXPECT_EQ(s.stick_yaw, HALF_PI);
    EXPECT_EQ(s.stick_pitch, -0.5f);
    // The aim is absolute, the base heading plus the stick's offset, while the stick fields hold
    // the offset alone.
    EXPECT_NEAR(s.aim_yaw, s.base_heading() + HALF_PI, 1e-4f);
    EXPECT_NEAR(s.aim_pitch, -0.5f, 1e-4f);
    // Letting go hands the gun back to its own aiming.
    turret_step(s, {nullptr, {}, {}, 0, 1, 0, 0}, rng, events);
    EXPECT_EQ(s.state, 4);
    EXPECT_EQ(s.controlled, 0);
    EXPECT_EQ(rng.draws, 0u);
    // The gun that shot its last round goes at its next step.
    turret_step(t, {nullptr, {}, {}, 0, 0, 0, 0}, rng, events);
    EXPECT_EQ(t.state, 6);
}

// Row 2 of the matrix is the direction of fire and row 3 the position.
TEST(TurretMatrix, TakesTheAbsoluteAimAndFiresAlongItsThirdRow) {
    Turret t = facing_x();
    t.pos = {1, 2, 3};
    Mat4 m = t.matrix();  // no aim yet: the base heading, level
    EXPECT_NEAR(m[2][0], 1.0f, 1e-6f);
    EXPECT_NEAR(m[2][2], 0.0f, 1e-6f);
    EXPECT_EQ(m[3], (std::array<float, 4>{1, 2, 3, 1}));
    // From here the aim replaces the base heading instead of adding to it: yaw 0 points along +z
    // although the gun's base faces +x.
    t.aim_set = 1;
    t.aim_yaw = 0.0f;
    t.aim_pitch = 0.5f;
    m = t.matrix();
    EXPECT_EQ(m[2][0], 0.0f);
    // A positive pitch points the gun down: 0.5 gives y = -0.479 and z = 0.878.
    EXPECT_EQ(m[2][1], -std::sin(0.5f));
    EXPECT_EQ(m[2][2], std::cos(0.5f));
    EXPECT_EQ(m[0], (std::array<float, 4>{1, 0, -0.0f, 0}));
}

}  // namespace
}  // namespace gw::ai
