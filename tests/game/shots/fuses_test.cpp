/*
 * Steps a timed charge's fuse call by call against a small hand-built weapon table and checks the
 * digits shown, the beeps, the blast and the random draws. For a running charge each call takes
 * one tick off the shot's blast field, and the call that takes it below 0 appends the blast
 * effect. count_down repeats the step on its own copy of a shot and records events by call number,
 * while the other tests call the step directly to inspect the fields it leaves.
 */
#include "game/shots/fuses.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/weapon.hpp"

namespace gw::ai {
namespace {

// Row 0: a timed charge (class 59) with radius 3 and strength 50; row 1 a gun.
WeaponTable charge_table() {
    WeaponTable t;
    t.weapons.resize(2);
    // Records are written as raw bytes, so a float is copied in at its byte offset. Byte 2 holds
    // the class that makes a row a charge.
    const auto put = [](WeaponRecord& r, std::size_t at, float v) { std::memcpy(r.data() + at, &v, 4); };
    t.weapons[0][2] = 59;
    put(t.weapons[0], 8, 3.0f);
    put(t.weapons[0], 12, 50.0f);
    t.weapons[1][2] = 12;
    return t;
}

// The blast argument is the number of ticks left before the first step. The weapon index keeps its
// default, which picks row 0.
objects::Shot charge(float blast) {
    objects::Shot s;
    s.pos = {1, 2, 3};
    s.blast = blast;
    s.slow_flag = 1;
    return s;
}

struct Countdown {
    std::vector<int> beep_calls;  // 1-based call numbers
    // One entry per call, so units[0] belongs to call 1.
    std::vector<std::uint8_t> units;
    // Stays 0 until a blast appears, which is also what keeps count_down looping.
    int off_call = 0;
    std::vector<ImpactEffect> blasts;
};

Countdown count_down(objects::Shot s, int calls) {
    const WeaponTable t = charge_table();
    Rng rng;
    Countdown run;
    for (int k = 1; k <= calls && run.off_call == 0; ++k) {
        // Fresh for each call, so a non-empty list means that this very call beeped.
        std::vector<Vec3> beeps;
        shot_fuse_step(&t, s, run.blasts, beeps, rng);
        if (!beeps.empty()) run.beep_calls.push_back(k);
        if (!run.blasts.empty()) run.off_call = k;
        run.units.push_back(s.fuse_units);
    }
    EXPECT_EQ(rng.draws, 0u);
    return run;
}

TEST(ShotFuse, SixtyOneTicksShowOneSecondBeepFiveTimesAndGoOff) {
    const WeaponTable t = charge_table();
    objects::Shot s = charge(61.0f);
    std::vector<ImpactEffect> blasts;
    std::vector<Vec3> beeps;
    Rng rng;
    shot_fuse_step(&t, s, blasts, beeps, rng);
    EXPECT_EQ(s.blast, 60.0f);
    EXPECT_EQ(s.fuse_shown, 1);
    EXPECT_EQ(s.fuse_tens, 0);
    EXPECT_EQ(s.fuse_units, 1);
    EXPECT_EQ(s.fuse_quarter, 4);
    EXPECT_EQ(beeps, (std::vector<Vec3>{{1, 2, 3}}));

    const Countdown run = count_down(charge(61.0f), 100);
    // Quarter steps 4, 3, 2, 1, 0 at 60, 59, 44, 29 and 14 ticks left.
    EXPECT_EQ(run.beep_calls, (std::vector<int>{1, 2, 17, 32, 47}));
    EXPECT_EQ(run.units[0], 1);
    EXPECT_EQ(run.units[1], 0);
    // 61 calls bring the count to exactly 0, which does not go off yet; call 62 takes it to -1.
    EXPECT_EQ(run.off_call, 62);
    ASSERT_EQ(run.blasts.size(), 1u);
    EXPECT_EQ(run.blasts[0], (ImpactEffect{-1, {1, 2, 3}, 3.0f, 50.0f, 0x6000052, 3.0f, 0, 0}));
}

TEST(ShotFuse, BeepsOnceASecondThenTwiceThenFourTimes) {
    // From 700 ticks: every fourth quarter step above 10 seconds, every second
    // one from 10, every one from 5: 12 + 10 + 10 beeps.
    const Countdown run = count_down(charge(700.0f), 1000);
    // The first call leaves 699 ticks, quarter step 46, which is silent. Step 44 beeps once, the
    // even steps 40 to 20 eleven times and steps 19 to 0 twenty times.
    EXPECT_EQ(run.beep_calls.size(), 32u);
    EXPECT_EQ(run.off_call, 701);
    const Countdown long_run = count_down(charge(6000.0f), 6000);
    // The first call leaves 5999 ticks, and 5999 / 60 gives 99 whole seconds.
    EXPECT_EQ(long_run.units[0], 9);  // 99 seconds: tens 9, units 9
}

TEST(ShotFuse, RunsOnlyForALiveChargeAndKeepsCountingWhenStopped) {
    const WeaponTable t = charge_table();
    std::vector<ImpactEffect> blasts;
    std::vector<Vec3> beeps;
    Rng rng;
    struct Row {
        const char* name;
        objects::Shot shot;
        const WeaponTable* table;
    };
    objects::Shot not_slow = charge(30), gun = charge(30), past = charge(30);
    not_slow.slow_flag = 2;
    gun.weapon = 1;
    past.weapon = 2;
    for (const Row& row : {Row{"slow flag not 1", not_slow, &t}, Row{"not a charge", gun, &t},
                           Row{"past the table", past, &t}, Row{"no table", charge(30), nullptr}}) {
        SCOPED_TRACE(row.name);
        objects::Shot s = row.shot;
        shot_fuse_step(row.table, s, blasts, beeps, rng);
        // Compares the whole shot, so even its tick count must still be 30.
        EXPECT_EQ(s, row.shot);
    }
    EXPECT_TRUE(blasts.empty());
    EXPECT_TRUE(beeps.empty());

    // A stopped charge counts down without showing or beeping, and goes off.
    objects::Shot stopped = charge(2.0f);
    stopped.flight = 2;
    shot_fuse_step(&t, stopped, blasts, beeps, rng);
    shot_fuse_step(&t, stopped, blasts, beeps, rng);
    EXPECT_EQ(stopped.fuse_shown, 0);
    EXPECT_TRUE(beeps.empty());
    EXPECT_TRUE(blasts.empty());
    shot_fuse_step(&t, stopped, blasts, beeps, rng);
    EXPECT_EQ(blasts.size(), 1u);
    EXPECT_EQ(rng.draws, 0u);
}

TEST(ShotFuse, HeldFuseIsRewoundWithOneDrawAndNeverBeepsOrGoesOff) {
    const WeaponTable t = charge_table();
    objects::Shot s = charge(1.0f);  // 0 after the first decrement: not yet gone off
    s.fuse_hold = 1;
    std::vector<ImpactEffect> blasts;
    std::vector<Vec3> beeps;
    Rng rng = Rng::for_level(46);
    for (int k = 0; k < 2000; ++k) {
        // A copy of the generator predicts the rewind; equal states afterwards show that the step
        // drew exactly once.
        Rng expected = rng;
        const auto rewind = static_cast<float>(expected.below_int(5400) + 60);
        shot_fuse_step(&t, s, blasts, beeps, rng);
        ASSERT_EQ(rng, expected);
        ASSERT_EQ(s.blast, rewind);
        s.blast = k % 3 == 0 ? 1.0f : s.blast;  // also from the edge of going off
    }
    EXPECT_TRUE(blasts.empty());
    EXPECT_TRUE(beeps.empty());
    EXPECT_EQ(s.fuse_quarter, 0);
}

TEST(ShotFuse, NotANumberShowsZero) {
    const WeaponTable t = charge_table();
    objects::Shot s = charge(std::nanf(""));
    // A beep needs the quarter step to change, so it starts at a value other than the expected 0.
    s.fuse_quarter = 7;
    std::vector<ImpactEffect> blasts;
    std::vector<Vec3> beeps;
    Rng rng;
    shot_fuse_step(&t, s, blasts, beeps, rng);
    EXPECT_TRUE(blasts.empty());
    EXPECT_EQ(s.fuse_shown, 1);
    EXPECT_EQ(s.fuse_tens, 0);
    EXPECT_EQ(s.fuse_units, 0);
    EXPECT_EQ(s.fuse_quarter, 0);
    EXPECT_EQ(beeps.size(), 1u);  // quarter 0 is a multiple of 4
}

}  // namespace
}  // namespace gw::ai
