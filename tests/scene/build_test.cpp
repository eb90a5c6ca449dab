/*
 * Runs the whole scene build with an artificial clock and checks what the last stages leave
 * behind: the timeline, the fog, the simulation, the special texture and the collider data. The
 * build() helper passes empty skeletons and animation banks and returns the scene together with
 * its timeline, so tests can compare labels and seconds exactly. full_tables() and primary_level()
 * supply just enough for a simulation to exist, and tests remove single parts to see what
 * disappears. The later tests call the builder's helper functions directly with hand-made input.
 */
#include "scene/build.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/scene.hpp"
#include "scene/scene_builder.hpp"
#include "support/scene/mesh_kit.hpp"

namespace gw::scene {
namespace {

// Every read of the time is one millisecond after the previous one.
class SteppingClock final : public BuildClock {
public:
    // Returns the value after the step, so the first read is one millisecond and not zero. A
    // measured time is therefore the number of reads made in between, which makes exact seconds
    // predictable.
    std::int64_t now_ns() override { return now_ += 1'000'000; }

private:
    std::int64_t now_ = 0;
};

// The order matters, since the tests compare the whole list. The marks made while a simulation is
// created are not in it; tests that expect them insert them before "b9 sim create (total)".
const std::vector<std::string> PHASE_LABELS = {
    "b1 instances gather (scene/char/npc/sky)",
    "b2 placed pickups",
    "b3 cel/portal graph",
    "b4 static world instances",
    "b5a characters + held weapons",
    "b5b view models (sleeves/FP)",
    "b5c projectile pools",
    "b5d impact pools (decal/casing/debris/gas)",
    "b5e occluder/scan/digit pools",
    "b5f coronas/wires/ladders/misc",
    "b5 characters + attachments + pools",
    "b6 materials assembly",
    "b7 texture decode",
    "b8 floor_below",
    "b9 sim create",
    "b9 sim create (total)",
    "b10 collider index + final assembly",
};

// What a simulation needs of the tables; each test removes what it wants missing.
sim::SceneBuildTables full_tables(std::uint32_t level_id = 0x07000002) {
    sim::SceneBuildTables t;
    t.level_id = level_id;
    t.guard_bits = DroneTypes{};
    t.weapons = WeaponTable{};
    t.guard_lists = sim::GuardLists{};
    return t;
}

// A level with one empty primary part.
Level primary_level() {
    // The kind 1 is what makes a part the primary one. Tests set it to 0 to get a level without a
    // primary part.
    Level level;
    level.parts.emplace_back().kind = 1;
    return level;
}

struct Built {
    Scene scene;
    LoadTimeline timeline;
};

Built build(const Level& level, const sim::SceneBuildTables* tables, const mp::MatchStart* match = nullptr) {
    // Both are empty and never change, so all calls can share one copy.
    static const std::map<std::uint8_t, Skeleton> skeletons;
    static const sim::AnimBanks banks;
    Built b;
    SteppingClock clock;
    b.scene = Scene::build(level, true, skeletons, banks, tables, 1, match, b.timeline, clock);
    return b;
}

std::vector<std::string> labels(const LoadTimeline& timeline) {
    std::vector<std::string> out;
    for (const auto& entry : timeline.entries) out.push_back(entry.first);
    return out;
}

TEST(SceneBuildTimeline, SeventeenLabelsInOrderEachMeasuringOnlyItsOwnStretch) {
    // Even an empty level without tables has to pass through every phase: a stage with nothing to
    // do still writes its entry.
    const Built b = build(Level{}, nullptr);
    EXPECT_EQ(labels(b.timeline), PHASE_LABELS);
    // One clock read lies between each reset and the next entry: a phase
    // clock that was not reset would give growing values.
    for (const auto& [label, seconds] : b.timeline.entries) {
        SCOPED_TRACE(label);
        EXPECT_DOUBLE_EQ(seconds, 0.001);
    }
}

// Creation's marks split the stretch after "b9 sim create" without resetting
// the phase clock, so the total spans them and what follows them.
TEST(SceneBuildTimeline, CreationMarksMeasureFromThePreviousMarkAndLeaveThePhaseClockRunning) {
    LoadTimeline timeline;
    SteppingClock clock;
    PhaseClock phases(timeline, clock);
    phases.entry("b9 sim create");
    // Creation sees only the StageMarks interface, so the marks are made through it here as well.
    sim::StageMarks& marks = phases;
    marks.mark("b9a collision world + scope");
    marks.mark("b9b nav/cover/volumes/drone creates");
    phases.entry("b9 sim create (total)");
    phases.entry("b10 collider index + final assembly");

    ASSERT_EQ(timeline.entries.size(), 5u);
    const auto& e = timeline.entries;
    EXPECT_EQ(e[1].first, "b9a collision world + scope");
    EXPECT_EQ(e[2].first, "b9b nav/cover/volumes/drone creates");
    EXPECT_DOUBLE_EQ(e[1].second, 0.001);
    EXPECT_DOUBLE_EQ(e[2].second, 0.001);
    // Five clock steps: the two marks read the clock four times in all, and the total's own read
    // is the fifth. Had a mark reset the phase clock, this would be smaller.
    EXPECT_DOUBLE_EQ(e[3].second, 0.005);
    EXPECT_LE(e[1].second + e[2].second, e[3].second);
    EXPECT_DOUBLE_EQ(e[4].second, 0.001);
}

TEST(SceneBuildWithSim, CreationMarksStandBetweenTheTwoSimEntriesAndFitInTheTotal) {
    const sim::SceneBuildTables tables = full_tables();
    const mp::MatchStart match;
    testing::internal::CaptureStderr();
    const Built b = build(primary_level(), &tables, &match);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(b.scene.sim.has_value());

    std::vector<std::string> want = PHASE_LABELS;
    const auto total = std::find(want.begin(), want.end(), "b9 sim create (total)");
    // insert places both marks in front of the total and makes the iterator total invalid, so it
    // must not be used afterwards.
    want.insert(total, {"b9a collision world + scope", "b9b nav/cover/volumes/drone creates"});
    EXPECT_EQ(labels(b.timeline), want);
    const auto& e = b.timeline.entries;
    ASSERT_EQ(e.size(), 19u);
    // Positions 15 and 16 are the two inserted marks and 17 is the total, after the fifteen
    // entries up to "b9 sim create".
    EXPECT_LE(e[15].second + e[16].second, e[17].second);
    for (const auto& [label, seconds] : e) EXPECT_GT(seconds, 0.0) << label;

    // Nothing drawn hands the simulation no view model, and without HUD sprites the lock stays shut.
    EXPECT_TRUE(b.scene.sim->view_model_list.empty());
    EXPECT_FALSE(b.scene.sim->player_body.has_value());
    EXPECT_FALSE(b.scene.sim->drones.lock_available);
    // The line is searched for within the captured text, which leaves room for other output on
    // stderr during creation.
    EXPECT_NE(err.find("[mp-props] gunimps 0 turrets [] destroy 0"), std::string::npos) << err;
}

TEST(SceneBuildFog, FollowsTheLevelsRowOfTheFogTable) {
    struct Row {
        std::optional<std::uint32_t> level;  // none: no tables
        Fog fog;
    };
    // An empty Fog stands for a level without fog. Such rows lie inside the tested range of ids as
    // well as outside it, so a missing row and a level without fog give the same result.
    const Row rows[] = {
        {0x07000002, {1, 0x4C2E24, 9987520.0f}},
        {0x07000003, {}},
        {0x07000005, {1, 0x684D3A, 19118528.0f}},
        {0x0700000D, {1, 0x698592, 19707840.0f}},
        {0x0700000E, {}},
        {0x07000001, {}},  // below the table: the index wraps
        {0x08000002, {}},
        {std::nullopt, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.level.value_or(0));
        // Without guard bits there is no simulation; the fog still comes from the table.
        sim::SceneBuildTables tables = full_tables(row.level.value_or(0));
        tables.guard_bits.reset();
        const Built b = build(primary_level(), row.level ? &tables : nullptr);
        EXPECT_EQ(b.scene.fog.enabled, row.fog.enabled);
        EXPECT_EQ(b.scene.fog.colour, row.fog.colour);
        // The bits are compared, so the value must be exactly the one in the table, with no
        // tolerance for rounding.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(b.scene.fog.value), std::bit_cast<std::uint32_t>(row.fog.value));
    }
}

// Each row would have a simulation but for the one thing it lacks. Creation
// learns that the guard lists are missing only after its first mark.
TEST(SceneBuildSim, IsAbsentWithoutTablesGuardBitsWeaponsGuardListsOrPrimaryPart) {
    struct Row {
        const char* name;
        bool tables;
        // A plain function pointer is enough, since the lambdas in the rows capture nothing.
        void (*strip)(sim::SceneBuildTables&);
        bool primary;
        bool first_mark;
    };
    const Row rows[] = {
        {"no tables", false, [](sim::SceneBuildTables&) {}, true, false},
        {"no guard bits", true, [](sim::SceneBuildTables& t) { t.guard_bits.reset(); }, true, false},
        {"no weapon table", true, [](sim::SceneBuildTables& t) { t.weapons.reset(); }, true, false},
        {"no guard lists", true, [](sim::SceneBuildTables& t) { t.guard_lists.reset(); }, true, true},
        {"no primary part", true, [](sim::SceneBuildTables&) {}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // This level has fog, so the fog check below can show that fog depends only on the tables
        // and not on the simulation.
        sim::SceneBuildTables tables = full_tables(0x07000004);
        row.strip(tables);
        Level level = primary_level();
        if (!row.primary) level.parts[0].kind = 0;
        const Built b = build(level, row.tables ? &tables : nullptr);
        EXPECT_FALSE(b.scene.sim.has_value());
        EXPECT_TRUE(b.scene.breakable_texture_slots.empty());
        EXPECT_EQ(b.scene.fog.enabled, row.tables ? 1u : 0u);
        std::vector<std::string> want = PHASE_LABELS;
        // Without guard lists creation starts and stops after its first mark, so one extra label
        // appears. In the other rows creation leaves no mark at all.
        if (row.first_mark)
            want.insert(std::find(want.begin(), want.end(), "b9 sim create (total)"), "b9a collision world + scope");
        EXPECT_EQ(labels(b.timeline), want);
    }
}

TEST(SceneBuildSpecialTexture, IsTheFirstTextureNamed0x3000045InPartOrder) {
    Level level = primary_level();
    // The ids directly below and above the wanted one are in part 0, so the search must match
    // exactly and go on to the next part.
    level.parts[0].textures.textures = {test::one_texel_texture(0x3000044, 0, 1),
                                        test::one_texel_texture(0x3000046, 1, 2)};
    LevelPart& second = level.parts.emplace_back();
    second.textures.textures = {test::one_texel_texture(0x3000001, 0, 3), test::one_texel_texture(0x3000045, 1, 4),
                                test::one_texel_texture(0x3000045, 2, 5)};

    const Built b = build(level, nullptr);
    ASSERT_TRUE(b.scene.special_texture.has_value());
    // The archive is the number of the part. Of the two matches in part 1 the first wins, at index
    // 1, and its texel value 4 shows that the right one was decoded.
    EXPECT_EQ(b.scene.special_texture->archive, 1u);
    EXPECT_EQ(b.scene.special_texture->index, 1u);
    EXPECT_EQ(b.scene.special_texture->pixels, (std::vector<std::uint8_t>{4, 0, 0, 255}));

    level.parts[1].textures.textures.clear();
    EXPECT_FALSE(build(level, nullptr).scene.special_texture.has_value());
}

// The collider index is built by the shared model-flag table; the build
// keeps what it gives, the later part's model deciding a shared id.
TEST(SceneBuildColliderIndex, TheLaterPartsModelDecidesASharedId) {
    Level level = primary_level();
    const auto model = [](std::int32_t id, std::uint32_t flags) {
        LevelEntity e;
        e.id = id;
        e.flags = flags;
        return e;
    };
    level.parts[0].entities = {model(0x02000001, 0x800), model(0x02000002, 0)};
    // Model 1 has the flag 0x800 in part 0 but not here, so its final entry is false. Ids without
    // the flag stay in the index with false and are not left out.
    level.parts.emplace_back().entities = {model(0x02000001, 0), model(0x02000003, 0x800)};

    const Built b = build(level, nullptr);
    const std::map<std::uint32_t, bool> want = {{0x02000001, false}, {0x02000002, false}, {0x02000003, true}};
    EXPECT_EQ(b.scene.collider_index, want);
}

TEST(SceneBuildColliderBoxes, OnePerCollidingInstanceCornerByCornerANaNTakingTheOtherCorner) {
    Level level = primary_level();
    LevelEntity plain;
    // The byte 0xFF is not valid UTF-8, so the box name must carry the replacement character,
    // whose bytes are EF BF BD.
    plain.name = "crate\xff";
    plain.collision = CollisionData{};
    plain.box_min = {0.0f, 0.0f, 0.0f};
    plain.box_max = {1.0f, 2.0f, 3.0f};
    LevelEntity ghost = plain;
    ghost.collision.reset();
    // A NaN in a stored corner spreads over that whole transformed corner.
    LevelEntity broken = plain;
    broken.name = "broken";
    broken.box_min.x = std::numeric_limits<float>::quiet_NaN();
    level.parts[0].entities = {plain, ghost, broken};

    // Row 3 holds the translation. Mirroring y makes the transformed minimum corner larger than
    // the maximum in y, so the corners have to be sorted again.
    Mat4 flip = IDENTITY;  // y mirrored, then moved by (10, 0, 0)
    flip[1][1] = -1.0f;
    flip[3][0] = 10.0f;
    const auto at = [](std::uint64_t part, std::uint64_t mesh, const Mat4& transform) {
        MeshInstance instance;
        instance.part = part;
        instance.mesh = mesh;
        instance.transform = transform;
        return instance;
    };
    const MeshInstance instances[] = {
        at(0, 0, flip),     at(0, 1, IDENTITY),  // no collision
        at(1, 0, IDENTITY),                      // no such part
        at(0, 3, IDENTITY),                      // no such model
        at(0, 2, flip),
    };
    // Five instances give two boxes: the ones without collision, without a part and without a
    // model are skipped, and the others keep their order.
    const std::vector<ColliderBox> boxes = collect_collider_boxes(level, instances);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].name, "crate\xEF\xBF\xBD");
    // The corners (0, 0, 0) and (1, 2, 3) become (10, 0, 0) and (11, -2, 3). Taking the smaller
    // and larger value of each component gives the two corners expected here.
    EXPECT_EQ(boxes[0].min, (Vec3{10.0f, -2.0f, 0.0f}));
    EXPECT_EQ(boxes[0].max, (Vec3{11.0f, 0.0f, 3.0f}));
    EXPECT_EQ(boxes[1].name, "broken");
    // The transformed minimum corner is NaN in every component, since NaN times 0 is still NaN.
    // Minimum and maximum then both take the other corner, and the box shrinks to the point (11,
    // -2, 3).
    EXPECT_EQ(boxes[1].min, (Vec3{11.0f, -2.0f, 3.0f}));
    EXPECT_EQ(boxes[1].max, (Vec3{11.0f, -2.0f, 3.0f}));
}

TEST(SceneBuildHandOver, GivesTheSimTheViewModelsOfWeapons1To114InOrderAndTheBodies) {
    const std::map<std::uint8_t, std::uint64_t> view_models = {{0, 10}, {7, 70}, {3, 30}, {114, 5}, {115, 6}};
    sim::Sim sim;
    // Old values are put in first to show that the hand-over replaces both collections and does
    // not add to them.
    sim.view_model_weapons = {200};
    sim.view_model_list = {99};
    hand_over_to_sim(sim, view_models, {{2, 40}, {0, 41}}, 12);
    // The list follows the weapon number, not the order written above: 3 gives 30, 7 gives 70, 114
    // gives 5. Weapons 0 and 115 are left out here but stay in the set of weapons below.
    EXPECT_EQ(sim.view_model_list, (std::vector<std::uint64_t>{30, 70, 5}));
    EXPECT_EQ(sim.view_model_weapons, (std::set<std::uint8_t>{0, 3, 7, 114, 115}));
    // The pairs keep the order they were passed in; slot 2 stays ahead of slot 0.
    EXPECT_EQ(sim.slot_bodies, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{2, 40}, {0, 41}}));
    EXPECT_EQ(sim.player_body, 12u);
}

