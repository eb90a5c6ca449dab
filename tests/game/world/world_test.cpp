/*
 * Builds worlds from small made-up levels and from the standard scene, then checks the static
 * mesh, the second mesh, the model maps, contact damage, gravity, cell grouping, box and ray
 * queries and the build errors. Most tests fill a LevelFixture with a part, then objects, then
 * placements, and compare the members of the built world with values worked out from the same
 * input. Object numbers tie the parts together: the number a static object gets from its place
 * among the accepted instances also appears in node owners, object marks, contact damage and the
 * cell mapping. The portal test at the end stands alone and calls the crossing and nearness
 * functions directly.
 */
#include "game/world/world.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <bit>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world_inputs.hpp"
#include "support/expect.hpp"
#include "support/game/world/collision_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;
namespace standard = test::standard;

// The mesh's triangles first .. first + size - 1 are `expected`, bit for bit.
bool same_triangles(const CollisionMesh& mesh, std::size_t first, const Triangles& expected) {
    // Checked before any indexing, so a mesh that is too short gives false instead of a read past
    // its end. An empty `expected` passes, which the hollow object relies on.
    if (first + expected.size() > mesh.triangles.size()) return false;
    // Compares bits, so 0.0 and -0.0 count as different and a change in rounding cannot hide.
    auto same = [](const Vec3& a, const Vec3& b) {
        return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
               std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
               std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Triangle& t = mesh.triangles[first + i];
        const KitTriangle& k = expected[i];
        if (!same(t.a, k.corners[0]) || !same(t.b, k.corners[1]) || !same(t.c, k.corners[2]) ||
            mesh.materials[first + i] != k.material)
            return false;
    }
    return true;
}

