// The renderer's per-frame lists gathered from the scene's item lists, its
// guard references and its cel records.
#include "render/collect.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace gw::render {
namespace {

using scene::ItemEntry;
using scene::SceneItem;
using Centre = std::array<float, 3>;

ItemEntry entry(std::uint32_t key, std::uint16_t tint, std::uint8_t first, std::uint8_t third) {
    return {key, tint, {first, 0xEE, third}};
}

// Keys 1-6 each exercise one way an item can match; key 9 has no entry.
const std::vector<ItemEntry> ENTRIES = {
    entry(1, 0x1234, 0, 1),            // flagged and tinted
    entry(2, scene::NO_TINT, 0, 3),    // flagged, no tint
    entry(3, 0x00FF, 1, 0),            // a tint, but its first flag byte is set
    entry(4, 0xAB00, 0, 2),            // tinted; bit 1 of the third byte is not bit 0
    entry(1, 0x9999, 0, 0),            // a second entry of key 1: never looked at
    entry(5, 0x0001, 0, 0xFF),
};

const std::vector<SceneItem> ITEMS = {
    {{1, 2, 3}, 1}, {{4, 5, 6}, 9}, {{7, 8, 9}, 2}, {{-1, -2, -3}, 3}, {{0.5f, 0, -0.0f}, 4}, {{9, 9, 9}, 5},
};

TEST(CollectSceneItems, FlaggedItemsKeepTheirOrderAndTheFirstMatchingEntryDecides) {
    EXPECT_EQ(collect_flagged_scene_items(ITEMS, ENTRIES), (std::vector<Centre>{{1, 2, 3}, {7, 8, 9}, {9, 9, 9}}));
    EXPECT_TRUE(collect_flagged_scene_items(ITEMS, {}).empty());
    EXPECT_TRUE(collect_flagged_scene_items({}, ENTRIES).empty());
}

TEST(CollectSceneItems, PairsPutTheGivenPointsFirst) {
    const std::vector<Centre> points = {{100, 0, 0}, {0, 100, 0}};
    const struct {
        std::optional<std::span<const Centre>> points;
        std::vector<SceneItem> items;
        std::vector<Centre> want;
    } cases[] = {
        {std::nullopt, ITEMS, {{1, 2, 3}, {7, 8, 9}, {9, 9, 9}}},
        {points, ITEMS, {{100, 0, 0}, {0, 100, 0}, {1, 2, 3}, {7, 8, 9}, {9, 9, 9}}},
        {points, {{{4, 5, 6}, 9}}, points},  // only the points: unchanged
        {std::span<const Centre>{}, {{{4, 5, 6}, 3}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(collect_scene_item_pairs(c.points, c.items, ENTRIES), c.want);
}

TEST(CollectSceneItems, TintedItemsSplitTheirTintIntoGreenAndBlue) {
    const std::vector<TintEntry> got = collect_items_with_slot(ITEMS, ENTRIES);
    auto bits = [](Centre c) {
        return std::array<std::uint32_t, 3>{std::bit_cast<std::uint32_t>(c[0]), std::bit_cast<std::uint32_t>(c[1]),
                                            std::bit_cast<std::uint32_t>(c[2])};
    };
    const std::vector<TintEntry> want = {
        {bits({1, 2, 3}), 0x34, 0x12},
        {bits({0.5f, 0, -0.0f}), 0x00, 0xAB},  // -0.0 keeps its sign bit
        {bits({9, 9, 9}), 0x01, 0x00},
    };
    EXPECT_EQ(got, want);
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

TEST(CollectKindIndices, TakesKindOneWithSubKindsThirtyTwoToThirtyFour) {
    const std::vector<TypedEntry> entries = {{1, 31}, {1, 32}, {0, 33}, {1, 33}, {1, 34}, {1, 35}, {2, 32}};
    EXPECT_EQ(collect_kind_indices(entries, 1000), (std::vector<std::uint64_t>{1001, 1003, 1004}));
    EXPECT_TRUE(collect_kind_indices(std::span(entries).first(1), 0).empty());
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
