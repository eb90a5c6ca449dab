// The cel graph and zones built from a level's cel placements and portal
// records, and the zone colour queries over them.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "game/world/cel_graph.hpp"
#include "game/world/float_specials.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/cel_graph_kit.hpp"

namespace gw::world {
namespace {

using test::kit::LevelKit;

// The two kind words that get a zone as well as a cel. The tests below expect their cel flags to
// be the same word with 0x08040000 added.
constexpr std::uint32_t ROOM = 0xC023, SWITCHED_ROOM = 0xC047;

// Compares floats by bit pattern: a NaN then equals the same NaN, which == would deny, and 0
// differs from -0. The cast compiles only while Vec3 is exactly three 32-bit values.
std::array<std::uint32_t, 3> vec_bits(Vec3 v) { return std::bit_cast<std::array<std::uint32_t, 3>>(v); }

// A room model spanning x in [x0, x0 + 10], y in [0, 4], z in [-5, 5].
test::kit::ModelDesc room_model(float x0) {
    // Rooms whose x0 differ by 10 share a wall: room_model(0) ends at x = 10, where room_model(10)
    // begins.
    return {.name = "room", .box_min = {x0, 0, -5}, .box_max = {x0 + 10, 4, 5}};
}

// Two rooms in a row along x, each placed by model index, and the portal
// record in the wall x = 10 between them: corners clockwise as seen from the
// second room, so the plane faces the first (cel a).
Level two_rooms() {
    LevelKit kit;
    kit.part(1, "main");
    const std::size_t a = kit.model(room_model(0)).entity;
    const std::size_t b = kit.model(room_model(10)).entity;
    kit.place({.kind_word = ROOM, .entity_index = static_cast<std::uint16_t>(a)});
    kit.place({.kind_word = ROOM, .entity_index = static_cast<std::uint16_t>(b)});
    gw::Portal p;
    // The first edge is (0, 3, 0) and the second (0, 0, -4). Their cross product is (-12, 0, 0),
    // so the unit normal is (-1, 0, 0) and the plane offset 10. Listing the corners the other way
    // round would turn the plane toward the second room.
    p.corners = {Vec3{10, 0, 2}, Vec3{10, 3, 2}, Vec3{10, 3, -2}, Vec3{10, 0, -2}};
    // A portal record names its sides by model index, not by cel number; build_cel_graph has to
    // translate them through the placements.
    p.cel_a = static_cast<std::uint16_t>(a);
    p.cel_b = static_cast<std::uint16_t>(b);
    kit.portal(kit.primary(), p);
    return kit.level();
}

TEST(BuildCelGraph, CelKindCodesAndPlacementCels) {
    struct Row {
        std::uint32_t kind_word;
        std::optional<std::uint32_t> code;  // none: no cel
        bool zone;
    };
    const std::vector<Row> rows = {
        {0x8017, 0x8019, false},
        {0x8018, 0x8019, false},
        {0x8019, 0x8019, false},
        {0x803D, 0x00028019, false},
        {ROOM, 0x0804C023, true},
        {SWITCHED_ROOM, 0x0804C047, true},
        {0x8020, 0, false},  // an inert cel keeps its index
        {0x0019, std::nullopt, false},
        {0x4023, std::nullopt, false},
    };
    LevelKit kit;
    kit.part(1, "main");
    const std::size_t model = kit.model({.box_min = {0, 0, 0}, .box_max = {1, 1, 1}}).entity;
    for (const Row& row : rows)
        kit.place({.kind_word = row.kind_word, .entity_index = static_cast<std::uint16_t>(model)});
    const CelGraphBuild built = build_cel_graph(kit.level());
    const CelGraph& g = built.graph;

    ASSERT_EQ(g.placement_cells.size(), rows.size());
    std::vector<std::uint32_t> codes;
    std::vector<std::optional<std::uint64_t>> zone_cells;
    // The cel number the next placement should get. It moves on only for placements that make a
    // cel, so the nine rows give seven cels, and the two rooms are cels 4 and 5.
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // This tests whether a code is present, not its value: the inert row has code 0 and must
        // still go on to take up cel 6.
        if (!rows[i].code) {
            EXPECT_FALSE(g.placement_cells[i].has_value());
            continue;
        }
        EXPECT_EQ(g.placement_cells[i], std::optional<std::uint32_t>(next));
        codes.push_back(*rows[i].code);
        if (rows[i].zone) zone_cells.push_back(next);
        ++next;
    }
    std::vector<std::uint32_t> got;
    for (const CelGraphCell& c : g.cells) got.push_back(c.flags);
    EXPECT_EQ(got, codes);
    EXPECT_EQ(g.zone_cells, zone_cells);
    EXPECT_EQ(built.zones.size(), zone_cells.size());
    // The attachment lists run parallel to the cels, one for each, and are there even when nothing
    // is attached, so they can be indexed by cel number.
    EXPECT_EQ(g.attached_cells.size(), g.cells.size());
    EXPECT_TRUE(std::ranges::all_of(g.attached_cells, [](const auto& list) { return list.empty(); }));
}

// The sphere comes from the axis-aligned extent of the eight placed corners: its centre is the
// middle of that extent and its radius half the diagonal. For "moved only" the extent is x 99 to
// 103, y -7 to -2 and z 38 to 42, which gives the centre (101, -4.5, 40) and the radius sqrt(57) /
// 2, about 3.77.
TEST(BuildCelGraph, SphereOfThePlacedBoxAgainstDoublePrecision) {
    struct Row {
        const char* name;
        Vec3 box_min, box_max, position, angles;
    };
    const std::vector<Row> rows = {
        {"moved only", {-1, 0, -2}, {3, 5, 2}, {100, -7, 40}, {0, 0, 0}},
        {"turned about every axis", {-1, 0, -2}, {3, 5, 2}, {12.5f, 3, -8}, {0.3f, 1.2f, -0.7f}},
        {"large and far", {-250, -3, -75.5f}, {310, 40, 80}, {-5000, 12, 9000}, {0, 2.6f, 0}},
        {"flat", {0, 0, 0}, {8, 0, 6}, {1, 1, 1}, {0.1f, 0, 0}},
        // The corners' NaN x coordinates are left out of the extent.
        {"a NaN coordinate", {NaN, 0, -2}, {3, 5, 2}, {10, 0, 0}, {0, 0, 0}},
    };
    LevelKit kit;
    kit.part(1, "main");
    for (const Row& row : rows) {
        const std::size_t m = kit.model({.box_min = row.box_min, .box_max = row.box_max}).entity;
        // Each row makes one cel, so cel i below belongs to row i.
        kit.place({.kind_word = 0x8019,
                   .position = row.position,
                   .angles = row.angles,
                   .entity_index = static_cast<std::uint16_t>(m)});
    }
    const CelGraph g = build_cel_graph(kit.level()).graph;
    ASSERT_EQ(g.cells.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        // The oracle: the same placement matrix, every step in double.
        const Mat4 m = rotation_from_angles(row.angles, row.position);
        std::array<double, 3> lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        // The three low bits of k choose the maximum or minimum on x, y and z, so k from 0 to 7
        // visits each corner once.
        for (unsigned k = 0; k < 8; ++k) {
            const std::array<double, 3> c{(k & 1) ? row.box_max.x : row.box_min.x,
                                          (k & 2) ? row.box_max.y : row.box_min.y,
                                          (k & 4) ? row.box_max.z : row.box_min.z};
            for (std::size_t axis = 0; axis < 3; ++axis) {
                const double v = double{m[0][axis]} * c[0] + double{m[1][axis]} * c[1] + double{m[2][axis]} * c[2] +
                                 double{m[3][axis]};
                // Zero times NaN is NaN, so a corner with a NaN x drops out of all three axes, not
                // just x. In the NaN row the four corners at x = 3 remain: the extent is flat at x
                // = 13, the centre is (13, 2.5, 0) and the radius sqrt(41) / 2.
                if (std::isnan(v)) continue;
                lo[axis] = std::min(lo[axis], v);
                hi[axis] = std::max(hi[axis], v);
            }
        }
        const double dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
        const double radius = 0.5 * std::sqrt(dx * dx + dy * dy + dz * dz);
        // Float rounding grows with the size of the coordinates, so the tolerance follows both the
        // radius and the distance from the origin. The added 1 keeps it above zero for small boxes
        // near the origin.
        const double tolerance = 2e-6 * (radius + std::abs(lo[0]) + std::abs(lo[2]) + 1);
        const CelGraphCell& cel = g.cells[i];
        EXPECT_NEAR(cel.centre.x, (lo[0] + hi[0]) / 2, tolerance);
        EXPECT_NEAR(cel.centre.y, (lo[1] + hi[1]) / 2, tolerance);
        EXPECT_NEAR(cel.centre.z, (lo[2] + hi[2]) / 2, tolerance);
        EXPECT_NEAR(cel.radius, radius, tolerance);
        // The box stays the model's own, bit for bit, not moved or turned.
        EXPECT_EQ(vec_bits(cel.box_min), vec_bits(row.box_min));
        EXPECT_EQ(vec_bits(cel.box_max), vec_bits(row.box_max));
    }
}

TEST(BuildCelGraph, UnresolvedPlacementsKeepAZeroCel) {
    LevelKit kit;
    kit.part(1, "main");
    kit.model({.name = "known", .id = 0x40, .box_min = {0, 0, 0}, .box_max = {2, 2, 2}});
    kit.place({.kind_word = ROOM, .position = {5, 5, 5}, .entity_id = 0x99});           // an id the level lacks
    kit.place({.kind_word = SWITCHED_ROOM, .position = {5, 5, 5}, .entity_index = 7});  // past the part's models
    kit.place({.kind_word = ROOM, .entity_id = 0x40});
    const CelGraphBuild built = build_cel_graph(kit.level());
    ASSERT_EQ(built.graph.cells.size(), 3u);
    // The flags depend on the kind word alone, so they are filled in even when the model cannot be
    // found.
    const std::array<std::uint32_t, 2> codes{0x0804C023, 0x0804C047};
    for (std::size_t i = 0; i < 2; ++i) {
        const CelGraphCell& c = built.graph.cells[i];
        // The centre stays at the origin rather than moving to the placement's position (5, 5, 5):
        // without a model no part of the geometry is worked out.
        EXPECT_EQ(c.centre, Vec3{}) << i;
        EXPECT_EQ(c.radius, 0.0f) << i;
        EXPECT_EQ(c.box_min, Vec3{}) << i;
        EXPECT_EQ(c.box_max, Vec3{}) << i;
        EXPECT_EQ(c.flags, codes[i]);
        EXPECT_EQ(built.graph.placement_cells[i], std::optional<std::uint32_t>(i));
    }
    // Only the room whose model resolved has a zone.
    EXPECT_EQ(built.zones.size(), 1u);
    // Zone numbers and cel numbers differ: the only zone, number 0, belongs to cel 2. Going from a
    // zone to its cel has to pass through zone_cells.
    EXPECT_EQ(built.graph.zone_cells, (std::vector<std::optional<std::uint64_t>>{2}));
}

TEST(BuildCelGraph, ZonesTakeTheirLightAndSoundFromTheTags) {
    using Colour = std::array<std::uint8_t, 3>;
    constexpr Colour GREY{60, 60, 60};
    constexpr std::int16_t ROOM_SOUND = -26472;  // 0x9898
    struct Row {
        const char* name;
        std::uint32_t kind;
        std::vector<PlacementParam> tags;
        Colour a, b;
        std::int16_t sound;
        std::uint8_t channel, area, sound_flag;
        float top;
    };
    // Each pair is a tag number and a value. Tags 0 to 2 give colour A, 6 to 8 colour B, 4 the
    // area and 5 the channel, all by their low byte, so 0x110 becomes 0x10 and 0x209 becomes 9.
    // Tag 9 gives the sound by its low 16 bits, read as signed: 0x12345 becomes 0x2345 and 0xFFFF
    // becomes -1. A nonzero tag 3 sets the sound flag to 1.
    const std::vector<PlacementParam> all = {{0, 0x110}, {1, 0x20}, {2, 0x30}, {3, 2}, {4, 0x107},
                                             {5, 0x209}, {6, 0x41}, {7, 0x51}, {8, 0}, {9, 0x12345}};
    // A plain room ignores tags 5 to 9: it keeps channel 0 and the fixed sound, copies colour A
    // into B, and takes its top from the box's upper y, here 4. A switched room reads those tags,
    // has no sound unless tag 9 gives one, and has the top -500. Its colour B falls back to colour
    // A when tags 6 to 8 are absent, and colour A falls back to grey.
    const std::vector<Row> rows = {
        {"room without tags", ROOM, {}, GREY, GREY, ROOM_SOUND, 0, 0, 0, 4},
        {"room with every tag", ROOM, all, {0x10, 0x20, 0x30}, {0x10, 0x20, 0x30}, ROOM_SOUND, 0, 7, 1, 4},
        // Low bytes all zero count as no colour.
        {"room with high bytes only", ROOM, {{0, 0x100}, {1, 0x200}, {2, 0x300}}, GREY, GREY, ROOM_SOUND, 0, 0, 0, 4},
        {"switched room without tags", SWITCHED_ROOM, {}, GREY, GREY, 0, 0, 0, 0, -500},
        {"switched room with colour A only", SWITCHED_ROOM, {{0, 9}, {2, 3}}, {9, 0, 3}, {9, 0, 3}, 0, 0, 0, 0, -500},
        {"switched room with every tag",
         SWITCHED_ROOM,
         all,
         {0x10, 0x20, 0x30},
         {0x41, 0x51, 0},
         0x2345,
         9,
         7,
         1,
         -500},
        {"switched room, negative sound", SWITCHED_ROOM, {{9, 0xFFFF}, {3, 0}}, GREY, GREY, -1, 0, 0, 0, -500},
        // The first pair of a tag counts.
        {"repeated tag", ROOM, {{4, 3}, {4, 5}}, GREY, GREY, ROOM_SOUND, 0, 3, 0, 4},
    };
    LevelKit kit;
    kit.part(0, "other");
    kit.part(1, "main");
    const std::size_t model = kit.model(1, {.box_min = {-3, -1, -2}, .box_max = {3, 4, 2}}).entity;
    // A room of another part has a cel but no zone.
    kit.place(0, {.kind_word = ROOM, .entity_index = 0});
    kit.model(0, {.box_min = {0, 0, 0}, .box_max = {1, 1, 1}});
    for (const Row& row : rows)
        kit.place(1, {.kind_word = row.kind, .entity_index = static_cast<std::uint16_t>(model), .params = row.tags});
    const CelGraphBuild built = build_cel_graph(kit.level());
    ASSERT_EQ(built.zones.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        CelZone want;
        want.box_min = {-3, -1, -2};
        want.box_max = {3, 4, 2};
        want.top = row.top;
        want.colour_a = row.a;
        want.colour_b = row.b;
        want.sound = row.sound;
        want.channel = row.channel;
        want.area = row.area;
        want.sound_flag = row.sound_flag;
        EXPECT_EQ(built.zones[i], want);
        // The room in part 0 was placed first and takes cel 0 without a zone, so zone i belongs to
        // cel i + 1.
        EXPECT_EQ(built.graph.zone_cells[i], std::optional<std::uint64_t>(i + 1));
    }
}

// A portal record's model index leads to the last cel placed by that index, whichever part the
// placement or the record is in. A record with an index that leads to no cel is counted in
// unresolved_portals and left out of the graph.
TEST(BuildCelGraph, PortalsJoinTheCelsOfTheirModelIndices) {
    LevelKit kit;
    kit.part(0, "props");
    kit.part(1, "main");
    for (int k = 0; k < 4; ++k) kit.model(1, room_model(10.0f * static_cast<float>(k)));
    kit.model(0, room_model(100));
    kit.model(1, {.name = "by id", .id = 0x77});
    // Cels: 0 = props model 0 (index 0); 1 = main model 1; 2 = main model 0,
    // later than the props cel for index 0; 3 = main model 1 again (wins
    // index 1); 4 = main model 4 by id (its index names nothing).
    kit.place(0, {.kind_word = 0x8019, .entity_index = 0});
    kit.place(1, {.kind_word = ROOM, .entity_index = 1});
    kit.place(1, {.kind_word = ROOM, .entity_index = 0});
    kit.place(1, {.kind_word = 0x8018, .entity_index = 1});
    kit.place(1, {.kind_word = 0x8018, .entity_id = 0x77});
    auto record = [](std::array<Vec3, 4> corners, std::uint16_t a, std::uint16_t b, std::uint16_t aux) {
        gw::Portal p;
        p.corners = corners;
        p.cel_a = a;
        p.cel_b = b;
        p.aux = aux;
        return p;
    };
    const std::array<Vec3, 4> tilted{Vec3{1, 2, 3}, Vec3{4, 6, 3.5f}, Vec3{2, 9, -1}, Vec3{0, 5, 0}};
    // Both edges between the first three corners are (1, 1, 1), so their cross product is zero and
    // has no direction. The fourth corner is off the line but does not help, since the plane is
    // taken from the first three. The expected zero plane also rules out the NaN that dividing by
    // a zero length would give.
    const std::array<Vec3, 4> in_line{Vec3{0, 0, 0}, Vec3{1, 1, 1}, Vec3{2, 2, 2}, Vec3{5, 0, 0}};
    kit.portal(0, record(tilted, 0, 1, 2));  // a record of the other part names the same cels
    kit.portal(1, record(in_line, 1, 0, 0));
    kit.portal(1, record(tilted, 0, 4, 0));  // index 4 is placed only by id
    kit.portal(1, record(tilted, 9, 1, 0));  // index 9 is placed by nothing
    // Both sides lead to cel 3; a portal from a cel to itself is kept like any other.
    kit.portal(1, record(tilted, 1, 1, 1));
    const CelGraph g = build_cel_graph(kit.level()).graph;

    EXPECT_EQ(g.unresolved_portals, 2u);
    // The kept portals close up in record order, part 0 first, so the fifth record becomes portal
    // 2. The position of a record therefore cannot serve as a portal number.
    ASSERT_EQ(g.portals.size(), 3u);
    EXPECT_EQ(g.portal_doors.size(), 3u);
    struct Want {
        std::uint64_t a, b;
        std::uint16_t flags;
    };
    // Cel a, cel b and the record's aux word, which becomes the portal's flags. The first record
    // names indices 0 and 1 and so joins cels 2 and 3.
    const std::array<Want, 3> want{{{2, 3, 2}, {3, 2, 0}, {3, 3, 1}}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g.portals[i].cell_a, want[i].a);
        EXPECT_EQ(g.portals[i].cell_b, want[i].b);
        EXPECT_EQ(g.portals[i].flags, want[i].flags);
        EXPECT_EQ(g.portal_doors[i].present, 0u);
    }
    EXPECT_EQ(g.portals[0].corners, tilted);

