/*
 * Checks how a placement's parameters, its skin, the level and the difficulty become a guard's
 * starting fields. A test adds placements to the Creation fixture, whose create then builds the
 * world, clears the lights and runs create_drones from a seeded generator. The default seed is 7,
 * so tests can repeat the draws and compare floats exactly. The closing tests build guards with
 * build_dev_guard_opt and build_dev_guard and hold the former against a placed guard field by
 * field. The fixture's refs point into the fixture itself, so it must not be moved once built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "game/ai/dev_guard.hpp"
#include "game/ai/setup/guard_creation.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/objects/lights.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/ai/guard_params.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::ai {
namespace {

using Params = std::vector<PlacementParam>;
using test::kit::LevelKit;

// A level for which the tests below expect no special rules; cases that need such rules put their
// own id in refs.level_id.
constexpr std::uint32_t LEVEL = 0x07000001;
constexpr std::uint32_t SKIN = 0x05000036;                 // kind 1, which has a captain skin
constexpr std::uint32_t ALERT_WORD = 2, ALERT_SHIFT = 30;  // property 32's two bits

// Properties 0..95 one bit each (word k / 32, bit k % 32), but property 32
// two bits wide at the top of the third word, as the alert level is.
DroneTypes creation_types() {
    DroneTypes t;
    for (std::uint32_t k = 0; k < 96; ++k) {
        const bool alert = k == 32;
        // Property 32 gets descriptor 2 | 30 << 3 | 32 << 8 = 0x20F2 and mask 0xC0000000. Those
        // two bits are also properties 94 and 95, so a test can't use these apart from the alert
        // level.
        const std::uint32_t word = alert ? ALERT_WORD : k / 32, shift = alert ? ALERT_SHIFT : k % 32;
        t.bit_descs.push_back(static_cast<std::uint16_t>((word | shift << 3) | k << 8));
        t.bit_masks.push_back((alert ? 3u : 1u) << shift);
    }
    return t;
}

bool has(const Drone& g, const DroneTypes& t, std::uint32_t k) { return has_bits(g, t, k); }

// A level of guards, the tables the creation reads and a floor at height 0
// under x, z in -8..8.
struct Creation {
    LevelKit kit;
    DroneTypes types = creation_types();
    WeaponTable weapons;
    TuningTable tuning{};
    TickRefs refs;
    // Owns the world that refs.world points at; create replaces both together.
    std::unique_ptr<world::World> world;
    objects::DynamicLights lights;

    // The floor instance is the first placement in the primary part, so whatever a test adds is
    // numbered from 1. The modifiers differ from 1 so that a captain's values show a change.
    // refs.nav is not set here.
    Creation() {
        kit.primary();
        const EntityRef floor = kit.model({.name = "floor", .collision = test::floor_grid({-8, 0, -8}, 4, 4, 4)});
        kit.place_instance(kit.primary(), floor, 0x19, test::scale_translate(1, {0, 0, 0}));
        tuning.DroneCaptain_Mod_Health = 2.0f;
        tuning.DroneCaptain_Mod_BulletDamage = 3.0f;
        tuning.DroneCaptain_Mod_BulletAccuracy = 2.0f;
        refs.drone_types = &types;
        refs.weapons = &weapons;
        refs.tuning = &tuning;
        refs.level_id = LEVEL;
        refs.difficulty = 1;
    }
    // The world is rebuilt on each call, because placements may have been added since the last
    // one, and refs.world is set again because the old world is gone by then. Clearing the lights
    // keeps a second run from counting the first run's lights, so the same kit and seed can be run
    // twice and compared.
    std::vector<Drone> create(Rng& rng) {
        world = kit.world();
        refs.world = world.get();
        lights = {};
        return create_drones(refs, kit.level(), rng, lights);
    }
    // Tests that work out the expected draws themselves start from this same seed 7.
    std::vector<Drone> create() {
        Rng rng = Rng::from_seed(7);
        return create(rng);
    }
    // One guard with these parameters and the skin above unless they name one.
    Drone one(Params params, Vec3 at = {1, 0.25f, 1}, float heading = 0.5f) {
        if (std::ranges::none_of(params, [](const PlacementParam& q) { return q.tag == 0; }))
            params.insert(params.begin(), {0, SKIN});
        kit.guard(at, heading, std::move(params));
        // Creates every guard in the kit, not just the new one, so a second call on the same
        // Creation would find two and fail the size check.
        const std::vector<Drone> g = create();
        EXPECT_EQ(g.size(), 1u);
        // With no guard made, a default Drone lets the caller's checks go on instead of reading
        // the front of an empty vector.
        return g.empty() ? Drone{} : g.front();
    }
};

TEST(CreateDrones, DrawsInTheOrderOfLightsAndPlacements) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> sight_classes;  // one guard each; 0: no parameter 14
        std::size_t level_lights, light_placements;
        std::uint64_t draws;
    };
    // A light takes one draw and a guard three, or two in sight class 4. So classes 4 and 2 make 2
    // + 3 = 5, and two level lights, one light placement and a class-3 guard make 2 + 1 + 3 = 6.
    const Case cases[] = {
        {"two ordinary guards", {0, 1}, 0, 0, 6},
        {"a class-4 guard draws no far range", {4, 2}, 0, 0, 5},
        {"two class-4 guards", {4, 4}, 0, 0, 4},
        {"lights one each", {3}, 2, 1, 6},
        {"no guards", {}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        Creation k;
        for (std::size_t i = 0; i < c.level_lights; ++i) k.kit.light({.position = {0, 3, 0}, .radius = 2});
        for (std::size_t i = 0; i < c.light_placements; ++i) k.kit.light_placement({0, 3, 0}, {{0, 4}});
        k.kit.place({.kind_word = 0x19});  // another kind: nothing
        for (const std::uint32_t s : c.sight_classes)
            k.kit.guard({0, 0, 0}, 0, s != 0 ? Params{{0, SKIN}, {14, s}} : Params{{0, SKIN}});
        Rng rng = Rng::from_seed(3);
        const std::vector<Drone> guards = k.create(rng);
        EXPECT_EQ(guards.size(), c.sight_classes.size()) << c.name;
        EXPECT_EQ(rng.draws, c.draws) << c.name;
        EXPECT_EQ(k.lights.lights.size(), c.level_lights + c.light_placements) << c.name;
        // The same level and seed: the same guards and the same generator.
        Rng again = Rng::from_seed(3);
        const std::vector<Drone> second = k.create(again);
        EXPECT_EQ(again.draws, rng.draws) << c.name;
        EXPECT_EQ(again.a, rng.a) << c.name;
        EXPECT_EQ(again.b, rng.b) << c.name;
        // Both sizes bound the loop because the size check above does not stop the test.
        for (std::size_t i = 0; i < guards.size() && i < second.size(); ++i) {
            EXPECT_EQ(second[i].near_range, guards[i].near_range) << c.name;
            EXPECT_EQ(second[i].far_range, guards[i].far_range) << c.name;
            EXPECT_EQ(second[i].idle_phase, guards[i].idle_phase) << c.name;
        }
    }
}

TEST(CreateDrones, WithoutAPrimaryPartNothingIsDrawn) {
    LevelKit kit;
    const std::size_t props = kit.part(0, "props");
    kit.light(props, {.position = {0, 3, 0}, .radius = 2});
    kit.place(props, {.kind_word = 0x0F, .params = {{0, SKIN}}});
    // Left at its defaults: without a primary part the creation has to finish without the tables.
    // The light and the skinned placement sit in the props part, so neither may cause a draw.
    TickRefs refs;
    objects::DynamicLights lights;
    Rng rng = Rng::from_seed(1);
    EXPECT_TRUE(create_drones(refs, kit.level(), rng, lights).empty());
    EXPECT_EQ(rng.draws, 0u);
    EXPECT_TRUE(lights.lights.empty());
}

TEST(CreateDrones, RangesFollowTheSightClassAndTheLevel) {
    // The draws as the creation makes them: near, then far.
    struct Case {
        std::uint32_t level, sight_class, weapon;
        float sight;
        std::optional<float> near, far;  // none: drawn
    };
    // The last five rows are levels with fixed ranges. There weapon 28 gives a shorter near range
    // than weapon 1, 7 against 10 on one level and 5 against 6 on the other, while weapon 22 keeps
    // the drawn range.
    const Case cases[] = {
        {LEVEL, 0, 1, 24.0f, std::nullopt, std::nullopt},
        {LEVEL, 3, 1, 40.0f, std::nullopt, std::nullopt},
        {LEVEL, 4, 1, 1000.0f, std::nullopt, 1000.0f},
        {LEVEL, 5, 1, 0.0f, std::nullopt, std::nullopt},
        {LEVEL, 9, 1, 24.0f, std::nullopt, std::nullopt},
        {0x07000014, 1, 28, 12.0f, 7.0f, std::nullopt},          // second value 9
        {0x07000014, 1, 22, 12.0f, std::nullopt, std::nullopt},  // 5 keeps the random range
        {0x07000014, 1, 1, 12.0f, 10.0f, std::nullopt},
        {0x07000011, 2, 28, 16.0f, 5.0f, 8.0f},
        {0x07000011, 2, 1, 16.0f, 6.0f, 9.0f},
    };
    for (const Case& c : cases) {
        Creation k;
        k.refs.level_id = c.level;
        const Drone g = k.one({{9, c.weapon}, {14, c.sight_class}});
        // The expected draws from the same seed.
        Rng rng = Rng::from_seed(7);
        // The width of the random part: 3 for sight classes 1 and 2, 6 for class 3, 8 for class 4,
        // and 4 for class 0 and the classes above 4.
        const float scale = c.sight_class == 3                         ? 6.0f
                            : c.sight_class == 4                       ? 8.0f
                            : c.sight_class <= 2 && c.sight_class != 0 ? 3.0f
                                                                       : 4.0f;
        const float base = c.sight_class == 3 ? 25.0f : c.sight_class == 4 ? 75.0f : 12.0f;
        const float far_base = c.sight_class == 3 ? 100.0f : c.sight_class == 4 ? 1000.0f : 1.0f;
        // The level has no lights, so near is the first draw from the seed; far has to come second
        // or both values would differ.
        const float near = base + rng.below(scale);
        // Class 4 keeps this value and draws nothing. For the other classes but 3, far builds on
        // the drawn near: class 1 draws near from 12 up to 15 and adds 1 and up to 3 more. That
        // holds even where the level fixes near: on level 0x07000014 the guard ends with near
        // 10.0, yet its far still follows the drawn value. The brackets keep the order of the
        // additions, since the comparison is exact.
        float far = 1000.0f;
        if (c.sight_class == 3)
            far = far_base + rng.below(6.0f);
        else if (c.sight_class != 4)
            far = (far_base + near) + rng.below(scale);
        SCOPED_TRACE(testing::Message() << std::hex << c.level << std::dec << " class " << c.sight_class);
        EXPECT_EQ(g.sight_range, c.sight);
        EXPECT_EQ(g.near_range, c.near.value_or(near));
        EXPECT_EQ(g.far_range, c.far.value_or(far));
        // A quarter turn to each side, whatever the sight class.
        EXPECT_EQ(g.view_half_angle, 1.5707964f);
    }
}

TEST(InstantiateGuard, GroundHeightPositionAndHeading) {
    Creation k;
    const Drone on_floor = k.one({}, {1, 0.25f, 1}, 0.5f);
    // Repeats the probe for a placement at y = 0.25: from 0.25 + 0.5 = 0.75 down to 0.25 - 3.0 =
    // -2.75.
    const world::RayCast ray = k.world->cast_ray({1, 0.75f, 1}, {1, -2.75f, 1}, true, false, false);
    ASSERT_TRUE(ray.nearest);
    // nearest is a fraction of the ray, about 0.75 / 3.5 = 0.214 for a floor at height 0. Working
    // the height out from it, rather than writing 0, gives the same rounding as the creation,
    // which the exact comparison needs.
    const float ground = 0.75f + (-2.75f - 0.75f) * *ray.nearest;
    EXPECT_EQ(on_floor.pos.y, ground + 1.0f);
    // Checks the height against a plain number as well, so that an error shared by the ray and the
    // formula above would still show.
    EXPECT_NEAR(on_floor.pos.y, 1.0f, 1e-5f);
    // The home and start positions are the grounded one, not the height the placement was given.
    EXPECT_EQ(on_floor.home_position, on_floor.pos);
    EXPECT_EQ(on_floor.start_point, on_floor.pos);
    EXPECT_EQ(on_floor.facing, 0.5f);
    EXPECT_EQ(on_floor.facing_goal, 0.5f);
    EXPECT_EQ(on_floor.home_heading, 0.5f);
    // Nothing between 0.5 above and 3.0 below: the placement's own height,
    // as y − 1.0 + 1.0 in single precision.
    Creation high;
    const float y = 10.3f;
    const Drone floating = high.one({}, {1, y, 1});
    // Taking 1.0 off and adding it again can round to a neighbour of y, so the expected value goes
    // through the same two steps.
    EXPECT_EQ(floating.pos.y, (y - 1.0f) + 1.0f);
}

TEST(InstantiateGuard, DifficultyKeepsTheOrdinalAndTheMarks) {
    // Group 5 is a spawner's: its guards are marked and keep their
    // parameters. The first exists from difficulty 3 on; the last guard,
    // in no group, reads its own (unmarked) state whether the first exists
    // or not.
    for (const std::uint32_t difficulty : {1u, 2u, 3u, 4u}) {
        Creation k;
        k.refs.difficulty = difficulty;
        k.kit.place({.kind_word = 0xF1, .params = {{0, 2}, {1, 5}, {2, 1}}});
        k.kit.guard({0, 0, 0}, 0, {{0, SKIN}, {2, 3}, {4, 5}});
        k.kit.guard({1, 0, 0}, 0, {{0, SKIN}, {4, 5}});
        k.kit.guard({2, 0, 0}, 0, {{0, SKIN}});
        const std::vector<Drone> g = k.create();
        SCOPED_TRACE(difficulty);
        ASSERT_EQ(g.size(), difficulty >= 3 ? 3u : 2u);
        // Counting from the end finds the same guard whether or not the first one exists.
        const Drone& held = g[g.size() - 2];
        EXPECT_TRUE(held.placement_params.has_value());
        // The floor instance is placement 0, the spawner 1 and the first guard 2, so this guard is
        // 3 even on difficulties where the first is left out.
        EXPECT_EQ(held.control_key, 3u);  // the placement index counts every placement
        EXPECT_FALSE(g.back().placement_params.has_value());
        // Reads as: if the first guard exists, it is marked too. Below difficulty 3 the front is
        // already the second guard, so nothing more is asked.
        EXPECT_TRUE(difficulty < 3 || g.front().placement_params.has_value());
    }
}

TEST(InstantiateGuard, GroupValuesFromTheSharedTableOrTheGuardsOwn) {
    Creation k;
    // An unmarked guard defines group 3; a later one only names it.
    Params first = test::defined_group_params(3, 7, 2, 40, 9, 11);
    first.insert(first.begin(), {0, SKIN});
    k.kit.guard({0, 0, 0}, 0, first);
    Params second = test::group_params(3);
    second.insert(second.begin(), {0, SKIN});
    k.kit.guard({1, 0, 0}, 0, second);
    k.kit.guard({2, 0, 0}, 0, {{0, SKIN}});  // no group: entry 0, all zero
    const std::vector<Drone> g = k.create();
    ASSERT_EQ(g.size(), 3u);
    // The guard that only names the group gets the same values as the one defining it. The group's
    // third value, 40, becomes the health, and the other four fill class_params in order.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(g[i].class_params, (std::array<std::uint8_t, 4>{7, 2, 9, 11})) << i;
        EXPECT_EQ(g[i].health, 40.0f) << i;
        EXPECT_EQ(g[i].max_health, 40.0f) << i;
    }
    // An all-zero entry does not give a dead guard: the first class value falls back to 5 and the
    // health to 10.0, while the other three stay 0.
    EXPECT_EQ(g[2].class_params, (std::array<std::uint8_t, 4>{5, 0, 0, 0}));
    EXPECT_EQ(g[2].health, 10.0f);
    // The table the simulation keeps holds the definition.
    const Level level = k.kit.level();
    const PlacementSlots table =
        guard_group_table(1, level, guard_group_states(level.parts[*level.primary_part()].placements));
    // Slot 3 is the group, and the 40 kept in it is the same value the guards received as health.
    EXPECT_EQ(table.slots[3].groups[1][2], 40u);
}

TEST(InstantiateGuard, AlertStartsFromPropertyThirtyTwo) {
    struct Case {
        std::optional<std::uint32_t> p5;
        std::uint32_t level;
        float alert, alt_alert;
    };
    // The two-bit level becomes a fraction: 2 gives 0.66 and 3 gives 1.0. Parameter 20 carries the
    // word for the main alert and parameter 25 the one for the alternative, so the two can't be
    // mixed up.
    const std::uint32_t two = 2u << ALERT_SHIFT, three = 3u << ALERT_SHIFT;
    // 35 and 36 lie on either side of the step: up to 35 the defaults replace the placement's
    // properties, from 36 on they are kept. Only 100 also reads the second set, giving alt_alert a
    // value and filling saved_bits.
    const Case cases[] = {
        {std::nullopt, LEVEL, 0.0f, 0.0f},  // the defaults reset it
        {35, LEVEL, 0.0f, 0.0f},
        {36, LEVEL, 0.66f, 0.0f},
        {100, LEVEL, 0.66f, 1.0f},
    };
    for (const Case& c : cases) {
        Creation k;
        Params p{{20, two}, {25, three}};
        if (c.p5) p.push_back({5, *c.p5});
        const Drone g = k.one(p);
        SCOPED_TRACE(c.p5.value_or(0));
        EXPECT_EQ(g.alert, c.alert);
        EXPECT_EQ(g.alert_floor, c.alert);
        EXPECT_EQ(g.alt_alert, c.alt_alert);
        EXPECT_EQ(g.saved_bits.has_value(), c.p5 == 100u);
    }
}

TEST(InstantiateGuard, DefaultPropertiesAndTheLevelsRules) {
    struct Case {
        std::optional<std::uint32_t> p5;
        std::uint32_t level;
        bool defaults, p26, p86;
    };
    // With the defaults, property 26 is set even on LEVEL. When 40 keeps the placement's own
    // properties, LEVEL clears 26, while levels 0x07000007 and 0x07000009 leave it set, and the
    // latter also turns on 86.
    const Case cases[] = {
        {std::nullopt, LEVEL, true, true, false},
        {40, 0x07000009, false, true, true},
        {40, 0x07000007, false, true, false},  // changes nothing
        {40, LEVEL, false, false, false},
    };
    for (const Case& c : cases) {
        Creation k;
        k.refs.level_id = c.level;
        Params p{{18, 1u << 23 | 1u << 26}};  // properties 23 and 26 set by the placement
        if (c.p5) p.push_back({5, *c.p5});
        const Drone g = k.one(p);
        SCOPED_TRACE(c.level);
        EXPECT_EQ(has(g, k.types, 1), c.defaults);
        EXPECT_EQ(has(g, k.types, 90), c.defaults);
        EXPECT_EQ(has(g, k.types, 26), c.p26);
        EXPECT_EQ(has(g, k.types, 86), c.p86);
        EXPECT_FALSE(has(g, k.types, 23));  // cleared in every case
    }
}

TEST(InstantiateGuard, WeaponClipGrenadesAndDamage) {
    struct Case {
        std::uint32_t skin, p9, p11, level;
        std::uint32_t weapon;
        std::uint32_t clip;
        std::uint16_t item;
        std::int16_t grenades;
        float damage;
    };
    // The high hex digit of parameter 11 picks the grenade item and the low digit the number: 0x13
    // gives three of item 54, 0x22 two of item 53. Items 61 and 108 come singly, so 0x53 gives 1
    // and not 3, and 0x70 gives none. On level 0x07000014 digit 1 means item 52, as the last row
    // shows. Parameter 9 at 0 gives weapon 1, except to the unarmed skin.
    const Case cases[] = {
        {SKIN, 0, 0x13, LEVEL, 1, 64, 54, 3, 1.0f},
        {0x0500001E, 0, 0x22, LEVEL, 0, 64, 53, 2, 1.0f},  // skin 30 unarmed
        {0x0500001E, 18, 0, LEVEL, 20, 64, 0, 0, 1.0f},    // kind 11 takes weapon 20
        {SKIN, 30, 0x45, LEVEL, 30, 5, 52, 5, 1.0f},
        {SKIN, 6, 0x53, LEVEL, 6, 64, 61, 1, 2.0f},
        {SKIN, 62, 0x60, LEVEL, 62, 64, 108, 1, 2.0f},
        {SKIN, 1, 0x70, LEVEL, 1, 64, 0, 0, 1.0f},
        {SKIN, 1, 0x14, 0x07000014, 1, 64, 52, 4, 1.0f},
    };
    for (const Case& c : cases) {
        Creation k;
        k.refs.level_id = c.level;
        const Drone g = k.one({{0, c.skin}, {9, c.p9}, {11, c.p11}});
        SCOPED_TRACE(testing::Message() << c.p9 << " " << c.p11);
        EXPECT_EQ(g.held_weapon, c.weapon);
        EXPECT_EQ(g.clip_size, c.clip);
        // The guard starts with a full clip; clip is signed and clip_size is not, hence the cast.
        EXPECT_EQ(g.clip, static_cast<std::int32_t>(c.clip));
        EXPECT_EQ(g.grenade_weapon, c.item);
        EXPECT_EQ(g.grenades, c.grenades);
        EXPECT_EQ(g.damage_scale, c.damage);
    }
}

TEST(InstantiateGuard, ScriptOverrides) {
    struct Case {
        std::uint32_t script, stored;
        std::uint8_t mode, variant, flag;
        float value;
    };
    // The first three scripts are stored and set a mode, two of them with a variant. The last two
    // are line scripts: script_id stays 0, and what remains of them is the mode, the flag and the
    // value 0.075.
    const Case cases[] = {
        {0x0600011D, 0x0600011D, 23, 0, 0, 0.0f},  {0x0600011F, 0x0600011F, 24, 25, 0, 0.0f},
        {0x06000126, 0x06000126, 24, 17, 0, 0.0f}, {0x06000892, 0, 28, 0, 1, 0.075f},
        {0x0600089C, 0, 27, 0, 1, 0.075f},
    };
    for (const Case& c : cases) {
        Creation k;
        // Weapon 28 is of class 9, not 15, so the class saved for a line guard can be told from
        // the one it takes on.
        const Drone g = k.one({{1, c.script}, {9, 28}});
        SCOPED_TRACE(testing::Message() << std::hex << c.script);
        EXPECT_EQ(g.script_id, c.stored);
        EXPECT_EQ(g.drone_type, c.mode);
        EXPECT_EQ(g.script_variant, c.variant);
        EXPECT_EQ(g.script_flag, c.flag);
        EXPECT_EQ(g.scale_value, c.value);
        if (c.flag != 0) {
            // A line guard's class is 15; leaving the line gives back both.
            EXPECT_EQ(g.weapon_class, 15);
            EXPECT_EQ(g.saved_class, 9);
            EXPECT_EQ(g.saved_type, 0);
        }
    }
    Creation k;
    // This id counts as no script and is stored as 0.
    const Drone none = k.one({{1, 0x06000000}});
    EXPECT_EQ(none.script_id, 0u);
    // The sniper script clears property 56; parameter 13 starts the flag.
    Creation s;
    const Drone sniper = s.one({{1, 0x0600021F}, {13, 0x0600021F}});
    EXPECT_EQ(sniper.sniper, 1);
    EXPECT_FALSE(has(sniper, s.types, 56));
    Creation t;
    // Parameter 13 naming 0x0600021F sets the flag only together with that script; any other id,
    // as in the next case, sets it without a script.
    EXPECT_EQ(t.one({{13, 0x0600021F}}).sniper, 0);
    Creation u;
    EXPECT_EQ(u.one({{13, 0x06000123}}).sniper, 1);
}

TEST(InstantiateGuard, HealthByKind) {
    Creation k;
    test::WeaponTableBuilder weapons;
    weapons.weapon(51).real_0c(6.5f);
    k.weapons = weapons.build();
    for (const std::uint32_t difficulty : {1u, 2u}) {
        k.refs.difficulty = difficulty;
        // Health doubles from difficulty 1 to 2: 6.5 becomes 13.0 for the first skin, and the
        // second, with three times as much, goes from 19.5 to 39.0.
        const float factor = difficulty == 1 ? 1.0f : 2.0f;
        Creation a;
        // refs.weapons already points at this member, so assigning the table is enough.
        a.weapons = k.weapons;
        a.refs.difficulty = difficulty;
        EXPECT_EQ(a.one({{0, 0x05000078}}).health, 6.5f * factor);
        Creation b;
        b.weapons = k.weapons;
        b.refs.difficulty = difficulty;
        const Drone big = b.one({{0, 0x050000BA}});
        EXPECT_EQ(big.health, 6.5f * factor * 3.0f);
        EXPECT_EQ(big.max_health, big.health);
    }
    Creation short_table;  // fewer than 52 records: 10.0
    EXPECT_EQ(short_table.one({{0, 0x05000078}}).health, 10.0f);
    Creation tough;
    tough.refs.level_id = 0x07000014;
    EXPECT_EQ(tough.one({{0, 0x05000026}}).health, 30.0f);
}

TEST(InstantiateGuard, CaptainsByDifficulty) {
    // Property 9, 5 and 8 make captains on difficulties 1, 2 and 3; none on 4.
    for (const std::uint32_t difficulty : {1u, 2u, 3u, 4u}) {
        Creation k;
        k.refs.difficulty = difficulty;
        // Group 0 is given values here because a captain's changes are worked from them: health 30
        // * 2 = 60, and a first class value of 8 / 2 = 4, since the accuracy modifier divides.
        Params p = test::defined_group_params(0, 8, 0, 30, 0, 0);
        p.push_back({5, 40});  // keep the placement's properties
        // All three bits are set, so each difficulty from 1 to 3 finds its own. Parameter 5 at 40
        // is needed, as the defaults would otherwise replace these bits.
        p.push_back({18, 1u << 9 | 1u << 5 | 1u << 8});
        const Drone g = k.one(p);
        SCOPED_TRACE(difficulty);
        const bool captain = difficulty != 4;
        EXPECT_EQ(g.captain, captain ? 1 : 0);
        EXPECT_EQ(g.character_id, captain ? 0x05000038u : SKIN);
        EXPECT_EQ(g.health, captain ? 60.0f : 30.0f);
        EXPECT_EQ(g.damage_scale, captain ? 3.0f : 1.0f);
        EXPECT_EQ(g.class_params[0], captain ? 4 : 8);
    }
}

TEST(CreateDrones, UnusableCaptainModifiersLeaveLiveCaptainsAndOneLine) {
    Creation k;
    k.tuning = {};  // a tuning read that failed
    // Two captains, so that a message printed once for each guard would show up as two lines.
    for (int i = 0; i < 2; ++i) {
        Params p{{5, 40}, {18, 1u << 9}};
        p.insert(p.begin(), {0, SKIN});
        k.kit.guard({static_cast<float>(i), 0, 0}, 0, p);
    }
    testing::internal::CaptureStderr();
    const std::vector<Drone> g = k.create();
    // Ends the capture before the ASSERT below, which could leave the test early with stderr still
    // redirected.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(g.size(), 2u);
    for (const Drone& c : g) {
        EXPECT_EQ(c.captain, 1);
        // With all modifiers zero, health is not multiplied down to 0 and the class value is not
        // divided by 0; both keep the values of a guard without a group.
        EXPECT_EQ(c.health, 10.0f);
        EXPECT_EQ(c.class_params[0], 5);
        EXPECT_EQ(c.damage_scale, 1.0f);
    }
    EXPECT_EQ(log,
              "guards: captain modifiers DroneCaptain_Mod_Health, DroneCaptain_Mod_BulletDamage, "
              "DroneCaptain_Mod_BulletAccuracy unusable; captains keep those values\n");
}

TEST(InstantiateGuard, SkinFlagsAndClass) {
    struct Case {
        std::uint32_t skin, level;
        std::uint8_t a, b, c;
        std::uint16_t model_class;
    };
    // Flag c of skin 0x0500005E depends on the level, so that skin appears twice. Skin 0x050000B1
    // is 177, of class 7.
    const Case cases[] = {
        {0x05000036, LEVEL, 1, 0, 0, 1},       {0x0500003B, LEVEL, 0, 1, 0, 12}, {0x05000053, LEVEL, 0, 0, 1, 23},
        {0x0500005E, 0x07000016, 1, 1, 1, 19}, {0x0500005E, LEVEL, 1, 1, 0, 19}, {0x050000B1, 0x07000014, 1, 0, 0, 7},
    };
    for (const Case& c : cases) {
        Creation k;
        k.refs.level_id = c.level;
        const Drone g = k.one({{0, c.skin}});
        SCOPED_TRACE(testing::Message() << std::hex << c.skin);
        EXPECT_EQ(g.model_flag_a, c.a);
        EXPECT_EQ(g.model_flag_b, c.b);
        EXPECT_EQ(g.model_flag_c, c.c);
        EXPECT_EQ(g.model_class, c.model_class);
    }
    Creation k;
    k.refs.level_id = 0x07000014;
    // On this level the skin is swapped for 0x8C = 140, which is also of class 7, so the class
    // above is the same for either.
    EXPECT_EQ(k.one({{0, 0x050000B1}}).character_id, 0x0500008Cu);
}

TEST(InstantiateGuard, PlacementBytesAndStartValues) {
    Creation k;
    // Most values are wider than a byte on purpose: the guard keeps the low eight bits, so 0x1FF
    // is stored as 0xFF and 0x30C as 0x0C.
    const Drone g = k.one({{3, 0x1FF},
                           {4, 6},
                           {6, 0x107},
                           {8, 12},
                           {10, 0x20A},
                           {12, 0x30C},
                           {15, 0x11},
                           {16, 0x102},
                           {21, 0x103},
                           {23, 0x417}});
    EXPECT_EQ(g.param_3, 0xFF);
    EXPECT_EQ(g.group, 6u);
    EXPECT_EQ(g.wake_channel, 7);
    EXPECT_EQ(g.param_10, 0x0A);
    EXPECT_EQ(g.param_12, 0x0C);
    EXPECT_EQ(g.type_class, 0x11);
    EXPECT_EQ(g.mode_arg, 2);
    EXPECT_EQ(g.alt_mode_arg, 3);
    EXPECT_EQ(g.param_23, 0x17);
    EXPECT_EQ(g.self_index, std::optional<std::uint64_t>(0));
    EXPECT_EQ(g.glow_code, 15);
    EXPECT_EQ(g.glow_strength, 256);
    EXPECT_EQ(g.in_play, 1);
    EXPECT_EQ(g.awake, 1);
    EXPECT_EQ(g.drawn, 1);
    EXPECT_EQ(g.near_guard, -1);
    // The largest finite float, paired with index -1: no near guard yet, and any real distance is
    // smaller.
    EXPECT_EQ(g.near_guard_dist, 3.4028235e38f);
    EXPECT_EQ(g.anim_rate, 1.0f);
    EXPECT_EQ(g.anim_state_after, 36u);
    EXPECT_LT(g.idle_phase, 10000u);
}

}  // namespace
}  // namespace gw::ai

namespace gw::ai {
namespace {

// A developer spawn without an override follows the placed guard's creation
// rules field for field, from the same position, heading and generator state.
TEST(DevGuard, WithoutAnOverrideMatchesThePlacedGuard) {
    const std::vector<std::pair<const char*, Params>> cases = {
        {"no parameters", {}},
        {"a defined group", test::defined_group_params(3, 1, 2, 40, 5, 6)},
        {"sight class 4 and override bytes", {{14, 4}, {16, 0x1F2}, {21, 7}, {11, 0x23}}},
        {"a sniper script", {{1, 0x0600021F}, {13, 0x0600021F}, {5, 40}}},
        {"special alert words", {{5, 100}, {23, 3u << 30}, {25, 2u << 30}, {9, 22}}},
        {"line script", {{1, 0x06000892}, {6, 0x1FF}, {8, 4}, {12, 9}, {15, 2}, {10, 3}}},
    };
    for (const auto& [name, params] : cases) {
        SCOPED_TRACE(name);
        Creation k;
        const Drone placed = k.one(params);
        // Rebuilds the list that one made, with the skin put in front, so both guards come from
        // the same parameters.
        Params with_skin = params;
        if (std::ranges::none_of(with_skin, [](const PlacementParam& q) { return q.tag == 0; }))
            with_skin.insert(with_skin.begin(), {0, SKIN});
        Rng rng = Rng::from_seed(7);
        // Takes the finished position, not the placement's, because this path does not probe for
        // the ground; the raw height would leave pos and home_position different. The generator
        // starts from the seed that create used, so the ranges and idle_phase agree as well.
        const Drone dev = build_dev_guard_opt(k.refs, placed.pos, placed.facing, std::nullopt, with_skin, rng);
// Names the field in the failure message, since the values alone would not tell which of the many
// checks failed.
#define GW_SAME(field) EXPECT_EQ(dev.field, placed.field) << #field
        GW_SAME(character_id);
        GW_SAME(variant);
        GW_SAME(guard_class);
        GW_SAME(weapon_class);
        GW_SAME(class_params);
        GW_SAME(health);
        GW_SAME(max_health);
        GW_SAME(bit_words);
        GW_SAME(saved_bits);
        GW_SAME(alt_alert);
        GW_SAME(held_weapon);
        GW_SAME(near_range);
        GW_SAME(far_range);
        GW_SAME(sight_range);
        GW_SAME(view_half_angle);
        GW_SAME(clip_size);
        GW_SAME(clip);
        GW_SAME(grenade_weapon);
        GW_SAME(grenades);
        GW_SAME(script_id);
        GW_SAME(idle_phase);
        GW_SAME(model_flag_a);
        GW_SAME(model_flag_b);
        GW_SAME(model_flag_c);
        GW_SAME(model_class);
        GW_SAME(pos);
        GW_SAME(home_position);
        GW_SAME(facing);
        GW_SAME(idle_heading);
        GW_SAME(alert);
        GW_SAME(alert_floor);
        GW_SAME(damage_scale);
        GW_SAME(group);
        GW_SAME(wake_mode);
        GW_SAME(wake_channel);
        GW_SAME(param_10);
        GW_SAME(param_12);
        GW_SAME(param_13);
        GW_SAME(sniper);
        GW_SAME(type_class);
        GW_SAME(mode_arg);
        GW_SAME(alt_mode_arg);
        GW_SAME(param_23);
        GW_SAME(drone_type);
        GW_SAME(script_variant);
        GW_SAME(saved_class);
        GW_SAME(script_flag);
        GW_SAME(scale_value);
        GW_SAME(in_play);
        GW_SAME(awake);
        GW_SAME(nav_area_state);
#undef GW_SAME
        // The class-4 guard skips the far draw here too. Comparing through string_view compares
        // the text; two char pointers would compare addresses.
        EXPECT_EQ(rng.draws, 3u - (name == std::string_view("sight class 4 and override bytes") ? 1u : 0u));
    }
}

TEST(DevGuard, TheOverrideAnswersTheKindTagAndFillsBothBytes) {
    Creation k;
    Rng rng = Rng::from_seed(7);
    const Params params{{0, SKIN}, {16, 1}, {21, 2}};
    // The override is cut to its low byte, 0x110 to 0x10, and wins over parameters 16 and 21,
    // which would otherwise give 1 and 2 as in the second build.
    const Drone with = build_dev_guard(k.refs, {1, 2, 3}, 0.25f, 0x110, params, rng);
    EXPECT_EQ(with.mode_arg, 0x10);
    EXPECT_EQ(with.alt_mode_arg, 0x10);
    EXPECT_EQ(with.pos, (Vec3{1, 2, 3}));  // no ground probe
    EXPECT_EQ(with.facing, 0.25f);
    const Drone without = build_dev_guard_opt(k.refs, {1, 2, 3}, 0.25f, std::nullopt, params, rng);
    EXPECT_EQ(without.mode_arg, 1);
    EXPECT_EQ(without.alt_mode_arg, 2);
    // An empty list: model 0, the default ranges and health.
    Rng fresh = Rng::from_seed(1);
    const Drone empty = build_dev_guard_opt(k.refs, {}, 0.0f, std::nullopt, {}, fresh);
    EXPECT_EQ(empty.character_id, 0u);
    EXPECT_EQ(empty.sight_range, 24.0f);
    // With no parameters the sight class is 0, so near is 12 plus a draw below 4, and far is 1
    // plus near plus another draw below 4.
    EXPECT_GE(empty.near_range, 12.0f);
    EXPECT_LT(empty.near_range, 16.0f);
    EXPECT_GE(empty.far_range, 1.0f + empty.near_range);
    EXPECT_LT(empty.far_range, 5.0f + empty.near_range);
    EXPECT_EQ(empty.health, 10.0f);
    EXPECT_EQ(empty.class_params, (std::array<std::uint8_t, 4>{5, 0, 0, 0}));
    // An absent parameter 9 acts like 0 and gives weapon 1.
    EXPECT_EQ(empty.held_weapon, 1u);
}

}  // namespace
}  // namespace gw::ai
