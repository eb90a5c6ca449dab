// The renderer's per-frame lists gathered from the scene's item lists, its
// guard references and its cel records.
#include "render/collect.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace gw::render {
namespace {

using Centre = std::array<float, 3>;

objects::Prop prop(std::uint64_t placement, std::array<std::uint8_t, 2> shade, std::uint8_t done,
                   std::uint8_t triggered) {
    objects::Prop p;
    p.placement = placement;
    p.shade = shade;
    p.done = done;
    p.touched = 0xEE;  // never read
    p.triggered = triggered;
    return p;
}

// Placements 1-6 each exercise one way an item can match; 9 has no prop.
const std::vector<objects::Prop> PROPS = {
    prop(1, {0x34, 0x12}, 0, 1),  // triggered and shaded
    prop(2, {255, 255}, 0, 3),    // triggered, no shade
    prop(3, {0xFF, 0x00}, 1, 0),  // shaded, but done
    prop(4, {0x00, 0xAB}, 0, 2),  // shaded; bit 1 of the triggered byte is not bit 0
    prop(1, {0x99, 0x99}, 0, 0),  // a second prop of placement 1: never looked at
    prop(5, {0x01, 0x00}, 0, 0xFF),
};

const std::vector<scene::DestructibleAnchor> ANCHORS = {
    {{1, 2, 3}, 1}, {{4, 5, 6}, 9}, {{7, 8, 9}, 2}, {{-1, -2, -3}, 3}, {{0.5f, 0, -0.0f}, 4}, {{9, 9, 9}, 5},
};

std::array<std::uint32_t, 3> bits(Centre c) {
    return {std::bit_cast<std::uint32_t>(c[0]), std::bit_cast<std::uint32_t>(c[1]),
            std::bit_cast<std::uint32_t>(c[2])};
}

TEST(CollectSceneItems, ShownCompanionsAreTheTriggeredOnesCentredOnTheirKeyWords) {
    std::vector<scene::CompanionKey> companions;
    for (const scene::DestructibleAnchor& a : ANCHORS)
        companions.push_back({bits({a.anchor.x, a.anchor.y, a.anchor.z}), a.placement});
    companions[0].key[0] ^= 1;  // the key words are the companion's own, bit for bit
    const Centre flipped = {std::bit_cast<float>(companions[0].key[0]), 2, 3};
    EXPECT_EQ(collect_flagged_scene_items(companions, PROPS), (std::vector<Centre>{flipped, {7, 8, 9}, {9, 9, 9}}));
    EXPECT_TRUE(collect_flagged_scene_items(companions, {}).empty());
    EXPECT_TRUE(collect_flagged_scene_items({}, PROPS).empty());
}

TEST(CollectSceneItems, HiddenCentresPutTheGivenPointsBeforeTheTriggeredAnchors) {
    const std::vector<Vec3> points = {{100, 0, 0}, {0, 100, 0}};
    const struct {
        std::optional<std::span<const Vec3>> points;
        std::vector<scene::DestructibleAnchor> anchors;
        std::vector<Centre> want;
    } cases[] = {
        {std::nullopt, ANCHORS, {{1, 2, 3}, {7, 8, 9}, {9, 9, 9}}},
        {points, ANCHORS, {{100, 0, 0}, {0, 100, 0}, {1, 2, 3}, {7, 8, 9}, {9, 9, 9}}},
        {points, {{{4, 5, 6}, 9}}, {{100, 0, 0}, {0, 100, 0}}},  // only the points: unchanged
        {std::span<const Vec3>{}, {{{4, 5, 6}, 3}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(collect_scene_item_pairs(c.points, c.anchors, PROPS), c.want);
}

TEST(CollectSceneItems, ShadedPropsTintTheirAnchorsGreenAndBlue) {
    const std::vector<TintEntry> want = {
        {bits({1, 2, 3}), 0x34, 0x12},
        {bits({0.5f, 0, -0.0f}), 0x00, 0xAB},  // -0.0 keeps its sign bit
        {bits({9, 9, 9}), 0x01, 0x00},
    };
    EXPECT_EQ(collect_items_with_slot(ANCHORS, PROPS), want);
    EXPECT_EQ(prop_tint(PROPS[0]), 0x1234);
    EXPECT_EQ(prop_tint(PROPS[1]), NO_TINT);
}

// The frame's lists of a running level: a prop's life from armed to done
// moves its anchor from tinted to hidden and shows its companion.
TEST(SceneFrameLists, FollowTheDestructiblesProps) {
    scene::Scene scene;
    scene.sim.emplace();
    scene.destructible_anchors = {{{1, 2, 3}, 7}, {{4, 5, 6}, 8}};
    scene.destructible_companion_keys = {{bits({1, 2, 3}), 7}};
    scene.destructible_companion_keys[0].key[0] ^= 1;
    scene.marker_points = {{9, 9, 9}};
    auto& props = scene.sim->drones.props.props;
    props = {prop(8, {255, 255}, 0, 0), prop(7, {255, 255}, 0, 0)};
    for (objects::Prop& p : props) p.touched = 0;

    SceneFrameLists armed = scene_frame_lists(scene);
    EXPECT_TRUE(armed.hidden.empty()) << "marker points hide only while a cut-scene camera runs";
    EXPECT_TRUE(armed.shown.empty());
    EXPECT_TRUE(armed.tints.empty());

    props[1].touched = 1;
    scene.sim->drones.props.update_shade();  // touched by the touching weapon: darker by 5
    EXPECT_EQ(scene_frame_lists(scene).tints, (std::vector<TintEntry>{{bits({1, 2, 3}), 250, 250}}));

    props[1].triggered = 1;
    const SceneFrameLists hit = scene_frame_lists(scene);
    EXPECT_EQ(hit.hidden, (std::vector<Centre>{{1, 2, 3}}));
    EXPECT_EQ(hit.shown, (std::vector<Centre>{{std::bit_cast<float>(bits({1, 2, 3})[0] ^ 1), 2, 3}}));
    EXPECT_EQ(hit.tints.size(), 1u) << "still shaded until done";

    props[1].done = 1;
    EXPECT_TRUE(scene_frame_lists(scene).tints.empty());
    EXPECT_TRUE(scene_frame_lists(scene::Scene{}).hidden.empty());
}

// A guard table by key, and what makes each reference live or not.
TEST(CollectLiveGuardRefs, KeepsLiveReferencesWithTheirRowCountedOverEveryInput) {
    const std::map<std::uint64_t, scene::GuardSlot> table = {
        {10, {4, 0, 1, 0xA0}}, {11, {4, 1, 1, 0xA1}}, {12, {4, 0, 0, 0xA2}}, {13, {5, 0, 7, 0xA3}},
    };
    auto find = [&](std::uint64_t key) -> std::optional<scene::GuardSlot> {
        const auto it = table.find(key);
        return it == table.end() ? std::nullopt : std::optional(it->second);
    };
    const std::vector<scene::GuardRef> refs = {
        {1, 0, 10, 4},  // live
        {0, 0, 10, 4},  // tag not 1
        {1, 2, 10, 4},  // a flag word
        {1, 0, 99, 4},  // no slot
        {1, 0, 10, 3},  // another generation
        {1, 0, 11, 4},  // first state word set
        {1, 0, 12, 4},  // second state word clear
        {1, 0, 13, 5},  // live
    };
    const std::vector<scene::GuardRow> got = collect_live_guard_refs(refs, 2, find, 100);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].row, 102u);
    EXPECT_EQ(got[0].key, 0xA0u);
    EXPECT_EQ(got[1].row, 109u);
    EXPECT_EQ(got[1].key, 0xA3u);
    const std::vector<scene::GuardRow> none = collect_live_guard_refs(std::span(refs).subspan(1, 6), 0, find, 0);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.capacity(), 0u);  // nothing passed, nothing reserved
}

TEST(CollectKindIndices, TakesTheFreeObjectsThirtyTwoToThirtyFour) {
    const std::pair<std::uint64_t, std::uint64_t> kinds[] = {{1, 31}, {1, 32}, {0, 33}, {1, 33},
                                                             {1, 34}, {1, 35}, {2, 32}};
    std::vector<scene::SceneInstance> instances;
    for (const auto& [kind, id] : kinds) {
        scene::SceneInstance in;
        in.kind = kind;
        in.object_id = id;
        instances.push_back(in);
    }
    EXPECT_EQ(collect_kind_indices(instances, 1000), (std::vector<std::uint64_t>{1001, 1003, 1004}));
    EXPECT_TRUE(collect_kind_indices(std::span(instances).first(1), 0).empty());
    instances[1].object_id += std::uint64_t{1} << 32;  // no truncation to 32 bits
    EXPECT_EQ(collect_kind_indices(instances, 0), (std::vector<std::uint64_t>{3, 4}));
}

TEST(CollectCelRecords, OneRecordPerCelZeroUnlessItsFlagBitIsSet) {
    scene::Scene scene;
    for (const std::uint8_t flag : std::array<std::uint8_t, 4>{1, 0, 3, 2}) {
        world::CelZone zone;
        zone.colour_a = {flag, 20, 30};
        zone.sound = 0x1234;
        zone.sound_flag = flag;
        zone.top = -500.0f;
        scene.cels.push_back(zone);
    }
    const std::vector<player::CelRecord> got = collect_cel_records(scene, 1);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], player::CelRecord{});
    EXPECT_EQ(got[1], scene.cel_record(2));
    EXPECT_EQ(got[1][0], 3);
    EXPECT_EQ(got[1][6], 0x34);
    EXPECT_EQ(got[1][7], 0x12);
    EXPECT_EQ(got[2], player::CelRecord{});
    EXPECT_EQ(collect_cel_records(scene, 0).front(), scene.cel_record(0));
    EXPECT_TRUE(collect_cel_records(scene, 4).empty());
}

TEST(CollectCelRecordsDeathTest, ACelOutsideTheListStopsTheProcess) {
    scene::Scene scene;
    scene.cels.resize(2);
    EXPECT_DEATH((void)scene.cel_record(2), "cel list");
}

}  // namespace
}  // namespace gw::render
