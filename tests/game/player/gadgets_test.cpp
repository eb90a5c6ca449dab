/*
 * Drives the gadget weapons through two calls: gadget_accepts, which decides whether an attack may
 * stand, and gadget_shot, which carries out the shot and returns true only when the common shot
 * should follow. The two share the player state: the decoration index that gadget_accepts stores
 * is what gadget_shot later tags. Each test sets up a simulation, acts through the PlayerSim made
 * from it and reads the effects back from the simulation itself. A gadget that finds nothing to
 * act on gives its round back, so the clip count shows which path was taken. The last test runs
 * the same rules through whole gun ticks.
 */
#include "game/player/gadgets.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/level/nis.hpp"
#include "game/player/gun_case.hpp"
#include "game/player/player_tick.hpp"
#include "game/shots/turret.hpp"
#include "support/game/objects/pick_kit.hpp"
#include "support/game/player/look_kit.hpp"

namespace gw::player {
namespace {

using test::LookBench;

// The beam of weapon 74 with range 8 from an eye at height 1 along +z, a wall
// across the beam at z = 4 where the row asks for one.
TEST(GadgetShot, TheBeamTouchesTheFirstGuardNearItsSegmentAndNotFarBehindTheWall) {
    // The next float above 1.05f. Its square is the first to pass the limit, so this row and the
    // plain 1.05 row pin the comparison to one float step.
    const float just_past = std::nextafter(1.05f, 2.0f);
    struct Row {
        const char* name;
        std::optional<float> wall;
        std::vector<objects::Drone> guards;
        bool hit;
    };
    // Guards stand at y = 1, the height of the eye, so only x and z decide how far they are from
    // the beam.
    const auto at = [](float x, float z) { return test::live_guard({x, 1.0f, z}); };
    // Each copy stands where the "on the line" row hits and differs from a live guard in one
    // field, so a miss can only come from that field.
    objects::Drone dead = at(0, 3), out = at(0, 3), lifeless = at(0, 3), asleep = at(0, 3);
    dead.dead = 1;
    out.in_play = 2;
    lifeless.health = 0.0f;
    asleep.awake = 0;
    // Reach is measured to the nearest point of the beam's segment, ends included. With range 8 a
    // guard at z = 9.0 is 1.0 past the end and is hit, while 9.2 is 1.2 past and is missed. A wall
    // at z = 4 shortens the segment to 4, so z = 5.0 is 1.0 away and still in reach, and 5.1 is
    // not.
    const Row rows[] = {
        {"on the line", std::nullopt, {at(0, 3)}, true},
        {"1.0 beside the line", std::nullopt, {at(1.0f, 3)}, true},
        {"1.05 beside: 1.05 x 1.05 in single precision still counts", std::nullopt, {at(1.05f, 3)}, true},
        {"one step farther than 1.05", std::nullopt, {at(just_past, 3)}, false},
        {"1.1 beside the line", std::nullopt, {at(1.1f, 3)}, false},
        {"behind the eye, within reach of its end", std::nullopt, {at(0.0f, -0.5f)}, true},
        {"past the beam's end, within reach of it", std::nullopt, {at(0.0f, 9.0f)}, true},
        {"past the beam's end, beyond reach", std::nullopt, {at(0.0f, 9.2f)}, false},
        {"before the wall", 4.0f, {at(0, 3.5f)}, true},
        {"1.0 behind the wall", 4.0f, {at(0, 5.0f)}, true},
        {"1.1 behind the wall", 4.0f, {at(0, 5.1f)}, false},
        {"dead", std::nullopt, {dead}, false},
        {"out of play", std::nullopt, {out}, false},
        {"no health left", std::nullopt, {lifeless}, false},
        {"not awake", std::nullopt, {asleep}, false},
        {"a later guard in reach", std::nullopt, {dead, at(5.0f, 3), at(0.5f, 6)}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(74, row.wall);
        b.s->drones.guards = row.guards;
        b.s->player.beam_point.reset();
        // Starts as the opposite of the expected value, so the check below passes only if
        // gadget_shot writes the flag on both a hit and a miss.
        b.s->player.beam_hit = !row.hit;
        PlayerSim p = b.parts();
        const Vec3 eye{0.0f, 1.0f, 0.0f};
        EXPECT_EQ(gadget_shot(p, b.ctx, eye, {0.0f, 0.0f, 1.0f}), row.hit);
        EXPECT_EQ(b.s->player.beam_hit, row.hit);
        // A miss refunds the round; a hit marks where the aim meets the ground.
        EXPECT_EQ(b.s->player.weapon.clip, row.hit ? 3u : 4u);
        EXPECT_EQ(b.s->player.beam_point.has_value(), row.hit);
    }
}

// A default context offers nothing to hit or tag, so every row takes the refund path and the clip
// shows the arithmetic alone.
TEST(GadgetShot, ARefundNeverFillsTheClipPastItsCapacity) {
    struct Row {
        std::uint8_t weapon;
        std::uint32_t clip;
        std::uint8_t per_shot;
        std::uint16_t capacity;
        std::uint32_t after;
    };
    // The refund is the rounds per shot, but at least 1, and the clip stops at its capacity, which
    // also counts as at least 1. So 2 + 3 gives 5, 2 with 0 per shot gives 3, 6 + 3 is cut from 9
    // to 8, and a capacity of 0 still lets an empty clip reach 1 but go no higher.
    const Row rows[] = {
        {74, 3, 1, 8, 4}, {74, 8, 1, 8, 8}, {76, 2, 3, 8, 5}, {76, 2, 0, 8, 3},
        {86, 6, 3, 8, 8}, {87, 0, 1, 0, 1}, {87, 1, 1, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int{row.weapon} << " clip " << row.clip);
        test::PlayerSimBuilder builder;
        builder.weapons = test::gadget_arsenal();
        // The record must be changed before build, because the simulation is made from the
        // builder's arsenal.
        builder.weapons.weapon(row.weapon).rounds_per_shot(row.per_shot).clip_size(row.capacity);
        builder.start = row.weapon;
        std::unique_ptr<sim::Sim> s = builder.build();
        // Set after build so that the refund starts from the row's count and not from the one the
        // builder gave.
        s->player.weapon.clip = row.clip;
        PlayerSim p = sim::player_sim(*s);
        EXPECT_FALSE(gadget_shot(p, PlayerContext{}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(s->player.weapon.clip, row.after);
    }
}

// These gadgets return true and leave the clip at 3: gadget_shot neither refunds the round nor
// takes another one. Only 78 and 79 also set the hit flag and mark a ground point.
TEST(GadgetShot, MarkersAndPlainGadgetsGoOnToTheCommonShot) {
    struct Row {
        std::uint8_t weapon;
        bool marks;
    };
    const Row rows[] = {{78, true}, {79, true}, {75, false}, {77, false}, {80, false}, {81, false}};
    // Looking down at 0.6 of the way: the 100-unit aim from height 1.5 meets the floor 2.0 ahead.
    const Vec3 eye{0.0f, 1.5f, 0.0f};
    // A unit vector, 0.36 + 0.64 = 1. It drops 0.6 per unit, so height 1.5 is used up after 2.5
    // units: z = 2.5 x 0.8 = 2.0, and the fraction is 2.5 / 100 = 0.025.
    const Vec3 aim{0.0f, -0.6f, 0.8f};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.weapon});
        LookBench b(row.weapon);
        PlayerSim p = b.parts();
        EXPECT_TRUE(gadget_shot(p, b.ctx, eye, aim));
        EXPECT_EQ(b.s->player.beam_hit, row.marks);
        EXPECT_EQ(b.s->player.weapon.clip, 3u);
        // ASSERT and not EXPECT, since the optional is dereferenced below.
        ASSERT_EQ(b.s->player.beam_point.has_value(), row.marks);
        if (!row.marks) continue;
        const BeamPoint& bp = *b.s->player.beam_point;
        EXPECT_NEAR(bp.fraction, 0.025f, 1e-6f);
        EXPECT_NEAR(bp.point.y, 0.0f, 1e-5f);
        EXPECT_NEAR(bp.point.z, 2.0f, 1e-4f);
    }
}

// The ray is 100 units long. When it meets nothing, the point is its far end and the fraction is
// 1: from height 1.5 that is 101.5 going up and -98.5 going down. A null world counts as meeting
// nothing. Straight down onto the floor the fraction is 1.5 / 100 = 0.015.
TEST(BeamGroundPoint, GivesTheRaysEndAndOneWhenNothingIsMet) {
    const auto world = test::floor_and_wall(std::nullopt);
    const Vec3 eye{1.0f, 1.5f, -2.0f};
    const BeamPoint up = beam_ground_point(world.get(), eye, {0.0f, 1.0f, 0.0f});
    EXPECT_EQ(up, (BeamPoint{{1.0f, 101.5f, -2.0f}, 1.0f}));
    EXPECT_EQ(beam_ground_point(nullptr, eye, {0.0f, -1.0f, 0.0f}), (BeamPoint{{1.0f, -98.5f, -2.0f}, 1.0f}));
    const BeamPoint down = beam_ground_point(world.get(), eye, {0.0f, -1.0f, 0.0f});
    EXPECT_NEAR(down.fraction, 0.015f, 1e-7f);
    EXPECT_NEAR(down.point.y, 0.0f, 1e-6f);
}

// Locks in front of the body, which looks along +z; the tagging gadgets' range is 8.
TEST(GadgetAccepts, TheTaggingGadgetsKeepTheAttackOnlyWithADecorationPicked) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        bool attack;
        std::vector<objects::Lock> locks;
        std::size_t table_size;  // 0: the whole arsenal
        std::optional<std::uint64_t> picked;
    };
    // The body's eye stands 1.6 above the feet; the range counts from the feet.
    const auto lock = [](float z, std::uint8_t state = 0) { return test::lock_at({0.0f, 1.6f, z}, 0.3f, 0, state); };
    // Distances run from the feet at the origin to a lock 1.6 up. A lock at z = 7.9 is sqrt(62.41
    // + 2.56), about 8.06 away, and so beyond 8 although its z is not. With the range of 2.0, z =
    // 1.0 gives about 1.89 and is picked, while z = 2.0 gives about 2.56 and is not. The picked
    // value is an index into the row's locks.
    const Row rows[] = {
        {"a lock ahead", 86, true, {lock(3.0f)}, 0, 0},
        {"the second of two locks, the first out of the way",
         87,
         true,
         {test::lock_at({5, 1.6f, 3}, 0.3f), lock(4.0f)},
         0,
         1},
        {"no attack", 86, false, {lock(3.0f)}, 0, std::nullopt},
        {"beyond the range", 86, true, {lock(7.9f)}, 0, std::nullopt},
        {"an open lock is not picked", 86, true, {lock(3.0f, 1)}, 0, std::nullopt},
        {"past the table the range is 2.0: in it", 86, true, {lock(1.0f)}, 80, 0},
        {"past the table the range is 2.0: out of it", 86, true, {lock(2.0f)}, 80, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(row.weapon);
        // The body's position is at eye level, so a position of 1.6 with an eye height of 1.6 and
        // no crouch puts the feet at y = 0, as the distances in the rows assume.
        b.s->local_slot.body->position.y = 1.6f;
        b.s->local_slot.body->eye_height = 1.6f;
        b.s->local_slot.body->crouch_blend = 0.0f;
        b.s->drones.locks.locks = row.locks;
        // Cutting the table to 80 entries leaves weapons 86 and 87 without a record, which forces
        // the fallback range.
        if (row.table_size != 0) b.s->weapons->weapons.resize(row.table_size);
        b.s->player.decoration_picked = 99;  // from an earlier tick
        PlayerSim p = b.parts();
        const Vec3 eye{0.0f, 1.6f, 0.0f};
        EXPECT_EQ(gadget_accepts(p, b.ctx, eye, row.attack), row.picked.has_value());
        // Compared in the refusing rows too: the old 99 must be cleared whenever nothing is
        // picked, even without an attack, or a later shot would tag a decoration from an earlier
        // tick.
        EXPECT_EQ(b.s->player.decoration_picked, row.picked);
    }
}

TEST(GadgetShot, TheTaggingGadgetsTagThisTicksDecorationOrRefund) {
    for (const std::uint8_t weapon : {std::uint8_t{86}, std::uint8_t{87}}) {
        SCOPED_TRACE(int{weapon});
        LookBench b(weapon);
        PlayerSim p = b.parts();
        // Written by hand in place of a gadget_accepts call. It is set after parts() and still
        // seen, because p works on the simulation's own player state.
        b.s->player.decoration_picked = 4;
        EXPECT_FALSE(gadget_shot(p, b.ctx, b.eye(), {0.0f, 0.0f, 1.0f}));
        // The second field of the tag is true for weapon 87 and false for 86; otherwise the two
        // gadgets behave alike here.
        EXPECT_EQ(b.s->player.decoration_tag, (DecorationTag{4, weapon == 87}));
        EXPECT_EQ(b.s->player.tagged_decoration, 4u);
        EXPECT_EQ(b.s->player.weapon.clip, 3u);

        // Without a pick the shot is refunded, taking the clip from 3 to 4, and the return value
        // is false as before. The caller can't tell a tag from a refund by that value.
        b.s->player.decoration_picked.reset();
        EXPECT_FALSE(gadget_shot(p, b.ctx, b.eye(), {0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(b.s->player.tagged_decoration, 4u);  // the last tag stays
        EXPECT_EQ(b.s->player.weapon.clip, 4u);
    }
}

TEST(GadgetAccepts, TheLookTargetGadgetNeedsAnEnabledTargetWithinItsRange) {
    struct Row {
        const char* name;
        std::optional<LookTarget> target;
        Vec3 at;  // the object's position; the body's feet stand at the origin
        std::uint8_t state;
        bool attack;
        bool accepted;
    };
    // The target names a kind and an index. Only kind 1 is accepted, the range of 8 is inclusive,
    // and the index is checked against the object list, so a target that outlives its object is
    // refused and not read out of bounds.
    const Row rows[] = {
        {"within range", LookTarget{1, 0}, {0, 0, 7.9f}, objects::USE_READY, true, true},
        {"at the range", LookTarget{1, 0}, {0, 0, 8.0f}, objects::USE_READY, true, true},
        {"beyond", LookTarget{1, 0}, {0, 0, 8.1f}, objects::USE_READY, true, false},
        {"used already", LookTarget{1, 0}, {0, 0, 1}, objects::USE_DONE, true, false},
        {"another kind", LookTarget{2, 0}, {0, 0, 1}, objects::USE_READY, true, false},
        {"index past the list", LookTarget{1, 1}, {0, 0, 1}, objects::USE_READY, true, false},
        {"no target", std::nullopt, {0, 0, 1}, objects::USE_READY, true, false},
        {"no attack", LookTarget{1, 0}, {0, 0, 1}, objects::USE_READY, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(88);
        // Raising the body by its own eye height puts the feet exactly on the origin; the row at
        // 8.0 depends on that.
        b.s->local_slot.body->position = {0.0f, b.s->local_slot.body->eye_height, 0.0f};
        objects::UseObject o = test::crate_object(row.at);
        o.state = row.state;
        // A list of one object, so index 0 is valid and index 1 is already past the end.
        b.s->drones.use_objects.use_objects = {o};
        b.s->player.look_target = row.target;
        PlayerSim p = b.parts();
        EXPECT_EQ(gadget_accepts(p, b.ctx, b.eye(), row.attack), row.accepted);
    }
}

// Once its last round is gone and the gun is idle, the case in the inventory is exchanged for
// weapon 83, loaded with a full gadget clip. The exchange happens inside gadget_accepts, so that
// call must also run on ticks without an attack.
TEST(GadgetAccepts, ASpentGunCaseAtRestGivesWayToItsRemoteControl) {
    struct Row {
        const char* name;
        bool attack;
        std::uint8_t phase, switch_state;
        bool fired;
        std::uint32_t clip;
        bool spent;
    };
    // Every row after the first changes one condition of the first, which shows that each of them
    // alone holds the exchange back.
    const Row rows[] = {
        {"spent and at rest", false, 0, 0, false, 0, true},
        {"the attack stands", true, 0, 0, false, 0, false},
        {"reloading", false, 5, 0, false, 0, false},
        {"switching", false, 0, 3, false, 0, false},
        {"its script still plays", false, 0, 0, true, 0, false},
        {"a round left", false, 0, 0, false, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(82);
        objects::Inventory& inv = b.s->drones.inventory;
        inv.held[82] = 1;
        WeaponState& w = b.s->player.weapon;
        w.gun_phase = row.phase;
        w.switch_state = row.switch_state;
        w.fired = row.fired;
        w.clip = row.clip;
        PlayerSim p = b.parts();
        // The exchange doesn't touch the answer: the attack comes back as it was passed in.
        EXPECT_EQ(gadget_accepts(p, b.ctx, b.eye(), row.attack), row.attack);
        EXPECT_EQ(inv.held[82], row.spent ? 0 : 1);
        EXPECT_EQ(inv.held[83], row.spent ? 1 : 0);
        EXPECT_EQ(inv.loaded[83], row.spent ? static_cast<std::int16_t>(test::GADGET_CLIP) : 0);
        // The new weapon is only requested here; the change of hands is left to the weapon switch.
        EXPECT_EQ(w.requested, row.spent ? 83 : 82);
    }
}

TEST(GadgetAccepts, OtherWeaponsKeepTheAttack) {
    for (const std::uint8_t w : {std::uint8_t{2}, std::uint8_t{74}, std::uint8_t{83}, std::uint8_t{84}}) {
        LookBench b(w);
        PlayerSim p = b.parts();
        EXPECT_TRUE(gadget_accepts(p, b.ctx, b.eye(), true)) << int{w};
        EXPECT_FALSE(gadget_accepts(p, b.ctx, b.eye(), false)) << int{w};
    }
}

// The gun case's scripts in the level, so that a case can be stood.
void allow_cases(sim::Sim& s) {
    // Empty scripts are enough, since standing a case needs an entry under both ids.
    for (const std::uint32_t id : {script::CASE_BODY_SCRIPT, script::CASE_GUN_SCRIPT})
        s.drones.nis_scripts.scripts.entries[id] = std::make_shared<const NisScript>();
}

TEST(GadgetShot, TheGunCaseStandsFacingTheFlattenedViewOrRefundsItsRound) {
    LookBench b(82);
    allow_cases(*b.s);
    world::Body& body = *b.s->local_slot.body;
    // Heading and pitch are set away from the aim of (0, 0, 1) passed below, so the test can tell
    // that the case takes its facing from the body's view and not from that aim.
    body.heading = 0.6f;
    body.pitch = -0.7f;
    PlayerSim p = b.parts();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gadget_shot(p, b.ctx, b.eye(), {0.0f, 0.0f, 1.0f}));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("[guncase] deployed at"), std::string::npos);
    ASSERT_EQ(b.s->drones.turrets.size(), 1u);
    const Vec3 v = body.view_dir();
    // The pitch shortens the horizontal part of the view, so x and z are divided by its length to
    // get a unit direction.
    const float flat = std::sqrt(v.x * v.x + v.z * v.z);
    EXPECT_NEAR(b.s->drones.turrets[0].base_x, v.x / flat, 1e-5f);
    EXPECT_NEAR(b.s->drones.turrets[0].base_z, v.z / flat, 1e-5f);
    EXPECT_EQ(b.s->player.weapon.clip, 3u);

    // Past the floor's edge there is no ground to stand the case on.
    LookBench edge(82);
    allow_cases(*edge.s);
    edge.s->local_slot.body->position = {150.0f, 1.1f, 0.0f};
    PlayerSim q = edge.parts();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gadget_shot(q, edge.ctx, edge.eye(), {0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[guncase] no room to deploy — the round is refunded\n");
    EXPECT_TRUE(edge.s->drones.turrets.empty());
    EXPECT_EQ(edge.s->player.weapon.clip, 4u);
    // A refused deployment leaves the gun case in the hand, ready for another try.
    EXPECT_EQ(edge.s->player.weapon.current, 82);
}

TEST(GadgetShot, TheRemoteControlEmptiesTheHandOnlyWhenControlIsTaken) {
    struct Row {
        const char* name;
        std::int16_t case_state;
        bool taken;
    };
    // A case state of -1 means that no turret is added. State 4 can be taken over, while state 1
    // can't yet.
    const Row rows[] = {{"a case ready", 4, true}, {"a case still opening", 1, false}, {"no case", -1, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LookBench b(83);
        if (row.case_state >= 0) {
            ai::Turret& t = b.s->drones.turrets.emplace_back();
            t.state = row.case_state;
            // Without this mark the turret would count as a placed case and be passed over.
            t.gadget_mark = ai::GADGET_CASE;
        }
        // A non-zero target and a previous weapon of 2 make both outcomes visible: taking control
        // resets the target to 0 and records 83 as previous, and a refusal must leave both as they
        // were.
        b.s->local_slot.remote_target = 5;
        WeaponState& w = b.s->player.weapon;
        w.previous = 2;
        w.switch_state = 0;
        PlayerSim p = b.parts();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(gadget_shot(p, b.ctx, b.eye(), {0.0f, 0.0f, 1.0f}));
        // Ends the capture begun above; the text is dropped because the log isn't under test here.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(w.current, row.taken ? 71 : 83);
        EXPECT_EQ(w.requested, row.taken ? 71 : 83);
        EXPECT_EQ(w.previous, row.taken ? 83 : 2);
        EXPECT_EQ(b.s->local_slot.remote_target, row.taken ? 0u : 5u);
        EXPECT_EQ(b.s->local_slot.remote_control, row.taken ? 1 : 0);
    }
}

// Through whole ticks: a pull of the tagging gadget tags the lock ahead, the
// shot without a lock gives its round back, and the spent gun case turns
// into its remote control once the gun rests.
TEST(GadgetTicks, TheGunStepRunsTheGadgetRules) {
    {
        LookBench b(86);
        // Two units ahead is well inside the range of 8, so the pull picks lock 0 and the tag
        // carries that index.
        b.s->drones.locks.locks = {test::lock_at(b.ahead(2.0f), 0.3f)};
        b.s->player.weapon.clip = 3;
        b.s->drones.inventory.loaded[86] = 3;
        const std::vector<test::GunTick> ticks =
            test::drive_gun(*b.s, 1, 3, [](std::uint32_t t) { return t == 1 ? test::PULL : test::GunInput{}; });
        EXPECT_EQ(b.s->player.decoration_tag, (DecorationTag{0, false}));
        // The round is spent in the tick of the pull, 3 to 2, and no refund follows because
        // something was tagged.
        EXPECT_EQ(ticks[0].clip, 2u);
        EXPECT_FALSE(b.s->player.fired_this_tick);
    }
    {
        // The same pull with no lock in the level: gadget_accepts drops the attack before a round
        // is taken, so the clip never leaves 3.
        LookBench b(86);
        b.s->player.weapon.clip = 3;
        b.s->drones.inventory.loaded[86] = 3;
        const std::vector<test::GunTick> ticks =
            test::drive_gun(*b.s, 1, 3, [](std::uint32_t t) { return t == 1 ? test::PULL : test::GunInput{}; });
        EXPECT_FALSE(b.s->player.decoration_tag.has_value());
        EXPECT_EQ(ticks[0].clip, 3u);  // no pick, no shot
    }
    {
        LookBench b(82);
        b.s->drones.inventory.held[82] = 1;
        b.s->player.weapon.clip = 0;
        b.s->drones.inventory.loaded[82] = 0;
        // One tick without input is enough: the gun is at rest with an empty clip, so the exchange
        // is made at once.
        test::drive_gun(*b.s, 1, 1, [](std::uint32_t) { return test::GunInput{}; });
        EXPECT_EQ(b.s->player.weapon.requested, 83);
        EXPECT_EQ(b.s->drones.inventory.held[82], 0);
        EXPECT_EQ(b.s->drones.inventory.held[83], 1);
    }
}

}  // namespace
}  // namespace gw::player
