#include "game/objects/guard_scans.hpp"

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "support/game/objects/mechanism_kit.hpp"
#include "support/game/objects/use_path_kit.hpp"

namespace gw::objects {
namespace {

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
    Drone dead = ally({});
    dead.health = 0.0f;
    std::vector<Row> rows{
        {"weapon 2", ally({}, 2), true},      {"weapon 70", ally({}, 70), true},    {"weapon 106", ally({}, 106), true},
        {"weapon 113", ally({}, 113), true},  {"weapon 1", ally({}, 1), false},     {"weapon 71", ally({}, 71), false},
        {"weapon 105", ally({}, 105), false}, {"weapon 114", ally({}, 114), false}, {"no hit points", dead, false}};
    // Each of the four bytes the scan tests, one off its ally value.
    const auto with = [](auto set) {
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

TEST(AllyScan, PicksTheNearestVisibleAllyWithin20Metres) {
    const auto world = test::walled_world(5.0f);
    struct Row {
        const char* name;
        std::vector<Drone> guards;
        AllyScan first;
    };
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
        EXPECT_EQ(got[0], row.first);
    }
    // A run in the middle of the list still looks at the whole list.
    const std::vector<Drone> guards{ally({0, 0, 0}), ally({0, 0, 4}), ally({0, 0, 5})};
    std::vector<AllyScan> out;
    scan_nearest_allies(guards, 2, 1, *world, out);
    EXPECT_EQ(out, (std::vector<AllyScan>{{1.0f, 1}}));
}

TEST(AllyScan, AgreesWithANaiveLoop) {
    const auto world = test::walled_world(0.0f);
    std::mt19937 gen(114);
    std::uniform_real_distribution<float> coord(-14.0f, 14.0f);
    std::uniform_int_distribution<std::uint32_t> weapon(0, 120);
    std::vector<Drone> guards;
    for (int k = 0; k < 60; ++k) {
        Drone d = ally({coord(gen), 0.0f, coord(gen)}, weapon(gen));
        if (k % 7 == 0) d.dead = 1;
        guards.push_back(d);
    }
    const std::vector<AllyScan> got = scan_all(guards, *world);
    int found = 0;
    for (std::size_t i = 0; i < guards.size(); ++i) {
        AllyScan best;
        const Vec3 pi = guards[i].pos;
        for (std::size_t j = 0; j < guards.size(); ++j) {
            if (j == i || !qualifies_as_ally(guards[j])) continue;
            const Vec3 pj = guards[j].pos;
            const float dx = pj.x - pi.x, dy = pj.y - pi.y, dz = pj.z - pi.z;
            const float d2 = (dx * dx + dy * dy) + dz * dz;
            if (d2 > 400.0f) continue;
            if (world->first_solid_hit({pi.x, pi.y + 0.6f, pi.z}, {pj.x, pj.y + 0.6f, pj.z})) continue;
            const float d = std::sqrt(d2);
            if (d < best.distance) best = {d, static_cast<std::int32_t>(j)};
        }
        EXPECT_EQ(got[i], best) << i;
        found += best.ally >= 0 ? 1 : 0;
    }
    EXPECT_GT(found, 20);
}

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
            for (std::size_t p = 0; p < 9; ++p) r.parts[p] = {1, {{float(p), float(instance), 0}, 0.5f}};
            r.parts[2].flag = row.flag2;
            r.mask = row.mask;
            return r;
        };
        std::vector<CharacterSpheres> out;
        collect_character_spheres(3, 2, refresh, out);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[1].instance, 4u);
        ASSERT_EQ(out[1].spheres.size(), row.spheres);
        if (row.spheres == 1) {
            EXPECT_EQ(out[1].spheres[0], (PartSphere{{2, 4, 0}, 0.5f}));
        }
    }
}

