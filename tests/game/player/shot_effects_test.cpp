/*
 * Fires single shots with weapons made up for these tests and checks what each leaves in the
 * simulation: projectiles, muzzle light and smoke, random draws, shot records, inventory and
 * laser. Bench carries the setup. Weapon records, and posed if wanted, must be set on it before
 * hold, which builds the simulation; after that a test changes the state directly and calls shoot
 * or laser_step. Throw adds the ammunition counts of a round that has just been thrown. Expected
 * values come from a copy of the random stream or from the same pose functions the shot relies on,
 * which is why exact comparison works.
 */
#include "game/player/shot_effects.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "core/rng.hpp"
#include "game/objects/props.hpp"
#include "game/player/gun_queries.hpp"
#include "game/player/held_item_pose.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/weapon_rules.hpp"
#include "game/shots/shots.hpp"
#include "support/game/player/first_person_kit.hpp"
#include "support/game/player/player_kit.hpp"

namespace gw::player {
namespace {

// Weapons of these tests, beside the kit's arsenal.
constexpr std::uint8_t ROCKET = 30;   // launched with spread
constexpr std::uint8_t RIFLE = 36;    // a firearm with a muzzle flash
constexpr std::uint8_t GRENADE = 40;  // thrown, ammunition kind 5
constexpr std::uint8_t COUNTED = 69;  // thrown, kept while its clip holds a hundred
constexpr std::uint8_t GUIDED = 58;   // launched, guided
constexpr std::uint8_t TIMED = 59;    // launched, with a fuse
constexpr std::uint8_t STICKY = 55;   // launched, no fuse at all
constexpr std::uint8_t BEAM = 74;     // a gadget whose shot goes on only when its beam touches a guard
constexpr std::uint8_t GOES_ON = 75;  // a gadget whose shot goes on

constexpr Vec3 EYE{1.0f, 1.5f, -2.0f};
constexpr Vec3 AIM{0.0f, 0.0f, 1.0f};

// Comparing patterns demands the exact float, and unlike == it tells 0 from -0.
std::uint32_t bits_of(float f) { return std::bit_cast<std::uint32_t>(f); }

// A simulation holding the tests' weapons with `weapon` in hand; with
// `posed`, the kit's first-person weapon model for the kit's weapon.
struct Bench {
    test::PlayerSimBuilder builder;
    // Null until hold has run; parts, anim and shoot all read through it.
    std::unique_ptr<sim::Sim> s;
    GunTiming timing;
    // Set only by posed. Its presence decides whether parts plugs in the weapon models, and so
    // whether anim can find an attachment.
    std::unique_ptr<test::FirstPersonKit> fp;

