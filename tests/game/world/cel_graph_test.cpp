/*
 * Checks the visibility walk over a graph of cells joined by portals, together with the depth
 * sort, polygon clip and frustum planes tested beside it. Most tests build a small graph with the
 * kit, place an eye and five camera planes, and compare the returned cell list exactly, so the
 * order of cells counts as well as their presence. Where the list cannot show why a portal was
 * refused, the tests read the walk's debug lines from stderr instead. Two tests use an independent
 * calculation as reference: a double precision clip and straight rays through the openings. The
 * last one freezes a hash over a hundred seeded walks, which makes the order of random draws part
 * of its contract.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/cel_graph.hpp"
#include "support/game/state_hasher.hpp"
#include "support/game/world/cel_graph_kit.hpp"

namespace gw::world {
namespace {

using Cells = std::vector<std::uint64_t>;
// Used as a yaw, it turns the camera right round to look along -x.
constexpr double PI = 3.14159265358979323846;

// A wide camera at `eye` looking along +x (or, with `yaw`, elsewhere).
std::array<Plane, 5> ahead(Vec3 eye, double yaw = 0) { return test::camera_planes(eye, yaw, 0, 0.8, 0.8); }

// The walk's debug lines for one walk.
std::string walk_log(const CelGraph& graph, std::uint64_t start, Vec3 eye, double yaw,
                     std::optional<std::span<const std::uint8_t>> doors = std::nullopt) {
    // Capture has to start before the walk, and fetching the text also ends it. The walk's cell
    // list is dropped here, as only the lines written under the final `true` argument matter.
    testing::internal::CaptureStderr();
    graph.walk(start, eye, ahead(eye, yaw), doors, true);
    return testing::internal::GetCapturedStderr();
}

// Entries of equal depth may change places, and the walk tests below expect the resulting order.
// Here cells 2, 3 and 5 share depth 1: a stable sort keeps 2, 3, 5, while this one gives 3, 2, 5.
// Replacing the sort with another correct one would therefore still break callers that compare
// whole lists.
TEST(SortByDepth, IsTheWalksQuicksortNotAStableSort) {
    // Depths 0, 2, 1, 1, 2, 1 in cells 0 .. 5.
    std::vector<VisibleCell> v = {{0, 0}, {1, 2}, {2, 1}, {3, 1}, {4, 2}, {5, 1}};
    std::vector<VisibleCell> stable = v;
    std::stable_sort(stable.begin(), stable.end(), [](auto& a, auto& b) { return a.depth < b.depth; });
    sort_by_depth(v);
    Cells got, stable_cells;
    for (const VisibleCell& c : v) got.push_back(c.cell);
    for (const VisibleCell& c : stable) stable_cells.push_back(c.cell);
    EXPECT_EQ(got, (Cells{0, 3, 2, 5, 1, 4}));
    EXPECT_EQ(stable_cells, (Cells{0, 2, 3, 5, 1, 4}));

    // Any input comes out ordered by depth and holding the same entries.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 0 to 69, so empty and single-entry lists are covered too.
        std::vector<VisibleCell> w(static_cast<std::size_t>(rng() % 70));
        // The depth range cycles with the round: round 0 gives every entry depth 0, round 8 draws
        // from 0 to 8. Small ranges force many ties.
        for (std::size_t i = 0; i < w.size(); ++i) w[i] = {i, static_cast<std::uint16_t>(rng() % (1 + round % 9))};
        std::vector<VisibleCell> sorted = w;
        sort_by_depth(sorted);
        ASSERT_TRUE(std::is_sorted(sorted.begin(), sorted.end(), [](auto& a, auto& b) { return a.depth < b.depth; }));
        Cells before, after;
        for (const VisibleCell& c : w) before.push_back(c.cell);
        for (const VisibleCell& c : sorted) after.push_back(c.cell);
        // Only `after` needs sorting, because `w` was filled with cells 0, 1, 2 and so on.
        // Equality then shows that no cell was lost or doubled.
        std::sort(after.begin(), after.end());
        ASSERT_EQ(before, after);
    }
}

TEST(CelGraphWalk, FollowsOpenPortalsThatFaceTheEye) {
    CelGraph closed_ab = test::cell_chain(3);
    // Bit 1 shuts the portal from its first cell to its second, and bit 2 below shuts the opposite
    // way. Each leaves the other direction usable.
    closed_ab.portals[0].flags = 1;
    CelGraph closed_ba = test::cell_chain(3);
    closed_ba.portals[0].flags = 2;
    CelGraph lone;
    lone.cells.push_back(test::box_cell({0, 0, 0}, {1, 1, 1}));
    const CelGraph chain = test::cell_chain(60);
    Cells first_47;
    // In a chain the depth of a cell equals its number, so a depth limit of 46 lists 47 cells,
    // counting the start.
    for (std::uint64_t c = 0; c <= 46; ++c) first_47.push_back(c);
    struct Row {
        const char* name;
        const CelGraph* graph;
        std::uint64_t start;
        Vec3 eye;
        double yaw;
        Cells cells;
    };
    // The portal between cells 0 and 1 lies at x = 10, so an eye at x = 5 stands in cell 0 and one
    // at x = 15 in cell 1. The last row starts at 60 in a graph numbered 0 to 59, and its result
    // is empty: not even the start is listed.
    const Row rows[] = {
        {"a cell without portals", &lone, 0, {0.5f, 0.5f, 0.5f}, 0, {0}},
        {"down a chain of 60: cells up to depth 46", &chain, 0, {5, 0, 0}, 0, first_47},
        {"looking away", &chain, 0, {5, 0, 0}, PI, {0}},
        {"eye in the portal plane (edge-on)", &chain, 0, {10, 0, 0}, 0, {0}},
        {"side 1 closes a to b", &closed_ab, 0, {5, 0, 0}, 0, {0}},
        {"side 1 leaves b to a open", &closed_ab, 1, {15, 0, 0}, PI, {1, 0}},
        {"side 2 closes b to a", &closed_ba, 1, {15, 0, 0}, PI, {1}},
        {"side 2 leaves a to b open", &closed_ba, 0, {5, 0, 0}, 0, {0, 1, 2}},
        {"a start outside the graph", &chain, 60, {5, 0, 0}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.graph->walk_open(row.start, row.eye, ahead(row.eye, row.yaw)), row.cells);
    }
}

TEST(CelGraphWalk, ShutDoorsCloseTheirPortals) {
    const CelGraph rooms = test::rooms_with_doors();
    const Vec3 eye{5, 0, 0};
    struct Row {
        const char* name;
        // An absent list and a list of zeros are different inputs, though both leave all the doors
        // open.
        std::optional<std::vector<std::uint8_t>> shut;
        Cells cells;
    };
    // The states are indexed by door, and any nonzero value means shut, as the 7 shows. Door 0
    // guards the way from cell 0 to 1 and door 1 the way from 1 to 2, so shutting door 1 also
    // hides cell 3 behind it. A door with no state counts as open.
    const Row rows[] = {
        {"no door states", std::nullopt, {0, 1, 2, 3}},
        {"all open", std::vector<std::uint8_t>{0, 0}, {0, 1, 2, 3}},
        {"first shut", std::vector<std::uint8_t>{1, 0}, {0}},
        {"second shut", std::vector<std::uint8_t>{0, 7}, {0, 1}},
        {"a door index beyond the states", std::vector<std::uint8_t>{0}, {0, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<std::span<const std::uint8_t>> shut;
        // The span only views the row's vector, which outlives the call.
        if (row.shut) shut = std::span<const std::uint8_t>(*row.shut);
        EXPECT_EQ(rooms.walk(0, eye, ahead(eye), shut), row.cells);
    }
    // An entry that is not marked present links no door.
    CelGraph unlinked = rooms;
    // A nonzero value is not enough to make a link: with 2 here, portal 0 ignores its shut door.
    // Portal 1 keeps its link, so the walk still stops at cell 1.
    unlinked.portal_doors[0].present = 2;
    const std::vector<std::uint8_t> all_shut{1, 1};
    EXPECT_EQ(unlinked.walk(0, eye, ahead(eye), all_shut), (Cells{0, 1}));
}

TEST(CelGraphWalk, ListsACellOnceButWalksItAgainOnEveryPath) {
    // Cell 0 sees cells 1 (z > 0) and 2 (z < 0) through two openings; both
    // open into cell 3, which opens into cell 4.
    CelGraph g;
    g.cells = {test::box_cell({0, -5, -5}, {10, 5, 5}), test::box_cell({10, -5, 0}, {20, 5, 5}),
               test::box_cell({10, -5, -5}, {20, 5, 0}), test::box_cell({20, -5, -5}, {30, 5, 5}),
               test::box_cell({30, -5, -5}, {40, 5, 5})};
    const Vec3 x{-1, 0, 0}, up{0, 1, 0};
    g.portals = {
        test::facing_portal({10, 0, 2.5f}, x, up, 2, 2, 0, 1), test::facing_portal({10, 0, -2.5f}, x, up, 2, 2, 0, 2),
        test::facing_portal({20, 0, 2.5f}, x, up, 2, 2, 1, 3), test::facing_portal({20, 0, -2.5f}, x, up, 2, 2, 2, 3),
        test::facing_portal({30, 0, 0}, x, up, 4, 4, 3, 4)};
    const Vec3 eye{1, 0, 0};
    // Appended 1, 3, 4, then 2: the quicksort puts 2 before 1.
    EXPECT_EQ(g.walk_open(0, eye, ahead(eye)), (Cells{0, 2, 1, 3, 4}));
    const std::string log = walk_log(g, 0, eye, 0);
    std::size_t from_3 = 0;
    // Each search resumes one character after the last hit, so every line for this portal is
    // counted once.
    for (std::size_t at = log.find("cell 3 -> 4: poly"); at != std::string::npos;
         at = log.find("cell 3 -> 4: poly", at + 1))
        ++from_3;
    // Cell 3 is entered by way of cell 1 and again by way of cell 2, and its portal to cell 4 is
    // examined both times. Skipping cells already listed would lose what only the second opening
    // shows.
    EXPECT_EQ(from_3, 2u) << log;
    // The budget counts portals passed so far: 0 to 1, 1 to 3, 3 to 4, 0 to 2, and this is the
    // fifth. "false new" says that cell 3 was already in the list.
    EXPECT_NE(log.find("\t[pwalk] d1 cell 2 -> 3: poly 4 (n0 5, budget 5, false new)\n"), std::string::npos) << log;
}

TEST(CelGraphWalk, BudgetAndResultLimitsHoldOnBigFansAndRings) {
    // 80 openings, each with a deeper cell behind it: the walk goes leaf,
    // deeper, leaf, ... and its 101st step ends it; the result stops at 64.
    const CelGraph fan = test::cell_fan(80);
    const Vec3 eye{0.01f, 0, 0};
    // This camera is wider than the one `ahead` builds, with 1.2 in place of 0.8.
    const Cells seen = fan.walk_open(0, eye, test::camera_planes(eye, 0, 0, 1.2, 1.2));
    ASSERT_EQ(seen.size(), 64u);
    EXPECT_EQ(seen.front(), 0u);
    // Cells are appended as 0, 1, 81, 2, 82 and so on. The 64th entry is cell 32, which leaves 32
    // leaves at depth 1 and 31 deeper cells at depth 2, numbered 81 to 111. Each group is sorted
    // before the check because the depth sort may shuffle equal depths.
    Cells leaves(seen.begin() + 1, seen.begin() + 33), deeper(seen.begin() + 33, seen.end());
    std::sort(leaves.begin(), leaves.end());
    std::sort(deeper.begin(), deeper.end());
    for (std::uint64_t i = 0; i < 32; ++i) EXPECT_EQ(leaves[i], 1 + i);
    for (std::uint64_t i = 0; i < 31; ++i) EXPECT_EQ(deeper[i], 81 + i);
    // A ring is walked round and round, each cell listed once.
    const CelGraph ring = test::cell_ring(5);
    const Vec3 ring_eye{1, 0, 0};
    EXPECT_EQ(ring.walk_open(0, ring_eye, ahead(ring_eye)), (Cells{0, 1, 2, 3, 4}));
}

TEST(CelGraphWalk, PassesOverPortalsIntoCellsTheGraphLacks) {
    // Graph faults count as no way through: a start outside the graph sees
    // nothing (above), a portal into a missing cell is passed over without a
    // line, and missing door links count as absent.
    CelGraph g = test::cell_chain(2);
    // This portal is a copy of the chain's opening in place but leads to cell 99, while the graph
    // has only cells 0 and 1.
    g.portals.push_back(test::facing_portal({10, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 2, 2, 0, 99));
    // One link entry for two portals leaves the added portal without any. Passing door states
    // below makes the links matter.
    g.portal_doors.resize(1);
    const std::vector<std::uint8_t> shut{0};
    const Vec3 eye{5, 0, 0};
    EXPECT_EQ(g.walk(0, eye, ahead(eye), shut), (Cells{0, 1}));
    // The comparison covers the entire text, so a line about cell 99 would fail it. The second
    // line shows how the walk avoids turning back: from cell 1 the same portal is seen from its
    // far side.
    EXPECT_EQ(walk_log(g, 0, eye, 0, shut),
              "\t[pwalk] d0 cell 0 -> 1: poly 4 (n0 5, budget 1, true new)\n"
              "\t[pwalk] d1 cell 1 -> 0: eye on the wrong side of the portal plane\n");
}

TEST(CelGraphWalk, WritesOneDebugLinePerExaminedPortal) {
    CelGraph closed = test::cell_chain(2);
    // Both direction bits are set. The side check comes before the clip, so the line gives the
    // flags and no polygon count.
    closed.portals[0].flags = 3;
    const std::vector<std::uint8_t> shut{0, 1};
    EXPECT_EQ(walk_log(closed, 0, {5, 0, 0}, 0), "\t[pwalk] d0 cell 0 -> 1: side closed (flags 3)\n");
    // With the camera turned round, the eye is still on the proper side of the portal, so the
    // refusal comes from the clip against the view.
    EXPECT_EQ(walk_log(test::cell_chain(2), 0, {5, 0, 0}, PI),
              "\t[pwalk] d0 cell 0 -> 1: poly empty after clip (n0 5)\n");
    EXPECT_EQ(walk_log(test::rooms_with_doors(), 0, {5, 0, 0}, 0, shut),
              "\t[pwalk] d0 cell 0 -> 1: poly 4 (n0 5, budget 1, true new)\n"
              "\t[pwalk] d1 cell 1 -> 0: eye on the wrong side of the portal plane\n"
              "\t[pwalk] d1 cell 1 -> 2: linked door 1 is shut\n");
    // Without the switch nothing is written.
    testing::internal::CaptureStderr();
    test::cell_chain(3).walk_open(0, {5, 0, 0}, ahead({5, 0, 0}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(CelGraphFlags, MarkWalkedCellsAndAttachedCellsInView) {
    CelGraph g = test::cell_chain(3);
    g.cells.push_back(test::box_cell({12, -1, -1}, {14, 1, 1}, CELL_KIND_8018));  // 3: ahead
    g.cells.push_back(test::box_cell({15, -1, -1}, {17, 1, 1}));                  // 4: ahead
    g.cells.push_back(test::box_cell({-30, -1, -1}, {-28, 1, 1}));                // 5: behind the eye
    g.cells.push_back(test::box_cell({12, -1, -1}, {14, 1, 1}));                  // 6: attached to no walked cell
    g.attached_cells.resize(g.cells.size());
    // The list of cell 1 mixes the cases: 3 and 4 are ahead, 5 is behind the eye, 2 is already
    // walked, and 77 is not in the graph.
    g.attached_cells[1] = {3, 4, 5, 2, 77};
    g.attached_cells[6] = {4};
    const Vec3 eye{5, 0, 0};
    const std::array<Plane, 5> view = ahead(eye);
    // The cull takes the first four of the five view planes.
    const std::array<Plane, 4> cull{view[0], view[1], view[2], view[3]};
    // Without cull planes only the walked cells are marked, and attached cells stay 0.
    EXPECT_EQ(g.visible_flags(0, eye, view, std::nullopt), (std::vector<std::uint8_t>{1, 1, 1, 0, 0, 0, 0}));
    // Cell 6 fills the same box as cell 3 yet stays 0, because being in view is not enough: a
    // walked cell must list it. Its own list has no effect either, since cell 6 is not walked.
    EXPECT_EQ(g.visible_flags_culled(0, eye, view, std::nullopt, cull),
              (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0, 0}));
    // With these flags on cell 0, the attached cell 3 of kind 8018 is left out although it is
    // still in view. Cell 4, made without that kind, stays marked.
    g.cells[0].flags = CELL_KIND_C023 | (1u << 18);
    EXPECT_EQ(g.visible_flags_culled(0, eye, view, std::nullopt, cull),
              (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 0, 0}));
    // A start outside the graph still gives one flag per cell, all zero, so callers can index the
    // result by cell.
    EXPECT_EQ(g.visible_flags_culled(9, eye, view, std::nullopt, cull), std::vector<std::uint8_t>(7, 0));
}

TEST(FrustumPlanes, FaceInwardForAClockwisePolygonAndVanishForDegenerateEdges) {
    const Vec3 eye{0, 0, 0};
    // Clockwise as seen from the eye looking along +x (+z to the right).
    const std::vector<Vec3> square = {{10, -1, 1}, {10, -1, -1}, {10, 1, -1}, {10, 1, 1}, {10, 1, 1}};
    const std::vector<Plane> planes = frustum_planes_from_polygon(eye, square);
    // There is one plane per edge, including the closing edge from the last corner to the first.
    // Degenerate edges keep their slot, so plane i still belongs to edge i.
    ASSERT_EQ(planes.size(), 5u);
    for (const std::size_t i : {0u, 1u, 2u, 4u}) {
        const Plane& p = planes[i];
        EXPECT_GT(p[0] * 10, 0.0f);  // the axis ahead is inside
        EXPECT_NEAR(p[0] * p[0] + p[1] * p[1] + p[2] * p[2], 1.0f, 1e-6f);
        // Every plane passes through the eye, here the origin, so its offset is zero. The sign
        // does not matter, since -0 and 0 compare equal.
        EXPECT_EQ(p[3], -0.0f);
    }
    EXPECT_EQ(planes[3], (Plane{0, 0, 0, 0}));               // from the repeated corner
    // The bottom edge's plane has a normal along (1, 10, 0). The point (10, -3, 0) gives 10 - 30 =
    // -20 before scaling, which is outside, while (10, -1, 0) gives 0, right on the edge.
    EXPECT_LT(planes[0][0] * 10 + planes[0][1] * -3, 0.0f);  // below the square is outside its bottom edge
}

// The clip in double precision, without the repeat removal.
std::vector<std::array<double, 3>> clip_double(const std::vector<Vec3>& polygon, const Plane& plane) {
    auto value = [&](const Vec3& p) {
        return double(plane[0]) * p.x + double(plane[1]) * p.y + double(plane[2]) * p.z + double(plane[3]);
    };
    std::vector<std::array<double, 3>> out;
    // Each step looks at the edge from `c` to `n` and emits its end, not its start, so an uncut
    // polygon comes out beginning with its second corner. The test compares point by point, so
    // this order has to match that of clip_polygon.
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const Vec3& c = polygon[k];
        const Vec3& n = polygon[(k + 1) % polygon.size()];
        const double dc = value(c), dn = value(n);
        const std::array<double, 3> nd{n.x, n.y, n.z};
        auto cut = [&] {
            // The fraction runs from `n` back towards `c`. With dc = 3 and dn = -1 it is -1 / -4 =
            // 0.25, and the value there is -1 + 4 * 0.25 = 0. The divisor cannot be zero, because
            // a cut is made only when one end is negative and the other is not.
            const double x = dn / (dn - dc);
            out.push_back(
                {n.x + (double(c.x) - n.x) * x, n.y + (double(c.y) - n.y) * x, n.z + (double(c.z) - n.z) * x});
        };
        // A value of exactly 0 counts as inside. An edge with both ends outside adds nothing.
        if (dc >= 0 && dn >= 0)
            out.push_back(nd);
        else if (dc >= 0)
            cut();
        else if (dn >= 0) {
            cut();
            out.push_back(nd);
        }
    }
    return out;
}

TEST(ClipPolygon, AgreesWithADoublePrecisionClip) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<float> coord(-10, 10), unit(-1, 1);
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<Vec3> polygon;
        // Polygons have 3 to 7 corners and need not be flat, as the clip treats each edge by
        // itself.
        const std::size_t n = 3 + rng() % 5;
        for (std::size_t k = 0; k < n; ++k) polygon.push_back({coord(rng), coord(rng), coord(rng)});
        Vec3 normal{unit(rng), unit(rng), unit(rng)};
        const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        // Very short vectors are dropped before the division by their length.
        if (length < 0.1f) continue;
        const Plane plane{normal.x / length, normal.y / length, normal.z / length, coord(rng) * 0.5f};
        // Points near the plane, or cut points near one another, may go either way.
        bool near = false;
        for (const Vec3& p : polygon) {
            const double v = double(plane[0]) * p.x + double(plane[1]) * p.y + double(plane[2]) * p.z + plane[3];
            near = near || std::fabs(v) < 1e-2;
        }
        const std::vector<std::array<double, 3>> want = clip_double(polygon, plane);
        // The pairs wrap round, so the last and first points are compared too. Squared distance
        // below 1e-4 means closer than 0.01, where removing repeats could make the two counts
        // differ.
        for (std::size_t k = 0; k < want.size() && !near; ++k) {
            const auto& a = want[k];
            const auto& b = want[(k + 1) % want.size()];
            near = (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]) < 1e-4;
        }
        if (near) continue;
        const std::vector<Vec3> got = clip_polygon(polygon, plane);
        // This must stop the test on a mismatch, since the loop below indexes `want` by the
        // positions of `got`.
        ASSERT_EQ(got.size(), want.size()) << "round " << round;
        for (std::size_t k = 0; k < got.size(); ++k) {
            EXPECT_NEAR(got[k].x, want[k][0], 1e-4);
            EXPECT_NEAR(got[k].y, want[k][1], 1e-4);
            EXPECT_NEAR(got[k].z, want[k][2], 1e-4);
        }
        ++compared;
    }
    // Guards against the skips above leaving too few rounds to prove anything.
    EXPECT_GT(compared, 2000);
    // Repeated points go; a polygon squeezed to one point vanishes.
    const std::vector<Vec3> repeated = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With z = 0 the plane value is 1 for every corner, so nothing is cut and the drop from 4 to 3
    // comes from the repeat alone.
    EXPECT_EQ(clip_polygon(repeated, Plane{0, 0, 1, 1}).size(), 3u);
    const std::vector<Vec3> dot = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    EXPECT_TRUE(clip_polygon(dot, Plane{0, 0, 1, 0}).empty());
}

TEST(CelGraphWalk, SeesEveryCellThatAClearRayReaches) {
    // Rays from the eye through a point of opening k that pass every opening
    // before it and every view plane with room to spare end in cell k + 1,
    // which the walk must list.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> in_cell(-4, 4), unit(0, 1);
    int checked = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        const CelGraph chain = test::cell_chain(50, seed);
        const Vec3 eye{1 + unit(rng) * 8, in_cell(rng), in_cell(rng)};
        // One draw per statement: the order in which a call's arguments are
        // evaluated is unspecified, and g++ and clang pick opposite ones.
        const float half_height = unit(rng), half_width = unit(rng), pitch = unit(rng), yaw = unit(rng);
        const std::array<Plane, 5> view = test::camera_planes(eye, (yaw - 0.5) * 0.6, (pitch - 0.5) * 0.4,
                                                              0.4 + half_width * 0.5, 0.4 + half_height * 0.5);
        const Cells seen = chain.walk_open(0, eye, view);
        // The chain has cells up to 49, but the walk lists none deeper than 46, so rays to later
        // cells would prove nothing.
        for (std::size_t k = 0; k + 1 < chain.cells.size() && k + 1 <= 46; ++k) {
            const CelGraphPortal& p = chain.portals[k];
            for (int ray = 0; ray < 20; ++ray) {
                const float s = unit(rng), t = unit(rng);
                // Corners 0 and 2 are opposite: the opening spans their box.
                const double ty = p.corners[2].y + (p.corners[0].y - p.corners[2].y) * double(s);
                const double tz = p.corners[0].z + (p.corners[2].z - p.corners[0].z) * double(t);
                // One x serves for the whole opening, as the chain's openings stand across the x
                // axis.
                const double tx = p.corners[0].x;
                bool clear = true;
                for (const Plane& v : view)
                    clear = clear && double(v[0]) * tx + double(v[1]) * ty + double(v[2]) * tz + v[3] > 1e-3;
                // Opening k itself is included. There the fraction is 1, which checks that the
                // target point keeps clear of its own rim.
                for (std::size_t j = 0; j <= k && clear; ++j) {
                    const CelGraphPortal& q = chain.portals[j];
                    // The fraction of the ray at which it crosses opening j. From an eye at x = 5
                    // to a target at x = 30, an opening at x = 10 is crossed at 5 / 25 = 0.2.
                    const double f = (double(q.corners[0].x) - eye.x) / (tx - eye.x);
                    const double y = eye.y + (ty - eye.y) * f, z = eye.z + (tz - eye.z) * f;
                    const double y0 = std::min(q.corners[0].y, q.corners[2].y),
                                 y1 = std::max(q.corners[0].y, q.corners[2].y);
                    const double z0 = std::min(q.corners[0].z, q.corners[2].z),
                                 z1 = std::max(q.corners[0].z, q.corners[2].z);
                    clear = y > y0 + 1e-3 && y < y1 - 1e-3 && z > z0 + 1e-3 && z < z1 - 1e-3;
                }
                if (!clear) continue;
                ++checked;
                // The check runs one way only: a clear ray requires the cell, but a listed cell
                // without a clear ray is no failure.
                EXPECT_NE(std::find(seen.begin(), seen.end(), k + 1), seen.end())
                    << "seed " << seed << " cell " << k + 1;
            }
        }
    }
    // Without this floor, the test would pass even if no ray ever came through clear.
    EXPECT_GT(checked, 200);
}

TEST(CelGraphGolden, SeededWalksHashAsFrozen) {
    std::mt19937 rng(2026);
    std::uniform_real_distribution<float> unit(0, 1);
    test::StateHasher h;
    const CelGraph fan = test::cell_fan(80);
    const CelGraph rooms = test::rooms_with_doors();
    for (std::uint64_t walk = 0; walk < 100; ++walk) {
        // Braces evaluate their entries from left to right, so these three draws have a fixed
        // order within one statement.
        const Vec3 eye{0.5f + unit(rng) * 9, (unit(rng) - 0.5f) * 8, (unit(rng) - 0.5f) * 8};
        // One draw per statement, last argument first: the order the frozen hash was drawn in.
        const float half_height = unit(rng), half_width = unit(rng), pitch = unit(rng), yaw = unit(rng);
        const std::array<Plane, 5> view =
            test::camera_planes(eye, (yaw - 0.5) * 1.2, (pitch - 0.5) * 0.8, 0.3 + half_width, 0.3 + half_height);
        Cells seen;
        // The graph is chosen by the walk number and not by a draw, so each walk takes seven draws
        // whatever the graph. Ten walks use the fan, ten the rooms with doors, and the other
        // eighty a chain seeded by the walk number.
        if (walk % 10 == 3) {
            seen = fan.walk_open(0, eye, view);
        } else if (walk % 10 == 7) {
            const std::vector<std::uint8_t> shut{static_cast<std::uint8_t>(walk % 2), 0};
            seen = rooms.walk(0, eye, view, shut);
        } else {
            seen = test::cell_chain(60, walk + 1).walk_open(0, eye, view);
        }
        h.add(seen);
    }
    // One value stands for all hundred walks, so a mismatch does not tell which walk changed.
    // Adding, removing or reordering draws above shifts every later camera and calls for a new
    // value.
    EXPECT_EQ(h.value(), 0x6471E82A30C063C2u);
}

}  // namespace
}  // namespace gw::world
