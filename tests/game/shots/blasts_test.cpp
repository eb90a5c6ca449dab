/*
 * Checks how a blast weakens with distance and what it does to the things around it. The first
 * tests call the bare distance, falloff and list functions; the later ones send a blast through
 * drones_blast_pass on a whole Drones state and read what it left there, such as damage, queued
 * effects, flashes and records. Expected numbers rest on (1 - d / radius) * strength, where d runs
 * to the target's surface and counts as 0 inside it. Queued effects are not drained here, so a
 * charge or prop that goes off shows up as an entry in impact_effects.
 */
#include "game/shots/blasts.hpp"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/weapon.hpp"
#include "game/tick/tick.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

TEST(Blasts, FalloffMatchesADoubleReferenceAndTheReachThreshold) {
    const float radii[] = {0.5f, 3.0f, 12.5f};
    const float strengths[] = {1.0f, 40.0f, 250.0f};
    for (const float r : radii)
        for (const float s : strengths)
            for (int i = -50; i <= 1100; ++i) {
                // Runs from -0.05 r to 1.1 r, past both ends. Below 0 the distance is clamped, but
                // beyond the radius the result goes negative, down to -0.1 * s, so a caller has to
                // compare it with a threshold before using it as damage.
                const float d = static_cast<float>(i) * r / 1000.0f;
                const float v = blast_falloff(d, r, s);
                const double ref = (1.0 - std::max(static_cast<double>(d), 0.0) / r) * s;
                // The tolerance grows with the strength because float rounding error does too.
                ASSERT_NEAR(v, ref, 1e-6 * s + 1e-9) << r << " " << s << " " << d;
            }
    // The full strength at or inside the surface, nothing left at the radius.
    EXPECT_EQ(blast_falloff(-3.0f, 2.0f, 7.0f), 7.0f);
    EXPECT_EQ(blast_falloff(0.0f, 2.0f, 7.0f), 7.0f);
    EXPECT_EQ(blast_falloff(2.0f, 2.0f, 7.0f), 0.0f);
    EXPECT_EQ(blast_distance({0, 0, 0}, {3, 4, 12}), 13.0f);
    // Just inside and just outside the threshold.
    const std::vector<BlastSphere> near{{0, {0.0f, 0.0f, 0.0f}, 0.0f}};
    const std::vector<BlastSphere> far{{0, {9.99f, 0.0f, 0.0f}, 0.0f}};
    EXPECT_EQ(query_radius_lists({}, 10.0f, 1.0f, near, {}, {}, {}, {99, 0, 0}).guards.size(), 1u);
    // Here (1 - 9.99 / 10) * 0.01 is about 1e-5: the guard lies inside the radius, yet too little
    // strength is left to list it.
    EXPECT_TRUE(query_radius_lists({}, 10.0f, 0.01f, far, {}, {}, {}, {99, 0, 0}).guards.empty());
}