    Bench() {
        test::WeaponTableBuilder& b = builder.weapons;
        // Behaviour 0x8 marks the launched weapons here. For them the damage field serves as the
        // speed per tick, and range over speed gives the lifetime: 40 / 2 is 20 ticks.
        b.weapon(ROCKET).slot(ROCKET).ammo_kind(4).behaviour(0x8).flags_70(0x4).damage(2.0f).range(40.0f);
        b.weapon(RIFLE).slot(RIFLE).ammo_kind(1).model(0x05000024).muzzle_flash(1).flash_radius(3.5f);
        // The thrown weapons carry 0x20000 in flags_68.
        b.weapon(GRENADE).slot(GRENADE).ammo_kind(5).model(0x05000028).flags_68(0x20000);
        b.weapon(COUNTED).slot(COUNTED).ammo_kind(6).model(0x05000045).flags_68(0x20000);
        // 0x2000 in flags_68 keeps the muzzle smoke away and leaves the light.
        b.weapon(BEAM).slot(BEAM).ammo_kind(7).model(0x0500004A).muzzle_flash(1).flags_68(0x2000);
        b.weapon(GOES_ON).slot(GOES_ON).ammo_kind(7).model(0x0500004B).muzzle_flash(1).flags_68(0x2000);
        // The three records differ only in their number, so differences in guidance and fuse
        // between them come from the weapon, not from its flags.
        for (const std::uint8_t w : {GUIDED, TIMED, STICKY})
            b.weapon(w).slot(w).id_lo(w).behaviour(0x8).flags_70(0x80).damage(1.0f).range(10.0f);
        // These gadgets have a muzzle flash on record, so a shot of theirs without a light shows
        // that it ended before the flash.
        for (const std::uint8_t w : {std::uint8_t{82}, std::uint8_t{83}, std::uint8_t{86}, std::uint8_t{87}})
            b.weapon(w).slot(w).model(0x05000000u + w).muzzle_flash(1);
        timing.rounds_per_pull = 1;
        timing.capacity = 10;
    }
    // The kit's weapon in hand, posed at a frame of its fire script, the
    // body turned and looking down by `pitch`.
    test::WeaponRecordBuilder& posed(float pitch = -0.2f) {
        // Arms the builder, so it has to come before hold. The record is handed back for the test
        // to go on setting its fields.
        fp = std::make_unique<test::FirstPersonKit>();
        fp->arm(builder);
        // Kept for hold, because the body to be pitched exists only once the simulation is built.
        pitch_ = pitch;
        return builder.weapons.weapon(test::FirstPersonKit::WEAPON);
    }
    sim::Sim& hold(std::uint8_t weapon) {
        builder.start = weapon;
        s = builder.build();
        // The fixed seed and frame counter make each shot repeatable; tests read the counter back
        // as 0x1234 and, in a projectile's frame, as its low byte.
        s->drones.rng = Rng::from_seed(0x5EED);
        s->drones.frame_counter = 0x1234;
        if (fp) {
            world::Body& body = *s->local_slot.body;
            body.position = {2.0f, 1.5f, -1.0f};
            body.heading = 0.6f;
            body.pitch = pitch_;
            s->player.gun = {test::FirstPersonKit::FIRE, 6.0f, 1.0f};
        }
        return *s;
    }
    // Hands the aim back after the step, because shot_step turns it in place for weapons that fire
    // from the muzzle.
    Vec3 shoot(Vec3 aim = AIM) {
        PlayerSim p = parts();
        shot_step(p, PlayerContext{}, timing, EYE, aim);
        return aim;
    }
    PlayerSim parts() { return fp ? fp->plug(*s) : sim::player_sim(*s); }
    std::optional<Mat4> anim(std::uint32_t kind) { return first_person_anim(parts(), kind); }

private:
    float pitch_ = 0.0f;
};

// The last row of these matrices holds the position.
Vec3 row3(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }

TEST(ProjectileLifetime, FollowsTheFlagsTheFlightAndTheWeaponGroup) {
    // The plain rule is range over speed, 90 / 4 = 22.5, with 1 as the floor and as the answer to
    // any quotient that is not finite. Flag 0x200 replaces it with 210, and 0x10000 beside it
    // makes that 300. Groups 55 and 105 override even the flags. In group 59 the id word decides:
    // 0x6C gives 900 and 62 gives 1200, but 59 falls through to the flags.
    struct Row {
        const char* name;
        std::uint16_t group;
        std::uint16_t id_word;
        std::uint32_t flags_70;
        float range, speed;
        float lifetime;
    };
    constexpr float INF = std::numeric_limits<float>::infinity();
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    const Row rows[] = {
        {"long fixed",                       30, 0,    0x10200, 90.0f,   3.0f,   300.0f},
        {"fixed, whatever the range",        30, 0,    0x00200, 9.0e6f,  1.0f,   210.0f},
        {"range over speed",                 30, 0,    0,       90.0f,   4.0f,   22.5f},
        {"never below one tick",             30, 0,    0,       1.0f,    4.0f,   1.0f},
        {"speed 0",                          30, 0,    0,       90.0f,   0.0f,   1.0f},
        {"infinite quotient",                30, 0,    0,       3.0e38f, 1e-3f,  1.0f},
        {"infinite range",                   30, 0,    0,       INF,     2.0f,   1.0f},
        {"range not a number",               30, 0,    0,       NaN,     2.0f,   1.0f},
        {"group 55 always",                  55, 0,    0x10200, 90.0f,   3.0f,   7777.0f},
        {"group 105 always",                 105, 0,   0x00200, 90.0f,   3.0f,   5.0f},
        {"group 59, id word 0x6c",           59, 0x6C, 0,       90.0f,   3.0f,   900.0f},
        {"group 59, id word 59",             59, 59,   0x10200, 90.0f,   3.0f,   300.0f},
        {"group 59, id word 62",             59, 62,   0,       90.0f,   3.0f,   1200.0f},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::WeaponTableBuilder b(8);
        // The slot field carries the group, and the speed goes into the damage field.
        b.weapon(5).slot(row.group).id_lo(row.id_word).flags_70(row.flags_70).range(row.range).damage(row.speed);
        const WeaponTable table = b.build();
        EXPECT_EQ(bits_of(projectile_lifetime(table, 5)), bits_of(row.lifetime));
    }
    // Weapon 9 lies past the table's eight entries and gets the one-tick minimum.
    EXPECT_EQ(projectile_lifetime(test::WeaponTableBuilder(8).build(), 9), 1.0f);  // outside the table
}

TEST(ShotStep, LaunchesOneProjectileAlongTheScatteredAimAndNothingElse) {
    Bench b;
    b.builder.weapons.weapon(ROCKET).spread(2.0f).spread_growth(1.5f).real_08(3.0f).real_0c(7.0f).projectile_model(
        0x1234);
    sim::Sim& s = b.hold(ROCKET);
    b.timing = {};
    b.timing.rounds_per_pull = 3;
    b.timing.capacity = 10;
    s.player.weapon.queued_shots = 1;  // the pull's second shot: 2 + 1.5 x 2
    // The copy goes through the same scatter as the shot. It yields the expected direction, and
    // comparing the two streams afterwards proves that the launch drew nothing else.
    Rng expected_rng = s.drones.rng;
    const Vec3 dir = apply_random_spread(AIM, 5.0f, expected_rng);

    const Vec3 aim = b.shoot();
    ASSERT_EQ(s.drones.shots.size(), 1u);
    const objects::Shot& p = s.drones.shots[0];
    EXPECT_EQ(p.pos, EYE);
    EXPECT_EQ(p.dir, dir);
    EXPECT_EQ(p.speed, 2.0f);
    EXPECT_EQ(p.travelled, 0.0f);
    // In flight this field counts the ticks left to live.
    EXPECT_EQ(p.blast, 20.0f);  // 40 / 2 ticks
    EXPECT_EQ(p.range, 40.0f);  // flown in those ticks
    // The two record fields arrive in reverse order: real_0c first, then real_08.
    EXPECT_EQ(p.params, (std::array<float, 2>{7.0f, 3.0f}));
    EXPECT_EQ(p.model, 0x1234u);
    EXPECT_EQ(p.weapon, ROCKET);
    // Owner -1 is the player's mark; the throw test below uses 4 for a shot that is not the
    // player's.
    EXPECT_EQ(p.owner, -1);
    EXPECT_EQ(p.target, objects::ShotTarget{});
    EXPECT_EQ(p.homing, 0u);
    EXPECT_EQ(p.homing_delay, 0u);
    EXPECT_EQ(p.voice, 0u);
    EXPECT_EQ(p.flight, 0);
    // Only the low byte of the frame counter 0x1234 is kept.
    EXPECT_EQ(p.frame, 0x34u);
    EXPECT_EQ(s.drones.rng, expected_rng);
    // The scatter goes into the projectile alone: both the caller's aim and the shot record stay
    // straight.
    EXPECT_EQ(aim, AIM);
    EXPECT_EQ(s.player.shot, (ShotRecord{AIM, ROCKET, false}));
    // No flash, no pellets, no mark of the common shot.
    EXPECT_TRUE(s.drones.dynamic_lights.lights.empty());
    // A launch ends the step early, so the marks of the common shot stay unset.
    EXPECT_FALSE(s.player.fired_this_tick);
    EXPECT_FALSE(s.player.last_shot_tick.has_value());
}

TEST(ShotStep, AProjectileThatCannotFlyEndsAtItsFirstStep) {
    for (const float speed : {0.0f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(speed);
        Bench b;
        b.builder.weapons.weapon(ROCKET).damage(speed);
        sim::Sim& s = b.hold(ROCKET);
        b.shoot();
        ASSERT_EQ(s.drones.shots.size(), 1u);
        objects::Shot& p = s.drones.shots[0];
        // 40 / 0 is infinite and 40 / NaN is not a number; either way the lifetime falls back to
        // one tick.
        EXPECT_EQ(p.blast, 1.0f);
        // This is the projectile's own flight step, not the player's shot_step. One call uses up
        // the single tick, and flight 2 means the projectile is over.
        ai::shot_step(p, nullptr, {}, EYE, s.drones.rng, {}, {});
        EXPECT_EQ(p.flight, 2);
    }
}

TEST(ShotStep, GivesGuidanceFusesAndSoundsByWeapon) {
    struct Row {
        std::uint8_t weapon;
        std::uint32_t homing;
        std::uint16_t fuse;
        bool sound;
    };
    // TIMED is guided and has a fuse of 100, GUIDED is guided without one, and STICKY has neither.
    // COUNTED is the only row with a sound, requested at the eye.
    const Row rows[] = {{GUIDED, 1, 0, false}, {TIMED, 1, 100, false}, {STICKY, 0, 0, false}, {COUNTED, 0, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.weapon});
        Bench b;
        // Turns the thrown weapon into a launched one: 0x8 is set, and clearing flags_68 removes
        // its 0x20000.
        b.builder.weapons.weapon(COUNTED).behaviour(0x8).flags_70(0x100).flags_68(0);
        sim::Sim& s = b.hold(row.weapon);
        b.shoot();
        ASSERT_EQ(s.drones.shots.size(), 1u);
        const objects::Shot& p = s.drones.shots[0];
        EXPECT_EQ(p.homing, row.homing);
        if (row.homing != 0) {
            // Guidance starts from the direction the projectile was really launched in, not from
            // the aim.
            EXPECT_EQ(p.homing_dir, new_guidance_state(p.dir).direction);
        }
        EXPECT_EQ(p.homing_delay, row.fuse);
        EXPECT_EQ(p.voice != 0, row.sound);
        std::vector<objects::SoundRequest> expected;
        if (row.sound) expected.push_back({1519, 1, EYE});
        EXPECT_EQ(s.drones.sound_events.requests, expected);
    }
}

TEST(ShotStep, LaunchesFromMidwayToTheMuzzleUnlessAnAutomaticIsLatched) {
    struct Row {
        std::uint32_t flags;
        std::uint8_t latch;
        bool midway;
    };
    // 0x10000 asks for the midway start and 0x40 marks an automatic. Only the two together with
    // the latch set go back to the eye; a latch without 0x40 changes nothing.
    const Row rows[] = {{0x10000, 0, true}, {0x10040, 0, true}, {0x10000, 1, true}, {0x10040, 1, false}, {0, 0, false}};
    for (const bool posed : {false, true})
        for (const Row& row : rows) {
            // The sum differs for each case: 0x10040 with the latch shows as 65601, and posed as
            // 65701.
            SCOPED_TRACE(row.flags + row.latch + (posed ? 100 : 0));
            Bench b;
            // Posed, the kit's weapon launches and its muzzle is the attachment; else the item's own place.
            test::WeaponRecordBuilder& w = posed ? b.posed() : b.builder.weapons.weapon(ROCKET).model(0x0500001E);
            w.behaviour(0x8).flags_70(0x4).damage(2.0f).range(40.0f).flags_68(row.flags);
            const std::uint8_t weapon = posed ? test::FirstPersonKit::WEAPON : ROCKET;
            sim::Sim& s = b.hold(weapon);
            s.player.trigger_latch = row.latch;
            const std::optional<Mat4> anim = b.anim(0);
            // Makes sure the case tests the muzzle it means to: an attachment when posed, the
            // item's transform when not.
            ASSERT_EQ(anim.has_value(), posed);
            const Vec3 muzzle = row3(anim ? *anim : first_person_item_transform(b.parts()));
            b.shoot();
            ASSERT_EQ(s.drones.shots.size(), 1u);
            const Vec3 expected =
                row.midway ? Vec3{(EYE.x + muzzle.x) * 0.5f, (EYE.y + muzzle.y) * 0.5f, (EYE.z + muzzle.z) * 0.5f}
                           : EYE;
            EXPECT_EQ(s.drones.shots[0].pos, expected);
            // The record notes a latched automatic, which needs both the 0x40 flag and the latch.
            EXPECT_EQ(s.player.shot.automatic_latched, (row.flags & 0x40) != 0 && row.latch != 0);
        }
}

TEST(ShotStep, FlashesWithTheRecordsColourAndRadiusAtTheMuzzle) {
    Bench b;
    b.builder.weapons.weapon(RIFLE).flash_colour(0x11, 0x22, 0x33).flags_68(0x2000);
    sim::Sim& s = b.hold(RIFLE);
    b.shoot();
    ASSERT_EQ(s.drones.dynamic_lights.lights.size(), 1u);
    const objects::DynamicLight& l = s.drones.dynamic_lights.lights[0];
    // Without a posed weapon the flash sits half an aim before the eye.
    EXPECT_EQ(l.position, (Vec3{EYE.x, EYE.y, EYE.z + 0.5f}));
    EXPECT_EQ(l.radius, 3.5f);
    EXPECT_EQ(l.intensity, 2.0f);
    EXPECT_EQ(l.kind, 1);
    EXPECT_EQ(l.life, 1u);  // no duration of its own
    // The light list keeps the colour word from its lowest byte: blue, green, red.
    EXPECT_EQ(l.colour, (std::array<std::uint8_t, 3>{0x33, 0x22, 0x11}));
    EXPECT_TRUE(s.drones.particles.particles.empty());
}

TEST(ShotStep, DrawsOncePerLightAndOncePerSmokeBesideTheParticlesOwnAndThePellets) {
    struct Row {
        const char* name;
        std::uint32_t flash;
        std::uint32_t flags;
        std::uint32_t pellets;
        bool smoke;
    };
    const Row rows[] = {
        {"no flash", 0, 0, 1, false},
        {"light only", 1, 0x2000, 1, false},
        {"light and smoke", 1, 0, 1, true},
        {"three pellets", 1, 0x2000, 3, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        b.builder.weapons.weapon(RIFLE).muzzle_flash(row.flash).flags_68(row.flags).pellets(row.pellets);
        sim::Sim& s = b.hold(RIFLE);
        const Rng before = s.drones.rng;
        std::uint64_t smoke_draws = 0;
        float angle = 0.0f;
        // Rehearses the smoke on a copy of the stream. The order matters: the light draws first,
        // then the angle, then the particle itself, and swapping them would give another angle.
        if (row.smoke) {
            Rng r = before;
            r.step();  // the light's
            angle = r.below(SIN_TWO_PI);
            objects::ParticleList scratch;
            // Counting from here measures the particle's own draws instead of fixing their number
            // in the test; the 1 added below is the angle's draw.
            const std::uint64_t at = r.draws;
            objects::spawn_particle(scratch, r, {0x2000039, {}, {}, 0.05f, 0.1f, 7, 0x80304048, 1, 128.0f}, {});
            smoke_draws = 1 + (r.draws - at);
        }
        b.shoot();
        // Each pellet draws three times. The light alone with one pellet takes 1 + 3 = 4 draws,
        // and three pellets take 1 + 9 = 10.
        EXPECT_EQ(s.drones.rng.draws - before.draws, row.flash + smoke_draws + 3 * row.pellets);
        ASSERT_EQ(s.drones.particles.particles.size(), row.smoke ? 1u : 0u);
        if (row.smoke) {
            const objects::Particle& p = s.drones.particles.particles[0];
            EXPECT_EQ(p.sprite, 0x2000039u);
            EXPECT_EQ(p.kind, 7);
            EXPECT_EQ(p.start_colour, 0x80304048u);
            EXPECT_EQ(p.end_colour, 1u);
            EXPECT_EQ(p.life, 128.0f);
            // The smoke starts where the light sits, half an aim ahead of the eye.
            EXPECT_EQ(p.position, (Vec3{EYE.x, EYE.y, EYE.z + 0.5f}));
            EXPECT_EQ(p.orientation, (Vec3{0.0f, 0.0f, angle}));
        }
    }
}

TEST(ShotStep, TheCommonShotLeavesItsRecordsAndFiresThePelletsFromTheEye) {
    Bench b;
    b.builder.weapons.weapon(RIFLE).pellets(2).spread(4.0f).flags_68(0x2000);
    sim::Sim& s = b.hold(RIFLE);
    s.drones.spread_override = {0, 0.0f};
    PlayerSim parts = b.parts();
    // Taken before the shot, as the frame expected in the record when no attachment can be posed.
    const Mat4 item = first_person_item_transform(parts);
    b.shoot();
    EXPECT_TRUE(s.player.fired_this_tick);
    // The full frame counter is kept here, unlike the low byte in a launched projectile.
    EXPECT_EQ(s.player.last_shot_tick, 0x1234u);
    EXPECT_EQ(s.player.shot, (ShotRecord{AIM, RIFLE, false}));
    EXPECT_EQ(s.player.shot_transform, item);     // no posed weapon
    EXPECT_EQ(s.drones.spread_override.flag, 0);  // consumed by the pellets
    // Each pellet is a projectile of its own, so two pellets make two entries.
    ASSERT_EQ(s.drones.shots.size(), 2u);
    for (const objects::Shot& p : s.drones.shots) {
        EXPECT_EQ(p.pos, EYE);
        EXPECT_EQ(p.weapon, RIFLE);
    }
}

TEST(ShotStep, TheCommonShotHandsTheViewTheLastThrownObject) {
    struct Row {
        const char* name;
        std::uint32_t behaviour;
        bool thrown;
        bool replaying;
        bool follows;
    };
    // The target is set only if the weapon has behaviour 0x4, something has been thrown and no
    // replay stream is swapped in; each later row takes one of these away.
    const Row rows[] = {
        {"follows", 0x4, true, false, true},
        {"not a following weapon", 0, true, false, false},
        {"nothing thrown", 0x4, false, false, false},
        {"replay stream swapped in", 0x4, true, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        b.builder.weapons.weapon(RIFLE).behaviour(row.behaviour);
        sim::Sim& s = b.hold(RIFLE);
        if (row.thrown) {
            // The first object is a decoy: following it instead of the last one would show up as
            // nines.
            s.drones.thrown_weapons.emplace_back().position = {9.0f, 9.0f, 9.0f};
            ai::ThrownWeapon& t = s.drones.thrown_weapons.emplace_back();
            t.position = {1.0f, 2.0f, 3.0f};
            t.forward = {0.0f, -1.0f, 0.5f};
        }
        if (row.replaying) s.player.replay_stream.swapped_in = Rng{};
        b.shoot();
        ASSERT_EQ(s.player.follow_target.has_value(), row.follows);
        if (!row.follows) continue;
        // x sits in the low half of a 64-bit word and y in the high half, with z on its own; the
        // direction is packed the same way. Position 1, 2 gives 0x400000003F800000. The widening
        // has to come before the shift, or y would be shifted out of 32 bits.
        const FollowTarget expected{std::uint64_t{bits_of(1.0f)} | std::uint64_t{bits_of(2.0f)} << 32, bits_of(3.0f),
                                    std::uint64_t{bits_of(0.0f)} | std::uint64_t{bits_of(-1.0f)} << 32, bits_of(0.5f),
                                    0};
        EXPECT_EQ(*s.player.follow_target, expected);
    }
}

TEST(ShotStep, GadgetsEndTheirShotOrGoOnAsAWeapon) {
    struct Row {
        std::uint8_t weapon;
        bool common;
        bool flash;
    };
    // The first four end before the flash. BEAM flashes but then stops, since its beam touches no
    // guard, while GOES_ON runs through to the common shot.
    const Row rows[] = {{82, false, false}, {83, false, false},  {86, false, false},
                        {87, false, false}, {BEAM, false, true}, {GOES_ON, true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int{row.weapon});
        Bench b;
        sim::Sim& s = b.hold(row.weapon);
        const Rng before = s.drones.rng;
        // The gun case finds no room here and says so.
        testing::internal::CaptureStderr();
        b.shoot();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.player.fired_this_tick, row.common);
        EXPECT_EQ(s.drones.dynamic_lights.lights.size(), row.flash ? 1u : 0u);
        if (!row.common && !row.flash) {
            // A gadget that ends its shot before the flash must leave the random stream untouched,
            // or later draws would shift.
            EXPECT_EQ(s.drones.rng, before);
        }
    }
}

// A thrown weapon in hand whose round of this tick is already off its working clip.
struct Throw {
    Bench b;
    // Points into the simulation that the bench above owns.
    sim::Sim* s = nullptr;
    // clip_after is the working clip with this tick's round already gone, clip_before the
    // inventory entry from the start of the tick. The reserve is the same in both places.
    Throw(std::uint8_t weapon, std::uint32_t clip_after, std::int16_t clip_before, std::int16_t reserve) {
        s = &b.hold(weapon);
        objects::Inventory& inv = s->drones.inventory;
        inv.held[weapon] = 1;
        inv.loaded[weapon] = clip_before;
        // Loaded rounds are listed by weapon, reserve rounds by ammunition type.
        inv.rounds[b.s->weapons->ammo_type(weapon)] = reserve;
        s->player.weapon.clip = clip_after;
        s->player.weapon.reserve = static_cast<std::uint32_t>(reserve);
        // Held fall-backs: weapon 8 first in the preference list but empty, the pistol with rounds.
        inv.held[test::arms::BARE] = 1;
        // The pistol's twelve rounds make it the weapon to fall back on; the bare one is held but
        // has nothing to fire and must be passed over.
        inv.held[test::arms::PISTOL] = 1;
        inv.rounds[1] = 12;
    }
};

TEST(ShotStep, AThrowKeepsTheWeaponWhileItHasRoundsAndElsePutsItAway) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::uint32_t clip_after;
        std::int16_t clip_before;
        std::int16_t reserve;
        bool kept;
    };
    // A grenade stays if the reserve, the working clip or the clip entry still shows a round.
    // Weapon 69 goes by its clip entry alone: 100 keeps it, while 99 puts it away even with 5 in
    // reserve.
    const Row rows[] = {
        {"rounds in reserve", GRENADE, 0, 1, 2, true},
        {"a round left in the clip", GRENADE, 1, 2, 0, true},
        // The lists hold the tick's starting counts: the thrown round is still on them.
        {"the last grenade, still on its clip entry", GRENADE, 0, 1, 0, true},
        {"no grenade left on the lists", GRENADE, 0, 0, 0, false},
        {"69 with a hundred on its entry", COUNTED, 99, 100, 0, true},
        {"69 with ninety-nine on its entry", COUNTED, 98, 99, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Throw t(row.weapon, row.clip_after, row.clip_before, row.reserve);
        sim::Sim& s = *t.s;
        t.b.shoot();
        const objects::Inventory& inv = s.drones.inventory;
        EXPECT_EQ(s.player.shot, (ShotRecord{AIM, row.weapon, false}));
        // A throw writes the shot record but is not a common shot.
        EXPECT_FALSE(s.player.fired_this_tick);
        EXPECT_EQ(inv.held[row.weapon], row.kept ? 1 : 0);
        if (row.kept) {
            EXPECT_EQ(s.player.weapon.requested, row.weapon);
            // The working count reaches the list only at the end of the tick.
            EXPECT_EQ(inv.loaded[row.weapon], row.clip_before);
            // Keeping the weapon must not touch the working clip, which already lacks the thrown
            // round.
            EXPECT_EQ(s.player.weapon.clip, row.clip_after);
        } else {
            // Putting the weapon away drops what was left: in the last row the 99 on the entry and
            // the 98 in the working clip both become 0.
            EXPECT_EQ(inv.loaded[row.weapon], 0);
            EXPECT_EQ(s.player.weapon.clip, 0u);
            EXPECT_EQ(s.player.weapon.requested, test::arms::PISTOL);  // the first held weapon with rounds
        }
    }
}

TEST(ShotStep, AThrowSetsOffTheGroupsEarlierProjectilesStillInFlight) {
    Throw t(GRENADE, 0, 1, 3);
    sim::Sim& s = *t.s;
    const auto shot = [](std::uint16_t weapon, std::int64_t owner, std::uint8_t flight) {
        objects::Shot p;
        p.weapon = weapon;
        p.owner = owner;
        p.flight = flight;
        // An easily recognised value, so that any projectile the throw reaches stands out.
        p.blast = 500.0f;
        return p;
    };
    s.drones.shots = {shot(GRENADE, -1, 0), shot(GRENADE, -1, 1), shot(GRENADE, -1, 2), shot(GRENADE, 4, 1),
                      shot(ROCKET, -1, 1)};
    t.b.shoot();
    std::vector<float> blasts;
    for (const objects::Shot& p : s.drones.shots) blasts.push_back(p.blast);
    // Only the player's grenades with flight 0 or 1 are set off, by writing -10. The third is
    // already over, the fourth belongs to owner 4 and the last is of another group. Five entries
    // also show that this step adds no projectile.
    EXPECT_EQ(blasts, (std::vector<float>{-10.0f, -10.0f, 500.0f, 500.0f, 500.0f}));
}

TEST(LaserStep, HasNoLaserWithoutTheSightAHoldOrAnAttachment) {
    struct Row {
        const char* name;
        bool laser;
        std::uint8_t hold;
    };
    const Row rows[] = {{"no laser sight", false, 0}, {"scripted hold", true, 1}, {"no posed weapon", true, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        sim::Sim& s = b.hold(test::arms::RIFLE);
        s.player.weapon.laser = row.laser;
        s.player.scripted_hold = row.hold;
        // Starts as a hit, so NONE must be written by the step and cannot be left over.
        s.player.laser.state = laser_state::HIT;
        PlayerSim parts = b.parts();
        laser_step(parts);
        EXPECT_EQ(s.player.laser.state, laser_state::NONE);
    }
}

TEST(ShotStep, FlashesAndFramesTheShotAtThePosedWeaponsAttachments) {
    struct Row {
        const char* name;
        std::uint32_t flags;
        std::uint8_t toggle;
        std::uint32_t flash, frame;  // attachment kinds
    };
    // 0x40000 gives the weapon a second muzzle, used while the toggle is 0. Each muzzle has a pair
    // of attachments, the flash at one kind and the shot's frame at the next: 0 and 1, or 4 and 5.
    const Row rows[] = {
        {"one muzzle", 0x2000, 0, 0, 1},
        {"second muzzle while the toggle is 0", 0x42000, 0, 4, 5},
        {"first muzzle while the toggle is 1", 0x42000, 1, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        b.posed().muzzle_flash(1).flash_radius(2.0f).flags_68(row.flags);
        sim::Sim& s = b.hold(test::FirstPersonKit::WEAPON);
        s.player.weapon.alternate_toggle = row.toggle;
        const std::optional<Mat4> flash = b.anim(row.flash), frame = b.anim(row.frame);
        // Both attachments have to exist before they are used as expected values; the flash is
        // dereferenced below.
        ASSERT_TRUE(flash && frame);
        b.shoot();
        ASSERT_EQ(s.drones.dynamic_lights.lights.size(), 1u);
        EXPECT_EQ(s.drones.dynamic_lights.lights[0].position, row3(*flash));
        EXPECT_EQ(s.player.shot_transform, frame);
    }
}

TEST(ShotStep, TurnsTheAimToMeetFromTheMuzzleWhatTheEyesAimMeets) {
    struct Row {
        const char* name;
        std::uint16_t group;
        std::uint32_t flags;
        std::uint8_t latch;
        bool turned;
    };
    // The aim turns only when the shot leaves from the muzzle: 0x10000 set, and not an automatic
    // with its latch. Groups 1 and 91 keep the eye's aim even then.
    const Row rows[] = {
        {"from the muzzle", 2, 0x10000, 0, true},
        {"an automatic without its latch", 2, 0x10040, 0, true},
        {"an automatic with its latch keeps the eye's aim", 2, 0x10040, 1, false},
        {"a weapon whose shots leave from the eye", 2, 0, 0, false},
        {"group 1 never turns", 1, 0x10000, 0, false},
        {"group 91 never turns", 91, 0x10000, 0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bench b;
        // The slot sets the group under test; 0x2000 is added to keep smoke out of the shot.
        b.posed().slot(row.group).flags_68(row.flags | 0x2000);
        sim::Sim& s = b.hold(test::FirstPersonKit::WEAPON);
        s.player.trigger_latch = row.latch;
        const std::optional<Mat4> muzzle = b.anim(0);
        ASSERT_TRUE(muzzle);
        const Vec3 aim = b.shoot();
        // Nothing stands in the aim's way above the floor: it meets its far point.
        const Vec3 far{EYE.x + AIM.x * 256.0f, EYE.y + AIM.y * 256.0f, EYE.z + AIM.z * 256.0f};
        const Vec3 m = row3(*muzzle);
        // The far point is {1, 1.5, 254}, 256 ahead of the eye. The turned aim is the unit vector
        // from the muzzle to that point, so the two lines meet there.
        const Vec3 to{far.x - m.x, far.y - m.y, far.z - m.z};
        // The grouping of the sum matters, as the resulting direction is compared exactly.
        const float length = std::sqrt((to.x * to.x + to.y * to.y) + to.z * to.z);
        EXPECT_EQ(aim, (row.turned ? Vec3{to.x / length, to.y / length, to.z / length} : AIM));
        EXPECT_EQ(s.player.shot.direction, AIM);  // the record keeps the eye's aim
    }
}

TEST(LaserStep, EndsWhereTheSightLineFromTheEyeMeetsTheWorldElseAHundredAhead) {
    struct Row {
        const char* name;
        float pitch;
        bool hit;
    };
    for (const Row& row : {Row{"looking down at the floor", -0.2f, true}, Row{"looking up", 0.2f, false}}) {
        SCOPED_TRACE(row.name);
        Bench b;
        b.posed(row.pitch);
        sim::Sim& s = b.hold(test::FirstPersonKit::WEAPON);
        s.player.weapon.laser = true;
        // The laser leaves from attachment 4, not from muzzle 0.
        const std::optional<Mat4> m = b.anim(4);
        ASSERT_TRUE(m);
        const Vec3 o = row3(*m);
        // The matrix's third row is the direction the beam points in, and the beam reaches a
        // hundred units along it.
        const Vec3 e{o.x + 100.0f * (*m)[2][0], o.y + 100.0f * (*m)[2][1], o.z + 100.0f * (*m)[2][2]};
        // The sweep starts at the eye although the beam is drawn from the attachment, so the end
        // is what the eye sees covered and may lie off the attachment's own line.
        const Vec3 start = local_slot_points(s.local_slot).eye;
        PlayerSim parts = b.parts();
        laser_step(parts);
        const LaserRecord& l = s.player.laser;
        EXPECT_EQ(l.origin, o);
        if (!row.hit) {
            EXPECT_EQ(l.state, laser_state::MISS);
            // With nothing in the way the beam keeps its full length.
            EXPECT_EQ(l.end, e);
            continue;
        }
        ASSERT_EQ(l.state, laser_state::HIT);
        // Repeats the sweep from the eye to the beam's far end to get the expected fraction and,
        // from it, the exact end point.
        const std::optional<world::SurfaceHit> hit = s.world->capsule_sweep_simple(start, e);
        ASSERT_TRUE(hit);
        const float t = hit->fraction;
        EXPECT_EQ(l.end,
                  (Vec3{start.x + (e.x - start.x) * t, start.y + (e.y - start.y) * t, start.z + (e.z - start.z) * t}));
        EXPECT_NEAR(l.end.y, 0.0f, 1e-4f);  // on the floor
        EXPECT_EQ(l.normal, (Vec3{0.0f, 1.0f, 0.0f}));
        // The hit point is raised 0.01 off the surface; on this floor the normal points straight
        // up, so only y changes.
        EXPECT_EQ(l.hit_point, (Vec3{l.end.x, l.end.y + 0.01f, l.end.z}));
    }
}

}  // namespace
}  // namespace gw::player
