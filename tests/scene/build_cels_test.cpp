// Phase b3 of the scene build: the player's start marker, and the cel graph
// and zones the scene keeps and hands to simulation creation.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "game/sim/create.hpp"
#include "game/sim/links.hpp"
#include "scene/scene.hpp"
#include "scene/scene_builder.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace {

// A primary part holding one placed mesh named `name` at (1, 2, 3), heading 0.75.
Level named_marker(const std::string& name) {
    kit::LevelKit kit;
    kit.part(1, "main");
    const std::size_t model = kit.model({.name = name}).entity;
    kit.place({.kind_word = 0x01,
               .position = {1, 2, 3},
               .angles = {0.25f, 0.75f, 0.5f},
               .entity_index = static_cast<std::uint16_t>(model)});
    return kit.level();
}

TEST(FindPlayerStart, NamesThatCount) {
    struct Row {
        const char* name;
        bool found;
    };
    const std::vector<Row> rows = {
        {"Player1", true},
        {" Player1\t", true},
        {"\r\nPlayer1 \v", true},
        {"\u00A0Player1\u00A0", true},  // no-break space
        {"\u3000Player1\u2028", true},  // ideographic space, line separator
        {"\u0085Player1", true},        // next line
        {"player1", false},
        {"PLAYER1", false},
        {"Player12", false},
        {"Player 1", false},
        {"xPlayer1", false},
        {"\u200BPlayer1", false},  // a zero-width space is not white space
        {"Player1\u00AD", false},  // nor is a soft hyphen
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<scene::PlayerStart> start = scene::find_player_start(named_marker(row.name));
        ASSERT_EQ(start.has_value(), row.found);
        if (start) {
            EXPECT_EQ(start->position, (Vec3{1, 2, 3}));
            EXPECT_EQ(start->heading, 0.75f);
        }
    }
}

TEST(FindPlayerStart, FirstResolvingPlacementOfThePrimaryPart) {
    kit::LevelKit kit;
    kit.part(0, "other");
    kit.part(1, "main");
    kit.model(0, {.name = "Player1", .id = 0x31});
    const std::size_t own = kit.model(1, {.name = "Player1"}).entity;
    kit.model(1, {.name = "crate"});
    // Another part's marker never counts; placements in the primary part
    // name the marker past its models, by an unknown id, by the other part's
    // id (that counts), then by index.
    kit.place(0, {.kind_word = 0x01, .position = {9, 9, 9}, .entity_index = 0});
    kit.place(1, {.kind_word = 0x01, .position = {1, 0, 0}, .entity_index = 7});
    kit.place(1, {.kind_word = 0x01, .position = {2, 0, 0}, .entity_id = 0x99});
    kit.place(1, {.kind_word = 0x01, .position = {3, 0, 0}, .entity_index = 1});
    kit.place(1, {.kind_word = 0x01, .position = {4, 0, 0}, .angles = {0, 2, 0}, .entity_id = 0x31});
    kit.place(1, {.kind_word = 0x8019, .position = {5, 0, 0}, .entity_index = static_cast<std::uint16_t>(own)});
    const std::optional<scene::PlayerStart> start = scene::find_player_start(kit.level());
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start->position, (Vec3{4, 0, 0}));
    EXPECT_EQ(start->heading, 2.0f);

    kit::LevelKit without_primary;
    without_primary.part(0, "other");
    without_primary.model(0, {.name = "Player1"});
    without_primary.place(0, {.kind_word = 0x01});
    EXPECT_FALSE(scene::find_player_start(without_primary.level()).has_value());
}

scene::Scene build_kit_scene(const LevelSceneKit& kit, const sim::SceneBuildTables& tables) {
    scene::LoadTimeline timeline;
    SteppingClock clock;
    return scene::Scene::build(kit.level(), true, kit.skeletons(), kit.anim_banks(), &tables, 2, nullptr, timeline,
                               clock);
}

