#include "game/world/object_queries.hpp"

#include <bit>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/placed_objects.hpp"
#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::LooseObject;
using test::Triangles;
namespace key = test::object_key;

constexpr auto ANY_PORTAL = [](const Portal&) { return true; };

// A heading about +y as the level stores it: row 2 is (sin, 0, cos).
Mat4 heading(float radians, Vec3 at) {
    Mat4 m = test::identity_transform();
    m[0] = {std::cos(radians), 0, -std::sin(radians), 0};
    m[2] = {std::sin(radians), 0, std::cos(radians), 0};
    m[3] = {at.x, at.y, at.z, 1};
    return m;
}

std::vector<std::uint32_t> nodes_of(const World& world, std::uint32_t owner) {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = 0; n < world.static_mesh.node_owners.size(); ++n)
        if (world.static_mesh.node_owners[n] == owner) out.push_back(n);
    return out;
}

TEST(PortalFlood, ReachesEachCellOnceThroughThePortalsTheFilterPasses) {
    test::CellInput cells = test::row_of_cells(4);                                            // 0-1, 1-2, 2-3
    cells.cell_boxes.push_back({{100, 0, 0}, {108, 8, 8}});                                   // cell 4: no portal
    cells.portals.push_back(test::portal({8, 0, 4}, {8, 4, 4}, {8, 4, 6}, {8, 0, 6}, 1, 0));  // a second 0-1
    cells.portals.push_back(test::portal({0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, 3, 9));  // to no cell
    cells.cell_locate.push_back(1);
    const std::vector<LooseObject> objects = {
        {object(1, test::floor_grid({1, 0, 1}, 1, 1, 1)), 0},
        {object(2, test::floor_grid({9, 0, 1}, 2, 2, 1)), 1},  // 8 triangles: one node
        {object(3, test::floor_grid({17, 0, 1}, 1, 1, 1)), 2},
        {object(4, test::floor_grid({50, 0, 1}, 1, 1, 1)), std::nullopt},  // always listed
    };
    const std::unique_ptr<World> world = test::loose_world(objects, cells);
    const auto not_into_2 = [](const Portal& p) { return p.cell_a != 2 && p.cell_b != 2; };

    EXPECT_EQ(world->portal_flood(0, ANY_PORTAL), (std::vector<std::uint64_t>{0, 1, 2, 3}));
    EXPECT_EQ(world->portal_flood(2, ANY_PORTAL), (std::vector<std::uint64_t>{2, 1, 3, 0}));
    EXPECT_EQ(world->portal_flood(0, not_into_2), (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(world->portal_flood(4, ANY_PORTAL), (std::vector<std::uint64_t>{4}));
    EXPECT_EQ(world->portal_flood(5, ANY_PORTAL), std::vector<std::uint64_t>{});

    const std::vector<std::uint32_t> n0 = nodes_of(*world, 0), n1 = nodes_of(*world, 1), n2 = nodes_of(*world, 2),
                                     n3 = nodes_of(*world, 3);
    EXPECT_EQ(world->cell_nodes(1, not_into_2), (std::vector<std::uint32_t>{n1[0], n0[0], n3[0]}));
    EXPECT_EQ(world->cell_nodes(2, ANY_PORTAL), (std::vector<std::uint32_t>{n2[0], n1[0], n0[0], n3[0]}));
    // A start outside the graph reaches no cell: only the always-listed nodes remain.
    EXPECT_EQ(world->cell_nodes(5, ANY_PORTAL), (std::vector<std::uint32_t>{n3[0]}));

    const std::unique_ptr<World> no_graph = test::loose_world(objects);
    EXPECT_EQ(no_graph->portal_flood(0, ANY_PORTAL), std::vector<std::uint64_t>{});
    EXPECT_EQ(no_graph->cell_nodes(0, ANY_PORTAL), std::nullopt);
}

TEST(PortalFlood, StopsAt126Cells) {
    const std::unique_ptr<World> world = test::loose_world(
        std::vector<LooseObject>{{object(1, test::floor_grid({1, 0, 1}, 1, 1, 1)), 0}}, test::row_of_cells(200));
    const std::vector<std::uint64_t> reached = world->portal_flood(0, ANY_PORTAL);
    ASSERT_EQ(reached.size(), 126u);
    EXPECT_EQ(reached.back(), 125u);
}

// A lift (a keyed-path object) 2 x 2 m, the floor of the level far below.
class Ride : public ::testing::Test {
protected:
    static constexpr std::uint32_t LIFT = 12;
    static constexpr std::uint64_t LIFT_KEY = key::path_object(0);

    std::unique_ptr<World> world_with(const Triangles& extra_static) {
        std::vector<LooseObject> objects = {{object(1, test::floor_grid({-8, -4, -8}, 4, 4, 4))},
                                            {object(LIFT, test::floor_grid({-1, 0, -1}, 2, 2, 1), 0x20)}};
        if (!extra_static.empty()) objects.push_back({object(2, extra_static)});
        return test::loose_world(objects);
    }
    static void place(World& world, const Mat4& lift) {
        world.update_objects(std::vector<WorldObject>{{LIFT_KEY, LIFT, lift}});
    }
    static RideMotion probe(const World& world, float x, float y, float z) {
        return world.ride_below({x, y, z}, {x, y - 1.6347f, z});
    }
};

TEST_F(Ride, CarriesAProbeByTheLiftsMoveAndTurn) {
    const std::unique_ptr<World> world = world_with({});
    place(*world, heading(0, {0, 1, 0}));
    place(*world, heading(0, {0, 1.05f, 0}));
    RideMotion ride = probe(*world, 0.25f, 2, 0.5f);
    EXPECT_EQ(ride.found, 1u);
    EXPECT_EQ(ride.delta.x, 0.0f);
    EXPECT_EQ(ride.delta.y, 1.05f - 1.0f);  // risen by 0.05, as single precision has it
    EXPECT_EQ(ride.delta.z, 0.0f);
    EXPECT_EQ(ride.turn, 0.0f);
    EXPECT_EQ(ride.position, (Vec3{0, 1.05f, 0}));

    // Standing still since the last update: no move, no turn.
    place(*world, heading(0, {0, 1.05f, 0}));
    ride = probe(*world, 0.25f, 2, 0.5f);
    EXPECT_EQ(ride.found, 1u);
    EXPECT_EQ(ride.delta, (Vec3{0, 0, 0}));
    EXPECT_EQ(ride.turn, 0.0f);

    // From +170 to -170 degrees is a turn of +20 degrees, not -340.
    constexpr float DEGREE = std::numbers::pi_v<float> / 180.0f;
    place(*world, heading(170 * DEGREE, {0, 1, 0}));
    place(*world, heading(-170 * DEGREE, {0, 1, 0}));
    ride = probe(*world, 0.25f, 2, 0.25f);
    EXPECT_EQ(ride.found, 1u);
    EXPECT_NEAR(ride.turn, 20 * DEGREE, 1e-5f);
    place(*world, heading(-170 * DEGREE, {0, 1, 0}));
    place(*world, heading(170 * DEGREE, {0, 1, 0}));
    EXPECT_NEAR(probe(*world, 0.25f, 2, 0.25f).turn, -20 * DEGREE, 1e-5f);
}

TEST_F(Ride, IsCancelledOnlyByAStaticSurfaceStrictlyNearer) {
    struct Row {
        const char* name;
        Triangles static_floor;
        std::uint32_t found;
    };
    const Row rows[] = {
        {"at the lift's own height", test::floor_grid({-1, 1.0625f, -1}, 2, 2, 1), 1},
        {"above the lift", test::floor_grid({-1, 1.125f, -1}, 2, 2, 1), 0},
        {"below the lift", test::floor_grid({-1, 0.5f, -1}, 2, 2, 1), 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<World> world = world_with(row.static_floor);
        place(*world, heading(0, {0, 1.0625f, 0}));
        EXPECT_EQ(probe(*world, 0.25f, 2, 0.5f).found, row.found);
    }
}

TEST_F(Ride, FindsNothingWithoutALiftBelowOrForAProbeOfNaN) {
    const std::unique_ptr<World> world = world_with({});
    EXPECT_EQ(probe(*world, 0.25f, 2, 0.5f).found, 0u);  // no object yet
    place(*world, heading(0, {0, 1, 0}));
    EXPECT_EQ(probe(*world, 4, 2, 4).found, 0u);            // beside it
    EXPECT_EQ(probe(*world, 0.25f, 0.5f, 0.5f).found, 0u);  // below it
    EXPECT_EQ(probe(*world, std::nanf(""), 2, 0.5f).found, 0u);
}

TEST(SphereContact, TakesTheNearestFrontFacingSurfaceWithinTheRadius) {
    // A wall facing -z at z = 0, x in [0, 4]; a floor of class 14 at y = 0.
    Triangles wall = test::quad({0, 0, 0}, {0, 4, 0}, {4, 4, 0}, {4, 0, 0});
    const std::unique_ptr<World> world = test::loose_world(
        std::vector<LooseObject>{{object(1, wall)}, {object(2, test::floor_grid({-8, 0, -8}, 1, 1, 16, 0x4E))}});

    // In front of the wall, 0.25 away; the class-14 floor is nearer but skipped.
    SphereContact c = world->sphere_contact({1, 0.125f, -0.25f}, 0.5f, true);
    ASSERT_EQ(c.found, 1u);
    EXPECT_EQ(c.point, (Vec3{1, 0.125f, 0}));
    EXPECT_EQ(c.normal, (Vec3{0, 0, -1}));
    EXPECT_EQ(c.distance, 0.25f);
    // Without the skip, the floor (0.125 away) is strictly nearer.
    c = world->sphere_contact({1, 0.125f, -0.25f}, 0.5f, false);
    ASSERT_EQ(c.found, 1u);
    EXPECT_EQ(c.material, 0x4E);
    EXPECT_EQ(c.distance, 0.125f);
    // Behind the wall, and beside it with its edge within the radius: the
    // front side must face the centre.
    EXPECT_EQ(world->sphere_contact({1, 2, 0.25f}, 0.5f, true).found, 0u);
    EXPECT_EQ(world->sphere_contact({-0.25f, 2, 0.125f}, 0.5f, true).found, 0u);
    // Exactly the radius away counts.
    EXPECT_EQ(world->sphere_contact({1, 2, -0.5f}, 0.5f, true).found, 1u);
    EXPECT_EQ(world->sphere_contact({1, 2, -0.5625f}, 0.5f, true).found, 0u);
}

// A pane of glass (bytes 0x40) at z = 2 and a wall at z = 4, both facing -z,
// in one cell; seen along +z from z = 0 to 8.
class Sight : public ::testing::Test {
protected:
    static Triangles pane() { return test::pane({-2, 0, 2}, 4, 4, 0x40, false); }
    static Triangles wall() { return test::quad({-2, 0, 4}, {-2, 4, 4}, {2, 4, 4}, {2, 0, 4}); }
    static std::unique_ptr<World> world_of(std::vector<LooseObject> objects) {
        test::CellInput cells;
        cells.cell_boxes = {{{-8, -1, -8}, {8, 8, 8}}};
        cells.cell_locate = {1};
        return test::loose_world(objects, cells);
    }
    static std::optional<float> sight(const World& world, std::uint64_t mode) {
        return world.line_of_sight(mode, 0, {0, 1, 0}, {0, 1, 8}, false);
    }
};

TEST_F(Sight, LetsAnObjectsNearestTriangleDecide) {
    Triangles glass_and_wall = pane();
    test::append(glass_and_wall, wall());
    // One object: its nearest triangle, the glass, decides for the whole object.
    const std::unique_ptr<World> one = world_of({{object(1, glass_and_wall), 0}});
    EXPECT_EQ(sight(*one, 1), std::nullopt);
    EXPECT_EQ(sight(*one, 0), 0.5f);  // the plain ray cast sees the wall
    // Two objects: the wall blocks.
    const std::unique_ptr<World> two = world_of({{object(1, pane()), 0}, {object(2, wall()), 0}});
    EXPECT_EQ(sight(*two, 1), 0.5f);
    // A class-16 wall blocks unless class 16 is passed.
    const std::unique_ptr<World> net =
        world_of({{object(1, test::quad({-2, 0, 4}, {-2, 4, 4}, {2, 4, 4}, {2, 0, 4}, 0x10)), 0}});
    EXPECT_EQ(net->line_of_sight(1, 0, {0, 1, 0}, {0, 1, 8}, false), 0.5f);
    EXPECT_EQ(net->line_of_sight(1, 0, {0, 1, 0}, {0, 1, 8}, true), std::nullopt);
}

TEST_F(Sight, InTheCellFormPassesOverStaticObjectsWithoutTheirMark) {
    // Kept as the game has it: only objects whose placement has bit 15 count.
    const std::unique_ptr<World> world = world_of({{object(2, wall()), 0, 0x19}});
    ASSERT_EQ(world->object_marks, std::vector<std::uint8_t>{0});
    EXPECT_EQ(sight(*world, 1), std::nullopt);
    EXPECT_EQ(sight(*world, 0), 0.5f);
    EXPECT_EQ(world->line_of_sight(1, 7, {0, 1, 0}, {0, 1, 8}, false), 0.5f);  // no such cell
}

TEST(CastRayFromCell, SeesOnlyTheCellsItsSegmentReachesThroughPortals) {
    // Cells 0 and 1 side by side, a wall facing -x in cell 1 at x = 12, a
    // glass pane facing -x in cell 0 at x = 4.
    const Triangles wall = test::quad({12, 0, -4}, {12, 0, 4}, {12, 8, 4}, {12, 8, -4});
    const Triangles glass = test::quad({4, 0, -4}, {4, 0, 4}, {4, 8, 4}, {4, 8, -4}, 0x40);
    const std::unique_ptr<World> world =
        test::loose_world(std::vector<LooseObject>{{object(1, wall), 1}, {object(2, glass), 0}}, test::row_of_cells(2));

    // Through the doorway (y 0 to 4) the wall is seen, with the glass before it.
    RayCast cast = world->cast_ray_from_cell(1, 0, {0, 2, 0}, {16, 2, 0}, false);
    EXPECT_EQ(cast.nearest, 0.75f);
    ASSERT_EQ(cast.hits.size(), 1u);
    EXPECT_EQ(cast.hits[0].fraction, 0.25f);
    EXPECT_EQ(cast.hits[0].owner.cell, 0u);
    EXPECT_EQ(cast.hits[0].normal, (Vec3{-1, 0, 0}));
    EXPECT_EQ(world->first_stop_from_cell(1, 0, {0, 2, 0}, {16, 2, 0}), 0.75f);

    // Above the doorway the portal is not crossed: cell 1 and its wall are out of reach.
    cast = world->cast_ray_from_cell(1, 0, {0, 6, 0}, {16, 6, 0}, false);
    EXPECT_EQ(cast.nearest, std::nullopt);
    EXPECT_EQ(cast.hits.size(), 1u);
    EXPECT_EQ(world->cast_ray(Vec3{0, 6, 0}, Vec3{16, 6, 0}, true, true, false).nearest, 0.75f);

    // Another mode, or a start cell the graph lacks, is the plain cast.
    for (const auto& [mode, cell] : {std::pair<std::uint64_t, std::uint64_t>{0, 0}, {1, 2}, {1, 99}}) {
        const RayCast plain = world->cast_ray({0, 6, 0}, {16, 6, 0}, true, true, false);
        const RayCast other = world->cast_ray_from_cell(mode, cell, {0, 6, 0}, {16, 6, 0}, false);
        EXPECT_EQ(other.nearest, plain.nearest);
        ASSERT_EQ(other.hits.size(), plain.hits.size());
        EXPECT_EQ(other.hits[0].owner.cell, plain.hits[0].owner.cell);
    }
}

TEST(CapsuleRetract, PullsTheCapsuleBackAlongItsMoveToTheWallsPlane) {
    // A wall facing -z at z = 0.
    const Triangles wall = test::quad({-4, 0, 0}, {-4, 4, 0}, {4, 4, 0}, {4, 0, 0});
    const std::unique_ptr<World> world = test::loose_world(std::vector<LooseObject>{{object(1, wall)}});
    const CapsuleRetraction r = world->capsule_retract({0, 1.5f, -0.25f}, {0, 0.5f, -0.25f}, 0.5f, false, {0, 0, 0.5f});
    EXPECT_EQ(r.displacement, (Vec3{0, 0, -0.25f}));
    EXPECT_FALSE(r.supported);
    // Moving away from the wall's front: nothing to undo.
    EXPECT_EQ(world->capsule_retract({0, 1.5f, -0.25f}, {0, 0.5f, -0.25f}, 0.5f, false, {0, 0, -0.5f}).displacement,
              (Vec3{0, 0, 0}));
}

TEST(CapsuleRetract, TreatsAOneSidedObjectLikeAnyOther) {
    // Kept as the game has it: the one-sided material only counts for its
    // surface class, so a capsule that passed through the back of a glass
    // pane is pulled back just as from a plain wall, though a push would ignore it.
    const Triangles glass = test::pane({-4, 0, 0}, 8, 4, 0x40, false);
    const Triangles plain = test::pane({-4, 0, 0}, 8, 4, 0x01, false);
    const std::unique_ptr<World> one_sided = test::loose_world(std::vector<LooseObject>{{object(1, glass)}});
    const std::unique_ptr<World> solid = test::loose_world(std::vector<LooseObject>{{object(1, plain)}});
    ASSERT_EQ(one_sided->static_mesh.one_sided_marks[0], 1);
    const Vec3 top{0, 1.5f, 0.25f}, bottom{0, 0.5f, 0.25f}, move{0, 0, 0.5f};
    const CapsuleRetraction a = one_sided->capsule_retract(top, bottom, 0.5f, false, move);
    const CapsuleRetraction b = solid->capsule_retract(top, bottom, 0.5f, false, move);
    EXPECT_EQ(a.displacement, (Vec3{0, 0, -0.5f}));
    EXPECT_EQ(a.displacement, b.displacement);
    EXPECT_EQ(one_sided->capsule_push_out_grid(top, bottom, 0.5f, false, {100, 100, 100}).push, (Vec3{0, 0, 0}));
    EXPECT_NE(solid->capsule_push_out_grid(top, bottom, 0.5f, false, {100, 100, 100}).push, (Vec3{0, 0, 0}));
}

}  // namespace
}  // namespace gw::world