// The standard scene's static objects: every instance but the second-mesh
// ones (3, 4), the moving-only door (5) and the lamp without collision (6).
constexpr std::size_t STATIC_INSTANCES[] = {0, 1, 2, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
// Positions in STATIC_INSTANCES, not instance numbers: object 3 is instance 7 and object 8 is
// instance 12.
constexpr std::uint32_t HOLLOW_OBJECT = 3, GLASS_OBJECT = 8;

TEST(World, BuildsTheStaticMeshFromTheAcceptedInstancesInOrder) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    const CollisionMesh& mesh = world->static_mesh;

    // Running start of the current object's triangles. Objects must follow one another without
    // gaps in the order of STATIC_INSTANCES.
    std::size_t first = 0;
    std::vector<std::uint32_t> owners;
    for (std::uint32_t o = 0; o < std::size(STATIC_INSTANCES); ++o) {
        SCOPED_TRACE(o);
        const Triangles placed = scene.fixture.placed_triangles(STATIC_INSTANCES[o]);
        EXPECT_TRUE(same_triangles(mesh, first, placed));
        for (std::size_t i = first; i < first + placed.size(); ++i) {
            EXPECT_EQ(mesh.pass_marks[i], o == GLASS_OBJECT ? 1 : 0);
            EXPECT_EQ(mesh.one_sided_marks[i], o == GLASS_OBJECT ? 1 : 0);  // every byte of the pane is 0x40
        }
        // A static node takes up to 16 triangles of one object, so 40 triangles start nodes at 0,
        // 16 and 32 and add the owner three times. An object without triangles adds none.
        for (std::size_t w = 0; w < placed.size(); w += 16) owners.push_back(o);
        first += placed.size();
    }
    // Catches triangles left over after the last expected object, which the loop would not see.
    EXPECT_EQ(mesh.triangles.size(), first);
    // The hollow object has collision data without a triangle: no node, but
    // the objects after it keep their numbers.
    ASSERT_TRUE(scene.fixture.placed_triangles(STATIC_INSTANCES[HOLLOW_OBJECT]).empty());
    EXPECT_EQ(mesh.node_owners, owners);
    // One mark for each of the 14 static objects. Hollow object 3 has its mark too, although it
    // has no node.
    EXPECT_EQ(world->object_marks, (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));

    // The second mesh: the ramp, then the screen (pass-through, every byte 0x40).
    const Triangles ramp = scene.fixture.placed_triangles(3), screen = scene.fixture.placed_triangles(4);
    ASSERT_EQ(world->second_mesh.triangles.size(), ramp.size() + screen.size());
    EXPECT_TRUE(same_triangles(world->second_mesh, 0, ramp));
    EXPECT_TRUE(same_triangles(world->second_mesh, ramp.size(), screen));
    // Two triangles of the ramp, then four of the screen.
    EXPECT_EQ(world->second_mesh.pass_marks,
              (std::vector<std::uint8_t>{0, 0, 1, 1, 1, 1}));
    EXPECT_EQ(world->second_mesh.one_sided_marks, world->second_mesh.pass_marks);
    // The second mesh numbers its objects from 0 on its own, independently of the static mesh.
    EXPECT_EQ(world->second_mesh.node_owners, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(world->gravity, -9.8f);
}

// M0, M4, M8 and M12 are the first elements of the four rows, so each column of the matrix yields
// one axis and the last row is the translation.
TEST(World, PlacesCornersWithTheSumsRoundedInTheirOrder) {
    // Per axis the terms cancel at a different step, so any other grouping of
    // ((M0 x + M4 y) + M8 z) + M12 gives another answer: at (1, 1, 1),
    // x = ((1e8 - 1e8) + 1) + 0 = 1, y = ((1 + 1e8) - 1e8) + 0 = 0 and
    // z = ((1e8 + 1) + 0) - 1e8 = 0, where 1e8 + 1 rounds to 1e8.
    const Mat4 m = {{{1e8f, 1, 1e8f, 0}, {-1e8f, 1e8f, 1, 0}, {1, -1e8f, 0, 0}, {0, 0, -1e8f, 1}}};
    test::LevelFixture f;
    f.add_part(1, "main");
    const EntityRef object = f.add_object(0, {"tile", 1, 0, Triangles{KitTriangle{{{{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}}}}});
    f.add_placed(0, object, 0x8001, m);
    const std::unique_ptr<World> world = test::built_world(f.level(), f.instances(), test::CellInput{});
    ASSERT_EQ(world->static_mesh.triangles.size(), 1u);
    // The model map keeps the corners as they were given. Only the static mesh holds placed ones.
    const Triangle& model = world->model_triangles.at(1).at(0);
    const Triangle& placed = world->static_mesh.triangles[0];
    ASSERT_EQ(model.a, (Vec3{1, 1, 1}));
    // These values are written out by hand, so the check holds even if the build and
    // transform_point were to change their grouping together.
    EXPECT_EQ(placed.a, (Vec3{1, 0, 0}));
    const std::pair<Vec3, Vec3> corners[] = {{model.a, placed.a}, {model.b, placed.b}, {model.c, placed.c}};
    using Bits = std::array<std::uint32_t, 3>;
    // The build must round exactly as transform_point does, the function that the tests of moving
    // objects also take as their measure. The cast to three words compiles only while Vec3 is
    // exactly three floats in size.
    for (const auto& [from, to] : corners) EXPECT_EQ(std::bit_cast<Bits>(to), std::bit_cast<Bits>(transform_point(m, from)));
}

TEST(World, DropsAnEmptyObjectFromTheSecondMeshOnly) {
    test::LevelFixture f;
    f.add_part(1, "main");
    const EntityRef empty = f.add_object(0, {"empty", 1, 0, Triangles{}});
    const EntityRef empty_second = f.add_object(0, {"empty second", 2, OBJECT_SECOND_MESH, Triangles{}});
    const EntityRef floor = f.add_object(0, {"floor", 3, 0, test::floor_grid({0, 0, 0}, 1, 1, 1)});
    const EntityRef floor_second =
        f.add_object(0, {"floor second", 4, OBJECT_SECOND_MESH, test::floor_grid({0, 0, 0}, 1, 1, 1)});
    // Six placements share four objects. The static mesh numbers `empty` 0 and `floor` 1. The
    // second mesh skips both placements of its empty object and numbers the two floors 0 and 1.
    for (const EntityRef o : {empty, empty_second, floor, floor_second, empty_second, floor_second})
        f.add_placed(0, o, 0x8001, test::identity_transform());
    const std::unique_ptr<World> world = test::built_world(f.level(), f.instances());
    EXPECT_EQ(world->object_marks.size(), 2u);
    // Only number 1 owns a node: the empty object used up 0 without getting one.
    EXPECT_EQ(world->static_mesh.node_owners, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(world->second_mesh.node_owners, (std::vector<std::uint32_t>{0, 1}));
}

TEST(World, KeepsTheContactDamageOfHurtingPlacements) {
    // An absent `damage` means that the placement must leave no entry at all, which differs from
    // an entry with damage 0.
    struct Row {
        const char* name;
        std::uint32_t kind_word;
        std::vector<PlacementParam> params;
        std::optional<ContactDamage> damage;
    };
    // The rows differ in one respect at a time. Parameter 2 set to 1 turns the damage off, while
    // 0x10000 counts like 0. Without parameter 1 the entry stays, with damage 0, and a negative
    // amount is kept as it is. The kind must match with its high bit clear: 0x80E4 gives nothing.
    const Row rows[] = {
        {"damage and cause", 0xE4, test::contact_damage_params(7, 25), ContactDamage{25.0f, 7, 0x0E41}},
        {"parameter 2 is 0", 0xE4, test::contact_damage_params(7, 25, 0), ContactDamage{25.0f, 7, 0x0E41}},
        {"parameter 2 has high bits only", 0xE4, test::contact_damage_params(7, 25, 0x10000),
         ContactDamage{25.0f, 7, 0x0E41}},
        {"parameter 2 is 1", 0xE4, test::contact_damage_params(7, 25, 1), std::nullopt},
        {"no parameter 1", 0xE4, test::contact_damage_params(9, std::nullopt), ContactDamage{0.0f, 9, 0x0E41}},
        {"negative damage", 0xE4, test::contact_damage_params(0xFF, -3), ContactDamage{-3.0f, 0xFF, 0x0E41}},
        {"cel placement", 0x80E4, test::contact_damage_params(7, 25), std::nullopt},
        {"other kind", 0xE5, test::contact_damage_params(7, 25), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LevelFixture f;
        f.add_part(1, "main");
        // Placed first so that the spikes become object 1. Numbering that skipped empty objects
        // would put the entry under 0.
        const EntityRef hollow = f.add_object(0, {"hollow", 1, 0, Triangles{}});
        const EntityRef spikes = f.add_object(0, {"spikes", 2, 0, test::floor_grid({0, 0, 0}, 1, 1, 1)});
        f.add_placed(0, hollow, 0x8001, test::identity_transform());
        f.add_placed(0, spikes, row.kind_word, test::identity_transform(), 0x0E41, row.params);
        const std::unique_ptr<World> world = test::built_world(f.level(), f.instances());
        // Object 1: the hollow object before it keeps number 0.
        ASSERT_EQ(world->contact_damage.size(), row.damage ? 1u : 0u);
        // Nothing further to compare, and at(1) below would throw on the empty map.
        if (!row.damage) continue;
        const ContactDamage& got = world->contact_damage.at(1);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got.damage), std::bit_cast<std::uint32_t>(row.damage->damage));
        EXPECT_EQ(got.cause, row.damage->cause);
        EXPECT_EQ(got.placement, row.damage->placement);
    }
}

TEST(World, NumbersContactDamagePastEmptyObjects) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    ASSERT_EQ(world->contact_damage.size(), 2u);
    // Objects 12 and 13 are the last two static ones, instances 16 and 17. Had the hollow object 3
    // been skipped in the numbering, they would be 11 and 12.
    EXPECT_EQ(world->contact_damage.at(12).damage, 25.0f);
    EXPECT_EQ(world->contact_damage.at(12).cause, 7);
    EXPECT_EQ(world->contact_damage.at(12).placement, 0x0E41u);
    EXPECT_EQ(world->contact_damage.at(13).damage, 0.0f);
    EXPECT_EQ(world->contact_damage.at(13).cause, 3);
    EXPECT_EQ(world->contact_damage.at(13).placement, 0x0E42u);
}

TEST(World, IsWeightlessOnlyByThePrimaryPartsPlacement) {
    struct Row {
        const char* name;
        std::uint8_t part_kind;
        std::uint32_t kind_word;
        std::vector<PlacementParam> params;
        float gravity;
    };
    // Gravity vanishes if any parameter is the pair (3, 2), even after a (3, 1), and (2, 3) does
    // not count. Only the low byte of the kind is read, so 0x8024 works like 0x24, unlike for
    // contact damage, where the high bit rules a placement out.
    const Row rows[] = {
        {"(3, 2)", 1, 0x24, {{3, 2}}, 0.0f},
        {"(3, 1)", 1, 0x24, {{3, 1}}, -9.8f},
        {"(3, 2) after (3, 1)", 1, 0x24, {{3, 1}, {3, 2}}, 0.0f},
        {"(2, 3)", 1, 0x24, {{2, 3}}, -9.8f},
        {"other kind", 1, 0x25, {{3, 2}}, -9.8f},
        {"kind byte with high bits", 1, 0x8024, {{3, 2}}, 0.0f},
        {"no primary part", 0, 0x24, {{3, 2}}, -9.8f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::LevelFixture f;
        f.add_part(row.part_kind, "main");
        // The placement is added by itself, with no object or instance, so gravity depends on the
        // part's placement list alone.
        Placement p;
        p.kind_word = row.kind_word;
        p.params = row.params;
        f.add_placement(0, p);
        const std::unique_ptr<World> world = test::built_world(f.level(), f.instances());
        // Compared by bits, so a gravity of -0.0 would not pass for 0.0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(world->gravity), std::bit_cast<std::uint32_t>(row.gravity));
    }
    EXPECT_EQ(test::built_world(test::standard_scene({.weightless = true}))->gravity, 0.0f);
}

TEST(World, MapsEveryModelByIdAndMakesUpIdsForTheRest) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    // `triangles` separates two cases: absent means no collision data and so no map entry, while 0
    // means an entry with an empty list.
    struct Row { const char* name; std::uint32_t model; std::uint32_t flags; std::optional<std::size_t> triangles; };
    const Row rows[] = {
        {"floor", standard::FLOOR, 0, 512},
        {"stairs, no id", standard::STAIRS, 0, 16},
        {"rock, no id", standard::ROCK, 0, 40},
        {"screen", standard::SCREEN, OBJECT_SECOND_MESH | OBJECT_PASS_THROUGH, 4},
        {"door, moving only", standard::DOOR, OBJECT_NOT_STATIC, 12},
        {"lamp, no collision", standard::LAMP, 0, std::nullopt},
        {"hollow", standard::HOLLOW, 0, 0},
        {"crate: the first object of the id", standard::CRATE, 0, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Flags exist for every model, also for the lamp without collision. The two maps checked
        // next hold only models with collision data.
        EXPECT_EQ(world->model_flags.at(row.model), row.flags);
        EXPECT_EQ(world->model_triangles.contains(row.model), row.triangles.has_value());
        EXPECT_EQ(world->model_flags_meshed.contains(row.model), row.triangles.has_value());
        if (!row.triangles) continue;
        EXPECT_EQ(world->model_triangles.at(row.model).size(), *row.triangles);
        EXPECT_EQ(world->model_materials.at(row.model).size(), *row.triangles);
    }
    // Model coordinates and materials as the collision data holds them.
    const Triangles crate = *scene.fixture.object({standard::PROPS, 0}).collision;
    const std::vector<Triangle>& mapped = world->model_triangles.at(standard::CRATE);
    for (std::size_t i = 0; i < crate.size(); ++i) {
        EXPECT_EQ(mapped[i].a, crate[i].corners[0]);
        EXPECT_EQ(mapped[i].c, crate[i].corners[2]);
        EXPECT_EQ(world->model_materials.at(standard::CRATE)[i], crate[i].material);
    }
}

TEST(World, GroupsNodesByTheirObjectsCells) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    const std::vector<std::uint32_t>& owners = world->static_mesh.node_owners;
    const std::uint32_t node_count = static_cast<std::uint32_t>(owners.size());
    // Lists the nodes whose owner satisfies `wanted`, in ascending order. Comparing with it
    // therefore checks the order of the graph's lists as well as their contents.
    auto nodes_of = [&](auto&& wanted) {
        std::vector<std::uint32_t> out;
        for (std::uint32_t n = 0; n < node_count; ++n)
            if (wanted(owners[n])) out.push_back(n);
        return out;
    };
    // Takes the expected cell of each object by number. Objects past the end of the list or
    // without a value belong to no cell, so their nodes must be in always_nodes. The assertion
    // inside leaves only this lambda, not the test.
    auto check = [&](const std::vector<std::optional<std::uint32_t>>& cell_of_object) {
        const WorldCellGraph& graph = *world->cell_graph();
        ASSERT_EQ(graph.cell_nodes.size(), 4u);
        for (std::uint32_t c = 0; c < 4; ++c)
            EXPECT_EQ(graph.cell_nodes[c], nodes_of([&](std::uint32_t o) {
                          return o < cell_of_object.size() && cell_of_object[o] == c;
                      })) << "cell " << c;
        EXPECT_EQ(graph.always_nodes, nodes_of([&](std::uint32_t o) {
                      return o >= cell_of_object.size() || !cell_of_object[o];
                  }));
        // The lookup by node must agree with the lists by cell, so both views of the grouping are
        // checked against the same expectation.
        for (std::uint32_t n = 0; n < node_count; ++n) {
            const std::uint32_t o = owners[n];
            EXPECT_EQ(world->cell_of_node(n), o < cell_of_object.size() ? cell_of_object[o] : std::nullopt);
        }
    };
    // As built: object o in cell o while there is such a cell.
    ASSERT_TRUE(world->cell_graph());
    EXPECT_EQ(world->cell_graph()->portals.size(), 2u);
    EXPECT_EQ(world->cell_graph()->cell_locate, (std::vector<std::uint8_t>{1, 1, 0, 1}));
    // Object 3 is the hollow one and owns no node, so cell 3 is expected to be empty. Objects from
    // 4 on go to the always list.
    check({0, 1, 2, 3});

    // A short mapping, an absent entry and a cell the graph lacks all go to the always list.
    const CellMapping mapping[] = {{true, 3}, {false, 1}, {true, 4}, {true, 0}, {true, 0}, {true, 2}};
    // Regrouping replaces the earlier result: object 0 moves from cell 0 to cell 3, and object 1,
    // in cell 1 before, now belongs to none. Object 2 names cell 4, but the cells end at 3.
    world->group_nodes_by_cell(mapping);
    check({3, std::nullopt, std::nullopt, 0, 0, 2});
    // One past the last node: an index out of range gives no cell instead of a failure.
    EXPECT_EQ(world->cell_of_node(node_count), std::nullopt);

    // In a world built without cells, grouping must do nothing and must not create a graph.
    const std::unique_ptr<World> without = test::built_world(scene, false);
    without->group_nodes_by_cell(mapping);
    EXPECT_FALSE(without->cell_graph());
    EXPECT_EQ(without->cell_of_node(0), std::nullopt);
}

TEST(World, CopiesTheTrianglesOfNodesInABox) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    const CollisionMesh& mesh = world->static_mesh;
    const Vec3 min{-1, -0.25f, -1}, max{1.5f, 0.25f, 0.5f};
    std::vector<Triangle> expected;
    for (std::size_t n = 0; n < mesh.nodes.size(); ++n) {
        // Each block covers 32 nodes in a row, so nodes 0 to 31 use block 0 and node 32 uses block
        // 1.
        const NodeBlock& block = mesh.blocks[n / 32];
        const Node& node = mesh.nodes[n];
        // The choice is made by node, not by triangle: once a node's box overlaps, all its
        // triangles are expected, including those that lie outside the queried box.
        if (!boxes_overlap(min, max, block.min, block.max) || !boxes_overlap(min, max, node.min, node.max)) continue;
        expected.insert(expected.end(), mesh.triangles.begin() + static_cast<std::ptrdiff_t>(mesh.nodes[n].first),
                        mesh.triangles.begin() + static_cast<std::ptrdiff_t>(mesh.nodes[n].end));
    }
    const std::vector<Triangle> got = world->triangles_in_box(min, max);
    ASSERT_EQ(got.size(), expected.size());
    // A node holds at most 16 triangles, so more than 16 proves that the box reached at least two
    // nodes and that the comparison is not an empty one.
    EXPECT_GT(got.size(), 16u);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].a, expected[i].a);
}

