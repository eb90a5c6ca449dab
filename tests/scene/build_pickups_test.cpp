/*
 * Checks that the list of pick-ups worked out by pickup_phase is the one the built scene's
 * simulation holds, with and without a match. The level gets three placements and one script
 * actor, of which three become pick-ups when tables are present and two when they aren't.
 * Placements come first and the script's item last, and the tests rely on that order.
 */
#include "scene/build_pickups.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "game/sim/level_pickups.hpp"
#include "scene/scene.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/level_scene_kit.hpp"
#include "support/script/script_asm.hpp"

namespace gw::test {
namespace {

constexpr std::uint32_t PICKUP_MODEL = 0x02000F00;
constexpr std::uint32_t GUN_MODEL = 0x02000F10;
constexpr std::uint32_t SCRIPT_KEY = 0x44;
constexpr std::uint32_t MATCH_SET = 1;  // weapons 2, 6, 10, 16 and 66

// The kit's level with pick-ups: in the primary part a plain item, a
// weapon placement of kind 9 and a placement that gives none; a script
// stream placing one more.
Level pickup_level(const LevelSceneKit& kit) {
    // Both models go into the props part while the placements sit in the main part, so they are
    // found by id through entity_index.
    Level level = kit.level();
    for (const std::uint32_t id : {PICKUP_MODEL, GUN_MODEL}) {
        LevelEntity m;
        m.id = static_cast<std::int32_t>(id);
        m.bounds_centre = {0.0f, 0.2f, 0.0f};
        m.bounds_radius = 0.4f;
        // The index entry is made before the push, so the current size is the index the new model
        // will get.
        level.entity_index.emplace(m.id,
                                   EntityRef{level_scene::PROPS, level.parts[level_scene::PROPS].entities.size()});
        level.parts[level_scene::PROPS].entities.push_back(m);
    }
    std::vector<Placement>& main = level.parts[level_scene::MAIN].placements;
    const auto pickup = [&main](std::vector<PlacementParam> tags, Vec3 at) {
        Placement p;
        p.params = std::move(tags);
        p.entity_id = static_cast<std::int32_t>(PICKUP_MODEL);
        p.kind_word = sim::PICKUP_PLACEMENT_KIND;
        p.position = at;
        main.push_back(std::move(p));
    };
    pickup({{0, 1}, {1, 18}, {2, 30}, {6, 5}}, {3, 0.5f, 2});
    pickup({{0, 9}, {1, 3}}, {6, 0.5f, -2});
    // With 0xFFFF in tag 1 this placement gives no pick-up, so the test with tables counts three
    // and not four.
    pickup({{0, 1}, {1, 0xFFFF}}, {7, 0.5f, 0});
    ScriptAsm code;
    // The script's actor becomes the pick-up with weapon number 40.
    code.actor(PICKUP_MODEL, 0xF0, {2, 40});
    NisScript script;
    script.id = SCRIPT_KEY;
    script.keys.emplace_back();
    script.streams.push_back({code.bytes(), 0, 0});
    level.cutscene_scripts[SCRIPT_KEY] = std::move(script);
    return level;
}

sim::SceneBuildTables pickup_tables(const LevelSceneKit& kit) {
    sim::SceneBuildTables t = kit.tables();
    // Records for both outcomes of the kind 9 placement: 30 in single player and 10 in a match
    // with MATCH_SET.
    for (const std::uint16_t w : {std::uint16_t{30}, std::uint16_t{10}})
        set_weapon(*t.weapons, w, WeaponRecordBuilder().slot(w).clip_size(w).effect(GUN_MODEL));
    return t;
}

scene::Scene build_pickup_scene(const Level& level, const LevelSceneKit& kit, const sim::SceneBuildTables* tables,
                                const mp::MatchStart* match) {
    scene::LoadTimeline timeline;
    SteppingClock clock;
    return scene::Scene::build(level, true, kit.skeletons(), kit.anim_banks(), tables, 2, match, timeline, clock);
}

TEST(BuildPickups, TheSceneAndTheSimulationStartFromOneList) {
    const LevelSceneKit kit;
    const Level level = pickup_level(kit);
    const sim::SceneBuildTables tables = pickup_tables(kit);
    const mp::MatchStart match = LevelSceneKit::match(MATCH_SET);
    for (const mp::MatchStart* m : {static_cast<const mp::MatchStart*>(nullptr), &match}) {
        SCOPED_TRACE(m ? "match" : "single player");
        const scene::PickupPhase phase = scene::pickup_phase(level, &tables, m);
        ASSERT_EQ(phase.pickups.size(), 3u);
        EXPECT_EQ(phase.pickups[1].weapon, m ? 10 : 30) << "the kind-9 placement follows the match's weapons";
        // Index 2 is the script's item, after the two from placements.
        EXPECT_EQ(phase.pickups[2].placed, 1);
        EXPECT_EQ(phase.mp_weapons.has_value(), m != nullptr);

        const scene::Scene s = build_pickup_scene(level, kit, &tables, m);
        ASSERT_TRUE(s.sim);
        const std::vector<ai::Pickup>& list = s.sim->drones.pickups;
        ASSERT_GE(list.size(), phase.pickups.size());
        // The simulation's list may hold other pick-ups in front, so the phase's items are looked
        // for at its end.
        const std::size_t start = list.size() - phase.pickups.size();
        const std::span<const ai::Pickup> appended(list.data() + start, phase.pickups.size());
        for (std::size_t k = 0; k < phase.pickups.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_TRUE(appended[k] == phase.pickups[k]);
        }
        // The script's item is third in the phase, so its position in the whole list is start + 2.
        const sim::PickupPositions positions{{{SCRIPT_KEY, 0}, start + 2}};
        EXPECT_EQ(s.sim->object_pickups, positions);
    }
}

TEST(BuildPickups, WithoutTablesThePhaseHasNoWeaponsAndNoBonus) {
    const LevelSceneKit kit;
    const Level level = pickup_level(kit);
    const scene::PickupPhase phase = scene::pickup_phase(level, nullptr, nullptr);
    EXPECT_TRUE(phase.weapon_tables.weapons.empty());
    EXPECT_FALSE(phase.mission_bit);
    EXPECT_FALSE(phase.mp_weapons);
    EXPECT_EQ(phase.id_map, anim::build_model_id_map(level));
    // The plain items stand without tables; the weapon has no record to become.
    ASSERT_EQ(phase.pickups.size(), 2u);
    // With the weapon dropped the list closes up, and the script's item moves from index 2 to 1.
    EXPECT_EQ(phase.pickups[0].weapon, 18);
    EXPECT_EQ(phase.pickups[1].weapon, 40);
}

}  // namespace
}  // namespace gw::test
