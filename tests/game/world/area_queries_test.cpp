/*
 * Checks three area queries against small hand-measured shapes: a point against one-sided
 * triangles, the cells a capsule reaches through portals, and the capsule push-out limited to
 * those cells. cell_world builds the level for the cell tests, with or without a cell graph, and
 * each of them builds its own. The push-out tests take the whole-level capsule_retract as the
 * reference, both where the limited answer must agree with it and where the wall has to drop out.
 */
#include "game/world/area_queries.hpp"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

TEST(PointNearFrontTriangles, CountsOnlyPointsInFrontWithinTheRadius) {
    // One upward-facing triangle over x, z in [0, 1] (x + z <= 1).
    const Triangle up{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    // The corners lie on one line, so this triangle has no area and no normal, hence no front
    // side.
    const Triangle degenerate{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    struct Row {
        const char* name;
        Vec3 p;
        bool near;
    };
    // Quarters are exact in binary, so the first row meets the 0.25 limit with true equality. In
    // the fifth row x + z passes the slanted edge by 0.125, about 0.088 sideways, which with the
    // height of 0.125 makes 0.153. In the sixth the distance is about 0.545.
    const Row rows[] = {
        {"exactly the radius in front", {0.25f, 0.25f, 0.25f}, true},
        {"on the plane", {0.25f, 0, 0.25f}, false},
        {"behind", {0.25f, -0.125f, 0.25f}, false},
        {"beyond the radius", {0.25f, 0.26f, 0.25f}, false},
        {"in front, past an edge, still within reach", {0.625f, 0.125f, 0.5f}, true},
        {"in front, past an edge, out of reach", {1.25f, 0.125f, 0.5f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(point_near_front_triangles(row.p, 0.25f, std::vector<Triangle>{up}), row.near);
        // A degenerate triangle ahead of the real one must neither count as a hit nor end the
        // search early.
        EXPECT_EQ(point_near_front_triangles(row.p, 0.25f, std::vector<Triangle>{degenerate, up}), row.near);
    }
    // The point is a corner of the triangle, at distance 0, and still does not count.
    EXPECT_FALSE(point_near_front_triangles({1, 0, 0}, 1.0f, std::vector<Triangle>{degenerate}));
    EXPECT_FALSE(point_near_front_triangles({0, 1, 0}, 1.0f, std::vector<Triangle>{}));
}

// Three cells along x (0-8, 8-16, 16-24) with portals at x = 8 and 16 over
// z in [-2, 2]; a floor in cell 0 and a wall just inside cell 1.
std::unique_ptr<World> cell_world(bool with_cells = true) {
    test::LevelFixture f;
    f.add_part(1, "main");
    f.add_placed(0, f.add_object(0, {"floor", 1, 0, test::floor_grid({0, 0, -8}, 1, 2, 8)}), 0x8001,
                 test::identity_transform());
    f.add_placed(0, f.add_object(0, {"wall", 2, 0, test::box({8.25f, 0, -8}, {8.5f, 4, 8}, test::Facing::Outside)}),
                 0x8001, test::identity_transform());
    // A moving panel (not static) for the dynamic part: x from 2 to 2.25.
    f.add_object(0, {"panel", 3, 0x20, test::box({2, 0, -1}, {2.25f, 3, 1}, test::Facing::Outside)});
    // The panel has been added but not placed, so it blocks nothing until update_objects puts an
    // object with its id, 3, into the world.
    std::unique_ptr<World> w =
        test::built_world(f.level(), f.instances(), with_cells ? std::optional(test::row_of_cells(3)) : std::nullopt);
    if (with_cells) {
        const CellMapping mapping[] = {{true, 0}, {true, 1}};
        w->group_nodes_by_cell(mapping);
    }
    return w;
}

TEST(CellsNearCapsule, FollowsOnlyPortalsWithinOneAndAHalfRadii) {
    const std::unique_ptr<World> w = cell_world();
    auto near = [&](std::uint64_t start, float z, float radius) {
        return w->cells_near_capsule(start, {7.75f, 2.5f, z}, {7.75f, 1.5f, z}, radius);
    };
    EXPECT_EQ(near(0, 6, 0.55f), (std::vector<std::uint64_t>{0}));
    EXPECT_EQ(near(0, 0, 0.55f), (std::vector<std::uint64_t>{0, 1}));
    // The start cell comes first in the result, so the order flips with the start.
    EXPECT_EQ(near(1, 0, 0.55f), (std::vector<std::uint64_t>{1, 0}));
    // With the 0.25 gap in x the true distance is about 0.79, still under 1.5 * 0.55 = 0.825.
    EXPECT_EQ(near(0, 2.75f, 0.55f), (std::vector<std::uint64_t>{0, 1}));  // 0.75 from the portal's edge
    EXPECT_EQ(near(0, 3.0f, 0.55f), (std::vector<std::uint64_t>{0}));      // 1.0 away: beyond 0.825
    // The cells are numbered 0 to 2, so 3 names none and the result is empty, without even the
    // start cell.
    EXPECT_TRUE(near(3, 0, 0.55f).empty());
    EXPECT_TRUE(cell_world(false)->cells_near_capsule(0, {7.75f, 2.5f, 0}, {7.75f, 1.5f, 0}, 1).empty());
}

TEST(CapsuleRetractFromCell, TestsOnlyTheCellsNearTheCapsule) {
    const std::unique_ptr<World> w = cell_world();
    const Vec3 move{0.5f, 0, 0};
    // Pressed 0.2 into the wall of cell 1 after moving toward +x.
    for (const float z : {6.0f, 0.0f}) {
        SCOPED_TRACE(z);
        const Vec3 a{7.9f, 2.5f, z}, b{7.9f, 1.5f, z};
        const CapsuleRetraction whole = w->capsule_retract(a, b, 0.55f, false, move);
        // Guards the comparisons below: if the reference were zero, they could pass without any
        // push.
        ASSERT_LT(whole.displacement.x, 0.0f);
        // Not known: the whole level.
        const CapsuleRetraction unknown = w->capsule_retract_from_cell(0, 0, a, b, 0.55f, false, move);
        EXPECT_EQ(unknown.displacement, whole.displacement);
        const CapsuleRetraction known = w->capsule_retract_from_cell(1, 0, a, b, 0.55f, false, move);
        // The wall spans z from -8 to 8 and touches the capsule at both positions, but the portal
        // ends at z = 2: it is 0.1 away at z = 0 and about 4 away at z = 6.
        if (z == 0.0f) {
            EXPECT_EQ(known.displacement, whole.displacement);  // through the portal
        } else {
            EXPECT_EQ(known.displacement, (Vec3{}));  // the wall's cell is not reached
        }
        EXPECT_FALSE(known.supported);
    }
    // Without a cell graph the known cell changes nothing.
    const std::unique_ptr<World> flat = cell_world(false);
    // z = 6 is the position where a cell graph would have hidden the wall, so equality here shows
    // the whole level being used.
    const Vec3 a{7.9f, 2.5f, 6}, b{7.9f, 1.5f, 6};
    EXPECT_EQ(flat->capsule_retract_from_cell(1, 0, a, b, 0.55f, false, move).displacement,
              flat->capsule_retract(a, b, 0.55f, false, move).displacement);
}

TEST(CapsuleRetractFromCell, TakesTheMovingObjectsInTheCapsulesBox) {
    const std::unique_ptr<World> w = cell_world();
    const Vec3 move{0.5f, 0, 0};
    const Vec3 a{1.6f, 2.5f, 0}, b{1.6f, 1.5f, 0};  // 0.15 into the panel once it stands at the origin
    // Zero before the panel is placed, which ties the later push to the panel alone.
    EXPECT_EQ(w->capsule_retract_from_cell(1, 0, a, b, 0.55f, false, move).displacement, (Vec3{}));
    w->update_objects(test::world_objects(
        std::vector<test::MovingObject>{{test::object_key::door(0), 3, test::identity_transform()}}));
    const CapsuleRetraction from_cell = w->capsule_retract_from_cell(1, 0, a, b, 0.55f, false, move);
    EXPECT_LT(from_cell.displacement.x, 0.0f);
    EXPECT_EQ(from_cell.displacement, w->capsule_retract(a, b, 0.55f, false, move).displacement);
}

}  // namespace
}  // namespace gw::world
