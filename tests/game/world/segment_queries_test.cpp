#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/float_specials.hpp"
#include "game/world/placed_objects.hpp"
#include "game/world/segment_range.hpp"
#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/ray_scan.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::KitTriangle;
using test::Triangles;

std::optional<std::uint32_t> optional_bits(const std::optional<float>& f) {
    if (!f) return std::nullopt;
    return std::bit_cast<std::uint32_t>(*f);
}

// The callers' fixed masks, and each bit alone.
constexpr std::uint32_t FLAG_WORDS[] = {0,     0x001, 0x002, 0x004, 0x008, 0x020, 0x800,
                                        0x00C, 0x00D, 0x00E, 0x02E, 0x72F, 0xA27};

TEST(SegmentClear, AppliesEachFilterToItsOwnSurfacesAndObjects) {
    const test::SegmentRange range = test::segment_range();
    const World& world = *range.world;
    for (std::size_t i = 0; i < range.lanes.size(); ++i) {
        const test::Lane& lane = range.lanes[i];
        SCOPED_TRACE(lane.name);
        const Vec3 from = test::SegmentRange::start(i), to = test::SegmentRange::end(i);
        for (const std::uint32_t flags : FLAG_WORDS) {
            SCOPED_TRACE(flags);
            const bool clear = lane.always_clear || (flags & lane.clear_under) != 0;
            EXPECT_EQ(world.segment_clear(from, to, flags, {}, false), clear);
            EXPECT_EQ(world.segment_clear_simple(from, to, flags), clear);
            EXPECT_EQ(world.first_hit_filtered(from, to, flags), clear ? std::nullopt : std::optional(0.5f));
        }
        EXPECT_EQ(world.segment_clear(from, to, 0, {}, true), lane.always_clear || lane.clear_when_skipping_broken);
    }
}

TEST(SegmentClear, PassesObjectsOfTheSkippedModelsOnly) {
    const test::SegmentRange range = test::segment_range();
    std::size_t moving = 0, twin = 0, wall = 0;
    for (std::size_t i = 0; i < range.lanes.size(); ++i) {
        const std::string name = range.lanes[i].name;
        if (name == "moving") moving = i;
        if (name == "moving twin") twin = i;
        if (name == "plain wall") wall = i;
    }
    const std::uint32_t skip[] = {0xDEAD, range.models[moving]};
    const World& world = *range.world;
    EXPECT_TRUE(
        world.segment_clear(test::SegmentRange::start(moving), test::SegmentRange::end(moving), 0, skip, false));
    EXPECT_FALSE(world.segment_clear(test::SegmentRange::start(twin), test::SegmentRange::end(twin), 0, skip, false));
    // The skip list names moving objects only: a static wall of the model blocks.
    const std::uint32_t skip_wall[] = {range.models[wall]};
    EXPECT_FALSE(
        world.segment_clear(test::SegmentRange::start(wall), test::SegmentRange::end(wall), 0, skip_wall, false));
}

TEST(SegmentClear, IsBlockedOnlyByFrontFacesItReaches) {
    // A crate whose faces point outward, from (0,0,0) to (4,4,4).
    const std::unique_ptr<World> world =
        world_of({{"crate", 1, 0, test::box({0, 0, 0}, {4, 4, 4}, test::Facing::Outside)}});
    struct Row {
        const char* name;
        Vec3 from, to;
        bool clear;
    };
    // clang-format off
    const Row rows[] = {
        {"leaving through a wall", {2, 2, 2}, {2, 2, 9}, true},
        {"entering through a wall", {2, 2, 9}, {2, 2, 2}, false},
        {"ending on a wall", {2, 2, 9}, {2, 2, 4}, false},
        {"starting on a wall", {2, 2, 4}, {2, 2, 2}, false},
        {"stopping short of a wall", {2, 2, 9}, {2, 2, 4.0625f}, true},
        {"within a wall's plane", {1, 1, 4}, {3, 3, 4}, true},
        {"of no length on a wall", {2, 2, 4}, {2, 2, 4}, true},
        {"of no length inside", {2, 2, 2}, {2, 2, 2}, true},
        {"with a NaN coordinate", {2, 2, 9}, {2, NaN, 2}, true},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(world->segment_clear_simple(row.from, row.to, 0), row.clear);
        EXPECT_EQ(world->first_hit_filtered(row.from, row.to, 0).has_value(), !row.clear);
    }
}