TEST(Shots, OneBulletPerNumberWithItsOwnSpread) {
    const WeaponTable weapons = test::weapon_table({{},
                                                    {.id_lo = 60,
                                                     .id_hi = 59,
                                                     .fire = 9.0f,
                                                     .impact = 2.0f,
                                                     .damage = 3.0f,
                                                     .spread = 1.0f,
                                                     .word_68 = 0,
                                                     .word_6c = 0x00040800,
                                                     .word_70 = 0x10200},
                                                    {.id_lo = 108, .id_hi = 59},
                                                    {.id_hi = 58, .word_70 = 0x10000},
                                                    {.id_hi = 58, .spread = 7.0f}});
    struct Row {
        std::uint32_t weapon;
        float range;
        bool tracer;
    };
    for (const Row row : {Row{1, 600.0f, true}, Row{2, 900.0f, true}, Row{3, 300.0f, false}, Row{4, 210.0f, false},
                          Row{9, 210.0f, false}}) {
        SCOPED_TRACE(row.weapon);
        const GuardShot shot{{0, 0, 1}, {4, 5, 6}, row.weapon, 0.75f, 12, 3, 6};
        Rng rng = Rng::for_level(9), expected_rng = rng;
        std::vector<Shot> out(1);
        build_shot_bullets(shot, weapons, rng, out);
        ASSERT_EQ(out.size(), 4u);
        EXPECT_EQ(rng.draws, 9u);
        const float spread = row.weapon == 1 ? 1.0f : row.weapon == 4 ? 7.0f : 0.0f;
        for (std::size_t k = 1; k < out.size(); ++k) {
            const Shot& b = out[k];
            EXPECT_EQ(b.dir, apply_random_spread({0, 0, 1}, spread, expected_rng));
            EXPECT_EQ(b.blast, row.range);
            EXPECT_EQ(b.homing, row.tracer ? 1u : 0u);
            EXPECT_EQ(b.homing_delay, row.tracer ? 100 : 0);
            EXPECT_EQ(b.homing_dir, row.tracer ? shot.origin : Vec3{});  // the origin, not the direction
            EXPECT_EQ(b.owner, 12);
            EXPECT_EQ(b.pos, shot.origin);
            EXPECT_EQ(b.travelled, 0.75f);
            EXPECT_EQ(b.weapon, row.weapon);
            EXPECT_EQ(b.damage, 0.0f);
            EXPECT_EQ(b.whizz, row.weapon == 1 ? 1 : 0);  // the near-miss bit of byte 0x6e
        }
        if (row.weapon == 1) {
            EXPECT_EQ(out[1].range, 2.0f);
            EXPECT_EQ(out[1].speed, 3.0f);
            EXPECT_EQ(out[1].slow_flag, 1);
            EXPECT_EQ(out[1].whizz, 1);
            EXPECT_EQ(out[1].world_flag, 0);
        }
    }
    Rng rng = Rng::for_level(9);
    std::vector<Shot> out;
    build_shot_bullets({{0, 0, 1}, {}, 1, 0.0f, 0, 5, 5}, weapons, rng, out);
    build_shot_bullets({{0, 0, 1}, {}, 1, 0.0f, 0, 6, 5}, weapons, rng, out);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(rng.draws, 0u);
}

TEST(KeypadCodes, AreDigits0To8DrawnAfterTheSkip) {
    struct Row {
        std::uint8_t skip;
        std::uint64_t draws;
    };
    for (const Row row : {Row{0, 204}, Row{1, 214}, Row{25, 454}, Row{51, 714}, Row{255, 706}}) {
        SCOPED_TRACE(int{row.skip});
        Rng rng = Rng::for_level(0x5EED), plain = rng;
        const auto codes = generate_keypad_codes(rng, row.skip);
        EXPECT_EQ(rng.draws, row.draws);
        for (std::uint64_t k = 0; k < row.draws - 204; ++k) plain.step();
        for (std::size_t e = 0; e < 51; ++e) {
            for (std::size_t d = 0; d < 4; ++d) {
                plain.step();
                const std::uint32_t v = plain.a << 16 | (plain.b & 0xFFFF);
                EXPECT_EQ(codes[e * 5 + d], '0' + v % 9);
                EXPECT_LE(codes[e * 5 + d], '8');
            }
            EXPECT_EQ(codes[e * 5 + 4], 0);
        }
        EXPECT_EQ(rng, plain);
    }
}

}  // namespace
}  // namespace gw::objects
