#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/level.hpp"
#include "formats/model/character.hpp"
#include "support/game/kit/anim_kit.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test::kit {
namespace {

// A level that uses every adder: two parts, models with and without
// collision, an instance the world takes, ordinary and wall AI paths, lights
// and each kind of placement the next issues read.
LevelKit every_adder() {
    LevelKit kit;
    const std::size_t props = kit.part(0, "props");
    const EntityRef crate = kit.model(props, {.name = "crate",
                                              .id = 100,
                                              .bounds_centre = {0, 0.5f, 0},
                                              .bounds_radius = 0.875f,
                                              .collision = box({-1, 0, -1}, {1, 1, 1}, Facing::Outside)});
    kit.place_instance(props, crate, 0x19, scale_translate(1, {3, 0, -2}), 0x0201);
    kit.primary();
    kit.model({.name = "floor", .id = 1, .flags = 0x10, .collision = floor_grid({-8, 0, -8}, 4, 4, 4)});
    const EntityRef volume_box =
        kit.model({.name = "volume box", .box_min = {-2, 0, -1.5f}, .box_max = {2, 3, 1.5f}});
    const EntityRef sized_box = kit.model({.name = "sized box", .id = 41, .box_min = {-1, -1, -1}, .box_max = {1, 1, 1}});
    kit.guard({4, 0, 4}, 1.5f, {{4, 7}, {9, 2}}, 100);
    kit.ai_point({2, 0, -3}, 0.25f, 3, 9, 1);
    kit.ai_volume(245, {0, 0, 6}, volume_box, 150, 1);
    kit.ai_volume(248, {1, 2, 3}, sized_box, 20, 4, {0, 0.5f, 0.125f}, {2, 1, 0.5f});
    kit.light_placement({0, 3, 0}, {{0, 0xFF8000}});
    kit.spawner({-4, 0, 2}, {{0, 2}, {1, 7}, {2, 2}});
    kit.place({.kind_word = 0x8020, .entity_index = 0, .id16 = 0x0107});
    kit.ai_path({.name = "patrol",
                 .flags = ai_path_flag::CLOSED,
                 .nodes = {{{5, 6}, {0, 0, 0}}, {{}, {4, 0, 0}}, {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {4, 0, 4}}},
                 .links = {{0, 1}, {1, 2}, {2, 0}},
                 .words = {1, 2, 3, 4, 5, 6, 7, 8}});
    kit.ai_path({.name = "wall", .flags = ai_path_flag::WALL, .nodes = {{{3, 4}, {-1, 0, 2}}, {{}, {-1, 2, 2}}},
                 .links = {{0, 1}}});
    kit.light({.position = {0, 3, 0}, .radius = 4, .colour = {1, 0.5f, 0}});
    kit.light(props, {.position = {1, 1, 1}, .radius = 0.5f, .colour = {0, 0, 1}});
    return kit;
}

TEST(LevelKit, ArchiveReadsBackAsTheInMemoryLevel) {
    const LevelKit kit = every_adder();
    const auto parsed = Level::parse(kit.archive());
    ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
    EXPECT_EQ(level_differences(kit.level(), *parsed), std::vector<std::string>{});
    EXPECT_EQ(parsed->primary_part(), std::optional<std::size_t>(1));
}

TEST(LevelKit, ComparisonNamesTheFieldThatDiffers) {
    const Level level = every_adder().level();
    struct Row {
        const char* name;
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
        Level changed = level;
        row.change(changed);
        EXPECT_EQ(level_differences(level, changed), std::vector<std::string>{row.line});
    }
}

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
    ASSERT_EQ(p.size(), 7u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(p[row.index].kind_word, row.kind_word);
        EXPECT_EQ(p[row.index].entity_id, row.entity_id);
        EXPECT_EQ(p[row.index].entity_index, row.entity_index);
        EXPECT_EQ(p[row.index].params, row.params);
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p[0].angles.y), std::bit_cast<std::uint32_t>(1.5f));
    const EntityRef box = *parsed->entity_of_placement(1, p[2]);
    EXPECT_EQ(parsed->parts[box.part].entities[box.entity].name, "volume box");
    EXPECT_EQ(parsed->parts[1].ai_paths->at(0).nodes[2].values.size(), 10u);
    EXPECT_EQ(parsed->parts[1].ai_paths->at(1).nodes[1].values, (std::vector<std::uint32_t>{0, 0}));
}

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

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::array<std::uint32_t, 3> bits(Vec3 v) { return {bits(v.x), bits(v.y), bits(v.z)}; }

template <class T>
T read_back(const FormatResult<T>& result) {
    if (!result) throw std::runtime_error("the reader refused the kit's bytes: " + result.error().message());
    return *result;
}

TEST(AnimKit, SequenceChannelsFollowTheirRuleAtEveryFrame) {
    const ChannelRule halves = [](std::uint32_t c, std::uint32_t f) {
        return static_cast<float>(c) * -0.5f + static_cast<float>(f * f) * 0.0078125f;
    };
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
                EXPECT_EQ(bits(anim_value(block, desc.channels, 3)), 0u);
            }
        }
    }
}

TEST(AnimKit, AssetsReadBackThroughTheirReaders) {
    AnimKit anim;
    for (const std::uint8_t bones : std::array<std::uint8_t, 4>{3, 6, 56, 60}) anim.skeleton(character_skeleton(bones));
    const SkeletonDesc body = character_skeleton(6);
    SkinDesc dressed = chain_skin(0x05000002, body);
    dressed.scale = {1, 0.5f, 2};
    dressed.bone_map[3] = 1;  // hangs on bone 1 and does not follow the animation
    dressed.parts = {0x20, std::nullopt, 0x21};
    dressed.part_bones = {{2, 0x20}, {5, std::nullopt}};
    dressed.attach_points = {{.kind = 1, .bone = 4, .rotation = {0, 0.5f, 0, 0.75f}, .offset = {0.25f, -1, 0}},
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
            const CharacterSkin got = read_back(CharacterSkin::parse(e.bytes, anim.bone_counts()));
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.skeleton, want.skeleton);
            EXPECT_EQ(got.vector, want.vector);
            EXPECT_EQ(got.bone_map, want.bone_map);
            EXPECT_EQ(got.part_refs, want.part_refs);
            EXPECT_EQ(got.part_bones, want.part_bones);
            EXPECT_EQ(got.bone_poses, want.bone_poses);
            ASSERT_EQ(got.records.size(), want.records.size());
            for (std::size_t r = 0; r < got.records.size(); ++r) {
                EXPECT_EQ(got.records[r].words, want.records[r].words);
                EXPECT_EQ(got.records[r].values, want.records[r].values);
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
    EXPECT_EQ(checked, 7u);
    const CharacterSkin& skin = anim.skins().at(0x05000002);
    EXPECT_EQ(skin.bone_map, (std::vector<std::uint8_t>{0xFF, 0x80, 0x81, 0x01, 0x83, 0x84}));
    EXPECT_EQ(skin.bone_poses.size(), 6u);
    EXPECT_EQ(skin.records[0].words, (std::array<std::uint32_t, 2>{1, 4}));
}

}  // namespace
}  // namespace gw::test::kit
