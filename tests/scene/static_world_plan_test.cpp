// The plan of phase b4: which gathered mesh instances the static world
// draws, with their cels, tints and room numbers, the marker points and the
// GW_COLL report.
#include "scene/static_world_plan.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scene/build_instances.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace {

using scene::HidePatterns;
using scene::MeshInstance;
using scene::StaticDraw;

// In these tests SKIP keeps an instance from being drawn, except for the unmarked kind 0xE8; TINT
// takes a colour from the zones for unmarked kinds; MARKER adds a marker point for marked kinds
// that are drawn and are not rooms.
constexpr std::uint32_t SKIP = 0x10, TINT = 0x800, MARKER = 0x40000;

// The plan takes a function instead of the patterns themselves because it reads them again while
// it walks the instances; a later test counts those readings.
scene::HideReader hide_nothing() {
    return [] { return HidePatterns(); };
}

MeshInstance at(std::uint64_t mesh, std::uint32_t kind, Vec3 position) {
    // The position is stored both as a field and in the transform's last row. Keeping the two
    // equal means a result does not depend on which one the plan reads.
    Mat4 transform = scene::IDENTITY;
    transform[3] = {position.x, position.y, position.z, 1.0f};
    MeshInstance instance;
    instance.kind = kind;
    instance.position = position;
    instance.mesh = mesh;
    instance.transform = transform;
    return instance;
}

world::CelZone zone(Vec3 lo, Vec3 hi, world::ZoneColour colour) {
    world::CelZone z;
    z.box_min = lo;
    z.box_max = hi;
    z.colour_a = colour;
    z.colour_b = {1, 2, 3};  // never the tint
    return z;
}

TEST(StaticWorldPlan, RoomsAndOtherMeshesTakeTheirNumbersAndCelsBeforeAnySkip) {
    kit::LevelKit kit;
    kit.part(1, "main");
    const std::size_t plain = kit.model({.name = "plain"}).entity;
    const std::size_t skipped = kit.model({.name = "skipped", .flags = SKIP}).entity;
    const auto place = [&](std::uint32_t kind, std::size_t model) {
        return kit.place({.kind_word = kind, .entity_index = static_cast<std::uint16_t>(model)});
    };
    place(0xC023, plain);    // room 0
    place(0x8001, plain);    // cel entry 0
    place(0x8001, skipped);  // cel entry 1, not drawn
    place(0xC047, skipped);  // room 1, not drawn
    place(0x8001, plain);    // cel entry 2
    place(0x8022, plain);    // a wire: neither an instance nor a cel entry
    place(0x0001, plain);    // unmarked: not an instance with `flagged_only`
    place(0x00E2, plain);    // unmarked on no key path: last, with no cel
    const Level level = kit.level();
    world::CelGraph graph;
    // Indexed by placement: the marked meshes at 1, 2 and 4 have cels 5, 6 and 7. The values at
    // the rooms (0 and 1) and at the wire (8) must not turn up in any result.
    graph.placement_cells = {0, 5, 6, 1, 7, 8, 12, 9};
    graph.zone_cells = {10};  // room 1 has no entry: none

    const scene::GatheredInstances gathered = scene::gather_level_instances(level, true, nullptr, 1);
    // Eight placements give six instances: the wire and the unmarked 0x0001 drop out, and the
    // unmarked 0x00E2 comes last.
    ASSERT_EQ(gathered.mesh_instances.size(), 6u);
    const scene::StaticWorldPlan plan =
        scene::plan_static_world(level, gathered.mesh_instances, graph, {}, true, false, hide_nothing());
    const Vec3 white{1, 1, 1};
    // Each entry holds the instance, the tint, the room number and the cel, with -1 for none. The
    // skipped instance 2 still uses up cel entry 1, so instance 4 takes entry 2, cel 7; counting
    // only what is drawn would give it 6. Room 0 gets its cel, 10, from zone_cells.
    const std::vector<StaticDraw> want = {{0, white, 0, 10}, {1, white, -1, 5}, {4, white, -1, 7}, {5, white, -1, -1}};
    EXPECT_EQ(plan.draws, want);
    EXPECT_EQ(scene::placement_cel_list(level, graph, true),
              (std::vector<std::optional<std::uint32_t>>{5, 6, 7, std::nullopt}));
    // With the last argument false, the unmarked placements 6 and 7 have entries of their own,
    // cels 12 and 9, in place of the single empty one.
    EXPECT_EQ(scene::placement_cel_list(level, graph, false),
              (std::vector<std::optional<std::uint32_t>>{5, 6, 7, 12, 9}));
}

