#include "game/world/grid.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/collision_mesh.hpp"
#include "game/world/float_specials.hpp"
#include "game/world/grid_boxes.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/ray_scan.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;

// One triangle whose box is exactly [min, max].
Triangles spanning(Vec3 min, Vec3 max) {
    return {KitTriangle{{{{min.x, min.y, min.z}, {max.x, max.y, min.z}, {min.x, max.y, max.z}}}}};
}

std::vector<std::uint32_t> drain(NodeCandidates nodes) {
    std::vector<std::uint32_t> out;
    while (const std::optional<std::uint32_t> n = nodes.next()) out.push_back(*n);
    return out;
}

// The nodes a block scan yields: the reference every grid answer must equal.
std::vector<std::uint32_t> block_scan(const CollisionMesh& mesh, const Vec3& from, const Vec3& to) {
    return drain(mesh.blocks.empty() ? NodeCandidates::all_nodes(mesh, from, sub(to, from))
                                     : NodeCandidates::blocks(mesh, from, sub(to, from)));
}

// A grid whose origin is exactly 0 and whose cells are 2 m: the nodes start at
// 0.1 (less 0.1 is exactly 0) and reach a little past 8, so 5 cells per axis.
CollisionMesh eight_metre_mesh() {
    const float lo = 0.1f;
    return test::assembled_mesh(std::vector<Triangles>{spanning({lo, lo, lo}, {lo + 1, lo + 1, lo + 1}),
                                                       spanning({7, 7, 7}, {8.1f, 8.1f, 8.1f})});
}