    // The tilted plane: the unit normal of (c1 - c0) x (c2 - c1) in double,
    // and every corner but the off-plane fourth on it.
    const Plane& plane = g.portals[0].plane;
    // The edges c1 - c0 and c2 - c1 of the tilted corners. Their cross product is (-19.5, 12.5,
    // 17), with a length of about 28.73, so the offset comes to -56.5 / 28.73, about -1.97.
    const double e1[3] = {3, 4, 0.5}, e2[3] = {-2, 3, -4.5};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(plane[k], n[k] / length, 1e-6);
    EXPECT_NEAR(plane[3], -(n[0] * 1 + n[1] * 2 + n[2] * 3) / length, 1e-5);
    // Corners in a line give the zero plane.
    EXPECT_EQ(g.portals[1].plane, (Plane{0, 0, 0, 0}));
}

// Cels and portals are built from whatever parts there are, but zones, zone_cells and
// placement_cells stay empty without the primary part. The level has three placements here, so
// placement_cells must not be indexed by placement before its size is checked.
TEST(BuildCelGraph, WithoutAPrimaryPartOnlyCelsAndPortals) {
    LevelKit kit;
    kit.part(0, "only");
    const std::size_t a = kit.model(0, room_model(0)).entity;
    const std::size_t b = kit.model(0, room_model(10)).entity;
    kit.place(0, {.kind_word = ROOM, .entity_index = static_cast<std::uint16_t>(a)});
    kit.place(0, {.kind_word = ROOM, .entity_index = static_cast<std::uint16_t>(b)});
    kit.place(0, {.kind_word = 0x19, .entity_index = static_cast<std::uint16_t>(a)});
    gw::Portal p;
    p.corners = {Vec3{10, 0, 2}, Vec3{10, 3, 2}, Vec3{10, 3, -2}, Vec3{10, 0, -2}};
    p.cel_a = static_cast<std::uint16_t>(a);
    p.cel_b = static_cast<std::uint16_t>(b);
    kit.portal(0, p);
    const CelGraphBuild built = build_cel_graph(kit.level());
    EXPECT_EQ(built.graph.cells.size(), 2u);
    EXPECT_EQ(built.graph.portals.size(), 1u);
    EXPECT_TRUE(built.zones.empty());
    EXPECT_TRUE(built.graph.zone_cells.empty());
    EXPECT_TRUE(built.graph.placement_cells.empty());
}

