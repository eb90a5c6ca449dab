/*
 * Checks the world's segment and capsule sweeps and its surface distances, first on small
 * hand-placed scenes whose answers can be worked out on paper, then on a large scene against a
 * plain scan of every triangle. The helpers build the worlds, list the triangles in sweep order
 * and draw repeatable segments. Order matters throughout: objects are numbered as they are placed,
 * cells are grouped after the build, and moving objects must be in place before the triangle list
 * is taken.
 */
#include <bit>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/segment_range.hpp"
#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/float_bits.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/ray_scan.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;

using test::bits;

// A level of the given objects, each placed once where it stands, with cells.
std::unique_ptr<World> world_with_cells(const std::vector<test::MapObject>& objects,
                                        const std::optional<test::CellInput>& cells = std::nullopt) {
    test::LevelFixture f;
    f.add_part(1, "main");
    // The objects keep the order of the list, which the sliver test below counts on. The identity
    // transform makes their corners world coordinates.
    for (const test::MapObject& o : objects) f.add_placed(0, f.add_object(0, o), 0x8001, test::identity_transform());
    return test::built_world(f.level(), f.instances(), cells);
}

// Hits count at both ends of the segment, fractions 0 and 1 included, but a segment of no length
// hits nothing even on the surface. Going down from y = 2 to -2, the floor at y = 0 lies at 2/4
// and the ledge at y = 1 at 1/4, so the ledge wins. Going up meets the floor's back, which is no
// hit.
TEST(SegmentSweep, ReportsTheNearestFrontFaceWithItsNormalAndMaterial) {
    const std::unique_ptr<World> world = world_with_cells({
        {"floor", 1, 0, test::floor_grid({-4, 0, -4}, 4, 4, 2, test::material::STONE)},
        {"ledge", 2, 0, test::floor_grid({0, 1, 0}, 1, 1, 1, 0x05)},
    });
    // An empty fraction means that no hit is expected; the row's material is then not looked at.
    struct Row {
        const char* name;
        Vec3 from, to;
        std::optional<float> fraction;
        std::uint8_t material;
    };
    // clang-format off
    const Row rows[] = {
        {"down onto the floor", {-1, 2, -1}, {-1, -2, -1}, 0.5f, test::material::STONE},
        {"down onto the ledge first", {0.5f, 2, 0.5f}, {0.5f, -2, 0.5f}, 0.25f, 0x05},
        {"up through the floor", {-1, -1, -1}, {-1, 2, -1}, std::nullopt, 0},
        {"ending on the floor", {-1, 2, -1}, {-1, 0, -1}, 1.0f, test::material::STONE},
        {"starting on the floor", {-1, 0, -1}, {-1, -2, -1}, 0.0f, test::material::STONE},
        {"of no length", {-1, 0, -1}, {-1, 0, -1}, std::nullopt, 0},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<SweepHit> hit = world->segment_sweep_simple(row.from, row.to);
        // This has to stop the test on a mismatch, because the lines below read the row's fraction
        // whenever there is a hit.
        ASSERT_EQ(hit.has_value(), row.fraction.has_value());
        if (!hit) continue;
        EXPECT_EQ(hit->fraction, *row.fraction);
        EXPECT_EQ(hit->normal, (Vec3{0, 1, 0}));
        EXPECT_EQ(hit->material, row.material);
    }
}