TEST(WorldGrid, GivesASmallMeshOneTwoMetreCellPerAxis) {
    const CollisionMesh mesh =
        test::assembled_mesh(std::vector<Triangles>{test::box({3, 4, 5}, {4, 5, 6}, test::Facing::Outside)});
    ASSERT_TRUE(mesh.grid);
    EXPECT_EQ(mesh.grid->cell_size, 2.0f);
    EXPECT_EQ(mesh.grid->cells_x, 1u);
    EXPECT_EQ(mesh.grid->cells_y, 1u);
    EXPECT_EQ(mesh.grid->cells_z, 1u);
    EXPECT_EQ(mesh.grid->origin, (Vec3{3 - 0.1f, 4 - 0.1f, 5 - 0.1f}));
    EXPECT_EQ(mesh.grid->cell_starts, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(mesh.grid->items, (std::vector<std::uint32_t>{0}));
}

TEST(WorldGrid, AimsAtSixtyFourCellsPerAxis) {
    const CollisionMesh mesh = test::assembled_mesh(std::vector<Triangles>{spanning({0, 0, 0}, {256, 128, 64})});
    ASSERT_TRUE(mesh.grid);
    const double e[3] = {256.0 + double{0.2f}, 128.0 + double{0.2f}, 64.0 + double{0.2f}};
    EXPECT_EQ(mesh.grid->cell_size, static_cast<float>(std::cbrt(e[0] * e[1] * e[2] / 262144.0)));
    EXPECT_EQ(mesh.grid->cells_x, 128u);
    EXPECT_EQ(mesh.grid->cells_y, 64u);
    EXPECT_EQ(mesh.grid->cells_z, 33u);
}

TEST(WorldGrid, WalksCellsInTheirOrder) {
    const CollisionMesh mesh = eight_metre_mesh();
    ASSERT_TRUE(mesh.grid);
    ASSERT_EQ(mesh.grid->origin, (Vec3{0, 0, 0}));
    ASSERT_EQ(mesh.grid->cell_size, 2.0f);
    ASSERT_EQ(mesh.grid->cells_x, 5u);
    auto cell = [](std::uint64_t x, std::uint64_t y, std::uint64_t z) { return x + 5 * (y + 5 * z); };
    struct Row { const char* name; Vec3 from, to; std::vector<std::uint64_t> cells; };
    const Row rows[] = {
        {"a point", {1, 1, 1}, {1, 1, 1}, {cell(0, 0, 0)}},
        {"within one cell", {0.5f, 1, 1}, {1.5f, 1, 1}, {cell(0, 0, 0)}},
        {"backwards", {5, 1, 1}, {1, 1, 1}, {cell(2, 0, 0), cell(1, 0, 0), cell(0, 0, 0)}},
        {"through an edge: x before y", {1, 1, 1}, {3, 3, 1}, {cell(0, 0, 0), cell(1, 0, 0), cell(1, 1, 0)}},
        {"through a corner: x, y, z", {1, 1, 1}, {3, 3, 3},
         {cell(0, 0, 0), cell(1, 0, 0), cell(1, 1, 0), cell(1, 1, 1)}},
        {"y before z", {1, 1, 1}, {1, 3, 3}, {cell(0, 0, 0), cell(0, 1, 0), cell(0, 1, 1)}},
        {"ends on a face", {1, 1, 1}, {2, 1, 1}, {cell(0, 0, 0), cell(1, 0, 0)}},
        {"ends within the tolerance", {1, 1, 1}, {1.9999995f, 1, 1}, {cell(0, 0, 0), cell(1, 0, 0)}},
        {"ends short of a face", {1, 1, 1}, {1.99f, 1, 1}, {cell(0, 0, 0)}},
        {"starts outside", {-3, 1, 1}, {1, 1, 1}, {cell(0, 0, 0)}},
        // The start cell is the floor, not the truncation, of a negative coordinate.
        {"along y, half a cell outside on x", {-1, 1, 1}, {-1, 5, 1}, {}},
        {"along y, a whole cell outside on x", {-2, 1, 1}, {-2, 5, 1}, {}},
        {"passes outside", {-3, -3, 1}, {-3, 20, 1}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mesh.grid->cells_on(row.from, row.to), row.cells);
    }
}

TEST(WorldGrid, CannotWalkHugeOrLongSegments) {
    const CollisionMesh mesh = eight_metre_mesh();
    struct Row { const char* name; Vec3 from, to; bool walks; };
    const Row rows[] = {
        {"just below 1e6", {999999.94f, 1, 1}, {999999.94f, 1, 1}, true},
        {"1e6", {1e6f, 1, 1}, {1, 1, 1}, false},
        {"minus 1e6", {1, 1, 1}, {1, 1, -1e6f}, false},
        {"NaN", {1, NaN, 1}, {1, 1, 1}, false},
        {"infinity", {1, 1, 1}, {std::numeric_limits<float>::infinity(), 1, 1}, false},
        {"8000 cell widths", {0, 0, 0}, {8000, 4000, 4000}, true},
        {"just over 8000", {0, 0, 0}, {8000, 4000, 4000.0005f}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mesh.grid->cells_on(row.from, row.to).has_value(), row.walks);
        const WorldGrid::AnyHit answer =
            WorldGrid::any_hit(mesh, row.from, row.to, [](std::uint32_t) { return true; });
        EXPECT_EQ(answer == WorldGrid::AnyHit::Unusable, !row.walks);
    }
    CollisionMesh without_grid = mesh;
    without_grid.grid.reset();
    EXPECT_EQ(WorldGrid::any_hit(without_grid, {1, 1, 1}, {2, 2, 2}, [](std::uint32_t) { return true; }),
              WorldGrid::AnyHit::Unusable);
}

TEST(WorldGrid, KeepsANodeOverFourThousandCellsInTheOverflowList) {
    // A sheet facing up from 0.1 (so the origin is exactly 0, cells 2 m),
    // covering x cells 0..16 and z cells 0..240 (4097 cells), or x cells 0..15
    // and z cells 0..255 (4096 cells); and a small node beside it.
    struct Row { const char* name; float x, z; bool overflow; };
    const Row rows[] = {{"4097 cells", 33.9f, 481.9f, true}, {"4096 cells", 31.9f, 511.9f, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const float lo = 0.1f;
        const Triangles sheet = {KitTriangle{{{{lo, lo, lo}, {lo, lo, row.z}, {row.x, lo, lo}}}}};
        const CollisionMesh mesh =
            test::assembled_mesh(std::vector<Triangles>{sheet, spanning({1, 0.1f, 1}, {2, 1, 2})});
        ASSERT_TRUE(mesh.grid);
        ASSERT_EQ(mesh.grid->origin, (Vec3{0, 0, 0}));
        ASSERT_EQ(mesh.grid->cell_size, 2.0f);
        const std::vector<std::uint32_t> overflow =
            row.overflow ? std::vector<std::uint32_t>{0} : std::vector<std::uint32_t>{};
        EXPECT_EQ(mesh.grid->overflow_nodes, overflow);
        EXPECT_EQ(mesh.grid->items.size(), row.overflow ? 4u : 4100u);  // the small node covers 4 cells

        const Vec3 from{3, 5, 3}, to{3, -5, 3};
        EXPECT_EQ(drain(WorldGrid::candidates(mesh, from, {3, -1, 3})), (std::vector<std::uint32_t>{0}));
        EXPECT_EQ(WorldGrid::any_hit(mesh, from, to, node_hit_any_plain(mesh, from, sub(to, from))),
                  WorldGrid::AnyHit::Hit);
    }
}

TEST(WorldGrid, HandsSegmentsOverSixMetresToABlockScan) {
    const CollisionMesh mesh = test::assembled_mesh(
        std::vector<Triangles>{test::floor_grid({0, 0, 0}, 40, 4, 0.5f),
                               test::box({1, 0, 1}, {2, 1, 2}, test::Facing::Outside)});
    struct Row { const char* name; Vec3 from, to; NodeCandidates::Mode mode; };
    const Row rows[] = {
        {"6 m", {0.25f, 0.5f, 1}, {6.25f, -0.5f, 1}, NodeCandidates::Mode::List},
        {"6.5 m", {0.25f, 0.5f, 1}, {6.75f, -0.5f, 1}, NodeCandidates::Mode::Blocks},
        {"6.5 m down", {1.5f, 6, 1.5f}, {1.5f, -0.5f, 1.5f}, NodeCandidates::Mode::Blocks},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NodeCandidates candidates = WorldGrid::candidates(mesh, row.from, row.to);
        EXPECT_EQ(candidates.mode(), row.mode);
        const std::vector<std::uint32_t> nodes = drain(candidates);
        EXPECT_FALSE(nodes.empty());
        EXPECT_EQ(nodes, block_scan(mesh, row.from, row.to));
    }
}

// Segments up to `reach` long from a seeded generator, some from outside the
// mesh's bounds and some of zero length.
std::vector<std::pair<Vec3, Vec3>> seeded_segments(std::uint64_t seed, std::size_t count, Vec3 min, Vec3 max,
                                                   float reach) {
    test::SplitMix64 rng(seed);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 from{rng.grid(min.x, max.x, 1.0f / 32), rng.grid(min.y, max.y, 1.0f / 32),
                        rng.grid(min.z, max.z, 1.0f / 32)};
        Vec3 d{rng.grid(-reach, reach, 1.0f / 32), rng.grid(-reach, reach, 1.0f / 32),
               rng.grid(-reach, reach, 1.0f / 32)};
        if (rng.one_in(50)) d = {0, 0, 0};
        out.emplace_back(from, add(from, d));
    }
    return out;
}

TEST(WorldGrid, CandidatesAndAnyHitAgreeWithTheBlockScan) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    const CollisionMesh soup = test::assembled_mesh(std::vector<Triangles>{
        test::soup(5, {.count = 900, .min = {-30, -3, -30}, .max = {30, 3, 30}, .max_edge = 3})});
    const CollisionMesh* meshes[] = {&world->static_mesh, &world->second_mesh, &soup};
    for (const CollisionMesh* mesh : meshes) {
        ASSERT_TRUE(mesh->grid);
        const std::vector<test::ScanTriangle> triangles = test::mesh_triangles(*mesh);
        std::size_t hits = 0;
        for (const auto& [from, to] : seeded_segments(9, 10000, {-20, -2, -20}, {20, 9, 20}, 6)) {
            ASSERT_EQ(drain(WorldGrid::candidates(*mesh, from, to)), block_scan(*mesh, from, to));
            const bool expected = test::scan_first_hit(triangles, from, to).has_value();
            const WorldGrid::AnyHit answer =
                WorldGrid::any_hit(*mesh, from, to, node_hit_any_plain(*mesh, from, sub(to, from)));
            ASSERT_NE(answer, WorldGrid::AnyHit::Unusable);
            ASSERT_EQ(answer == WorldGrid::AnyHit::Hit, expected) << from.x << " " << from.y << " " << from.z;
            hits += expected ? 1 : 0;
        }
        EXPECT_GT(hits, mesh->triangles.size() < 100 ? 10u : 500u);
    }
}

