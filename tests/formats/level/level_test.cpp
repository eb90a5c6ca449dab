/*
 * Checks that synthetic level archives, built in memory, parse into the expected Level and that
 * its queries pick the expected instances. Data goes from the archive and chain builders through
 * parse_ok or parse_error into Level::parse; results are compared as (part, entity, kind_word)
 * lists and bit-exact transforms. The SyntheticLevel tests share one Level, parsed once and read
 * through a const reference, so their order does not matter. The plain tests build small levels
 * for one rule each, or call helpers such as sample_keys and hex_id_from_name directly with tables
 * of rows.
 */
#include "formats/level/level.hpp"

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/levelbin.hpp"
#include "formats/level/name_ids.hpp"
#include "support/expect.hpp"
#include "support/level/level_archive.hpp"

namespace gw {
namespace {

namespace syn = test::synthetic;
using test::LevelArchiveBuilder;
using test::LevelChainBuilder;
using test::place;
using test::place_index;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. A failed parse is
// therefore recorded with its message and the caller goes on with an empty Level, so callers check
// sizes or use at() before they read elements.
Level parse_ok(const LevelArchiveBuilder& builder) {
    const auto built = builder.build();
    // The archive bytes die when this function returns while the tests go on reading the level, so
    // they rely on the Level not pointing into this buffer.
    auto level = Level::parse(built.bytes);
    EXPECT_TRUE(level.has_value()) << (level ? "" : level.error().message());
    return level ? std::move(*level) : Level{};
}

// The archive's first error, or "(no error)".
std::string parse_error(const LevelArchiveBuilder& builder) {
    return test::error_of(Level::parse(builder.build().bytes));
}

// A primary map holding `chain` and nothing else.
LevelArchiveBuilder primary(const LevelChainBuilder& chain) { return LevelArchiveBuilder{}.chain("main", 1, chain); }

// Compares bit patterns, not values: 0.0f and -0.0f count as different, and a NaN equals a NaN of
// the same bits. A transform passes only if it went through the same arithmetic as the expected
// one, so changing the order of operations in a rotation builder can fail these tests.
bool same_bits(const Mat4& a, const Mat4& b) {
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::bit_cast<std::uint32_t>(a[r][c]) != std::bit_cast<std::uint32_t>(b[r][c])) return false;
    return true;
}

// (part, entity, kind_word) of each instance, to compare whole lists at once.
struct Seen {
    std::size_t part, entity;
    std::uint32_t kind_word;
    bool operator==(const Seen&) const = default;
};
// Takes a list of any element type with part, entity and kind_word, which lets the same comparison
// serve placed instances, entity transforms and skin attachments. Positions and transforms are not
// compared here; tests that care check them one by one.
template <class List>
std::vector<Seen> seen(const List& list) {
    std::vector<Seen> out;
    for (const auto& i : list) out.push_back({i.part, i.entity, i.kind_word});
    return out;
}

// Keeps a result alive so the work that made it is done.
void keep(std::size_t n) {
    // Accesses to a volatile are observable behaviour, so the compiler may not drop them or the
    // value they need. The sum is spelled out because C++20 deprecates += on a volatile.
    static volatile std::size_t sink = 0;
    sink = sink + n;
}

// Parses the large synthetic level once for the whole suite. Tests get it as const, so none can
// change what a later one sees.
class SyntheticLevel : public ::testing::Test {
protected:
    static void SetUpTestSuite() { level_ = new Level(parse_ok(test::synthetic_level())); }
    static void TearDownTestSuite() {
        // Clearing the pointer after the delete leaves no dangling address behind if the suite is
        // set up again in the same process, as with gtest's repeat option.
        delete level_;
        level_ = nullptr;
    }
    static const Level& level() { return *level_; }

private:
    static inline Level* level_ = nullptr;
};

// The place in parts and the place in the directory differ: entry 0 is no map chain, so part 0 is
// entry 1 and part 3 is entry 4. Chain kinds 0, 1, 2 and 11 each make a part here, and the one of
// kind 1 is the primary part.
TEST_F(SyntheticLevel, HoldsOnePartPerMapChainWithItsDirectoryPlace) {
    const Level& l = level();
    ASSERT_EQ(l.parts.size(), 4u);
    const std::vector<std::tuple<std::string, std::uint8_t, std::size_t, std::size_t>> want = {
        {"props", 0, 1, 3}, {"main", 1, 2, 5}, {"sky", 2, 3, 1}, {"annex", 11, 4, 1}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.parts[i].name, std::get<0>(want[i]));
        EXPECT_EQ(l.parts[i].kind, std::get<1>(want[i]));
        EXPECT_EQ(l.parts[i].entry_index, std::get<2>(want[i]));
        EXPECT_EQ(l.parts[i].entities.size(), std::get<3>(want[i]));
    }
    EXPECT_EQ(l.primary_part(), syn::MAIN);
}

