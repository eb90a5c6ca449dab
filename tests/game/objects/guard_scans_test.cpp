/*
 * Checks the guard code on small hand-built inputs and on seeded random ones: the search for a
 * guard's nearest ally, the part spheres of characters, the bullets of a guard shot and the keypad
 * codes. Table rows mostly sit just inside and just outside a limit. The larger tests compare
 * against a second computation with exact equality, so even the order of the float operations
 * counts. Where random numbers are drawn, a copy of the generator is stepped beside the tested
 * one. A single draw too many or too few then fails the test, because it would shift everything
 * drawn afterwards.
 */
#include "game/objects/guard_scans.hpp"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "support/game/objects/mechanism_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/shots/frozen_guard_shots.hpp"

namespace gw::objects {
namespace {

// A guard that passes qualifies_as_ally as it stands, with weapon 10 well inside the accepted
// range 2 to 70. The cases start from it and spoil one thing at a time, so a refusal points at
// that one field. The dead byte is not set here and relies on its default being zero.
Drone ally(Vec3 position, std::uint32_t weapon = 10) {
    Drone d;
    d.in_play = 1;
    d.pos = position;
    d.health = 5.0f;
    d.held_weapon = weapon;
    d.team = 1;
    d.started = 1;
    d.awake = 1;
    return d;
}

// Scans the full list from index 0, so entry i of the result belongs to guard i and can be
// compared by index.
std::vector<AllyScan> scan_all(const std::vector<Drone>& guards, const world::World& world) {
    std::vector<AllyScan> out;
    scan_nearest_allies(guards, 0, guards.size(), world, out);
    return out;
}

TEST(AllyScan, QualifiesByTeamStartDeathShownHealthAndWeapon) {
    struct Row {
        const char* name;
        Drone guard;
        bool ally;
    };
    // The dead byte stays clear here, so this guard can be refused for its health alone; the row
    // named dead further down does the reverse and keeps the health at 5.
    Drone dead = ally({});
    dead.health = 0.0f;
    // The weapons that count form two closed ranges, 2 to 70 and 106 to 113. The rows test both
    // ends of each range and the first value outside each end, for example 70 against 71 and 105
    // against 106.
    std::vector<Row> rows{
        {"weapon 2", ally({}, 2), true},      {"weapon 70", ally({}, 70), true},    {"weapon 106", ally({}, 106), true},
        {"weapon 113", ally({}, 113), true},  {"weapon 1", ally({}, 1), false},     {"weapon 71", ally({}, 71), false},
        {"weapon 105", ally({}, 105), false}, {"weapon 114", ally({}, 114), false}, {"no hit points", dead, false}};
    // Each of the four bytes the scan tests, one off its ally value.
    const auto with = [](auto set) {
        // Each call starts from a fresh ally, so changes do not pile up from one row to the next.
        Drone d = ally({});
        set(d);
        return d;
    };
    rows.push_back({"team 2", with([](Drone& d) { d.team = 2; }), false});
    rows.push_back({"not started", with([](Drone& d) { d.started = 0; }), false});
    rows.push_back({"dead", with([](Drone& d) { d.dead = 1; }), false});
    rows.push_back({"not shown", with([](Drone& d) { d.awake = 0; }), false});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(qualifies_as_ally(row.guard), row.ally);
    }
}

// Guard 0 is the one looking in each row, and its expected answer is a distance with an index into
// the whole list. The limit is inclusive, ties go to the lower index, and an ally out of sight or
// unfit is passed over for a farther one.
TEST(AllyScan, PicksTheNearestVisibleAllyWithin20Metres) {
    const auto world = test::walled_world(5.0f);
    struct Row {
        const char* name;
        std::vector<Drone> guards;
        AllyScan first;
    };
    // In the first row the second candidate is near on each axis but not in a straight line: 15
    // and 15 give the square root of 450, about 21.2 m, which is over the limit. In the wall row
    // the ally at 19.9 m along x is hidden, so the one at 19.95 m along z wins although it is
    // farther.
    const Row rows[] = {
        {"nobody near", {ally({0, 0, 0}), ally({0, 0, 20.01f}), ally({-15, 0, -15})}, {NO_ALLY_DISTANCE, -1}},
        {"exactly 20 m", {ally({0, 0, 0}), ally({0, 0, -20})}, {20.0f, 1}},
        {"equal distances: the earlier", {ally({0, 0, 0}), ally({3, 0, 0}), ally({-3, 0, 0})}, {3.0f, 1}},
        {"behind the wall", {ally({0, 0, 0}), ally({19.9f, 0, 0}), ally({0, 0, -19.95f})}, {19.95f, 2}},
        {"unarmed nearer one", {ally({0, 0, 0}), ally({1, 0, 0}, 71), ally({0, 0, 2}, 106)}, {2.0f, 2}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<AllyScan> got = scan_all(row.guards, *world);
        ASSERT_EQ(got.size(), row.guards.size());
        // Only the first guard's answer is spelled out; the size check before it makes sure that
        // indexing is valid and that the others got an entry too.
        EXPECT_EQ(got[0], row.first);
    }
    // A run in the middle of the list still looks at the whole list.
    const std::vector<Drone> guards{ally({0, 0, 0}), ally({0, 0, 4}), ally({0, 0, 5})};
    std::vector<AllyScan> out;
    // The two numbers are a first index and a count, so this asks for guard 2 alone and appends
    // one entry. Guard 2 stands at z 5 and guard 1 at z 4, which gives distance 1. The ally index
    // 1 counts from the start of the list, not from the start of the run.
    scan_nearest_allies(guards, 2, 1, *world, out);
    EXPECT_EQ(out, (std::vector<AllyScan>{{1.0f, 1}}));
}

// Sixty guards are scattered over a 28 m square, wide enough for many pairs to be beyond 20 m.
// Each answer is then worked out again by trying every pair.
TEST(AllyScan, AgreesWithANaiveLoop) {
    const auto world = test::walled_world(0.0f);
    std::mt19937 gen(114);
    std::uniform_real_distribution<float> coord(-14.0f, 14.0f);
    std::uniform_int_distribution<std::uint32_t> weapon(0, 120);
    std::vector<Drone> guards;
    for (int k = 0; k < 60; ++k) {
        Drone d = ally({coord(gen), 0.0f, coord(gen)}, weapon(gen));
        // Nine of the sixty guards are marked dead. They cannot be chosen as allies, but they
        // still get a scan result of their own, since the loop below does not filter the guard
        // that looks.
        if (k % 7 == 0) d.dead = 1;
        guards.push_back(d);
    }
    const std::vector<AllyScan> got = scan_all(guards, *world);
    int found = 0;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        // A fresh AllyScan has to mean that nobody was found, with index -1 and a distance larger
        // than any candidate's, or the first comparison below would not accept an ally.
        AllyScan best;
        const Vec3 pi = guards[i].pos;
        for (std::size_t j = 0; j < guards.size(); ++j) {
            if (j == i || !qualifies_as_ally(guards[j])) continue;
            const Vec3 pj = guards[j].pos;
            const float dx = pj.x - pi.x, dy = pj.y - pi.y, dz = pj.z - pi.z;
            // The sum is grouped as x and y first, then z. The results are compared exactly, so
            // another grouping could differ in the last bit and fail. The limit is tested on the
            // square, 400 for 20 m, before any root is taken.
            const float d2 = (dx * dx + dy * dy) + dz * dz;
            if (d2 > 400.0f) continue;
            // Sight is tested between points 0.6 above both positions; any solid hit on that line
            // hides the ally.
            if (world->first_solid_hit({pi.x, pi.y + 0.6f, pi.z}, {pj.x, pj.y + 0.6f, pj.z})) continue;
            const float d = std::sqrt(d2);
            // The strict comparison keeps the earlier guard when two are equally far, as the equal
            // distances row of the table test demands.
            if (d < best.distance) best = {d, static_cast<std::int32_t>(j)};
        }
        EXPECT_EQ(got[i], best) << i;
        found += best.ally >= 0 ? 1 : 0;
    }
    // Without a fair number of real finds the comparison could pass with nothing but empty answers
    // on both sides.
    EXPECT_GT(found, 20);
}

// Part 2 gives a sphere when bit 2 of the mask and the lowest bit of its own flag are both set.
// Flag 3 passes and flag 2 does not, so it is the bit that counts and not merely a nonzero value.
TEST(CharacterSpheres, KeepOnlyPart2WhenMaskAndFlagMarkIt) {
    struct Row {
        const char* name;
        std::uint16_t mask;
        std::uint8_t flag2;
        std::size_t spheres;
    };
    const Row rows[] = {{"every bit", 0xFFFF, 1, 1},
                        {"bit 2 alone", 4, 3, 1},
                        {"no bit 2", 0xFFFB, 1, 0},
                        {"flag clear", 0xFFFF, 2, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const RefreshCharacter refresh = [&](std::size_t instance) {
            CharacterRefresh r;
            // Every part gets flag 1 and a centre made of its part number and instance number. The
            // other eight parts therefore look just as eligible under a full mask, and a sphere
            // taken from the wrong part or instance shows in its coordinates.
            for (std::size_t p = 0; p < 9; ++p) r.parts[p] = {1, {{float(p), float(instance), 0}, 0.5f}};
            r.parts[2].flag = row.flag2;
            r.mask = row.mask;
            return r;
        };
        std::vector<CharacterSpheres> out;
        // First instance 3 and count 2 cover instances 3 and 4. Each instance gets an entry even
        // when it has no spheres, so the second entry is instance 4 and its part 2 has the centre
        // 2, 4, 0.
        collect_character_spheres(3, 2, refresh, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].instance, 4u);
        ASSERT_EQ(out[1].spheres.size(), row.spheres);
        if (row.spheres == 1) {
            EXPECT_EQ(out[1].spheres[0], (PartSphere{{2, 4, 0}, 0.5f}));
        }
    }
}

// The record every bullet of a guard shot carries, per kind of weapon: the
// fields the builder names, the rest zero, and three draws per bullet.
TEST(GuardShots, EachKindOfWeaponGivesItsBulletRecordWithThreeDrawsPerBullet) {
    struct Row {
        const char* name;
        std::uint32_t weapon;
        test::WeaponSpec spec;
        float factor;
        float value;    // the shot's spread as the firing hands it over
        bool straight;  // no scatter at all
        float blast;
        bool tracer;  // class 59: count 100, tracer flag 1, tracer from the origin
        std::uint8_t silent, whizz, world;
    };
    // The basis of most rows, each of which changes only the words it is about. In word_6c the bit
    // 0x800 is set, which is bit 3 of byte 0x6d; while it is set the bullet's world_flag stays 0.
    const test::WeaponSpec plain{
        .id_lo = 7, .id_hi = 58, .fire = 9.0f, .impact = 40.0f, .damage = 3.0f, .spread = 0.5f, .word_6c = 0x40800};
    const auto with = [&plain](auto change) {
        test::WeaponSpec s = plain;
        change(s);
        return s;
    };
    // The factor multiplies the spread for weapon 98, 0.5 times 2 giving 1.0, while weapon 100
    // stays at 0.5 under the same factor. The no spread row still hands over 0.5 as its value;
    // only the scatter of the direction is switched off.
    const Row rows[] = {
        {"plain", 1, plain, 1.0f, 0.5f, false, 210.0f, false, 0, 1, 0},
        {"long range", 1, with([](auto& s) { s.word_70 = 0x10000; }), 1.0f, 0.5f, false, 300.0f, false, 0, 1, 0},
        {"class 59, id 60", 1, with([](auto& s) { s.id_hi = 59, s.id_lo = 60; }), 1.0f, 0.5f, false, 600.0f, true, 0,
         1, 0},
        {"class 59, id 108", 1, with([](auto& s) { s.id_hi = 59, s.id_lo = 108, s.word_70 = 0x10000; }), 1.0f, 0.5f,
         false, 900.0f, true, 0, 1, 0},
        {"silent", 1, with([](auto& s) { s.word_70 = 0x200, s.word_6c = 0; }), 1.0f, 0.5f, false, 210.0f, false, 1, 0,
         1},
        {"no spread", 1, with([](auto& s) { s.word_68 = 0x400000; }), 1.0f, 0.5f, true, 210.0f, false, 0, 1, 0},
        {"weapon 98, factor 2", 98, plain, 2.0f, 1.0f, false, 210.0f, false, 0, 1, 0},
        {"weapon 100 keeps its spread", 100, plain, 2.0f, 0.5f, false, 210.0f, false, 0, 1, 0},
    };
    const Vec3 aim{0.0f, 0.0f, 1.0f}, origin{4.0f, 5.0f, 6.0f};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The table is just long enough for the weapon under test to be its last record.
        std::vector<test::WeaponSpec> specs(row.weapon + 1);
        specs[row.weapon] = row.spec;
        const WeaponTable weapons = test::weapon_table(specs);
        const float value = guard_shot_spread(weapons, row.weapon, row.factor);
        EXPECT_EQ(value, row.value);
        // The copy is taken before the first draw, so both generators start in the same state and
        // can be compared at the end.
        Rng rng = Rng::for_level(9), expected_rng = rng;
        std::vector<Shot> out(1);  // the builder appends
        // The last two numbers are a half-open bullet range, 0 up to 3, so three bullets join the
        // placeholder already in the list and make four. Three draws for each bullet give nine.
        build_shot_bullets({aim, origin, row.weapon, value, 12, 0, 3}, weapons, rng, out);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(rng.draws, 9u);
        Shot want;
        want.owner = 12;
        want.pos = origin;
        // The record's impact value of 40 becomes the bullet's range and its damage value of 3
        // becomes the bullet's speed, despite the names. The bullet's own damage field stays at
        // its default.
        want.range = 40.0f;  // 0x1C
        want.speed = 3.0f;   // 0x20
        want.value = row.value;
        want.blast = row.blast;
        want.homing = row.tracer ? 1 : 0;
        want.homing_delay = row.tracer ? 100 : 0;
        want.homing_dir = row.tracer ? origin : Vec3{};
        want.weapon = static_cast<std::uint16_t>(row.weapon);
        want.slow_flag = row.silent;
        want.whizz = row.whizz;
        want.world_flag = row.world;
        for (std::size_t k = 1; k < out.size(); ++k) {
            // The expected direction repeats the same draws on the copied generator, bullet by
            // bullet. A straight shot passes spread 0 but still uses up its three draws, which
            // keeps later random events the same for both kinds of weapon.
            want.dir = apply_random_spread(aim, row.straight ? 0.0f : row.value, expected_rng);
            EXPECT_EQ(out[k], want) << "bullet " << k;
            EXPECT_EQ(out[k].dir == aim, row.straight);
        }
        EXPECT_EQ(rng.a, expected_rng.a);
        EXPECT_EQ(rng.b, expected_rng.b);
    }
}