// The walk tests the boxes its cells list three axes at once and leaves out
// their blocks' boxes; segments through the padded faces, edges and corners
// of the boxes (a float either side of them), ending on them, and with
// components just above the flat limit must still find the nodes the block
// scan finds, and any_hit must stop exactly when that list is not empty.
TEST(WorldGrid, AgreesWithTheBlockScanOnSegmentsGrazingThePaddedBoxes) {
    const std::vector<std::pair<Vec3, Vec3>> boxes{
        {{0.5f, 0.5f, 0.5f}, {1.5f, 1.5f, 1.5f}},
        {{1.501f, 0.25f, 0.75f}, {2.75f, 0.5f, 3}},
        {{-3, -1, -2}, {-2.999f, 2, 4}},     // a sheet a millimetre thick
        {{4, 4, 4}, {4, 5, 6}},              // flat on x
        {{3000, 10, 3000}, {3001, 11, 3001}},  // far out: crossings with little of the pad left
    };
    std::vector<Triangles> objects;
    for (const auto& [min, max] : boxes) objects.push_back(spanning(min, max));
    const CollisionMesh mesh = test::assembled_mesh(objects);
    ASSERT_TRUE(mesh.grid);
    ASSERT_TRUE(mesh.grid->overflow_nodes.empty());

    constexpr float PAD = 0.001f;
    const float tiny[] = {1e-11f, -2e-12f, 1.5e-12f};
    test::SplitMix64 rng(31);
    std::size_t found = 0, missed = 0;
    for (const auto& [min, max] : boxes) {
        for (int k = 0; k < 4000; ++k) {
            // A point on the padded boundary (or a float either side) on
            // every axis, or in the middle of the box on some.
            Vec3 q;
            for (std::size_t a = 0; a < 3; ++a) {
                float v = 0;
                switch (rng.below(3)) {
                    case 0: v = axis_of(min, a) - PAD; break;
                    case 1: v = axis_of(max, a) + PAD; break;
                    default: v = (axis_of(min, a) + axis_of(max, a)) / 2; break;
                }
                if (rng.one_in(3)) v = std::nextafter(v, rng.one_in(2) ? 1e9f : -1e9f);
                (a == 0 ? q.x : a == 1 ? q.y : q.z) = v;
            }
            Vec3 d{rng.grid(-2, 2, 1.0f / 64), rng.grid(-2, 2, 1.0f / 64), rng.grid(-2, 2, 1.0f / 64)};
            if (rng.one_in(3)) (rng.one_in(2) ? d.x : rng.one_in(2) ? d.y : d.z) = tiny[rng.below(3)];
            // Through q, from q, or up to q.
            const float before = rng.one_in(3) ? 0.0f : rng.grid(0.125f, 1, 1.0f / 64);
            const float after = rng.one_in(3) ? 0.0f : rng.grid(0.125f, 1, 1.0f / 64);
            const Vec3 from = sub(q, scale(d, before)), to = add(q, scale(d, after));
            const std::vector<std::uint32_t> expected = block_scan(mesh, from, to);
            ASSERT_EQ(drain(WorldGrid::candidates(mesh, from, to)), expected)
                << from.x << " " << from.y << " " << from.z << " -> " << to.x << " " << to.y << " " << to.z;
            const WorldGrid::AnyHit any = WorldGrid::any_hit(mesh, from, to, [](std::uint32_t) { return true; });
            ASSERT_EQ(any, expected.empty() ? WorldGrid::AnyHit::None : WorldGrid::AnyHit::Hit);
            (expected.empty() ? missed : found) += 1;
        }
    }
    // Both answers are common, so a test that is off at the boundary shows.
    EXPECT_GT(found, 4000u);
    EXPECT_GT(missed, 4000u);
}

