// The guard fields the state code reads and only the tick writes, checked
// through the real tick: each test fails when the tick leaves its field alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "game/ai/body/guard_collision.hpp"
#include "game/ai/guard_world.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/ai/guard_worlds.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// State code that takes every message and lets a test act on it.
struct Acting final : StateHandlers {
    std::function<void(Drone&, std::uint32_t, DroneMsg)> act;
    mutable std::vector<std::pair<std::uint64_t, std::uint8_t>> got;  // (guard, message)
    bool state_code(Drone& g, const TickRefs&, Rng&, std::uint32_t now, DroneState, DroneMsg m) const override {
        got.push_back({g.id, static_cast<std::uint8_t>(m)});
        if (act) act(g, now, m);
        return true;
    }
    bool reaction(Drone& g, const TickRefs& r, Rng& rng, std::uint32_t now, DroneState s, DroneMsg m) const override {
        return state_code(g, r, rng, now, s, m);
    }
    bool nearby_event(Drone& g, const TickRefs& r, Rng& rng, std::uint32_t now, DroneState s,
                      DroneMsg m) const override {
        return state_code(g, r, rng, now, s, m);
    }
};

// A floor at y = 0 with one wall at z = 10; the player at the origin looking
// along +z, slightly down.
struct WalledLevel {
    std::unique_ptr<world::World> world = test::walled_world();
    DroneTypes types = test::plain_property_types();
    Drones d;
    TickRefs refs;
    PlayerView view;
    Acting code;

    WalledLevel() {
        refs.world = world.get();
        refs.drone_types = &types;
        refs.state_handlers = &code;
        view.eye = {0.0f, 1.6f, 0.0f};
        view.head = {0.0f, 1.15f, 0.0f};
        view.look = {0.0f, -0.1f, 1.0f};
        view.aim_point = {0.0f, 1.1f, 0.0f};
    }
    Drone& add(Vec3 pos) {
        Drone g = test::guard_at(pos, 1000 - d.guards.size());  // guard vector order
        g.started = 1;
        g.id = d.guards.size();
        d.guards.push_back(g);
        return d.guards.back();
    }
    void tick() { d.tick(refs, view, nullptr); }
    // The guard as its state code saw it at its update in the next tick, before
    // the test's own action.
    Drone seen_at_update(std::uint64_t guard) {
        Drone seen;
        const std::function<void(Drone&, std::uint32_t, DroneMsg)> then = code.act;
        code.act = [&](Drone& g, std::uint32_t now, DroneMsg m) {
            if (g.id == guard && m == DroneMsg::Update) seen = g;
            if (then) then(g, now, m);
        };
        tick();
        code.act = then;
        return seen;
    }
};

TEST(TickFields, TheStateCodeSeesAtItsUpdateWhatTheTickTookForItThisTurn) {
    WalledLevel l;
    Drone& g = l.add({0.0f, 1.0f, 5.0f});
    g.facing = 0.0f;
    g.angle_to_player = 1.5707964f;  // the player stands to its right
    g.dist_to_player = 1.5f;
    g.class_params = {5, 1, 3, 40};
    g.watch_channels = {0, 9, 0};
    l.d.channels.set(9, 1, 0);
    l.d.last_report = 1;  // a guard warns the player
    ThrownWeapon near, spent, far;
    near.position = {2.9f, 8.0f, 5.0f};  // across counts, height does not
    spent.position = {0.0f, 1.0f, 5.0f};
    spent.state = 2;
    far.position = {0.0f, 1.0f, 8.1f};
    l.d.thrown_weapons = {spent, far};

    Drone seen = l.seen_at_update(0);
    EXPECT_NEAR(seen.bearing_offset, 1.5707964f, 1e-5f);
    EXPECT_EQ(seen.aim_point, l.view.aim_point);
    EXPECT_EQ(seen.danger_near, 0);
    EXPECT_EQ(seen.melee_ok, 0);  // 90 degrees off: the strike misses
    EXPECT_EQ(seen.fire_tier, 3);
    EXPECT_EQ(seen.reaction_skill, 40);
    EXPECT_EQ(seen.voice_muted, 1);
    EXPECT_EQ(seen.release_flag, 1);

    l.d.thrown_weapons.push_back(near);
    l.d.guards[0].angle_to_player = 0.5f;
    l.d.channels.set(9, 0, 1);
    seen = l.seen_at_update(0);
    EXPECT_EQ(seen.danger_near, 1);
    EXPECT_EQ(seen.melee_ok, 1);
    EXPECT_EQ(seen.release_flag, 0);
}

