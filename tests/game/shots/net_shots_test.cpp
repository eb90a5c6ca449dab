/*
 * Calls NetShots::fire with a hand-built weapon table and checks the records it keeps. For a
 * weapon in the table a call logs a fire event, then makes bullets, makes one projectile, or
 * detonates projectiles fired earlier, as the weapon's flags decide. Each bullet or projectile
 * takes three draws from the caller's generator. The lists grow from call to call in firing order,
 * and the tests index them that way.
 */
#include "game/shots/net_shots.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/exe/weapon_records.hpp"

namespace gw::objects {
namespace {

constexpr Vec3 ORIGIN{1.0f, 2.0f, 3.0f};
// Its length of 2 shows whether a direction was kept as passed or brought to unit length.
constexpr Vec3 AIM{0.0f, 0.0f, 2.0f};

// Weapon numbers of the table below.
enum : std::uint8_t { PISTOL = 0, SHOTGUN = 1, ROCKET = 2, DETONATOR = 3, STEADY = 4, BEAM = 5, GUIDED = 58 };

// slot() sets the id that ties weapons of a kind together, as 12 does for ROCKET and DETONATOR.
// damage() gives a bullet its full range and a projectile its speed, and range() gives the reach.
WeaponTable net_weapons(std::uint32_t shotgun_pellets = 8) {
    test::WeaponTableBuilder t(60);
    t.weapon(PISTOL)
        .slot(10)
        .pellets(1)
        .spread(2.0f)
        .damage(40.0f)
        .range(25.0f)
        .real_08(0.1f)
        .real_0c(0.2f)
        .behaviour(0x20000 | 0x200 | 0x8)
        .flags_70(0x100000);
    t.weapon(SHOTGUN).slot(11).pellets(shotgun_pellets).spread(6.0f).damage(30.0f);
    t.weapon(ROCKET)
        .slot(12)
        .behaviour(0x8)
        .flags_70(0x80)
        .damage(2.0f)
        .range(50.0f)
        .spread(1.0f)
        .word_5c(0x33)
        .real_08(3.0f)
        .real_0c(4.0f);
    t.weapon(DETONATOR).slot(12).flags_68(0x20000);
    t.weapon(STEADY).slot(13).pellets(3).flags_68(0x400000).spread(9.0f);
    t.weapon(BEAM).slot(14).pellets(1).behaviour(0x4);
    t.weapon(GUIDED).slot(20).behaviour(0x8).flags_70(0x100).flags_68(0x400000).damage(1.0f);
    t.weapon(59).slot(59).id_lo(60).behaviour(0x8).flags_70(0x4).damage(1.0f);
    return t.build();
}

// A pellet count of 40 is held to 16 and costs 48 draws. Detonation creates nothing and so draws
// nothing, but it still logs an event; number 60 is the first past the table and leaves nothing at
// all.
TEST(NetShotLedger, DrawsThreePerPelletOrProjectileAndNoneOnDetonation) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::uint32_t shotgun_pellets;
        std::uint64_t draws;
        std::size_t bullets, projectiles, events;
    };
    const Row rows[] = {
        {"one pellet", PISTOL, 8, 3, 1, 0, 1},
        {"eight pellets", SHOTGUN, 8, 24, 8, 0, 1},
        {"pellet count 0 fires one", SHOTGUN, 0, 3, 1, 0, 1},
        {"pellet count 40 fires 16", SHOTGUN, 40, 48, 16, 0, 1},
        {"no-spread weapon still draws", STEADY, 8, 9, 3, 0, 1},
        {"projectile", ROCKET, 8, 3, 0, 1, 1},
        {"detonation", DETONATOR, 8, 0, 0, 0, 1},
        {"weapon past the table", 60, 8, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const WeaponTable w = net_weapons(row.shotgun_pellets);
        NetShots shots;
        Rng rng = Rng::for_level(2);
        shots.fire(w, 3, row.weapon, ORIGIN, AIM, rng, 7);
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(shots.bullets.size(), row.bullets);
        EXPECT_EQ(shots.projectiles.size(), row.projectiles);
        EXPECT_EQ(shots.fire_events.size(), row.events);
    }
}

TEST(NetShots, WritesTheFireEventAndTheBulletFields) {
    const WeaponTable w = net_weapons();
    NetShots shots;
    Rng rng = Rng::for_level(4);
    Rng copy = rng;
    shots.fire(w, 3, PISTOL, ORIGIN, AIM, rng, 0x1234);
    ASSERT_EQ(shots.fire_events.size(), 1u);
    const NetShotEvent& e = shots.fire_events[0];
    EXPECT_EQ(e.slot, 3u);
    EXPECT_EQ(e.origin, ORIGIN);
    EXPECT_EQ(e.direction, AIM);
    EXPECT_EQ(e.weapon, PISTOL);
    const NetBullet& b = shots.bullets.at(0);
    EXPECT_FALSE(b.result.has_value());
    EXPECT_EQ(b.owner, 3u);
    EXPECT_EQ(b.origin, ORIGIN);
    EXPECT_EQ(b.direction, apply_random_spread(AIM, 2.0f, copy));
    // Flag 0x200 cuts the 40 to a quarter, while full_range keeps it whole.
    EXPECT_EQ(b.range, 10.0f);
    EXPECT_EQ(b.full_range, 40.0f);
    EXPECT_EQ(b.spare, 0.0f);
    EXPECT_EQ(b.reach, 25.0f);
    EXPECT_EQ(b.fire_pair, (std::array<float, 2>{0.2f, 0.1f}));
    EXPECT_EQ(b.frame, 0x1234u);
    EXPECT_EQ(b.weapon, PISTOL);
    EXPECT_EQ((std::array{b.quarter_range, b.active, b.flag_6c_3, b.flag_6c_17, b.beam, b.flag_70_mask, b.spent}),
              (std::array<std::uint8_t, 7>{1, 1, 1, 1, 0, 1, 0}));
}

// Flag 0x400000 makes the record's spread of 9 count for nothing, yet (0, 0, 2) is still brought
// to unit length.
TEST(NetShots, ANoSpreadWeaponKeepsTheAimDirection) {
    const WeaponTable w = net_weapons();
    NetShots shots;
    Rng rng = Rng::for_level(8);
    shots.fire(w, 0, STEADY, ORIGIN, AIM, rng, 0);
    for (const NetBullet& b : shots.bullets) EXPECT_EQ(b.direction, (Vec3{0.0f, 0.0f, 1.0f}));
}

// The velocity is the spread direction times the speed of 2, and the fuse is reach over speed, 50
// / 2 = 25. The frame is cut to one byte, so 0x1FF leaves 0xFF.
TEST(NetShots, ProjectileFieldsAndAimRecord) {
    const WeaponTable w = net_weapons();
    NetShots shots;
    Rng rng = Rng::for_level(6);
    Rng copy = rng;
    shots.fire(w, 2, ROCKET, ORIGIN, AIM, rng, 0x1FF);
    const NetProjectile& p = shots.projectiles.at(0);
    const Vec3 d = apply_random_spread(AIM, 1.0f, copy);
    EXPECT_EQ(p.owner, 2u);
    EXPECT_FALSE(p.aim.has_value());
    EXPECT_EQ(p.position, ORIGIN);
    EXPECT_EQ(p.velocity, (Vec3{d.x * 2.0f, d.y * 2.0f, d.z * 2.0f}));
    EXPECT_EQ(p.speed, 2.0f);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.fuse, 25.0f);
    EXPECT_EQ(p.fire_pair, (std::array<float, 2>{4.0f, 3.0f}));
    EXPECT_EQ(p.word_5c, 0x33u);
    EXPECT_EQ(p.weapon, ROCKET);
    EXPECT_EQ(p.counter, 0);
    EXPECT_EQ(p.frame_byte, 0xFF);

