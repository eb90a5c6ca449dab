// The creation of a whole level's guards, frozen: thirty guards of every
// parameter kind with lights, spawner groups and group definitions, then the
// guard system state made from them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/rng.hpp"
#include "core/state_hash.hpp"
#include "game/ai/route.hpp"
#include "game/ai/setup/guard_creation.hpp"
#include "game/objects/lights.hpp"
#include "game/tick/tick.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/ai/guard_hash.hpp"
#include "support/game/ai/guard_params.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/nav/route_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::ai {
namespace {

using Params = std::vector<PlacementParam>;

// Property k sits in word k / 32 at bit k % 32; its descriptor keeps the word in the low three
// bits, the bit number from bit 3 up and k in the high byte. For k = 37 that is 1 | 5 << 3 | 37 <<
// 8 = 0x2529, with mask 0x20. Type 3's setting comes out as 0x00530013, while type 5, divisible by
// 5, has a zero high half: 0x00000015.
DroneTypes golden_types() {
    DroneTypes t;
    for (std::uint32_t k = 0; k < 96; ++k) {
        t.bit_descs.push_back(static_cast<std::uint16_t>(((k / 32) | (k % 32) << 3) | k << 8));
        t.bit_masks.push_back(1u << (k % 32));
    }
    // Type entries: the default action low, the start action high; type 3 a sniper.
    for (std::uint32_t m = 0; m < 32; ++m)
        t.settings.push_back({m == 3 ? std::optional<std::string>("NDrone2_initDTYPE_Sniper_b") : std::nullopt,
                              (m % 5 == 0 ? 0u : (0x50u + m)) << 16 | (0x10u + m)});
    return t;
}

// Holds one level's tables together with the refs that point at them. The pointers lead into this
// object's own members, so a level has to stay where it was constructed.
struct GoldenLevel {
    test::kit::LevelKit kit;
    DroneTypes types = golden_types();
    std::vector<DroneTypeRow> rows;
    WeaponTable weapons;
    TuningTable tuning{};
    TickRefs refs;
    test::NavLevel nav;