TEST(TickFields, AGuardOfTheOtherSideAimsAtTheTargetItsViewWasGiven) {
    WalledLevel l;
    Drone& g = l.add({0.0f, 1.0f, 5.0f});
    g.team = 2;
    g.player_eye = {4.0f, 1.5f, 6.0f};
    EXPECT_EQ(l.seen_at_update(0).aim_point, (Vec3{4.0f, 1.5f, 6.0f}));
}

TEST(TickFields, AGuardWhoseStateCodeAimsFiresAtThePlayersAimPoint) {
    WalledLevel l;
    Drone& g = l.add({0.0f, 1.0f, 5.0f});
    g.body_kind = 4;
    l.code.act = [](Drone& guard, std::uint32_t, DroneMsg m) {
        if (m == DroneMsg::Update) guard.aim_ready = guard.id == 0 ? 1 : 0;
    };
    l.add({3.0f, 1.0f, 5.0f}).body_kind = 4;  // never aims
    // The first shot waits for the pause that the new burst sets, 15 to 60 ticks.
    for (int t = 0; t < 61; ++t) l.tick();
    ASSERT_FALSE(l.d.guards[0].shot_ticks.empty());
    EXPECT_GE(l.d.guards[0].shot_ticks[0], 15u);
    ASSERT_FALSE(l.d.guards[0].tracers.empty());
    EXPECT_EQ(l.d.guards[0].tracers[0].end, l.view.aim_point);
    EXPECT_TRUE(l.d.guards[1].shot_ticks.empty());
}

TEST(TickFields, ThePlayersAimKeepsAGuardUnderFireForThirtyTicksAndCountsThem) {
    WalledLevel l;
    l.add({0.0f, 1.0f, 5.0f});  // in the player's aim; the aim test runs on every sixth tick
    std::vector<std::uint32_t> under, counted;
    for (std::uint32_t t = 1; t <= 40; ++t) {
        if (t == 7) l.view.look = {1.0f, -0.1f, 0.0f};  // the player looks away after the first test
        l.tick();
        if (l.d.guards[0].aimed_at != 0) under.push_back(t);
        counted.push_back(l.d.guards[0].aimed_at_ticks);
    }
    ASSERT_EQ(under.size(), 30u);
    EXPECT_EQ(under.front(), 6u);
    EXPECT_EQ(under.back(), 35u);
    EXPECT_EQ(counted[5], 1u);    // tick 6
    EXPECT_EQ(counted[34], 30u);  // tick 35
    EXPECT_EQ(counted[35], 0u);   // tick 36: the aim has lapsed
}