// A floor of 10,000 nodes in 313 blocks with crates on it.
CollisionMesh wide_floor_mesh() {
    std::vector<Triangles> objects{test::floor_grid({0, 0, 0}, 400, 200, 0.25f)};
    for (int k = 0; k < 40; ++k) {
        const float x = static_cast<float>(k % 8) * 12 + 1, z = static_cast<float>(k / 8) * 10 + 1;
        objects.push_back(test::box({x, 0, z}, {x + 1, 1 + static_cast<float>(k % 3), z + 1}, test::Facing::Outside));
    }
    return test::assembled_mesh(objects);
}

TEST(WorldGrid, WalksLongSegmentsWhenTheyCrossFewerCellsThanTheBlocks) {
    // A long segment still takes the walk while it crosses fewer cells than
    // half the blocks: the block scan would test every block of the level.
    const CollisionMesh mesh = wide_floor_mesh();
    ASSERT_GT(mesh.blocks.size(), 300u);
    struct Row { const char* name; Vec3 from, to; NodeCandidates::Mode mode; };
    const Row rows[] = {
        {"40 m", {1, 0.0005f, 1}, {41, 0.0005f, 31}, NodeCandidates::Mode::List},
        {"1 km", {1, 0.0005f, 1}, {1001, 0.0005f, 31}, NodeCandidates::Mode::Blocks},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const NodeCandidates candidates = WorldGrid::candidates(mesh, row.from, row.to);
        EXPECT_EQ(candidates.mode(), row.mode);
        const std::vector<std::uint32_t> nodes = drain(candidates);
        EXPECT_GT(nodes.size(), 24u);
        EXPECT_EQ(nodes, block_scan(mesh, row.from, row.to));
    }
    for (const auto& [from, to] : seeded_segments(12, 2000, {-2, -1, -2}, {102, 4, 52}, 40))
        ASSERT_EQ(drain(WorldGrid::candidates(mesh, from, to)), block_scan(mesh, from, to));
}