// A chain's graphics, collision and parameter blocks come before the entity they belong to. The
// door must receive all three, and the sign two entities later must see none of the door's
// collision or parameters.
TEST_F(SyntheticLevel, GivesEachEntityTheBlocksPendingBeforeIt) {
    const LevelPart& main = level().parts[syn::MAIN];
    ASSERT_EQ(main.entities.size(), syn::PRIMARY_ENTITY_COUNT);
    const LevelEntity& door = main.entities[0];
    EXPECT_EQ(door.name, "door");
    EXPECT_EQ(door.id, syn::DOOR);
    EXPECT_EQ(door.flags, 2u);
    EXPECT_EQ(door.box_min, (Vec3{-1, -1, -1}));
    EXPECT_EQ(door.box_max, (Vec3{1, 1, 1}));
    EXPECT_EQ(door.bounds_radius, 1.0f);
    ASSERT_EQ(door.graphics.packets.size(), 1u);
    EXPECT_EQ(door.graphics.packets[0].batches.at(0).vertices.size(), 3u);
    ASSERT_TRUE(door.collision.has_value());
    EXPECT_EQ(door.collision->materials.size(), 1u);
    EXPECT_EQ(door.params, (std::vector<std::uint8_t>{0xD0, 0x0D}));
    // The door's parameters and collision were taken: the next models start empty.
    const LevelEntity& sign = main.entities[2];
    EXPECT_EQ(sign.name, "sign");
    EXPECT_FALSE(sign.collision.has_value());
    EXPECT_FALSE(sign.params.has_value());
    // An entity may lack an id; it is still stored with -1, and the id index leaves it out.
    EXPECT_EQ(main.entities[4].id, -1);
    EXPECT_EQ(main.textures.textures.size(), 2u);
}