TEST(SegmentSweep, PassesOnlyWhatItsOptionsSkip) {
    const test::SegmentRange range = test::segment_range();
    const World& world = *range.world;
    for (std::size_t i = 0; i < range.lanes.size(); ++i) {
        const test::Lane& lane = range.lanes[i];
        SCOPED_TRACE(lane.name);
        const Vec3 from = test::SegmentRange::start(i), to = test::SegmentRange::end(i);
        // Bit 0 of the counter skips class 14 and bit 1 skips pass-through surfaces, so 0 to 3
        // cover each combination. The lane "class 14" is passed under 1 and 3, "class 14 with
        // pass-through bit" under 1, 2 and 3, and "plain wall" under none.
        for (int options = 0; options < 4; ++options) {
            const bool class_14 = (options & 1) != 0, pass = (options & 2) != 0;
            const bool through = (class_14 && lane.swept_past_class_14) || (pass && lane.swept_past_pass_through);
            const std::optional<SweepHit> hit = world.segment_sweep(from, to, class_14, pass);
            ASSERT_EQ(hit.has_value(), !through) << class_14 << pass;
            if (hit) {
                EXPECT_EQ(hit->fraction, 0.5f);
                EXPECT_EQ(hit->normal, (Vec3{0, 0, -1}));
                EXPECT_EQ(hit->material, lane.material);
            }
        }
        // The two short forms are held to one filter each: the simple sweep passes the
        // pass-through lanes but still hits class 14, and the other, called with true, passes
        // class 14 but still hits the pass-through lanes.
        EXPECT_EQ(world.segment_sweep_simple(from, to).has_value(), !lane.swept_past_pass_through);
        EXPECT_EQ(world.segment_sweep_all(from, to, true).has_value(), !lane.swept_past_class_14);
    }
}

// Class 14 lanes must be hit here, since only the pass-through column decides. The fraction
// expected is the 1/2 at which the bare segment meets the wall, with nothing taken off for the
// capsule's thickness.
TEST(CapsuleSweepSimple, LetsPassThroughSurfacesByAndAnswersTheFractionAndNormal) {
    const test::SegmentRange range = test::segment_range();
    for (std::size_t i = 0; i < range.lanes.size(); ++i) {
        const test::Lane& lane = range.lanes[i];
        SCOPED_TRACE(lane.name);
        const std::optional<SurfaceHit> hit =
            range.world->capsule_sweep_simple(test::SegmentRange::start(i), test::SegmentRange::end(i));
        ASSERT_EQ(hit.has_value(), !lane.swept_past_pass_through);
        if (!hit) continue;
        EXPECT_EQ(hit->fraction, 0.5f);
        EXPECT_EQ(hit->normal, (Vec3{0, 0, -1}));
    }
}

// Both floors are met at fraction 1/2, so the order of the meshes decides: the static mesh is
// swept before the second one, and an equal fraction must not replace the hit already held. The
// object for the second mesh is listed first, so that the order of the level cannot give the right
// answer by chance.
TEST(SegmentSweep, KeepsTheEarlierOfTwoCoincidentTriangles) {
    // The same floor twice, in the static mesh (byte 1) and the second mesh (byte 2).
    const std::unique_ptr<World> world = world_with_cells({
        {"second", 2, 0x1000, test::floor_grid({0, 0, 0}, 1, 1, 4, 0x02)},
        {"first", 1, 0, test::floor_grid({0, 0, 0}, 1, 1, 4, 0x01)},
    });
    const std::optional<SweepHit> hit = world->segment_sweep_simple({1, 1, 1}, {1, -1, 1});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->material, 0x01);
}

// Every triangle of the three meshes in sweep order, with the sweep's filters applied.
std::vector<test::ScanTriangle> swept(const World& world, bool skip_class_14, bool skip_pass_through) {
    // The meshes are joined in the order static, second, moving, because the scan needs the same
    // order as the sweep to settle ties between equal fractions alike.
    std::vector<test::ScanTriangle> all = test::mesh_triangles(world.static_mesh);
    const std::vector<test::ScanTriangle> second = test::mesh_triangles(world.second_mesh);
    all.insert(all.end(), second.begin(), second.end());
    // The triangles are copied out inside the callback, so the list shows the moving objects as
    // they stand now and must be taken again after an update. Unlike the ray cast's list, it
    // leaves no object out for its key.
    world.read_dynamic([&](const WorldDynamic& d) {
        const std::vector<test::ScanTriangle> moving = test::mesh_triangles(d.mesh);
        all.insert(all.end(), moving.begin(), moving.end());
    });
    // The class is the low six bits of the material, so 0x4E falls to either filter. Removal keeps
    // the order of the remaining triangles, which the ties depend on.
    std::erase_if(all, [&](const test::ScanTriangle& t) {
        return (skip_pass_through && (t.pass_mark != 0 || (t.material & 0x40) != 0)) ||
               (skip_class_14 && (t.material & 0x3F) == 14);
    });
    return all;
}