// The nodes the block walk yields whose own box overlaps the query box.
std::vector<std::uint32_t> box_scan(const CollisionMesh& mesh, const Vec3& min, const Vec3& max) {
    std::vector<std::uint32_t> out;
    NodesInBox nodes(mesh, min, max);
    while (const std::optional<std::uint32_t> n = nodes.next())
        if (boxes_overlap(min, max, mesh.nodes[*n].min, mesh.nodes[*n].max)) out.push_back(*n);
    return out;
}

TEST(WorldGrid, ListsTheNodesOverlappingABoxAsTheBlockWalkDoes) {
    const CollisionMesh soup = test::assembled_mesh(std::vector<Triangles>{
        test::soup(7, {.count = 900, .min = {-30, -3, -30}, .max = {30, 3, 30}, .max_edge = 3})});
    const CollisionMesh floor = wide_floor_mesh();
    for (const CollisionMesh* mesh : {&soup, &floor}) {
        ASSERT_TRUE(mesh->grid);
        std::vector<std::pair<Vec3, Vec3>> boxes;
        // Boxes that only touch a node's box, on its low and its high side.
        for (std::size_t n = 0; n < mesh->nodes.size(); n += 7) {
            const Node& node = mesh->nodes[n];
            boxes.emplace_back(Vec3{node.max.x, node.min.y, node.min.z}, Vec3{node.max.x + 1, node.max.y, node.max.z});
            boxes.emplace_back(Vec3{node.min.x, node.min.y - 1, node.min.z}, Vec3{node.max.x, node.min.y, node.max.z});
            boxes.emplace_back(node.max, node.max);
        }
        // Capsule-sized boxes anywhere, some beyond the mesh's bounds.
        test::SplitMix64 rng(13);
        for (int k = 0; k < 3000; ++k) {
            const Vec3 low{rng.grid(-40, 110, 1.0f / 64), rng.grid(-6, 8, 1.0f / 64), rng.grid(-40, 60, 1.0f / 64)};
            const Vec3 size{rng.grid(0, 2, 1.0f / 64), rng.grid(0, 2, 1.0f / 64), rng.grid(0, 2, 1.0f / 64)};
            boxes.emplace_back(low, add(low, size));
        }
        std::size_t served = 0, listed = 0;
        for (const auto& [min, max] : boxes) {
            std::vector<std::uint32_t> nodes{99};  // appended to, never cleared
            if (!grid_nodes_overlapping(*mesh, min, max, nodes)) {
                ASSERT_EQ(nodes.size(), 1u);
                continue;
            }
            nodes.erase(nodes.begin());
            ASSERT_EQ(nodes, box_scan(*mesh, min, max)) << min.x << " " << min.y << " " << min.z;
            ++served;
            listed += nodes.size();
        }
        EXPECT_GT(served, boxes.size() * 9 / 10);
        EXPECT_GT(listed, served);
    }
    // Boxes the grid leaves to the block walk.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<Vec3, Vec3> refused[] = {
        {{0, 0, 0}, {nan, 1, 1}},      // not a number
        {{2, 0, 0}, {1, 1, 1}},        // max below min
        {{-1e9f, -10, -1e9f}, {1e9f, 10, 1e9f}},  // more cells than blocks
    };
    for (const auto& [min, max] : refused) {
        std::vector<std::uint32_t> nodes;
        EXPECT_FALSE(grid_nodes_overlapping(floor, min, max, nodes));
        EXPECT_TRUE(nodes.empty());
    }
    std::vector<std::uint32_t> none;
    EXPECT_FALSE(grid_nodes_overlapping(CollisionMesh{}, {0, 0, 0}, {1, 1, 1}, none));
}