TEST(GuardShots, AnEmptyBulletRangeAppendsNothingAndAWeaponPastTheTableReadsAsZeros) {
    const WeaponTable weapons = test::weapon_table({{}, {.id_hi = 59, .spread = 1.0f}});
    Rng rng = Rng::for_level(9);
    std::vector<Shot> out;
    // Equal ends, and on the next line an end below the start, both count as an empty range. The
    // reversed pair matters because subtracting unsigned ends would otherwise wrap to a huge
    // count.
    build_shot_bullets({{0, 0, 1}, {}, 1, 0.0f, 0, 5, 5}, weapons, rng, out);
    build_shot_bullets({{0, 0, 1}, {}, 1, 0.0f, 0, 6, 5}, weapons, rng, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(rng.draws, 0u);

    // The table holds two records, so weapon 9 lies past it. The shot still makes bullets 0 and 1
    // with three draws each, and the expectations below are what a record of zero bytes gives.
    build_shot_bullets({{0, 0, 1}, {1, 2, 3}, 9, 0.0f, 4, 0, 2}, weapons, rng, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(rng.draws, 6u);
    EXPECT_EQ(out[1].range, 0.0f);
    EXPECT_EQ(out[1].speed, 0.0f);
    EXPECT_EQ(out[1].blast, 210.0f);
    EXPECT_EQ(out[1].homing, 0u);
    EXPECT_EQ(out[1].world_flag, 1);  // bit 3 of byte 0x6d reads clear
    EXPECT_EQ(guard_shot_spread(weapons, 9, 2.0f), 0.0f);
}

// Every field of a bullet record, compared by bits, by name; the size check
// makes a new field of the record join this list.
std::set<std::string> differing_fields(const Shot& a, const Shot& b) {
    static_assert(sizeof(Shot) == 152, "a new field of Shot must join differing_fields");
    std::set<std::string> out;
    const auto f = [](float v) { return std::bit_cast<std::uint32_t>(v); };
    const auto v3 = [&f](const Vec3& v) { return std::array{f(v.x), f(v.y), f(v.z)}; };
    const auto check = [&out](bool same, const char* name) {
        if (!same) out.insert(name);
    };
    check(a.target == b.target, "target");
    check(a.homing == b.homing, "homing");
    check(v3(a.homing_dir) == v3(b.homing_dir), "homing_dir");
    check(a.owner == b.owner, "owner");
    check(v3(a.pos) == v3(b.pos), "pos");
    check(v3(a.dir) == v3(b.dir), "dir");
    check(f(a.speed) == f(b.speed), "speed");
    check(f(a.travelled) == f(b.travelled), "travelled");
    check(f(a.range) == f(b.range), "range");
    check(f(a.damage) == f(b.damage), "damage");
    check(f(a.blast) == f(b.blast), "blast");
    check(f(a.value) == f(b.value), "value");
    check(a.weapon == b.weapon, "weapon");
    check(a.homing_delay == b.homing_delay, "homing_delay");
    check(a.fuse_quarter == b.fuse_quarter, "fuse_quarter");
    check(a.whizz == b.whizz, "whizz");
    check(a.slow_flag == b.slow_flag, "slow_flag");
    check(a.fuse_hold == b.fuse_hold, "fuse_hold");
    check(a.live == b.live, "live");
    check(a.fuse_shown == b.fuse_shown, "fuse_shown");
    check(a.fuse_tens == b.fuse_tens, "fuse_tens");
    check(a.fuse_units == b.fuse_units, "fuse_units");
    check(a.world_flag == b.world_flag, "world_flag");
    check(a.flight == b.flight, "flight");
    check(a.aux_flag == b.aux_flag, "aux_flag");
    check(a.tracer_index == b.tracer_index, "tracer_index");
    check(a.voice == b.voice, "voice");
    check(a.frame == b.frame, "frame");
    check(a.flag_6c_17 == b.flag_6c_17, "flag_6c_17");
    check(a.flag_6c_3 == b.flag_6c_3, "flag_6c_3");
    check(a.flag_6c_2 == b.flag_6c_2, "flag_6c_2");
    check(a.model == b.model, "model");
    check(std::array{f(a.params[0]), f(a.params[1])} == std::array{f(b.params[0]), f(b.params[1])}, "params");
    check(a.light_on == b.light_on, "light_on");
    check(a.light_bytes == b.light_bytes, "light_bytes");
    return out;
}

// The guards' former projectile maker against the one builder, called as the
// firing step calls it, over seeded shots of random weapon records: the same
// bullets and draws, but for the fields the builder's record gives its own way.
TEST(GuardShots, TheBuilderMatchesTheFormerMakerButForItsOwnFields) {
    std::mt19937 gen(0x5107);
    // All random input comes from this one fixed-seed generator, so adding or moving a call
    // changes every shot that follows.
    const auto bits = [&gen] { return static_cast<std::uint32_t>(gen()); };
    const auto real = [&gen](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(gen); };
    std::set<std::string> seen;
    std::size_t bullets = 0, class_59 = 0, quarter = 0;
    WeaponTable weapons;
    for (int shot = 0; shot < 2000; ++shot) {
        SCOPED_TRACE(shot);
        if (shot % 100 == 0) {
            // A new table of 110 records every 100 shots gives twenty tables over the run.
            weapons.weapons.assign(110, WeaponRecord{});
            for (WeaponRecord& w : weapons.weapons) {
                for (std::uint8_t& b : w) b = static_cast<std::uint8_t>(gen());
                w[24] = static_cast<std::uint8_t>(gen() % 5);  // pellets
                // The id halves are stored low byte first, so the high byte is cleared to get
                // exactly 59. Random bytes would almost never hit that value, and a third of the
                // records must be of this class for its rules to be tested.
                if (gen() % 3 == 0) w[2] = 59, w[3] = 0;
                if (gen() % 2 == 0) w[0] = static_cast<std::uint8_t>(gen() % 2 == 0 ? 108 : 60), w[1] = 0;
                // A plain spread most of the time, so the scatter shows.
                if (gen() % 4 != 0) {
                    const std::uint32_t s = std::bit_cast<std::uint32_t>(real(0.0f, 0.2f));
                    // Writes the float's bits low byte first into the spread field at offset 0x24.
                    for (std::size_t k = 0; k < 4; ++k) w[0x24 + k] = static_cast<std::uint8_t>(s >> (8 * k));
                }
            }
        }
        // Of the 112 possible numbers, 110 and 111 have no record.
        const std::uint32_t weapon = bits() % 112;  // a few past the table
        const Vec3 muzzle{real(-50, 50), real(-5, 5), real(-50, 50)};
        const Vec3 dir{real(-1, 1), real(-1, 1), real(-1, 1)};
        const float factor = real(0.0f, 3.0f);
        const std::int64_t owner = bits() % 64;
        const std::uint32_t seed = bits();
        // Both makers start from the same state, so equal states and draw counts afterwards show
        // that they drew alike.
        Rng old_rng = Rng::for_level(seed), new_rng = old_rng;

        const std::vector<Shot> old = test::frozen_make_shots(
            weapons, {muzzle, dir, factor, static_cast<std::uint16_t>(weapon), owner}, old_rng);
        std::vector<Shot> made;
        // For a weapon without a record the builder is not called at all and the list stays empty,
        // which must match the former maker. Called directly it would read zeros and still make as
        // many bullets as asked, as the test above shows.
        if (weapon < weapons.weapons.size())
            build_shot_bullets({dir, muzzle, weapon, guard_shot_spread(weapons, weapon, factor),
                                static_cast<std::uint64_t>(owner), 0,
                                static_cast<std::uint8_t>(weapons.pellet_count(weapon))},
                               weapons, new_rng, made);
        ASSERT_EQ(made.size(), old.size());
        EXPECT_EQ(new_rng.a, old_rng.a);
        EXPECT_EQ(new_rng.b, old_rng.b);
        EXPECT_EQ(new_rng.draws, old_rng.draws);
        const bool is_59 = weapons.id_hi(weapon) == 59;
        const bool quartered = (weapons.behaviour_word(weapon) & 0x200u) != 0;
        for (std::size_t k = 0; k < made.size(); ++k) {
            const std::set<std::string> diff = differing_fields(old[k], made[k]);
            // Collects the differing names over the whole run for the final check, since some
            // differences, such as speed, need not appear in every bullet.
            seen.insert(diff.begin(), diff.end());
            ++bullets;
            class_59 += is_59 ? 1 : 0;
            quarter += quartered ? 1 : 0;
            // The class-59 tracer starts at the muzzle rather than along the direction.
            EXPECT_EQ(diff.contains("homing_dir"), is_59);
            if (is_59) {
                EXPECT_EQ(made[k].homing_dir, muzzle);
            }
            // The shot's spread rides along in a field of its own.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(made[k].value),
                      std::bit_cast<std::uint32_t>(guard_shot_spread(weapons, weapon, factor)));
            // No damage of its own, and the speed without the player's quarter-speed rule.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(made[k].damage), 0u);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(made[k].speed), std::bit_cast<std::uint32_t>(weapons.damage(weapon)));
            // Only records with bit 0x200 may differ in speed; for all others the two makers must
            // agree to the bit.
            if (!quartered) {
                EXPECT_FALSE(diff.contains("speed"));
            }
            EXPECT_EQ(made[k].travelled, 0.0f);
        }
    }
    // Enough of each kind to mean something.
    EXPECT_GT(bullets, 2000u);
    EXPECT_GT(class_59, 300u);
    EXPECT_GT(quarter, 300u);
    // Exactly these fields differ somewhere; every other field is the same in every bullet.
    EXPECT_EQ(seen, (std::set<std::string>{"damage", "homing_dir", "speed", "value"}));
}

// The table has 51 entries of four digits and a closing zero byte, five bytes each. The digits
// cost 51 times 4, or 204 draws, and whatever is above that was spent on the skip beforehand.
TEST(KeypadCodes, AreDigits0To8DrawnAfterTheSkip) {
    struct Row {
        std::uint8_t skip;
        std::uint64_t draws;
    };
    // A skip of 1 costs 10 extra draws and a skip of 51 costs 510, but 255 costs 502 rather than
    // 2550, so the cost does not grow by ten all the way up.
    for (const Row row : {Row{0, 204}, Row{1, 214}, Row{25, 454}, Row{51, 714}, Row{255, 706}}) {
        SCOPED_TRACE(int{row.skip});
        Rng rng = Rng::for_level(0x5EED), plain = rng;
        const auto codes = generate_keypad_codes(rng, row.skip);
        EXPECT_EQ(rng.draws, row.draws);
        for (std::uint64_t k = 0; k < row.draws - 204; ++k) plain.step();
        for (std::size_t e = 0; e < 51; ++e) {
            for (std::size_t d = 0; d < 4; ++d) {
                plain.step();
                // Each digit uses the generator's state after one step: the low half of a on top,
                // the low half of b below. The remainder by 9 gives 0 to 8, so the digit 9 cannot
                // occur.
                const std::uint32_t v = plain.a << 16 | (plain.b & 0xFFFF);
                EXPECT_EQ(codes[e * 5 + d], '0' + v % 9);
                EXPECT_LE(codes[e * 5 + d], '8');
            }
            EXPECT_EQ(codes[e * 5 + 4], 0);
        }
        // Equal final states show that nothing is drawn after the last digit.
        EXPECT_EQ(rng, plain);
    }
}

}  // namespace
}  // namespace gw::objects
