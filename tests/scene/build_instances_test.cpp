// Phase b1 of the scene build: mesh and entity instances from the level's
// placements, the guards' difficulty filter and skin variants, and the
// parked copies of each guard skin.
#include "scene/build_instances.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "scene/placement_mesh.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/scene/level_scene_kit.hpp"

namespace gw::test {
namespace {

using scene::EntityInstance;
using scene::MeshInstance;

// Both kinds yield entity instances when tag 0 names a skin, but the tests expect skin overrides
// and parked copies for guards alone. Props carry the same skins to show that the kind decides,
// not the skin.
constexpr std::uint32_t GUARD = 0x0F, PROP = 0x05;
constexpr std::uint32_t SKIN_A = 0x05000036;  // guard class 1: variant 0x05000038
constexpr std::uint32_t SKIN_A_VARIANT = 0x05000038;
constexpr std::uint32_t SKIN_B = 0x0500002E;  // guard class 2: variant 0x0500002F, which no level here holds
constexpr std::uint32_t SKIN_B_VARIANT = 0x0500002F;
// GuardLevel adds the models in this order, so they become model indices 0, 1 and 2; the expected
// mesh numbers below rely on that.
constexpr std::uint32_t BODY_MODEL = 0x200, HEAD_MODEL = 0x201, VARIANT_BODY = 0x202;

// Guard bits whose difficulty-2 descriptor (number 5) reads bit 0 of tag 18.
sim::SceneBuildTables variant_tables(std::uint32_t level_id = 0x07000005) {
    sim::SceneBuildTables tables;
    tables.level_id = level_id;
    DroneTypes bits;
    // The high byte of a descriptor picks the mask. 0x0100 asks for mask 1 while bit_masks holds
    // only mask 0, so a lookup through any descriptor but number 5 finds no variant. A test that
    // reads the wrong number therefore fails instead of passing by luck.
    bits.bit_descs.assign(10, 0x0100);  // mask 1, which does not exist: no variant
    bits.bit_descs[5] = 0x0000;         // word 0 (tag 18), mask 0, no shift
    bits.bit_masks = {0x1};
    tables.guard_bits = bits;
    return tables;
}

// A primary part with the three body models (ids BODY_MODEL, HEAD_MODEL, VARIANT_BODY)
// and skins A (body and head, a missing part between), B (body) and A's variant.
struct GuardLevel {
    // The kit collects parts, models and placements. Skins are not part of it; level() adds them
    // to the Level it hands out.
    kit::LevelKit kit;
    GuardLevel() {
        kit.part(1, "main");
        for (const std::uint32_t id : {BODY_MODEL, HEAD_MODEL, VARIANT_BODY})
            kit.model({.name = "body", .id = static_cast<std::int32_t>(id)});
    }
    // Every placement gets the same angles, so a test can rebuild the expected rotation from {0.1,
    // 0.2, 0.3} and the position alone. The result is the placement's index in part 0, which is
    // also what an instance reports as its placement.
    std::size_t place(std::uint32_t kind, Vec3 at, std::vector<PlacementParam> tags) {
        return kit.place({.kind_word = kind, .position = at, .angles = {0.1f, 0.2f, 0.3f}, .params = std::move(tags)});
    }
    Level level() const {
        Level level = kit.level();
        // The empty slot between body and head must be skipped without ending the skin: a guard in
        // skin A still gets two instances, meshes 0 and 1.
        add_skin(level, SKIN_A, {BODY_MODEL, std::nullopt, HEAD_MODEL});
        add_skin(level, SKIN_B, {BODY_MODEL});
        add_skin(level, SKIN_A_VARIANT, {VARIANT_BODY});
        return level;
    }
};

// (placement, model index) per entity instance.
std::vector<std::pair<std::optional<std::uint64_t>, std::uint64_t>> shape(const std::vector<EntityInstance>& list) {
    // Pairs keep the order of the list, so comparing two shapes checks the order of the instances
    // as well as their content. A parked copy would show up with an empty placement.
    std::vector<std::pair<std::optional<std::uint64_t>, std::uint64_t>> out;
    for (const EntityInstance& e : list) out.emplace_back(e.placement, e.instance.mesh);
    return out;
}

TEST(GatherInstances, MeshInstancesLeaveWiresSwitchedGeometryAndUnmarkedKind20InOrder) {
    kit::LevelKit kit;
    kit.part(1, "main");
    kit.model({.name = "wall"});
    const std::int32_t id = 0x300;
    kit.model({.name = "crate", .id = id});
    struct Row {
        std::uint32_t kind_word;
        bool kept;
    };
    // Two tests are at work here. The wire kind is matched on the low byte, so 0x122 goes like
    // 0x22. For kind 0x20 bit 15 counts too: 0x8020 & 0x80FF is 0x8020 and stays, while 0x120 &
    // 0x80FF is 0x20 and goes.
    const Row rows[] = {
        {0x01, true},   {0x22, false}, {0x2A, false}, {0xD4, false}, {0x20, false}, {0x8020, true},  // marked: stays
        {0x122, false},  // kind byte 0x22 under other bits
        {0x120, false},  // kind word & 0x80FF is 0x20
        {0x05, true},
    };
    // Placement indices expected to survive, in placement order; the instances are compared with
    // them position by position.
    std::vector<std::size_t> kept;
    for (const Row& row : rows) {
        const std::size_t at = kit.place({.kind_word = row.kind_word, .position = {1, 2, 3}});
        if (row.kept) kept.push_back(at);
    }
    kit.place({.kind_word = 0x05, .entity_index = 7});  // no such model: not an instance
    // One placement with a distinct value in each field, so that swapped or dropped fields show.
    // Tag 9 appears twice because the instance must keep the whole tag list, duplicates and order
    // included.
    const std::size_t full = kit.place({.kind_word = 0x06,
                                        .position = {4, 5, 6},
                                        .angles = {0.5f, -1.0f, 2.0f},
                                        .scale = {2, 3, 4},
                                        .entity_id = id,
                                        .params = {{9, 1}, {0, 0x77}, {9, 2}}});
    kept.push_back(full);
    Level level = kit.level();
    // These fields are set on the built level rather than through the kit, and must be set before
    // the gather below reads them.
    Placement& p = level.parts[0].placements[full];
    p.orientation = {0.25f, -0.5f, 0.75f, 1.0f};
    p.key_path_word = 0x00030004;
    p.key_path_index = 9;
    p.entity_index = 0x1234;  // carried even when the id names the model

    const scene::GatheredInstances got = scene::gather_level_instances(level, false, nullptr, 1);
    ASSERT_EQ(got.mesh_instances.size(), kept.size());
    // The last kept entry is the detailed placement checked field by field afterwards, so this
    // loop stops one short of it.
    for (std::size_t k = 0; k + 1 < kept.size(); ++k)
        EXPECT_EQ(got.mesh_instances[k].kind, level.parts[0].placements[kept[k]].kind_word);

    const MeshInstance& m = got.mesh_instances.back();
    EXPECT_EQ(m.tags, p.params);
    // The model id comes from the placement's entity id 0x300, not from the value 0x77 under tag
    // 0.
    EXPECT_EQ(m.model_id, 0x300u);
    EXPECT_EQ(m.kind, 0x06u);
    EXPECT_EQ(m.position, (Vec3{4, 5, 6}));
    EXPECT_EQ(m.angles, (Vec3{0.5f, -1.0f, 2.0f}));
    // Nine raw words: the orientation's four floats by their bits (0.25 is 0x3E800000), the three
    // scales (2 is 0x40000000), then the key path word and index unchanged.
    const std::array<std::uint32_t, 9> params = {0x3E800000, 0xBF000000, 0x3F400000, 0x3F800000, 0x40000000,
                                                 0x40400000, 0x40800000, 0x00030004, 9};
    EXPECT_EQ(m.params, params);
    EXPECT_EQ(m.mesh_word, 0x1234);
    EXPECT_EQ(m.part, 0u);
    // Index 1 is the crate, found by id; the entity index 0x1234 would name no model and survives
    // only as mesh_word.
    EXPECT_EQ(m.mesh, 1u);
    EXPECT_EQ(m.transform, level.queries(false).instances.back().transform);
    // A placement without an entity id reports all ones as its model id.
    EXPECT_EQ(got.mesh_instances.front().model_id, 0xFFFFFFFFu);
    // The reference views the instance's own tags instead of copying them, so the instance must
    // outlive it.
    const scene::MeshRef ref = m.mesh_ref();
    EXPECT_EQ(ref.tags.data(), m.tags.data());
    EXPECT_EQ(ref.mesh, 1u);
}

TEST(GatherInstances, GuardsAboveTheDifficultyLeaveAndSkinVariantsReplaceEverythingAtTheGuardsSpot) {
    GuardLevel g;
    const Vec3 spot{1, 0, 0};
    // Replacement works by position, not by placement: when the guard here takes its variant,
    // every entity instance at the same spot is removed, this prop's two included.
    const std::size_t prop = g.place(PROP, spot, {{0, SKIN_A}});                  // same spot as the guard
    // Spots are compared by the bits of their coordinates. -0.0 equals 0.0 as a float but differs
    // in the sign bit, so this prop keeps its models.
    const std::size_t beside = g.place(PROP, {1, -0.0f, 0}, {{0, SKIN_A}});       // -0.0 is another spot
    const std::size_t guard = g.place(GUARD, spot, {{0, SKIN_A}, {18, 1}});       // variant A
    const std::size_t plain = g.place(GUARD, {2, 0, 0}, {{0, SKIN_A}, {18, 0}});  // bits clear: keeps A
    // Tag 2 is the lowest difficulty a guard appears at: 3 is above 2, so it goes, and it leaves
    // no skin override although its variant bit is set.
    g.place(GUARD, {3, 0, 0}, {{0, SKIN_A}, {2, 3}, {18, 1}});                    // above difficulty 2
    // The first tag 2 decides: 2 is not above difficulty 2, so the later 9 is ignored and the
    // guard stays long enough to have its skin replaced.
    const std::size_t lost = g.place(GUARD, {4, 0, 0}, {{2, 2}, {0, SKIN_B}, {2, 9}, {18, 1}});  // variant missing
    const Level level = g.level();
    const sim::SceneBuildTables tables = variant_tables();

    scene::GatheredInstances got = scene::gather_level_instances(level, true, &tables, 2);
    const std::size_t parked = 2;  // skin A's first guard (`plain`) has two models; parked copies follow
    // Five ordinary instances plus three copies of two models make 11. Skin B adds none, since its
    // only guard has no model left to copy.
    ASSERT_EQ(got.entity_instances.size(), 5 + 3 * parked);
    // Drops the parked copies, which have their own test, to compare just the placed instances.
    got.entity_instances.resize(5);
    using Shape = std::vector<std::pair<std::optional<std::uint64_t>, std::uint64_t>>;
    // Replacement models are appended after the untouched ones, which is why the guard comes last
    // although it was placed before the plain one.
    EXPECT_EQ(shape(got.entity_instances), (Shape{{beside, 0}, {beside, 1}, {plain, 0}, {plain, 1}, {guard, 2}}))
        << "the prop at the guard's spot went with the guard's old models";
    (void)prop;
    (void)lost;  // its one model went, and skin B's variant is not in the level

    const MeshInstance& variant = got.entity_instances[4].instance;
    EXPECT_EQ(variant.model_id, 0xFFFFFFFFu);
    // The tags stay those of the placement, so tag 0 still names skin A while the mesh is the
    // variant's.
    EXPECT_EQ(variant.tags, level.parts[0].placements[guard].params);
    EXPECT_EQ(variant.transform, rotation_from_angles({0.1f, 0.2f, 0.3f}, spot));
    // The override is recorded by position even when the level lacks the variant skin, as for the
    // guard at (4, 0, 0).
    EXPECT_EQ(got.guard_skin_overrides, (scene::GuardSkinOverrides{{scene::position_bits(spot), SKIN_A_VARIANT},
                                                                   {scene::position_bits({4, 0, 0}), SKIN_B_VARIANT}}));
}

TEST(GatherInstances, TheReskinnedLevelSwapsItsGuardSkinAtEveryDifficulty) {
    struct Row {
        const char* name;
        std::uint32_t level_id;
        std::uint32_t difficulty;
        std::optional<std::uint32_t> skin;
    };
    // In level 0x07000014 the skin 0x050000B1 is first swapped for 0x0500008C. The variant lookup
    // then starts from the swapped skin, so difficulty 2 ends at 0x050000B2, while 0 and 4 have no
    // descriptor and keep the swap.
    const Row rows[] = {
        {"difficulty 4", 0x07000014, 4, 0x0500008C},
        {"difficulty 0", 0x07000014, 0, 0x0500008C},
        {"0x0500008C is class 7, whose variant the bits pick", 0x07000014, 2, 0x050000B2},
        {"another level", 0x07000013, 4, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GuardLevel g;
        // The level holds no such skin, so no models come of it; the test reads only the override
        // map, which is filled regardless.
        g.place(GUARD, {1, 0, 0}, {{0, 0x050000B1}, {18, 1}});
        const sim::SceneBuildTables tables = variant_tables(row.level_id);
        const scene::GatheredInstances got = scene::gather_level_instances(g.level(), true, &tables, row.difficulty);
        const auto found = got.guard_skin_overrides.find(scene::position_bits({1, 0, 0}));
        // Both outcomes are asserted here, so the iterator is dereferenced below only when an
        // entry exists.
        ASSERT_EQ(found != got.guard_skin_overrides.end(), row.skin.has_value());
        if (row.skin) {
            EXPECT_EQ(found->second, *row.skin);
        }
    }
}

TEST(GatherInstances, ParksThreeCopiesOfTheFirstGuardOfEachSkinFarOutside) {
    GuardLevel g;
    g.place(PROP, {9, 0, 0}, {{0, SKIN_B}});  // not a guard: gathers no skin
    const std::size_t a = g.place(GUARD, {1, 2, 3}, {{0, SKIN_A}});
    const std::size_t b = g.place(GUARD, {4, 5, 6}, {{0, SKIN_B}});
    g.place(GUARD, {7, 8, 9}, {{0, SKIN_A}});      // skin A again: no more copies
    g.place(GUARD, {5, 5, 5}, {{0, 0x05000099}});  // a skin the level lacks: no models
    // Without tables the guards keep their skins.
    const scene::GatheredInstances got = scene::gather_level_instances(g.level(), true, nullptr, 1);

    // Six placed instances come first: one for the prop, two for a, one for b and two for the
    // second skin A guard. Then three copies of skin A's two models and three of skin B's one.
    ASSERT_EQ(got.entity_instances.size(), 6 + 3 * 2 + 3 * 1);
    const std::vector<EntityInstance> parked(got.entity_instances.begin() + 6, got.entity_instances.end());
    // The copy number runs on across skins and moves x by one per copy. The models of one copy
    // share an x, so skin A fills -1000000 to -1000002 and skin B continues at -1000003.
    const float xs[] = {-1000000, -1000000, -1000001, -1000001, -1000002, -1000002, -1000003, -1000004, -1000005};
    const std::uint64_t meshes[] = {0, 1, 0, 1, 0, 1, 0, 0, 0};
    for (std::size_t k = 0; k < parked.size(); ++k) {
        SCOPED_TRACE(k);
        const MeshInstance& m = parked[k].instance;
        EXPECT_FALSE(parked[k].placement.has_value());
        EXPECT_EQ(m.position, (Vec3{xs[k], -1000000, -1000000}));
        EXPECT_EQ(m.mesh, meshes[k]);
        // A parked copy keeps the rotation rows of the guard it was taken from; only the fourth
        // row, the translation, is replaced by the parking spot.
        const Mat4 placed = rotation_from_angles({0.1f, 0.2f, 0.3f}, k < 6 ? Vec3{1, 2, 3} : Vec3{4, 5, 6});
        for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(m.transform[r], placed[r]);
        EXPECT_EQ(m.transform[3], (std::array<float, 4>{xs[k], -1000000, -1000000, 1}));
        EXPECT_EQ(m.tags.front().value, k < 6 ? SKIN_A : SKIN_B);
    }
    EXPECT_EQ(got.entity_instances[1].placement, a);
    EXPECT_EQ(got.entity_instances[3].placement, b);
}

TEST(PlacementTagValues, DifficultyDescriptorBitsAndSkinClass) {
    struct Row {
        const char* name;
        std::uint32_t difficulty;
        std::uint16_t descriptor;  // written at the difficulty's descriptor number
        std::size_t descriptors;
        std::vector<PlacementParam> tags;
        std::uint32_t base;
        std::optional<std::uint32_t> variant;
    };
    // A descriptor's high byte is the mask index and its low byte the selector, which picks tag
    // 18, 19 or 20 and a shift. 0x0108 means mask 1, here 0x100, and selector 8: tag 18 holding
    // 0x100 gives the variant, 0x80 does not.
    const std::vector<Row> rows = {
        {"difficulty 1 reads descriptor 9", 1, 0x0000, 10, {{18, 1}}, SKIN_A, SKIN_A_VARIANT},
        {"difficulty 3 reads descriptor 8", 3, 0x0000, 9, {{18, 1}}, SKIN_A, SKIN_A_VARIANT},
        {"descriptor list one short", 3, 0x0000, 8, {{18, 1}}, SKIN_A, std::nullopt},
        {"difficulty 0", 0, 0x0000, 10, {{18, 1}}, SKIN_A, std::nullopt},
        {"difficulty 4", 4, 0x0000, 10, {{18, 1}}, SKIN_A, std::nullopt},
        {"bits clear", 2, 0x0000, 10, {{18, 2}}, SKIN_A, std::nullopt},
        {"mask past the masks", 2, 0x0500, 10, {{18, 1}}, SKIN_A, std::nullopt},
        {"sel 4 reads tag 19", 2, 0x0004, 10, {{18, 0}, {19, 1}}, SKIN_A, SKIN_A_VARIANT},
        {"sel 3 reads tag 18", 2, 0x0003, 10, {{18, 1}, {20, 0}}, SKIN_A, SKIN_A_VARIANT},
        {"first tag counts", 2, 0x0002, 10, {{20, 1}, {20, 0}}, SKIN_A, SKIN_A_VARIANT},
        {"shift by sel / 8", 2, 0x0108, 10, {{18, 0x100}}, SKIN_A, SKIN_A_VARIANT},
        {"shifted out", 2, 0x0108, 10, {{18, 0x80}}, SKIN_A, std::nullopt},
        {"class 3", 2, 0x0000, 10, {{18, 1}}, 0x05000004, 0x05000006},
        {"class 4 has none", 2, 0x0000, 10, {{18, 1}}, 0x05000054, std::nullopt},
        {"class 5 has none", 2, 0x0000, 10, {{18, 1}}, 0x05000025, std::nullopt},
        {"class 6", 2, 0x0000, 10, {{18, 1}}, 0x05000087, 0x05000093},
        {"class 8 has none", 2, 0x0000, 10, {{18, 1}}, 0x0500002B, std::nullopt},
        {"unknown skin", 2, 0x0000, 10, {{18, 1}}, 0x05000001, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DroneTypes bits;
        // 0xFFFF names mask 255, far past the two masks, so reading any descriptor other than the
        // one written below yields no variant.
        bits.bit_descs.assign(row.descriptors, 0xFFFF);
        // Difficulties 0 and 4 fall to number 5 as well: a usable descriptor lies there, and the
        // lookup must still give nothing.
        const std::size_t number = row.difficulty == 1 ? 9 : row.difficulty == 3 ? 8 : 5;
        // The row with a list one short has 8 descriptors and needs number 8, so nothing can be
        // written and the lookup must cope with the missing entry.
        if (number < row.descriptors) bits.bit_descs[number] = row.descriptor;
        bits.bit_masks = {0x1, 0x100};
        Placement p;
        p.params = row.tags;
        EXPECT_EQ(scene::placement_tag_values(row.base, p, bits, 0x07000005, row.difficulty), row.variant);
    }
}

TEST(GatherInstances, SceneBuildKeepsTheGatheredInstancesForTheColliderBoxes) {
    kit::LevelKit kit;
    kit.part(1, "main");
    kit.model({.name = "wall", .collision = Triangles{}});
    kit.place({.kind_word = 0x01, .position = {10, 0, 0}});
    kit.place({.kind_word = 0x22, .position = {20, 0, 0}});  // a wire: not a mesh instance
    const std::map<std::uint8_t, Skeleton> skeletons;
    const sim::AnimBanks banks;
    scene::LoadTimeline timeline;
    SteppingClock clock;
    const Level level = kit.level();
    const scene::Scene built =
        scene::Scene::build(level, false, skeletons, banks, nullptr, 1, nullptr, timeline, clock);
    // Both placements use the one wall model, so a second box would mean that the wire had been
    // counted.
    ASSERT_EQ(built.collider_boxes.size(), 1u);
    EXPECT_EQ(built.collider_boxes[0].name, "wall");
}

}  // namespace
}  // namespace gw::test