TEST(BuildCelGraph, TwoRoomsPassTheWalkBothWays) {
    const CelGraph g = build_cel_graph(two_rooms()).graph;
    ASSERT_EQ(g.portals.size(), 1u);
    const CelGraphPortal& portal = g.portals[0];
    ASSERT_EQ(portal.cell_a, 0u);
    ASSERT_EQ(portal.cell_b, 1u);
    // The positive side is cel a's.
    const auto side = [&](Vec3 p) {
        return portal.plane[0] * p.x + portal.plane[1] * p.y + portal.plane[2] * p.z + portal.plane[3];
    };
    // With the normal (-1, 0, 0) and the offset 10, x = 5 gives 5 and x = 15 gives -5.
    EXPECT_GT(side({5, 1.5f, 0}), 0.0f);
    EXPECT_LT(side({15, 1.5f, 0}), 0.0f);

    struct Row {
        const char* name;
        std::uint64_t start;
        Vec3 eye;
        double yaw;
        std::vector<std::uint64_t> seen;
    };
    const double PI = 3.14159265358979323846;
    // The plane faces only the first room, yet the walk has to pass the portal from both sides.
    // Yaw 0 looks along +x and PI along -x. The starting cel comes first in the result and is
    // listed even when the camera faces away from the portal.
    const std::vector<Row> rows = {
        {"from the first room toward the second", 0, {2, 1.5f, 0}, 0, {0, 1}},
        {"from the second room toward the first", 1, {18, 1.5f, 0}, PI, {1, 0}},
        {"from the first room facing away", 0, {2, 1.5f, 0}, PI, {0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(g.walk_open(row.start, row.eye, test::camera_planes(row.eye, row.yaw, 0, 0.8, 0.6)), row.seen);
    }
}

// The zones of a seeded field: boxes of a few fixed volumes nested about
// the origin and scattered, so nested, equal and overlapping boxes all occur.
std::vector<CelZone> zone_field(std::uint32_t seed, std::size_t count) {
    std::uint32_t s = seed;
    const auto next = [&] {
        // The multiplication wraps at 32 bits, so a seed gives the same field on each run. The low
        // bits of such a generator repeat after a few steps, so the shift drops the lowest eight
        // before the remainders are taken.
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    };
    std::vector<CelZone> zones;
    for (std::size_t i = 0; i < count; ++i) {
        // Half sizes of 1 to 6 allow only six volumes, from 8 to 1728, so ties between zones are
        // common. The centres lie within 4 of the origin in x and z and within 2 in y, which makes
        // many boxes overlap.
        const float half = static_cast<float>(1 + next() % 6);
        const Vec3 c{static_cast<float>(next() % 9) - 4, static_cast<float>(next() % 5) - 2,
                     static_cast<float>(next() % 9) - 4};
        CelZone z;
        z.box_min = {c.x - half, c.y - half, c.z - half};
        z.box_max = {c.x + half, c.y + half, c.z + half};
        // The first two bytes spell the zone's index and the third tells colour A from B, so a
        // wrong answer shows which zone was taken: zone 299 has the colour A {43, 1, 1}.
        z.colour_a = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 1};
        z.colour_b = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 2};
        zones.push_back(z);
    }
    return zones;
}

