#include "game/world/cel_queries.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/world.hpp"
#include "support/game/world/cel_graph_kit.hpp"
#include "support/game/world/cel_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/oracles.hpp"

namespace gw::world {
namespace {

using Cels = std::vector<std::uint64_t>;

using test::ceiling_at;
using test::floor_and_ceiling;
using test::floor_at;

CelGraphCell room(Vec3 min, Vec3 max) { return test::room_cel(min, max); }

TEST(PointTriangleDistance, AgreesWithTheExactDistanceForRandomAndDegenerateTriangles) {
    test::SplitMix64 rng(0x5EED);
    const auto point = [&] {
        return Vec3{rng.grid(-8, 8, 0.0625f), rng.grid(-8, 8, 0.0625f), rng.grid(-8, 8, 0.0625f)};
    };
    for (int i = 0; i < 3000; ++i) {
        const Vec3 p = point();
        Vec3 a = point(), b = point(), c = point();
        // Every fourth triangle has no area: a repeated corner, one point, or
        // three corners in a line.
        switch (i % 16) {
            case 1: b = a; break;
            case 5: c = b; break;
            case 9: c = a; break;
            case 13: b = c = a; break;
            case 3:
            case 7: {
                const float k = static_cast<float>(rng.below(5)) - 2.0f;
                const Vec3 step = {b.x - a.x, b.y - a.y, b.z - a.z};
                c = {a.x + k * step.x, a.y + k * step.y, a.z + k * step.z};
                break;
            }
            default: break;
        }
        const test::Oracle<std::array<double, 3>> closest = test::exact_closest_point(p, test::KitTriangle{{a, b, c}});
        if (!closest) GTEST_SKIP() << closest.error().reason;
        const double dx = (*closest)[0] - p.x, dy = (*closest)[1] - p.y, dz = (*closest)[2] - p.z;
        const double exact = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float d = point_triangle_distance(p, a, b, c);
        ASSERT_NEAR(d, exact, 1e-4) << "case " << i;
    }
}

TEST(CelAtPoint, WithoutAWorldMatchesAPlainScanOverRandomRooms) {
    test::SplitMix64 rng(78);
    for (int round = 0; round < 40; ++round) {
        // Whole-number boxes so that floors, ceilings and points meet and
        // margins tie; tall boxes put margins past 256; a few cels are not rooms.
        CelGraph graph;
        const std::uint64_t count = 1 + rng.below(round < 30 ? 40 : 90);
        for (std::uint64_t i = 0; i < count; ++i) {
            const Vec3 min{rng.grid(-8, 0, 1), rng.grid(-600, 0, 1), rng.grid(-8, 0, 1)};
            const float height = rng.one_in(4) ? rng.grid(0, 1200, 1) : rng.grid(0, 16, 1);
            CelGraphCell c = room(min, {rng.grid(0, 8, 1), min.y + height + 1, rng.grid(0, 8, 1)});
            if (rng.one_in(6)) c.flags &= ~CEL_ROOM_FLAG;
            graph.cells.push_back(c);
        }
        const BoxBins bins = room_cel_bins(graph);
        for (int probe = 0; probe < 200; ++probe) {
            const Vec3 p{rng.grid(-10, 10, 0.5f), rng.grid(-300, 300, 0.5f), rng.grid(-10, 10, 0.5f)};
            const std::optional<std::uint64_t> plain = test::plain_room_at(graph, p);
            ASSERT_EQ(cel_at_point(graph, p, nullptr), plain)
                << "round " << round << " point (" << p.x << ", " << p.y << ", " << p.z << ")";
            ASSERT_EQ(cel_at_point(graph, bins, p, nullptr), plain) << "binned, round " << round;
        }
    }
}

TEST(CelAtPoint, WithoutAWorldTakesTheNearerFloorOrCeilingAndOnlyTheFirst64Rooms) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    CelGraph stacked;
    stacked.cells = {room({-4, 0, -4}, {4, 5, 4}), room({-4, 3, -4}, {4, 9, 4})};
    CelGraph tall;  // floors and ceilings 300 away from the point
    tall.cells = {room({-4, -300, -4}, {4, 300, 4}), room({-4, -301, -4}, {4, 301, 4})};
    CelGraph not_rooms = stacked;
    not_rooms.cells[0].flags = 0x8019;
    struct Row {
        const char* name;
        const CelGraph& graph;
        Vec3 p;
        std::optional<std::uint64_t> cel;
    };
    const Row rows[] = {
        {"in one box only", stacked, {0, 1, 0}, 0},
        {"overlap, the upper room's floor is nearer", stacked, {0, 3.5f, 0}, 1},
        {"overlap, the lower room's ceiling is nearer", stacked, {0, 4.75f, 0}, 0},
        {"overlap, equally near: the first", stacked, {0, 4, 0}, 0},
        {"on the boxes' outer corner, ends included", stacked, {4, 9, 4}, 1},
        {"a cel without the room flag is never a candidate", not_rooms, {0, 1, 0}, std::nullopt},
        {"a NaN coordinate is held by no box", stacked, {0, nan, 0}, std::nullopt},
        {"no floor or ceiling within 256: the first", tall, {0, 0, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cel_at_point(row.graph, row.p, nullptr), row.cel);
    }
    // Seventy nested rooms, each one's ceiling nearer the point than the last:
    // the answer comes from the first 64 alone.
    CelGraph nested;
    for (int k = 0; k < 70; ++k)
        nested.cells.push_back(room({-4, 0, -4}, {4, 100.0f - 0.5f * static_cast<float>(k), 4}));
    EXPECT_EQ(cel_at_point(nested, {0, 50, 0}, nullptr), 63u);
}

TEST(CelAtPoint, WithAWorldTheNearestSurfaceOfEachCelsOwnGeometryDecides) {
    // A hall (cel 0, floor 0, ceiling 20) with a booth inside it (cel 1, floor
    // 2, ceiling 5) and a cel 2 that overlaps both.
    CelGraph graph;
    graph.cells = {room({-8, -1, -8}, {8, 21, 8}), room({-4, 1, -4}, {4, 6, 4}), room({-8, -1, -8}, {8, 21, 8})};
    struct Row {
        const char* name;
        std::vector<test::Triangles> geometry;
        Vec3 p;
        std::optional<std::uint64_t> cel;
    };
    const Row rows[] = {
        {"the booth's surfaces are nearer than the hall's",
         {floor_and_ceiling(0, 20), floor_and_ceiling(2, 5)},
         {0, 3, 0},
         1},
        {"the hall's floor is nearer even though the booth holds the point",
         {floor_and_ceiling(0, 20), floor_and_ceiling(-2, 5.5f)},
         {0, 1.5f, 0},
         0},
        {"equal distances keep the earlier cel", {floor_at(0), floor_at(0), floor_at(0)}, {0, 2, 0}, 0},
        {"a strictly nearer surface in a later cel wins", {floor_at(0), {}, floor_at(1.5f)}, {0, 2, 0}, 2},
        {"a cel whose probes hit nothing is passed over", {{}, floor_and_ceiling(2, 5)}, {0, 3, 0}, 1},
        {"a surface only above counts", {floor_at(-300), ceiling_at(4)}, {0, 3, 0}, 1},
        {"nothing within reach anywhere: the first candidate", {floor_at(-300), floor_at(-300)}, {0, 3, 0}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<World> world = test::cel_world(graph, row.geometry);
        EXPECT_EQ(cel_at_point(graph, row.p, world.get()), row.cel);
        EXPECT_EQ(cel_at_point(graph, room_cel_bins(graph), row.p, world.get()), row.cel);
    }
    // A world without geometry scores nothing: the first candidate; outside
    // every box, nothing.
    const std::unique_ptr<World> bare = test::cel_world(graph, {});
    EXPECT_EQ(cel_at_point(graph, {0, 3, 0}, bare.get()), 0u);
    EXPECT_EQ(cel_at_point(graph, {0, 30, 0}, bare.get()), std::nullopt);
}

// Cels 0 .. count - 1 joined in the order of `links`, every portal the same
// small square around the origin, so a sphere there passes every one.
CelGraph joined_at_origin(std::uint64_t count, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& links) {
    CelGraph graph;
    for (std::uint64_t i = 0; i < count; ++i) graph.cells.push_back(room({-1, -1, -1}, {1, 1, 1}));
    for (const auto& [a, b] : links)
        graph.portals.push_back(test::facing_portal({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5f, 0.5f, a, b));
    return graph;
}

TEST(CelsTouchingSphere, WalksBreadthFirstThroughPortalsTheSphereComesStrictlyCloserThanItsRadiusTo) {
    // Cells along +x, 10 long; portals at x = 10, 20, 30 with openings |y|, |z| <= 2.
    const CelGraph chain = test::cell_chain(4);
    struct Row {
        const char* name;
        Vec3 centre;
        float radius;
        Cels cels;
    };
    const Row rows[] = {
        {"exactly the radius away: not through", {5, 0, 0}, 5.0f, {0}},
        {"just closer: through the first portal", {5, 0, 0}, 5.0001f, {0, 1}},
        {"through two portals", {5, 0, 0}, 15.5f, {0, 1, 2}},
        {"beside the opening, nearer its edge than the radius", {9, 2.5f, 0}, 1.2f, {0, 1}},
        {"beside the opening, farther than the radius", {9, 3.5f, 0}, 1.2f, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(cels_touching_sphere(chain, 0, row.centre, row.radius), row.cels);
    }

    // Found order: both neighbours of the start before the neighbour's
    // neighbour, though its portal comes first in the list.
    EXPECT_EQ(cels_touching_sphere(joined_at_origin(4, {{1, 3}, {0, 1}, {2, 0}}), 0, {0, 0, 0}, 1), (Cels{0, 1, 2, 3}));

    // Only the quad's second triangle (corners 0, 2, 3) is near the centre.
    CelGraph quad;
    quad.cells = {room({0, -4, -4}, {10, 4, 4}), room({10, -4, -4}, {20, 4, 4})};
    CelGraphPortal p;
    p.corners = {Vec3{10, -2, -2}, Vec3{10, 2, -2}, Vec3{10, 2, 2}, Vec3{10, -2, 2}};
    p.cell_a = 0;
    p.cell_b = 1;
    quad.portals = {p};
    EXPECT_EQ(cels_touching_sphere(quad, 0, {9, -1.5f, 1.5f}, 1.5f), (Cels{0, 1}));
    // A portal into a cel the graph lacks is never followed, but a start the
    // graph lacks still goes through the portals that name it.
    quad.portals[0].cell_b = 7;
    EXPECT_EQ(cels_touching_sphere(quad, 0, {9, -1.5f, 1.5f}, 1.5f), (Cels{0}));
    EXPECT_EQ(cels_touching_sphere(quad, 7, {9, -1.5f, 1.5f}, 1.5f), (Cels{7, 0}));
}

TEST(CelsTouchingSphere, StopsExpandingOnceMoreThan125CelsAreFound) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> line, star;
    for (std::uint64_t i = 0; i + 1 < 200; ++i) line.emplace_back(i, i + 1);
    for (std::uint64_t i = 1; i < 200; ++i) star.emplace_back(0, i);
    // A line of cels: each cel taken adds one, and the walk stops at 126.
    const Cels along = cels_touching_sphere(joined_at_origin(200, line), 0, {0, 0, 0}, 1);
    ASSERT_EQ(along.size(), 126u);
    EXPECT_EQ(along.back(), 125u);
    // A star: the start cel alone finds all 199 before the limit is looked at again.
    EXPECT_EQ(cels_touching_sphere(joined_at_origin(200, star), 0, {0, 0, 0}, 1).size(), 200u);
}

}  // namespace
}  // namespace gw::world
