/*
 * Checks three test kits by building data in memory, turning it into the bytes of a level archive,
 * animation assets or an executable, and reading those bytes back through the parsers and table
 * loaders. The kit's own in-memory value is mostly the expected side, with literal values added so
 * that a mistake shared by both sides still shows. every_adder supplies the level for the four
 * level tests, so a change to its calls must be matched in their tables. read_back turns a refused
 * read into an exception, and bits lets floats be compared by pattern instead of by value.
 */
#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/executable.hpp"
#include "formats/level/level.hpp"
#include "formats/model/character.hpp"
#include "support/exe/read_exe.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/kit/exe_kit.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test::kit {
namespace {

// A level that uses every adder: two parts, models with and without
// collision, an instance the world takes, ordinary and wall AI paths, lights
// and each kind of placement the next issues read.
LevelKit every_adder() {
    // Call order matters because the tests address things by index. "props" is part 0 and the
    // primary part is part 1. In part 1 the entities are floor 0, volume box 1 and sized box 2.
    // Its placements are the guard 0, the point 1, the two volumes 2 and 3, the light 4, the
    // spawner 5 and the raw placement 6. An adder inserted in the middle shifts all later indices,
    // so append instead.
    LevelKit kit;
    const std::size_t props = kit.part(0, "props");
    const EntityRef crate = kit.model(props, {.name = "crate",
                                              .id = 100,
                                              .bounds_centre = {0, 0.5f, 0},
                                              .bounds_radius = 0.875f,
                                              .collision = box({-1, 0, -1}, {1, 1, 1}, Facing::Outside)});
    // This is the one instance placed in the level, so the world test expects the crate's
    // triangles and no others.
    kit.place_instance(props, crate, 0x19, scale_translate(1, {3, 0, -2}), 0x0201);
    kit.primary();
    kit.model({.name = "floor", .id = 1, .flags = 0x10, .collision = floor_grid({-8, 0, -8}, 4, 4, 4)});
    // Left without an id on purpose: a placement that uses this box must name it by entity index,
    // while the sized box below has id 41 and is named by that id. The two ai_volume calls cover
    // both ways.
    const EntityRef volume_box =
        kit.model({.name = "volume box", .box_min = {-2, 0, -1.5f}, .box_max = {2, 3, 1.5f}});
    const EntityRef sized_box = kit.model({.name = "sized box", .id = 41, .box_min = {-1, -1, -1}, .box_max = {1, 1, 1}});
    kit.guard({4, 0, 4}, 1.5f, {{4, 7}, {9, 2}}, 100);
    kit.ai_point({2, 0, -3}, 0.25f, 3, 9, 1);
    kit.ai_volume(245, {0, 0, 6}, volume_box, 150, 1);
    kit.ai_volume(248, {1, 2, 3}, sized_box, 20, 4, {0, 0.5f, 0.125f}, {2, 1, 0.5f});
    kit.light_placement({0, 3, 0}, {{0, 0xFF8000}});
    kit.spawner({-4, 0, 2}, {{0, 2}, {1, 7}, {2, 2}});
    // A raw placement that goes through no kind-specific adder. It comes last, so the indices of
    // the placements above do not depend on it.
    kit.place({.kind_word = 0x8020, .entity_index = 0, .id16 = 0x0107});
    // The nodes carry two, no and ten values, so the archive has to cope with lists of different
    // lengths. The links 0-1, 1-2 and 2-0 close the loop that the CLOSED flag announces.
    kit.ai_path({.name = "patrol",
                 .flags = ai_path_flag::CLOSED,
                 .nodes = {{{5, 6}, {0, 0, 0}}, {{}, {4, 0, 0}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {4, 0, 4}}},
                 .links = {{0, 1}, {1, 2}, {2, 0}},
                 .words = {1, 2, 3, 4, 5, 6, 7, 8}});
    // The second node is given no values, yet it reads back as two zero words. The adder test
    // checks this.
    kit.ai_path({.name = "wall", .flags = ai_path_flag::WALL, .nodes = {{{3, 4}, {-1, 0, 2}}, {{}, {-1, 2, 2}}},
                 .links = {{0, 1}}});
    kit.light({.position = {0, 3, 0}, .radius = 4, .colour = {1, 0.5f, 0}});
    kit.light(props, {.position = {1, 1, 1}, .radius = 0.5f, .colour = {0, 0, 1}});
    return kit;
}

// Compares the whole level in one go. An empty list of differences is the pass condition, so on
// failure the test output shows the path of the fields that did not survive the archive.
TEST(LevelKit, ArchiveReadsBackAsTheInMemoryLevel) {
    const LevelKit kit = every_adder();
    const auto parsed = Level::parse(kit.archive());
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    EXPECT_EQ(level_differences(kit.level(), *parsed), std::vector<std::string>{});
    EXPECT_EQ(parsed->primary_part(), std::optional<std::size_t>(1));
}

// The other level test is only as good as level_differences, so this one proves that the
// comparison notices a change. Every row alters one field and expects exactly one line, which
// holds the full path and both values. Floats are printed with their bit pattern, since 0 and -0
// would otherwise count as equal.
TEST(LevelKit, ComparisonNamesTheFieldThatDiffers) {
    const Level level = every_adder().level();
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing. A
        // change that needs outside state would not convert to it.
        void (*change)(Level&);
        std::string line;
    };
    const Row rows[] = {
        {"a param value", [](Level& l) { l.parts[1].placements[0].params[1].value = 3; },
         "parts[1].placements[0].params[1].value: 2 != 3"},
        {"negative zero", [](Level& l) { l.parts[1].placements[2].position.x = -0.0f; },
         "parts[1].placements[2].position.x: 0 (0x00000000) != -0 (0x80000000)"},
        {"a node word", [](Level& l) { (*l.parts[1].ai_paths)[1].nodes[0].values[1] = 5; },
         "parts[1].ai_paths[1].nodes[0].values: [3, 4] != [3, 5]"},
        {"a light", [](Level& l) { l.parts[0].lights[0].radius = 1; },
         "parts[0].lights[0].radius: 0.5 (0x3f000000) != 1 (0x3f800000)"},
        {"an entity box", [](Level& l) { l.parts[1].entities[1].box_max.y = 2; },
         "parts[1].entities[1].box_max.y: 3 (0x40400000) != 2 (0x40000000)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row keeps the changes from piling up, as a second change would add
        // a second line to the result.
        Level changed = level;
        row.change(changed);
        EXPECT_EQ(level_differences(level, changed), std::vector<std::string>{row.line});
    }
}

// Reads the placements from the parsed archive, not from the kit, so the expected numbers are
// those a reader finds in the file. Entity id -1 stands with the placements that name no entity by
// id. For the volume box the index 1 then carries the reference.
TEST(LevelKit, AddersWriteTheKindsAndParametersTheGameReads) {
    const auto parsed = Level::parse(every_adder().archive());
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    const std::vector<Placement>& p = parsed->parts.at(1).placements;
    struct Row {
        std::size_t index;
        std::uint32_t kind_word;
        std::int32_t entity_id;
        std::uint16_t entity_index;
        std::vector<PlacementParam> params;
    };
    const Row rows[] = {
        {0, 0x0F, 100, 0, {{4, 7}, {9, 2}}},
        {1, 233, -1, 0, {{0, 3}, {1, 9}, {2, 1}}},
        {2, 245, -1, 1, {{0, 150}, {1, 1}}},  // the box has no id: named by its index
        {3, 248, 41, 0, {{0, 20}, {1, 4}}},
        {4, 0x4E, -1, 0, {{0, 0xFF8000}}},
        {5, 0xF1, -1, 0, {{0, 2}, {1, 7}, {2, 2}}},
    };
    // Must stop the test on failure, because the rows and the checks after them index into p.
    // Seven is the six placements in the table plus the raw one at index 6.
    ASSERT_EQ(p.size(), 7u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(p[row.index].kind_word, row.kind_word);
        EXPECT_EQ(p[row.index].entity_id, row.entity_id);
        EXPECT_EQ(p[row.index].entity_index, row.entity_index);
        EXPECT_EQ(p[row.index].params, row.params);
    }
    // The guard's second argument, 1.5, has to arrive unchanged as the y angle, so it is compared
    // bit for bit.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p[0].angles.y), std::bit_cast<std::uint32_t>(1.5f));
    // Placement 2 has entity id -1 and index 1, so resolving it proves that the index fallback
    // leads to the right box and not to entity 0, the floor.
    const EntityRef box = *parsed->entity_of_placement(1, p[2]);
    EXPECT_EQ(parsed->parts[box.part].entities[box.entity].name, "volume box");
    EXPECT_EQ(parsed->parts[1].ai_paths->at(0).nodes[2].values.size(), 10u);
    // The wall path's second node was built with an empty value list; it comes back padded to two
    // zeros.
    EXPECT_EQ(parsed->parts[1].ai_paths->at(1).nodes[1].values, (std::vector<std::uint32_t>{0, 0}));
}

// The floor also has collision but is never placed. Equal triangle counts therefore show that the
// world takes collision from instances and not from every model that has some. Triangles are
// matched by position, so their order counts as well.
TEST(LevelKit, WorldHoldsThePlacedInstancesTriangles) {
    const LevelKit kit = every_adder();
    const auto world = kit.world();
    const Triangles crate = kit.fixture().placed_triangles(0);
    ASSERT_EQ(world->static_mesh.triangles.size(), crate.size());
    for (std::size_t t = 0; t < crate.size(); ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(world->static_mesh.triangles[t].a, crate[t].corners[0]);
    }
}

// Comparing patterns is stricter than comparing floats: 0 and -0 differ, and a NaN equals itself
// when its bits agree.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::array<std::uint32_t, 3> bits(Vec3 v) { return {bits(v.x), bits(v.y), bits(v.z)}; }

// Returns a value so that a read can sit inside a larger expression, where the ASSERT macros
// cannot be used because they need a function returning void. GoogleTest reports the exception as
// a failure together with the reader's message, and the empty result is never dereferenced.
template <class T>
T read_back(const FormatResult<T>& result) {
    if (!result) throw std::runtime_error("the reader refused the kit's bytes: " + result.error().message());
    return *result;
}

// Evaluates the in-memory block and the parsed block against the same rule, so a fault in the kit
// and a fault in its byte form can be told apart. Frames count from 1: with 12 frames, frame 0
// gives the value of frame 1 and frame 20 gives that of frame 12.
TEST(AnimKit, SequenceChannelsFollowTheirRuleAtEveryFrame) {
    // Both factors are powers of two, so these small values are exact in a float and can be
    // compared by bits. Channel 2 at frame 4 gives -1 + 16 * 0.0078125 = -0.875. The square makes
    // the curve bend, which a straight ramp would not test.
    const ChannelRule halves = [](std::uint32_t c, std::uint32_t f) {
        return static_cast<float>(c) * -0.5f + static_cast<float>(f * f) * 0.0078125f;
    };
    // The counts lie on both sides of 32 bones.
    for (const std::uint8_t bones : std::array<std::uint8_t, 4>{3, 6, 56, 60}) {
        for (const bool ramp_rule : {true, false}) {
            SCOPED_TRACE(testing::Message() << int{bones} << " bones, " << (ramp_rule ? "ramp" : "halves"));
            const SkeletonDesc body = character_skeleton(bones);
            const SequenceDesc desc{.number = bones,
                                    .frame_count = 12,
                                    .skeleton = body.id,
                                    .channels = channel_count(body),
                                    .rule = ramp_rule ? ChannelRule(ramp) : halves};
            const AnimChannelBlock parsed = read_back(parse_anim_channels(sequence_bytes(desc)));
            for (const AnimChannelBlock& block : {sequence(desc), parsed}) {
                EXPECT_EQ(block.id, SEQUENCE_ID_BASE | bones);
                EXPECT_TRUE(anim_fits_skeleton(block, skeleton(body)));
                for (std::uint32_t c = 0; c < desc.channels; ++c) {
                    for (std::uint32_t f = 1; f <= 12; ++f)
                        ASSERT_EQ(bits(anim_value(block, c, f)), bits(desc.rule(c, f))) << "channel " << c << " frame " << f;
                    ASSERT_EQ(bits(anim_value(block, c, 0)), bits(desc.rule(c, 1))) << "frame 0 reads as frame 1";
                    ASSERT_EQ(bits(anim_value(block, c, 20)), bits(desc.rule(c, 12))) << "past the end holds";
                }
                // Channels run from 0 to channels - 1. Asking for the next one yields a plain
                // positive zero and does not read past the data.
                EXPECT_EQ(bits(anim_value(block, desc.channels, 3)), 0u);
            }
        }
    }
}

// The kit collects skeletons, skins and scripts into one list of entries, and the loop picks the
// matching reader from the entry's kind: 6, 3 or 5. The dressed skin and the script are filled
// with awkward cases, such as absent parts, a negative bone and a step with extra values.
TEST(AnimKit, AssetsReadBackThroughTheirReaders) {
    AnimKit anim;
    for (const std::uint8_t bones : std::array<std::uint8_t, 4>{3, 6, 56, 60}) anim.skeleton(character_skeleton(bones));
    const SkeletonDesc body = character_skeleton(6);
    SkinDesc dressed = chain_skin(0x05000002, body);
    dressed.scale = {1, 0.5f, 2};
    // chain_skin hangs each bone on the one before it with bit 0x80 set, so bone 3 would hold
    // 0x82. Writing 1 changes the parent and clears that bit.
    dressed.bone_map[3] = 1;  // hangs on bone 1 and does not follow the animation
    // The gap stands between two present parts, so a writer that dropped absent parts would shift
    // 0x21 and fail the comparison.
    dressed.parts = {0x20, std::nullopt, 0x21};
    dressed.part_bones = {{2, 0x20}, {5, std::nullopt}};
    dressed.attach_points = {{.rotation = {0, 0.5f, 0, 0.75f}, .kind = 1, .bone = 4, .offset = {0.25f, -1, 0}},
                             {.kind = 2, .bone = -1}};
    anim.skin(chain_skin(0x05000001, character_skeleton(60))).skin(dressed);
    anim.script({.id = 0x06000010,
                 .length = 30,
                 .flag = true,
                 .steps = {sequence_step(1, 12, 6), sequence_step(13, 30, 7, {99, 100}), sound_event(4, 17),
                           action_event(9, 2, {0x40}), action_event(20, 6)}});

    std::size_t checked = 0;
    for (const AnimKit::Entry& e : anim.entries()) {
        SCOPED_TRACE(testing::Message() << "entry kind " << int{e.kind} << " id " << e.id);
        if (e.kind == 6) {
            const Skeleton& want = anim.skeletons().at(static_cast<std::uint8_t>(e.id));
            const Skeleton got = read_back(Skeleton::parse(e.bytes));
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.bone_count, want.bone_count);
            EXPECT_EQ((std::array{got.word1, got.word2, got.word3}), (std::array{want.word1, want.word2, want.word3}));
            ASSERT_EQ(got.points.size(), want.points.size());
            for (std::size_t b = 0; b < got.points.size(); ++b) EXPECT_EQ(bits(got.points[b]), bits(want.points[b]));
            EXPECT_EQ(want.word2 != 0, want.bone_count > 32) << "bones past 31 use the second word";
        } else if (e.kind == 3) {
            const CharacterSkin& want = anim.skins().at(e.id);
            // A skin cannot be read from its bytes alone: the parser also takes the bone counts of
            // the skeletons. The kit therefore holds the skeletons for 6 and 60 bones that these
            // two skins are built on.
            const CharacterSkin got = read_back(CharacterSkin::parse(e.bytes, anim.bone_counts()));
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.skeleton, want.skeleton);
            EXPECT_EQ(got.vector, want.vector);
            EXPECT_EQ(got.bone_map, want.bone_map);
            EXPECT_EQ(got.part_refs, want.part_refs);
            EXPECT_EQ(got.part_bones, want.part_bones);
            EXPECT_EQ(got.bone_poses, want.bone_poses);
            // Attachment records hold integer words among their floats: compare bits.
            using Bits = std::array<std::uint32_t, 7>;
            ASSERT_EQ(got.records.size(), want.records.size());
            for (std::size_t r = 0; r < got.records.size(); ++r) {
                EXPECT_EQ(got.records[r].words, want.records[r].words);
                // An integer word viewed as a float can be a NaN, which never equals itself, so a
                // plain float comparison could fail on identical records.
                EXPECT_EQ(std::bit_cast<Bits>(got.records[r].values), std::bit_cast<Bits>(want.records[r].values));
            }
        } else if (e.kind == 5) {
            const SequenceTable& want = anim.scripts().at(e.id);
            const SequenceTable got = read_back(SequenceTable::parse(e.bytes));
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.value, want.value);
            EXPECT_EQ(got.flag, want.flag);
            ASSERT_EQ(got.records.size(), want.records.size());
            for (std::size_t r = 0; r < got.records.size(); ++r) {
                EXPECT_EQ(got.records[r].kind, want.records[r].kind);
                EXPECT_EQ(got.records[r].values, want.records[r].values);
            }
        }
        ++checked;
    }
    // Four skeletons, two skins and one script make seven. Without this count, an entry missing
    // from the list would go unnoticed because the loop would simply not visit it.
    EXPECT_EQ(checked, 7u);
    const CharacterSkin& skin = anim.skins().at(0x05000002);
    // Bone 0 has no parent and holds 0xFF. Bones 1, 2, 4 and 5 hold 0x80 plus the parent's index,
    // and bone 3 holds the bare 1 set above.
    EXPECT_EQ(skin.bone_map, (std::vector<std::uint8_t>{0xFF, 0x80, 0x81, 0x01, 0x83, 0x84}));
    EXPECT_EQ(skin.bone_poses.size(), 6u);
    EXPECT_EQ(attach_points(skin), dressed.attach_points);
}

