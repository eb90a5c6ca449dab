/*
 * Checks how casings enter their ring and how a player's shot fills bullets, tracers, casings,
 * sounds and blasts. Ring tests call eject, attach and release directly and recompute the throw
 * from a copy of the generator. Shot tests go through Shooter, which owns the drones' state and
 * the sound list, so later shots see what earlier ones left behind. Draw counts are checked along
 * with results, because one extra or missing draw would shift the random values that follow.
 */
#include "game/objects/casings.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/drones.hpp"
#include "game/objects/sound_events.hpp"
#include "support/exe/weapon_records.hpp"

namespace gw::objects {
namespace {

constexpr std::uint32_t SHELL = 0x02000ABC;
// Ammo kind 1 throws SHELL, kind 2 has model 0, kind 3 lies past the table.
const std::vector<std::uint32_t> CASING_MODELS{0, SHELL, 0};

// Weapon 0: a rifle (kind 1) with a tracer; 1: kind 2 (no casing); 2: kind 3
// (outside the model table).
WeaponTable weapons() {
    test::WeaponTableBuilder t;
    // The later tests expect two of these values changed in the casing: the ejection's y with its
    // sign flipped, and material 0x47 cut to 0x07.
    t.weapon(0)
        .slot(7)
        .ammo_kind(1)
        .casing_delay(4)
        .casing_material(0x47)
        .ejection(0.5f, 0.25f, -0.125f)
        .damage(20.0f)
        .spread(3.0f)
        .range(80.0f)
        .real_0c(0.75f)
        .pellets(1);
    t.weapon(1).slot(8).ammo_kind(2).pellets(1);
    t.weapon(2).slot(9).ammo_kind(3).pellets(1);
    return t.build();
}

// Several axes are turned at once, so a throw that swapped rows and columns of the frame would
// give a different velocity.
Mat4 tilted_frame() {
    Mat4 m = rotation_from_angles_b({0.3f, 1.1f, -0.2f}, {4.0f, 5.0f, 6.0f});
    return m;
}

TEST(CasingLedger, DrawsSevenPerThrowAndNothingToHoldOrWithoutAModel) {
    const WeaponTable w = weapons();
    struct Row {
        const char* name;
        std::size_t weapon;
        bool held;
        std::uint64_t draws;
        std::uint32_t spawned;
    };
    // A row without a model leaves the ring as it was, cursor included. Attaching takes a record
    // but no draws, since the random part of a throw is left to the release.
    const Row rows[] = {
        {"eject with a model", 0, false, 7, 1},
        {"eject of a model-0 kind", 1, false, 0, 0},
        {"eject of a kind past the table", 2, false, 0, 0},
        {"eject of a weapon past the table", 40, false, 0, 0},
        {"attach with a model", 0, true, 0, 1},
        {"attach without a model", 1, true, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Casings c;
        Rng rng = Rng::for_level(3);
        if (row.held)
            c.attach(CASING_MODELS, w, row.weapon, 5);
        else
            c.eject(CASING_MODELS, w, row.weapon, tilted_frame(), 2.0f, rng);
        EXPECT_EQ(rng.draws, row.draws);
        EXPECT_EQ(c.spawned, row.spawned);
        EXPECT_EQ(c.cursor, row.spawned);
    }
}

// The throw from a frame, recomputed from the same draws.
struct ExpectedThrow {
    Vec3 spin, velocity;
    float landing;
};
// The generator comes by value, so the caller's is not advanced. Call this before the throw it
// predicts. The draws must stay in this order: three for spin, three for jitter, one for landing.
ExpectedThrow expected_throw(Rng rng, const Mat4& f, Vec3 e, float muzzle_height) {
    ExpectedThrow t;
    t.spin.x = rng.range(0.1f, 0.05f);
    t.spin.y = rng.range(0.1f, 0.05f);
    t.spin.z = rng.range(0.1f, 0.05f);
    Vec3 j;
    j.x = rng.range(0.01f, 0.005f);
    j.y = rng.range(0.01f, 0.005f);
    j.z = rng.range(0.01f, 0.005f);
    const float r = rng.next_unit();
    // The ejection vector is multiplied as a row by the frame's 3x3 part, without its translation.
    // The brackets fix the order of the float additions, since the result is compared exactly.
    t.velocity = {((e.x * f[0][0] + e.y * f[1][0]) + e.z * f[2][0]) + j.x,
                  ((e.x * f[0][1] + e.y * f[1][1]) + e.z * f[2][1]) + j.y,
                  ((e.x * f[0][2] + e.y * f[1][2]) + e.z * f[2][2]) + j.z};
    // With a muzzle height of 2 and r = 0.5 the ground is at 2 - 1.25 = 0.75.
    t.landing = muzzle_height - (0.5f * r + 1.0f);  // halving is exact
    return t;
}

TEST(Casings, EjectThrowsFromTheFrameWithTheWeaponsVector) {
    const WeaponTable w = weapons();
    Casings c;
    Rng rng = Rng::for_level(11);
    // The y of -0.25 is the weapon's 0.25 with its sign flipped. The stored eject vector has the
    // flipped sign too.
    const ExpectedThrow want = expected_throw(rng, tilted_frame(), {0.5f, -0.25f, -0.125f}, 2.0f);
    c.eject(CASING_MODELS, w, 0, tilted_frame(), 2.0f, rng);
    const Casing& k = c.items[0];
    EXPECT_FALSE(k.attach.has_value());
    EXPECT_EQ(k.delay, 4.0f);
    EXPECT_EQ(k.position, (Vec3{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(k.spin, want.spin);
    EXPECT_EQ(k.velocity, want.velocity);
    EXPECT_EQ(k.landing_height, want.landing);
    EXPECT_EQ(k.model, SHELL);
    EXPECT_EQ(k.eject, (Vec3{0.5f, -0.25f, -0.125f}));
    EXPECT_EQ(k.material, 0x07);
    EXPECT_EQ(k.held, 0);
    EXPECT_EQ(k.state, CASING_WAITING);
    // The next record is still free, so one throw fills one record.
    EXPECT_EQ(c.items[1].state, CASING_FREE);
}

// The ring has 32 records. The cursor wraps to 0 after the 32nd casing while the spawned count
// runs on to 33, so the two must not be used for each other.
TEST(Casings, TheThirtyThirdCasingOverwritesTheFirst) {
    const WeaponTable w = weapons();
    Casings c;
    Rng rng = Rng::for_level(1);
    for (int k = 0; k < 32; ++k) c.eject(CASING_MODELS, w, 0, tilted_frame(), 2.0f, rng);
    EXPECT_EQ(c.cursor, 0u);
    c.attach(CASING_MODELS, w, 0, 9);
    EXPECT_EQ(c.spawned, 33u);
    EXPECT_EQ(c.cursor, 1u);
    EXPECT_EQ(c.items[0].attach, std::optional<std::uint64_t>{9});
    EXPECT_EQ(c.items[0].held, 1);
    EXPECT_EQ(c.items[1].held, 0);
}

TEST(Casings, AHeldCasingIsThrownFromItsHoldersFrameOnRelease) {
    const WeaponTable w = weapons();
    Casings c;
    c.attach(CASING_MODELS, w, 0, 2);
    Casing& k = c.items[0];
    EXPECT_EQ(k.position, Vec3{});
    EXPECT_EQ(k.velocity, Vec3{});
    EXPECT_EQ(k.state, CASING_WAITING);
    Rng rng = Rng::for_level(5);
    // The eject vector was stored when the casing was attached, so the release needs no weapon,
    // only the holder's frame and muzzle height. The prediction reads the generator before release
    // moves it on.
    const ExpectedThrow want = expected_throw(rng, tilted_frame(), k.eject, 1.5f);
    k.release(tilted_frame(), 1.5f, rng);
    EXPECT_EQ(rng.draws, 7u);
    EXPECT_EQ(k.held, 0);
    EXPECT_EQ(k.position, (Vec3{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(k.velocity, want.velocity);
    EXPECT_EQ(k.spin, want.spin);
    EXPECT_EQ(k.landing_height, want.landing);
}

TEST(PlayerGunFrame, FollowsTheAimDirectionAsAnOrthonormalFrame) {
    // Some directions are not unit vectors on purpose. Yaw comes from x and z, pitch straight from
    // y, and nothing is normalised first.
    const Vec3 dirs[] = {{0, 0, 1}, {1, 0, 0}, {0.3f, 0.4f, -0.866f}, {0, 1, 0}, {0, -2, 0}, {-0.5f, -0.1f, 0.2f}};
    for (const Vec3& d : dirs) {
        const Mat4 m = player_gun_frame(d, {1, 2, 3});
        const double yaw = std::atan2(double(d.x), double(d.z));
        // A y of -2 is clamped to -1, a pitch of -90 degrees. Without the clamp asin would return
        // NaN.
        const double pitch = std::asin(std::clamp(double(d.y), -1.0, 1.0));
        // The rows are right, up and forward. For direction (0, 1, 0) yaw is 0 and pitch 90
        // degrees, which gives (1, 0, 0), (0, 0, -1) and (0, 1, 0).
        const double want[3][3] = {
            {std::cos(yaw), 0, -std::sin(yaw)},
            {-std::sin(yaw) * std::sin(pitch), std::cos(pitch), -std::cos(yaw) * std::sin(pitch)},
            {std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)}};
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[r][k], want[r][k], 1e-6) << r << "," << k;
        EXPECT_EQ(m[3], (std::array<float, 4>{1, 2, 3, 1}));
    }
}

// A pump gun (kind 1, pellets set per case), a tracer rifle and an energy gun.
WeaponTable shot_weapons(std::uint32_t pellets) {
    test::WeaponTableBuilder t;
    t.weapon(0).slot(0x20).ammo_kind(1).pellets(pellets).spread(4.0f).damage(12.0f).ejection(0.2f, 0.1f, 0.0f);
    t.weapon(1)
        .slot(0x21)
        .ammo_kind(1)
        .pellets(1)
        .behaviour(0x10000 | 0x200 | 0x4)
        .tracer_length(-3)
        .damage(8.0f)
        .range(70.0f)
        .real_0c(0.5f);
    // Ammo kind 14 lies past CASING_MODELS, so this gun throws no casing and its shots draw for
    // the pellets alone.
    t.weapon(2).slot(0x54).ammo_kind(14).pellets(2).flags_68(0x400000);
    t.weapon(3).slot(0x33).ammo_kind(1).pellets(1).behaviour(0x10000);
    return t.build();
}

// Holds the state that a shot changes, with the generator at a fixed seed. Muzzle and aim are the
// same for each shot, so differences come from the weapon, the generator and the fields a test
// sets.
struct Shooter {
    Drones drones;
    SoundEvents sounds;
    WeaponTable w;
    explicit Shooter(std::uint32_t pellets = 1) : w(shot_weapons(pellets)) { drones.rng = Rng::for_level(21); }
    void fire(std::size_t weapon, std::optional<BlastRequest> blast = std::nullopt) {
        player_fire_shot(drones, sounds, w, CASING_MODELS, {1.0f, 1.5f, 2.0f}, {0.0f, 0.2f, 1.0f}, weapon, blast);
    }
};

TEST(PlayerShotLedger, ThreeDrawsPerPelletAndSevenForTheCasing) {
    struct Row {
        std::uint32_t pellets;
        std::size_t bullets;
    };
    // The pellet count is held between 1 and 16. It is compared unsigned: 0xFFFFFFFF gives 16
    // bullets, where a signed -1 would end up at 1.
    for (const Row row : {Row{0, 1}, Row{1, 1}, Row{5, 5}, Row{16, 16}, Row{20, 16}, Row{0xFFFFFFFF, 16}}) {
        SCOPED_TRACE(row.pellets);
        Shooter s(row.pellets);
        s.fire(0);
        EXPECT_EQ(s.drones.shots.size(), row.bullets);
        // Five pellets take 3 · 5 + 7 = 22 draws, sixteen take 55.
        EXPECT_EQ(s.drones.rng.draws, 3 * row.bullets + 7);
        EXPECT_EQ(s.drones.casings.spawned, 1u);
    }
    Shooter s;
    s.fire(2);  // kind 14 has no casing model
    EXPECT_EQ(s.drones.rng.draws, 6u);
    // The draw count stays at 6 and the shot list at two bullets, so a bad weapon index ends the
    // shot before it changes either.
    s.fire(77);  // past the table: nothing at all
    EXPECT_EQ(s.drones.rng.draws, 6u);
    EXPECT_EQ(s.drones.shots.size(), 2u);
}

TEST(PlayerShot, TheSpreadOverrideIsTakenOnceAndBeatsTheNoSpreadFlag) {
    Shooter s;
    s.drones.spread_override = {1, 40.0f};
    // The copy must be taken before firing to replay the draws of the first pellet.
    Rng copy = s.drones.rng;
    s.fire(2);
    // The shot clears the flag, so one override serves one shot, whatever its pellet count.
    EXPECT_EQ(s.drones.spread_override.flag, 0);
    const Vec3 first = apply_random_spread({0.0f, 0.2f, 1.0f}, 40.0f, copy);
    EXPECT_EQ(s.drones.shots[0].dir, first);
    // Without the override the flag leaves the aim as it is.
    copy = s.drones.rng;
    s.fire(2);
    // Weapon 2 fires two pellets, so index 2 is the first pellet of the second shot. A spread of 0
    // still goes through the spread function, which keeps the draw count the same.
    EXPECT_EQ(s.drones.shots[2].dir, apply_random_spread({0.0f, 0.2f, 1.0f}, 0.0f, copy));
    EXPECT_NE(s.drones.shots[2].dir, first);
}

TEST(PlayerShot, FillsTheBulletFromTheWeapon) {
    Shooter s;
    s.drones.frame_counter = 99;
    s.fire(1);
    ASSERT_EQ(s.drones.shots.size(), 1u);
    const Shot& b = s.drones.shots[0];
    EXPECT_EQ(b.pos, (Vec3{1.0f, 1.5f, 2.0f}));
    // The weapon's damage of 8 ends up here as 8 / 4 = 2, while the damage field below holds the
    // 0.5 given through real_0c.
    EXPECT_EQ(b.speed, 2.0f);  // quarter damage
    EXPECT_EQ(b.range, 70.0f);
    EXPECT_EQ(b.damage, 0.5f);
    EXPECT_EQ(b.frame, 99u);
    EXPECT_EQ(b.weapon, 1);
    EXPECT_EQ(b.homing_delay, 1);
    EXPECT_EQ(b.voice, 0u);
    // In these tests this is 1 when the bullet got a tracer record and 0 when it got none. The
    // record's place in the list is in tracer_index.
    EXPECT_EQ(b.homing, 1u);
    EXPECT_EQ(b.tracer_index, 0);
    EXPECT_EQ((std::array{b.flag_6c_17, b.flag_6c_3, b.flag_6c_2}), (std::array<std::uint8_t, 3>{0, 0, 1}));
    ASSERT_EQ(s.drones.tracers.size(), 1u);
    const Tracer& t = s.drones.tracers[0];
    EXPECT_EQ(t.state, 1u);
    EXPECT_EQ(t.start, b.pos);
    // Both ends of the tracer begin at the muzzle.
    EXPECT_EQ(t.point, b.pos);
    EXPECT_EQ(t.model, 0x02000918u);
    EXPECT_EQ(t.length, -3);
    EXPECT_EQ(t.second_length, 1);
    EXPECT_EQ(t.flag, 1);
}

TEST(PlayerShot, TracersReuseTheFirstFreeRecordAndStopAtFiveHundredTwelve) {
    Shooter s;
    Tracer busy;
    busy.state = 1;
    s.drones.tracers.resize(4, busy);
    // Two records are free, so index 2 below shows that the search takes the lowest one and does
    // not append.
    s.drones.tracers[2].state = 0;
    s.drones.tracers[3].state = 0;
    s.fire(1);
    EXPECT_EQ(s.drones.tracers.size(), 4u);
    EXPECT_EQ(s.drones.shots.back().tracer_index, 2);
    // With 511 busy records there is room for one more. The next shot appends at index 511, and
    // the one after it finds neither a free record nor room.
    s.drones.tracers.assign(MAX_TRACERS - 1, busy);
    s.fire(1);
    EXPECT_EQ(s.drones.tracers.size(), MAX_TRACERS);
    EXPECT_EQ(s.drones.shots.back().tracer_index, MAX_TRACERS - 1);
    s.fire(1);  // full, nothing free
    EXPECT_EQ(s.drones.tracers.size(), MAX_TRACERS);
    // The bullet is still fired when the tracer list is full. It just has no tracer.
    EXPECT_EQ(s.drones.shots.back().homing, 0u);
    s.fire(3);  // weapon id 0x33 never leaves a tracer
    EXPECT_EQ(s.drones.shots.back().homing, 0u);
}

TEST(PlayerShot, PlaysTheEnergyAndClickSoundsAndCountsShotsThroughTheGate) {
    Shooter s;
    s.drones.shot_count_gate = 1;
    s.fire(2);  // kind 14, id 0x54, two pellets
    ASSERT_EQ(s.sounds.requests.size(), 3u);
    std::vector<std::uint32_t> ids;
    // An empty voice is written as 0, so it would show in the comparison instead of being dropped.
    for (const auto& v : s.sounds.voices) ids.push_back(v ? v->id : 0);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x10E, 0xEC, 0xEC}));
    EXPECT_EQ(s.drones.shots[0].voice, 1u);
    EXPECT_EQ(s.drones.shots[1].voice, 1u);
    // The counter goes up by pellets, not by trigger pulls: one shot of two pellets adds 2. With
    // the gate at 2 the next shot adds nothing.
    EXPECT_EQ(s.drones.shot_counter, 2u);
    s.drones.shot_count_gate = 2;
    s.fire(2);
    EXPECT_EQ(s.drones.shot_counter, 2u);
}

TEST(PlayerShot, AHeldCasingWaitsOnTheGunAndDrawsNothing) {
    Shooter s;
    // A value of 3 holds the next casing and leaves 2, and 2 no longer holds one, as the second
    // shot shows.
    s.drones.casing_hold = 3;
    s.fire(1);
    EXPECT_EQ(s.drones.casing_hold, 2u);
    EXPECT_EQ(s.drones.rng.draws, 3u);
    const Casing& k = s.drones.casings.items[0];
    EXPECT_EQ(k.held, 1);
    // A held casing with no attach id belongs to the player's gun, since guards are named by an
    // id.
    EXPECT_FALSE(k.attach.has_value());
    EXPECT_EQ(k.state, CASING_WAITING);
    s.fire(1);  // the hold was taken: this one is thrown
    EXPECT_EQ(s.drones.rng.draws, 3u + 3u + 7u);
    EXPECT_EQ(s.drones.casings.items[1].held, 0);
}

TEST(PlayerShot, QueuesTheBlastAtTheMuzzle) {
    Shooter s;
    s.fire(0, BlastRequest{0x55, {1.0f, 2.0f, 3.0f}});
    ASSERT_EQ(s.drones.shot_blasts.size(), 1u);
    EXPECT_EQ(s.drones.shot_blasts[0].word, 0x55u);
    // The request carries no position. The word and the three values pass through unchanged, and
    // the muzzle supplies the place.
    EXPECT_EQ(s.drones.shot_blasts[0].position, (Vec3{1.0f, 1.5f, 2.0f}));
    EXPECT_EQ(s.drones.shot_blasts[0].values, (std::array<float, 3>{1.0f, 2.0f, 3.0f}));
}

}  // namespace
}  // namespace gw::objects