TEST(TickFields, EventsTheStateCodeLeavesAreShoutedToTheGuardsAroundOnTheNextTick) {
    WalledLevel l;
    l.add({0.0f, 1.0f, 5.0f});
    l.add({0.0f, 1.0f, 24.0f});  // 19 away: hears it
    l.add({0.0f, 1.0f, 25.5f});  // 20.5 away: does not
    l.code.act = [](Drone& g, std::uint32_t now, DroneMsg m) {
        if (g.id == 0 && m == DroneMsg::Update && now == 1) g.pending_event = objects::PendingEvent{17, g.pos};
    };
    l.tick();
    l.code.got.clear();
    l.tick();
    std::vector<std::uint64_t> heard;
    for (const auto& [guard, m] : l.code.got)
        if (m == 17) heard.push_back(guard);
    EXPECT_EQ(heard, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_FALSE(l.d.guards[0].pending_event.has_value());
}

TEST(TickFields, WhatAGuardDropsJoinsTheLevelsPickUpsInTheSameTick) {
    WalledLevel l;
    l.add({0.0f, 1.0f, 5.0f});
    l.code.act = [](Drone& g, std::uint32_t, DroneMsg m) {
        if (m != DroneMsg::Update) return;
        Pickup p;
        p.weapon = 6;
        g.drops.push_back(p);
    };
    l.tick();
    ASSERT_EQ(l.d.pickups.size(), 1u);
    EXPECT_EQ(l.d.pickups[0].weapon, 6);
    EXPECT_TRUE(l.d.guards[0].drops.empty());
}

TEST(TickFields, AWarningGuardMutesTheVoiceOfEveryTurnAfterItsOwn) {
    WalledLevel l;
    l.add({0.0f, 1.0f, 5.0f});
    l.add({3.0f, 1.0f, 5.0f});        // takes its turn after guard 0
    std::vector<std::uint8_t> muted;  // (guard 0, guard 1) at their updates, tick by tick
    l.code.act = [&](Drone& g, std::uint32_t, DroneMsg m) {
        if (m != DroneMsg::Update) return;
        muted.push_back(g.voice_muted);
        if (g.id == 0) g.report_byte = 1;  // starts its warning
    };
    l.tick();
    l.tick();
    EXPECT_EQ(muted, (std::vector<std::uint8_t>{0, 1, 1, 1}));
    EXPECT_EQ(l.d.last_report, 1);
}

TEST(TickFields, AGuardOnALineComesDownAtItsSpeedAndIsLandedAtTheGround) {
    WalledLevel l;
    Drone& g = l.add({0.0f, 3.0f, 5.0f});
    g.line_mode = 1;
    g.line_target = {0.0f, -1000.0f, 5.0f};
    g.line_speed = 6.0f;  // 0.1 a tick
    l.tick();
    EXPECT_NEAR(l.d.guards[0].pos.y, 2.9f, 1e-5f);
    EXPECT_EQ(l.d.guards[0].line_landed, 0);
    std::uint32_t ticks = 1;
    while (l.d.guards[0].line_landed == 0 && ticks < 100) {
        l.tick();
        ++ticks;
    }
    EXPECT_EQ(l.d.guards[0].line_landed, 1);
    EXPECT_GE(l.d.guards[0].pos.y, 0.0f);
    EXPECT_LE(l.d.guards[0].pos.y, 0.2f);
    const float landed_at = l.d.guards[0].pos.y;
    l.tick();  // landed, it waits for its state code: no further down
    EXPECT_EQ(l.d.guards[0].pos.y, landed_at);
}

TEST(TickFields, LineStepLeavesAGuardOffTheLineAloneUnlessItFalls) {
    const std::unique_ptr<world::World> w = test::walled_world();
    const CollisionGuardWorld world(*w);
    Drone g = test::guard_at({0.0f, 0.1f, 5.0f});
    line_step(g, world);
    EXPECT_EQ(g.line_landed, 0);
    g.falling = 1;  // fell off its line
    line_step(g, world);
    EXPECT_EQ(g.line_landed, 1);
    EXPECT_EQ(g.pos, (Vec3{0.0f, 0.1f, 5.0f}));
}

// The game's own state code on the far side of the tick's fields.
TEST(TickFields, ACalmCivilianTurnsAlertWhenTheTickSeesAnArmedGuardNearIt) {
    WalledLevel l;
    l.refs.state_handlers = nullptr;
    Drone& civilian = l.add({0.0f, 1.0f, 5.0f});
    civilian.state = 0x0D;
    Drone& armed = l.add({6.0f, 1.0f, 5.0f});
    armed.state = 0x01;  // dormant
    armed.held_weapon = 2;
    l.tick();
    EXPECT_EQ(l.d.guards[0].sees_armed_partner, 1);
    EXPECT_EQ(l.d.guards[0].state, 0x0E);
}

TEST(TickFields, TheFirstOfFourGuardsOutOfPlayIsCulled) {
    WalledLevel l;
    l.refs.state_handlers = nullptr;
    for (const std::uint32_t since : {5u, 3u, 7u, 9u}) {
        Drone& g = l.add({2.0f * static_cast<float>(l.d.guards.size()), 1.0f, 5.0f});
        g.state = 0x0F;
        g.state_since = since;
        g.state_timer = 1000;
    }
    l.d.frame = 10;
    l.tick();
    EXPECT_EQ(l.d.guards[1].chosen_waiter, 1);
    for (std::size_t i = 0; i < 4; ++i) {
        const bool culled = std::ranges::any_of(l.d.guards[i].state_log,
                                                [](const objects::StateLogEntry& e) { return e.state == 0x49; });
        EXPECT_EQ(culled, i == 1) << i;
    }
}

}  // namespace
}  // namespace gw::ai