TEST(Blasts, QueryRadiusListsSumsHelicoptersAndSetsOffPropsFromOne) {
    const std::vector<BlastSphere> props{
        {0, {0.0f, 0.0f, 0.0f}, 0.5f},           // full strength: set off
        {1, {9.5f, 0.0f, 0.0f}, 0.0f},           // reached below 1.0: not set off
        {2, {0.0f, 0.0f, 0.0f}, 0.5f, 1},        // skipped
        {3, {0.0f, 0.0f, 0.0f}, 0.5f, 0, 0x20},  // never set off by a blast
    };
    const std::vector<std::vector<BlastSphere>> copters{
        {{0, {0.0f, 1.0f, 0.0f}, 2.0f}, {1, {1.0f, 0.0f, 0.0f}, 2.0f}, {2, {0.0f, 0.0f, 1.0f}, 2.0f}},
        {{0, {50.0f, 0.0f, 0.0f}, 1.0f}},
    };
    // Prop 1 gets (1 - 9.5 / 10) * 10 = 0.5, under the 1.0 a prop needs to be set off.
    const RadiusLists l = query_radius_lists({}, 10.0f, 10.0f, {}, {}, props, copters, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(l.props, (std::vector<std::uint64_t>{0}));
    ASSERT_EQ(l.copters.size(), 1u);
    // The three spheres of helicopter 0 all contain the centre and take 10 each, giving one entry
    // with the sum of 30. Helicopter 1 has its surface 49 away and is left out.
    EXPECT_EQ(l.copters[0], (RadiusHit{0, 30.0f}));
    ASSERT_TRUE(l.player);
    EXPECT_EQ(*l.player, 10.0f);
    // The targets still touch the centre; the tiny radius alone empties the lists.
    const RadiusLists none = query_radius_lists({}, 1e-4f, 10.0f, {}, {}, props, copters, {});
    EXPECT_TRUE(none.props.empty() && none.copters.empty() && !none.player);
}

// State for the drones_blast_pass tests. The player starts 100 units off, so tests that hurt him
// move him first. level->refs points at table, so the fixture must not be moved after
// construction.
struct BlastFixture {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    WeaponTable table;
    Drones d;
    BlastFixture() {
        test::WeaponTableBuilder b(60);
        b.weapon(58).slot(58).real_08(4.0f).real_0c(80.0f).u8(0x69, 0x40).flags_70(0x80000);
        b.weapon(43).slot(43).real_08(3.0f).real_0c(60.0f).u8(0x69, 0x40).flags_70(0x4);
        b.weapon(52).slot(52).real_08(3.0f).real_0c(60.0f).flags_70(0x4);  // byte 0x69 clear: inert
        table = b.build();
        level->refs.weapons = &table;
        d.player_position = {100.0f, 0.0f, 0.0f};
        d.difficulty = 2;
    }
    // Fires one blast directly, without the tick's queue or drain. The fixed 7 reappears at the
    // end of the blast record and 55 as the frame in the damage log; the default source is 3.
    void blast(Vec3 c, float r, float s, std::int64_t source = 3, std::uint32_t effect = 0x6000052) {
        drones_blast_pass(d, level->refs, c, r, s, source, 7, {0.0f, 0.0f, -10.0f}, 55, effect, 2.0f, 9);
    }
};

TEST(Blasts, ABlastBelowTheThresholdReachesNothingYetLeavesItsTraces) {
    for (const bool tiny_radius : {true, false}) {
        SCOPED_TRACE(tiny_radius ? "radius" : "strength");
        BlastFixture f;
        f.d.guards.push_back(test::guard_at({0.0f, 0.0f, 0.0f}));
        f.d.guards[0].body_radius = 1.0f;
        f.d.player_position = {0.0f, 0.0f, 0.0f};
        f.d.player_sphere = {1, {0.0f, 0.0f, 0.0f}, 1.0f};
        f.d.thrown_weapons.push_back({});
        f.d.thrown_weapons[0].weapon = 58;
        // The targets are at the centre, so distance cannot be what spares them. One of radius and
        // strength is below the cut-off, the other an ordinary 5.
        f.blast({}, tiny_radius ? 1e-4f : 5.0f, tiny_radius ? 5.0f : 1e-4f, 3, 0);
        EXPECT_EQ(f.d.guards[0].blast_set, 0u);
        EXPECT_TRUE(f.d.player_hits.empty());
        EXPECT_TRUE(f.d.player_damage_log.empty());
        EXPECT_TRUE(f.d.impact_effects.empty());
        EXPECT_EQ(f.d.thrown_weapons[0].state, 1);
        // Actor, record and flash are made whether or not the blast is strong enough to reach
        // something.
        EXPECT_EQ(f.d.nis_scripts.actors.size(), 1u);
        EXPECT_EQ(f.d.blast_records.size(), 1u);
        ASSERT_EQ(f.d.blast_flashes.size(), 1u);
        EXPECT_EQ(f.d.blast_flashes[0].life, 15) << "effect id 0 still flashes, as kind 15";
        EXPECT_EQ(f.d.blast_flashes[0].has_effect, 0);
    }
}

TEST(Blasts, TargetsAtTheCentreTakeTheFullStrengthAndGuardsHearOfIt) {
    BlastFixture f;
    f.d.guards.push_back(test::guard_at({0.5f, 0.0f, 0.0f}));
    f.d.guards[0].body_radius = 1.0f;
    f.d.guards.push_back(test::guard_at({3.0f, 0.0f, 0.0f}));
    f.d.guards[1].body_radius = 0.5f;
    f.d.guards.push_back(test::guard_at({0.0f, 0.0f, 0.0f}));
    f.d.guards[2].dead = 1;
    f.blast({}, 5.0f, 40.0f, -1);
    EXPECT_EQ(f.d.guards[0].blast_damage, 40.0f);
    EXPECT_EQ(f.d.guards[0].blast_unowned, 1);
    EXPECT_EQ(f.d.guards[0].blast_set, 1u);
    // The surface of this guard is 3 - 0.5 = 2.5 away, half the radius, which leaves 20 of 40.
    // Guard 0 has the centre inside its body and takes all 40.
    EXPECT_EQ(f.d.guards[1].blast_damage, (1.0f - 2.5f / 5.0f) * 40.0f);
    EXPECT_EQ(f.d.guards[2].blast_set, 0u) << "dead guards are not reached";
    // Equals the blast's radius, although the player is far out of reach.
    EXPECT_EQ(f.d.blast_shake, 5.0f);
    EXPECT_EQ(f.d.blast_records[0], (BlastRecord{-1, {}, 5.0f, 40.0f, 7}));
    EXPECT_EQ(f.d.blast_flashes[0].life, 165);
}

TEST(Blasts, LyingChargesGoOffOnceAndTakeTheirMarks) {
    BlastFixture f;
    ThrownWeapon charge;
    charge.owner = 2;
    charge.position = {0.25f, 0.0f, 0.0f};  // d = 0: full strength
    charge.weapon = 58;
    f.d.thrown_weapons.push_back(charge);
    // Same place and owner as the live charge, so only the weapon record can keep it from going
    // off.
    ThrownWeapon inert = charge;
    inert.weapon = 52;
    f.d.thrown_weapons.push_back(inert);
    f.d.placed_marks = {{charge.position, {1, 1, 1}}, {{0.25f, 0.0f, 0.0001f}, {}}, {charge.position, {2, 2, 2}}};
    // A strength of 1e-3 is enough: a charge needs only to be reached, and its explosion takes its
    // size from the weapon and not from what arrived.
    f.blast({}, 1.0f, 1e-3f);
    ASSERT_EQ(f.d.impact_effects.size(), 1u);
    EXPECT_EQ(f.d.impact_effects[0], (ImpactEffect{2, charge.position, 4.0f, 80.0f, 0x6000052, 4.0f, 58, 0}));
    EXPECT_EQ(f.d.thrown_weapons[0].state, 2);
    EXPECT_EQ(f.d.thrown_weapons[1].state, 1);
    ASSERT_EQ(f.d.placed_marks.size(), 1u) << "only marks starting exactly at the charge go";
    EXPECT_EQ(f.d.placed_marks[0].start.z, 0.0001f);
    f.blast({}, 1.0f, 10.0f);
    EXPECT_EQ(f.d.impact_effects.size(), 1u) << "a spent charge is not set off again";
}

TEST(Blasts, OneBlastCanHurtThePlayerTwice) {
    BlastFixture f;
    f.d.player_position = {2.0f, 0.0f, 0.0f};
    // The player is met in two ways, by position and by sphere. One blast therefore leaves an
    // entry in player_damage_log and another in player_hits.
    f.d.player_sphere = {1, {2.0f, 1.0f, 0.0f}, 0.5f};
    const std::uint64_t draws = f.d.rng.draws;
    f.blast({}, 6.0f, 30.0f);
    ASSERT_EQ(f.d.player_hits.size(), 1u);
    EXPECT_EQ(f.d.player_hits[0].source, 3);
    ASSERT_EQ(f.d.player_damage_log.size(), 1u);
    EXPECT_GT(f.d.player_damage_log[0].lost, 0.0f);
    EXPECT_EQ(f.d.player_damage_log[0].frame, 55u);
    EXPECT_EQ(f.d.player_health.health, 100.0f - f.d.player_damage_log[0].lost);
    EXPECT_EQ(f.d.rng.draws, draws + 1) << "one draw for the pain sound";
    EXPECT_EQ(f.d.hud_flash, 1.0f);

    BlastFixture immune;
    immune.d.player_position = {2.0f, 0.0f, 0.0f};
    immune.d.player_blast_immune = 1;
    immune.blast({}, 6.0f, 30.0f);
    EXPECT_TRUE(immune.d.player_damage_log.empty());
    EXPECT_EQ(immune.d.hud_flash, 0.0f);
    // draws was read from the first fixture. It serves here because both fixtures start from the
    // same fresh state, and an immune player costs no random draw.
    EXPECT_EQ(immune.d.rng.draws, draws);
}

TEST(Blasts, PropsHelicoptersItemsFloatersAndBodiesAreReached) {
    BlastFixture f;
    objects::Prop weak, strong;
    weak.box = {{9.5f, 0.0f, 0.0f}, {9.7f, 0.2f, 0.2f}};  // reached with less than 1.0
    strong.box = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    strong.blast_kind = 2;
    strong.blast_strength = 0.7f;
    strong.radius = 1.0f;
    f.d.props.props = {weak, strong};
    f.d.copters.resize(1);
    // Two sphere lists but one helicopter record: the extra list must be passed over and not
    // written past the end of copters.
    f.d.copter_spheres = {{{0, {}, 1.0f}, {1, {}, 1.0f}, {2, {}, 1.0f}}, {{0, {}, 1.0f}}};  // the second has no record
    f.d.items = {{{1.0f, 0.0f, 0.0f}, 50.0f, 4, 0, 9, 0}, {{1.0f, 0.0f, 0.0f}, 50.0f, 4, 0, 9, 1}};
    f.d.floating_explosives = {{{2.0f, 0.0f, 0.0f}, 0.5f, 10.0f, 0, 0, 0}, {{2.0f, 0.0f, 0.0f}, 0.5f, 10.0f, 0, 0, 1}};
    world::RigidBody body;
    body.position = {0.0f, 0.0f, 4.0f};
    body.radius = 1.0f;
    f.d.rigid_bodies.bodies.push_back(body);
    f.level->refs.world = nullptr;  // no settling: the queued contact stays to be read
    f.blast({}, 10.0f, 10.0f);
    EXPECT_EQ(f.d.props.props[0].triggered, 0);
    EXPECT_EQ(f.d.props.props[1].triggered, 1);
    ASSERT_EQ(f.d.impact_effects.size(), 1u);
    // The effect id goes with the prop's blast_kind of 2, and the source is handed on from the
    // blast, so whoever caused it also owns the prop's explosion.
    EXPECT_EQ(f.d.impact_effects[0].effect, 0x600004Fu);
    EXPECT_EQ(f.d.impact_effects[0].source, 3);
    EXPECT_EQ(f.d.copters[0].damage, 30.0f);
    EXPECT_EQ(f.d.copters[0].recent_damage, 30.0f);
    // One unit away: (1 - 1 / 10) * 10 = 9 is taken from 50.
    EXPECT_EQ(f.d.items[0].health, 41.0f);
    EXPECT_EQ(f.d.items[0].state, 5u);
    // The 4 the item was built with is kept here while state moves on to 5.
    EXPECT_EQ(f.d.items[0].state_b, 4u);
    EXPECT_EQ(f.d.items[0].timer, 0u);
    EXPECT_EQ(f.d.items[1].health, 50.0f) << "skipped";
    // Holds the source of the blast, 3, and not a plain yes or no.
    EXPECT_EQ(f.d.floating_explosives[0].set_off, 3);
    EXPECT_EQ(f.d.floating_explosives[1].set_off, 0) << "spent";
    ASSERT_EQ(f.d.rigid_bodies.bodies[0].contacts.size(), 1u);
    const world::BodyContact& c = f.d.rigid_bodies.bodies[0].contacts[0];
    // The body's surface is 4 - 1 = 3 away, so 7 of the 10 arrive.
    EXPECT_EQ(c.magnitude, (1.0f - 3.0f / 10.0f) * 10.0f);
    EXPECT_EQ(c.direction, (Vec3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(c.normal, (Vec3{-0.0f, -0.0f, -1.0f}));
    // z = 4 + 1 is the side of the body turned away from the blast, and the point sits 0.5 off the
    // centre line in x.
    EXPECT_EQ(c.point, (Vec3{-0.5f, 0.0f, 5.0f}));
    EXPECT_EQ(c.type, 5);
}

}  // namespace
}  // namespace gw::ai
