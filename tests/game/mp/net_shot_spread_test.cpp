/*
 * Fires shots through net_shot_spread with a small weapon table and checks what lands in
 * CombatState: a shot record, plus projectiles, a thrown object or a new fuse on objects already
 * thrown. Random draws are part of what is checked, so the tests either count them or copy the
 * generator before the call and replay apply_random_spread on the copy. Several tests send more
 * than one call to the same CombatState, so the list indices they read depend on the order of
 * those calls.
 */
#include "game/mp/combat_state.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "game/mp/projectile_pass.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::mp {
namespace {

constexpr Vec3 ORIGIN{1.0f, 2.0f, 3.0f};
// The length is 2, not 1. A direction that comes out as a unit vector was therefore normalised on
// the way, while the shot record must still hold these raw numbers.
constexpr Vec3 AIM{0.0f, 0.0f, 2.0f};

// Weapon numbers of the table below.
enum : std::uint8_t { NET_PISTOL = 0, SHOTGUN = 1, ROCKET = 2, DETONATOR = 3, STEADY = 4, BEAM = 5, TRIP_MINE = 58 };

// Weapon numbers run from 0 to 59, which makes 60 the first one past the end. The damage column is
// read back as a speed: NET_PISTOL's 40 returns as max_speed and ROCKET's 2 as the speed of the
// throw. The damage dealt comes from real_0c and the blast radius from real_08. Behaviour bit 0x8
// alone does not make a thrown object, since NET_PISTOL carries it and still fires a projectile.
WeaponTable net_weapons(std::uint32_t shotgun_pellets = 8) {
    test::WeaponTableBuilder t(60);
    t.weapon(NET_PISTOL)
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
    // Shares slot 12 with ROCKET. That shared id is what ties a detonator to the objects it sets
    // off.
    t.weapon(DETONATOR).slot(12).flags_68(0x20000);
    // Has a spread of 9 but is expected to fire straight along the aim. The 0x400000 bit in
    // flags_68 is what sets it apart from SHOTGUN, and TRIP_MINE carries it too.
    t.weapon(STEADY).slot(13).pellets(3).flags_68(0x400000).spread(9.0f);
    t.weapon(BEAM).slot(14).pellets(1).behaviour(0x4);
    t.weapon(TRIP_MINE).slot(20).behaviour(0x8).flags_70(0x100).flags_68(0x400000).damage(1.0f);
    t.weapon(59).slot(59).id_lo(60).behaviour(0x8).flags_70(0x4).damage(1.0f);
    return t.build();
}

TEST(NetShotSpreadLedger, DrawsThreePerPelletOrProjectileAndNoneOnDetonation) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::uint32_t shotgun_pellets;
        std::uint64_t draws;
        std::size_t projectiles, thrown, shots;
    };
    // The pellet count is held between 1 and 16, so 0 costs 1 × 3 = 3 draws and 40 costs 16 × 3 =
    // 48. STEADY still uses 3 × 3 = 9 draws, although they do not change its direction. Skipping
    // them would shift every later random result. A detonation draws nothing but leaves a shot
    // record; a number past the table leaves no trace at all.
    const Row rows[] = {
        {"one pellet", NET_PISTOL, 8, 3, 1, 0, 1},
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
        CombatState shots;
        Rng rng = Rng::for_level(2);
        net_shot_spread(shots, w, 3, row.weapon, ORIGIN, AIM, rng, 7);
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(shots.projectiles.size(), row.projectiles);
        EXPECT_EQ(shots.thrown.size(), row.thrown);
        EXPECT_EQ(shots.shots.size(), row.shots);
    }
}

TEST(NetShotSpread, WritesTheShotRecordAndTheProjectileFields) {
    const WeaponTable w = net_weapons();
    CombatState shots;
    Rng rng = Rng::for_level(4);
    // Must be copied before the shot, while both generators are in the same state. The copy then
    // yields the same three draws and the exact direction expected below.
    Rng copy = rng;
    net_shot_spread(shots, w, 3, NET_PISTOL, ORIGIN, AIM, rng, 0x1234);
    ASSERT_EQ(shots.shots.size(), 1u);
    const ShotRecord& e = shots.shots[0];
    EXPECT_EQ(e.slot, 3u);
    EXPECT_EQ(e.origin, ORIGIN);
    // The record keeps the aim as given, neither normalised nor spread.
    EXPECT_EQ(e.direction, AIM);
    EXPECT_EQ(e.weapon, NET_PISTOL);
    const Projectile& b = shots.projectiles.at(0);
    EXPECT_EQ(b.has_target, 0);
    EXPECT_EQ(b.target, 0u);
    EXPECT_EQ(b.owner, 3u);
    EXPECT_EQ(b.position, ORIGIN);
    EXPECT_EQ(b.direction, apply_random_spread(AIM, 2.0f, copy));
    EXPECT_EQ(b.speed, 10.0f);  // an accelerating shot starts at a quarter
    EXPECT_EQ(b.max_speed, 40.0f);
    EXPECT_EQ(b.travelled, 0.0f);
    EXPECT_EQ(b.range, 25.0f);
    EXPECT_EQ(b.damage, 0.2f);
    EXPECT_EQ(b.blast_radius, 0.1f);
    EXPECT_EQ(b.fired_frame, 0x1234u);
    EXPECT_EQ(b.weapon, NET_PISTOL);
    EXPECT_EQ((std::array{b.accelerating, b.first_step, b.arcing, b.homing, b.guided, b.explodes, b.spent}),
              (std::array<std::uint8_t, 7>{1, 1, 1, 1, 0, 1, 0}));
}

