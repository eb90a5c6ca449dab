/*
 * Checks the functions that join a level's separate tables: portals to triangles, bodies to
 * guards, triggers to rooms, doors to portals, object cels to rooms, and model ids to their flag
 * and extent. The cases build small cel graphs by hand or through the level kit, run one function
 * and compare whole result lists, so an unmatched entry has to stay in place as an empty one. The
 * door and cel functions write into lists inside the graph, and the cases size those lists before
 * the call. Door linking is also compared with a plain coordinate scan over random rectangles,
 * whose helpers rely on a fixed corner order.
 */
#include "game/sim/links.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/cel_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::sim {
namespace {

using Found = std::vector<std::optional<std::uint64_t>>;
using Lists = std::vector<std::vector<std::uint32_t>>;

// Checks that the output keeps one record per portal in input order, so that indices into the
// graph's portals also fit the built list. That is why a portal without area must not be dropped.
TEST(BuildWorldPortals, SplitsEachQuadIntoTwoTrianglesAroundItsCentre) {
    world::CelGraphPortal square;
    square.corners = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{1, 1, 0}, Vec3{0, 1, 0}};
    square.cell_a = 4;
    square.cell_b = 9;
    world::CelGraphPortal line;  // no area: still a record
    line.corners = {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{2, 0, 0}, Vec3{3, 0, 0}};
    const std::vector<world::CelGraphPortal> portals = {square, line};
    const std::vector<world::Portal> built = build_world_portals(portals);
    ASSERT_EQ(built.size(), 2u);
    const world::Portal& p = built[0];
    // The quad is cut along the diagonal from corner 0 to corner 2: the first triangle takes
    // corners 0, 1, 2 and the second corners 0, 2, 3, so both keep the winding of the quad.
    EXPECT_EQ(p.triangles[0].a, (Vec3{0, 0, 0}));
    EXPECT_EQ(p.triangles[0].b, (Vec3{1, 0, 0}));
    EXPECT_EQ(p.triangles[0].c, (Vec3{1, 1, 0}));
    EXPECT_EQ(p.triangles[1].a, (Vec3{0, 0, 0}));
    EXPECT_EQ(p.triangles[1].b, (Vec3{1, 1, 0}));
    EXPECT_EQ(p.triangles[1].c, (Vec3{0, 1, 0}));
    EXPECT_EQ(p.cell_a, 4u);
    EXPECT_EQ(p.cell_b, 9u);
    EXPECT_EQ(p.centre, (Vec3{0.5f, 0.5f, 0}));
    // The centre is the mean of the four corners, here (0 + 1 + 2 + 3) / 4 = 1.5 in x, so it
    // exists even where the triangles have no area.
    EXPECT_EQ(built[1].centre, (Vec3{1.5f, 0, 0}));
    EXPECT_TRUE(build_world_portals({}).empty());
}

TEST(MapBodiesToGuards, OnlyPlacedBodiesFindTheLastGuardOfTheirPlacement) {
    std::vector<objects::Drone> guards(4);
    guards[0].control_key = 7;
    guards[1].control_key = 3;
    guards[2].control_key = 7;  // a later guard of the same placement replaces the earlier
    guards[3].control_key = 12;
    // The table goes from a guard's control key to its index in the vector. Key 7 is first stored
    // with index 0 and then overwritten with 2.
    const std::map<std::uint64_t, std::uint64_t> table = guard_table(guards);
    EXPECT_EQ(table, (std::map<std::uint64_t, std::uint64_t>{{3, 1}, {7, 2}, {12, 3}}));
    // A body is a tag and a key. The key is looked up just for tag 1, as the second and last rows
    // show: 3 and 12 are both in the table, yet give nothing.
    const std::vector<BodySource> bodies = {
        {1, 3},   // a placed character with a guard
        {0, 3},   // no placement behind it, though its key matches
        {1, 5},   // a placed character that made no guard
        {1, 7},   // the later guard
        {2, 12},  // another tag
    };
    EXPECT_EQ(map_bodies_to_guards(bodies, table), (Found{1, std::nullopt, std::nullopt, 2, std::nullopt}));
    // An empty table still gives one empty entry per body, so the result can be indexed like the
    // bodies.
    EXPECT_EQ(map_bodies_to_guards(bodies, {}), Found(5));
}