std::vector<std::pair<Vec3, Vec3>> seeded_scene_segments(std::uint64_t seed, std::size_t count) {
    test::SplitMix64 rng(seed);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (std::size_t i = 0; i < count; ++i) {
        // Braces evaluate their values from left to right, so the draws come in a fixed order and
        // a seed gives the same segments each time. Adding, dropping or moving a draw changes all
        // the segments after it.
        const Vec3 from{rng.grid(-18, 18, 1.0f / 64), rng.grid(-1, 9, 1.0f / 64), rng.grid(-18, 18, 1.0f / 64)};
        // About one segment in five may reach 40 units along each axis instead of 6, so that long
        // sweeps across the scene are tried as well as short local ones.
        const float reach = rng.one_in(5) ? 40.0f : 6.0f;
        const Vec3 d{rng.grid(-reach, reach, 1.0f / 64), rng.grid(-reach, reach, 1.0f / 64),
                     rng.grid(-reach, reach, 1.0f / 64)};
        out.emplace_back(from, add(from, d));
    }
    return out;
}

// The comparison is of bits, not of values, so even a fraction of -0 against +0 fails. The world
// must give what the plain scan gives, including which of several equally near triangles is named
// by the material.
TEST(SegmentSweep, EqualsTheNaiveMinimumBitForBit) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    // The moving objects are set before the triangle lists are taken in the loop, and they stay
    // put until it ends; otherwise sweep and scan would look at different scenes.
    world->update_objects(test::world_objects(test::standard_objects({.tick = 3})));
    std::size_t hits = 0;
    for (int options = 0; options < 4; ++options) {
        const bool class_14 = (options & 1) != 0, pass = (options & 2) != 0;
        const std::vector<test::ScanTriangle> triangles = swept(*world, class_14, pass);
        for (const auto& [from, to] : seeded_scene_segments(80 + static_cast<std::uint64_t>(options), 800)) {
            const std::optional<SweepHit> got = world->segment_sweep(from, to, class_14, pass);
            const std::optional<test::ScanHit> want = test::scan_sweep(triangles, from, to);
            ASSERT_EQ(got.has_value(), want.has_value());
            if (!got) continue;
            ++hits;
            ASSERT_EQ(bits(got->fraction), bits(want->fraction));
            ASSERT_EQ(got->normal, want->normal);
            ASSERT_EQ(got->material, want->material);
        }
    }
    // Of the 3200 segments, 800 for each of the four option pairs, more than 1200 must hit.
    // Without this bound the test would also pass if both sides found nothing.
    EXPECT_GT(hits, 1200u);
}

// Cells 0 (x < 0) and 1 (x > 0) joined by a portal over x = 0 (y and z in
// [0, 4]), and cell 2 beyond z = 16 with no portal. Static objects: 0 a floor
// of class 14 in cell 0, 1 a floor in cell 1, 2 a floor in cell 2; below cell
// 0 a floor of the second mesh. A moving platform of class 14 (model 5) can
// be put anywhere.
std::unique_ptr<World> platform_cell_world(const std::optional<Vec3>& platform = std::nullopt) {
    test::CellInput cells;
    cells.cell_boxes = {{{-16, -1, -16}, {0, 8, 16}}, {{0, -1, -16}, {16, 8, 16}}, {{-16, -1, 16}, {16, 8, 32}}};
    cells.portals = {test::portal({0, 0, 0}, {0, 4, 0}, {0, 4, 4}, {0, 0, 4}, 0, 1)};
    cells.cell_locate = {1, 1, 1};
    test::LevelFixture f;
    f.add_part(1, "main");
    const std::vector<test::MapObject> placed = {
        {"west floor", 1, 0, test::floor_grid({-8, 0, -8}, 1, 2, 8, 0x0E)},
        {"east floor", 2, 0, test::floor_grid({0, 0, -8}, 1, 2, 8)},
        {"north floor", 3, 0, test::floor_grid({-8, 0, 16}, 2, 1, 8)},
        {"low floor", 4, 0x1000, test::floor_grid({-8, -0.5f, -8}, 1, 2, 8)},
    };
    for (const test::MapObject& o : placed) f.add_placed(0, f.add_object(0, o), 0x8001, test::identity_transform());
    // The platform goes into the level as a model but is not placed, so it is absent until an
    // update names model 5. Its grid is centred on the origin, which makes the translation the
    // place of its centre.
    f.add_object(0, {"platform", 5, 0x20, test::floor_grid({-1, 0, -1}, 1, 1, 2, 0x0E)});
    std::unique_ptr<World> world = test::built_world(f.level(), f.instances(), cells);
    // Three entries serve four placed floors: the low floor goes to the second mesh and takes no
    // static number. An entry for it would belong to no static object.
    const CellMapping mapping[] = {{true, 0}, {true, 1}, {true, 2}};
    world->group_nodes_by_cell(mapping);
    if (platform)
        world->update_objects(test::world_objects(std::vector<test::MovingObject>{
            {test::object_key::path_object(1), 5, test::scale_translate(1, *platform)}}));
    return world;
}