// The kit's hand-made spheres take its cels as unturned, while the build
// places each box through the console's rotation, whose unit diagonal at
// zero angles is a few ulps above 1: spheres agree to rounding, everything
// else exactly.
void expect_same_graph(const world::CelGraph& got, const world::CelGraph& want) {
    ASSERT_EQ(got.cells.size(), want.cells.size());
    for (std::size_t i = 0; i < got.cells.size(); ++i) {
        SCOPED_TRACE(i);
        const world::CelGraphCell &a = got.cells[i], &b = want.cells[i];
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.box_min, b.box_min);
        EXPECT_EQ(a.box_max, b.box_max);
        const float tolerance = 1e-5f * (1 + std::abs(b.centre.x) + b.radius);
        EXPECT_NEAR(a.centre.x, b.centre.x, tolerance);
        EXPECT_NEAR(a.centre.y, b.centre.y, tolerance);
        EXPECT_NEAR(a.centre.z, b.centre.z, tolerance);
        EXPECT_NEAR(a.radius, b.radius, tolerance);
    }
    ASSERT_EQ(got.portals.size(), want.portals.size());
    for (std::size_t i = 0; i < got.portals.size(); ++i) {
        SCOPED_TRACE(i);
        const world::CelGraphPortal &a = got.portals[i], &b = want.portals[i];
        EXPECT_EQ(a.corners, b.corners);
        EXPECT_EQ(a.cell_a, b.cell_a);
        EXPECT_EQ(a.cell_b, b.cell_b);
        EXPECT_EQ(a.plane, b.plane);
        EXPECT_EQ(a.flags, b.flags);
    }
    EXPECT_EQ(got.attached_cells, want.attached_cells);
    ASSERT_EQ(got.portal_doors.size(), want.portal_doors.size());
    for (std::size_t i = 0; i < got.portal_doors.size(); ++i) {
        EXPECT_EQ(got.portal_doors[i].present, want.portal_doors[i].present);
        EXPECT_EQ(got.portal_doors[i].door, want.portal_doors[i].door);
    }
    EXPECT_EQ(got.zone_cells, want.zone_cells);
    EXPECT_EQ(got.placement_cells, want.placement_cells);
    EXPECT_EQ(got.unresolved_portals, want.unresolved_portals);
}

// The kit builds the graph and zones of its level by hand; the scene's own
// must agree with them, in every room count.
TEST(SceneCelGraph, BuildsTheKitsHandMadeGraphAndZones) {
    for (const std::size_t rooms : {std::size_t{1}, std::size_t{2}}) {
        SCOPED_TRACE(rooms);
        const LevelSceneKit kit({.rooms = rooms});
        // Without a simulation only the contained lists are filled, by box.
        const scene::Scene scene = build_kit_scene(kit, kit.tables({.guard_bits = false}));
        ASSERT_FALSE(scene.sim.has_value());
        world::CelGraph want = kit.cel_graph();
        sim::fill_contained_cels(want, nullptr);
        expect_same_graph(scene.cel_graph, want);
        EXPECT_EQ(scene.cels, kit.zones());
        EXPECT_FALSE(scene.player_start.has_value());
    }
}

// The simulation now takes the player start, the graph and the zones of the
// scene: the same as a creation handed the kit's own.
TEST(SceneCelGraph, CreationTakesTheStartGraphAndZones) {
    const LevelSceneKit kit({.player_start = true});
    const sim::SceneBuildTables tables = kit.tables();
    const scene::Scene scene = build_kit_scene(kit, tables);
    ASSERT_TRUE(scene.sim.has_value());
    ASSERT_TRUE(scene.player_start.has_value());
    EXPECT_EQ(scene.player_start->position, (Vec3{6, 1.5f, -4}));
    EXPECT_EQ(scene.player_start->heading, 0.5f);

    world::CelGraph graph = kit.cel_graph();
    RecordingMarks marks;
    const std::optional<sim::Sim> direct =
        sim::Sim::create(kit.sim_inputs(graph, tables, marks), LevelSceneKit::table_copies(tables));
    ASSERT_TRUE(direct.has_value());
    expect_same_graph(scene.cel_graph, graph);
    ASSERT_TRUE(scene.sim->local_slot.body.has_value() && direct->local_slot.body.has_value());
    EXPECT_EQ(scene.sim->local_slot.body->position, direct->local_slot.body->position);
    EXPECT_EQ(scene.sim->local_slot.body->heading, 0.5f);
    EXPECT_EQ(scene.sim->player.cel_records, direct->player.cel_records);
    ASSERT_EQ(scene.sim->player.cel_boxes.size(), direct->player.cel_boxes.size());
    EXPECT_FALSE(scene.sim->player.cel_records.empty());
}

}  // namespace
}  // namespace gw::test