// A trigger names a placement, the placement names a model, and the model's bounds centre, turned
// by the heading and moved to the placement's position, is the point whose room is wanted. A break
// at any link of that chain gives an empty entry.
TEST(FindTriggerCels, TurnsTheModelCentreAboutTheVerticalAxisAndLocatesItsRoom) {
    test::kit::LevelKit kit;
    const std::size_t primary = kit.primary();
    const std::size_t other = kit.part(0, "other");
    kit.model(primary, {.name = "switch", .bounds_centre = {1, 2, 3}});
    kit.model(other, {.name = "panel", .id = 77, .bounds_centre = {4, 5, 6}});
    // With id -1 the model is chosen by index within the primary part. Any other id used here is
    // searched for by model id, and 77 is found in the other part.
    const auto at = [&](Vec3 position, float heading, std::int32_t id = -1, std::uint16_t index = 0) {
        return kit.place(primary, {.kind_word = 0x10,
                                   .position = position,
                                   .angles = {0, heading, 0},
                                   .entity_id = id,
                                   .entity_index = index});
    };
    const std::size_t unturned = at({10, 0, 10}, 0);
    // A quarter turn takes the centre (1, 2, 3) to (3, 2, -1), so the point is (23, 2, 19) in cel
    // 2. Height is not changed by the turn.
    const std::size_t quarter = at({20, 0, 20}, HALF_PI);
    const std::size_t by_id = at({30, 0, 30}, 0, 77);
    // The primary part has one model, so index 1 is the first one past its end. Cel 4 surrounds
    // the point model 0 would give from here, which would expose a fallback to that model, for
    // this placement and for the unknown id.
    const std::size_t past_models = at({40, 0, 40}, 0, -1, 1);
    const std::size_t unknown_id = at({40, 0, 40}, 0, 99);
    const std::size_t nowhere = at({-50, 0, -50}, 0);
    const Level level = kit.level();

    // A small room around each point the placements should give, and one
    // around the point an unturned quarter-turn placement would give.
    const auto around = [](Vec3 p) {
        // The margin of 0.01 absorbs the rounding of the sine and cosine of a quarter turn, while
        // keeping the rooms far too small to catch a wrongly turned point.
        return test::room_cel({p.x - 0.01f, p.y - 0.01f, p.z - 0.01f}, {p.x + 0.01f, p.y + 0.01f, p.z + 0.01f});
    };
    world::CelGraph graph;
    graph.cells = {around({11, 2, 13}), around({21, 2, 23}), around({23, 2, 19}), around({34, 5, 36}),
                   around({41, 2, 43})};
    std::vector<script::Trigger> triggers(8);
    // Six placements exist, with indices 0 to 5, so 6 is the first index out of range and 1000
    // lies far beyond it. Both must give an empty entry instead of a read past the list.
    const std::size_t placements[] = {unturned, quarter, by_id, past_models, unknown_id, nowhere, 6, 1000};
    for (std::size_t i = 0; i < triggers.size(); ++i) triggers[i].placement_index = placements[i];
    EXPECT_EQ(find_trigger_cels(triggers, level, graph, nullptr),
              (Found{0, 2, 3, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));

    // Without a primary part nothing is found.
    test::kit::LevelKit bare;
    bare.part(0, "only");
    bare.model(0, {.name = "switch", .bounds_centre = {1, 2, 3}});
    bare.place(0, {.kind_word = 0x10, .position = {10, 0, 10}});
    // The graph is the one from above, and the model and position are those that led to cel 0
    // there, so the absent primary part is what leaves the entry empty.
    EXPECT_EQ(find_trigger_cels(std::vector<script::Trigger>(1), bare.level(), graph, nullptr), Found(1));
}

// A door standing at `p`, able to close portals unless `flag` is 0.
objects::Door door_at(Vec3 p, std::uint8_t flag = 1, std::uint64_t placement = 0) {
    objects::Door d;
    d.sph_pos = p;
    d.portal_door = flag;
    d.placement = placement;
    return d;
}

// The rectangle of a portal in the plane `axis` = `level`, spanning [lo, hi]
// on the other two axes (in axis order), corners in order round it.
world::CelGraphPortal rectangle(int axis, float level, std::array<float, 2> lo, std::array<float, 2> hi,
                                std::uint64_t a = 0, std::uint64_t b = 1) {
    // Puts u and v on the two axes other than the fixed one, lower axis first. The scan below
    // picks its axes in the same order.
    const auto point = [&](float u, float v) {
        switch (axis) {
            case 0: return Vec3{level, u, v};
            case 1: return Vec3{u, level, v};
            default: return Vec3{u, v, level};
        }
    };
    world::CelGraphPortal p;
    // Corner 0 holds both low bounds and corner 2 both high ones. The plain scan reads its limits
    // from these two corners, so this order must not change.
    p.corners = {point(lo[0], lo[1]), point(hi[0], lo[1]), point(hi[0], hi[1]), point(lo[0], hi[1])};
    p.cell_a = a;
    p.cell_b = b;
    // The normal is the unit vector of the axis and the last term is -level, so points of the
    // portal give zero: for axis 2 and level 5, a point with z = 5 gives 5 - 5 = 0.
    p.plane = {axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f, -level};
    return p;
}

float coord(const Vec3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// The first flagged door within 0.25 of the portal's plane whose point lies
// in the closed rectangle, by coordinates.
std::optional<std::uint32_t> plain_door_of(const world::CelGraphPortal& portal, const std::vector<objects::Door>& doors,
                                           int axis) {
    // The two axes across the portal: y and z for axis 0, x and z for axis 1, x and y for axis 2.
    const int u = axis == 0 ? 1 : 0, v = axis == 2 ? 1 : 2;
    for (std::size_t d = 0; d < doors.size(); ++d) {
        const Vec3& p = doors[d].sph_pos;
        if (doors[d].portal_door == 0) continue;
        // The distance limit is open, so a door at exactly 0.25 is passed over. The negated form
        // also passes over a NaN distance.
        if (!(std::abs(double{coord(p, axis)} - double{coord(portal.corners[0], axis)}) < 0.25)) continue;
        const double pu = coord(p, u), pv = coord(p, v);
        // The bounds are closed: a door standing on an edge or a corner counts as inside.
        if (pu >= coord(portal.corners[0], u) && pu <= coord(portal.corners[2], u) &&
            pv >= coord(portal.corners[0], v) && pv <= coord(portal.corners[2], v))
            return static_cast<std::uint32_t>(d);
    }
    return std::nullopt;
}

// Compares the linker with the scan above over sixty small random graphs. The generator has a
// fixed seed, so a failing round fails again on the next run.
TEST(LinkDoorsToPortals, MatchesAPlainScanOverRandomDoorsAndPortals) {
    test::SplitMix64 rng(203);
    for (int round = 0; round < 60; ++round) {
        world::CelGraph graph;
        std::vector<int> axes;
        const std::uint64_t portal_count = 1 + rng.below(12);
        for (std::uint64_t i = 0; i < portal_count; ++i) {
            const int axis = static_cast<int>(rng.below(3));
            // The low bounds end at 0 and the high ones start at 0.125, so each rectangle has
            // area. The multiples of one eighth used here are exact in float, so edge cases cannot
            // differ between the two calculations through rounding.
            const std::array<float, 2> lo{rng.grid(-8, 0, 0.125f), rng.grid(-8, 0, 0.125f)};
            const std::array<float, 2> hi{rng.grid(0.125f, 8, 0.125f), rng.grid(0.125f, 8, 0.125f)};
            graph.portals.push_back(rectangle(axis, rng.grid(-4, 4, 0.5f), lo, hi, i, i + 1));
            axes.push_back(axis);
        }
        // The linker writes one entry per portal into this list, so it gets its full length first.
        graph.portal_doors.resize(portal_count);
        std::vector<objects::Door> doors;
        const std::uint64_t door_count = rng.below(10);
        for (std::uint64_t d = 0; d < door_count; ++d) {
            // Near a portal's plane (on the grid of eighths, so 0.25 is met
            // exactly), anywhere across it.
            const std::uint64_t near = rng.below(portal_count);
            const int axis = axes[near];
            const float off = coord(graph.portals[near].corners[0], axis) + rng.grid(-0.5f, 0.5f, 0.125f);
            // The range reaches one unit past the largest rectangle on both sides, so some doors
            // lie in a portal's plane but beside the quad.
            const float u = rng.grid(-9, 9, 0.125f), v = rng.grid(-9, 9, 0.125f);
            const Vec3 p = axis == 0 ? Vec3{off, u, v} : axis == 1 ? Vec3{u, off, v} : Vec3{u, v, off};
            doors.push_back(door_at(p, rng.one_in(5) ? 0 : 1, 100 + d));
        }
        std::vector<world::PortalDoor> expected(portal_count);
        // A set, because the linker returns the number of distinct doors that close something: a
        // door shared by three portals counts once.
        std::set<std::uint32_t> closing;
        for (std::size_t i = 0; i < portal_count; ++i)
            if (const std::optional<std::uint32_t> d = plain_door_of(graph.portals[i], doors, axes[i])) {
                expected[i] = {1, *d};
                closing.insert(*d);
            }
        SCOPED_TRACE(round);
        EXPECT_EQ(link_doors_to_portals(graph, doors), closing.size());
        ASSERT_EQ(graph.portal_doors.size(), expected.size());
        for (std::size_t i = 0; i < portal_count; ++i) {
            EXPECT_EQ(graph.portal_doors[i].present, expected[i].present) << "portal " << i;
            EXPECT_EQ(graph.portal_doors[i].door, expected[i].door) << "portal " << i;
        }
    }
}

TEST(LinkDoorsToPortals, TheFirstFlaggedDoorInThePlaneAndInsideTheQuadClosesIt) {
    // The unit square in the plane z = 0.
    const world::CelGraphPortal square = rectangle(2, 0, {0, 0}, {1, 1});
    // An unlinked entry keeps door 0, which is also the index of the first door. Only the present
    // mark tells the two apart, so both are compared.
    struct Row {
        const char* name;
        std::vector<objects::Door> doors;
        std::uint32_t present, door;
        std::uint64_t closing;
    };
    const Row rows[] = {
        {"in the middle", {door_at({0.5f, 0.5f, 0})}, 1, 0, 1},
        {"just inside the plane distance", {door_at({0.5f, 0.5f, 0.2499f})}, 1, 0, 1},
        {"at 0.25 from the plane, though over the quad", {door_at({0.5f, 0.5f, 0.25f})}, 0, 0, 0},
        {"at 0.25 on the other side", {door_at({0.5f, 0.5f, -0.25f})}, 0, 0, 0},
        {"on the diagonal from corner 0 to corner 2", {door_at({0.3f, 0.3f, 0.1f})}, 1, 0, 1},
        {"on an outer edge", {door_at({1, 0.5f, 0})}, 1, 0, 1},
        {"in the plane beside the quad", {door_at({1.5f, 0.5f, 0})}, 0, 0, 0},
        {"a door without the portal flag is never tested", {door_at({0.5f, 0.5f, 0}, 0)}, 0, 0, 0},
        {"two doors in it: the earlier wins", {door_at({0.5f, 0.5f, 0}), door_at({0.25f, 0.5f, 0})}, 1, 0, 1},
        {"the earlier without the flag: the later", {door_at({0.5f, 0.5f, 0}, 0), door_at({0.25f, 0.5f, 0})}, 1, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        world::CelGraph graph;
        graph.portals = {square};
        graph.portal_doors.resize(1);
        EXPECT_EQ(link_doors_to_portals(graph, row.doors), row.closing);
        EXPECT_EQ(graph.portal_doors[0].present, row.present);
        EXPECT_EQ(graph.portal_doors[0].door, row.door);
    }
    // One door standing in two portals closes both and counts once; a portal
    // without area is never closed.
    world::CelGraph graph;
    world::CelGraphPortal flat = square;
    // All four corners lie on the line x = y, and the door at (0.5, 0.5, 0) stands on that line
    // and in the plane. It passes the distance test, so the missing area is what must reject it.
    flat.corners = {Vec3{0, 0, 0}, Vec3{1, 1, 0}, Vec3{0.5f, 0.5f, 0}, Vec3{0, 0, 0}};
    graph.portals = {square, flat, rectangle(2, 0, {-1, -1}, {2, 2})};
    graph.portal_doors.resize(3);
    EXPECT_EQ(link_doors_to_portals(graph, std::vector<objects::Door>{door_at({0.5f, 0.5f, 0})}), 1u);
    EXPECT_EQ(graph.portal_doors[0].present, 1u);
    EXPECT_EQ(graph.portal_doors[1].present, 0u);
    EXPECT_EQ(graph.portal_doors[2].present, 1u);
}

TEST(LinkDoorsToPortals, ReportsEachLinkUnderTheDebugSwitch) {
    const auto run = [](bool debug) {
        world::CelGraph graph;
        graph.portals = {rectangle(2, 0, {0, 0}, {1, 1}, 3, 4), rectangle(2, 5, {0, 0}, {1, 1}, 4, 6),
                         rectangle(0, 2, {0, 0}, {1, 1}, 6, 8)};
        graph.portal_doors.resize(3);
        // Door 0 is near none of the portals, and portal 0 has no door within 0.25 of its plane:
        // the closest, door 2, is 0.5 away. Neither may appear in the log.
        const std::vector<objects::Door> doors = {door_at({9, 9, 9}, 1, 11), door_at({0.5f, 0.5f, 5}, 1, 21),
                                                  door_at({2, 0.5f, 0.5f}, 1, 31)};
        testing::internal::CaptureStderr();
        link_doors_to_portals(graph, doors, debug);
        return testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(run(false), "");
    // One line per closed portal, in portal order, giving the portal's two cells, the door's index
    // and the placement it came from.
    EXPECT_EQ(run(true),
              "[doorlink] portal 1 (cells 4 <-> 6) <- door 1 (placement 21)\n"
              "[doorlink] portal 2 (cells 6 <-> 8) <- door 2 (placement 31)\n");
}

// Object cels are filed by the room that holds their centre. The lists are indexed by cel, so a
// room's own index selects the list its contents go to.
TEST(FillContainedCels, FilesObjectCelsAtTheFrontOfTheirRoomsList) {
    // Room 0 holds the origin; the object cels 5 and 9 stand in it.
    world::CelGraph graph;
    graph.cells.resize(11);
    graph.cells[0] = test::room_cel({-10, 0, -10}, {10, 10, 10});
    graph.cells[1] = test::object_cel({1, 1, 1}, {2, 2, 2}, 0x8017);  // kinds other than 0x8018/0x8019 are not filed
    graph.cells[2] = test::object_cel({1, 1, 1}, {2, 2, 2}, 0x8018);
    // This cel is a point at the origin, well inside room 0, and has a kind that would be filed.
    // Its empty box is what keeps it out of the list.
    graph.cells[3] = test::object_cel({0, 0, 0}, {0, 0, 0});  // an unresolved placement's cel
    graph.cells[3].flags = 0x8019;
    graph.cells[4] = test::object_cel({20, 1, 1}, {21, 2, 2});  // in no room
    graph.cells[5] = test::object_cel({-3, 1, -3}, {-2, 2, -2});
    graph.cells[9] = test::object_cel({3, 1, 3}, {4, 2, 4});
    // An object cel carrying the room flag, outside room 0: its centre's room
    // is itself, where nothing is filed.
    graph.cells[10] = test::box_cell({20, 20, 20}, {22, 22, 22}, 0x8019);
    graph.attached_cells.resize(11);
    graph.attached_cells[0] = {100};
    fill_contained_cels(graph, nullptr);
    Lists expected(11);
    // Cels are visited in rising order and each goes to the front, so 2, 5, 9 end up as 9, 5, 2.
    // The entry 100 that was there before stays behind them.
    expected[0] = {9, 5, 2, 100};
    EXPECT_EQ(graph.attached_cells, expected);

    // A room beyond the lists is left alone.
    graph.attached_cells.resize(0);
    fill_contained_cels(graph, nullptr);
    EXPECT_TRUE(graph.attached_cells.empty());
}

// When a world is passed, the distance from the cel's centre to the rooms' triangles decides, and
// rooms smaller than the cel's radius do not take part.
TEST(FillContainedCels, WithAWorldTheRoomWithTheNearestTriangleWinsAmongRoomsAsLargeAsTheCel) {
    // A hall (cel 0) and a booth inside it (cel 1); the object cel 2 stands
    // at (0, 3, 0). The box rule would pick the booth, whose floor and
    // ceiling are nearer.
    world::CelGraph graph;
    graph.cells = {test::room_cel({-8, -1, -8}, {8, 21, 8}), test::room_cel({-4, 1, -4}, {4, 6, 4}),
                   test::object_cel({-0.5f, 2.5f, -0.5f}, {0.5f, 3.5f, 0.5f})};
    graph.attached_cells.resize(3);
    struct Row {
        const char* name;
        std::vector<test::Triangles> geometry;
        float radius;
        Lists lists;
    };
    // The centre is at height 3. In the first row the hall's floor is 0.5 away and the booth's 2,
    // in the second 3 and 1. The half diagonals of the boxes are about 15.8 for the hall and 6.2
    // for the booth, so radius 7 lies between them and 100 above both.
    const Row rows[] = {
        {"the hall's floor is nearer", {test::floor_at(2.5f), test::floor_at(1)}, 0.5f, {{2}, {}, {}}},
        {"the booth's floor is nearer", {test::floor_at(0), test::floor_at(2)}, 0.5f, {{}, {2}, {}}},
        {"equally near: the first room", {test::floor_at(2), test::floor_at(2)}, 0.5f, {{2}, {}, {}}},
        {"no triangles in either: the first room", {}, 0.5f, {{2}, {}, {}}},
        {"larger than the booth: only the hall takes it", {test::floor_at(0), test::floor_at(2)}, 7, {{2}, {}, {}}},
        {"larger than every room: filed nowhere", {test::floor_at(0), test::floor_at(2)}, 100, {{}, {}, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row works on its own copy, because the call adds to the lists and would otherwise
        // carry results into the next row.
        world::CelGraph g = graph;
        g.cells[2].radius = row.radius;
        const std::unique_ptr<world::World> world = test::cel_world(g, row.geometry);
        fill_contained_cels(g, world.get());
        EXPECT_EQ(g.attached_cells, row.lists);
    }
    world::CelGraph boxed = graph;
    fill_contained_cels(boxed, nullptr);
    // Without a world the booth wins: its floor and ceiling are 2 and 3 away from the centre, the
    // hall's 4 and 18.
    EXPECT_EQ(boxed.attached_cells, (Lists{{}, {2}, {}}));
}

TEST(ModelTables, TheLastModelWithAnIdWins) {
    test::kit::LevelKit kit;
    const std::size_t p0 = kit.part(1, "main");
    const std::size_t p1 = kit.part(0, "second");
    const std::size_t p2 = kit.part(0, "third");
    kit.model(p0, {.name = "a", .id = 5, .flags = 0x800, .bounds_centre = {1, 2, 3}, .box_max = {4, 5, 6}});
    // Sets the bits around 0x800 but not 0x800 itself, so the map may hold true for that one bit
    // alone.
    kit.model(p1, {.name = "b", .id = 6, .flags = 0x7FF | 0x1000, .bounds_centre = {7, 7, 7}, .box_max = {8, 8, 8}});
    kit.model(p2, {.name = "c", .id = 5, .flags = 0, .bounds_centre = {9, 9, 9}, .box_max = {10, 10, 10}});
    const Level level = kit.level();
    // Id 5 is set in the first part and clear in the third. The result is false, so a later model
    // replaces the entry and the flags are not merged.
    EXPECT_EQ(build_model_flag_map(level), (std::map<std::uint32_t, bool>{{5, false}, {6, false}}));
    EXPECT_EQ(build_model_extent_map(level),
              (std::map<std::uint32_t, ModelExtent>{{5, {{9, 9, 9}, {10, 10, 10}}}, {6, {{7, 7, 7}, {8, 8, 8}}}}));
    kit.model(p1, {.name = "d", .id = 8, .flags = 0x800});
    EXPECT_EQ(build_model_flag_map(kit.level()).at(8), true);

    test::kit::LevelKit empty;
    empty.part(1, "main");
    EXPECT_TRUE(build_model_flag_map(empty.level()).empty());
    EXPECT_TRUE(build_model_extent_map(empty.level()).empty());
}

}  // namespace
}  // namespace gw::sim