// Repeated blocks of one family follow different rules: a later placement block replaces the
// earlier one, while portal blocks are joined and raw blocks are kept apart. Three portals from
// two blocks, with the first and last checked, show both the joining and its order.
TEST_F(SyntheticLevel, ReplacesOrAppendsEachRecordFamilyAsItShould) {
    const Level& l = level();
    const LevelPart& main = l.parts[syn::MAIN];
    EXPECT_EQ(main.placements.size(), syn::PRIMARY_PLACEMENT_COUNT);  // the first placement block is replaced
    ASSERT_EQ(main.portals.size(), 3u);                               // both portal blocks, in order
    EXPECT_EQ(main.portals[0].cel_b, 1);
    EXPECT_EQ(main.portals[2].cel_a, 2);
    ASSERT_EQ(main.raw_blocks.size(), 2u);
    EXPECT_EQ(main.raw_blocks[0], (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(main.raw_blocks[1], (std::vector<std::uint8_t>{4}));
    ASSERT_EQ(main.lights.size(), 1u);
    EXPECT_EQ(main.lights[0].radius, 4.0f);
    EXPECT_EQ(main.entity_refs, (std::vector<std::int32_t>{syn::DOOR, -1, syn::FLOOR}));
    EXPECT_EQ(main.resource_ids, (std::vector<std::uint32_t>{0x06000010, 0x06000011}));
    EXPECT_EQ(main.point_sets.size(), 1u);
    ASSERT_TRUE(main.ai_paths.has_value());
    EXPECT_EQ(main.ai_paths->at(0).name, "patrol");
    // A part whose chain has no path block has no value here, which differs from having an empty
    // list.
    EXPECT_FALSE(l.parts[syn::PROPS].ai_paths.has_value());

    // Map sounds: each part keeps its own; the level keeps the last block's.
    EXPECT_EQ(l.parts[syn::PROPS].map_sounds.size(), 2u);
    ASSERT_EQ(l.map_sounds.size(), 1u);
    EXPECT_EQ(l.map_sounds[0].sound, 9u);
}

// The index goes through the parts in order and keeps the first entity it meets for an id. The
// crate is in both props and main, and props is part 0, so {PROPS, 0} wins. The four parts hold 3
// + 5 + 1 + 1 = 10 entities but give 7 keys, because repeated ids and -1 add none.
TEST_F(SyntheticLevel, IndexesTheFirstEntityOfEachIdAndSkipsMissingIds) {
    const Level& l = level();
    EXPECT_EQ(l.entity_index.at(syn::CRATE), (EntityRef{syn::PROPS, 0}));  // not the main map's copy
    EXPECT_EQ(l.entity_index.at(syn::DOOR), (EntityRef{syn::MAIN, 0}));
    EXPECT_EQ(l.entity_index.at(syn::ANNEX_BLOCK), (EntityRef{syn::ANNEX, 0}));
    EXPECT_FALSE(l.entity_index.contains(-1));
    EXPECT_EQ(l.entity_index.size(), 7u);
}

// Each record is recognised by its first word, used as a tag. The template skin holds 1 and 2;
// PREFIX_SKIN shows the order, with the template's 1 and 2 ahead of its own 47. OWN_SKIN keeps
// just its 32, so it did not receive the template's records.
TEST_F(SyntheticLevel, GivesSkinsOnTheFirstTwoSkeletonsTheTemplateRecords) {
    const auto tags = [&](std::uint32_t id) {
        std::vector<std::uint32_t> out;
        for (const SkinRecord& r : level().skins.at(id).records) out.push_back(r.words[0]);
        return out;
    };
    EXPECT_EQ(level().skins.size(), 4u);
    EXPECT_EQ(tags(syn::TEMPLATE_SKIN), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(tags(syn::DOOR_SKIN), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(tags(syn::PREFIX_SKIN), (std::vector<std::uint32_t>{1, 2, 47}));
    EXPECT_EQ(tags(syn::OWN_SKIN), (std::vector<std::uint32_t>{32}));
}

// The count is the real check: entries with an unusable name or body must vanish without failing
// the whole parse. The end times then show that each script is stored under its own id.
TEST_F(SyntheticLevel, KeepsOnlyScriptsWithAnIdNameAndAReadableScript) {
    const auto& scripts = level().cutscene_scripts;
    ASSERT_EQ(scripts.size(), 2u);
    EXPECT_EQ(scripts.at(syn::SCRIPT_A).end_time, 10);
    EXPECT_EQ(scripts.at(syn::SCRIPT_B).end_time, 20);
    EXPECT_EQ(scripts.at(syn::SCRIPT_B).id, syn::SCRIPT_B);
}

// With false, the query walks the primary map's placements in their order and drops those that
// find no entity, counting them as unresolved. Of 22 placements, 11 and 21 drop out, so 20
// instances remain and positions after 11 shift by one: instance 14 is placement 15, and instance
// 19, the last, is placement 20.
TEST_F(SyntheticLevel, ListsEveryPrimaryPlacementThatResolves) {
    const InstanceList all = level().queries(false);
    EXPECT_EQ(all.unresolved, 2u);  // the unknown id and the index past the entities
    ASSERT_EQ(all.instances.size(), syn::PRIMARY_PLACEMENT_COUNT - 2);
    const auto& main = level().parts[syn::MAIN].placements;
    EXPECT_EQ(all.instances[0].kind_word, main[0].kind_word);
    EXPECT_EQ(all.instances.back().kind_word, main[20].kind_word);  // 11 and 21 are left out
    EXPECT_EQ(all.instances[14].params, main[15].params);
    EXPECT_EQ(all.instances[13].part, syn::PROPS);  // the crate resolves by id to its first entity

    // A kind-0xC047 cel stands unrotated at the origin whatever it holds.
    const PlacedInstance& origin = all.instances[4];
    EXPECT_EQ(origin.kind_word, 0xC047u);
    EXPECT_EQ(origin.position, (Vec3{5, 6, 7}));
    EXPECT_TRUE(same_bits(origin.transform, rotation_from_angles(Vec3{}, Vec3{})));
    EXPECT_EQ((Seen{origin.part, origin.entity, 0xC047}), (Seen{syn::MAIN, 4, 0xC047}));
    // Others use the placement's own builder: kind 213 rotates by its angles.
    const PlacedInstance& door = all.instances[1];
    EXPECT_TRUE(same_bits(door.transform, placement_rotation(0xD5, false, door.angles, door.position, door.orientation)));
}

// With true, the list is grouped by pass and not by map, so the order of the passes is part of the
// result. The kind is the low byte of kind_word: 0x19 is 25, 0xD5 is 213 and 0xE4 is 228, and
// 0x8020 is kind 32 with a high flag set.
TEST_F(SyntheticLevel, ListsTheWorldInstancesPassByPass) {
    const InstanceList world = level().queries(true);
    const std::vector<Seen> want = {
        {syn::MAIN, 4, 0xC047}, {syn::MAIN, 2, 0x8020},  // the primary map's cels
        {syn::PROPS, 0, 0x19},  {syn::PROPS, 2, 0x19},   // kind 25 of the other maps (the lamp has no collision)
        {syn::ANNEX, 0, 0x19},                           //
        {syn::MAIN, 0, 0xD5},                            // kind 213 with collision
        {syn::PROPS, 0, 0xE4},  {syn::PROPS, 0, 0xE4},   // kind 228 of every map, tag 2 clear
    };
    EXPECT_EQ(seen(world.instances), want);
    EXPECT_EQ(world.unresolved, 1u);  // the unknown id of the props map
    // The last two rows are equal as (part, entity, kind_word), so only their positions tell which
    // placement came first.
    EXPECT_EQ(world.instances[6].position, (Vec3{13, 0, 0}));
    EXPECT_EQ(world.instances[7].position, (Vec3{4, 0, 0}));
    // Kind 25 and kind 213 go through different rotation builders in this list. The bit comparison
    // would notice if one were used for the other.
    EXPECT_TRUE(same_bits(world.instances[2].transform, rotation_from_angles(Vec3{}, Vec3{10, 0, 0})));
    EXPECT_TRUE(same_bits(world.instances[5].transform, rotation_from_angles_b(Vec3{0, 0.5f, 0}, Vec3{2, 0, 0})));
}

// Compared with the world query, the scene selection has no kind 213 row and ends with the kinds
// 32 and 226. With false it must give the same rows as queries(false), so a change to one of them
// has to be matched in the other.
TEST_F(SyntheticLevel, GivesSceneBuildItsOwnSelection) {
    const InstanceList scene = level().scene_instances(true);
    const std::vector<Seen> want = {
        {syn::MAIN, 4, 0xC047}, {syn::MAIN, 2, 0x8020}, {syn::PROPS, 0, 0x19}, {syn::PROPS, 2, 0x19},
        {syn::ANNEX, 0, 0x19},  {syn::PROPS, 0, 0xE4},  {syn::PROPS, 0, 0xE4}, {syn::MAIN, 2, 32},
        {syn::MAIN, 2, 226},  // kind 32, and kind 226 with key_path_word's low half 0
    };
    EXPECT_EQ(seen(scene.instances), want);
    EXPECT_EQ(scene.unresolved, 1u);
    // The value 0x10000 has a low half of 0 and a non-zero high half. The instance is listed, so
    // the test must look at the low 16 bits and not at the whole word.
    EXPECT_EQ(scene.instances.back().key_path_word, 0x10000u);
    EXPECT_EQ(seen(level().scene_instances(false).instances), seen(level().queries(false).instances));
}

// Covers kinds 42 and 212 of the primary map, sorted by param: 2 comes before 3 although it
// belongs to entity 1. Equal params keep the order of their placements, so the sort has to be
// stable.
TEST_F(SyntheticLevel, OrdersEntityTransformsStablyByTheirParameter) {
    const std::vector<EntityTransform> t = level().entity_transforms();
    ASSERT_EQ(t.size(), 4u);  // the kind-42 placement of an unknown id is dropped
    EXPECT_EQ(seen(t), (std::vector<Seen>{{syn::MAIN, 1, 212}, {syn::MAIN, 0, 42}, {syn::MAIN, 0, 212},
                                          {syn::MAIN, 2, 212}}));
    EXPECT_EQ(t[0].param, 2u);
    EXPECT_EQ(t[1].param, 3u);
    EXPECT_FALSE(t[1].switch_on);  // tag 1 is 0x100: its low byte is 0
    // Entity 0 is the door, whose flags value of 2 has bit 1 set; entity 1, behind t[0], has it
    // clear.
    EXPECT_TRUE(t[1].entity_bit1);
    EXPECT_FALSE(t[0].entity_bit1);
    EXPECT_TRUE(same_bits(t[1].transform, rotation_from_angles(Vec3{}, Vec3{})));
}

// One placement can yield several attachments, one for each entity its skin refers to. References
// that are empty or match no entity are skipped silently, while a placement whose skin is missing
// adds to unresolved.
TEST_F(SyntheticLevel, HangsTheEntitiesOfANamedSkinOnItsPlacement) {
    const SkinAttachmentList a = level().read_instances();
    EXPECT_EQ(a.unresolved, 1u);  // the placement naming a skin the level lacks
    ASSERT_EQ(a.attachments.size(), 2u);  // door and floor; the empty and the unknown reference pass
    EXPECT_EQ(seen(a.attachments), (std::vector<Seen>{{syn::MAIN, 0, 0x10}, {syn::MAIN, 1, 0x10}}));
    // The placement number counts in the part's full placement list, not among those that
    // resolved.
    EXPECT_EQ(a.attachments[1].placement, 15u);
    EXPECT_TRUE(same_bits(a.attachments[1].transform, rotation_from_angles(Vec3{}, Vec3{8, 0, 0})));
}

TEST_F(SyntheticLevel, ShowsThePrimaryRawBlocksAndGuardGroups) {
    const std::vector<Bytes> raw = level().primary_raw_blocks();
    ASSERT_EQ(raw.size(), 2u);
    EXPECT_EQ(raw[0].size(), 3u);
    EXPECT_EQ(raw[1][0], 4);
    EXPECT_EQ(guard_group_states(level().parts[syn::MAIN].placements),
              (std::vector<GuardGroupState>{{1, 0}, {1, 0}, {2, 0}}));
}

// Nothing is expected of a level that still parses beyond the queries coming to an end; a crash or
// a hang is what would fail the test there.
TEST(Level, SurvivesEverySingleDamagedByte) {
    // Every third byte of the synthetic level flipped in turn (every field
    // of four bytes or more is hit): the parse either succeeds or reports an
    // error, and the queries run on what it accepts.
    const std::vector<std::uint8_t> good = test::synthetic_level().build().bytes;
    std::size_t failures = 0;
    // Any four bytes in a row include an offset divisible by 3, which is why a step of 3 reaches
    // each field of that size at a third of the cost.
    for (std::size_t at = 0; at < good.size(); at += 3) {
        // A fresh copy for each round keeps the damage to one byte; changing the same buffer would
        // pile it up. XOR with a non-zero value always changes the byte.
        std::vector<std::uint8_t> bad = good;
        bad[at] ^= 0xA5;
        auto level = Level::parse(bad);
        if (!level) {
            ++failures;
            EXPECT_FALSE(level.error().message().empty());
            continue;
        }
        for (bool world : {false, true}) keep(level->scene_instances(world).instances.size());
        keep(level->entity_transforms().size() + level->read_instances().attachments.size());
    }
    // Guards against a test that passes idly: if no damaged archive were rejected, the error
    // branch would never have run.
    EXPECT_GT(failures, 0u);
}

// Two ways to lack a primary map: no map chain at all, and one chain of kind 0. The second holds
// placements of kinds 25, 212 and 228, which would be listed if a primary map stood beside them.
// The queries must stop before looking at them, so even unresolved stays 0.
TEST(Level, WithoutAPrimaryMapEveryQueryIsEmpty) {
    const Level none = parse_ok(LevelArchiveBuilder{}.entry("walk", 4, {1, 2}));
    EXPECT_TRUE(none.parts.empty());
    const Level l = parse_ok(LevelArchiveBuilder{}.chain(
        "props", 0, LevelChainBuilder{}.model({.id = 5}).placements({place(0x19, 5), place(212, 5), place(0xE4, 5)})));
    EXPECT_EQ(l.parts.size(), 1u);
    for (const Level* level : {&none, &l}) {
        EXPECT_FALSE(level->primary_part().has_value());
        for (bool world : {false, true}) {
            EXPECT_TRUE(level->queries(world).instances.empty());
            EXPECT_EQ(level->queries(world).unresolved, 0u);
            EXPECT_TRUE(level->scene_instances(world).instances.empty());
        }
        EXPECT_TRUE(level->entity_transforms().empty());
        EXPECT_TRUE(level->read_instances().attachments.empty());
        EXPECT_TRUE(level->primary_raw_blocks().empty());
    }
}

// Each kind of pending block has its own slot: a new graphics block overwrites the waiting one and
// leaves the waiting collision alone. Taking an entity empties the slots, and parameters that
// follow entity 1 wait for entity 2.
TEST(Level, PendingBlocksGoToTheNextEntityOnly) {
    LevelChainBuilder chain;
    test::GfxBlockBuilder two_boxes = test::one_triangle_graphics();
    // The extra box marks the second graphics block, so finding two boxes on entity 1 proves that
    // the later block won.
    two_boxes.box_without_chain();
    chain.graphics()
        .collision(test::one_triangle_collision(9))
        .graphics(two_boxes)  // replaces the first graphics; the collision stays pending
        .entity({.id = 1})
        .entity_params({5})
        .graphics()
        .entity({.id = 2})
        .graphics();  // still pending at the chain's end
    const Level l = parse_ok(primary(chain));
    const auto& e = l.parts.at(0).entities;
    // The last graphics block has no entity after it. It is dropped without an error and makes no
    // third entity.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].graphics.boxes.size(), 2u);
    ASSERT_TRUE(e[0].collision.has_value());
    EXPECT_EQ(e[0].collision->materials, (std::vector<std::uint8_t>{9}));
    EXPECT_FALSE(e[0].params.has_value());
    EXPECT_FALSE(e[1].collision.has_value());
    EXPECT_EQ(e[1].params, (std::vector<std::uint8_t>{5}));
}

// The name ends at the first zero byte or, if there is none, at the end of the payload. An invalid
// UTF-8 byte becomes U+FFFD, whose three bytes are EF BF BD.
TEST(Level, ReadsTheEntityNameUpToItsTerminator) {
    struct Row {
        test::EntitySpec entity;
        std::string name;
    };
    // The "ab" row passes its length of 5 because a string made from the bare literal would stop
    // at the zero and never carry the "cd" that the reader must ignore.
    const Row rows[] = {
        {{.name = ""}, ""},
        {{.name = "", .terminate_name = false}, ""},  // exactly 48 bytes
        {{.name = "gate", .terminate_name = false}, "gate"},
        {{.name = std::string("ab\0cd", 5)}, "ab"},
        {{.name = "x\xff" "y"}, "x\xEF\xBF\xBDy"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Level l = parse_ok(primary(LevelChainBuilder{}.model(row.entity)));
        EXPECT_EQ(l.parts.at(0).entities.at(0).name, row.name);
    }
}

TEST(Level, ReportsTheFirstBadBlockOfAChain) {
    std::vector<std::uint8_t> short_entity = test::entity_payload({.terminate_name = false});
    // With an empty, unterminated name the payload is 48 bytes, and the name would start at 0x30,
    // right at its end. Removing one byte leaves 0x2f, so even that start lies outside the buffer.
    short_entity.pop_back();
    std::vector<test::MapSoundSpec> sounds(51);
    struct Row {
        LevelChainBuilder chain;
        std::string message;
    };
    // An entity needs graphics waiting for it: collision alone is not enough, and in the third row
    // the first model has already used up its graphics. The fourth row has one sound more than the
    // limit of 50. The first row adds graphics so that the short name, and not missing graphics,
    // is what fails.
    const Row rows[] = {
        {LevelChainBuilder{}.graphics().block(4, short_entity),
         "read out of bounds for entity name at 0x30 (+0x0) in a 0x2f-byte buffer"},
        {LevelChainBuilder{}.collision().entity({.id = 3}), "entity params without PS2_GFX"},
        {LevelChainBuilder{}.model({.id = 1}).entity({.id = 2}), "entity params without PS2_GFX"},
        {LevelChainBuilder{}.map_sounds(sounds), "51 map sounds (the game holds 50)"},
        {LevelChainBuilder{}.block(26, {1, 2, 3}), "read out of bounds for u32 at 0x48 (+0x4) in a 0x3-byte buffer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(parse_error(primary(row.chain)), row.message);
        // A chain of an ignored kind is never read.
        EXPECT_EQ(parse_error(LevelArchiveBuilder{}.chain("main", 12, row.chain)), "(no error)");
    }
}

// A skin that names an unloaded skeleton, or a skeleton that is cut short, ends the parse. The
// one-byte script has a valid hex name, so its unreadable body is what gets skipped.
TEST(Level, StopsAtABadSkinOrSkeletonButNotAtABadScript) {
    EXPECT_EQ(parse_error(LevelArchiveBuilder{}.skin({.skeleton = 4})), "skin uses skeleton 4, which is not loaded");
    EXPECT_EQ(parse_error(LevelArchiveBuilder{}.entry("bones", 6, {1, 0})),
              "read out of bounds for u8 at 0x2 (+0x1) in a 0x2-byte buffer");
    EXPECT_EQ(parse_error(LevelArchiveBuilder{}.entry("1c000001", 7, {0x1C})), "(no error)");
}

// The counts are keyed by the low byte of the skeleton id: 0x0105 and 0x0205 both become 5. The
// second has two points and comes later, so the single entry left is {5, 2}.
TEST(Level, SkeletonsSharingAnIdByteKeepTheLaterBoneCount) {
    const auto built = LevelArchiveBuilder{}
                           .skeleton({.id = 0x0105, .points = {{0, 0, 0}}})
                           .skeleton({.id = 0x0205, .points = {{0, 0, 0}, {1, 1, 1}}})
                           .build();
    const auto dir = BinArchive::parse(built.bytes);
    ASSERT_TRUE(dir.has_value());
    const auto counts = collect_skeleton_bone_counts(*dir, built.bytes);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ(*counts, (std::map<std::uint8_t, std::uint8_t>{{5, 2}}));
}

// No template means nothing is added to a skin on the first skeleton. Three skins under two ids
// leave two map entries, each with the one record it was built with.
TEST(Level, WithoutTheTemplateSkinEverySkinKeepsItsRecords) {
    const auto record = [](std::uint32_t tag) {
        return std::pair<std::array<std::uint32_t, 2>, std::array<float, 7>>{{tag, 0}, {}};
    };
    const Level l = parse_ok(LevelArchiveBuilder{}
                                 .skeleton({.id = 1, .points = {{0, 0, 0}}})
                                 .skin({.id = 0x05000010, .skeleton = 1, .bone_map = {0x7F}, .records = {record(3)}})
                                 .skin({.id = 0x05000010, .skeleton = 1, .bone_map = {0x7F}, .records = {record(4)}})
                                 .skin({.id = 0x0500002F, .skeleton = 1, .bone_map = {0x7F}, .records = {record(5)}}));
    ASSERT_EQ(l.skins.size(), 2u);
    EXPECT_EQ(l.skins.at(0x05000010).records.at(0).words[0], 4u);  // the later skin of an id wins
    EXPECT_EQ(l.skins.at(0x0500002F).records.size(), 1u);
}

// Main has two entities and other has one, so index 1 from other's second placement would be valid
// in main but must fail. That and main's index 2 make the two unresolved. Main's index 0 does
// resolve, but to the visual_only entity, which the world list leaves out without counting it.
TEST(Level, ResolvesByIndexOnlyWithinThePlacementsOwnPart) {
    // Kind 25 in another map by index, kind 228 in the primary map by index:
    // the index counts in the placement's own part.
    const Level l = parse_ok(
        LevelArchiveBuilder{}
            .chain("main", 1,
                   LevelChainBuilder{}
                       .model({.id = 1}, test::visual_only())
                       .model({.id = 2})
                       .placements({place_index(0xE4, 1), place_index(0xE4, 0), place_index(0xE4, 2)}))
            .chain("other", 2,
                   LevelChainBuilder{}.model({.id = 3}).placements({place_index(0x19, 0), place_index(0x19, 1)})));
    const InstanceList world = l.queries(true);
    EXPECT_EQ(seen(world.instances), (std::vector<Seen>{{1, 0, 0x19}, {0, 1, 0xE4}}));
    EXPECT_EQ(world.unresolved, 2u);
}

// The only entity is number 0, so the placement with index 1 disappears without a count. The low
// byte of 0x201 is 1, which turns the switch on; the kind 212 placement has no tag 1 and stays
// off.
TEST(Level, EntityTransformsDropAnIndexPastTheEntities) {
    const Level l = parse_ok(primary(LevelChainBuilder{}.model({.id = 1}).placements(
        {place_index(42, 0, {}, {{1, 0x201}}), place_index(42, 1), place_index(212, 0)})));
    const std::vector<EntityTransform> t = l.entity_transforms();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].switch_on);
    EXPECT_FALSE(t[1].switch_on);
    EXPECT_EQ(t[1].kind_word, 212u);
}

// Tag 1 gives the float, read as a signed integer, and tag 0 gives the byte. In the second row
// 0xFFFFFFFE becomes -2, the later tag 1 of 9 is ignored, and 0x1234 is cut to 0x34. Missing tags
// give 0. A tag 2 of 1 blocks the result while 0x10000 does not, and so do the 0x8000 bit and
// another kind.
TEST(Level, Kind228ParamsReadTheValueAndByte) {
    struct Row {
        std::uint32_t kind_word;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> params;
        std::optional<std::pair<float, std::uint8_t>> want;
    };
    const Row rows[] = {
        {0xE4, {}, std::pair{0.0f, std::uint8_t{0}}},
        {0x20E4, {{1, 0xFFFFFFFE}, {0, 0x1234}, {1, 9}}, std::pair{-2.0f, std::uint8_t{0x34}}},
        {0xE4, {{2, 0x10000}, {1, 7}}, std::pair{7.0f, std::uint8_t{0}}},
        {0xE4, {{2, 1}}, std::nullopt},
        {0x80E4, {}, std::nullopt},
        {0xE5, {}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind_word);
        Placement p;
        p.kind_word = row.kind_word;
        for (const auto& [tag, value] : row.params) p.params.push_back({tag, value});
        EXPECT_EQ(kind_228_params(p), row.want);
    }
}

// Between keys each component is blended linearly: at 0.25 the second is 10 + 0.25 * 10 = 12.5.
// Times outside the curve take the nearest end key. At 0.9995 the result is exactly the second key
// and not 1.999, so a time very close to a key snaps to it. No keys give four zeros.
TEST(Level, SampleKeysInterpolatesBetweenTheKeysAroundT) {
    const std::vector<CurveKey> curve = {{{0, 10, -2, 4}, 0.0f}, {{2, 20, 2, 4}, 1.0f}};
    struct Row {
        float t;
        std::array<float, 4> want;
    };
    const Row rows[] = {
        {0.5f, {1, 15, 0, 4}}, {-1.0f, {0, 10, -2, 4}}, {0.9995f, {2, 20, 2, 4}},
        {5.0f, {2, 20, 2, 4}}, {-0.0005f, {0, 10, -2, 4}}, {0.25f, {0.5f, 12.5f, -1, 4}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.t);
        EXPECT_EQ(sample_keys(curve, row.t), row.want);
    }
    EXPECT_EQ(sample_keys({}, 1.0f), (std::array<float, 4>{}));
}

// Builds one group record of kind 0xF1 followed by one guard of kind 0x0F for each number, whose
// tag 4 names its group. The states come back one per guard, in placement order.
TEST(GuardGroups, AdmitTheFirstGuardsUpToTheLimitOrHoldThemAll) {
    const auto guards = [](std::vector<std::pair<std::uint32_t, std::uint32_t>> group,
                           std::vector<std::uint32_t> guard_groups) {
        std::vector<Placement> placements;
        Placement record;
        record.kind_word = 0xF1;
        for (const auto& [tag, value] : group) record.params.push_back({tag, value});
        placements.push_back(record);
        for (std::uint32_t g : guard_groups) {
            Placement guard;
            guard.kind_word = 0x0F;
            guard.params = {{4, g}};
            placements.push_back(guard);
        }
        return guard_group_states(placements);
    };
    using S = std::vector<GuardGroupState>;
    // Parentheses matter here: this is five sevens, while braces would give the two values 5 and
    // 7. S(5, {1, 0}) below likewise means five equal states.
    const std::vector<std::uint32_t> five(5, 7);
    // Tag 2 is the limit, so with 2 the first two guards get state 1 and the rest state 2. A
    // non-zero tag 4 holds all five, and 0x10003 is reported as 3. A tag 0 of 1, or none, leaves
    // the guards at zero, as does group 0.
    EXPECT_EQ(guards({{0, 2}, {1, 7}, {2, 2}, {4, 0}}, five), (S{{1, 0}, {1, 0}, {2, 0}, {2, 0}, {2, 0}}));
    EXPECT_EQ(guards({{0, 2}, {1, 7}}, five), (S(5, {1, 0})));
    EXPECT_EQ(guards({{0, 2}, {1, 7}, {2, 2}, {4, 0x10003}}, five), (S(5, {2, 3})));
    EXPECT_EQ(guards({{0, 1}, {1, 7}, {2, 2}}, five), (S(5, {0, 0})));
    EXPECT_EQ(guards({{1, 7}, {2, 2}}, five), (S(5, {0, 0})));
    EXPECT_EQ(guards({{0, 2}, {1, 0}}, {0, 0}), (S(2, {0, 0})));
    // Limit 0 counts the group's guards among all guards, other groups' too.
    EXPECT_EQ(guards({{0, 3}, {1, 7}}, {7, 8, 7}), (S{{1, 0}, {0, 0}, {1, 0}}));
}

// The part up to the last slash or backslash is dropped, then at most one plus, and all that
// remains must be hex digits. The limit is on the value, not the length: thirteen digits with
// leading zeros pass, nine significant ones do not. An extension or a leading space makes the name
// invalid.
TEST(NameIds, ReadAnOptionalPlusAndUpToThirtyTwoBitsOfHexDigits) {
    struct Row {
        const char* name;
        std::optional<std::uint32_t> id;
    };
    const Row rows[] = {
        {"1c000042", 0x1C000042},    {"+1C000042", 0x1C000042}, {"01c000042", 0x1C000042},
        {"FFFFFFFF", 0xFFFFFFFF},    {"0000000000001", 1},      {"cut\\scenes/07100001", 0x07100001},
        {"dir\\07000001", 0x07000001},
        {"1c00004g", std::nullopt},  {"-1", std::nullopt},      {"", std::nullopt},
        {"+", std::nullopt},         {"-", std::nullopt},       {"123456789", std::nullopt},
        {"x1", std::nullopt},        {"07000001.bin", std::nullopt}, {"a/", std::nullopt},
        {"a\\", std::nullopt},       {"++1", std::nullopt},     {" 1", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hex_id_from_name(row.name), row.id);
    }
}

// Ids from the records come first, in slot order, then the fixed ones not yet listed. Zero slots
// are skipped and the repeated 0x06000500 appears once, so the result has 2 + 16 = 18 ids.
TEST(NameIds, SceneIdsListEachIdOnceAfterTheRecords) {
    const std::vector<std::uint32_t> fixed = {
        0x060009DD, 0x060009DA, 0x060009B1, 0x060009AE, 0x060001DC, 0x060001DD, 0x060001D0, 0x060001D1, 0x060001E8,
        0x060001E9, 0x060009B9, 0x060009B6, 0x060001F3, 0x060001F4, 0x06000151, 0x060008E0, 0x060001D4,
    };
    EXPECT_EQ(collect_scene_ids({}), fixed);

    std::array<std::uint32_t, 80> records{};
    records[3] = 0x06000500;
    records[7] = 0x060001D0;  // one of the fixed ids: it keeps this earlier place
    records[79] = 0x06000500;
    std::vector<std::uint32_t> want = {0x06000500, 0x060001D0};
    for (std::uint32_t id : fixed)
        if (id != 0x060001D0) want.push_back(id);
    EXPECT_EQ(collect_scene_ids(records), want);
}

}  // namespace
}  // namespace gw

namespace gw {
namespace {

// Sets up the Level by hand, since the stale index entry for 78 is the case to test. An id other
// than -1 decides alone: 77 ignores the index, and 78 and 79 give nothing even though index 0
// would be valid in part 0. With -1 the index counts in the given part, where 1 fits and 2 is one
// too far.
TEST(Level, FindsThePlacementsEntityByIdOrOwnIndexWithinBounds) {
    Level level;
    level.parts.resize(2);
    level.parts[0].entities.resize(2);
    level.parts[1].entities.resize(3);
    level.entity_index[77] = EntityRef{1, 2};
    level.entity_index[78] = EntityRef{1, 9};  // stale: past the part's entities
    struct Row {
        std::int32_t id;
        std::uint16_t index;
        std::optional<EntityRef> want;
    };
    const Row rows[] = {{-1, 1, EntityRef{0, 1}}, {-1, 2, std::nullopt}, {77, 0, EntityRef{1, 2}},
                        {78, 0, std::nullopt},    {79, 0, std::nullopt}};
    for (const Row& row : rows) {
        Placement p;
        p.entity_id = row.id;
        p.entity_index = row.index;
        EXPECT_EQ(level.entity_of_placement(0, p), row.want) << row.id << " " << row.index;
    }
}

}  // namespace
}  // namespace gw