TEST(World, IsEmptyWhenNoInstanceHasStaticCollision) {
    test::LevelFixture f;
    f.add_part(1, "main");
    // Neither object yields static geometry: the door is flagged as not static, and the lamp has
    // no collision data at all.
    const EntityRef moving = f.add_object(0, {"door", 1, OBJECT_NOT_STATIC, test::floor_grid({0, 0, 0}, 2, 2, 1)});
    const EntityRef lamp = f.add_object(0, {"lamp", 2, 0, std::nullopt});
    f.add_placed(0, moving, 0x8001, test::identity_transform());
    f.add_placed(0, lamp, 0x8001, test::identity_transform());
    const std::unique_ptr<World> world = test::built_world(f.level(), f.instances(), test::CellInput{});
    EXPECT_TRUE(world->static_mesh.triangles.empty());
    EXPECT_TRUE(world->second_mesh.triangles.empty());
    EXPECT_FALSE(world->static_mesh.grid);
    EXPECT_FALSE(world->second_mesh.grid);
    EXPECT_TRUE(world->object_marks.empty());
    // Casting must also work on meshes without triangles and without a grid, and find nothing.
    const RayCast cast = world->cast_ray({0.5f, 1, 0.5f}, {0.5f, -1, 0.5f}, true, true, true);
    EXPECT_FALSE(cast.nearest);
    EXPECT_TRUE(cast.hits.empty());
    EXPECT_EQ(world->model_triangles.size(), 1u);  // the door still has its model
}

