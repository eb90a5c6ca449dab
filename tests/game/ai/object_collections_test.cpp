/*
 * Checks the collectors that turn point slots, placement lists and value ranges into plain
 * records, along with the triangle placing and the colour blend between two keys. Each test passes
 * small literal input straight to a function and compares the complete result, so no state is
 * shared and the tests can run in any order.
 */
#include "game/ai/object_collections.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

namespace gw::ai {
namespace {

TEST(CollectMarkedPoints, KeepsMaskedFilledSlotsInSlotOrder) {
    std::vector<PointSlot> slots(9);
    for (std::size_t k = 0; k < 9; ++k) {
        slots[k].filled = k % 3 == 1 ? 2u : 1u;  // slots 1, 4, 7 hold no point (only bit 1)
        // The first value is the slot number, so firsts shows which slots were kept.
        slots[k].values = {static_cast<float>(k), 0, 0, 1};
    }
    auto firsts = [](const std::vector<std::array<float, 4>>& v) {
        std::vector<float> out;
        for (const auto& p : v) out.push_back(p[0]);
        return out;
    };
    EXPECT_EQ(firsts(collect_marked_points(slots, 0xFFFF)), (std::vector<float>{0, 2, 3, 5, 6, 8}));
    // 0x0114 has bits 2, 4 and 8 set, but slot 4 holds no point and drops out.
    EXPECT_EQ(firsts(collect_marked_points(slots, 0x0114)), (std::vector<float>{2, 8}));
    EXPECT_TRUE(collect_marked_points(slots, 0).empty());
    EXPECT_EQ(firsts(collect_marked_points(slots, 4)), (std::vector<float>{2}));  // the pick-up pass's mask
}

Placement placement(std::uint32_t kind_word, std::vector<PlacementParam> params, float x = 1.0f) {
    Placement p;
    p.kind_word = kind_word;
    p.params = std::move(params);
    p.position = {x, 2.0f, 3.0f};
    p.angles = {0.5f, 1.25f, -0.5f};
    return p;
}

// The low byte of the kind word picks the kind, so 0x1E9 counts as 0xE9. For effects, 0x012D is
// taken while 0x2024 and 0x802D are left out.
TEST(PlacementRecords, KindsE9And29AndTheEffectPlacements) {
    const std::vector<Placement> list = {
        placement(0xE9, {}),
        placement(0x1E9, {{1, 0xFFFFFFFF}, {2, std::bit_cast<std::uint32_t>(2.5f)}, {0, 0x12345}}, 2),
        placement(0x29, {{0, 0x1FF}}),
        placement(0x24, {{0, 0x10007}, {3, 0xFFFFFFFE}}),
        placement(0x2024, {{0, 1}}),
        placement(0x802D, {{0, 1}}),
        placement(0x012D, {{0, 9}}, 5),
        placement(0x25, {}),
    };
    const std::vector<KindE9Record> e9 = collect_kind_e9_records(list);
    ASSERT_EQ(e9.size(), 2u);
    EXPECT_EQ(e9[0], (KindE9Record{{1, 2, 3}, 1.25f, 0.0f, 0.0f, 0}));
    // Parameter 1 is converted as a number, and 0xFFFFFFFF rounds to 4294967296 as a float;
    // parameter 2 is read as the bits of a float; parameter 0 keeps its low 16 bits.
    EXPECT_EQ(e9[1], (KindE9Record{{2, 2, 3}, 1.25f, 4294967296.0f, 2.5f, 0x2345}));
    EXPECT_EQ(collect_kind_29_records(list), (std::vector<Kind29Record>{{{1, 2, 3}, 0xFF}}));
    const std::uint32_t heading = std::bit_cast<std::uint32_t>(1.25f);
    EXPECT_EQ(collect_effect_placements(list),
              (std::vector<EffectPlacement>{{{1, 2, 3}, heading, -2, 7, 1}, {{5, 2, 3}, heading, 0, 9, 0}}));
}

TEST(RangeValues, ReadZeroPastTheEndAndAppendTheExtra) {
    const std::vector<std::uint32_t> v = {10, 11, 12};
    // Both ends are included: 1 to 4 reads two stored values and two past the end.
    EXPECT_EQ(collect_range_values(v, 1, 4), (std::vector<std::uint32_t>{11, 12, 0, 0}));
    EXPECT_EQ(collect_range_values(v, 2, 2), (std::vector<std::uint32_t>{12}));
    EXPECT_TRUE(collect_range_values(v, 2, 1).empty());
    EXPECT_EQ(collect_range_values_then(v, 0, 1, 99), (std::vector<std::uint32_t>{10, 11, 99}));
    EXPECT_EQ(collect_range_values_then(v, 0, 1, std::nullopt), (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(collect_range_values_then(v, 3, 2, 5), (std::vector<std::uint32_t>{5}));
}

TEST(PlaceTriangles, ScalesTurnsAndMovesEveryCorner) {
    std::vector<world::Triangle> t = {{{1, 2, 3}, {0, 0, 0}, {-1, 0, 1}}};
    // Cosine 0 and sine 1: corner a gets x = 10 + 3 * 4 = 22, y = 2 * 3 + 20 = 26 and z = 30 - 1 *
    // 2 = 28.
    place_triangles(t, {10, 20, 30}, {2, 3, 4}, 0.0f, 1.0f);  // a quarter turn
    // (x sx c + tx) + z sz s, y sy + ty, (tz - x sx s) + z sz c
    EXPECT_EQ(t[0].a, (Vec3{22, 26, 28}));
    EXPECT_EQ(t[0].b, (Vec3{10, 20, 30}));
    EXPECT_EQ(t[0].c, (Vec3{14, 20, 32}));
}

// The blend stops at the second key but may run past the first: 10 to 20 at 1.5 gives 20, not 25,
// while 20 to 10 at -1 gives 30. Fractions are cut off, so 254.745 becomes 254, and negative
// results become 0.
TEST(KeyColourComponent, LimitsOnTheSideOfTheTargetKey) {
    struct Case {
        std::uint8_t a, b;
        float t;
        std::uint8_t want;
    };
    for (const Case c :
         {Case{10, 20, 0.5f, 15}, Case{10, 20, 1.5f, 20}, Case{10, 20, -1.0f, 0}, Case{20, 10, 1.5f, 10},
          Case{20, 10, -1.0f, 30}, Case{0, 255, 0.999f, 254}, Case{250, 255, -60.0f, 0}, Case{5, 255, 0.5f, 130}})
        EXPECT_EQ(key_colour_component(c.a, c.b, c.t), c.want) << int(c.a) << " " << int(c.b) << " " << c.t;
}

}  // namespace
}  // namespace gw::ai