// The brute answer: every holding zone listed, the first 64 kept, the first
// of the smallest volume taken.
std::optional<ZoneColour> brute_colour(const std::vector<CelZone>& zones, Vec3 p, bool second) {
    std::vector<std::size_t> holders;
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const CelZone& z = zones[i];
        const bool held = z.box_min.x <= p.x && p.x <= z.box_max.x && z.box_min.y <= p.y && p.y <= z.box_max.y &&
                          z.box_min.z <= p.z && p.z <= z.box_max.z;
        if (held) holders.push_back(i);
    }
    // The cut has to come before the volumes are compared: a smaller box that is the 65th holder
    // must lose to the larger ones listed before it.
    if (holders.size() > 64) holders.resize(64);
    if (holders.empty()) return std::nullopt;
    // The sides are whole numbers up to 12, so the products are exact in float and equal boxes tie
    // exactly. min_element returns the first of equal volumes, which gives the earlier zone.
    const auto volume = [&](std::size_t i) {
        const CelZone& z = zones[i];
        return ((z.box_max.x - z.box_min.x) * (z.box_max.y - z.box_min.y)) * (z.box_max.z - z.box_min.z);
    };
    const std::size_t best = *std::ranges::min_element(holders, {}, volume);
    return second ? zones[best].colour_b : zones[best].colour_a;
}