TEST(SceneBuildLockGate, NeedsTheSimTheHudSpritesAndBothLockTextures) {
    struct Row {
        bool sim, hud;
        std::vector<std::uint32_t> names;
        bool open;
    };
    // The second row shows that neither the order of the textures nor an extra one matters. The
    // rows after it each lack at least one condition.
    const Row rows[] = {
        {true, true, {0x3000042, 0x300017C}, true},
        {true, true, {0x300017C, 0x1, 0x3000042}, true},
        {true, true, {0x3000042}, false},
        {true, true, {0x300017C}, false},
        {false, true, {0x3000042, 0x300017C}, false},
        {true, false, {0x3000042, 0x300017C}, false},
        {true, true, {}, false},
    };
    for (const Row& row : rows) {
        std::vector<std::pair<std::uint32_t, DecodedTexture>> named;
        // The textures themselves are empty, because only the ids paired with them decide.
        for (const std::uint32_t id : row.names) named.emplace_back(id, DecodedTexture{});
        EXPECT_EQ(lock_gate(row.sim, row.hud, named), row.open) << row.sim << row.hud << named.size();
    }
}

TEST(SceneBuildBreakableSlots, FirstDecodedTextureOfTheBreakablesArchiveFirstKeyWins) {
    Level level;
    level.parts.resize(2);
    level.parts[1].kind = 1;  // the primary part is 1
    // own keeps its default entity id and stands for a model of the primary part, elsewhere is
    // found in the index, and unknown has an id the index does not hold.
    Placement own, elsewhere, unknown;
    elsewhere.entity_id = 0x02000077;
    unknown.entity_id = 0x02000099;
    level.parts[1].placements = {own, elsewhere, unknown};
    level.entity_index[0x02000077] = {0, 0};

    const auto breakable = [](std::uint8_t kind, std::uint64_t placement, std::vector<std::uint32_t> textures) {
        objects::Breakable b;
        b.kind = kind;
        b.placement = placement;
        for (const std::uint32_t t : textures) b.pieces.push_back({.texture = t});
        return b;
    };
    objects::Breakables breakables;
    breakables.items = {
        breakable(1, 1, {9}),     // not the kind with pieces
        breakable(2, 7, {9}),     // no such placement
        breakable(2, 0, {5, 6}),  // the primary part's own model: archive 1
        breakable(2, 1, {5, 8}),  // model of part 0; 5 keeps its first position
        breakable(2, 2, {7}),     // an id the index lacks: archive 1, which has no texture 7
    };
    const auto decoded = [](std::uint64_t archive, std::uint32_t index) {
        DecodedTexture t;
        t.archive = archive;
        t.index = index;
        return t;
    };
    // The result refers to positions in this list. Texture 6 of archive 1 stands at 2 and again at
    // 5, and the first one counts. Textures 9 and 7 of archive 0 are here so that a wrongly
    // accepted breakable or a wrong archive would add a key.
    const std::vector<DecodedTexture> textures = {decoded(0, 5), decoded(1, 5), decoded(1, 6), decoded(0, 9),
                                                  decoded(0, 8), decoded(1, 6), decoded(0, 7)};
    const std::map<std::uint32_t, std::uint64_t> want = {{5, 1}, {6, 2}, {8, 4}};
    // Key 5 is set to position 1 by the third breakable. The fourth looks in archive 0, where
    // texture 5 is at position 0, but the key is already taken, so it adds only 8 at position 4.
    EXPECT_EQ(breakable_texture_slots(level, breakables, textures), want);

    // Without a primary part there are no placements to look up, so the result is empty and not an
    // error.
    level.parts[1].kind = 0;
    EXPECT_TRUE(breakable_texture_slots(level, breakables, textures).empty());
}