// The front test rounds: on a thin triangle and a segment running almost along
// it, it finds a hit where the segment passes more than a centimetre outside
// the triangle's box. A node whose box the segment meets must have every one
// of its triangles tested; a finer box (per triangle or per four) would pass
// over this one and let the segment through.
TEST(SegmentClear, IsBlockedByAThinTriangleItPassesOutsideTheBoxOf) {
    const KitTriangle thin{{Vec3{0x1.2e24p-2f, 0x1.b62p-4f, -0x1.9508p-2f},
                            Vec3{-0x1.6158p-2f, -0x1.fb48p-3f, -0x1.86b8p-2f},
                            Vec3{-0x1.3cp-4f, -0x1.969p-4f, -0x1.8cb8p-2f}}};
    const Vec3 from{0x1.5e70b6p-2f, 0x1.0ddafcp-3f, -0x1.b28472p-2f};
    const Vec3 to{-0x1.879d5ep-2f, -0x1.14357p-2f, -0x1.a2508ap-2f};
    // A wide triangle seen from behind (it never blocks) gives the node a box
    // around the whole segment.
    constexpr float W = 0.46875f;
    KitTriangle wide{{Vec3{-W, -W, -W}, Vec3{W, W, -W}, Vec3{W, -W, W}}};
    const std::array<double, 3> n = test::front_normal(wide);
    const Vec3 d = sub(to, from);
    if (n[0] * d.x + n[1] * d.y + n[2] * d.z < 0) std::swap(wide.corners[1], wide.corners[2]);

    // The segment misses the thin triangle's box grown by 1 cm on every side.
    double near = 0, far = 1;
    for (std::size_t a = 0; a < 3; ++a) {
        const auto axis = [a](const Vec3& p) { return double{a == 0 ? p.x : a == 1 ? p.y : p.z}; };
        const double lo = std::min({axis(thin.corners[0]), axis(thin.corners[1]), axis(thin.corners[2])}) - 0.01;
        const double hi = std::max({axis(thin.corners[0]), axis(thin.corners[1]), axis(thin.corners[2])}) + 0.01;
        const double t1 = (lo - axis(from)) / axis(d), t2 = (hi - axis(from)) / axis(d);
        near = std::max(near, std::min(t1, t2));
        far = std::min(far, std::max(t1, t2));
    }
    ASSERT_GT(near, far);

    const std::unique_ptr<World> both = world_of({{"trim", 1, 0, Triangles{thin, wide}}});
    const std::unique_ptr<World> wide_only = world_of({{"trim", 1, 0, Triangles{wide}}});
    for (const std::uint32_t flags : {0x000u, 0x00Cu}) {
        SCOPED_TRACE(flags);
        EXPECT_FALSE(both->segment_clear_simple(from, to, flags));
        EXPECT_EQ(optional_bits(both->first_hit_filtered(from, to, flags)), 0x3E9EAA43u);
        EXPECT_TRUE(wide_only->segment_clear_simple(from, to, flags));
    }
}

// Every triangle the segment test may meet, in its order, with what its
// filters read.
struct FilterTriangle {
    test::ScanTriangle triangle;
    int mesh = 0;  // 0 static_mesh, 1 second_mesh, 2 dynamic
    std::uint32_t query_bits = 0;
};

std::vector<FilterTriangle> filter_order(const World& world) {
    std::vector<FilterTriangle> out;
    for (const test::ScanTriangle& t : test::mesh_triangles(world.static_mesh)) out.push_back({t, 0, 0});
    for (const test::ScanTriangle& t : test::mesh_triangles(world.second_mesh)) out.push_back({t, 1, 0});
    world.read_dynamic([&](const WorldDynamic& d) {
        const std::vector<test::ScanTriangle> all = test::mesh_triangles(d.mesh);
        for (std::size_t n = 0; n < d.mesh.nodes.size(); ++n) {
            std::uint32_t query = 0;
            if (n < d.objects.size() && (d.objects[n].key >> 43 & 1) == 0) {
                query = n < d.exclusion.size() ? d.exclusion[n] : 0;
                if ((d.objects[n].key >> 45 & 1) != 0) query |= 0x10;
            }
            for (std::uint64_t i = d.mesh.nodes[n].first; i < d.mesh.nodes[n].end; ++i)
                out.push_back({all[i], 2, query});
        }
    });
    return out;
}