TEST(ExeKit, WeaponSettersLandOnTheirOffsetsInBothTables) {
    ExeKit exe;
    // Naming weapon 7 makes the table eight rows long. The script setters are given their own
    // offset as value, 0xA0 at 0xA0 and so on, so two swapped setters show up at once.
    exe.weapons.weapon(7)
        .slot(0x0102)
        .level_restricted(1)
        .variant(2)
        .real_0c(1.5f)
        .range(40)
        .damage(12.5f)
        .spread(0.25f)
        .name_text(0x01000004)
        .pickup_text(0x01000005)
        .fire_interval(12)
        .charge_frames(30)
        .muzzle_flash(1)
        .attachment(0xFF)
        .flash_colour(10, 20, 30)
        .flash_radius(2.5f)
        .projectile_model(0x1234)
        .flags_68(0x18)
        .behaviour(0x0300)
        .flags_70(0x70)
        .effect(0x0E000001)
        .body_aimed(1)
        .ammo_kind(3)
        .rounds_per_shot(2)
        .clip_size(30)
        .spread_growth(0.125f)
        .idle_script(0xA0)
        .reload_script(0xA4)
        .reload_start_script(0xA8)
        .reload_end_script(0xAC)
        .fire_script(0xB0)
        .alt_fire_script(0xB4)
        .wind_up_script(0xB8)
        .wind_down_script(0xBC)
        .draw_script(0xC0)
        .holster_script(0xC4)
        .swap_script(0xC8)
        .fidget_script(0xCC)
        .model(0x0A000007)
        .view_offset(0.5f, -0.25f, 1);
    exe.weapons.max_rounds(3, 240).ammo_text(3, 0x01000020);

    // Offset and width are in bytes within one weapon's row. A new setter needs a row here too,
    // because the sum of the widths also serves as the limit on non-zero bytes below.
    struct Row {
        std::size_t offset, width;
        std::uint32_t value;
    };
    const Row rows[] = {
        {0x02, 2, 0x0102},      {0x04, 1, 1},           {0x05, 1, 2},           {0x0C, 4, bits(1.5f)},
        {0x1C, 4, bits(40)},    {0x20, 4, bits(12.5f)}, {0x24, 4, bits(0.25f)}, {0x38, 4, 0x01000004},
        {0x3C, 4, 0x01000005},  {0x40, 4, 12},          {0x44, 4, 30},          {0x48, 4, 1},
        {0x50, 1, 0xFF},        {0x54, 1, 10},          {0x55, 1, 20},          {0x56, 1, 30},
        {0x58, 4, bits(2.5f)},  {0x5C, 4, 0x1234},      {0x68, 4, 0x18},        {0x6C, 4, 0x0300},
        {0x70, 4, 0x70},        {0x80, 4, 0x0E000001},  {0x84, 1, 1},           {0x90, 1, 3},
        {0x91, 1, 2},           {0x92, 2, 30},          {0x98, 4, bits(0.125f)}, {0xA0, 4, 0xA0},
        {0xA4, 4, 0xA4},        {0xA8, 4, 0xA8},        {0xAC, 4, 0xAC},        {0xB0, 4, 0xB0},
        {0xB4, 4, 0xB4},        {0xB8, 4, 0xB8},        {0xBC, 4, 0xBC},        {0xC0, 4, 0xC0},
        {0xC4, 4, 0xC4},        {0xC8, 4, 0xC8},        {0xCC, 4, 0xCC},        {0xDC, 4, 0x0A000007},
        {0xE0, 4, bits(0.5f)},  {0xE4, 4, bits(-0.25f)}, {0xE8, 4, bits(1.0f)},
    };
    const WeaponTable loaded = read_back(read_exe(exe.executable(), load_weapon_data));
    for (const WeaponTable& table : {exe.weapon_table(), loaded}) {
        ASSERT_EQ(table.weapons.size(), 8u);
        std::size_t set = 0;
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << "offset " << std::hex << row.offset);
            std::uint32_t v = 0;
            // Rebuilds the value with the lowest byte first. For offset 0x02 and width 2 the bytes
            // 02 and 01 give 0x02 | 0x01 << 8 = 0x0102.
            for (std::size_t k = 0; k < row.width; ++k) v |= std::uint32_t{table.weapons[7][row.offset + k]} << (8 * k);
            EXPECT_EQ(v, row.value);
            set += row.width;
        }
        std::size_t non_zero = 0;
        for (std::uint8_t byte : table.weapons[7]) non_zero += byte != 0;
        EXPECT_LE(non_zero, set) << "no setter writes outside its own bytes";
        // From here on the named accessors are checked against the same bytes, so the offsets used
        // by the game's table and by the kit's setters have to agree. The effect joins two
        // separate fields: the word set by effect and the byte 0xFF set by attachment.
        EXPECT_EQ(table.id_hi(7), 0x0102);
        EXPECT_EQ(table.name_text_id(7), 0x01000004u);
        EXPECT_EQ(table.word_b8(7), 0xB8u);
        EXPECT_EQ(table.model_id(7), 0x0A000007u);
        EXPECT_EQ(table.effect(7), (WeaponEffect{0x0E000001, 0xFF}));
        EXPECT_TRUE(table.flag_68_3(7));
        EXPECT_EQ(table.max_rounds(3), 240);
        EXPECT_EQ(table.ammo_text_id(3), 0x01000020u);
    }
}