TEST(World, ReportsWhatMakesALevelUnusable) {
    const CollisionData broken = test::broken_collision();
    // The expected text is taken from the failing expansion itself, so the cases below check the
    // prefix and that the cause is passed on, not its wording.
    const std::string expansion = broken.material_triangles().error().message();
    struct Row { const char* name; std::string message; };
    // Takes the level by value, so a case can change its own copy first. The instances still come
    // from the fixture, and no cells are given.
    auto build = [](test::LevelFixture& f, Level level) {
        return test::error_of(World::build(level, f.instances(), std::nullopt));
    };
    {
        SCOPED_TRACE("missing part");
        test::LevelFixture f;
        f.add_part(1, "main");
        const EntityRef floor = f.add_object(0, {"floor", 1, 0, test::floor_grid({0, 0, 0}, 1, 1, 1)});
        f.add_placed(0, floor, 0x8001, test::identity_transform());
        // The second instance added. Messages count instances from 0, hence "instance 1".
        PlacedInstance stray;
        stray.part = 9;
        f.add_instance(stray);
        EXPECT_EQ(build(f, f.level()), "instance 1: part 9 is not in the level");
    }
    {
        SCOPED_TRACE("missing object");
        test::LevelFixture f;
        f.add_part(1, "main");
        PlacedInstance stray;
        stray.part = 0;
        stray.entity = 7;
        f.add_instance(stray);
        EXPECT_EQ(build(f, f.level()), "instance 0: object 7 is not in part 0");
    }
    {
        SCOPED_TRACE("collision that cannot be expanded, placed");
        test::LevelFixture f;
        f.add_part(1, "main");
        const EntityRef bad = f.add_object(0, {"bad", 5, 0, Triangles{}, true});
        f.add_placed(0, bad, 0x8001, test::identity_transform());
        // The broken object also has a model id, yet the error names the instance, so the placed
        // instances are expanded before the model maps.
        EXPECT_EQ(build(f, f.level()), "instance 0: " + expansion);
    }
    {
        SCOPED_TRACE("collision that cannot be expanded, in the model maps");
        test::LevelFixture f;
        f.add_part(1, "main");
        // Not static and never placed, so the broken data is first met while the model maps are
        // filled, and the error names the model.
        f.add_object(0, {"bad", 5, OBJECT_NOT_STATIC, Triangles{}, true});
        EXPECT_EQ(build(f, f.level()), "model 0x00000005: " + expansion);
    }
    {
        SCOPED_TRACE("id map naming a missing part");
        test::LevelFixture f;
        f.add_part(1, "main");
        Level level = f.level();
        // The id is printed as eight hexadecimal digits: 42 becomes 0x0000002a.
        level.entity_index[42] = EntityRef{3, 0};
        EXPECT_EQ(build(f, level), "model 0x0000002a: part 3 is not in the level");
    }
    {
        SCOPED_TRACE("id map naming a missing object");
        test::LevelFixture f;
        f.add_part(1, "main");
        Level level = f.level();
        // Ids are signed in the index but printed as unsigned 32-bit values, so -2 becomes
        // 0xfffffffe.
        level.entity_index[-2] = EntityRef{0, 4};
        EXPECT_EQ(build(f, level), "model 0xfffffffe: object 4 is not in part 0");
    }
}

