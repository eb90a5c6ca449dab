/*
 * Drives a single guard through the firing step and checks the shots, timers, per-guard lists and
 * random draws it leaves behind. FireRow encodes a weapon as raw record bytes, table_with places
 * those records in a table, and FireFixture points the step at that table and at neutral tuning. A
 * test adjusts the guard or the row first and then calls step, which fires at the current frame
 * and advances it afterwards. Frames start at 1000, so expected ticks are counted from there. The
 * door test calls its own function directly and uses only the fixture's guard and frame.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "formats/exe/exe_tables.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/guard_fire.hpp"
#include "game/tick/tick.hpp"
#include "support/game/ai/guard_kit.hpp"

namespace gw::ai {
namespace {

// A weapon row written at the offsets the firing step reads.
struct FireRow {
    float damage = 0.0f;                  // 0x0C
    std::uint8_t pellets = 1;             // 0x18
    float range = 50.0f;                  // 0x1C
    float speed = 2.0f;                   // 0x20
    float spread = 0.0f;                  // 0x24
    std::uint16_t burst = 1;              // 0x2C
    std::int16_t pause = 0;               // 0x40
    std::uint16_t sound = 0;              // 0x60
    std::uint32_t word_68 = 0;            // 0x68
    std::array<std::uint8_t, 3> flash{};  // 0x54..0x56

    // Builds the record from zero, so each byte not written here stays 0. Values go in least
    // significant byte first whatever the host's byte order, and floats keep their exact bit
    // pattern.
    WeaponRecord bytes() const {
        WeaponRecord r{};
        const auto put32 = [&](std::size_t at, std::uint32_t v) {
            for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        const auto put16 = [&](std::size_t at, std::uint16_t v) {
            r[at] = static_cast<std::uint8_t>(v);
            r[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        put32(0x0C, std::bit_cast<std::uint32_t>(damage));
        r[0x18] = pellets;
        put32(0x1C, std::bit_cast<std::uint32_t>(range));
        put32(0x20, std::bit_cast<std::uint32_t>(speed));
        put32(0x24, std::bit_cast<std::uint32_t>(spread));
        put16(0x2C, burst);
        // The cast keeps the two's complement bits, so a negative pause survives the trip through
        // the unsigned writer.
        put16(0x40, static_cast<std::uint16_t>(pause));
        put16(0x60, sound);
        put32(0x68, word_68);
        r[0x54] = flash[0];
        r[0x55] = flash[1];
        r[0x56] = flash[2];
        return r;
    }
};

// The default of 110 rows covers the weapon numbers used here up to 100 and leaves 500 outside the
// table. Keys must be below count, since the rows are written without a bounds check.
WeaponTable table_with(std::map<std::uint16_t, FireRow> rows, std::size_t count = 110) {
    WeaponTable t;
    t.weapons.resize(count);
    for (const auto& [n, row] : rows) t.weapons[n] = row.bytes();
    return t;
}

// Every accuracy factor 1 unless a test changes it.
TuningTable plain_tuning() {
    TuningTable t;
    t.DroneFiring_Accuracy_Easy = t.DroneFiring_Accuracy_Normal = t.DroneFiring_Accuracy_Hard = 1.0f;
    t.DroneFiring_TargetFirstMoved_Accuracy = t.DroneFiring_TargetMoving_Accuracy = 1.0f;
    t.DroneFiring_TargetFirstStopped_Accuracy = t.DroneFiring_TooClose_Accuracy = 1.0f;
    t.DroneFiring_TooClose_Distance = 1.0f;
    t.DroneFiring_NewSighting_TimeToHit = 0.5f;  // 30 ticks
    return t;
}

// The refs hold pointers to this object's own weapons and tuning, so a fixture must not be copied
// or moved. It also means a test may edit either of them after construction and the next step sees
// the change.
struct FireFixture {
    Drones d;
    TickRefs refs;
    PlayerView view;
    WeaponTable weapons;
    TuningTable tuning = plain_tuning();

    explicit FireFixture(std::map<std::uint16_t, FireRow> rows = {{5, FireRow{}}}) : weapons(table_with(rows)) {
        refs.weapons = &weapons;
        refs.tuning = &tuning;
        // Well above zero, so a test can set ticks that lie in the past, such as 940 for one
        // second ago at 60 ticks a second.
        d.frame = 1000;
        // A guard that passes the gate as it stands: awake, aiming, shot due, target in sight for
        // longer than the 30 ticks a new sighting takes. Each test then changes just what it is
        // about.
        objects::Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.body_kind = 4;
        g.held_weapon = 5;
        g.aim_ready = 1;
        g.seen_ticks = 100;
        g.clip = 30;
        g.dist_to_player = 10.0f;
        g.pos = {0.0f, 0.0f, 0.0f};
        // Level with the muzzle at height 0.4 and straight ahead, so an unscattered shot flies
        // along +z.
        g.aim_point = {0.0f, 0.4f, 10.0f};
        g.spread_factor = 1.0f;
        d.guards.push_back(g);
    }
    objects::Drone& g() { return d.guards[0]; }
    // The frame advances after the firing step, so the first call fires at tick 1000 and the
    // hundredth at 1099.
    void step() {
        guard_fire_step(d, refs, view, 0);
        ++d.frame;
    }
};

// Needs a vector of non-zero length; a zero one would divide by zero and give NaN components.
Vec3 normalised(Vec3 v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / n, v.y / n, v.z / n};
}

TEST(GuardFire, AThreeRoundBurstEndsAfterThreeShotsWhileTheClipFallsByThree) {
    FireRow row;
    row.burst = 3;
    row.pause = 4;
    FireFixture f({{5, row}});
    int shots = 0;
    // Stops as soon as the burst is reported done. The limit of 40 steps only keeps a burst that
    // never ends from hanging the test; three shots four ticks apart need far fewer.
    for (int k = 0; k < 40 && f.g().burst_done == 0; ++k) {
        const std::size_t before = f.d.shots.size();
        f.step();
        // Counts steps that added projectiles, not the projectiles themselves, so the number of
        // pellets would not change it.
        shots += f.d.shots.size() > before ? 1 : 0;
    }
    EXPECT_EQ(shots, 3);
    EXPECT_EQ(f.g().burst_done, 1);
    EXPECT_EQ(f.g().clip, 27);
    EXPECT_EQ(f.g().burst_rounds, 0);
    // Between the shots the weapon's pause holds.
    ASSERT_EQ(f.g().shot_ticks.size(), 3u);
    EXPECT_EQ(f.g().shot_ticks[1] - f.g().shot_ticks[0], 4u);
}

TEST(GuardFire, SpreadIsReadAtOffset0x24NotAtTheDamageWord) {
    FireRow row;
    row.damage = 40.0f;  // would scatter the pellets widely if taken for the spread
    row.spread = 0.0f;
    row.pellets = 3;
    FireFixture f({{5, row}});
    f.step();
    ASSERT_EQ(f.d.shots.size(), 3u);
    const Vec3 muzzle{0.0f, 0.4f, 0.5f};  // no skeleton: half a unit ahead, 0.4 up
    const Vec3 want =
        normalised({f.g().aim_point.x - muzzle.x, f.g().aim_point.y - muzzle.y, f.g().aim_point.z - muzzle.z});
    // With no spread all three pellets must share one direction: from (0, 0.4, 0.5) to (0, 0.4,
    // 10) is (0, 0, 9.5), or (0, 0, 1) once normalised.
    for (const objects::Shot& s : f.d.shots) {
        EXPECT_NEAR(s.dir.x, want.x, 1e-6f);
        EXPECT_NEAR(s.dir.y, want.y, 1e-6f);
        EXPECT_NEAR(s.dir.z, want.z, 1e-6f);
        EXPECT_EQ(s.damage, 0.0f);  // the shot passes read the weapon's own
        EXPECT_EQ(s.owner, 0);
    }
}

TEST(GuardFire, TheHitByteRecordsTheHitAfterTheSightingRule) {
    FireFixture f;
    f.g().seen_ticks = 5;  // below the 30 ticks a new sighting needs
    f.step();              // accuracy 100: the roll wins
    ASSERT_EQ(f.g().shot_results.size(), 1u);
    // The roll succeeds, yet the record says 0: the byte is written after the sighting rule has
    // turned the hit into a miss.
    EXPECT_EQ(f.g().shot_results[0], 0);
    // The miss swings the aim away from the target.
    ASSERT_EQ(f.d.shots.size(), 1u);
    const Vec3 straight = normalised({0.0f, 0.0f, 9.5f});
    // The row's spread is 0, so a sideways part in the direction can only come from the miss.
    EXPECT_GT(std::fabs(f.d.shots[0].dir.x - straight.x) + std::fabs(f.d.shots[0].dir.y - straight.y), 1e-3f);

    // Close targets are hit whatever the sighting time; a miss there has no offset.
    FireFixture close;
    close.g().seen_ticks = 5;
    // Inside the tuning's TooClose_Distance of 1, which lifts the sighting rule although
    // seen_ticks is still 5.
    close.g().dist_to_player = 0.5f;
    close.step();
    EXPECT_EQ(close.g().shot_results.back(), 1);
}

TEST(GuardFire, TheFiringListsKeepTheirNewest32Entries) {
    FireRow row;
    // With a pause of 0 the guard fires at each step. The burst of 200 and the clip of 1000
    // outlast the 100 steps, so neither interrupts the series.
    row.burst = 200;
    FireFixture f({{5, row}});
    f.g().burst_rounds = 200;
    f.g().clip = 1000;
    for (int k = 0; k < 100; ++k) f.step();
    ASSERT_EQ(f.g().shot_ticks.size(), 32u);
    // Shots fall on ticks 1000 to 1099, and the newest 32 of them begin at 1099 - 31 = 1068.
    EXPECT_EQ(f.g().shot_ticks.front(), 1068u);
    EXPECT_EQ(f.g().shot_ticks.back(), 1099u);
    EXPECT_EQ(f.g().shot_results.size(), 32u);
    EXPECT_EQ(f.g().flash_records.size(), 32u);
    EXPECT_EQ(f.g().tracers.size(), 32u);
    EXPECT_EQ(f.g().tracers.back().tick, 1099u);
    // The level's own shot list is not trimmed: 100 steps with one pellet each leave 100 entries.
    EXPECT_EQ(f.d.shots.size(), 100u);
}

TEST(GuardFire, DrawsPerShotInTheirFixedOrder) {
    struct Row {
        const char* name;
        std::uint16_t weapon;
        std::uint8_t pellets;
        std::uint16_t burst_length;
        std::int32_t burst_rounds;  // 0: the shot starts a burst
        // Worked for eight pellets: 5 + 8 * 3 = 29. A new burst with one pellet takes 5 + 3 + 1 =
        // 9, and weapon 6 reaches 10 only while its row has a one-round burst.
        std::uint64_t draws;
    };
    // roll 1, light 1, flash 3, then 3 per pellet; a new burst draws 1, and 1
    // more for weapons 6 and 10 with a one-round row and for 14 to 16.
    const Row rows[] = {
        {"no pellets", 5, 0, 1, 2, 5},
        {"one pellet", 5, 1, 1, 2, 8},
        {"eight pellets", 5, 8, 1, 2, 29},
        {"new burst", 5, 1, 3, 0, 9},
        {"new burst, weapon 6", 6, 1, 1, 0, 10},
        {"new burst, weapon 6 with a burst row", 6, 1, 4, 0, 9},
        {"new burst, weapon 15", 15, 1, 1, 0, 10},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FireRow row;
        row.pellets = r.pellets;
        row.burst = r.burst_length;
        FireFixture f({{r.weapon, row}});
        f.g().held_weapon = r.weapon;
        f.g().burst_rounds = r.burst_rounds;
        // The difference is compared, so the generator's count before the step does not matter.
        const std::uint64_t before = f.d.rng.draws;
        f.step();
        // Makes sure the guard fired at all, since a held shot would make the draw count
        // meaningless.
        ASSERT_EQ(f.g().shot_ticks.size(), 1u);
        EXPECT_EQ(f.d.rng.draws - before, r.draws);
        EXPECT_EQ(f.d.shots.size(), r.pellets);
    }
}

TEST(GuardFire, TheGateHoldsOrPassesTheShot) {
    struct Row {
        const char* name;
        std::function<void(FireFixture&)> set;
        bool fires;
        // Tells a shot that is merely held, 0, from a burst that is given up, 1. Of these rows
        // only the guard that has not seen its target for 16 ticks gives up; 15 ticks still fire.
        std::uint8_t burst_done;
    };
    const Row rows[] = {
        {"ready", [](FireFixture&) {}, true, 0},
        {"no request", [](FireFixture& f) { f.g().aim_ready = 0; }, false, 0},
        {"unseen too long", [](FireFixture& f) { f.g().unseen_ticks = 16; }, false, 1},
        {"unseen briefly", [](FireFixture& f) { f.g().unseen_ticks = 15; }, true, 0},
        {"shot not due", [](FireFixture& f) { f.g().next_shot_tick = 1001; }, false, 0},
        {"other body", [](FireFixture& f) { f.g().body_kind = 3; }, false, 0},
        {"body 2 facing 19 degrees off",
         [](FireFixture& f) {
             f.g().body_kind = 2;
             // In radians: 0.33 is about 18.9 degrees and 0.44 about 25.2, so the limit for body 2
             // lies between them. The type 13 row passes at the wider angle.
             f.g().angle_to_player = 0.33f;
         },
         true, 0},
        {"body 2 facing 25 degrees off",
         [](FireFixture& f) {
             f.g().body_kind = 2;
             f.g().angle_to_player = 0.44f;
         },
         false, 0},
        {"body 2 facing 25 degrees off, type 13",
         [](FireFixture& f) {
             f.g().body_kind = 2;
             f.g().drone_type = 13;
             f.g().angle_to_player = 0.44f;
         },
         true, 0},
        {"body 2 facing away at point blank",
         [](FireFixture& f) {
             f.g().body_kind = 2;
             // About 172 degrees, almost directly away; the distance of 1.5 is what lets this shot
             // through.
             f.g().angle_to_player = 3.0f;
             f.g().dist_to_player = 1.5f;
         },
         true, 0},
        {"body 2 with a pushed blend",
         [](FireFixture& f) {
             f.g().body_kind = 2;
             f.g().blend_pushed = 1;
         },
         false, 0},
        {"firing animation not ready",
         [](FireFixture& f) {
             f.g().fire_anim = 1;
             f.g().fire_anim_ready = 0;
         },
         false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FireFixture f;
        // Two rounds left, so the one shot a passing row fires cannot finish the burst and set
        // burst_done by itself.
        f.g().burst_rounds = 2;
        r.set(f);
        f.step();
        EXPECT_EQ(!f.g().shot_ticks.empty(), r.fires);
        EXPECT_EQ(f.g().burst_done, r.burst_done);
    }
}

TEST(GuardFire, SlowWeaponsWaitASecondBetweenShotsAndAWeaponOutsideTheTableMakesNoProjectiles) {
    FireRow row;
    row.pause = 5;
    FireFixture slow({{6, row}, {5, row}});
    // Weapon 6 has the same pause of 5 as weapon 5, but its next shot is due 60 ticks later, at
    // 1060 instead of 1005.
    slow.g().held_weapon = 6;
    slow.g().burst_rounds = 3;
    slow.step();
    EXPECT_EQ(slow.g().next_shot_tick, 1060u);
    FireFixture quick({{5, row}});
    quick.g().burst_rounds = 3;
    quick.step();
    EXPECT_EQ(quick.g().next_shot_tick, 1005u);

    FireFixture outside;
    // Past the 110 rows of the table. The guard still goes through a shot and records its result,
    // flash and tracer, but there is no row to take pellets or a pause from.
    outside.g().held_weapon = 500;
    outside.g().burst_rounds = 3;
    const std::uint64_t before = outside.d.rng.draws;
    outside.step();
    EXPECT_TRUE(outside.d.shots.empty());
    EXPECT_EQ(outside.g().shot_results.size(), 1u);
    EXPECT_EQ(outside.g().flash_records.size(), 1u);
    EXPECT_EQ(outside.g().tracers.size(), 1u);
    EXPECT_EQ(outside.g().next_shot_tick, 1000u);  // interval 0
    // The same five draws as a row without pellets: one for the roll, one for the light and three
    // for the flash.
    EXPECT_EQ(outside.d.rng.draws - before, 5u);
}

TEST(GuardFire, TheShotsSpreadIsTheWeaponsTimesTheGuardsFactorExceptForWeapons99To102AndNoneUnderBit22) {
    struct Row {
        const char* name;
        std::uint16_t weapon;
        float factor;
        std::uint32_t word_68;
        // The row's spread of 50 times the factor, so factor 2 gives 100. Weapon 100 keeps 50 even
        // with factor 0.
        float value;  // the spread the shot carries
        // Kept apart from value because the bit 22 row carries 50 and still flies straight.
        bool straight;
    };
    const Row rows[] = {
        {"factor 0 removes the spread", 5, 0.0f, 0, 0.0f, true},
        {"factor 2 doubles it", 5, 2.0f, 0, 100.0f, false},
        {"weapons 99 to 102 ignore the factor", 100, 0.0f, 0, 50.0f, false},
        {"bit 22 removes it but the shot keeps its value", 5, 1.0f, 0x400000, 50.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FireRow row;
        row.spread = 50.0f;
        row.word_68 = r.word_68;
        FireFixture f({{r.weapon, row}});
        f.g().held_weapon = r.weapon;
        f.g().spread_factor = r.factor;
        f.step();
        ASSERT_EQ(f.d.shots.size(), 1u);
        const objects::Shot& s = f.d.shots[0];
        const Vec3 muzzle{0.0f, 0.4f, 0.5f};
        const Vec3 want =
            normalised({f.g().aim_point.x - muzzle.x, f.g().aim_point.y - muzzle.y, f.g().aim_point.z - muzzle.z});
        const float off = std::fabs(s.dir.x - want.x) + std::fabs(s.dir.y - want.y) + std::fabs(s.dir.z - want.z);
        // Compares both ways: a straight row must match the aim, and a scattered row must really
        // leave it.
        EXPECT_EQ(off < 1e-5f, r.straight);
        EXPECT_EQ(s.value, r.value);
        EXPECT_EQ(s.owner, 0);
        EXPECT_EQ(s.travelled, 0.0f);
    }
}

TEST(GuardFire, BulletsOfAClass59WeaponStartTheirTracerAtTheMuzzle) {
    FireRow row;
    row.pellets = 2;
    row.spread = 50.0f;
    FireFixture f({{5, row}});
    // FireRow does not write these two bytes, so they are set in the finished table. This must
    // come before the step, which reads the table through the refs.
    f.weapons.weapons[5][0] = 60;  // id 60 of class 59
    f.weapons.weapons[5][2] = 59;
    f.d.rng = Rng::for_level(7);  // a zero generator would scatter both bullets alike
    f.step();
    ASSERT_EQ(f.d.shots.size(), 2u);
    const Vec3 muzzle = f.d.shots[0].pos;  // no skeleton: half a unit ahead, 0.4 up
    EXPECT_NEAR(muzzle.y, 0.4f, 1e-6f);
    EXPECT_NEAR(muzzle.z, 0.5f, 1e-6f);
    for (const objects::Shot& s : f.d.shots) {
        EXPECT_EQ(s.homing, 1u);
        EXPECT_EQ(s.homing_delay, 100);
        EXPECT_EQ(s.homing_dir, muzzle);  // not the scattered direction
        EXPECT_EQ(s.blast, 600.0f);
        EXPECT_EQ(s.pos, muzzle);
    }
    EXPECT_NE(f.d.shots[0].dir, f.d.shots[1].dir);
    // One tracer for the whole shot, although it released two bullets.
    ASSERT_EQ(f.g().tracers.size(), 1u);
    EXPECT_EQ(f.g().tracers[0].start, muzzle);
}

TEST(GuardFire, TheDoorIsDroppedBeyondTwoUnitsOrUsedWithinThem) {
    struct Row {
        const char* name;
        float distance;
        std::uint8_t skip;
        // Compared with frame 1000: a door used at 940 is still too recent to use again after 60
        // ticks, while 0 lies 1000 ticks back.
        std::uint32_t used_tick;
        bool keeps_door;
        std::uint8_t use;
    };
    const Row rows[] = {
        {"far", 2.5f, 0, 0, false, 0},
        {"near", 1.5f, 0, 0, true, 1},
        {"near, open door", 1.5f, 1, 0, true, 0},
        {"near, used a second ago", 1.5f, 0, 940, true, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FireFixture f;
        objects::Door door;
        // The guard stands at the origin, so this z is also the distance between them.
        door.pos = {0.0f, 0.0f, r.distance};
        f.d.doors.doors.push_back(door);
        f.g().door = 0;
        f.g().door_latch = {1, 3};
        f.g().skip_door_use = r.skip;
        f.g().door_used_tick = r.used_tick;
        guard_door_approach(f.d, 0);
        EXPECT_EQ(f.g().door.has_value(), r.keeps_door);
        // The latch starts with its flag set; dropping the door has to clear the flag along with
        // the index.
        EXPECT_EQ(f.g().door_latch.flag, r.keeps_door ? 1 : 0);
        EXPECT_EQ(f.g().use_door, r.use);
    }
}

}  // namespace
}  // namespace gw::ai