TEST(WorldGrid, StartsWithClearMarksWhenItsScratchGrows) {
    // On a thread of its own, so the scratch starts empty: a walk over a small
    // mesh marks its node 0 with stamp 1; a larger mesh then restarts the
    // stamps at 1, and its node 0 must not look visited.
    const CollisionMesh small = test::assembled_mesh(std::vector<Triangles>{test::floor_grid({0, 0, 0}, 1, 1, 1)});
    std::vector<Triangles> objects = {test::floor_grid({0, 0, 0}, 1, 1, 1)};
    for (int k = 1; k < 8; ++k) {
        const float x = static_cast<float>(4 * k);
        objects.push_back(spanning({x, 3, 0}, {x + 1, 4, 1}));
    }
    const CollisionMesh larger = test::assembled_mesh(objects);
    const Vec3 from{0.5f, 1, 0.5f}, to{0.5f, -1, 0.5f};
    WorldGrid::AnyHit first{}, second{};
    std::thread([&] {
        first = WorldGrid::any_hit(small, from, to, node_hit_any_plain(small, from, sub(to, from)));
        second = WorldGrid::any_hit(larger, from, to, node_hit_any_plain(larger, from, sub(to, from)));
    }).join();
    EXPECT_EQ(first, WorldGrid::AnyHit::Hit);
    EXPECT_EQ(second, WorldGrid::AnyHit::Hit);
}