// The flag word's rules, one triangle at a time.
std::vector<test::ScanTriangle> kept_by(const std::vector<FilterTriangle>& all, std::uint32_t flags) {
    std::uint32_t excluded = 0x20;
    if ((flags & 0x004) != 0) excluded |= 0x10;
    if ((flags & 0x008) != 0) excluded |= 0x40;
    if ((flags & 0x020) != 0) excluded |= 0x1000;
    std::vector<test::ScanTriangle> kept;
    for (const FilterTriangle& f : all) {
        const std::uint8_t m = f.triangle.material, surface = m & 0x3F;
        if (f.mesh == 1 && (flags & 0x020) != 0) continue;
        if (f.mesh == 2 && (f.query_bits & excluded) != 0) continue;
        if ((flags & 0x008) != 0 && (m >= 64 || (f.mesh != 2 && f.triangle.pass_mark != 0))) continue;
        if ((flags & 0x800) != 0 && (m & 0x40) != 0) continue;
        if ((flags & 0x002) != 0 && surface == 16) continue;
        if ((flags & 0x001) != 0 && (surface == 13 || surface == 14)) continue;
        kept.push_back(f.triangle);
    }
    return kept;
}

// Short segments for the grid, some long ones for block scans, a few of no length.
std::vector<std::pair<Vec3, Vec3>> seeded_mixed_segments(std::uint64_t seed, std::size_t count, Vec3 lo, Vec3 hi) {
    test::SplitMix64 rng(seed);
    std::vector<std::pair<Vec3, Vec3>> out;
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3 from{rng.grid(lo.x, hi.x, 1.0f / 64), rng.grid(lo.y, hi.y, 1.0f / 64),
                        rng.grid(lo.z, hi.z, 1.0f / 64)};
        if (rng.one_in(50)) {
            out.emplace_back(from, from);
            continue;
        }
        const float reach = rng.one_in(5) ? 40.0f : 6.0f;
        const Vec3 d{rng.grid(-reach, reach, 1.0f / 64), rng.grid(-reach, reach, 1.0f / 64),
                     rng.grid(-reach, reach, 1.0f / 64)};
        out.emplace_back(from, add(from, d));
    }
    return out;
}

void expect_brute_force(const World& world, const std::vector<std::pair<Vec3, Vec3>>& segments,
                        std::size_t min_blocked) {
    const std::vector<FilterTriangle> all = filter_order(world);
    std::size_t blocked = 0;
    for (const std::uint32_t flags : FLAG_WORDS) {
        SCOPED_TRACE(flags);
        const std::vector<test::ScanTriangle> kept = kept_by(all, flags);
        for (const auto& [from, to] : segments) {
            const std::optional<float> nearest = test::scan_ray(kept, from, to).nearest;
            ASSERT_EQ(world.segment_clear_simple(from, to, flags), !nearest);
            ASSERT_EQ(optional_bits(world.first_hit_filtered(from, to, flags)), optional_bits(nearest));
            blocked += nearest ? 1 : 0;
        }
    }
    EXPECT_GT(blocked, min_blocked);
}

TEST(SegmentClear, EqualsTheBruteForceScanOnTheRange) {
    const test::SegmentRange range = test::segment_range();
    // Across the lanes' walls, most of them forward (against the walls' fronts).
    test::SplitMix64 rng(71);
    const float width = 2.0f * static_cast<float>(range.lanes.size());
    std::vector<std::pair<Vec3, Vec3>> segments;
    for (int i = 0; i < 400; ++i) {
        const Vec3 from{rng.grid(-1, width, 1.0f / 64), rng.grid(-0.5f, 2.5f, 1.0f / 64), rng.grid(-2, 0, 1.0f / 64)};
        const Vec3 to{from.x + rng.grid(-3, 3, 1.0f / 64), rng.grid(-0.5f, 2.5f, 1.0f / 64),
                      rng.grid(-0.5f, 2, 1.0f / 64)};
        if (rng.one_in(4))
            segments.emplace_back(to, from);
        else
            segments.emplace_back(from, to);
    }
    expect_brute_force(*range.world, segments, 500);
}

TEST(SegmentClear, EqualsTheBruteForceScanInTheStandardScene) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    world->update_objects(test::world_objects(test::standard_objects({.tick = 2})));
    expect_brute_force(*world, seeded_mixed_segments(72, 600, {-18, -1, -18}, {18, 9, 18}), 3000);
}