TEST(StaticWorldPlan, DropsSkippedAndObjectKindsAndReportsCollisionWithoutDrawing) {
    struct Row {
        const char* name;
        std::uint32_t kind;
        std::uint32_t flags;
        bool geometry;
        bool collision;
        bool drawn;
        const char* report;  // the flags, has_mesh and skipped of the line; null: none
    };
    // A line is expected only for a model with collision, and then when it has no geometry or when
    // a plain 0x8001 mesh is skipped; a skipped door with geometry gives none. The word skipped
    // follows flag 0x10, not the outcome: the door without geometry is not drawn, yet its line
    // says skipped=false.
    const std::vector<Row> rows = {
        {"drawn and colliding", 0x8001, 0, true, true, true, nullptr},
        {"colliding without geometry", 0x8001, 0, false, true, true, "0x0, has_mesh=false, skipped=false"},
        {"neither", 0x0001, 0, false, false, true, nullptr},
        {"skipped door with geometry", 0x80DB, SKIP, true, true, false, nullptr},
        {"skipped searchlight without geometry", 0x80DE, SKIP, false, true, false,
         "0x10, has_mesh=false, skipped=true"},
        {"skipped mesh with geometry", 0x8001, SKIP, true, true, false, "0x10, has_mesh=true, skipped=true"},
        {"skipped without collision", 0x8001, SKIP, true, false, false, nullptr},
        {"kind 0xE8 unmarked", 0x00E8, SKIP | TINT, true, true, true, nullptr},
        {"kind 0xE8 marked", 0x80E8, SKIP, true, false, false, nullptr},
        {"flag 0x10 unmarked", 0x0001, SKIP, true, false, false, nullptr},
        {"kind 0xFC", 0x00FC, 0, true, true, false, nullptr},
        {"door without geometry", 0x00DB, 0, false, true, false, "0x0, has_mesh=false, skipped=false"},
    };
    // Every case also runs with the report off, which must leave the draws as they are and the
    // report empty.
    for (const bool report_on : {false, true}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (report_on ? " (GW_COLL)" : ""));
            kit::LevelKit kit;
            kit.part(1, "main");
            kit.model({.name = "x"});  // shifts the model to index 1
            const KitTriangle tri{{Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 0, 1}}};
            // The blank and the tab around the name must be gone in the report. The collision
            // holds two triangles, which is the count the line must give.
            kit.model({.name = " wall\t",
                       .flags = row.flags,
                       .collision = row.collision ? std::optional<Triangles>(Triangles{tri, tri}) : std::nullopt});
            Level level = kit.level();
            if (row.geometry) give_geometry(level, {0, 1});
            const MeshInstance instances[] = {at(1, row.kind, {1.0f, -2.5f, 3.0f})};
            const scene::StaticWorldPlan plan =
                scene::plan_static_world(level, instances, {}, {}, true, report_on, hide_nothing());
            EXPECT_EQ(plan.draws.size(), row.drawn ? 1u : 0u);
            if (report_on && row.report) {
                EXPECT_EQ(plan.collision_report,
                          std::vector<std::string>{
                              std::string("coll: invisible wall \"wall\" (map 0 obj 1): 2 tris, flags ") + row.report +
                              " at [1.0, -2.5, 3.0]"});
            } else {
                EXPECT_TRUE(plan.collision_report.empty());
            }
        }
    }
}

