// The characters phase of the scene build, through whole scene builds: placed
// characters and guards with their held weapons and parked copies, characters
// made only of bone-bound models, and the parked bodies of a match's slots.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "scene/scene.hpp"
#include "scene/scene_test_values.hpp"
#include "support/scene/character_kit.hpp"

namespace gw::scene {
namespace {

// The three body meshes are separate models, so a skin listing several of them shows whether the
// build makes one skinned model per mesh.
constexpr std::uint32_t BODY = 0x02000100, HEAD = 0x02000101, LEGS = 0x02000102;
constexpr std::uint32_t GUN_PART = 0x02000200, FLASH = 0x02000201;
constexpr std::uint32_t SOLDIER = 0x05000001, TRIO = 0x05000003;
constexpr std::uint32_t KIND_CHARACTER = 0x10, KIND_GUARD = 0x0F, KIND_SPAWNER = 0xF1, KIND_PART_CHARACTER = 0xF3;

// The indices of the vertex extras bound to instance `instance`.
std::size_t extras_of_instance(const Scene& s, std::uint32_t instance) {
    // The result is a count. Both the flag and the index must match, so an extra whose
    // instance_present is 0 is left out even when its instance field happens to equal the index
    // asked for, which matters most for instance 0.
    std::size_t n = 0;
    for (const VertexExtra& e : s.vertex_extras)
        if (e.instance_present != 0 && e.instance == instance) ++n;
    return n;
}

// Counts the extras that belong to a skinned mesh itself: no instance is bound to them and their
// owner is the mesh's index in skinned_models. Extras of held weapons and worn parts have
// instance_present set and are left to extras_of_instance.
std::size_t extras_of_model(const Scene& s, std::uint32_t owner) {
    std::size_t n = 0;
    for (const VertexExtra& e : s.vertex_extras)
        if (e.instance_present == 0 && e.owner == owner) ++n;
    return n;
}

// The tests below use group 4 for muzzle flashes and group 2 for meshes drawn as static geometry.
std::size_t draws_of_group(const Scene& s, std::uint8_t group) {
    std::size_t n = 0;
    for (const DrawRecord& d : s.draws) n += d.group == group ? 1 : 0;
    return n;
}

// The lines of captured standard error that begin with `prefix`.
std::vector<std::string> lines_with(const std::string& text, const std::string& prefix) {
    // Keeps the matching lines in the order they were written and drops everything else the build
    // prints, so a test can compare the whole vector and also catch an unexpected extra message. A
    // last line without a newline is still seen.
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) out.push_back(line);
    return out;
}

// A level with a skeleton, three skinned body models, a gun and its flash.
test::CharacterLevel armoury() {
    // No skin is added here, so a test must add the skins it places. The body models are marked
    // skinned and the gun and flash are not. The short names let a test tell which mesh a skinned
    // model was made from.
    test::CharacterLevel k;
    k.add_skeleton(SKELETON);
    k.add_model(BODY, true, {}, "body");
    k.add_model(HEAD, true, {0, 1, 0}, "head");
    k.add_model(LEGS, true, {0, 2, 0}, "legs");
    k.add_model(GUN_PART, false, {0, 3, 0}, "gun");
    k.add_model(FLASH, false, {0, 4, 0}, "flash");
    return k;
}

// Weapon 1 on hand point kind 2 with its flash on kind 3.
sim::SceneBuildTables armed_tables() {
    // Weapon 1 is the one a character holds when its placement has no tag 9, so tests using these
    // tables need no weapon tag. The word at 0x4C names the flash model, and the flash hangs on
    // the point kind one above the hand's, here 2 + 1 = 3.
    sim::SceneBuildTables t = test::character_tables();
    test::set_weapon(
        *t.weapons, 1,
        test::WeaponRecordBuilder{}.effect(GUN_PART).attachment(2).u32(0x4C, FLASH).flash_colour(10, 20, 30));
    return t;
}

// Follows two characters from placement to meshes and held weapon instances, one with a single
// mesh and one with three, to show that the mesh count does not multiply the weapons.
TEST(BuildCharacters, EveryMeshACharacterAndOneHeldWeaponPerCharacter) {
    test::CharacterLevel k = armoury();
    k.add_skin(SOLDIER, SKELETON, {BODY});
    // The empty entry in the middle must be skipped without ending the list: three of the four
    // entries become meshes.
    k.add_skin(TRIO, SKELETON, {BODY, std::nullopt, HEAD, LEGS});
    // A quarter turn about y, as (x, y, z, w) with sin 45° and cos 45°. Being different from the
    // identity, it shows that the hand point's own rotation reaches the weapon's transform.
    const Quat turn{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    for (const std::uint32_t skin : {SOLDIER, TRIO}) {
        k.add_attach_point(skin, 2, -1);  // hangs nothing: the next kind-2 point is the hand
        k.add_attach_point(skin, 2, 1, turn, {0.5f, 0.0f, 0.0f});
        k.add_attach_point(skin, 3, 2, {0, 0, 0, 1}, {0.0f, 0.25f, 0.0f});
    }
    k.place(KIND_CHARACTER, {1, 0, 2}, {{0, SOLDIER}});
    k.place(KIND_CHARACTER, {4, 0, 4}, {{0, TRIO}}, -1, {0.0f, 1.0f, 0.0f});
    const sim::SceneBuildTables t = armed_tables();
    const Scene s = test::build_character_scene(k, &t);

    // One mesh for the first character plus three for the second. Meshes follow placement order,
    // then the order within the skin, so index 0 belongs to SOLDIER and 1 to 3 to TRIO.
    ASSERT_EQ(s.skinned_models.size(), 4u);
    const std::vector<std::string> names = {"body", "body", "head", "legs"};
    for (std::uint32_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const SkinnedModel& m = s.skinned_models[c];
        EXPECT_EQ(std::string(m.name.begin(), m.name.end()), names[c]);
        EXPECT_EQ(m.skin.id, c == 0 ? SOLDIER : TRIO);
        EXPECT_EQ(m.skeleton_id, SKELETON);
        EXPECT_EQ(m.bones.size(), 4u);
        EXPECT_FALSE(m.extra.has_value());
        EXPECT_FALSE(m.alt_name.has_value());
        EXPECT_EQ(m.spawn_state, 0u);
        EXPECT_GT(extras_of_model(s, c), 0u);
    }
    // The last mesh of the second character is checked, which shows that the placement's angles
    // and position reach the later meshes too.
    EXPECT_EQ(s.skinned_models[3].transform, rotation_from_angles({0.0f, 1.0f, 0.0f}, {4, 0, 4}));

    // Held, detached and flash for each of the two characters; the trio's
    // weapon belongs to its first mesh.
    ASSERT_EQ(s.instances.size(), 6u);
    // Owners are indices into skinned_models: 0 is SOLDIER's only mesh and 1 is TRIO's first.
    // Meshes 2 and 3 own no weapon.
    for (const std::uint32_t owner : {0u, 1u}) {
        SCOPED_TRACE(owner);
        // Each character adds a run of three instances in the order held, detached, flash, so the
        // runs start at 0 and 3.
        const std::size_t a = owner == 0 ? 0 : 3;
        const SceneInstance& held = s.instances[a];
        EXPECT_EQ(held.kind, 0u);
        EXPECT_EQ(held.bone, 1);
        EXPECT_EQ(held.transform, quat_to_matrix(turn, {0.5f, 0.0f, 0.0f}));
        EXPECT_EQ(held.owner, owner);
        EXPECT_EQ(held.detached, 0u);
        // The detached copy sits on bone 0 but keeps the transform of the hand point, so it
        // differs from the held one in its bone and its flag and not in its matrix.
        const SceneInstance& detached = s.instances[a + 1];
        EXPECT_EQ(detached.bone, 0);
        EXPECT_EQ(detached.detached, 1u);
        EXPECT_EQ(detached.transform, held.transform);
        EXPECT_EQ(detached.owner, owner);
        const SceneInstance& flash = s.instances[a + 2];
        EXPECT_EQ(flash.bone, 2);
        EXPECT_EQ(flash.flash, 1u);
        // The record was given the colour as 10, 20, 30 and the instance carries the three bytes
        // in reverse order.
        EXPECT_EQ(flash.flash_colour, (std::array<std::uint8_t, 3>{30, 20, 10}));
        EXPECT_EQ(flash.transform, quat_to_matrix({0, 0, 0, 1}, {0.0f, 0.25f, 0.0f}));
        EXPECT_EQ(flash.owner, owner);
        for (std::size_t i = a; i < a + 3; ++i) EXPECT_GT(extras_of_instance(s, static_cast<std::uint32_t>(i)), 0u);
    }
    EXPECT_EQ(draws_of_group(s, 4), 1u);  // the two flashes share their material
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

// Covers how tag 9, the skin and the weapon table together decide the held weapon, and which
// missing pieces leave the character with empty hands.
TEST(BuildCharacters, TheWeaponACharacterHolds) {
    // Each weapon hangs on its own point kind (20 + w) whose bone (100 + w)
    // tells which weapon the character holds.
    constexpr std::uint32_t CLASS_11 = 0x0500001E, CLASS_1 = 0x05000036;
    // For example weapon 19 hangs on point kind 39 at bone 119. Weapon 115 gets a record and a
    // point like the others, so its empty result comes from the limit on weapon numbers and not
    // from missing data.
    const std::vector<std::uint32_t> weapons = {0, 1, 18, 19, 20, 21, 114, 115};
    struct Case {
        const char* what;
        std::uint32_t skin;
        std::vector<PlacementParam> tags;
        // An empty value means the character is built but no weapon instance is made, neither held
        // nor detached.
        std::optional<std::int64_t> bone;
    };
    const Case cases[] = {
        {"no weapon tag: weapon 1", CLASS_1, {}, 101},
        {"the one skin that holds weapon 0 by default", CLASS_11, {}, 100},
        {"the tag names the weapon", CLASS_1, {{9, 19}}, 119},
        {"only the first tag 9 counts", CLASS_1, {{9, 19}, {9, 21}}, 119},
        {"class 11 holds 20 for 18", CLASS_11, {{9, 18}}, 120},
        {"class 11 holds 20 for 21", CLASS_11, {{9, 21}}, 120},
        {"class 11 keeps 19", CLASS_11, {{9, 19}}, 119},
        {"another class keeps 18", CLASS_1, {{9, 18}}, 118},
        {"the last weapon", CLASS_1, {{9, 114}}, 214},
        {"past the last weapon", CLASS_1, {{9, 115}}, std::nullopt},
        {"a weapon without a record", CLASS_1, {{9, 200}}, std::nullopt},
        {"a weapon without a model", CLASS_1, {{9, 3}}, std::nullopt},
        {"a hand point the skin lacks", CLASS_1, {{9, 4}}, std::nullopt},
        {"a model the level lacks", CLASS_1, {{9, 5}}, std::nullopt},
        {"hand point 255 is kind 0", CLASS_1, {{9, 6}}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CharacterLevel k = armoury();
        k.add_skin(c.skin, SKELETON, {BODY});
        for (const std::uint32_t w : weapons) k.add_attach_point(c.skin, 20 + w, static_cast<std::int32_t>(100 + w));
        // The only point of kind 0, at bone 7, which no numbered weapon uses. Weapon 6 reaches it
        // because its attachment value 255 is read as kind 0.
        k.add_attach_point(c.skin, 0, 7);
        // Tag 0 names the skin and the case's tags follow in their written order, which the case
        // with two tags 9 depends on.
        std::vector<PlacementParam> tags = {{0, c.skin}};
        tags.insert(tags.end(), c.tags.begin(), c.tags.end());
        k.place(KIND_CHARACTER, {1, 0, 1}, tags);

        sim::SceneBuildTables t = test::character_tables();
        // These records name no flash model, so a weapon that is found gives exactly two
        // instances.
        for (const std::uint32_t w : weapons)
            test::set_weapon(
                *t.weapons, w,
                test::WeaponRecordBuilder{}.effect(GUN_PART).attachment(static_cast<std::uint8_t>(20 + w)));
        // Weapon 4 asks for point kind 90, which the skin does not have, while its model exists.
        test::set_weapon(*t.weapons, 4, test::WeaponRecordBuilder{}.effect(GUN_PART).attachment(90));
        // Weapon 5 is the opposite case: kind 21 exists, as it is weapon 1's point, but the level
        // has no such model. Each failure is thus tested with the other condition met.
        test::set_weapon(*t.weapons, 5, test::WeaponRecordBuilder{}.effect(0x02000999).attachment(21));
        test::set_weapon(*t.weapons, 6, test::WeaponRecordBuilder{}.effect(GUN_PART).attachment(255));
        const Scene s = test::build_character_scene(k, &t);

        // The body is expected in every case, since a weapon that cannot be hung must not take the
        // character away with it.
        ASSERT_EQ(s.skinned_models.size(), 1u);
        if (c.bone) {
            ASSERT_EQ(s.instances.size(), 2u);
            EXPECT_EQ(s.instances[0].bone, *c.bone);
            EXPECT_EQ(s.instances[1].detached, 1u);
        } else {
            EXPECT_TRUE(s.instances.empty());
        }
        EXPECT_TRUE(test::palette_reference_faults(s).empty());
    }
}

// A missing flash must never cost the character its weapon: the held and detached instances stay
// in every case, and only the third instance comes and goes.
TEST(BuildCharacters, TheFlashNeedsItsPointAndModel) {
    struct Case {
        const char* what;
        std::uint32_t flash_model;
        bool muzzle_point;
        std::size_t instances;
    };
    const Case cases[] = {
        {"both there", FLASH, true, 3},
        {"no point of the next kind", FLASH, false, 2},
        {"a flash model the level lacks", 0x02000999, true, 2},
        {"no light", 0, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CharacterLevel k = armoury();
        k.add_skin(SOLDIER, SKELETON, {BODY});
        k.add_attach_point(SOLDIER, 2, 1);
        // Kind 3 is the hand's kind 2 plus one. Without this point the flash model is still in the
        // level but has nowhere to hang.
        if (c.muzzle_point) k.add_attach_point(SOLDIER, 3, 2);
        k.place(KIND_CHARACTER, {1, 0, 1}, {{0, SOLDIER}});
        sim::SceneBuildTables t = test::character_tables();
        test::set_weapon(*t.weapons, 1,
                         test::WeaponRecordBuilder{}.effect(GUN_PART).attachment(2).u32(0x4C, c.flash_model));
        const Scene s = test::build_character_scene(k, &t);
        EXPECT_EQ(s.instances.size(), c.instances);
        // Group 4 has a draw exactly when the flash instance was made, so a skipped flash leaves
        // no draw behind.
        EXPECT_EQ(draws_of_group(s, 4), c.instances == 3 ? 1u : 0u);
        EXPECT_TRUE(test::palette_reference_faults(s).empty());
    }
}

TEST(BuildCharacters, NoWeaponsWithoutTheWeaponTable) {
    test::CharacterLevel k = armoury();
    k.add_skin(SOLDIER, SKELETON, {BODY});
    k.add_attach_point(SOLDIER, 2, 1);
    k.place(KIND_CHARACTER, {1, 0, 1}, {{0, SOLDIER}});
    // Everything else a weapon needs is present, namely the hand point, the gun model and tag-free
    // weapon 1, so the empty instance list can only come from the missing table.
    sim::SceneBuildTables t = armed_tables();
    t.weapons.reset();
    // Runs once with tables that lack only the weapons and once with no tables at all. The casts
    // give both list elements one type, without which the braced list would not compile.
    for (const sim::SceneBuildTables* tables :
         {static_cast<const sim::SceneBuildTables*>(&t), static_cast<const sim::SceneBuildTables*>(nullptr)}) {
        const Scene s = test::build_character_scene(k, tables);
        EXPECT_EQ(s.skinned_models.size(), 1u);
        EXPECT_TRUE(s.instances.empty());
    }
}

// Separates three outcomes for a placed skin: a skinned character, a static draw when the mesh or
// the skin cannot be bound to bones, and nothing at all when the skeleton is unknown.
TEST(BuildCharacters, UnskinnedMeshesDrawStaticAndUnknownSkeletonsAreSkipped) {
    struct Case {
        const char* what;
        bool skinned_model;
        std::size_t bone_records;
        std::uint8_t skeleton;
        std::size_t characters, static_draws;
    };
    // Each row after the first changes one condition of the working one. The last row expects 0
    // and 0: an unloaded skeleton does not fall back to a static draw.
    const Case cases[] = {
        {"a skinned model", true, 4, SKELETON, 1, 0},
        {"an unskinned model", false, 4, SKELETON, 0, 1},
        {"a skin without bone records", true, 0, SKELETON, 0, 1},
        {"a skeleton not loaded", true, 4, 9, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CharacterLevel k;
        k.add_skeleton(SKELETON);
        k.add_model(BODY, c.skinned_model);
        k.add_model(GUN_PART, false);
        k.add_skin(SOLDIER, c.skeleton, {BODY}, c.bone_records);
        k.add_attach_point(SOLDIER, 2, 1);
        // A placement model the level lacks, so the static world draws nothing of it.
        k.place(KIND_CHARACTER, {1, 0, 1}, {{0, SOLDIER}}, 0x02000999);
        // The weapon tables are armed so that the test also shows that a placement which yields no
        // character gets no weapon either.
        const sim::SceneBuildTables t = armed_tables();
        const Scene s = test::build_character_scene(k, &t);
        EXPECT_EQ(s.skinned_models.size(), c.characters);
        EXPECT_EQ(s.instances.size(), c.characters * 2);  // held and detached; no flash model
        EXPECT_EQ(draws_of_group(s, 2), c.static_draws);
        // With no character in the scene there is no skinned model to point at, and the extras of
        // the static mesh carry owner 0.
        if (c.static_draws != 0) {
            for (const VertexExtra& e : s.vertex_extras) EXPECT_EQ(e.owner, 0u);
        }
        EXPECT_TRUE(test::palette_reference_faults(s).empty());
    }
}

// Placed guards take their spawn state from the spawner of their group, while the parked copies
// made for each guard skin have a state of their own.
TEST(BuildCharacters, ParkedGuardCopiesAndSpawnerStates) {
    test::CharacterLevel k = armoury();
    k.add_skin(SOLDIER, SKELETON, {BODY, HEAD});
    k.add_skin(TRIO, SKELETON, {LEGS});
    // A spawner of group 7 that holds its guards back with value 9.
    k.place(KIND_SPAWNER, {0, 0, 0}, {{0, 2}, {1, 7}, {2, 1}, {4, 9}});
    // Tag 4 puts this guard in group 7, the spawner's group. The next guard has no tag 4 and so
    // serves as the one outside any group.
    k.place(KIND_GUARD, {5, 0, 5}, {{0, SOLDIER}, {4, 7}});
    k.place(KIND_GUARD, {6, 0, 6}, {{0, TRIO}});
    const sim::SceneBuildTables t = test::character_tables();
    const Scene s = test::build_character_scene(k, &t);

    // The guards' own three meshes, then three parked copies of each skin.
    ASSERT_EQ(s.skinned_models.size(), 3u + 3 * 2 + 3 * 1);
    // Both meshes of the grouped guard get the state, not just the first, and spawn_extra carries
    // the spawner's value 9.
    EXPECT_EQ(s.skinned_models[0].spawn_state, 2u);
    EXPECT_EQ(s.skinned_models[0].spawn_extra, 9u);
    EXPECT_EQ(s.skinned_models[1].spawn_state, 2u);
    EXPECT_EQ(s.skinned_models[2].spawn_state, 0u);  // in no group
    EXPECT_EQ(s.skinned_models[2].spawn_extra, 0u);

    ASSERT_EQ(s.parked_skins.size(), 6u);
    for (std::size_t p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        const ParkedSkin& parked = s.parked_skins[p];
        // The x position steps down by one for each parked copy and does not restart at the second
        // skin, so copies 0 to 5 stand at -1000000 to -1000005. A float holds these whole numbers
        // exactly, so they can be compared for equality.
        const float x = -1000000.0f - static_cast<float>(p);
        EXPECT_EQ(parked.position.x, x);
        EXPECT_EQ(parked.position.y, -1000000.0f);
        const bool soldier = p < 3;
        EXPECT_EQ(parked.skin, soldier ? SOLDIER : TRIO);
        // Indices go on after the three placed meshes. SOLDIER has two per copy, so p = 0 gives 3,
        // 4 and p = 2 gives 7, 8. TRIO has one here, so p = 3 gives 9 and p = 5 gives 11.
        const std::vector<std::uint64_t> characters =
            soldier ? std::vector<std::uint64_t>{3 + 2 * p, 4 + 2 * p} : std::vector<std::uint64_t>{9 + (p - 3)};
        EXPECT_EQ(parked.characters, characters);
        // The placement's tags are kept as one flat list of key and value in turn, so {0,
        // SOLDIER}, {4, 7} becomes four words.
        EXPECT_EQ(parked.tags,
                  soldier ? (std::vector<std::uint32_t>{0, SOLDIER, 4, 7}) : (std::vector<std::uint32_t>{0, TRIO}));
        // Parked copies are in state 2 even when their guard was in no group, and they do not
        // inherit the spawner's 9.
        for (const std::uint64_t c : characters) {
            EXPECT_EQ(s.skinned_models[c].spawn_state, 2u);
            EXPECT_EQ(s.skinned_models[c].spawn_extra, 0u);
        }
    }
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

// The two skins list different models, so the result shows which skin the meshes were really taken
// from.
TEST(BuildCharacters, AGuardWearsTheSkinItsDifficultyGaveIt) {
    // On this level the guards of one skin always wear another; the guard's
    // meshes come from the new skin while its placement still names the old.
    constexpr std::uint32_t OLD = 0x050000B1, NEW = 0x0500008C;
    test::CharacterLevel k = armoury();
    k.add_skin(OLD, SKELETON, {BODY});
    k.add_skin(NEW, SKELETON, {HEAD});
    k.place(KIND_GUARD, {1, 0, 0}, {{0, OLD}}, 0x02000999);
    // The level id passed here selects the rule under test.
    sim::SceneBuildTables t = test::character_tables(0x07000014);
    DroneTypes bits;
    bits.bit_descs.assign(10, 0x0100);  // no difficulty variant
    bits.bit_masks = {0x1};
    t.guard_bits = bits;
    const Scene s = test::build_character_scene(k, &t);
    // Only the first mesh is checked, because parked copies of guards can follow it in the list.
    ASSERT_FALSE(s.skinned_models.empty());
    EXPECT_EQ(s.skinned_models[0].skin.id, NEW);
    EXPECT_EQ(std::string(s.skinned_models[0].name.begin(), s.skinned_models[0].name.end()), "head");
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

// Shows where a character's starting script is looked up and which of the script's records become
// playable steps.
TEST(BuildCharacters, StartAnimation) {
    constexpr std::uint32_t PLACED_SCRIPT = 0x06000123, ROW_SCRIPT = 0x06000500;
    // The frame count doubles as a label: the script's id comes back as frame_count, so 40, 50 or
    // 60 tells which script was chosen.
    const auto script_of = [](std::uint32_t frames) {
        SequenceTable script;
        script.records = {
            {.values = {3, 9, 0x42}, .kind = 0},  // an animation of the character's bank
            {.values = {1, 2}, .kind = 0},        // too short to name one
            {.values = {4, 8, 0x42}, .kind = 1},  // not an animation entry
            {.values = {5, 6, 0x43}, .kind = 0},  // of another skeleton's bank
            {.values = {0x10, 0x20, 0x44}, .kind = 0},
        };
        script.id = frames;
        script.value = 7;
        script.flag = true;
        return script;
    };
    struct Case {
        const char* what;
        std::vector<PlacementParam> tags;
        bool with_scripts;
        std::optional<std::uint32_t> frames;
    };
    // A script id that the tables lack gives no animation, even though the row's own scripts are
    // loaded: there is no fallback from a named script to the row.
    const Case cases[] = {
        {"the placement's script", {{1, PLACED_SCRIPT}}, true, 40},
        {"0x06000892 takes the row's entry 15", {{1, 0x06000892}}, true, 50},
        {"no tag 1: the row's entry", {}, true, 60},
        {"a script the tables lack", {{1, 0x06000124}}, true, std::nullopt},
        {"no scripts at all", {{1, PLACED_SCRIPT}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::CharacterLevel k = armoury();
        k.add_skin(SOLDIER, SKELETON, {BODY});
        // The order of these pushes fixes the indices expected in the steps: 0x41 is 0, 0x42 is 1
        // and 0x44 is 2. The unused 0x41 comes first so that no expected index is 0. Animation
        // 0x43 goes only into another skeleton's bank.
        AnimChannelBlock anim;
        anim.id = 0x04000041;
        k.banks[SKELETON].push_back(anim);
        anim.id = 0x04000042;
        k.banks[SKELETON].push_back(anim);
        anim.id = 0x04000044;
        k.banks[SKELETON].push_back(anim);
        anim.id = 0x04000043;
        k.banks[SKELETON + 1].push_back(anim);
        std::vector<PlacementParam> tags = {{0, SOLDIER}};
        tags.insert(tags.end(), c.tags.begin(), c.tags.end());
        k.place(KIND_CHARACTER, {1, 0, 1}, tags);

        sim::SceneBuildTables t = test::character_tables();
        // Sized so that 421, the highest row filled below, is the last valid index.
        t.drone_anim_rows.resize(422);
        // All three rows get the same contents, so the expected script does not depend on which of
        // them the build reads.
        for (const std::size_t row : {130, 282, 421}) {
            // Rows hold the short form of a script id: 0x600 leads to 0x06000600 with 60 frames,
            // and entry 15, set to 0x500, leads to ROW_SCRIPT with 50.
            for (std::size_t e = 0; e < 27; ++e) t.drone_anim_rows[row][e] = 0x600;
            t.drone_anim_rows[row][15] = 0x500;
        }
        if (c.with_scripts) {
            t.anim_scripts[PLACED_SCRIPT] = script_of(40);
            t.anim_scripts[ROW_SCRIPT] = script_of(50);
            t.anim_scripts[0x06000600] = script_of(60);
        }
        const Scene s = test::build_character_scene(k, &t);
        ASSERT_EQ(s.skinned_models.size(), 1u);
        const std::optional<StartAnim>& extra = s.skinned_models[0].extra;
        ASSERT_EQ(extra.has_value(), c.frames.has_value());
        // Cases without an animation end here, as there is nothing to read from the empty
        // optional.
        if (!extra) continue;
        EXPECT_EQ(extra->frame_count, *c.frames);
        EXPECT_EQ(extra->word, 7u);
        EXPECT_EQ(extra->loop, 1u);
        EXPECT_EQ(extra->entries.size(), 5u);
        // The five records stay in entries, but only two turn into steps. Record {3, 9, 0x42}
        // names animation 0x04000042 at bank index 1, giving {3, 9, 1}, and {0x10, 0x20, 0x44}
        // gives index 2. The short record, the one of kind 1 and the one from the other bank are
        // left out.
        EXPECT_EQ(extra->steps, (std::vector<StartAnimStep>{{3, 9, 1}, {0x10, 0x20, 2}}));
    }
}

// Covers skins that have no drawable body but carry models bound to single bones, next to skins
// that look similar and must not take this path.
TEST(BuildCharacters, PlacedPartCharacters) {
    constexpr std::uint32_t GEAR = 0x05000010, BODIED = 0x05000011, GHOST = 0x05000012;
    constexpr std::uint32_t STRAP = 0x02000300, VISOR = 0x02000301;
    test::CharacterLevel k = armoury();
    k.add_model(STRAP, false);
    k.add_model(VISOR, false);
    k.add_skin(GEAR, SKELETON, {std::nullopt, 0x02000999});  // no body part the level has
    // Of the four part bones only the first and third can be drawn: the second names no model and
    // the fourth names one the level lacks. Each GEAR character therefore gets two instances, on
    // bones 1 and 3.
    k.add_part_bone(GEAR, 1, STRAP);
    k.add_part_bone(GEAR, 2, std::nullopt);
    k.add_part_bone(GEAR, 3, VISOR);
    k.add_part_bone(GEAR, 2, 0x02000999);
    k.add_skin(BODIED, SKELETON, {BODY});
    k.add_part_bone(BODIED, 1, STRAP);
    // GHOST has neither a body nor a part that the level holds, so its placement must add no
    // character at all.
    k.add_skin(GHOST, SKELETON, {});
    k.add_part_bone(GHOST, 1, 0x02000998);

    const Vec3 angles{0.25f, 0.5f, 0.0f};
    // The number returned by place is kept because the scene reports it back for this character.
    // The unrelated placements in between make the second number differ from a plain count of part
    // characters.
    const std::size_t first = k.place(KIND_PART_CHARACTER, {1, 2, 3}, {{0, GEAR}}, -1, angles);
    k.place(0x20, {0, 0, 0});
    k.place(KIND_PART_CHARACTER, {2, 0, 0}, {{0, BODIED}});  // drawn as a character of its own
    const std::size_t second = k.place(KIND_PART_CHARACTER, {4, 0, 0}, {{0, GEAR}});
    k.place(KIND_PART_CHARACTER, {5, 0, 0}, {{0, GHOST}});
    k.place(KIND_PART_CHARACTER, {6, 0, 0}, {{1, GEAR}});  // no tag 0
    k.place(KIND_PART_CHARACTER, {7, 0, 0}, {{0, 0x05000013}});
    const sim::SceneBuildTables t = test::character_tables();
    const Scene s = test::build_character_scene(k, &t);

    // The bodied skin's placement became character 0 through its entity instance.
    ASSERT_EQ(s.skinned_models.size(), 3u);
    EXPECT_EQ(s.skinned_models[0].skin.id, BODIED);
    // Each pair is the index in skinned_models and then the placement. The indices start at 1
    // because the bodied character comes first, although it was placed after the first GEAR.
    EXPECT_EQ(s.placed_part_characters,
              (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{1, first}, {2, second}}));
    const SkinnedModel& gear = s.skinned_models[1];
    EXPECT_EQ(gear.skin.id, GEAR);
    // No mesh stands behind this entry, so it has no name. It exists to carry the skin, the
    // skeleton pose and the transform that its parts hang from.
    EXPECT_TRUE(gear.name.empty());
    EXPECT_EQ(gear.transform, rotation_from_angles(angles, {1, 2, 3}));
    EXPECT_EQ(gear.spawn_state, 0u);
    EXPECT_EQ(s.skinned_models[2].transform, rotation_from_angles({}, {4, 0, 0}));

    ASSERT_EQ(s.instances.size(), 4u);
    const std::int64_t bones[] = {1, 3, 1, 3};
    for (std::uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.instances[i].kind, 0u);
        EXPECT_EQ(s.instances[i].bone, bones[i]);
        EXPECT_EQ(s.instances[i].transform, IDENTITY);
        // Instances 0 and 1 belong to model 1, and 2 and 3 to model 2. Nothing is left for BODIED,
        // whose strap is not drawn by this path.
        EXPECT_EQ(s.instances[i].owner, i < 2 ? 1u : 2u);
        EXPECT_GT(extras_of_instance(s, i), 0u);
    }
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

// A match arena: the multiplayer skin list with `entries` entries, entry e
// being (skin, 0x100 + e, 0x200 + e, 0x300 + e); every entry names `skin`
// unless set otherwise.
struct Arena {
    test::CharacterLevel k = armoury();
    sim::SceneBuildTables t = test::character_tables();
    mp::MatchStart match{};

    // The skin has an empty entry between two models, so each dressed slot yields two skinned
    // models, body and then head.
    explicit Arena(std::size_t entries = 29) {
        k.add_skin(SOLDIER, SKELETON, {BODY, std::nullopt, HEAD});
        t.mp_skins.emplace();
        for (std::uint32_t e = 0; e < entries; ++e) t.mp_skins->push_back(test::mp_skin(SOLDIER, 0x100 + e, 0x200 + e, 0x300 + e));
        t.mp_anim_block.emplace();
        t.mp_anim_block->fill(0);
    }
    // Changes the skin of one entry and keeps its other three words, so tests can still recognise
    // the entry by them. The entry must already exist, since the index is not checked.
    void set_entry(std::uint32_t e, std::uint32_t skin) { (*t.mp_skins)[e] = test::mp_skin(skin, 0x100 + e, 0x200 + e, 0x300 + e); }
    Scene build() { return test::build_character_scene(k, &t, &match); }
};

// Checks how the asked-for players are cut to the sixteen slots and how each slot's body is
// recorded.
TEST(BuildCharacters, MatchSlotsAndTheSummary) {
    struct Case {
        std::uint32_t humans, bots;
        std::size_t bodies;
        const char* summary;
    };
    // At least one human is counted and humans are seated before bots. Asking for 0 and 20 gives 1
    // human and 16 - 1 = 15 bots, while 20 and 5 gives 16 humans and leaves no room for bots.
    const Case cases[] = {
        {0, 20, 16, "mp bodies: 16 parked (1 humans, 15 bots)"},
        {4, 3, 7, "mp bodies: 7 parked (4 humans, 3 bots)"},
        {20, 5, 16, "mp bodies: 16 parked (16 humans, 0 bots)"},
        {1, 0, 1, "mp bodies: 1 parked (1 humans, 0 bots)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        Arena arena;
        arena.match.humans = c.humans;
        arena.match.bots = c.bots;
        for (std::uint32_t s = 0; s < 16; ++s) arena.match.slots[s].character = s;
        testing::internal::CaptureStderr();
        const Scene s = arena.build();
        const std::string err = testing::internal::GetCapturedStderr();
        // The prefix fits both the summary and the messages about single slots, so an exact match
        // also proves that no slot was refused.
        EXPECT_EQ(lines_with(err, "mp bod"), std::vector<std::string>{c.summary});
        ASSERT_EQ(s.mp_bodies.size(), c.bodies);
        ASSERT_EQ(s.skinned_models.size(), 2 * c.bodies);
        for (std::uint32_t b = 0; b < c.bodies; ++b) {
            SCOPED_TRACE(b);
            const MpBody& body = s.mp_bodies[b];
            EXPECT_EQ(body.slot, b);
            EXPECT_EQ(body.character, b);
            // The body keeps the skin and the next two words of its entry. The fourth, 0x300 + b,
            // is not part of this array.
            EXPECT_EQ(body.mp_skin, (std::array<std::uint32_t, 3>{SOLDIER, 0x100 + b, 0x200 + b}));
            EXPECT_EQ(body.skeleton_id, SKELETON);
            EXPECT_EQ(body.skinned_models, (std::vector<std::uint64_t>{2 * b, 2 * b + 1}));
            const Vec3 at{-1000000.0f - static_cast<float>(b), -1000000.0f, -1000000.0f};
            for (const std::uint64_t m : body.skinned_models) {
                EXPECT_EQ(s.skinned_models[m].transform, rotation_from_angles({}, at));
            }
            EXPECT_EQ(std::string(s.skinned_models[2 * b + 1].name.begin(), s.skinned_models[2 * b + 1].name.end()),
                      "head");
        }
        if (c.bodies == 7) {
            // A fixed number to back up the computed one: model 10 is the first mesh of body 5,
            // since 2 * 5 = 10, and its x is -1000000 - 5.
            EXPECT_EQ(s.skinned_models[10].transform[3][0], -1000005.0f);
        }
        EXPECT_TRUE(test::palette_reference_faults(s).empty());
    }
}

// Each of the first four slots fails for a different reason. None of them may stop the slots after
// it from being dressed.
TEST(BuildCharacters, SlotsThatCannotBeDressed) {
    constexpr std::uint32_t ABSENT = 0x050000AB, UNLOADED = 0x05000020, HOLLOW = 0x05000021;
    Arena arena;
    arena.k.add_model(0x02000400, false);
    arena.k.add_skin(UNLOADED, 9, {BODY});
    // HOLLOW lists two models that the level does have, but neither is skinned, so there is no
    // main mesh to draw for it.
    arena.k.add_skin(HOLLOW, SKELETON, {0x02000400, GUN_PART});
    arena.set_entry(1, ABSENT);
    arena.set_entry(2, UNLOADED);
    arena.set_entry(3, HOLLOW);
    arena.match.humans = 2;
    arena.match.bots = 4;
    // 29 is the first index past the list and 28 the last valid one, so both sides of the limit
    // are tested. Indices 1 to 3 pick the three altered entries.
    const std::uint32_t characters[] = {29, 1, 2, 3, 0, 28};
    for (std::uint32_t s = 0; s < 6; ++s) arena.match.slots[s].character = characters[s];
    testing::internal::CaptureStderr();
    const Scene s = arena.build();
    const std::string err = testing::internal::GetCapturedStderr();
    // Messages come in slot order with the summary last. The summary counts bodies really made, 2,
    // but names the players asked for, 2 humans and 4 bots.
    EXPECT_EQ(lines_with(err, "mp bod"),
              (std::vector<std::string>{
                  "mp body: slot 0 character index 29 is outside MP_skins (29 entries) \u2014 no body",
                  "mp body: slot 1 skin 050000ab is not in this arena's archive",
                  "mp body: slot 2 skin 05000020 skeleton 9 not on the disc",
                  "mp body: slot 3 skin 05000021 has no drawable main mesh in this arena",
                  "mp bodies: 2 parked (2 humans, 4 bots)",
              }));
    ASSERT_EQ(s.mp_bodies.size(), 2u);
    // Bodies are packed in the list but keep their slot numbers, so entry 0 is slot 4. Code that
    // looks for a slot must compare the slot field and not use the list position.
    EXPECT_EQ(s.mp_bodies[0].slot, 4u);
    EXPECT_EQ(s.mp_bodies[0].character, 0u);
    EXPECT_EQ(s.mp_bodies[0].skinned_models, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(s.mp_bodies[1].slot, 5u);
    EXPECT_EQ(s.mp_bodies[1].mp_skin, (std::array<std::uint32_t, 3>{SOLDIER, 0x100 + 28, 0x200 + 28}));
    EXPECT_EQ(s.skinned_models.size(), 4u);  // the hollow skin added none
    EXPECT_TRUE(test::palette_reference_faults(s).empty());

    // The message counts 29 entries whatever the list's length.
    Arena short_list(3);
    // Index 3 is just past this list of three, so the check itself follows the real length. The
    // match asks for nobody, yet slot 0 is still tried as the one human.
    short_list.match.slots[0].character = 3;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(short_list.build().mp_bodies.empty());
    EXPECT_EQ(
        lines_with(testing::internal::GetCapturedStderr(), "mp body:"),
        std::vector<std::string>{"mp body: slot 0 character index 3 is outside MP_skins (29 entries) \u2014 no body"});
}

// Follows script ids from the match's animation block to the animations that a body's skeleton can
// play.
TEST(BuildCharacters, BodyAnimationsFromTheMatchBlock) {
    constexpr std::uint32_t NAMED = 0x06000700, DEFAULT_PAIR = 0x060009DD, MISSING = 0x06000701;
    Arena arena;
    // Writes an id as four bytes, lowest first, at byte 4 * word. NAMED in word 5 fills bytes 20
    // to 23 with 00, 07, 00, 06.
    const auto put = [&](std::size_t word, std::uint32_t id) {
        for (std::size_t b = 0; b < 4; ++b)
            (*arena.t.mp_anim_block)[4 * word + b] = static_cast<std::uint8_t>(id >> (8 * b));
    };
    // NAMED is stored twice and must still give a single entry in the map. MISSING has no script
    // in the tables and must give none.
    put(0, NAMED);
    put(1, MISSING);
    put(5, NAMED);
    SequenceTable named;
    named.records = {{.values = {1, 2, 0x51}, .kind = 0}, {.values = {3, 4, 0x52}, .kind = 0}};
    arena.t.anim_scripts[NAMED] = named;
    SequenceTable pair;
    pair.records = {{.values = {5, 6, 0x52}, .kind = 0}};
    arena.t.anim_scripts[DEFAULT_PAIR] = pair;
    AnimChannelBlock anim;
    anim.id = 0x04000051;
    arena.k.banks[SKELETON + 1].push_back(anim);  // another skeleton's
    anim.id = 0x04000052;
    arena.k.banks[SKELETON].push_back(anim);
    arena.match.humans = 1;
    testing::internal::CaptureStderr();
    const Scene s = arena.build();
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(s.mp_bodies.size(), 1u);
    using Refs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // A key packs the record's values into 16, 16 and 32 bits: {3, 4, 0x52} becomes
    // 0x0000005200040003. The second number is the index in the skeleton's bank, 0 here. Record
    // 0x51 is absent because its animation lies in another skeleton's bank. DEFAULT_PAIR is
    // expected although the block never names it.
    const std::map<std::uint32_t, Refs> expected = {
        {NAMED, Refs{{3 | 4ull << 16 | 0x52ull << 32, 0}}},
        {DEFAULT_PAIR, Refs{{5 | 6ull << 16 | 0x52ull << 32, 0}}},
    };
    EXPECT_EQ(s.mp_bodies[0].animations, expected);
    EXPECT_EQ(s.mp_anim_present, 1u);
    EXPECT_EQ(s.mp_anim_block, *arena.t.mp_anim_block);
}

TEST(BuildCharacters, NoBodiesOutsideAMatchButTheBlockIsKept) {
    Arena arena;
    (*arena.t.mp_anim_block)[0] = 0xAB;
    testing::internal::CaptureStderr();
    // The same arena and tables as in a match, but with no match start, so neither bodies nor
    // messages may appear.
    const Scene single = test::build_character_scene(arena.k, &arena.t, nullptr);
    EXPECT_TRUE(lines_with(testing::internal::GetCapturedStderr(), "mp bod").empty());
    EXPECT_TRUE(single.mp_bodies.empty());
    EXPECT_EQ(single.mp_anim_present, 1u);
    EXPECT_EQ(single.mp_anim_block[0], 0xAB);

    struct Case {
        const char* what;
        bool skins, block;
    };
    // Either missing table is enough to leave the slots without bodies, and this happens silently,
    // without even a summary line.
    for (const Case& c : {Case{"no skin list", false, true}, Case{"no animation block", true, false}}) {
        SCOPED_TRACE(c.what);
        Arena match;
        if (!c.skins) match.t.mp_skins.reset();
        if (!c.block) match.t.mp_anim_block.reset();
        testing::internal::CaptureStderr();
        const Scene s = match.build();
        EXPECT_TRUE(lines_with(testing::internal::GetCapturedStderr(), "mp bod").empty());
        EXPECT_TRUE(s.mp_bodies.empty());
        // The flag follows the block alone: without the skin list there are no bodies, but the
        // block is still marked as present.
        EXPECT_EQ(s.mp_anim_present, c.block ? 1u : 0u);
    }
}

}  // namespace
}  // namespace gw::scene
