/*
 * Builds small synthetic levels, runs them through Scene::build and checks what comes out for
 * coronas, wires, ladders, vehicles, destructibles and a range of other placement kinds. Each test
 * fills a CharacterLevel with models and placements, build_scene_of turns it into a Scene, and the
 * checks read back drawn vertices, per-kind counts, bounds, anchors and keys. The tests rely on a
 * drawn model yielding 6 indices, so sizes are multiples of 6 and tell how many meshes were drawn.
 * Flags, vertices, mesh words and tables must be set before the build, as the whole scene comes
 * from that single call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/mp/match_start.hpp"
#include "scene/build.hpp"
#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"
#include "support/scene/hide_variable.hpp"

namespace gw::scene {
namespace {

using test::CharacterLevel;
using test::HideVariable;

// Other models need ids that differ from this one; the destructible test counts upwards from it,
// using MODEL + 1 and MODEL + 2.
constexpr std::uint32_t MODEL = 0x02000700;
constexpr std::uint32_t CORONA = 0x3E, WIRE = 0x22, LADDER = 0x3A;

// The level stays with the caller, while the tables and the timeline live only for the duration of
// the call. A null match builds the level without match settings, which several cases below expect
// to differ from a match with everything switched on.
Scene build_scene_of(const CharacterLevel& k, bool flagged_only, const mp::MatchStart* match = nullptr,
                     std::uint32_t level_id = 0x07000005) {
    LoadTimeline timeline;
    const sim::SceneBuildTables tables = test::character_tables(level_id);
    return Scene::build(k.level, flagged_only, k.skeletons, k.banks, &tables, 1, match, timeline,
                        system_build_clock());
}

// The positions of the vertices the static world's draws use.
std::vector<Vec3> static_positions(const Scene& scene) {
    std::vector<Vec3> out;
    // Only group 2 counts as the static world here. Indices address the scene's shared vertex
    // array directly, with no base to add, and a vertex used by two triangles is listed twice, so
    // the size of the result is the number of indices drawn.
    for (const DrawRecord& d : scene.draws)
        if (d.group == 2)
            for (std::uint32_t i = 0; i < d.index_count; ++i)
                out.push_back(scene.vertices[scene.indices[d.first_index + i]].position);
    return out;
}

// Each case places one model once and compares the number of indices drawn: 6 when the kind's own
// rule draws it, plus `world` when the general gather draws the placement as ordinary geometry.
TEST(BuildMisc, WhichCoronasWiresAndLaddersAreDrawn) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint32_t flags = 0;
        std::string mesh_name = "mesh";
        bool flagged_only = true;
        std::optional<std::string> hide{};
        bool geometry = true;
        bool drawn = true;
        std::size_t world = 0;  // indices the static world draws for the placement itself
    };
    // Flag bits have kind-specific effects: 0x10 stops coronas and ladders but not wires, and
    // 0x400 stops ladders but not coronas. With flagged_only false the gather itself draws the
    // ladder, hence world = 6 and drawn = false, so it does not appear twice. The hide text is
    // split at commas and matched as case-sensitive substrings: "ladder01" contains "lad",
    // "border" contains "der", and "LADDER" contains neither. That last case also shows that the
    // empty piece between two commas matches nothing.
    const std::vector<Case> cases = {
        {.name = "corona", .kind = CORONA},
        {.name = "corona with flag bit 4", .kind = CORONA, .flags = 0x10, .drawn = false},
        {.name = "corona with flag bit 10", .kind = CORONA, .flags = 0x400},
        {.name = "wire with flag bit 4", .kind = WIRE, .flags = 0x10},
        {.name = "wire of every placement", .kind = WIRE, .flagged_only = false},  // the gather drops wires
        {.name = "ladder", .kind = LADDER},
        {.name = "ladder with flag bit 4", .kind = LADDER, .flags = 0x10, .drawn = false},
        {.name = "ladder with flag bit 10", .kind = LADDER, .flags = 0x400, .drawn = false},
        {.name = "ladder without geometry", .kind = LADDER, .geometry = false, .drawn = false},
        {.name = "no ladder for every placement", .kind = LADDER, .flagged_only = false, .drawn = false, .world = 6},
        {.name = "ladder hidden by its first pattern",
         .kind = LADDER,
         .mesh_name = "ladder01",
         .hide = "lad,,der",
         .drawn = false},
        {.name = "ladder hidden by its second pattern",
         .kind = LADDER,
         .mesh_name = "border",
         .hide = "lad,,der",
         .drawn = false},
        {.name = "ladder matching no pattern", .kind = LADDER, .mesh_name = "LADDER", .hide = "lad,,der"},
        {.name = "an empty GW_HIDE hides nothing", .kind = LADDER, .mesh_name = "ladder", .hide = ""},
        {.name = "a corona is never hidden", .kind = CORONA, .mesh_name = "ladder", .hide = "lad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed before the scene is built and alive until the end of the iteration, so the
        // setting covers the whole build of its own case.
        const HideVariable hide(c.hide);
        CharacterLevel k;
        k.add_model(MODEL, false, {}, c.mesh_name, c.flags);
        // The model stays in the level and its id still resolves; only its vertices are gone. This
        // tests the missing geometry apart from a missing model.
        if (!c.geometry) k.level.parts[0].entities[0].graphics.packets[0].batches[0].vertices.clear();
        k.place(c.kind, {5, 0, 0}, {}, static_cast<std::int32_t>(MODEL));
        EXPECT_EQ(static_positions(build_scene_of(k, c.flagged_only)).size(), c.world + (c.drawn ? 6 : 0));
    }
}

// A placement names its mesh by id, and only the id -1 makes the mesh word count. An unknown id
// draws nothing even when the word, 0 in that case, would point at an existing mesh.
TEST(BuildMisc, PlacementMeshByIdOrByMeshWord) {
    struct Case {
        const char* name;
        std::int32_t model_id;
        std::uint16_t mesh_word;
        std::size_t meshes;
    };
    const std::vector<Case> cases = {
        {"by id", static_cast<std::int32_t>(MODEL), 7, 1},
        {"an id the mesh index lacks", 0x02000701, 0, 0},
        {"all ones: the primary part's mesh at the word", -1, 1, 1},
        {"all ones: a word at the mesh count", -1, 2, 0},
    };
    for (const Case& c : cases)
        for (const std::uint32_t kind : {CORONA, WIRE, LADDER}) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind);
            CharacterLevel k;
            k.add_model(MODEL, false);
            k.add_model(0x02000702, false);
            const std::size_t at = k.place(kind, {}, {}, c.model_id);
            // place() is given no mesh word, so it is written into the stored placement
            // afterwards, through the index place() returned.
            k.level.parts[0].placements[at].entity_index = c.mesh_word;
            EXPECT_EQ(static_positions(build_scene_of(k, true)).size(), 6 * c.meshes);
        }
}

// The corona's rotation is built from its angles with the third one's sign
// flipped; wires and ladders use their angles as they are.
TEST(BuildMisc, CoronaTurnsTheOtherWayAboutTheThirdAxis) {
    // All three angles and all corner coordinates are nonzero, so flipping the third angle really
    // moves the corner. With a zero angle or a corner at the origin, drawn_by and not_by could
    // give the same point and the test would prove nothing.
    const Vec3 angles{0.1f, 0.2f, 0.3f}, position{10.0f, -2.0f, 4.0f}, corner{1.0f, 0.5f, -0.25f};
    const Vec3 flipped{0.1f, 0.2f, -0.3f};
    struct Case {
        std::uint32_t kind;
        Mat4 drawn_by;
        Mat4 not_by;
    };
    // Coronas also go through a different function, rotation_from_angles_b. Their not_by matrix
    // uses that same function with the unflipped angles, so the sign is the only difference
    // between the two.
    const std::vector<Case> cases = {
        {CORONA, rotation_from_angles_b(flipped, position), rotation_from_angles_b(angles, position)},
        {WIRE, rotation_from_angles(angles, position), rotation_from_angles(flipped, position)},
        {LADDER, rotation_from_angles(angles, position), rotation_from_angles(flipped, position)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CharacterLevel k;
        k.add_model(MODEL, false, corner);
        k.place(c.kind, position, {}, static_cast<std::int32_t>(MODEL), angles);
        const std::vector<Vec3> drawn = static_positions(build_scene_of(k, true));
        // The comparison is exact, without a tolerance: the scene must arrive at the very same
        // floats as transform_point with the expected matrix.
        EXPECT_NE(std::ranges::find(drawn, transform_point(c.drawn_by, corner)), drawn.end());
        EXPECT_EQ(std::ranges::find(drawn, transform_point(c.not_by, corner)), drawn.end());
    }
}

constexpr std::uint32_t SWITCHED = 0x3B, VEHICLE = 0xDA, DESTRUCTIBLE = 0xE1;
// On this level a match draws no vehicles even when its settings ask for them; a build without a
// match still draws them.
constexpr std::uint32_t NO_VEHICLE_LEVEL = 0x0700004B;
constexpr std::uint32_t VARIANT_A = 0x02000194, VARIANT_B = 0x02000B4D, VARIANT_C = 0x02000B4E;
constexpr std::uint32_t EXTRA_ROTATED = 0x02000502, EXTRA_UPRIGHT = 0x02000505;

// The settings of a match: vehicles by `vehicles`, the turrets and the
// destructibles kept when set.
mp::MatchStart match_with(std::uint32_t vehicles, bool turrets = true, bool destructibles = true,
                          std::uint32_t seed = 0) {
    // The tests use these values of `vehicles`: 0 draws none, 1 the placement's own mesh with the
    // extras, 2 the variants, and 3 lets the seed choose for each vehicle. The seed matters only
    // for that random choice.
    mp::MatchStart m;
    m.vehicles = vehicles;
    m.gun_turrets = turrets ? 1 : 0;
    m.destructibles = destructibles ? 1 : 0;
    m.match_seed = seed;
    return m;
}

// The colour of the static vertex drawn at `at`, none when nothing is.
std::optional<std::array<std::uint8_t, 3>> static_colour_at(const Scene& scene, Vec3 at) {
    for (const DrawRecord& d : scene.draws)
        if (d.group == 2)
            for (std::uint32_t i = 0; i < d.index_count; ++i) {
                // The first vertex found at exactly this position decides, so callers must keep
                // other meshes away from the point they ask about. The fourth colour byte is left
                // out of the result.
                const Vertex& v = scene.vertices[scene.indices[d.first_index + i]];
                if (v.position == at) return std::array<std::uint8_t, 3>{v.colour[0], v.colour[1], v.colour[2]};
            }
    return std::nullopt;
}

// Exact float equality, so the expected point has to be computed by the same matrix steps as the
// scene's.
bool drawn_at(const std::vector<Vec3>& drawn, Vec3 at) { return std::ranges::find(drawn, at) != drawn.end(); }

// Which placements are counted and which drawn, by kind, match settings and
// the model's flags, geometry and name.
TEST(BuildMisc, MiscPlacementsAdmittedCountedOrDrawn) {
    // Counted and drawn are separate outcomes: a kind such as 0xD8 gets its entry in drawn_kinds
    // while the static world has no vertices for it. The defaults describe a placement that is
    // neither, so a case states only what it expects beyond that.
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::optional<mp::MatchStart> match{};
        std::uint32_t flags = 0;
        std::vector<PlacementParam> tags{};
        bool companion_entry = false;  // the model's companion table entry names a model
        bool geometry = true;
        std::optional<std::string> hide{};
        std::uint32_t level_id = 0x07000005;
        std::uint64_t counted = 0;
        bool drawn = false;
    };
    // For 0x3B the first parameter with tag 0 decides: {0, 0} followed by {0, 5} is counted, while
    // {1, 0} followed by {0, 5} is not, because tag 1 is passed over and 5 is the value found. The
    // hide text "es,xx" matches the model's name "test mesh" through "es" and suppresses the count
    // as well as the drawing. With vehicles set to 2 and no variant model in the level, nothing is
    // drawn; there is no fallback to the own mesh.
    const std::vector<Case> cases = {
        {.name = "a plain kind is drawn", .kind = 0x30, .counted = 1, .drawn = true},
        {.name = "each of the drawn kinds", .kind = 0xFD, .counted = 1, .drawn = true},
        {.name = "a kind not handled", .kind = 0x31},
        {.name = "flag bit 4 skips a drawn kind", .kind = 0x4A, .flags = 0x10},
        {.name = "flag bit 10 skips", .kind = 0x30, .flags = 0x400},
        {.name = "flag bit 10 skips a counted kind", .kind = 0xD8, .flags = 0x400},
        {.name = "no geometry", .kind = 0xFE, .geometry = false},
        {.name = "hidden: neither drawn nor counted", .kind = 0xD8, .hide = "es,xx"},
        {.name = "not hidden by another name", .kind = 0xD8, .hide = "xx", .counted = 1},
        {.name = "0x2E drawn without a companion entry", .kind = 0x2E, .counted = 1, .drawn = true},
        {.name = "0x2E counted with one", .kind = 0x2E, .companion_entry = true, .counted = 1},
        {.name = "0x2E goes on with flag bit 4", .kind = 0x2E, .flags = 0x10, .counted = 1, .drawn = true},
        {.name = "0xD5 goes on with flag bit 4", .kind = 0xD5, .flags = 0x10, .counted = 1, .drawn = true},
        {.name = "0xD8 counted with flag bit 4", .kind = 0xD8, .flags = 0x10, .counted = 1},
        {.name = "0xFE counted", .kind = 0xFE, .counted = 1},
        {.name = "0x71 counted", .kind = 0x71, .counted = 1},
        {.name = "0x71 with flag bit 4", .kind = 0x71, .flags = 0x10},
        {.name = "0x3B without a tag 0 counted", .kind = SWITCHED, .counted = 1},
        {.name = "0x3B with tag 0 holding 0", .kind = SWITCHED, .tags = {{0, 0}, {0, 5}}, .counted = 1},
        {.name = "0x3B with tag 0 holding 5", .kind = SWITCHED, .tags = {{1, 0}, {0, 5}}},
        {.name = "turret without a match", .kind = 0x34, .counted = 1},
        {.name = "turret kept by the match", .kind = 0x34, .match = match_with(1), .counted = 1},
        {.name = "turret off in the match", .kind = 0x34, .match = match_with(1, false)},
        {.name = "turret with flag bit 4", .kind = 0x34, .flags = 0x10},
        {.name = "destructible without a match", .kind = DESTRUCTIBLE, .counted = 1, .drawn = true},
        {.name = "destructible kept by the match", .kind = DESTRUCTIBLE, .match = match_with(1), .counted = 1,
         .drawn = true},
        {.name = "destructible off in the match", .kind = DESTRUCTIBLE, .match = match_with(1, true, false)},
        {.name = "destructible with flag bit 4", .kind = DESTRUCTIBLE, .flags = 0x10},
        {.name = "vehicle without a match", .kind = VEHICLE, .counted = 1, .drawn = true},
        {.name = "vehicle on this level without a match", .kind = VEHICLE, .level_id = NO_VEHICLE_LEVEL,
         .counted = 1, .drawn = true},
        {.name = "vehicles off", .kind = VEHICLE, .match = match_with(0)},
        {.name = "vehicles: their own meshes", .kind = VEHICLE, .match = match_with(1), .counted = 1, .drawn = true},
        {.name = "no vehicles on this level in a match", .kind = VEHICLE, .match = match_with(1),
         .level_id = NO_VEHICLE_LEVEL},
        {.name = "vehicles: variants, none of which exists", .kind = VEHICLE, .match = match_with(2)},
        {.name = "vehicle with flag bit 4", .kind = VEHICLE, .flags = 0x10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HideVariable hide(c.hide);
        CharacterLevel k;
        k.add_model(MODEL, false, {3, 0, 0}, "test mesh", c.flags);
        if (!c.geometry) k.level.parts[0].entities[0].graphics.packets[0].batches[0].vertices.clear();
        // Entry 0 names the first model, so zero is a valid entry and not a mark for "none"; the
        // destructible cases use -1 for that.
        if (c.companion_entry) k.level.parts[0].entity_refs = {0};
        k.place(c.kind, {5, 0, 0}, c.tags, static_cast<std::int32_t>(MODEL));
        const Scene scene = build_scene_of(k, true, c.match ? &*c.match : nullptr, c.level_id);
        std::map<std::uint8_t, std::uint64_t> counted;
        // A kind that was not admitted must be absent from the map. An entry holding 0 would make
        // the comparison of the two maps fail.
        if (c.counted != 0) counted[static_cast<std::uint8_t>(c.kind)] = c.counted;
        EXPECT_EQ(scene.drawn_kinds, counted);
        EXPECT_EQ(static_positions(scene).size(), c.drawn ? 6u : 0u);
    }
}

// A level with one vehicle model (own mesh at (0, 0, 0)), the three variant
// meshes and the two extras, each at its own local point.
struct VehicleLevel {
    // Each mesh has a different local point, so a position found among the drawn vertices tells
    // which mesh was drawn and by which matrix. The strips are one unit wide and can share
    // corners, which is why the tests check the total size as well.
    static constexpr Vec3 OWN{0, 0, 0}, A{1, 0, 0}, B{0, 1, 0}, C{0, 0, 1}, ROTATED{2, 0, 0}, UPRIGHT{0, 2, 0};
    CharacterLevel k;
    // The order of adding fixes the entity indices: the own mesh is 0 and the variants are 1, 2
    // and 3. A test below reaches variant B through index 2, so a model added in between would
    // break it.
    explicit VehicleLevel(bool variants = true, bool extras = true) {
        k.add_model(MODEL, false, OWN);
        if (variants) {
            k.add_model(VARIANT_A, false, A);
            k.add_model(VARIANT_B, false, B);
            k.add_model(VARIANT_C, false, C);
        }
        if (extras) {
            k.add_model(EXTRA_ROTATED, false, ROTATED);
            k.add_model(EXTRA_UPRIGHT, false, UPRIGHT);
        }
    }
};

TEST(BuildMisc, VehicleDrawsItsOwnMeshAndExtrasOrTheRaisedVariants) {
    const Vec3 position{10, 2, -4}, angles{0.3f, 0.7f, -0.2f};
    const Mat4 placed = rotation_from_angles(angles, position);
    // Row 3 of the matrix holds the translation, and element 1 of that row is the height. With the
    // position (10, 2, -4) the raised height is 3.5.
    Mat4 raised = placed;
    raised[3][1] = raised[3][1] + 1.5f;
    // Takes over the raised translation but none of the rotation. Variant C's point (0, 0, 1)
    // therefore lands at (10, 3.5, -3), whatever the placement's angles are.
    Mat4 raised_upright = IDENTITY;
    raised_upright[3] = raised[3];
    Mat4 upright = IDENTITY;
    upright[3] = placed[3];

    // Expects the own mesh and the first extra to follow the placement's rotation and the second
    // extra to take its position only. The size 18 is three meshes of 6 indices, which rules out
    // variants on top.
    const auto own_and_extras = [&](const std::vector<Vec3>& drawn) {
        EXPECT_TRUE(drawn_at(drawn, transform_point(placed, VehicleLevel::OWN)));
        EXPECT_TRUE(drawn_at(drawn, transform_point(placed, VehicleLevel::ROTATED)));
        EXPECT_TRUE(drawn_at(drawn, transform_point(upright, VehicleLevel::UPRIGHT)));
        EXPECT_EQ(drawn.size(), 18u);
    };
    {
        SCOPED_TRACE("variants");
        VehicleLevel v;
        v.k.place(VEHICLE, position, {}, static_cast<std::int32_t>(MODEL), angles);
        const mp::MatchStart match = match_with(2);
        const Scene scene = build_scene_of(v.k, true, &match);
        const std::vector<Vec3> drawn = static_positions(scene);
        EXPECT_TRUE(drawn_at(drawn, transform_point(raised, VehicleLevel::A)));
        EXPECT_TRUE(drawn_at(drawn, transform_point(raised, VehicleLevel::B)));
        EXPECT_TRUE(drawn_at(drawn, transform_point(raised_upright, VehicleLevel::C)));
        EXPECT_EQ(drawn.size(), 18u);  // neither the own mesh nor the extras
        // One placement adds one to the count for each mesh it draws, so a single vehicle with
        // three variants counts 3.
        EXPECT_EQ(scene.drawn_kinds, (std::map<std::uint8_t, std::uint64_t>{{VEHICLE, 3}}));
        // Bounds that nothing has grown remain inverted, with min above max.
        EXPECT_GT(scene.bounds.min.x, scene.bounds.max.x) << "variants do not grow the scene's bounds";
    }
    for (const bool with_match : {false, true}) {
        SCOPED_TRACE(with_match ? "own mesh in a match" : "own mesh without a match");
        VehicleLevel v;
        v.k.place(VEHICLE, position, {}, static_cast<std::int32_t>(MODEL), angles);
        const mp::MatchStart match = match_with(1);
        const Scene scene = build_scene_of(v.k, true, with_match ? &match : nullptr);
        own_and_extras(static_positions(scene));
        // The own mesh and the two extras make up the 3.
        EXPECT_EQ(scene.drawn_kinds, (std::map<std::uint8_t, std::uint64_t>{{VEHICLE, 3}}));
        // Only the own mesh grows the bounds: its strip spans x 0..1, y 0..1 before the placement.
        const Vec3 own = transform_point(placed, VehicleLevel::OWN);
        EXPECT_LE(scene.bounds.min.x, own.x);
        EXPECT_GE(scene.bounds.max.x, own.x);
        // The upright extra's point is at y = 2 + 2 = 4. The bounds end below it, so the extra was
        // drawn without being included.
        EXPECT_LT(scene.bounds.max.y, transform_point(upright, VehicleLevel::UPRIGHT).y);
    }
    {
        SCOPED_TRACE("a missing variant is passed over");
        VehicleLevel v(true, false);
        // Without its vertices variant B cannot be drawn, but A and C still are: 2 meshes, 12
        // indices and a count of 2. The setting 7 used here draws the variants just as 2 does
        // above.
        v.k.level.parts[0].entities[2].graphics.packets[0].batches[0].vertices.clear();  // variant B
        v.k.place(VEHICLE, position, {}, static_cast<std::int32_t>(MODEL), angles);
        const mp::MatchStart match = match_with(7);
        const Scene scene = build_scene_of(v.k, true, &match);
        EXPECT_EQ(static_positions(scene).size(), 12u);
        EXPECT_EQ(scene.drawn_kinds, (std::map<std::uint8_t, std::uint64_t>{{VEHICLE, 2}}));
    }
}

// In a random match each vehicle's choice follows one seeded recurrence over
// the vehicles in placement order, a vehicle whose mesh does not resolve
// taking its step too.
TEST(BuildMisc, RandomVehicleChoiceFollowsTheMatchSeed) {
    constexpr std::size_t VEHICLES = 1000;
    for (const std::uint32_t match_seed : {0u, 0x9E3779B9u}) {
        SCOPED_TRACE(match_seed);
        // Without the extras an own-mesh vehicle draws exactly one mesh, which keeps the final
        // count simple: 3 for a variant vehicle and 1 for any other.
        VehicleLevel v(true, false);
        for (std::size_t i = 0; i < VEHICLES; ++i) {
            // Every seventh vehicle, starting with number 3, names an id that no model in the
            // level has. It draws nothing but must still advance the sequence.
            const bool resolves = i % 7 != 3;
            v.k.place(VEHICLE, {static_cast<float>(10 * i), 0, 0}, {},
                      resolves ? static_cast<std::int32_t>(MODEL) : 0x02000999);
            // At height 50 the neighbour's vertices cannot be mistaken for those of the vehicle at
            // the same x.
            if (i % 5 == 0) v.k.place(0x30, {static_cast<float>(10 * i), 50, 0});  // not a vehicle: no step
        }
        const mp::MatchStart match = match_with(3, true, true, match_seed);
        const Scene scene = build_scene_of(v.k, true, &match);
        const std::vector<Vec3> drawn = static_positions(scene);

        // The test repeats the scene's choice on its own, so this constant, the multiplier and the
        // threshold below must stay equal to what the build uses.
        std::uint32_t seed = match_seed ^ 0x63CB0FBBu;
        std::uint64_t variants = 0, own = 0;
        for (std::size_t i = 0; i < VEHICLES; ++i) {
            // The low half is multiplied and the high half added as a carry. The largest result is
            // 65535 * 30904, which fits in 32 bits. For match seed 0 the start is 0x63CB0FBB:
            // 0x0FBB * 30903 + 0x63CB = 124471928, whose low half is 0x4A78.
            seed = (seed & 0xFFFFu) * 30903u + (seed >> 16);
            // In that example 0x4A70 is below 0x8290, so the first vehicle gets the variants. The
            // threshold is 33424 of 65536, about 51 percent of the range.
            const bool variant = (seed & 0xFFF0u) < 0x8290u;
            // A zero angle's rotation rows are the console's, not exactly the identity's.
            Mat4 raised = rotation_from_angles({}, {static_cast<float>(10 * i), 0, 0});
            raised[3][1] = raised[3][1] + 1.5f;
            // Comes after the step of the seed on purpose. Skipping earlier would shift the
            // sequence for all the vehicles that follow.
            if (i % 7 == 3) continue;
            if (variant)
                ++variants;
            else
                ++own;
            // Both directions are checked, so a vehicle that draws variants and own mesh together
            // fails too. The 1.5 units of height keep the two apart, and the spacing of 10
            // separates neighbouring vehicles. A mismatch ends the test, since one missed step
            // would upset the rest.
            ASSERT_EQ(drawn_at(drawn, transform_point(raised, VehicleLevel::A)), variant) << i;
            ASSERT_EQ(drawn_at(drawn, {static_cast<float>(10 * i), 0, 0}), !variant) << i;
        }
        // Both outcomes must occur for this seed, otherwise the loop would have checked only one
        // branch.
        EXPECT_GT(variants, 0u);
        EXPECT_GT(own, 0u);
        // The neighbours stand at every fifth index, which gives 200 of them.
        EXPECT_EQ(scene.drawn_kinds,
                  (std::map<std::uint8_t, std::uint64_t>{{0x30, VEHICLES / 5}, {VEHICLE, 3 * variants + own}}));
    }
}

// A model with the light point flag takes its cel's colour at its moved
// reference point, each byte scaled by 255/256; outside every cel that is
// 254/255 of white. The strip's own colour is (200, 100, 50).
TEST(BuildMisc, MiscMeshesTakeTheCelColourAtTheirReferencePoint) {
    using Rgb = std::array<std::uint8_t, 3>;
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint32_t flags;
        std::optional<Rgb> cel;  // a room whose box holds the reference point
        Rgb colour;
    };
    // With the cel (128, 255, 64), 128 scales to about 127 and 200 * 127 / 255 = 99.6 gives 100;
    // 255 scales to 254 and 100 * 254 / 255 gives 100; 64 scales to about 63 and 50 * 63 / 255
    // gives 12. Without a cel, 200 * 254 / 255 = 199.2 gives 199, while 100 and 50 round back to
    // themselves. The kinds 0xD5 and 0x2E ignore the flag.
    const std::vector<Case> cases = {
        {"no flag: white", 0x30, 0, Rgb{128, 255, 64}, {200, 100, 50}},
        {"no cel: 254/255", 0x30, 0x800, std::nullopt, {199, 100, 50}},
        {"a full white cel: 254/255 too", 0x30, 0x800, Rgb{255, 255, 255}, {199, 100, 50}},
        {"the cel's bytes", 0x30, 0x800, Rgb{128, 255, 64}, {100, 100, 12}},
        {"0xD5 stays white", 0xD5, 0x800, Rgb{128, 255, 64}, {200, 100, 50}},
        {"0x2E stays white", 0x2E, 0x800, Rgb{128, 255, 64}, {200, 100, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterLevel k;
        const EntityRef mesh = k.add_model(MODEL, false, {}, "prop", c.flags);
        // With its centre at the local origin, the reference point moves to the placement's
        // position (5, 0, 0).
        k.level.parts[0].entities[mesh.entity].bounds_centre = {0, 0, 0};
        if (c.cel) {
            // The room's own strip starts at (-50, -50, -50), far from the point whose colour is
            // looked up, so its vertices cannot be found in place of the prop's. Its box is set
            // separately.
            const EntityRef room = k.add_model(0x02000800, false, {-50, -50, -50}, "room");
            // The reference point lands on the box's lower corner: bounds count.
            k.level.parts[0].entities[room.entity].box_min = {5, 0, 0};
            k.level.parts[0].entities[room.entity].box_max = {6, 1, 1};
            // The parameters with tags 0, 1 and 2 carry the cel's red, green and blue bytes.
            k.place(0xC023, {}, {{0, (*c.cel)[0]}, {1, (*c.cel)[1]}, {2, (*c.cel)[2]}},
                    static_cast<std::int32_t>(0x02000800));
        }
        k.place(c.kind, {5, 0, 0}, {}, static_cast<std::int32_t>(MODEL));
        EXPECT_EQ(static_colour_at(build_scene_of(k, true), {5, 0, 0}), std::optional<Rgb>(c.colour));
    }
}

// A destructible records its anchor and draws its companion keyed by the
// companion's moved reference point: the companion table's entry, else the
// model after the placement's mesh word.
TEST(BuildMisc, DestructibleCompanionAndAnchor) {
    const Vec3 position{4, 0, 8}, angles{0.0f, 1.0f, 0.0f};
    const Mat4 placed = rotation_from_angles(angles, position);
    struct Case {
        const char* name;
        std::vector<std::int32_t> table;  // the part's companion table
        std::uint16_t mesh_word;
        std::size_t models;  // besides the destructible's own at 0
        std::uint32_t companion_flags = 0;
        std::optional<std::size_t> companion{};  // the model drawn as companion
    };
    // With two extra models the valid indices are 0 to 2. An entry of -1 or 3 is therefore
    // unusable, and the choice falls to the mesh word plus one: word 0 gives model 1, word 1 gives
    // model 2, and word 2 gives 3, which does not exist, so there is no companion. Flag bit 4
    // suppresses a companion; flag bit 10, which skips ordinary placements, does not.
    const std::vector<Case> cases = {
        {.name = "the table's entry", .table = {2, -1, -1}, .mesh_word = 0, .models = 2, .companion = 2},
        {.name = "entry -1: the next model", .table = {-1, -1, -1}, .mesh_word = 0, .models = 2, .companion = 1},
        {.name = "entry past the models: the next model", .table = {3}, .mesh_word = 0, .models = 2, .companion = 1},
        {.name = "the model after the mesh word, not after the mesh",
         .table = {},
         .mesh_word = 1,
         .models = 2,
         .companion = 2},
        {.name = "the next model at the model count", .table = {}, .mesh_word = 2, .models = 2},
        {.name = "a companion with flag bit 4", .table = {1}, .mesh_word = 0, .models = 1, .companion_flags = 0x10},
        {.name = "a companion with flag bit 10 is drawn",
         .table = {1},
         .mesh_word = 0,
         .models = 1,
         .companion_flags = 0x400,
         .companion = 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterLevel k;
        k.add_model(MODEL, false, {}, "crate");
        k.level.parts[0].entities[0].bounds_centre = {0.5f, 0.25f, 0};
        // Both the first vertex and the centre depend on m, so the drawn position and the key each
        // show which model was taken. The two heights differ, 3m against m, to keep a vertex from
        // passing for the reference point.
        for (std::size_t m = 1; m <= c.models; ++m) {
            k.add_model(MODEL + static_cast<std::uint32_t>(m), false, {0, 3.0f * static_cast<float>(m), 0}, "part",
                        c.companion_flags);
            k.level.parts[0].entities[m].bounds_centre = {0, static_cast<float>(m), 0.125f};
        }
        k.level.parts[0].entity_refs = c.table;
        k.place(0x30, {100, 0, 0});  // a drawn neighbour moves the destructible to index 1
        const std::size_t at = k.place(DESTRUCTIBLE, position, {}, static_cast<std::int32_t>(MODEL), angles);
        // The destructible's own mesh is still found by its id. Changing the word only affects
        // which model comes next as companion.
        k.level.parts[0].placements[at].entity_index = c.mesh_word;
        const Scene scene = build_scene_of(k, true);

        ASSERT_EQ(scene.destructible_anchors.size(), 1u);
        EXPECT_EQ(scene.destructible_anchors[0].anchor, transform_point(placed, {0.5f, 0.25f, 0}));
        EXPECT_EQ(scene.destructible_anchors[0].placement, 1u);
        const std::vector<Vec3> drawn = static_positions(scene);
        // The neighbour and the destructible account for 12 indices and the companion adds 6.
        EXPECT_EQ(drawn.size(), c.companion ? 18u : 12u);
        if (!c.companion) {
            EXPECT_TRUE(scene.destructible_companion_keys.empty());
            continue;
        }
        const float m = static_cast<float>(*c.companion);
        EXPECT_TRUE(drawn_at(drawn, transform_point(placed, {0, 3.0f * m, 0})));
        const Vec3 p = transform_point(placed, {0, m, 0.125f});
        // The key is made of the raw float bits, with the lowest bit of x flipped. An x of 4.0,
        // bits 0x40800000, would become 0x40800001, so the key differs from the plain reference
        // point in a single bit.
        const std::array<std::uint32_t, 3> key{std::bit_cast<std::uint32_t>(p.x) ^ 1u, std::bit_cast<std::uint32_t>(p.y),
                                               std::bit_cast<std::uint32_t>(p.z)};
        ASSERT_EQ(scene.destructible_companion_keys.size(), 1u);
        EXPECT_EQ(scene.destructible_companion_keys[0].key, key);
        EXPECT_EQ(scene.destructible_companion_keys[0].placement, 1u);
        // The companion's draws are anchored by those words.
        const auto keyed = std::ranges::count_if(scene.draws, [&](const DrawRecord& d) {
            // Compares bits instead of floats, as the key is defined by the words themselves.
            return std::bit_cast<std::uint32_t>(d.anchor.x) == key[0] &&
                   std::bit_cast<std::uint32_t>(d.anchor.y) == key[1] && std::bit_cast<std::uint32_t>(d.anchor.z) == key[2];
        });
        EXPECT_EQ(keyed, 1);
        // Unlike a vehicle's extras, the companion does not raise the count: two meshes are drawn
        // for the destructible, yet its kind stands at 1.
        EXPECT_EQ(scene.drawn_kinds, (std::map<std::uint8_t, std::uint64_t>{{0x30, 1}, {DESTRUCTIBLE, 1}}));
    }
}

}  // namespace
}  // namespace gw::scene