TEST(SegmentClearFromCell, TestsOnlyTheStaticNodesOfTheCellsItReaches) {
    // Cells 0 (x < 0) and 1 (x > 0), a portal over x = 0 for y and z in [0, 4];
    // a wall across z = 2 at x in [-4, -2], grouped into cell 1 although it
    // stands in cell 0, and a second wall in the second mesh beside it.
    test::LevelFixture f;
    f.add_part(1, "main");
    const Triangles wall = test::quad({-4, 0, 2}, {-4, 4, 2}, {-2, 4, 2}, {-2, 0, 2});
    const Triangles far_wall = test::quad({-8, 0, 2}, {-8, 4, 2}, {-6, 4, 2}, {-6, 0, 2});
    f.add_placed(0, f.add_object(0, {"wall", 1, 0, wall}), 0x8001, test::identity_transform());
    f.add_placed(0, f.add_object(0, {"far wall", 2, 0x1000, far_wall}), 0x8001, test::identity_transform());
    test::CellInput cells;
    cells.cell_boxes = {{{-16, 0, -16}, {0, 8, 16}}, {{0, 0, -16}, {16, 8, 16}}};
    cells.portals = {test::portal({0, 0, 0}, {0, 4, 0}, {0, 4, 4}, {0, 0, 4}, 0, 1)};
    cells.cell_locate = {1, 1};
    const std::unique_ptr<World> world = test::built_world(f.level(), f.instances(), cells);
    const CellMapping to_cell_1[] = {{true, 1}};
    world->group_nodes_by_cell(to_cell_1);

    const Vec3 from{-3, 1, 1}, to{-3, 1, 3};
    EXPECT_FALSE(world->segment_clear_simple(from, to, 0x00C));
    EXPECT_TRUE(world->segment_clear_from_cell(0, from, to, 0x00C));  // cell 1 is not reached
    EXPECT_FALSE(world->segment_clear_from_cell(1, from, to, 0x00C));
    EXPECT_FALSE(world->segment_clear_from_cell(std::nullopt, from, to, 0x00C));
    // Through the portal from cell 0, cell 1's list is tested.
    EXPECT_FALSE(world->segment_clear_from_cell(0, {1, 1, 1}, {-7, 1, 3}, 0x00C));
    // The second mesh is tested whole, from any cell, unless the flags leave it out.
    EXPECT_FALSE(world->segment_clear_from_cell(0, {-7, 1, 1}, {-7, 1, 3}, 0x00C));
    EXPECT_TRUE(world->segment_clear_from_cell(0, {-7, 1, 1}, {-7, 1, 3}, 0x02E));

    EXPECT_EQ(world->portal_reachable(0, {-1, 1, 1}, {1, 1, 1}, 1), 1);
    EXPECT_EQ(world->portal_reachable(0, {-1, 1, 1}, {-1, 1, 3}, 1), 0);
    EXPECT_EQ(world->portal_reachable(0, {-1, 1, 1}, {-1, 1, 3}, 0), 1);  // the start cell, crossing nothing
    EXPECT_EQ(world->portal_reachable(0, {-1, 6, 1}, {1, 6, 1}, 1), 0);   // above the opening
    EXPECT_EQ(world->portal_reachable(7, {-1, 1, 1}, {1, 1, 1}, 7), 0);   // a start outside the graph
    const std::unique_ptr<World> without_cells = test::built_world(f.level(), f.instances());
    EXPECT_EQ(without_cells->portal_reachable(0, {-1, 1, 1}, {1, 1, 1}, 1), 2);
    EXPECT_FALSE(without_cells->segment_clear_from_cell(0, from, to, 0x00C));
}

TEST(MaterialsOf, ListsTheBytesOfModelsWithCollision) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    const std::optional<std::span<const std::uint8_t>> net = world->materials_of(test::standard::NET);
    ASSERT_TRUE(net.has_value());
    EXPECT_FALSE(net->empty());
    for (const std::uint8_t m : *net) EXPECT_EQ(m, test::material::CLASS_16);
    EXPECT_EQ(world->materials_of(test::standard::LAMP), std::nullopt);  // no collision data
    EXPECT_EQ(world->materials_of(test::standard::UNKNOWN_MODEL), std::nullopt);
}

}  // namespace
}  // namespace gw::world
