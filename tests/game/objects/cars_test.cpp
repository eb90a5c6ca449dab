/*
 * Checks three things on small hand-built inputs: how car slots are filled from a level's
 * placements, how a script missile marker moves from launch to impact, and when a use object
 * counts as in reach. The car tests compare filled slots and random draw counts with values worked
 * out from the same placements. The missile tests drive one marker through MissileRun, whose
 * recording host, channel table and result bytes carry state from step to step, so the number and
 * order of steps matter.
 */
#include "game/objects/cars.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/drones.hpp"
#include "game/objects/use_objects.hpp"
#include "support/game/objects/script_host_fake.hpp"

namespace gw::objects {
namespace {

// The middle angle grows with x, so placements at different x differ in rotation as well as
// position, and one transform comparison tells which placement a car came from. At x = 3 the angle
// is 0.6.
Placement placed(std::uint32_t kind_word, float x) {
    Placement p;
    p.kind_word = kind_word;
    p.position = {x, 1.0f, -2.0f};
    p.angles = {0.1f, 0.2f * x, 0.0f};
    return p;
}

// A secondary part, then the primary part with ten car placements between others.
Level car_level(std::size_t cars = 10) {
    Level level;
    LevelPart other;
    other.kind = 0;
    // This has the car kind but sits in a part of kind 0. Reading the wrong part would show up as
    // a car at x = 100.
    other.placements = {placed(0xDA, 100.0f)};
    LevelPart primary;
    primary.kind = 1;
    // A placement of another kind comes first, so car k sits at placement 2k + 1 and a mix-up of
    // car number and placement number would show.
    primary.placements.push_back(placed(0x35, 0.0f));
    for (std::size_t k = 0; k < cars; ++k) {
        primary.placements.push_back(placed(0x80DA, float(k)));  // only the kind byte counts
        primary.placements.push_back(placed(0xDB, 0.0f));
    }
    level.parts = {other, primary};
    return level;
}

// The level offers ten cars and the build stops at eight. The index stored in a car is its number
// among the cars, not its place in the placement list.
TEST(Cars, BuildEightCarsFromTheFirstEightPlacementsOfThePrimaryPart) {
    const Level level = car_level();
    Cars cars;
    Rng rng;
    cars.build(level, true, 2, 0x07000010, rng);
    EXPECT_EQ(cars.count, 8u);
    for (std::size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(cars.slots[k].has_value());
        const Car& c = *cars.slots[k];
        const Placement p = placed(0xDA, float(k));
        EXPECT_EQ(c.slot_word, 0u);
        EXPECT_EQ(c.transform, rotation_from_angles_b(p.angles, p.position));
        EXPECT_EQ(c.start_transform, c.transform);
        EXPECT_EQ(c.index, k);
        EXPECT_EQ(c.active, 1);
    }
    EXPECT_EQ(rng.draws, 0u);
}

TEST(Cars, BuildNothingOnTheCarlessLevelWithoutAModeOrWithoutAPrimaryPart) {
    Level no_primary = car_level();
    // car_level puts the primary part second. Changing its kind leaves the car placements in the
    // level but no part of kind 1 to take them from.
    no_primary.parts[1].kind = 2;
    struct Row {
        const char* name;
        const Level* level;
        bool load;
        std::uint32_t mode, level_id;
        std::uint64_t count;
    };
    const Level level = car_level(3);
    // Mode 0 stops the build only together with the load flag: the same mode without the flag
    // still gives three cars.
    const Row rows[] = {
        {"carless level", &level, false, 2, 0x0700004B, 0},
        {"load flag and mode 0", &level, true, 0, 1, 0},
        {"mode 0 without the load flag", &level, false, 0, 1, 3},
        {"no primary part", &no_primary, false, 2, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Cars cars;
        Rng rng;
        cars.build(*row.level, row.load, row.mode, row.level_id, rng);
        EXPECT_EQ(cars.count, row.count);
        EXPECT_EQ(cars.slots[0].has_value(), row.count != 0);
    }
}

TEST(CarLedger, ModeThreeDrawsOncePerCarAndTheOtherModesDrawNothing) {
    struct Row {
        std::uint32_t mode;
        std::uint64_t draws;
        int active;  // -1: drawn
    };
    for (const Row row : {Row{1, 0, 0}, Row{2, 0, 1}, Row{3, 8, -1}, Row{4, 0, 1}, Row{77, 0, 1}}) {
        SCOPED_TRACE(row.mode);
        Cars cars;
        Rng rng = Rng::for_level(9);
        // The copy is taken before the build, so it replays the draws that the build makes.
        Rng copy = rng;
        cars.build(car_level(), true, row.mode, 1, rng);
        EXPECT_EQ(rng.draws, row.draws);
        for (std::size_t k = 0; k < cars.count; ++k) {
            int want = row.active;
            if (want < 0) {
                copy.step();
                // The low four bits are masked off and 33424 is 16 · 2089, so 2089 of the 4096
                // possible values make a car active, just over half.
                want = (copy.b & 0xFFF0u) < 33424u ? 1 : 0;
            }
            EXPECT_EQ(cars.slots[k]->active, want) << k;
        }
    }
}

// A missile with slot 0 present, carrying instance 5 in slot 2.
ScriptMarker missile(std::uint16_t target, float delay = 0.0f) {
    ScriptMarker m;
    m.slots[0] = 1;
    m.slots[2] = 5;
    m.delay = delay;
    m.miss_model = 0x50;
    m.hit_model = 0x60;
    m.target_channel = target;
    m.miss_channel = 20;
    m.hit_channel = 21;
    return m;
}

// Keeps what a marker reads and writes between steps. The result byte of target channel n is
// results[n - 1], so target 3 reports in results[2]: 1 once launched, 2 after a hit.
struct MissileRun {
    test::RecordingScriptHost host;
    Channels channels;
    std::array<std::uint8_t, 8> results{};
    void step(ScriptMarker& m) { m.step(host, channels, results, 77); }
    void set(std::uint32_t n, std::uint8_t v) { channels.set(n, v, 0, ChannelLogs{}, nullptr); }
};

TEST(SpaceMissile, FliesArrivesHitsAndSetsTheHitChannelOnceTheImpactEnds) {
    MissileRun r;
    // Instance 1 arrives after two runs, the impact spawned in its place is instance 9, and that
    // one stops playing after its third run.
    r.host.arrive_after_runs[1] = 2;
    r.host.spawn_results = {9};
    r.host.play_runs[9] = 3;
    ScriptMarker m = missile(3);
    r.set(3, 1);

    r.step(m);  // a delay of 0 launches on the first tick
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(r.results[2], 1);
    EXPECT_TRUE(r.host.calls.empty());
    r.step(m);
    r.step(m);
    EXPECT_EQ(m.state, 2);
    // This step swaps the flight for the impact: release 1, spawn the hit model, run 9. The hit is
    // decided here because channel 3 is set.
    r.step(m);
    EXPECT_EQ(m.state, 3);
    EXPECT_EQ(m.outcome, 0);
    EXPECT_EQ(r.results[2], 2);
    EXPECT_EQ(m.slots[0], std::optional<std::uint64_t>{9});
    r.step(m);
    EXPECT_EQ(m.state, 3);
    // The impact's third run ends it, which empties slot 0 and sets the hit channel, while the
    // miss channel stays at 0.
    r.step(m);
    EXPECT_EQ(m.state, 4);
    EXPECT_FALSE(m.slots[0].has_value());
    EXPECT_EQ(r.channels.value(21), 1);
    EXPECT_EQ(r.channels.value(20), 0);
    const std::vector<std::string> calls{"run 5",     "run 1",     "arrived 1",  "run 5",    "run 1", "arrived 1",
                                         "run 5",     "release 1", "spawn 0x60", "run 9",    "run 5", "run 9",
                                         "playing 9", "run 5",     "run 9",      "playing 9"};
    EXPECT_EQ(r.host.calls, calls);
    const std::size_t before = r.host.calls.size();
    r.step(m);  // slot 0 is empty now: nothing runs
    EXPECT_EQ(r.host.calls.size(), before);
}

TEST(SpaceMissile, WaitsForItsStartChannelAndDelay) {
    MissileRun r;
    ScriptMarker m = missile(2, 0.02f);
    m.start_channel = 7;
    // With channel 7 still off, the step leaves the delay untouched. The countdown begins once the
    // channel is on.
    r.step(m);
    EXPECT_EQ(m.delay, 0.02f);
    r.set(7, 1);
    r.step(m);
    EXPECT_EQ(m.state, 0);
    // One step takes off a sixtieth of a second. About 0.0033 is left, so the launch comes one
    // step later.
    EXPECT_EQ(m.delay, 0.02f - 0.016666668f);
    r.step(m);
    EXPECT_EQ(m.state, 1);
    EXPECT_EQ(r.results[1], 1);
}

TEST(SpaceMissile, AMissWithATargetPastEightAndAHitWithoutAHitChannel) {
    {
        MissileRun r;
        r.host.arrive_after_runs[1] = 1;
        r.host.spawn_results = {4};
        // Target 9 has no result byte, so the eight bytes must stay 0. Its channel is off, which
        // makes this a miss.
        ScriptMarker m = missile(9);
        for (int k = 0; k < 4; ++k) r.step(m);
        EXPECT_EQ(m.state, 4);
        EXPECT_EQ(m.outcome, 1);
        EXPECT_EQ(r.results, (std::array<std::uint8_t, 8>{}));
        EXPECT_EQ(r.channels.value(20), 1);
        // The launch step makes no host calls. The next makes three, then come run 5 and release
        // 1, which puts the spawn at entry 5.
        EXPECT_EQ(r.host.calls.at(5), "spawn 0x50");
    }
    {
        MissileRun r;
        r.host.arrive_after_runs[1] = 1;
        r.host.spawn_results = {4};
        ScriptMarker m = missile(8);
        m.hit_channel = 0;
        // A value of 5 also counts as a hit, so the test on the target is for nonzero, not for 1.
        r.set(8, 5);
        for (int k = 0; k < 4; ++k) r.step(m);
        EXPECT_EQ(m.state, 4);
        EXPECT_EQ(r.results[7], 2);
        EXPECT_EQ(r.channels.value(20), 0);
        // Channel 8 still holds its 5. The count of zeros would drop if the end of the impact
        // wrote a nonzero value to another channel, such as channel 0.
        EXPECT_EQ(std::count(r.channels.values.begin(), r.channels.values.end(), 0), 255);
    }
}

TEST(UseObjectReach, TrueForAReadyObjectWithinTheRadius) {
    UseObjects u;
    u.use_objects.resize(2);
    // The distance from the origin is exactly 5 (a 3-4-5 triangle), so the radius rows can test
    // the boundary: 5 reaches, the next smaller float does not.
    u.use_objects[0].position = {3.0f, 4.0f, 0.0f};
    u.use_objects[1].position = {0.0f, 0.0f, 0.0f};
    u.use_objects[1].state = USE_TRIGGERED;
    struct Row {
        const char* name;
        std::optional<std::uint64_t> index;
        float radius;
        bool reach;
    };
    const Row rows[] = {
        {"no object", std::nullopt, 100.0f, false},
        {"past the list", 2, 100.0f, false},
        {"not ready", 1, 100.0f, false},
        {"exactly at the radius", 0, 5.0f, true},
        {"just beyond", 0, std::nextafter(5.0f, 0.0f), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(u.in_reach(row.index, {0.0f, 0.0f, 0.0f}, row.radius), row.reach);
    }
}

}  // namespace
}  // namespace gw::objects