TEST(NetShotSpread, ANoSpreadWeaponKeepsTheAimDirection) {
    const WeaponTable w = net_weapons();
    CombatState shots;
    Rng rng = Rng::for_level(8);
    net_shot_spread(shots, w, 0, STEADY, ORIGIN, AIM, rng, 0);
    for (const Projectile& b : shots.projectiles) EXPECT_EQ(b.direction, (Vec3{0.0f, 0.0f, 1.0f}));
}

TEST(NetShotSpread, ThrownObjectFieldsAndTheAttachmentGivenAtTheThrow) {
    const WeaponTable w = net_weapons();
    CombatState shots;
    Rng rng = Rng::for_level(6);
    Rng copy = rng;
    net_shot_spread(shots, w, 2, ROCKET, ORIGIN, AIM, rng, 0x1FF);
    const ThrownObject& p = shots.thrown.at(0);
    const Vec3 d = apply_random_spread(AIM, 1.0f, copy);
    EXPECT_EQ(p.owner, 2);
    EXPECT_FALSE(p.attachment.has_value());
    EXPECT_EQ(p.position, ORIGIN);
    EXPECT_EQ(p.velocity, (Vec3{d.x * 2.0f, d.y * 2.0f, d.z * 2.0f}));
    EXPECT_EQ(p.speed, 2.0f);
    EXPECT_EQ(p.age, 0.0f);
    // Reach over speed: 50 / 2 = 25.
    EXPECT_EQ(p.life, 25.0f);
    EXPECT_EQ(p.strength, 4.0f);
    EXPECT_EQ(p.radius, 3.0f);
    EXPECT_EQ(p.word_5c, 0x33u);
    EXPECT_EQ(p.weapon, ROCKET);
    EXPECT_EQ(p.second, 0);
    // Only the low byte of the frame number is kept: 0x1FF becomes 0xFF.
    EXPECT_EQ(p.tick_byte, 0xFF);
    EXPECT_EQ(p.state, 0);
    EXPECT_EQ((std::array{p.at_rest, p.landed, p.held, p.bounces}), (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(p.has_target, 0u);

    // Weapon 58 with a zero aim and no spread: the attachment points up.
    net_shot_spread(shots, w, 2, TRIP_MINE, ORIGIN, {0, 0, 0}, rng, 0);
    // The second throw into the same state, so it sits at index 1, behind the rocket.
    ASSERT_TRUE(shots.thrown.at(1).attachment.has_value());
    const ai::ThrownAttachment& aim = *shots.thrown[1].attachment;
    EXPECT_EQ(aim.beam, (Vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(aim.arming_timer, 0.0f);
    EXPECT_EQ(aim.back, (Vec3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ((std::array{aim.display_on, aim.tens, aim.ones, aim.armed}), (std::array<std::uint8_t, 4>{}));
    EXPECT_EQ(aim.quarter_count, 0);
    // Weapon 59 (record id 59): the kind word, and a unit back direction.
    net_shot_spread(shots, w, 2, 59, ORIGIN, AIM, rng, 0);
    EXPECT_EQ(shots.thrown.at(2).second, 100);
    ASSERT_TRUE(shots.thrown[2].attachment.has_value());
    const Vec3 u = shots.thrown[2].attachment->back;
    // Widening to double before multiplying keeps float rounding out of the length, which has to
    // match 1 to within 1e-6.
    EXPECT_NEAR(std::sqrt(double(u.x) * u.x + double(u.y) * u.y + double(u.z) * u.z), 1.0, 1e-6);
}

// The rows follow the order of precedence. The base rule is reach over speed, raised to at least
// 1. A fixed fuse flag replaces it, the ids 105 and 59 replace that, and a low id of 55 wins over
// all of those it is paired with here.
TEST(NetShotSpread, FuseRuleThenOverridesWithFiftyFiveLast) {
    struct Row {
        const char* name;
        std::uint16_t id_lo, id_hi;
        std::uint32_t flags_70;
        float range, speed;
        float fuse;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In the plain rows 90 / 3 gives 30, while 1 / 4 = 0.25 is raised to 1. A quotient that is not
    // a number also ends as 1, so the lower limit must be written so that NaN falls to it. For id
    // 59, low ids 59 and 60 give 1 × 300 and 2 × 300. Low id 58 would give 0 but wraps in 16 bits,
    // hence 65536 × 300 = 19660800.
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
        CombatState shots;
        Rng rng;
        net_shot_spread(shots, w, 0, 0, ORIGIN, AIM, rng, 0);
        ASSERT_EQ(shots.thrown.size(), 1u);
        // Comparing the bits demands an exact result and prints the raw pattern if a NaN slips
        // through.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(shots.thrown[0].life), std::bit_cast<std::uint32_t>(row.fuse));
    }
}

TEST(NetShotSpread, DetonationSetsTheFuseOfTheSlotsLiveObjectsOfTheSameKind) {
    const WeaponTable w = net_weapons();
    CombatState shots;
    auto thrown = [](std::int64_t owner, std::uint16_t weapon, std::uint8_t state) {
        ThrownObject p;
        p.owner = owner;
        p.weapon = weapon;
        p.state = state;
        p.age = 30.0f;
        p.life = 99.0f;
        return p;
    };
    // Each entry differs from the first in one respect: state 1, state 2, another owner, a weapon
    // from slot 11, and the detonator's own number. State 2 is the one that no longer reacts, so
    // its fuse stays at 99.
    shots.thrown = {thrown(1, ROCKET, 0), thrown(1, ROCKET, 1),  thrown(1, ROCKET, 2),
                    thrown(2, ROCKET, 0), thrown(1, SHOTGUN, 0), thrown(1, 3, 0)};
    Rng rng;
    net_shot_spread(shots, w, 1, DETONATOR, ORIGIN, AIM, rng, 0);
    std::vector<float> fuses;
    for (const ThrownObject& p : shots.thrown) fuses.push_back(p.life);
    // Weapon 3 is the detonator itself: its record shares id 12 as well.
    EXPECT_EQ(fuses, (std::vector<float>{20.0f, 20.0f, 99.0f, 99.0f, 99.0f, 20.0f}));
    EXPECT_EQ(shots.thrown.size(), 6u);
    EXPECT_TRUE(shots.projectiles.empty());
    EXPECT_EQ(shots.shots.size(), 1u);
    EXPECT_EQ(rng.draws, 0u);
}

// The shots build up in one list: index 0 is slot 16's beam, 1 is slot 4's pistol shot, 2 and 3
// are slot 4's beams. The checks at the end rely on that order.
TEST(NetShotSpread, GuidedViewOnlyForSlotsBelowSixteenAndTheLookupSkipsSpentShots) {
    const WeaponTable w = net_weapons();
    CombatState shots;
    Rng rng;
    net_shot_spread(shots, w, 16, BEAM, ORIGIN, AIM, rng, 0);
    // There are sixteen entries, so slot 16 must not write one. Its projectile is still created.
    EXPECT_EQ(shots.guided, (std::array<GuidedBytes, 16>{}));
    EXPECT_EQ(shots.projectiles.size(), 1u);
    net_shot_spread(shots, w, 4, NET_PISTOL, ORIGIN, AIM, rng, 0);
    EXPECT_EQ(shots.guided[4], (GuidedBytes{0, 0}));
    // A leftover value, to show that firing a guided weapon clears it.
    shots.guided[4].linger = 9;
    net_shot_spread(shots, w, 4, BEAM, ORIGIN, AIM, rng, 1);
    net_shot_spread(shots, w, 4, BEAM, ORIGIN, AIM, rng, 2);
    EXPECT_EQ(shots.guided[4], (GuidedBytes{1, 0}));

    EXPECT_EQ(guided_projectile(shots, 5), nullptr);
    ASSERT_NE(guided_projectile(shots, 4), nullptr);
    // The oldest guided shot wins. The pistol shot of frame 0 is older but not guided, so it is
    // passed over.
    EXPECT_EQ(guided_projectile(shots, 4)->fired_frame, 1u);
    shots.projectiles[2].spent = 1;
    ASSERT_NE(guided_projectile(shots, 4), nullptr);
    EXPECT_EQ(guided_projectile(shots, 4)->fired_frame, 2u);
    shots.projectiles[3].spent = 1;
    EXPECT_EQ(guided_projectile(shots, 4), nullptr);
    // The lookup goes by the projectile's owner and has no limit of sixteen, so slot 16 finds its
    // beam.
    EXPECT_EQ(guided_projectile(shots, 16), &shots.projectiles[0]);
}

}  // namespace
}  // namespace gw::mp