TEST(SceneBuildMpProps, ListsTheTurretsDestructiblesAndDrawnKinds) {
    sim::Sim sim;
    sim.drones.props.gun_cases.resize(2);
    // Only the second gun case is changed. The first shows its initial 11 in the line below, so
    // the list prints state[2] of each case in order.
    sim.drones.props.gun_cases[1].state[2] = 3;
    sim.drones.props.props.resize(5);
    // 0x34 is counted as guns, 0xE1 as destroy and 0xDA as vehicles. The 9 under 0x35 must not
    // appear in any of the three sums.
    const std::map<std::uint8_t, std::uint64_t> drawn = {{0x34, 2}, {0xE1, 1}, {0xDA, 4}, {0x35, 9}};
    EXPECT_EQ(mp_props_line(&sim, drawn),
              "[mp-props] gunimps 2 turrets [11, 3] destroy 5 drawn: guns 2 destroy 1 vehicles 4");
    sim.drones.props.gun_cases.clear();
    // Kinds missing from the map are printed as 0, and no gun cases leave the brackets empty. The
    // destroy count stays at 5, as it comes from the props.
    EXPECT_EQ(mp_props_line(&sim, {{0xE1, 1}}),
              "[mp-props] gunimps 0 turrets [] destroy 5 drawn: guns 0 destroy 1 vehicles 0");
}

TEST(SceneBuildMpProps, IsPrintedOnlyForAMatch) {
    const mp::MatchStart match;
    testing::internal::CaptureStderr();
    (void)build(primary_level(), nullptr, &match);
    // There is no simulation here because the tables are null, yet the line is printed with zeros.
    // The comparison covers all of stderr, so the line must come once and with its newline.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[mp-props] gunimps 0 turrets [] destroy 0 drawn: guns 0 destroy 0 vehicles 0\n");
    testing::internal::CaptureStderr();
    (void)build(primary_level(), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace gw::scene
