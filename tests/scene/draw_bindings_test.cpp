/*
 * Resolves vertex records against small hand-built scenes and holds the results to a table, a
 * brute scan or a double-precision model. In the binding tests, BindingScene supplies a scene with
 * its layout and character_record builds the input; bind_draw_record is first checked against
 * hand-worked rows, then serves as the reference for collect_bindings. The other tests cover
 * parking unseen guards' rows, morph offsets, draw alphas and anchored points. Several tests
 * change their scene between checks, so the order of those steps matters. Random input comes from
 * fixed seeds.
 */
#include "scene/draw_bindings.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <random>

#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "support/scene/palette_kit.hpp"

namespace gw::scene {
namespace {

// Binding records hold the weight as its raw bits, so the tables compare exactly, with no
// tolerance; this is the pattern for a fully rigid weight.
constexpr std::uint32_t ONE = std::bit_cast<std::uint32_t>(1.0f);

// Two characters of three bones each, the second with morph targets, and
// three attachments; a layout with room for objects, world objects and pick-ups.
struct BindingScene {
    Scene scene;
    PaletteLayout layout;
    BindingScene() {
        scene.skinned_models.resize(2);
        for (SkinnedModel& c : scene.skinned_models) {
            c.skeleton_bones = 3;
            // Maps a record's bone index to a skeleton slot. With three bones the slots 0 to 2 are
            // valid, so indices 0, 1 and 3 resolve, index 2 fails on slot 7, and index 4 or more
            // runs past the map.
            c.bone_slots = {2, 0, 7, 1};  // bone 2 names no slot of the character
        }
        scene.skinned_models[1].morph_channels = 4;
        // Thirty floats make ten xyz triples, so target indices up to 9 lie inside the block.
        scene.skinned_models[1].morph_targets = std::vector<float>(30, 0.5f);
        scene.instances.resize(3);
        // The layout is taken from the scene as it stands here, so the models and instances must
        // be filled in first. Later changes to the scene do not reach it.
        layout = test::layout_for(scene, {.objects = 5, .world_objects = 6, .pickups = 7});
        layout.morph_stride = 2;
        // Character 1's targets start at 100, apart from character 0's base of 0, so a binding
        // that used the wrong character's base would show in the table.
        layout.morph_target_bases = {0, 100};
    }
};

// Sets no presence flag, which is what makes the record bind as a character; a caller that sets
// one afterwards turns it into an object, pick-up, world object or attachment.
VertexExtra character_record(std::uint32_t owner, std::uint16_t a, std::uint16_t b, float w, std::int16_t tag) {
    VertexExtra r;
    r.owner = owner;
    r.indices = {a, b};
    r.weight = w;
    r.tag = tag;
    return r;
}

TEST(DrawBindings, EachCaseAgainstAHandTable) {
    BindingScene s;
    const PaletteLayout& l = s.layout;
    VertexExtra object, pickup, world, attachment, all;
    object.object_a_present = 1, object.object_a = 3;
    pickup.object_c_present = 1, pickup.object_c = 4;
    world.object_b_present = 1, world.object_b = 5;
    attachment.instance_present = 1, attachment.instance = 2;
    all = object;  // the object flag comes first
    all.object_c_present = 1;
    all.object_b_present = 1;
    all.instance_present = 1;
    // The bits of 0.25, the weight that the character records below carry.
    const std::uint32_t half = std::bit_cast<std::uint32_t>(0.25f);
    // A character's first row is its root and its bones follow, so slot s sits at the base + 1 +
    // s. Bone index 0 names slot 2 and gives r0 + 3; index 1 names slot 0 and gives r0 + 1.
    const std::uint32_t r0 = l.char_rows[0], r1 = l.char_rows[1];
    struct Case {
        VertexExtra record;
        // For character 1 the fourth value is its index, the fifth 100 + 3 × 2 = 106 for target
        // index 2, the sixth 1 × the morph stride of 2, the seventh its channel count, and the
        // last the end of its target block, 100 + 30 = 130. Things that are not characters repeat
        // one row at full weight and leave the last three at 0.
        BindingRecord expected;
    };
    const Case cases[] = {
        {object, {l.object_row_base + 3, l.object_row_base + 3, ONE, l.object_col_base + 3, NO_MORPH_BASE, 0, 0, 0}},
        {pickup, {l.pickup_row_base + 4, l.pickup_row_base + 4, ONE, l.pickup_col_base + 4, NO_MORPH_BASE, 0, 0, 0}},
        {world, {l.world_row_base + 5, l.world_row_base + 5, ONE, l.world_col_base + 5, NO_MORPH_BASE, 0, 0, 0}},
        {attachment, {l.attach_row_base + 2, l.attach_row_base + 2, ONE, l.attach_col_base + 2, NO_MORPH_BASE, 0, 0, 0}},
        {all, {l.object_row_base + 3, l.object_row_base + 3, ONE, l.object_col_base + 3, NO_MORPH_BASE, 0, 0, 0}},
        // Both bones valid: their rows and the record's weight.
        {character_record(0, 0, 1, 0.25f, 0), {r0 + 3, r0 + 1, half, 0, NO_MORPH_BASE, 0, 0, 0}},
        // The second bone names a slot past the bones, then one past the map: rigid to the first.
        {character_record(0, 3, 2, 0.25f, 0), {r0 + 2, r0 + 2, ONE, 0, NO_MORPH_BASE, 0, 0, 0}},
        {character_record(0, 3, 9, 0.25f, 0), {r0 + 2, r0 + 2, ONE, 0, NO_MORPH_BASE, 0, 0, 0}},
        // The first bone invalid: the root twice, whatever the second.
        {character_record(0, 2, 1, 0.25f, 0), {r0, r0, ONE, 0, NO_MORPH_BASE, 0, 0, 0}},
        // Morph targets: base + 3 × index with channels, none for a negative index.
        {character_record(1, 0, 1, 0.25f, 2), {r1 + 3, r1 + 1, half, 1, 106, 2, 4, 130}},
        {character_record(1, 0, 1, 0.25f, -1), {r1 + 3, r1 + 1, half, 1, NO_MORPH_BASE, 2, 0, 130}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(bind_draw_record(l, s.scene, cases[i].record), cases[i].expected) << i;

    // Targets without channels, and no target block at all.
    s.scene.skinned_models[1].morph_channels = 0;
    // With no channels the target index is ignored and the morph base is the "none" value, yet the
    // block's end stays at 130 because the targets are still there.
    EXPECT_EQ(bind_draw_record(l, s.scene, character_record(1, 0, 1, 0.25f, 2)),
              (BindingRecord{r1 + 3, r1 + 1, half, 1, NO_MORPH_BASE, 2, 0, 130}));
    // Without a block the end falls back to the character's base, 100 + 0.
    s.scene.skinned_models[1].morph_targets.reset();
    EXPECT_EQ(bind_draw_record(l, s.scene, character_record(1, 0, 1, 0.25f, 2)),
              (BindingRecord{r1 + 3, r1 + 1, half, 1, NO_MORPH_BASE, 2, 0, 100}));

}

// The collected bindings, worked out per character once, are each record's own.
TEST(DrawBindings, CollectedBindingsAreEachRecordsOwn) {
    BindingScene s;
    std::mt19937 rng(1430);
    std::vector<VertexExtra> records(3000);
    for (VertexExtra& r : records) {
        const auto pick = [&](std::uint32_t n) { return static_cast<std::uint16_t>(rng() % n); };
        // Bone picks run from 0 to 4, which takes in index 2 with its bad slot and index 4 past
        // the map; tags run from -2 to 3, so both negative and usable target indices occur. The
        // order in which the arguments draw from the generator is up to the compiler, which is
        // harmless here since both functions see the same finished record.
        r = character_record(pick(2), pick(5), pick(5), static_cast<float>(pick(100)) / 100.0f,
                             static_cast<std::int16_t>(static_cast<int>(pick(6)) - 2));
        // Half of the eight outcomes add a presence flag on top of the character fields. Those
        // fields stay filled in, so any that leaked into a flagged record's binding would differ
        // from the reference.
        switch (pick(8)) {
            case 0: r.object_a_present = 1, r.object_a = pick(5); break;
            case 1: r.object_b_present = 1, r.object_b = pick(6); break;
            case 2: r.object_c_present = 1, r.object_c = pick(7); break;
            case 3: r.instance_present = 1, r.instance = pick(3); break;
            default: break;
        }
    }
    // The same records are collected twice with the channel count changed in between, so nothing
    // worked out for a character in the first pass may carry over to the second.
    for (const bool channels : {true, false}) {
        s.scene.skinned_models[1].morph_channels = channels ? 4 : 0;
        const std::vector<BindingRecord> collected = collect_bindings(s.layout, s.scene, records);
        ASSERT_EQ(collected.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(collected[i], bind_draw_record(s.layout, s.scene, records[i])) << i;
    }
}

// Long bone maps, the characters' rows then too many for one shared table or
// just within it: every collected binding is still the record's own.
TEST(DrawBindings, LongBoneMapsCollectEachRecordsOwnBinding) {
    for (const std::size_t slots : {20000u, 40000u}) {
        SCOPED_TRACE(slots);
        BindingScene s;
        // Only character 0 gets the long map; character 1 keeps its four entries, so most first
        // bone indices drawn for it lie past the map and take the root case.
        s.scene.skinned_models[0].bone_slots.resize(slots);
        // Slots cycle through 0 to 4 while the skeleton has three bones, so two in five entries
        // name no bone.
        for (std::size_t k = 0; k < slots; ++k) s.scene.skinned_models[0].bone_slots[k] = static_cast<std::uint8_t>(k % 5);
        std::mt19937 rng(1431);
        std::vector<VertexExtra> records(2000);
        for (VertexExtra& r : records) {
            const auto pick = [&](std::uint32_t n) { return static_cast<std::uint16_t>(rng() % n); };
            // The first bone index can reach three past the long map. Its largest value, 40002,
            // still fits the 16-bit index, so the cast in pick cuts nothing off.
            r = character_record(pick(2), pick(static_cast<std::uint32_t>(slots) + 3), pick(6), 0.5f,
                                 static_cast<std::int16_t>(static_cast<int>(pick(4)) - 1));
        }
        const std::vector<BindingRecord> collected = collect_bindings(s.layout, s.scene, records);
        ASSERT_EQ(collected.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            ASSERT_EQ(collected[i], bind_draw_record(s.layout, s.scene, records[i])) << i;
    }
}

// The scene has characters 0 and 1, so owner 2 is the first past the list. Each EXPECT_DEATH runs
// its statement in a child process and matches the text against what that process writes to
// stderr, so the message must keep these words.
TEST(DrawBindingsDeathTest, ACharacterPastTheListsStops) {
    BindingScene s;
    EXPECT_DEATH((void)bind_draw_record(s.layout, s.scene, character_record(2, 0, 0, 1.0f, 0)), "characters");
    // Done in the parent process, so the next child sees it: character 1 is still in the scene but
    // no longer has a morph base.
    s.layout.morph_target_bases.resize(1);
    EXPECT_DEATH((void)bind_draw_record(s.layout, s.scene, character_record(1, 0, 0, 1.0f, 0)), "morph target bases");
}

// The rows to park by a direct reading: a key hides when some present entry
// carries it and no present entry carrying it is visible.
std::vector<std::uint32_t> unseen_model(const Scene& scene, std::span<const GuardRow> pairs,
                                        std::span<const std::uint8_t> visible, std::size_t pal_size) {
    // Rows come out in the order of the pairs, and a row named by two hidden pairs is listed
    // twice; the test compares whole lists, so both points bind the function under test.
    std::vector<std::uint32_t> out;
    for (const GuardRow& pair : pairs) {
        bool present = false, seen = false;
        for (std::size_t j = 0; j < scene.guard_draw_entries.size(); ++j) {
            const GuardDrawEntry& e = scene.guard_draw_entries[j];
            if (e.present == 0 || e.key != pair.key) continue;
            present = true;
            // An entry past the end of the flags counts as visible, and within them only the value
            // 1 does. With flags {0, 2}, entries 0 and 1 are unseen and entry 2 is seen.
            seen = seen || j >= visible.size() || visible[j] == 1;
        }
        // A key that no present entry carries is left alone, and a row past the palette is dropped
        // instead of being written.
        if (present && !seen && pair.row < pal_size) out.push_back(pair.row);
    }
    return out;
}

TEST(DrawBindingsUnseenGuards, ParkExactlyWhatABruteScanFinds) {
    std::mt19937 rng(143);
    for (int round = 0; round < 300; ++round) {
        Scene scene;
        const std::size_t entries = rng() % 8;
        for (std::size_t j = 0; j < entries; ++j)
            scene.guard_draw_entries.push_back(
                {static_cast<std::uint8_t>(rng() % 3 != 0), static_cast<std::uint32_t>(rng() % 6)});
        // There are 0 to 7 entries against 0 to 8 flags, so the flag list may be empty, too short
        // or longer than the entries.
        std::vector<std::uint8_t> visible(rng() % 9);
        for (std::uint8_t& v : visible) v = static_cast<std::uint8_t>(rng() % 3);  // 2 is not visible
        std::vector<GuardRow> pairs(rng() % 6);
        for (GuardRow& p : pairs) p = {static_cast<std::uint32_t>(rng() % 12), static_cast<std::uint32_t>(rng() % 8)};
        std::vector<Mat4> pal(10, IDENTITY);
        const std::vector<std::uint32_t> parked = scene.hide_unseen_guard_attachments(pal, pairs, visible);
        ASSERT_EQ(parked, unseen_model(scene, pairs, visible, pal.size())) << round;
        // The returned list and the palette must agree both ways: each listed row is parked and no
        // other row is.
        for (std::size_t r = 0; r < pal.size(); ++r) {
            const bool hidden = std::ranges::find(parked, r) != parked.end();
            ASSERT_EQ(pal[r] == PARKED_ROW, hidden) << round << " " << r;
        }
    }
}

TEST(DrawBindingsMorph, AddsWeightedTriplesThatLieWhollyInside) {
    const std::vector<float> targets{1, 2, 3, 10, 20, 30, 100, 200};  // the third triple is cut short
    const std::vector<float> weights{0.5f, 2.0f};
    // Weight k scales triple index + k. For x that is 1 + 0.5 × 1 + 2 × 10 = 21.5; starting at
    // index 1, only 0.5 × 10 is added, which gives 6.
    EXPECT_EQ(morph_offset({1, 1, 1}, 0, weights, targets), (Vec3{1.5f + 20.0f, 2.0f + 40.0f, 2.5f + 60.0f}));
    EXPECT_EQ(morph_offset({1, 1, 1}, 1, weights, targets), (Vec3{6.0f, 11.0f, 16.0f}));  // the second weight's triple is cut
    EXPECT_EQ(morph_offset({1, 1, 1}, -1, weights, targets), (Vec3{1, 1, 1}));
}

TEST(DrawBindingsAlpha, EffectNodesAndKeyedScriptObjects) {
    Scene scene;
    scene.instances.resize(3);
    scene.instances[0].pool_slot = PoolSlot{1, 2, 77};  // anchored to effect entry 1
    scene.instances[1].pool_slot = PoolSlot{1, 2, 78};  // the same entry, another model
    scene.instances[2].script_bound = 1;
    // Has to run before the simulation is emplaced below, as it checks that every instance is
    // opaque without one.
    EXPECT_EQ(collect_draw_alphas(scene, nullptr), (std::vector<float>{1.0f, 1.0f, 1.0f}));  // no simulation
    sim::Sim& s = scene.sim.emplace();
    s.drones.effects.debris.resize(2);
    s.drones.effects.debris[1].model = 77;
    // An alpha byte of 51 becomes 51 / 255 = 0.2 for the first instance. The second points at the
    // same entry but names model 78, not 77, so it stays at 1.
    s.drones.effects.debris[1].alpha = 51;
    const std::vector<EffectDrawEntry> effects{{1, 0, 0}, {1, 0, 1}};
    EXPECT_EQ(collect_draw_alphas(scene, &effects), (std::vector<float>{51.0f / 255.0f, 1.0f, 1.0f}));
    // The simulation alone is not enough: without the list of effect entries the first instance is
    // back at 1.
    EXPECT_EQ(collect_draw_alphas(scene, nullptr), (std::vector<float>{1.0f, 1.0f, 1.0f}));
}

// A matrix applied to a point in double precision.
std::array<double, 3> apply_model(const Mat4& m, const std::array<double, 3>& p) {
    // The matrix is stored by columns: m[0] to m[2] are the images of the axes and m[3] is the
    // translation.
    std::array<double, 3> out{};
    for (std::size_t c = 0; c < 3; ++c)
        out[c] = double{m[0][c]} * p[0] + double{m[1][c]} * p[1] + double{m[2][c]} * p[2] + double{m[3][c]};
    return out;
}

// A turn about the y axis followed by a move to t. At a quarter turn +x goes to -z and +z goes to
// +x.
Mat4 turned(float angle, Vec3 t) {
    const double c = std::cos(angle), s = std::sin(angle);
    Mat4 m = IDENTITY;
    m[0] = {static_cast<float>(c), 0.0f, static_cast<float>(-s), 0.0f};
    m[2] = {static_cast<float>(s), 0.0f, static_cast<float>(c), 0.0f};
    m[3] = {t.x, t.y, t.z, 1.0f};
    return m;
}

// The points stay within about 16 of the origin, where neighbouring floats lie about 1e-6 apart,
// so 1e-5 leaves room for roughly ten rounding steps.
void expect_near_model(Vec3 got, const std::array<double, 3>& want) {
    EXPECT_NEAR(got.x, want[0], 1e-5);
    EXPECT_NEAR(got.y, want[1], 1e-5);
    EXPECT_NEAR(got.z, want[2], 1e-5);
}

TEST(DrawBindingsAnchoredPoint, FollowsWhatItIsAnchoredToAgainstADoubleModel) {
    Scene scene;
    sim::Sim& s = scene.sim.emplace();
    objects::Door door;
    door.transform = turned(0.7f, {3.0f, 1.0f, -2.0f});
    s.drones.doors.doors.push_back(door);
    ai::Pickup pickup;
    pickup.matrix = turned(-1.1f, {0.5f, 2.0f, 8.0f});
    s.drones.pickups.assign(2, pickup);
    s.drones.pickups[1].hidden = 1;
    scene.skinned_models.resize(2);
    for (SkinnedModel& c : scene.skinned_models) c.bone_slots = {1, 0};
    scene.skinned_models[0].morph_targets = std::vector<float>{0.25f, -0.5f, 1.0f};
    scene.skinned_models[1].transform = turned(0.3f, {9.0f, 9.0f, 9.0f});
    FrameState state;
    state.palette = {turned(2.0f, {-4.0f, 0.0f, 1.0f})};
    state.hidden_flags = {0, 0};
    // Character 1 keeps a default pose with no skin, which is what sends it to its own transform
    // further down.
    state.characters.resize(2);
    CharPose& pose = state.characters[0];
    pose.skin = std::vector<Mat4>{turned(0.4f, {1.0f, 0.0f, 0.0f}), turned(-0.9f, {0.0f, 2.0f, 0.0f})};
    pose.root = turned(1.3f, {5.0f, -1.0f, 2.0f});
    const std::vector<std::optional<std::vector<float>>> weights{std::vector<float>{2.0f}};
    const ViewRecord view;
    const Vec3 local{0.75f, -1.5f, 2.25f};
    // The same point as local; its coordinates are exact in binary, so the float and double
    // versions start out equal.
    const std::array<double, 3> p{0.75, -1.5, 2.25};

    VertexExtra world;
    world.object_b_present = 1;
    world.model_position = local;
    expect_near_model(anchored_point(scene, view, 0.0f, state, weights, world), apply_model(door.transform, p));
    VertexExtra item = world;
    // The copied flag must be cleared, or the record would still count as a world object and
    // follow the door.
    item.object_b_present = 0;
    item.object_c_present = 1;
    expect_near_model(anchored_point(scene, view, 0.0f, state, weights, item), apply_model(pickup.matrix, p));
    item.object_c = 1;  // hidden
    // A hidden pick-up is not transformed at all: the point goes to a fixed place far below, so it
    // can be compared exactly.
    EXPECT_EQ(anchored_point(scene, view, 0.0f, state, weights, item), (Vec3{0.0f, -10000.0f, 0.0f}));
    VertexExtra attached;
    attached.instance_present = 1;
    attached.model_position = local;
    expect_near_model(anchored_point(scene, view, 0.0f, state, weights, attached), apply_model(state.palette[0], p));

    // A character: morphed by weight 2 of its one target, then skinned by
    // bones 0 and 1 (slots 1 and 0) at weight 0.3 and carried by the root.
    VertexExtra body;
    body.model_position = local;
    body.indices = {0, 1};
    body.weight = 0.3f;
    body.tag = 0;
    const std::array<double, 3> morphed{0.75 + 0.5, -1.5 - 1.0, 2.25 + 2.0};
    const std::array<double, 3> a = apply_model((*pose.skin)[1], morphed), b = apply_model((*pose.skin)[0], morphed);
    std::array<double, 3> skinned{};
    // The record's weight belongs to the first bone and the remainder, 0.7, to the second. The
    // root is applied after this blend.
    for (std::size_t c = 0; c < 3; ++c) skinned[c] = 0.3 * a[c] + 0.7 * b[c];
    expect_near_model(anchored_point(scene, view, 0.0f, state, weights, body), apply_model(pose.root, skinned));
    // Without a pose the character's own matrix carries the point; hidden, its origin.
    body.owner = 1;
    expect_near_model(anchored_point(scene, view, 0.0f, state, weights, body),
                      apply_model(scene.skinned_models[1].transform, p));
    // Set only after the visible case has been checked, since the flag overrides the transform:
    // the point collapses to the translation (9, 9, 9) whatever its local position.
    state.hidden_flags[1] = 1;
    EXPECT_EQ(anchored_point(scene, view, 0.0f, state, weights, body), (Vec3{9.0f, 9.0f, 9.0f}));
}

}  // namespace
}  // namespace gw::scene