TEST(SegmentSweepNear, SweepsTheReachedCellsThenTheMovingObjects) {
    const std::unique_ptr<World> world = platform_cell_world();
    // Cell 0's floor is class 14, passed over in the static phase; the second
    // mesh is not tested with a cell.
    EXPECT_EQ(world->segment_sweep_near(0, {-2, 1, 2}, {-2, -1, 2}), std::nullopt);
    // Without a cell: the whole-world sweep with class 14 skipped, which finds the second mesh.
    const std::optional<SurfaceHit> fallback = world->segment_sweep_near(std::nullopt, {-2, 1, 2}, {-2, -1, 2});
    ASSERT_TRUE(fallback.has_value());
    // The low floor at y = -0.5 lies 1.5 below the start of a segment 2 long, hence 3/4. The west
    // floor at 1/2 is nearer but of class 14.
    EXPECT_EQ(fallback->fraction, 0.75f);
    EXPECT_EQ(fallback->normal, (Vec3{0, 1, 0}));
    // Cell 1's floor from cell 1, and from cell 0 only through the portal.
    EXPECT_EQ(world->segment_sweep_near(1, {2, 1, 2}, {2, -1, 2})->fraction, 0.5f);
    // This segment stays at x = 2 and never crosses the portal at x = 0, so cell 1 is not reached
    // from cell 0.
    EXPECT_EQ(world->segment_sweep_near(0, {2, 1, 2}, {2, -1, 2}), std::nullopt);
    // The segment crosses x = 0 at a quarter of its length, at y = 1 and z = 2, inside the
    // portal's opening. It then meets the east floor at x = 1, halfway along.
    EXPECT_EQ(world->segment_sweep_near(0, {-1, 2, 2}, {3, -2, 2})->fraction, 0.5f);

    // A moving platform of class 14 at y = 0.5 counts, from any cell.
    const std::unique_ptr<World> with_platform = platform_cell_world(Vec3{-2, 0.5f, 2});
    const std::optional<SurfaceHit> hit = with_platform->segment_sweep_near(0, {-2, 1, 2}, {-2, -1, 2});
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->fraction, 0.25f);
    // Cell 2 has no portal and lies far from the segment, yet the platform is found: moving
    // objects are swept whatever the cell, and their class 14 is not skipped.
    EXPECT_EQ(with_platform->segment_sweep_near(2, {-2, 1, 2}, {-2, -1, 2})->fraction, 0.25f);
}

