// The actors the tick hands to the doors, and the door pass around them.
#include "game/tick/door_pass.hpp"

#include <gtest/gtest.h>

#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Checks the list of shapes that door_actors makes from the player's view and the guards, then
// runs door_pass with that list empty. The player is listed while its health is above 0, with
// touch set and push clear; guards in play are listed with touch clear, and push depends on their
// condition. Each test sets the player's health itself, because that decides whether entry 0 is
// the player or a guard.
PlayerView standing_player() {
    PlayerView v;
    v.body_pos = {1, 0, 1};
    v.body_p0 = {1, 1.5f, 1};
    v.body_p1 = {1, 0.3f, 1};
    v.capsule_bottom = {1, 0.2f, 1};
    v.capsule_top = {1, 1.7f, 1};
    v.capsule_radius = 0.3f;
    v.take_point = {1, 0.9f, 1};
    return v;
}

TEST(DoorActors, ThePlayerComesFirstWhileAliveWithItsBodyAndReach) {
    struct Row {
        const char* name;
        float lift;            // body_p0 above the position
        float capsule_radius;  // 0: no capsule
        float body_radius;
        bool reach_is_capsule;
    };
    // The sweep and the reach are chosen separately. The lift of body_p0 sets the sweep radius:
    // 1.5 gives 0.275, while 0.3 and 0.25 give 0.55. The capsule radius sets the reach: above 0
    // the capsule is used, otherwise the body segment with 0.55. The crouched row thus sweeps with
    // 0.55 but reaches with 0.3.
    const Row rows[] = {
        {"standing, with a capsule", 1.5f, 0.3f, 0.275f, true},
        {"crouched: the wide body", 0.3f, 0.3f, 0.55f, true},
        {"no capsule: the body with 0.55", 1.5f, 0.0f, 0.275f, false},
        {"a negative capsule radius is none", 0.25f, -1.0f, 0.55f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Drones d;
        d.player_health.health = 50.0f;
        PlayerView v = standing_player();
        v.body_p0.y = v.body_pos.y + r.lift;
        v.capsule_radius = r.capsule_radius;
        const std::vector<objects::DoorActor> a = door_actors(d, v);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].sweep_start, v.body_p0);
        EXPECT_EQ(a[0].sweep_end, v.body_p1);
        EXPECT_EQ(a[0].sweep_radius, r.body_radius);
        EXPECT_EQ(a[0].top, r.reach_is_capsule ? v.capsule_bottom : v.body_p0);
        EXPECT_EQ(a[0].bottom, r.reach_is_capsule ? v.capsule_top : v.body_p1);
        EXPECT_EQ(a[0].capsule_radius, r.reach_is_capsule ? 0.3f : 0.55f);
        EXPECT_EQ(a[0].position, v.take_point);
        EXPECT_EQ(a[0].touch, 1);
        EXPECT_EQ(a[0].push, 0);
    }
    // With no guards either, a player at health 0 leaves the list empty.
    Drones dead;
    dead.player_health.health = 0.0f;
    EXPECT_TRUE(door_actors(dead, standing_player()).empty());
}

TEST(DoorActors, GuardsInPlayGetTheirShapeAndPushOnlyWhileAwakeAndAlive) {
    struct Row {
        const char* name;
        std::uint8_t lying;
        std::uint16_t voice;
        std::uint8_t awake, dead;
        float health;
        float top, bottom, radius;
        std::uint8_t push;
    };
    // The top and bottom are offsets from the guard's height. Standing guards get a segment 1.0
    // long, shifted up by 0.15 for the large voice; a lying guard's two ends meet at -0.7, which
    // makes it a sphere of radius 0.3. The last three rows each fail one condition for pushing and
    // keep their shape.
    const Row rows[] = {
        {"standing", 0, 3, 1, 0, 10.0f, 0.4f, -0.6f, 0.4f, 1},
        {"large voice 12", 0, 12, 1, 0, 10.0f, 0.55f, -0.45f, 0.55f, 1},
        {"lying, whatever its voice", 1, 12, 1, 0, 10.0f, -0.7f, -0.7f, 0.3f, 1},
        {"asleep", 0, 3, 0, 0, 10.0f, 0.4f, -0.6f, 0.4f, 0},
        {"dead but in play pushes nothing", 0, 3, 1, 1, 10.0f, 0.4f, -0.6f, 0.4f, 0},
        {"no health left", 0, 3, 1, 0, 0.0f, 0.4f, -0.6f, 0.4f, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Drones d;
        // Keeps the player out of the list, so that entry 0 below is the guard.
        d.player_health.health = 0.0f;
        // Stands first in the guard list, so a missing in_play check would give two actors.
        Drone out = test::guard_at({9, 9, 9});
        out.in_play = 0;
        d.guards.push_back(out);
        Drone g = test::guard_at({2, 1, 3});
        g.lying = r.lying;
        g.voice = r.voice;
        g.awake = r.awake;
        g.dead = r.dead;
        g.health = r.health;
        d.guards.push_back(g);
        const std::vector<objects::DoorActor> a = door_actors(d, standing_player());
        ASSERT_EQ(a.size(), 1u) << "a guard out of play is no actor";
        // The guard stands at y = 1, so the standing row expects its ends at 1.4 and 0.4.
        EXPECT_EQ(a[0].sweep_start, (Vec3{2, 1 + r.top, 3}));
        EXPECT_EQ(a[0].sweep_end, (Vec3{2, 1 + r.bottom, 3}));
        EXPECT_EQ(a[0].top, a[0].sweep_start);
        EXPECT_EQ(a[0].bottom, a[0].sweep_end);
        EXPECT_EQ(a[0].sweep_radius, r.radius);
        EXPECT_EQ(a[0].capsule_radius, r.radius);
        EXPECT_EQ(a[0].position, (Vec3{2, 1, 3}));
        EXPECT_EQ(a[0].touch, 0);
        EXPECT_EQ(a[0].push, r.push);
    }
}

TEST(DoorPass, RunsWithNoActorsAndNoDoors) {
    auto level = test::empty_level_refs();
    Drones d;
    // Health 0 and no guards give the pass an empty actor list; it must still run through and
    // leave no noise or voice behind.
    d.player_health.health = 0.0f;
    door_pass(d, {level->refs, level->view, nullptr});
    EXPECT_TRUE(d.noises.empty());
    EXPECT_TRUE(d.sound_events.voices.empty());
}

}  // namespace
}  // namespace gw::ai