    explicit GoldenLevel(std::uint32_t difficulty) {
        kit.primary();
        const EntityRef floor = kit.model({.name = "floor", .collision = test::floor_grid({-20, 0, -20}, 8, 8, 5)});
        kit.place_instance(kit.primary(), floor, 0x19, test::scale_translate(1, {0, 0, 0}));
        kit.light({.position = {0, 3, 0}, .radius = 4, .colour = {1, 0.5f, 0}});
        kit.light({.position = {5, 3, 5}, .radius = 2, .colour = {0, 0, 1}});
        // Two spawners, for groups 5 and 6. Of the guards below, those with i % 6 == 2 are even
        // and carry group 5 in parameter 4; those with i % 6 == 3 are odd and carry group 6.
        kit.place({.kind_word = 0xF1, .params = {{0, 2}, {1, 5}, {2, 2}}});
        kit.place({.kind_word = 0xF1, .params = {{0, 2}, {1, 6}, {4, 3}}});
        // The four lists have 12, 8, 7 and 9 entries, so taking i modulo each length keeps
        // shifting the combinations. Adding an entry to one re-pairs the guards and changes the
        // frozen state.
        const std::uint32_t skins[] = {0x05000036, 0x05000078, 0x0500001E, 0x05000026, 0x0500003B, 0x05000053,
                                       0x050000BA, 0x0500005E, 0x0500002E, 0x05000006, 0x05000093, 0x050000B2};
        const std::uint32_t weapons_p9[] = {0, 1, 6, 18, 22, 28, 30, 62};
        const std::uint32_t grenades_p11[] = {0, 0x13, 0x22, 0x45, 0x53, 0x60, 0x70};
        const std::uint32_t scripts[] = {0,          0x06000000, 0x0600011D, 0x0600011F, 0x06000124,
                                         0x0600021F, 0x06000892, 0x0600089C, 0x06000500};
        for (std::uint32_t i = 0; i < 30; ++i) {
            // Goes in between guards 9 and 10, so its one draw moves the generator on for guards
            // 10 and later only.
            if (i == 10) kit.light_placement({1, 3, 1}, {{0, 6}, {1, 200}});
            // Guards 1, 5, 9 and so on define a group; the others only name group 0, 1 or 2. Guard
            // 1 defines group 1 and guard 17 group 0, while no guard defines group 2.
            Params p = i % 4 == 1 ? test::defined_group_params(i % 17, 3 + i, i % 8, 20 + i, i, 2 * i)
                                  : test::group_params(i % 3);
            p.push_back({0, skins[i % 12]});
            if (i % 7 != 0) p.push_back({1, scripts[i % 9]});
            // Parameter 2 is the lowest difficulty a guard exists on. Guards 4, 9, 14, 19, 24 and
            // 29 get 1, 2, 3, 4, 1 and 2, so at difficulty 3 only guard 19 is left out.
            if (i % 5 == 4) p.push_back({2, 1 + i % 4});
            p.push_back({3, 0x100 + i});
            if (i % 6 == 2 || i % 6 == 3) p.push_back({4, 5 + i % 2});
            if (i % 4 != 0) p.push_back({5, i % 4 == 1 ? 30u : i % 4 == 2 ? 40u : 100u});
            p.push_back({6, i % 3 == 0 ? 0u : 7u});
            p.push_back({8, i % 5 == 0 ? 0u : i % 5 == 1 ? 12u : 101u});
            p.push_back({9, weapons_p9[i % 8]});
            p.push_back({10, i});
            p.push_back({11, grenades_p11[i % 7]});
            p.push_back({12, 2 * i});
            if (i % 8 == 5) p.push_back({13, i % 16 == 5 ? 0x0600021Fu : 0x06000321u});
            // The sight class; guards 4, 11, 18 and 25 get class 4, which draws no far range.
            p.push_back({14, i % 7});
            p.push_back({16, i % 7});
            p.push_back({18, 0x01234567u * (i + 1)});
            p.push_back({19, 0x89ABCDEFu ^ (i << 5)});
            p.push_back({21, (i + 3) % 7});
            p.push_back({24, 0x5555AAAAu >> (i % 9)});
            p.push_back({25, 0xF0F0F0F0u ^ i});
            // Type classes through 0..20 (parameter 15 also names the group).
            p.push_back({15, i % 21});
            // All guards stand over the floor. Every third one is 0.2 above it, within reach of
            // the ground probe; the rest, at 9.0, find nothing and keep their own height.
            const float x = -15.0f + static_cast<float>(i);
            kit.guard({x, i % 3 == 0 ? 0.2f : 9.0f, static_cast<float>(i % 5) - 2.0f}, 0.1f * static_cast<float>(i),
                      std::move(p));
        }
        nav = test::nav_level(kit, {test::chain_path({{-16, 0, -2}, {-4, 0, -2}, {8, 0, 2}, {16, 0, 2}}),
                                    test::chain_path({{-10, 0, 10}, {10, 0, 10}}, test::kit::ai_path_flag::WALL)});
        test::WeaponTableBuilder w;
        // Record 51 gives the health of skins 0x05000078 and 0x050000BA, both in the list above.
        w.weapon(51).real_0c(7.5f);
        weapons = w.build();
        tuning.DroneCaptain_Mod_Health = 1.5f;
        tuning.DroneCaptain_Mod_BulletDamage = 1.25f;
        tuning.DroneCaptain_Mod_BulletAccuracy = 3.0f;
        rows = drone_type_rows(types);
        refs.drone_types = &types;
        refs.drone_type_rows = &rows;
        refs.weapons = &weapons;
        refs.tuning = &tuning;
        // A raw pointer into nav, so nav has to be filled before this and left alone afterwards.
        refs.world = nav.world.get();
        refs.nav = &nav.graph;
        refs.level_id = 0x07000009;
        refs.difficulty = difficulty;
    }
};

TEST(GuardCreationGolden, ThirtyGuardsAndTheirState) {
    GoldenLevel level(3);
    const Level lv = level.kit.level();
    objects::DynamicLights lights;
    Rng rng = Rng::from_seed(0x2468ACE1);
    std::vector<Drone> guards = create_drones(level.refs, lv, rng, lights);
    const PlacementSlots table = guard_group_table(3, lv, guard_group_states(lv.parts[*lv.primary_part()].placements));
    // Renumbers the guards it takes over, so the hash below reads d.guards and not the moved-from
    // vector.
    const Drones d = Drones::create(std::move(guards), rng);

    StateHash h;
    h.add(d.guards.size());
    for (const Drone& g : d.guards) test::hash_guard(h, g);
    for (const PlacementSlot& s : table.slots)
        for (const auto& group : s.groups) h.add(group);
    h.add(d.rng.draws).add(d.rng.a).add(d.rng.b).add(lights.lights.size());
    h.add(d.spawned_guards.size());
    // One guard lies above the difficulty; two lights and a light placement
    // draw once each, four guards of sight class 4 twice, the rest three times.
    EXPECT_EQ(d.guards.size(), 29u);
    EXPECT_EQ(d.rng.draws, 3u + 29u * 3u - 4u);
    // The counts are checked first: if only this line fails, the same guards and draws were made
    // but some hashed value differs.
    EXPECT_EQ(h.value(), 6826582056714163960u);
}

TEST(DronesCreate, NumbersTheGuardsAndContinuesTheGenerator) {
    std::vector<Drone> guards(3);
    guards[0].self_index = 7;
    guards[2].self_index = 7;
    for (Drone& g : guards) g.id = g.index_word = 99;
    Rng rng = Rng::from_seed(5);
    // One step moves the generator off its seed state, so the checks below can tell a continued
    // generator from a restarted one.
    rng.step();
    const Drones d = Drones::create(std::move(guards), rng);
    ASSERT_EQ(d.guards.size(), 3u);
    for (std::uint64_t i = 0; i < 3; ++i) {
        EXPECT_EQ(d.guards[i].id, i);
        EXPECT_EQ(d.guards[i].index_word, i);
        EXPECT_EQ(d.guards[i].walk_variant, i);
    }
    // An index that was set is replaced by the guard's own position, 7 becoming 0 and 2; one that
    // was unset stays unset.
    EXPECT_EQ(d.guards[0].self_index, std::optional<std::uint64_t>(0));
    EXPECT_FALSE(d.guards[1].self_index.has_value());
    EXPECT_EQ(d.guards[2].self_index, std::optional<std::uint64_t>(2));
    EXPECT_EQ(d.spawned_guards, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(d.rng.draws, rng.draws);
    EXPECT_EQ(d.rng.a, rng.a);
    EXPECT_EQ(d.rng.b, rng.b);
    // The further generators start from their fixed states, whatever the level.
    EXPECT_EQ(d.spare_rng_a.draws, 0u);
    EXPECT_EQ(d.spare_rng_a.a, 0xDE54C49Eu);
    EXPECT_EQ(d.spare_rng_b.b, 0x20940738u);
    EXPECT_EQ(d.player_health.health, 100.0f);
    EXPECT_EQ(d.inventory.loaded.size(), 115u);
    EXPECT_EQ(d.inventory.rounds.size(), 34u);

    const Drones empty = Drones::create({}, rng);
    EXPECT_TRUE(empty.guards.empty());
    EXPECT_TRUE(empty.spawned_guards.empty());
    EXPECT_EQ(empty.inventory.loaded.size(), 115u);
    EXPECT_EQ(empty.start_values, TickStartValues{});
}

TEST(GuardCreation, HomePathAgreesWithTheLazyLookUp) {
    GoldenLevel level(4);
    const Level lv = level.kit.level();
    objects::DynamicLights lights;
    Rng rng = Rng::from_seed(1);
    const std::vector<Drone> guards = create_drones(level.refs, lv, rng, lights);
    ASSERT_FALSE(guards.empty());
    for (const Drone& g : guards) {
        Drone lazy = g;
        // Overwrites the state copied from g, so that the comparison is with what find_nav_area
        // sets.
        lazy.nav_area_state = 2;
        find_nav_area(lazy, level.nav.graph);
        EXPECT_EQ(g.nav_area_state, lazy.nav_area_state) << g.control_key;
        EXPECT_EQ(g.nav_area, lazy.nav_area) << g.control_key;
    }
    // Without a graph nothing is looked at.
    level.refs.nav = nullptr;
    Rng again = Rng::from_seed(1);
    for (const Drone& g : create_drones(level.refs, lv, again, lights)) EXPECT_EQ(g.nav_area_state, 0u);
}

TEST(DroneTypeRows, TheLowHalfIsTheDefaultState) {
    DroneTypes t;
    // The second setting has a zero high half and the top bit of the low half set, which must come
    // through as 0x8000, not as a negative number.
    t.settings = {{std::nullopt, 0x00560010}, {std::string("x"), 0x8000}};
    const std::vector<DroneTypeRow> rows = drone_type_rows(t);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].default_state, 0x10);
    EXPECT_EQ(rows[1].default_state, 0x8000);
}

}  // namespace
}  // namespace gw::ai