TEST(SegmentSweepCell, SweepsOnlyTheCellsOwnNodesWithoutFilters) {
    const std::unique_ptr<World> world = platform_cell_world(Vec3{2, 0.5f, 2});
    // The platform is put at y = 0.5 over the east floor, where it would give 1/4 if moving
    // objects were swept.
    const std::optional<SurfaceHit> east = world->segment_sweep_cell(1, {2, 1, 2}, {2, -1, 2});
    ASSERT_TRUE(east.has_value());
    EXPECT_EQ(east->fraction, 0.5f);  // the moving platform above is not swept
    EXPECT_EQ(east->normal, (Vec3{0, 1, 0}));
    EXPECT_EQ(world->segment_sweep_cell(0, {2, 1, 2}, {2, -1, 2}), std::nullopt);
    EXPECT_EQ(world->segment_sweep_cell(0, {-2, 1, 2}, {-2, -1, 2})->fraction, 0.5f);  // class 14 counts
    EXPECT_EQ(world->segment_sweep_cell(0, {-1, 2, 2}, {3, -2, 2}), std::nullopt);     // no portals followed
    // The cells are numbered 0 to 2, so 3 names none and the answer is empty. The same holds below
    // for a world built without cells, although its floor lies in the segment's way.
    EXPECT_EQ(world->segment_sweep_cell(3, {2, 1, 2}, {2, -1, 2}), std::nullopt);
    const std::unique_ptr<World> no_graph = world_with_cells({{"floor", 1, 0, test::floor_grid({0, 0, -8}, 1, 2, 8)}});
    EXPECT_EQ(no_graph->segment_sweep_cell(0, {2, 1, 2}, {2, -1, 2}), std::nullopt);
}

// From (2, 3, 2) the east floor is 3 straight below. The nearest point of the west floor is on its
// edge, at (0, 0, 2), which is 2 across and 3 down, giving the root of 13. A cell that does not
// exist gives no distance rather than zero.
TEST(SurfaceDistanceInCell, MeasuresToTheCellsTrianglesAndTheAlwaysListedOnes) {
    const std::unique_ptr<World> world = platform_cell_world();
    EXPECT_EQ(world->surface_distance_in_cell(1, {2, 3, 2}), 3.0f);
    EXPECT_EQ(world->surface_distance_in_cell(1, {2, 0, 2}), 0.0f);              // on the floor
    EXPECT_EQ(world->surface_distance_in_cell(0, {2, 3, 2}), std::sqrt(13.0f));  // to the west floor's edge
    EXPECT_EQ(world->surface_distance_in_cell(3, {2, 3, 2}), std::nullopt);
    // Unmapped objects are listed always: every cell measures them.
    const CellMapping only_west[] = {{true, 0}};
    // A second grouping replaces the first. The mapping is shorter than the list of static
    // objects, and the east and north floors beyond its end count as unmapped, so cell 0 now
    // measures the east floor too.
    world->group_nodes_by_cell(only_west);
    EXPECT_EQ(world->surface_distance_in_cell(0, {2, 3, 2}), 3.0f);
    EXPECT_EQ(world->surface_distance_in_cell(2, {2, 3, 2}), 3.0f);
}

TEST(SurfaceDistanceInCell, PassesOverTheNaNOfAZeroAreaTriangle) {
    // A sliver with two equal corners, whose closest point divides 0 by 0 for
    // points beside it, listed before a floor 3 below the point.
    test::CellInput cells;
    cells.cell_boxes = {{{-16, -1, -16}, {16, 8, 16}}};
    cells.cell_locate = {1};
    const KitTriangle sliver{{Vec3{-4, 2, 0}, Vec3{-4, 2, 0}, Vec3{0, 2, 0}}, 0};
    const std::unique_ptr<World> world = world_with_cells(
        {{"sliver", 1, 0, Triangles{sliver}}, {"floor", 2, 0, test::floor_grid({-8, 0, -8}, 2, 2, 8)}}, cells);
    // Both objects share the one cell, so the sliver's NaN and the floor's 3 meet in the same
    // search for the minimum.
    const CellMapping both[] = {{true, 0}, {true, 0}};
    world->group_nodes_by_cell(both);
    const Vec3 p{-2, 3, 0};
    // Makes sure that the input really yields a NaN; otherwise the next check would say nothing
    // about one. Comparisons with NaN are false, so a NaN kept as the best distance would shut out
    // the floor's 3. The sliver itself is only 1 away, but it must not count.
    ASSERT_TRUE(std::isnan(closest_point_on_triangle(p, test::world_triangle(sliver)).point.x));
    EXPECT_EQ(world->surface_distance_in_cell(0, p), 3.0f);
}

}  // namespace
}  // namespace gw::world