TEST(ExeKit, TablesReadBackFromTheExecutable) {
    ExeKit exe;
    exe.tuning("Plr_AimSpeed_X", 1.25f).tuning("DroneCaptain_Mod_Health", 3).tuning("Plr_DMod_UpperLimb", -0.5f);
    // An unknown tuning name is refused with an exception, so a misspelt name in a test cannot
    // pass silently as a setting that has no effect.
    EXPECT_THROW(exe.tuning("Plr_AimSpeed_Z", 1), std::invalid_argument);
    // Type 1 is skipped on purpose. The table still has four entries, and the untouched one has to
    // read back like the rest.
    exe.drone_type(0, 0x11, "GuardInit").drone_type(2, 0x22, std::nullopt).drone_type(3, 0x33, "CivilianInit");
    exe.drone_bits({0x0105, 0x2003}, {0xF0, 0x0F00});
    exe.anim_state(0, 5, {{.event = 0, .variants = 0, .anim_set = 9}});
    exe.anim_state(40, 12, {{.event = 3, .variants = 2, .anim_set = 20, .param = 1, .param_flag = 1}, {.anim_set = 21}});
    // Setting the last of the 27 slots shows that the whole array is carried, not just its
    // beginning. The record added after it is entirely empty.
    std::array<std::uint16_t, 27> table{};
    table[26] = 0xBEEF;
    exe.anim_record({1, 2, 3}, table).anim_record({}, {});
    exe.sfx_output(2, {.noise_a = 1, .noise_b = 2, .noise_c = 0.5f, .duration = 3, .quiet = 1, .flag_b = 0});
    exe.drone_sfx(1, {.sound = 0x44, .value_b = 5, .repeat_gap = 30});
    const std::vector<std::uint8_t> elf = exe.executable();

    const TuningTable tuning = read_back(read_exe(elf, load_tuning));
    // Walks all fields through member pointers, so the ones this test never set must match as
    // well.
    for (const TuningField& f : TUNING_FIELDS) EXPECT_EQ(bits(tuning.*f.field), bits(exe.tuning().*f.field)) << f.name;
    // A literal check beside the loop: it fails if the setter had no effect, a case in which both
    // sides could still agree.
    EXPECT_EQ(bits(exe.tuning().DroneCaptain_Mod_Health), bits(3.0f));

    const DroneTypes types = read_back(read_exe(elf, load_drone_type_settings));
    const DroneTypes want_types = exe.drone_types();
    EXPECT_EQ(types.bit_descs, want_types.bit_descs);
    EXPECT_EQ(types.bit_masks, want_types.bit_masks);
    ASSERT_EQ(types.settings.size(), 4u);
    for (std::size_t t = 0; t < 4; ++t) {
        EXPECT_EQ(types.settings[t].init_routine, want_types.settings[t].init_routine) << t;
        EXPECT_EQ(types.settings[t].word, want_types.settings[t].word) << t;
    }
    EXPECT_EQ(types.settings[3].init_routine, std::optional<std::string>("CivilianInit"));

    const DroneAnimTables anim = read_back(read_exe(elf, DroneAnimTables::load));
    const DroneAnimTables want_anim = exe.anim_tables();
    ASSERT_EQ(anim.states.size(), DroneAnimTables::STATE_COUNT);
    for (std::size_t k = 0; k < anim.states.size(); ++k) {
        EXPECT_EQ(anim.states[k].anim_set, want_anim.states[k].anim_set) << k;
        EXPECT_EQ(anim.states[k].transitions, want_anim.states[k].transitions) << k;
    }
    EXPECT_EQ(anim.info, want_anim.info);
    EXPECT_EQ(anim.tables, want_anim.tables);
    // Event 3 in state 40 leads to animation set 20, the first of the two transitions given to
    // that state.
    EXPECT_EQ(anim.transition(3, 40), std::optional<std::uint16_t>(20));

    const std::vector<SfxOutput> sfx = read_back(read_exe(elf, load_sfx_output_table));
    const std::vector<SfxOutput> want_sfx = exe.sfx_outputs();
    // Setting output 2 alone produces three entries, so numbers 0 and 1 exist as unset ones and
    // are compared too.
    ASSERT_EQ(sfx.size(), 3u);
    for (std::size_t i = 0; i < sfx.size(); ++i) {
        EXPECT_EQ(sfx[i].number, want_sfx[i].number);
        EXPECT_EQ((std::array{bits(sfx[i].noise_a), bits(sfx[i].noise_b), bits(sfx[i].noise_c)}),
                  (std::array{bits(want_sfx[i].noise_a), bits(want_sfx[i].noise_b), bits(want_sfx[i].noise_c)}));
        EXPECT_EQ(sfx[i].quiet, want_sfx[i].quiet);
        EXPECT_EQ(sfx[i].flag_b, want_sfx[i].flag_b);
        EXPECT_EQ(sfx[i].raw, want_sfx[i].raw);
    }
    EXPECT_EQ(read_back(read_exe(elf, load_drone_sfx_info)), exe.drone_sfx());
}

// Ids in one group share their top byte, and the rest is the position in it. A position below the
// highest one set reads as an empty text, as 0x01000002 does. One past the end gives no text at
// all, as 0x03000002 does. The first two texts are added out of order to show that the id decides
// the place.
TEST(ExeKit, TextsReadBackByTheirIds) {
    ExeKit exe;
    exe.text(0x01000004, "Rifle").text(0x01000000, "Knife").text(0x00000002, "Ammo: %d").text(0x03000001, "Done");
    const TextTable table = exe.text_table();
    struct Row {
        std::uint32_t id;
        std::optional<std::string_view> text;
    };
    const Row rows[] = {
        {0x01000004, "Rifle"}, {0x01000000, "Knife"}, {0x01000002, ""}, {0x00000002, "Ammo: %d"},
        {0x03000001, "Done"},  {0x03000000, ""},      {0x03000002, std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(table.get(row.id), row.text) << std::hex << row.id;
    // The argument is already a string and replaces %d as it stands.
    EXPECT_EQ(table.format(0x00000002, {"12"}), "Ammo: 12");
}

}  // namespace
}  // namespace gw::test::kit