TEST(World, BuildsFromTheBytesOfALevel) {
    const test::StandardScene scene = test::standard_scene({.weightless = true});
    // Goes the long way round: the scene is written to bytes, parsed, asked for its instances and
    // only then built. The other tests hand the fixture's level straight to the build.
    const std::vector<std::uint8_t> bytes = scene.fixture.archive();
    const auto level = Level::parse(bytes);
    ASSERT_TRUE(level.has_value()) << level.error().message();
    const InstanceList instances = level->queries(true);
    auto built = World::build(*level, instances.instances, test::world_cells(scene.cells));
    ASSERT_TRUE(built.has_value()) << built.error().message();
    // The first star unwraps the result, the second the pointer to the world. The assertion above
    // must come first, as a failed build has no value to unwrap.
    const World& world = **built;
    EXPECT_EQ(world.object_marks.size(), std::size(STATIC_INSTANCES));
    EXPECT_EQ(world.gravity, 0.0f);
    EXPECT_EQ(world.contact_damage.size(), 2u);
    EXPECT_EQ(world.second_mesh.node_owners.size(), 2u);
    // The room's floor, from inside, and nothing from under it.
    EXPECT_EQ(world.ground_below({-12, 2, 0}, 4), -0.5f);
    // The ray rises from y = -2 to 2 and crosses the floor at -0.5 from its back, which does not
    // count as a hit.
    EXPECT_EQ(world.first_hit({-12, -2, 0}, {-12, 2, 0}), std::nullopt);
}