TEST(StaticWorldPlan, TintsUnmarkedFlaggedMeshesWithTheSmallestZoneAtTheirReferencePoint) {
    // A channel loses one step before the division by 255, and 0 stays 0: 255 becomes 254/255, 128
    // becomes 127/255 and 64 becomes 63/255.
    const float full = 254.0f / 255.0f;
    const std::vector<world::CelZone> zones = {
        zone({0, 0, 0}, {10, 10, 10}, {255, 255, 255}),
        zone({2, 2, 2}, {4, 4, 4}, {128, 64, 0}),  // inside the first
        zone({2, 2, 2}, {4, 4, 4}, {9, 9, 9}),     // the same volume, later: loses
        zone({20, 0, 0}, {30, 10, 10}, {100, 0, 255}),
    };
    struct Row {
        const char* name;
        std::uint32_t kind;
        std::uint32_t flags;
        Vec3 position;  // the reference point is one unit above it
        Vec3 tint;
    };
    // The point (3, 3, 3) lies in the first three zones. The volumes are 1000, 8 and 8, so the
    // second wins, being the earlier of the two smallest. The point (10, 10, 10) is a corner of
    // the outer box and still counts as inside. A flagged mesh in no zone gets 254/255, which
    // differs from the plain 1 of an untinted one.
    const std::vector<Row> rows = {
        {"nested: the smaller", 0x0001, TINT, {3, 2, 3}, {127.0f / 255.0f, 63.0f / 255.0f, 0.0f}},
        {"on the outer box's face", 0x0001, TINT, {10, 9, 10}, {full, full, full}},
        {"another zone", 0x0001, TINT, {25, 5, 5}, {99.0f / 255.0f, 0.0f, full}},
        {"in no zone: not white", 0x0001, TINT, {50, 0, 0}, {full, full, full}},
        {"marked", 0x8001, TINT, {3, 2, 3}, {1, 1, 1}},
        {"without the flag", 0x0001, 0, {3, 2, 3}, {1, 1, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        kit::LevelKit kit;
        kit.part(1, "main");
        kit.model({.name = "lamp", .flags = row.flags, .bounds_centre = {0, 1, 0}});
        const Level level = kit.level();
        const MeshInstance instances[] = {at(0, row.kind, row.position)};
        const scene::StaticWorldPlan plan =
            scene::plan_static_world(level, instances, {}, zones, true, false, hide_nothing());
        ASSERT_EQ(plan.draws.size(), 1u);
        EXPECT_EQ(plan.draws[0].tint, row.tint);
    }
}

TEST(StaticWorldPlan, MarksFlaggedMarkedMeshesThatAreDrawnAndReadsHidePatternsPerInstance) {
    kit::LevelKit kit;
    kit.part(1, "main");
    kit.model({.name = "beacon", .flags = MARKER, .bounds_centre = {0, 2, 0}});
    kit.model({.name = "crate", .flags = MARKER, .bounds_centre = {0, 2, 0}});
    kit.model({.name = "hidden", .flags = SKIP});
    const Level level = kit.level();
    const MeshInstance instances[] = {
        at(0, 0x8001, {1, 0, 0}),  // marker
        at(0, 0x0001, {2, 0, 0}),  // unmarked: no marker
        at(0, 0xC023, {3, 0, 0}),  // a room: no marker
        at(2, 0x8001, {4, 0, 0}),  // skipped before the name test
        at(1, 0x8001, {5, 0, 0}),  // hidden by the second reading: no marker
        at(0, 0x8001, {6, 0, 0}),  // marker
    };
    // The first reading hides nothing and every later one hides two patterns, so the result shows
    // whether the plan reads once or per instance. Instance 0 passes on the first reading; the
    // later beacons match "beac", a part of their name, and the crate matches in full.
    std::size_t reads = 0;
    const scene::HideReader read = [&reads] {
        ++reads;
        return HidePatterns(reads >= 2 ? std::optional<std::string_view>("crate,beac") : std::nullopt);
    };
    const scene::StaticWorldPlan plan = scene::plan_static_world(level, instances, {}, {}, true, false, read);
    // Six instances but five readings: the skipped one is dropped before the patterns are asked
    // for.
    EXPECT_EQ(reads, 5u);
    std::vector<std::size_t> drawn;
    for (const StaticDraw& d : plan.draws) drawn.push_back(d.instance);
    EXPECT_EQ(drawn, (std::vector<std::size_t>{0}));
    EXPECT_EQ(plan.marker_points, (std::vector<Vec3>{{1, 2, 0}}));

    const scene::StaticWorldPlan unhidden =
        scene::plan_static_world(level, instances, {}, {}, true, false, hide_nothing());
    // With nothing hidden, instances 0, 4 and 5 give points, each the position plus the model's
    // bounds centre: (5, 0, 0) with (0, 2, 0) gives (5, 2, 0). Instances 1 and 2 carry the same
    // model flag but are unmarked and a room.
    EXPECT_EQ(unhidden.marker_points, (std::vector<Vec3>{{1, 2, 0}, {5, 2, 0}, {6, 2, 0}}));
}

TEST(StaticWorldPlan, AnInstanceOutsideTheLevelIsTheCallersFault) {
    kit::LevelKit kit;
    kit.part(1, "main");
    kit.model({.name = "only"});
    const Level level = kit.level();
    // The level has one model, so index 1 is the first invalid one. The plan must throw instead of
    // quietly leaving the instance out.
    const MeshInstance instances[] = {at(1, 0x0001, {})};
    EXPECT_THROW(scene::plan_static_world(level, instances, {}, {}, true, false, hide_nothing()), std::logic_error);
}

}  // namespace
}  // namespace gw::test
