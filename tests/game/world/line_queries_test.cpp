/*
 * Checks how a world answers point location and line queries, comparing them with tables of
 * expected answers and with a brute-force scan. Small hand-built worlds cover which cell holds a
 * point, how a moving point changes cell through portals, and which cells a segment reaches. A
 * firing range with one wall per lane pins down which walls stop each query. The last test sends
 * random segments through a larger scene and demands the same hit, bit for bit, as a scan over the
 * triangles. That scan rebuilds the filters and the tie order by hand, so a change to either in
 * the queries has to be made here too.
 */
#include <bit>
#include <cstdint>
#include <memory>
#include <random>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "game/world/segment_range.hpp"
#include "game/world/world.hpp"
#include "game/world/world_inputs.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::world {
namespace {

using test::Facing;
using test::LooseObject;
using test::Triangles;

// Two cells stacked on a shared face at y = 4: the lower room has its floor
// at 0 and its ceiling at 4, the upper one its floor at 4 and its ceiling at
// 8. The boxes overlap between y = 3 and y = 5.
std::unique_ptr<World> stacked_cells() {
    test::CellInput cells;
    // Each box reaches one metre past its room's floor and ceiling, which is what makes the two
    // share the band from y = 3 to y = 5.
    cells.cell_boxes = {{{-4, -1, -4}, {4, 5, 4}}, {{-4, 3, -4}, {4, 9, 4}}};
    // One entry per cell, in the order of the boxes; a 1 lets the cell take part in point
    // location.
    cells.cell_locate = {1, 1};
    const std::vector<LooseObject> objects = {
        {{"low", 1, 0, test::box({-4, 0, -4}, {4, 4, 4}, Facing::Inside)}, 0},
        {{"high", 2, 0, test::box({-4, 4, -4}, {4, 8, 4}, Facing::Inside)}, 1},
    };
    // The number after each object is the index of the cell it is listed in, so it must match the
    // order of the boxes.
    return test::loose_world(objects, cells);
}

// Box tests alone settle points held by one cell. In the overlap the surfaces listed in each
// candidate cell are compared, and the cell with the nearest one wins.
TEST(CellAt, NearestFloorOrCeilingDecidesWhereBoxesOverlap) {
    const std::unique_ptr<World> world = stacked_cells();
    struct Row {
        const char* name;
        Vec3 p;
        std::optional<std::uint64_t> cell;
        // The cells whose boxes hold the point, in ascending order; more than one entry means
        // surface distances had to decide.
        std::vector<std::uint64_t> candidates;
    };
    // At y = 4.5 the low ceiling and the high floor are both 0.5 away. A tie would keep cell 0, so
    // the answer 1 depends on the low ceiling, which faces down, not counting for a point above
    // it.
    const Row rows[] = {
        {"below the overlap", {0, 1, 0}, 0, {0}},
        {"above the overlap", {0, 7, 0}, 1, {1}},
        {"just under the shared face: the low ceiling is nearer", {0, 3.5f, 0}, 0, {0, 1}},
        {"just over it: the high floor is nearer", {0, 4.5f, 0}, 1, {0, 1}},
        {"on the face itself: distance 0 in the first cell", {0, 4, 0}, 0, {0, 1}},
        {"on a box face, inclusive", {4, 9, -4}, 1, {1}},
        {"outside every box", {0, 10, 0}, std::nullopt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CellLookup found = world->cell_at(row.p);
        EXPECT_EQ(found.cell, row.cell);
        EXPECT_EQ(found.candidates, row.candidates);
        // The short form must give the same cell as the full lookup, including no cell at all for
        // a point outside the boxes.
        EXPECT_EQ(world->cell_of_point(row.p), row.cell);
    }
}

TEST(CellAt, EqualDistancesKeepTheFirstAndNoSurfaceGivesTheFirstCandidate) {
    // Three overlapping cells; cell 0 does not take part in point location.
    test::CellInput cells;
    // Identical boxes make the box test useless for choosing, so the floors and the candidate
    // order alone decide below.
    for (int k = 0; k < 3; ++k) cells.cell_boxes.push_back({{-4, -1, -4}, {4, 4, 4}});
    // Cell 0 holds the point as well, yet must never appear as a candidate; that is why the first
    // candidate below is cell 1.
    cells.cell_locate = {0, 1, 1};
    const Triangles floor = test::floor_grid({-4, 0, -4}, 1, 1, 8);
    {
        // The same floor listed in cells 1 and 2: equal distances, cell 1 stays.
        const std::vector<LooseObject> objects = {{{"a", 1, 0, floor}, 1}, {{"b", 2, 0, floor}, 2}};
        // Both floors are 1 m below the point. Replacing the best cell on an equal distance would
        // give 2 here.
        EXPECT_EQ(test::loose_world(objects, cells)->cell_at({0, 1, 0}).cell, 1u);
    }
    {
        // A strictly nearer floor in the later cell wins.
        const std::vector<LooseObject> objects = {{{"a", 1, 0, floor}, 1},
                                                  {{"b", 2, 0, test::floor_grid({-4, 0.5f, -4}, 1, 1, 8)}, 2}};
        // The floor of cell 2 is 0.5 m below the point against 1 m for cell 1, so the first
        // candidate does not win merely by being first.
        EXPECT_EQ(test::loose_world(objects, cells)->cell_at({0, 1, 0}).cell, 2u);
    }
    {
        // Nothing within reach in either cell: the first candidate.
        const std::vector<LooseObject> objects = {{{"far", 1, 0, test::floor_grid({-4, -300, -4}, 1, 1, 8)}, 2}};
        const CellLookup found = test::loose_world(objects, cells)->cell_at({0, 1, 0});
        // The only floor belongs to cell 2 but lies 301 m below the point, too far to count, so
        // the lookup falls back to the first candidate instead of returning nothing.
        EXPECT_EQ(found.cell, 1u);
        EXPECT_EQ(found.candidates, (std::vector<std::uint64_t>{1, 2}));
    }
    // Seventy cells hold the point: only the first 64 are considered.
    test::CellInput many;
    // Six cells more than the lookup considers, all taking part, so the candidates must be cut to
    // cells 0 to 63.
    for (int k = 0; k < 70; ++k) {
        many.cell_boxes.push_back({{-4, -1, -4}, {4, 4, 4}});
        many.cell_locate.push_back(1);
    }
    // The only floor sits in the last cell, beyond the cut. If that cell were considered, its
    // floor 1 m below the point would make the answer 69.
    const std::vector<LooseObject> one = {{{"floor", 1, 0, floor}, 69}};
    const CellLookup found = test::loose_world(one, many)->cell_at({0, 1, 0});
    ASSERT_EQ(found.candidates.size(), 64u);
    EXPECT_EQ(found.candidates.back(), 63u);
    EXPECT_EQ(found.cell, 0u);  // cell 69's floor is never swept
    // No cell graph: nothing found.
    const std::vector<LooseObject> plain = {{{"floor", 1, 0, floor}}};
    EXPECT_EQ(test::loose_world(plain)->cell_at({0, 1, 0}).cell, std::nullopt);
}

// Three steps are tried in order: a portal of the previous cell that the move crosses, then the
// previous cell if its box still holds the end point, then a fresh point location.
TEST(TrackCell, FollowsPortalsThenKeepsTheCellThenLocates) {
    const std::vector<LooseObject> objects = {{{"floor", 1, 0, test::floor_grid({0, 0, -8}, 3, 2, 8)}, 0}};
    const std::unique_ptr<World> world = test::loose_world(objects, test::row_of_cells(3));
    // The point handed over for location lies far from every move in the table. An answer of 2
    // therefore shows that location was used, while 0 or 1 shows that a portal or the previous
    // cell decided.
    const Vec3 in_cell_2{20, 2, 0};
    struct Row {
        const char* name;
        std::optional<std::uint64_t> previous;
        Vec3 from, to;
        std::optional<std::uint64_t> cell;
    };
    // The move ending at x = 8 fixes the order of the first two steps: the box of cell 0 still
    // holds that point, so testing the box before the portal would give 0 instead of 1.
    const Row rows[] = {
        {"through the portal", 0, {7, 2, 0}, {9, 2, 0}, 1},
        {"back through it", 1, {9, 2, 0}, {7, 2, 0}, 0},
        {"onto the portal: the box still holds it, the portal wins", 0, {7, 2, 0}, {8, 2, 0}, 1},
        {"on the portal's edge (u or w 0)", 0, {7, 0, 0}, {9, 0, 0}, 1},
        {"inside the cell", 0, {6, 2, 0}, {7.5f, 2, 0}, 0},
        {"beside the opening: located", 0, {7, 6, 0}, {9, 6, 0}, 2},
        {"no previous cell: located", std::nullopt, {7, 2, 0}, {9, 2, 0}, 2},
        {"a previous cell the graph lacks: located", 7, {7, 2, 0}, {7.5f, 2, 0}, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(world->track_cell(row.previous, row.from, row.to, in_cell_2), row.cell);
    }
    // Without a graph only the location answers, and it finds nothing.
    const std::unique_ptr<World> plain = test::loose_world(objects);
    // A previous cell of 0 means nothing without a graph and must not be handed back as the
    // answer.
    EXPECT_EQ(plain->track_cell(0, {7, 2, 0}, {9, 2, 0}, in_cell_2), std::nullopt);
}

// Per lane of the firing range (in its order), what each query answers.
struct LaneAnswers {
    // Compared with the lane's own name before any query runs, so a lane added or moved on one
    // side alone stops the test instead of checking the wrong wall.
    const char* name;
    // False for classes 13, 14 and 16, for the pass-through bit and for the second mesh; a
    // pass-through mark alone does not let this query by.
    bool solid;           // first_solid_hit stops at the wall
    bool blocked;         // segment_blocked with no option
    // Covers both ways of being pass-through, the bit in the material byte and the separate mark.
    bool blocked_pass;    // ... skipping pass-through triangles
    bool blocked_16;      // ... skipping class 16
    // True for moving objects, but not for the breakable one.
    bool objects;         // objects_clear is false
    std::uint8_t marked;  // nearest_hit's mark
};
// clang-format off
constexpr LaneAnswers LANES[] = {
    {"plain wall",                     true,  true,  true,  true,  false, 0},
    {"class 13",                       false, true,  true,  true,  false, 0},
    {"class 14",                       false, true,  true,  true,  false, 0},
    {"class 16",                       false, true,  true,  false, false, 0},
    {"byte 0x80",                      true,  true,  true,  true,  false, 0},
    {"pass-through bit",               false, true,  false, true,  false, 0},
    {"class 14 with pass-through bit", false, true,  false, true,  false, 0},
    {"pass-through mark",              true,  true,  false, true,  false, 1},
    {"second mesh",                    false, true,  true,  true,  false, 0},
    {"second mesh, marked",            false, true,  false, true,  false, 1},
    {"moving",                         true,  true,  true,  true,  true,  0},
    {"moving twin",                    true,  true,  true,  true,  true,  0},
    {"moving, exclusion 0x10",         true,  true,  true,  true,  true,  0},
    {"moving, key bit 45",             false, true,  true,  true,  true,  0},
    {"moving, exclusion 0x40",         true,  true,  true,  true,  true,  0},
    {"moving, exclusion 0x1000",       true,  true,  true,  true,  true,  0},
    {"moving, exclusion 0x20",         true,  true,  true,  true,  true,  0},
    {"rigid body, every exclusion",    true,  true,  true,  true,  true,  0},
    {"breakable",                      true,  false, false, false, false, 1},
    {"moving byte 0x80",               true,  true,  true,  true,  true,  0},
    {"moving class 14",                false, true,  true,  true,  true,  0},
};
// clang-format on

TEST(LineQueries, EachQueryAppliesItsOwnFilters) {
    const test::SegmentRange range = test::segment_range();
    const World& world = *range.world;
    // Guards the indexing of the table below, which has one row per lane.
    ASSERT_EQ(range.lanes.size(), std::size(LANES));
    for (std::size_t i = 0; i < range.lanes.size(); ++i) {
        const LaneAnswers& want = LANES[i];
        ASSERT_STREQ(range.lanes[i].name, want.name);
        SCOPED_TRACE(want.name);
        const Vec3 from = test::SegmentRange::start(i), to = test::SegmentRange::end(i);
        const std::optional<float> solid = world.first_solid_hit(from, to);
        EXPECT_EQ(solid.has_value(), want.solid);
        if (solid) {
            // Each wall stands halfway along its lane, so the exact fraction 0.5 is expected
            // rather than a near value.
            EXPECT_EQ(*solid, 0.5f);
        }
        // The two flags are, in order, skipping pass-through triangles and skipping class 16.
        EXPECT_EQ(world.segment_blocked(from, to, false, false), want.blocked);
        EXPECT_EQ(world.segment_open(from, to), !want.blocked);
        EXPECT_EQ(world.segment_blocked(from, to, true, false), want.blocked_pass);
        EXPECT_EQ(world.segment_blocked(from, to, false, true), want.blocked_16);
        // With an empty skip list, sight passes through pass-through triangles just as the blocked
        // query does with its first flag set.
        EXPECT_EQ(world.sight_clear(from, to, {}), !want.blocked_pass);
        EXPECT_EQ(world.objects_clear(from, to), !want.objects);
        // One mesh without filters: the static lanes (the first eight) block.
        EXPECT_EQ(CollisionMesh::segment_blocked(world.static_mesh, from, to), i < 8);
        // The nearest hit passes nothing but class 14 when asked.
        const std::optional<NearestHit> hit = world.nearest_hit(from, to, false);
        ASSERT_TRUE(hit.has_value());
        EXPECT_EQ(hit->fraction, 0.5f);
        EXPECT_EQ(hit->normal, (Vec3{0, 0, -1}));
        EXPECT_EQ(hit->marked, want.marked);
        EXPECT_EQ(hit->material, range.lanes[i].material);
        // The tag is 0 for a hit on the level, 1 for a hit on a moving object and 2 for no hit.
        EXPECT_EQ(nearest_hit_tag(hit), range.lanes[i].moving ? 1u : 0u);
        if (range.lanes[i].moving) {
            EXPECT_EQ(hit->owner.record.key, range.lanes[i].key);
        }
        // The class is the low six bits of the material byte, so the flag bits must be masked off
        // first: 0x4E is class 14 with the pass-through bit 0x40, and 0x4E & 0x3F gives 14.
        const bool class_14 = (range.lanes[i].material & 0x3F) == 14;
        EXPECT_EQ(world.nearest_hit(from, to, true).has_value(), !class_14);
        EXPECT_EQ(nearest_hit_tag(world.nearest_hit(from, to, true)), class_14 ? 2u : nearest_hit_tag(hit));
        // Without a cell the whole level is searched, so every lane's wall is found as before.
        EXPECT_EQ(world.nearest_hit_from_cell(std::nullopt, from, to)->fraction, 0.5f);
        // One object: only the lane's own key meets its wall.
        EXPECT_EQ(world.object_hit(range.lanes[i].key, from, to).has_value(), range.lanes[i].moving);
    }
}

TEST(LineQueries, SkipListsAndKeyBitsChangeWhatBlocks) {
    test::SegmentRange range = test::segment_range();
    World& world = *range.world;
    // Positions in the lane table: the plain moving wall and the moving wall whose flag word is
    // 0x10. Reordering the lanes means changing these.
    const std::size_t moving = 10, exclusion_10 = 12;
    const std::uint32_t listed[] = {range.models[moving]};
    const Vec3 from = test::SegmentRange::start(moving), to = test::SegmentRange::end(moving);
    EXPECT_FALSE(world.sight_clear(from, to, {}));
    EXPECT_TRUE(world.sight_clear(from, to, listed));
    // Lanes no listed object touches answer alike with and without a list.
    for (std::size_t i = 0; i < range.lanes.size(); ++i) {
        // The listed lane is the one whose answer changes, as the two checks above show.
        if (i == moving) continue;
        EXPECT_EQ(world.sight_clear(test::SegmentRange::start(i), test::SegmentRange::end(i), listed),
                  world.sight_clear(test::SegmentRange::start(i), test::SegmentRange::end(i), {}))
            << range.lanes[i].name;
    }
    // A bit-42 object stops first_solid_hit unless its flag word has one of
    // 0x1030; with a skip list sight_clear tests bit-42 objects like others.
    std::vector<WorldObject> objects = world.read_dynamic([](const WorldDynamic& d) { return d.objects; });
    // A key with bit 42 set. Together with the flag 0x10 already on that lane it meets the
    // condition for being passed, since 0x10 & 0x1030 is not zero.
    const std::uint64_t broken = test::object_key::breakable(9);
    for (WorldObject& o : objects)
        if (o.model == range.models[exclusion_10]) o.key = broken;
    // The objects were read out as a copy, so the new key takes effect only once the whole list is
    // handed back here.
    world.update_objects(objects);
    const Vec3 a = test::SegmentRange::start(exclusion_10), b = test::SegmentRange::end(exclusion_10);
    // Under its old key this same wall stopped the query, as the lane table expects; the key is
    // all that changed.
    EXPECT_EQ(world.first_solid_hit(a, b), std::nullopt);
    EXPECT_EQ(world.first_solid_hit(from, to), 0.5f);
    EXPECT_TRUE(world.segment_open(a, b));
    // Asking for one object by key ignores the filters that let the other queries pass it, so the
    // wall is still met halfway.
    EXPECT_EQ(world.object_hit(broken, a, b), 0.5f);
    // The key is valid but its wall stands in another lane. This must look the same as the unknown
    // key in the next check: no hit.
    EXPECT_EQ(world.object_hit(broken, from, to), std::nullopt);
    EXPECT_EQ(world.object_hit(0xABCDEFu, a, b), std::nullopt);
    const std::optional<Mat4> placed = world.object_transform(broken);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(*placed, test::identity_transform());
    EXPECT_EQ(world.object_transform(0xABCDEFu), std::nullopt);
}

// Starting from a cell, the query looks at static geometry of the cells the segment reaches
// through portals. A wall that the segment would meet can therefore go unseen when the opening is
// missed.
TEST(LineQueries, CellFormsSeeOnlyTheCellsTheSegmentReaches) {
    // A wall across cell 1 at x = 12 facing the start (cell 0), and a class-14
    // sheet in cell 0 at x = 6.
    const std::vector<LooseObject> objects = {
        {{"wall", 1, 0, test::quad({12, 0, -8}, {12, 0, 8}, {12, 8, 8}, {12, 8, -8})}, 1},
        {{"sheet", 2, 0, test::quad({6, 0, -8}, {6, 0, 8}, {6, 8, 8}, {6, 8, -8}, 0x0E)}, 0},
    };
    const std::unique_ptr<World> world = test::loose_world(objects, test::row_of_cells(3));
    // Shows that the wall faces the start and can be hit, so a missing hit below comes from the
    // cells and not from the wall's facing.
    ASSERT_TRUE(world->nearest_hit({4, 2, 0}, {14, 2, 0}, true).has_value());
    struct Row {
        const char* name;
        Vec3 from, to;
        std::optional<float> first;  // first_hit_from_cell
        std::optional<float> nearest;
        // The cell that owns the nearest surface, which may differ from the cell the query starts
        // in.
        std::optional<std::uint32_t> cell;
    };
    // Each segment is 10 m long along x, so a fraction is the distance to the surface over 10.
    // From x = 4 the sheet at 6 gives 0.2 and the wall at 12 gives 0.8; from x = 7 the wall gives
    // 0.5.
    const Row rows[] = {
        {"through the portal", {4, 2, 0}, {14, 2, 0}, 0.8f, 0.2f, 0},
        {"over the portal: cell 1 unreached", {4, 6, 0}, {14, 6, 0}, std::nullopt, 0.2f, 0},
        {"from beyond the sheet", {7, 2, 0}, {17, 2, 0}, 0.5f, 0.5f, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In the first row this query goes through the class-14 sheet at 0.2 and reports the wall
        // behind it, where the nearest hit below stops at the sheet.
        EXPECT_EQ(world->first_hit_from_cell(0, row.from, row.to), row.first);
        const std::optional<NearestHit> hit = world->nearest_hit_from_cell(0, row.from, row.to);
        ASSERT_EQ(hit.has_value(), row.nearest.has_value());
        if (!hit) continue;
        EXPECT_EQ(hit->fraction, *row.nearest);
        EXPECT_EQ(hit->owner.cell, row.cell);
    }
    // Without a known cell, or from a cell the graph lacks, the whole level answers.
    EXPECT_EQ(world->first_hit_from_cell(std::nullopt, {4, 6, 0}, {14, 6, 0}), 0.2f);
    // The graph has cells 0 to 2, so a start cell of 9 is treated like an unknown one instead of
    // giving no hit.
    EXPECT_EQ(world->nearest_hit_from_cell(9, {4, 6, 0}, {14, 6, 0})->fraction, 0.2f);
}

// Every triangle of the three meshes in the order the queries meet them.
struct Brute {
    std::optional<NearestHit> nearest;
    // Kept apart from the nearest hit because it has its own filters: the nearest surface may be
    // one that the solid query passes.
    std::optional<float> solid;
};
// `static_nodes`: the static-mesh nodes to scan, in order; every node when none.
Brute brute_force(const World& world, const Vec3& from, const Vec3& to, bool skip_class14,
                  const std::optional<std::vector<std::uint32_t>>& static_nodes = std::nullopt) {
    const Vec3 d = sub(to, from);
    Brute out;
    auto consider = [&](const CollisionMesh& mesh, std::uint64_t i, const RayOwner& owner) {
        // Uses the library's own triangle test, so fractions can be compared bit for bit; what
        // this scan checks independently is the choice of triangles, filters and order.
        const std::optional<float> t = triangle_front_hit(from, d, mesh.triangles[i]);
        if (!t) return;
        const std::uint8_t material = mesh.materials[i];
        // The strict comparison keeps the first of several equal hits. The order of the loops
        // below, static mesh, second mesh, then moving objects, therefore decides which owner and
        // material a tie reports.
        if (!(skip_class14 && (material & 0x3F) == 14) && (!out.nearest || *t < out.nearest->fraction))
            out.nearest = NearestHit{*t, triangle_normal(mesh.triangles[i]), mesh.pass_marks[i], material, owner};
    };
    auto solid = [&](const CollisionMesh& mesh, std::uint64_t i) {
        const std::optional<float> t = triangle_front_hit(from, d, mesh.triangles[i]);
        // Classes 13, 14 and 16 and the bit 0x40 are passed. The bit 0x80 is not looked at, so a
        // byte of 0x80 is class 0 and stops the segment.
        const std::uint8_t c = mesh.materials[i] & 0x3F;
        if (!t || (mesh.materials[i] & 0x40) != 0 || c == 13 || c == 14 || c == 16) return;
        if (!out.solid || *t < *out.solid) out.solid = t;
    };
    std::vector<std::uint32_t> all(world.static_mesh.nodes.size());
    for (std::uint32_t n = 0; n < all.size(); ++n) all[n] = n;
    for (const std::uint32_t n : static_nodes ? *static_nodes : all)
        for (std::uint64_t i = world.static_mesh.nodes[n].first; i < world.static_mesh.nodes[n].end; ++i) {
            consider(world.static_mesh, i, RayOwner::in_world(world.cell_of_node(n)));
            solid(world.static_mesh, i);
        }
    // The second mesh is left out of the solid scan on purpose of matching first_solid_hit, which
    // does not see it, and its hits carry no cell.
    for (std::uint64_t i = 0; i < world.second_mesh.triangles.size(); ++i)
        consider(world.second_mesh, i, RayOwner::in_world());
    world.read_dynamic([&](const WorldDynamic& dyn) {
        for (std::size_t o = 0; o < dyn.mesh.nodes.size(); ++o) {
            // Nodes of the moving mesh line up by index with the motions, objects and exclusion
            // words. A node past the end of the motions belongs to the level instead of an object.
            const RayOwner owner = o < dyn.motions.size()
                                       ? RayOwner::of_object({dyn.motions[o].key, dyn.motions[o].transform})
                                       : RayOwner::in_world();
            // Nodes without an object get key 0 and no exclusion bits, which makes them solid
            // under the test below.
            const std::uint64_t key = o < dyn.objects.size() ? dyn.objects[o].key : 0;
            const std::uint32_t exclusion = o < dyn.exclusion.size() ? dyn.exclusion[o] : 0;
            // Bit 45 rules an object out by itself; bit 42 does so only together with one of the
            // bits 0x1030. A bit-42 object with 0x10 is passed, while one with 0x40 still stops
            // the segment, since 0x40 & 0x1030 is 0.
            const bool solid_object = (key & (std::uint64_t{1} << 45)) == 0 &&
                                      !((key & (std::uint64_t{1} << 42)) != 0 && (exclusion & 0x1030) != 0);
            for (std::uint64_t i = dyn.mesh.nodes[o].first; i < dyn.mesh.nodes[o].end; ++i) {
                consider(dyn.mesh, i, owner);
                if (solid_object) solid(dyn.mesh, i);
            }
        }
    });
    return out;
}

TEST(LineQueries, NearestAndSolidHitsEqualABruteForceScan) {
    const test::StandardScene scene = test::standard_scene();
    const std::unique_ptr<World> world = test::built_world(scene);
    world->update_objects(test::world_objects(test::standard_objects({.tick = 1})));
    // A fixed seed repeats the same rays on every run, so the ray number printed by a failure is
    // enough to find it again.
    std::mt19937 rng(123);
    auto grid = [&](float lo, float hi) {
        // Gives multiples of 1/64 from lo up to but not including hi: for -18 to 18 there are 36 *
        // 64 = 2304 values, the largest 17.984375. Such values are exact in a float and often land
        // on shared edges and faces.
        return lo + static_cast<float>(rng() % static_cast<std::uint32_t>((hi - lo) * 64)) / 64.0f;
    };
    std::size_t hits = 0, solids = 0, from_cells = 0;
    for (int ray = 0; ray < 3000; ++ray) {
        // The reach is per axis, not a length. Every fifth ray may run far through the scene while
        // the others stay local.
        const float reach = ray % 5 == 0 ? 40.0f : 6.0f;
        const Vec3 from{grid(-18, 18), grid(-1, 9), grid(-18, 18)};
        const Vec3 to = add(from, Vec3{grid(-reach, reach), grid(-reach, reach), grid(-reach, reach)});
        const bool skip14 = ray % 2 == 1;
        const Brute want = brute_force(*world, from, to, skip14);
        const std::optional<NearestHit> got = world->nearest_hit(from, to, skip14);
        ASSERT_EQ(got.has_value(), want.nearest.has_value()) << ray;
        if (got) {
            // Comparing the bits is stricter than comparing the floats, as it also tells 0 from
            // -0.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got->fraction),
                      std::bit_cast<std::uint32_t>(want.nearest->fraction));
            ASSERT_EQ(got->normal, want.nearest->normal);
            ASSERT_EQ(got->material, want.nearest->material);
            ASSERT_EQ(got->marked, want.nearest->marked);
            ASSERT_EQ(got->owner.tag, want.nearest->owner.tag);
            ASSERT_EQ(got->owner.cell, want.nearest->owner.cell);
            ASSERT_EQ(got->owner.record.key, want.nearest->owner.record.key);
            ++hits;
        }
        // From the start point's cell: the static nodes of the cells the segment reaches.
        if (const std::optional<std::uint64_t> cell = world->cell_of_point(from); cell && !skip14) {
            const auto crossed = [&](const Portal& portal) { return portal_crossed(from, to, portal); };
            // Restricts the static mesh alone to the reachable nodes; the second mesh and the
            // moving objects are still scanned in full. The node order comes from the cell lookup
            // and decides ties.
            const Brute near = brute_force(*world, from, to, false, world->cell_nodes(*cell, crossed));
            const std::optional<NearestHit> from_cell = world->nearest_hit_from_cell(cell, from, to);
            ASSERT_EQ(from_cell.has_value(), near.nearest.has_value()) << ray;
            if (from_cell) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(from_cell->fraction),
                          std::bit_cast<std::uint32_t>(near.nearest->fraction));
                ASSERT_EQ(from_cell->normal, near.nearest->normal);
                ASSERT_EQ(from_cell->owner.cell, near.nearest->owner.cell);
                ++from_cells;
            }
        }
        // Takes no class-14 option, so its expected value is the same on odd and even rays.
        const std::optional<float> solid = world->first_solid_hit(from, to);
        ASSERT_EQ(solid.has_value(), want.solid.has_value()) << ray;
        if (solid) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(*solid), std::bit_cast<std::uint32_t>(*want.solid));
            ++solids;
        }
    }
    // Rays that miss on both sides also agree, so without these minimums the test could pass while
    // hardly comparing any hits. The last count comes from even rays that start inside a cell,
    // hence its lower limit.
    EXPECT_GT(hits, 1000u);
    EXPECT_GT(solids, 800u);
    EXPECT_GT(from_cells, 200u);
}

}  // namespace
}  // namespace gw::world