TEST(Portals, FilterSegmentsAndCapsules) {
    // The opening x = 0, y 0..2, z -1..1, as two triangles.
    const Portal portal{{Triangle{{0, 0, -1}, {0, 2, -1}, {0, 2, 1}}, Triangle{{0, 0, -1}, {0, 2, 1}, {0, 0, 1}}},
                        0, 1, {0, 1, 0}};
    struct Crossing { const char* name; Vec3 from, to; bool crossed; };
    // The triangles share the diagonal y = z + 1. At z = 0 it lies at y = 1, so a segment at y =
    // 1.5 meets the first and one at y = 0.5 the second. Direction does not matter, and a segment
    // that ends exactly in the opening has crossed it.
    const Crossing crossings[] = {
        {"through the first triangle", {-1, 1.5f, 0}, {1, 1.5f, 0}, true},
        {"back through the second", {1, 0.5f, 0}, {-1, 0.5f, 0}, true},
        {"beside", {-1, 1, 1.5f}, {1, 1, 1.5f}, false},
        {"short of it", {-1, 1, 0}, {-0.25f, 1, 0}, false},
        {"ending in it", {-1, 1, 0}, {0, 1, 0}, true},
    };
    for (const Crossing& row : crossings) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(portal_crossed(row.from, row.to, portal), row.crossed);
    }
    struct Near { const char* name; Vec3 from, to; float radius; bool near; };
    // The limit scales with the radius and lies between 1.25 and 1.5 radii: at distance 1.5,
    // radius 1 is too far (1.5 radii) and radius 1.25 is near (1.2 radii). Equal end points make
    // the capsule a sphere. In the fifth row both ends are out of reach, and only the axis between
    // them comes within 1.25 of the opening.
    const Near capsules[] = {
        {"a point 1.5 radii away", {-1.5f, 1, 0}, {-1.5f, 1, 0}, 1, false},
        {"a point closer", {-1.25f, 1, 0}, {-1.25f, 1, 0}, 1, true},
        {"a larger radius", {-1.5f, 1, 0}, {-1.5f, 1, 0}, 1.25f, true},
        {"beside the opening's edge", {0, 1, 2.5f}, {0, 1, 2.5f}, 1, false},
        {"an axis passing the centre", {-1.25f, 5, 0}, {-1.25f, -3, 0}, 1, true},
        {"an axis ending above", {-1.25f, 9, 0}, {-1.25f, 5, 0}, 1, false},
    };
    for (const Near& row : capsules) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(portal_near_capsule(row.from, row.to, row.radius, portal), row.near);
    }
}

}  // namespace
}  // namespace gw::world