    // Weapon 58 with a zero aim and no spread: the aim record points up.
    shots.fire(w, 2, GUIDED, ORIGIN, {0, 0, 0}, rng, 0);
    ASSERT_TRUE(shots.projectiles.at(1).aim.has_value());
    const NetProjectileAim& aim = *shots.projectiles[1].aim;
    EXPECT_EQ(aim.values, (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(aim.direction, (Vec3{0.0f, 1.0f, 0.0f}));
    // Weapon 59 (record id 59): the counter, and a unit aim.
    shots.fire(w, 2, 59, ORIGIN, AIM, rng, 0);
    EXPECT_EQ(shots.projectiles.at(2).counter, 100);
    ASSERT_TRUE(shots.projectiles[2].aim.has_value());
    const Vec3 u = shots.projectiles[2].aim->direction;
    EXPECT_NEAR(std::sqrt(double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z), 1.0, 1e-6);
}

// Later rules replace earlier ones. Reach over speed, at least 1, comes first: 90 / 3 = 30. Flag
// 0x200 turns that into 210, id 105 into 5 even with the flag, and a low id of 55 wins over both
// with 7777.
TEST(NetShots, FuseRuleThenOverridesWithFiftyFiveLast) {
    struct Row {
        const char* name;
        std::uint16_t id_lo, id_hi;
        std::uint32_t flags_70;
        float range, speed;
        float fuse;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // For id 59 a low id of 59 gives 300 and 60 gives 600. The difference from 59 is taken in 16
    // bits, so 58 gives 65535, and one more makes 65536 × 300 = 19660800. A low id of 108 stands
    // outside this series with 900.
    const Row rows[] = {
        {"reach over speed", 0, 1, 0x4, 90.0f, 3.0f, 30.0f},
        {"at least 1", 0, 1, 0x4, 1.0f, 4.0f, 1.0f},
        {"0/0 gives 1", 0, 1, 0x4, 0.0f, 0.0f, 1.0f},
        {"NaN reach gives 1", 0, 1, 0x4, nan, 1.0f, 1.0f},
        {"fixed fuse", 0, 1, 0x4 | 0x200, 90.0f, 3.0f, 210.0f},
        {"fixed long fuse", 0, 1, 0x4 | 0x200 | 0x10000, 90.0f, 3.0f, 300.0f},
        {"id 105", 0, 105, 0x4 | 0x200, 90.0f, 3.0f, 5.0f},
        {"id 59, low 108", 108, 59, 0x4, 90.0f, 3.0f, 900.0f},
        {"id 59, low 60", 60, 59, 0x4, 90.0f, 3.0f, 600.0f},
        {"id 59, low 59", 59, 59, 0x4, 90.0f, 3.0f, 300.0f},
        {"id 59, low 58 wraps", 58, 59, 0x4, 90.0f, 3.0f, 19660800.0f},
        {"low 55 beats the fixed fuse", 55, 1, 0x4 | 0x200, 90.0f, 3.0f, 7777.0f},
        {"low 55 beats id 105", 55, 105, 0x4, 90.0f, 3.0f, 7777.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::WeaponTableBuilder t;
        t.weapon(0)
            .id_lo(row.id_lo)
            .slot(row.id_hi)
            .behaviour(0x8)
            .flags_70(row.flags_70)
            .range(row.range)
            .damage(row.speed);
        const WeaponTable w = t.build();
        NetShots shots;
        Rng rng;
        shots.fire(w, 0, 0, ORIGIN, AIM, rng, 0);
        ASSERT_EQ(shots.projectiles.size(), 1u);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(shots.projectiles[0].fuse), std::bit_cast<std::uint32_t>(row.fuse));
    }
}

// A projectile is set to a fuse of 20 if its owner fired the detonator, its state is 0 or 1 and
// its weapon shares the detonator's id. State 2, owner 2 and SHOTGUN with id 11 keep their 99. The
// call removes nothing itself.
TEST(NetShots, DetonationSetsTheFuseOfTheSlotsLiveProjectilesOfTheSameKind) {
    const WeaponTable w = net_weapons();
    NetShots shots;
    auto projectile = [](std::uint64_t owner, std::uint16_t weapon, std::uint8_t state) {
        NetProjectile p;
        p.owner = owner;
        p.weapon = weapon;
        p.state = state;
        p.age = 30.0f;
        p.fuse = 99.0f;
        return p;
    };
    shots.projectiles = {projectile(1, ROCKET, 0), projectile(1, ROCKET, 1),  projectile(1, ROCKET, 2),
                         projectile(2, ROCKET, 0), projectile(1, SHOTGUN, 0), projectile(1, 3, 0)};
    Rng rng;
    shots.fire(w, 1, DETONATOR, ORIGIN, AIM, rng, 0);
    std::vector<float> fuses;
    for (const NetProjectile& p : shots.projectiles) fuses.push_back(p.fuse);
    // Weapon 3 is the detonator itself: its record shares id 12 as well.
    EXPECT_EQ(fuses, (std::vector<float>{20.0f, 20.0f, 99.0f, 99.0f, 99.0f, 20.0f}));
    EXPECT_EQ(shots.projectiles.size(), 6u);
    EXPECT_EQ(shots.fire_events.size(), 1u);
    EXPECT_EQ(rng.draws, 0u);
}

// beam_marks has sixteen entries, so slot 16 must not write one, though its bullet is still made.
// The mark is a flag and not a count: two beams leave it at 1.
TEST(NetShots, BeamMarksOnlyForSlotsBelowSixteenAndTheLookupSkipsSpentRecords) {
    const WeaponTable w = net_weapons();
    NetShots shots;
    Rng rng;
    shots.fire(w, 16, BEAM, ORIGIN, AIM, rng, 0);
    EXPECT_EQ(shots.beam_marks, (std::array<std::uint16_t, 16>{}));
    EXPECT_EQ(shots.bullets.size(), 1u);
    shots.fire(w, 4, PISTOL, ORIGIN, AIM, rng, 0);
    EXPECT_EQ(shots.beam_marks[4], 0);
    shots.fire(w, 4, BEAM, ORIGIN, AIM, rng, 1);
    shots.fire(w, 4, BEAM, ORIGIN, AIM, rng, 2);
    EXPECT_EQ(shots.beam_marks[4], 1);

    // The bullets now are slot 16's beam at 0, the pistol shot at 1 and slot 4's beams at 2 and 3.
    // The lookup passes over the pistol shot and returns the first unspent beam of the slot.
    EXPECT_EQ(shots.find_marked_bullet(5), nullptr);
    ASSERT_NE(shots.find_marked_bullet(4), nullptr);
    EXPECT_EQ(shots.find_marked_bullet(4)->frame, 1u);
    shots.bullets[2].spent = 1;
    ASSERT_NE(shots.find_marked_bullet(4), nullptr);
    EXPECT_EQ(shots.find_marked_bullet(4)->frame, 2u);
    shots.bullets[3].spent = 1;
    EXPECT_EQ(shots.find_marked_bullet(4), nullptr);
    // The search goes by owner and needs no mark, so slot 16 is found too.
    EXPECT_EQ(shots.find_marked_bullet(16), &shots.bullets[0]);
}

}  // namespace
}  // namespace gw::objects