TEST(ZoneColourAt, AgreesWithABruteScan) {
    for (const std::size_t count : {std::size_t{5}, std::size_t{40}, std::size_t{300}}) {
        const std::vector<CelZone> zones = zone_field(static_cast<std::uint32_t>(count), count);
        for (int k = 0; k < 2000; ++k) {
            // Points on a half-unit grid land on faces as often as inside.
            const Vec3 p{static_cast<float>(k % 21) * 0.5f - 5, static_cast<float>((k / 21) % 11) * 0.5f - 2.5f,
                         static_cast<float>((k * 7) % 21) * 0.5f - 5};
            const bool second = k % 3 == 0;
            ASSERT_EQ(zone_colour_at(zones, p, second), brute_colour(zones, p, second))
                << count << " zones, point " << k;
        }
    }
}

TEST(ZoneColourAt, EdgeCases) {
    const auto zone = [](Vec3 lo, Vec3 hi, std::uint8_t a, std::uint8_t b) {
        CelZone z;
        z.box_min = lo;
        z.box_max = hi;
        z.colour_a = {a, a, a};
        z.colour_b = {b, b, b};
        return z;
    };
    const CelZone big = zone({-5, -5, -5}, {5, 5, 5}, 1, 101);
    const CelZone small = zone({0, 0, 0}, {2, 1, 4}, 2, 102);
    // Volume 4 * 1 * 2 = 8, the same as small's 2 * 1 * 4, though the shapes differ. Both hold the
    // point (1, 0.5, 1), so only their order in the list can decide.
    const CelZone same_volume = zone({0, 0, 0}, {4, 1, 2}, 3, 103);
    std::vector<CelZone> many(64, big);
    many.push_back(small);  // the 65th holder is never compared
    struct Row {
        const char* name;
        std::vector<CelZone> zones;
        Vec3 p;
        bool second;
        std::optional<std::uint8_t> want;
    };
    const std::vector<Row> rows = {
        {"nested: the smaller", {big, small}, {1, 0.5f, 1}, false, 2},
        {"nested, smaller first", {small, big}, {1, 0.5f, 1}, false, 2},
        {"equal volumes: the earlier", {same_volume, small}, {1, 0.5f, 1}, false, 3},
        {"colour B when asked", {big, small}, {1, 0.5f, 1}, true, 102},
        {"a point on a face", {small}, {2, 1, 4}, false, 2},
        {"just outside", {small}, {2.0001f, 1, 4}, false, std::nullopt},
        {"a NaN coordinate", {big}, {NaN, 0, 0}, false, std::nullopt},
        {"no zones", {}, {0, 0, 0}, false, std::nullopt},
        {"only the first 64 holders", many, {1, 0.5f, 1}, false, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ZoneColour> got = zone_colour_at(row.zones, row.p, row.second);
        EXPECT_EQ(got.has_value(), row.want.has_value());
        // A missing value was already reported above; the guard keeps the test from reading an
        // empty optional. One byte is enough, as each colour here repeats a single value.
        if (got && row.want) {
            EXPECT_EQ((*got)[0], *row.want);
        }
    }
}

TEST(ColourToFloats, ScalesByteByByte) {
    struct Row {
        ZoneColour in;
        Vec3 want;
    };
    // A byte b becomes (b - 1) / 255, but 0 stays 0 instead of going negative. So 0 and 1 both
    // give 0, and 255 gives 254 / 255, just short of 1.
    const std::vector<Row> rows = {
        {{0, 128, 255}, {0, 127.0f / 255.0f, 254.0f / 255.0f}},
        {{1, 2, 254}, {0, 1.0f / 255.0f, 253.0f / 255.0f}},
        {{60, 200, 129}, {59.0f / 255.0f, 199.0f / 255.0f, 128.0f / 255.0f}},
    };
    for (const Row& row : rows) {
        const Vec3 got = colour_to_floats(row.in);
        // An exact match in bits leaves no room for a different order of operations that rounds
        // the last place another way, and none for -0 in place of 0.
        EXPECT_EQ(vec_bits(got), vec_bits(row.want))
            << int{row.in[0]} << " " << int{row.in[1]} << " " << int{row.in[2]};
    }
}

// The zone is chosen first, by volume, and then its own channel decides between its two colours.
// The origin lies in both zones, and inner wins with volume 8 against 8000.
TEST(CelForPoint, TheChannelChoosesColourB) {
    CelZone outer;
    outer.box_min = {-10, -10, -10};
    outer.box_max = {10, 10, 10};
    outer.colour_a = {1, 1, 1};
    outer.colour_b = {2, 2, 2};
    CelZone inner = outer;
    inner.box_min = {-1, -1, -1};
    inner.box_max = {1, 1, 1};
    inner.colour_a = {10, 20, 30};
    inner.colour_b = {40, 50, 60};
    inner.channel = 7;
    const std::vector<CelZone> zones{outer, inner};
    Channels channels;
    EXPECT_EQ(cel_for_point(zones, channels, {0, 0, 0}), (ZoneColour{10, 20, 30}));
    channels.values[7] = 1;
    EXPECT_EQ(cel_for_point(zones, channels, {0, 0, 0}), (ZoneColour{40, 50, 60}));
    // Only outer holds this point. Channel 7 is still set but belongs to inner, so outer goes on
    // showing colour A.
    EXPECT_EQ(cel_for_point(zones, channels, {5, 0, 0}), (ZoneColour{1, 1, 1}));
    EXPECT_EQ(cel_for_point(zones, channels, {50, 0, 0}), std::nullopt);
    // A channel beyond the channel list reads clear.
    channels.values.resize(4);
    EXPECT_EQ(cel_for_point(zones, channels, {0, 0, 0}), (ZoneColour{10, 20, 30}));
}

TEST(ModelLightPoint, BitElevenOfTheFlagsWordMarksTheLightPoint) {
    struct Row {
        std::uint32_t flags;
        bool light;
    };
    // Bit 11 of the word is bit 3 (0x08) of its second byte; 0x08 of the
    // first byte, or of the third, is not it.
    const std::vector<Row> rows = {{0x00000800, true},  {0x00000008, false}, {0x00080000, false},
                                   {0xFFFFF7FF, false}, {0x00000808, true},  {0, false}};
    LevelKit kit;
    kit.part(1, "main");
    for (const Row& row : rows) kit.model({.flags = row.flags, .bounds_centre = {1, 2, 3}});
    const Level level = kit.level();
    CelZone zone;
    zone.box_min = {0, 0, 0};
    zone.box_max = {20, 20, 20};
    zone.colour_a = {255, 128, 0};
    zone.colour_b = {9, 9, 9};
    const std::vector<CelZone> zones{zone};
    // Moves the stored point (1, 2, 3) to (11, 12, 13). Both points lie in the zone, so the flags
    // word alone decides the results in this test.
    const Mat4 moved = rotation_from_angles({0, 0, 0}, {10, 10, 10});
    for (std::size_t m = 0; m < rows.size(); ++m) {
        SCOPED_TRACE(m);
        // The 0 is the part's position in level.parts, not the number 1 it was given in the kit.
        // The last argument comes back as the flag of a light point, while a model that is none
        // gets the flag 2.
        const RowLight got = model_light_point(level.parts, zones, 0, m, moved, 1);
        if (rows[m].light)
            EXPECT_EQ(got, (RowLight{{1, 2, 3}, {254.0f / 255.0f, 127.0f / 255.0f, 0}, 1}));
        else
            EXPECT_EQ(got.flag, 2);
    }
}

// The colour is looked up at the transformed point, but the result carries the point as the model
// stores it. A caller that needs the placed position has to apply the transform itself.
TEST(ModelLightPoint, LooksUpTheMovedPointAndKeepsTheStoredOne) {
    LevelKit kit;
    kit.part(1, "main");
    kit.model({.flags = 0x800, .bounds_centre = {1, 0, 0}});
    const Level level = kit.level();
    CelZone zone;
    // The zone spans x from 4 to 6. The stored point (1, 0, 0) is outside it, and moving it by 4
    // along x brings it to (5, 0, 0), inside.
    zone.box_min = {4, -1, -1};
    zone.box_max = {6, 1, 1};
    zone.colour_a = {60, 60, 60};
    const std::vector<CelZone> zones{zone};
    // Both follow the (b - 1) / 255 rule: grey is the zone's byte 60, and white is what byte 255
    // gives, the colour expected when no zone holds the point.
    const float white = 254.0f / 255.0f, grey = 59.0f / 255.0f;
    const Mat4 unmoved = rotation_from_angles({0, 0, 0}, {0, 0, 0});
    struct Row {
        const char* name;
        Mat4 transform;
        std::uint64_t part, model;
        RowLight want;
    };
    // A part or model number past the end has to give a default RowLight, not the white of a point
    // in no zone.
    const std::vector<Row> rows = {
        {"moved into the zone", rotation_from_angles({0, 0, 0}, {4, 0, 0}), 0, 0, {{1, 0, 0}, {grey, grey, grey}, 0}},
        {"unmoved, in no zone", unmoved, 0, 0, {{1, 0, 0}, {white, white, white}, 0}},
        {"a part the level lacks", unmoved, 3, 0, {}},
        {"a model the part lacks", unmoved, 0, 5, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(model_light_point(level.parts, zones, row.part, row.model, row.transform, 0), row.want);
    }
}

}  // namespace
}  // namespace gw::world
