#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/level/level.hpp"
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

}  // namespace
}  // namespace gw::test::kit