TEST(WorldGrid, BoundsTheCellCountOfAVeryWideLevel) {
    // A flat level 1e7 m wide: at about 64 cells per axis it would ask for
    // over half a billion cells.
    std::vector<Triangles> objects;
    for (const float x : {-5e6f, -1000.0f, 0.0f, 1000.0f, 5e6f})
        for (const float z : {-5e6f, 0.0f, 5e6f}) objects.push_back(test::floor_grid({x, 0, z}, 2, 2, 1));
    objects.push_back(test::box({-4, 0, -4}, {4, 3, 4}, test::Facing::Inside));
    const CollisionMesh wide = test::assembled_mesh(objects);
    ASSERT_TRUE(wide.grid);
    EXPECT_LE(wide.grid->cells_x * wide.grid->cells_y * wide.grid->cells_z, 4194304u);
    for (const auto& [from, to] : seeded_segments(11, 2000, {-1010, -1, -10}, {1010, 4, 10}, 6))
        ASSERT_EQ(drain(WorldGrid::candidates(wide, from, to)), block_scan(wide, from, to));

    // A stray coordinate near 1e30 still gives a bounded grid.
    objects.push_back(spanning({1e30f, 0, 0}, {1e30f, 1, 1}));
    const CollisionMesh stray = test::assembled_mesh(objects);
    ASSERT_TRUE(stray.grid);
    EXPECT_LE(stray.grid->cells_x * stray.grid->cells_y * stray.grid->cells_z, 4194304u);

    // Boxes further apart than a float holds: no grid, and queries still scan.
    const CollisionMesh apart = test::assembled_mesh(
        std::vector<Triangles>{spanning({-3e38f, 0, 0}, {-3e38f, 1, 1}), spanning({3e38f, 0, 0}, {3e38f, 1, 1}),
                               test::floor_grid({0, 0, 0}, 1, 1, 1)});
    EXPECT_FALSE(apart.grid);
    EXPECT_EQ(drain(WorldGrid::candidates(apart, {0.5f, 1, 0.5f}, {0.5f, -1, 0.5f})), (std::vector<std::uint32_t>{2}));
}

TEST(WorldGrid, GivesNoGridToAMeshWithoutValidBoxes) {
    const CollisionMesh mesh =
        test::assembled_mesh(std::vector<Triangles>{{KitTriangle{{{{NaN, 0, 0}, {NaN, 1, 0}, {NaN, 0, 1}}}}}, {}});
    EXPECT_FALSE(mesh.grid);
    EXPECT_EQ(mesh.nodes.size(), 1u);
    EXPECT_EQ(WorldGrid::candidates(mesh, {0, 0, 0}, {1, 1, 1}).mode(), NodeCandidates::Mode::Blocks);
}

TEST(WorldGridDeathTest, StopsWhenTheGridDiffersFromTheScan) {
    // The child re-runs this test alone, so the switch is read there for the first time.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CollisionMesh mesh = test::assembled_mesh(
        std::vector<Triangles>{test::floor_grid({0, 0, 0}, 1, 1, 1), test::floor_grid({4, 0, 4}, 1, 1, 1)});
    const Vec3 from{0.5f, 1, 0.5f}, to{0.5f, -1, 0.5f};
    EXPECT_DEATH(
        {
            setenv("GW_GRID_VERIFY", "", 1);
            mesh.grid->items.assign(mesh.grid->items.size(), 1);  // every cell now lists node 1 only
            drain(WorldGrid::candidates(mesh, from, to));
        },
        "grid candidates differ from the scan for \\[0\\.5, 1, 0\\.5\\] -> \\[0\\.5, -1, 0\\.5\\]\n"
        "  grid: \\[\\]\n  scan: \\[0\\]");
    EXPECT_DEATH(
        {
            setenv("GW_GRID_VERIFY", "1", 1);
            // Accepts a node only the second time it is asked: the grid asks
            // once, the scan again.
            std::vector<int> asked(mesh.nodes.size(), 0);
            WorldGrid::any_hit(mesh, from, to, [&](std::uint32_t n) { return ++asked[n] == 2; });
        },
        "grid any-hit differs from the scan for \\[0\\.5, 1, 0\\.5\\] -> \\[0\\.5, -1, 0\\.5\\]\n"
        "  grid: 0\n  scan: 1");
}

}  // namespace
}  // namespace gw::world
