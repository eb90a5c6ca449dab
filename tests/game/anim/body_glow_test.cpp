/*
 * Checks the lookup from a glow slot to a body node, which goes through a body part number and the
 * low seven bits of that part's map entry.
 */
#include "game/anim/body_glow.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace gw::anim {
namespace {

TEST(BodyGlowNode, TakesTheLowSevenBitsOfTheSlotsBodyPartEntry) {
    // Entry p holds p | 0x80, so each answer names the part it came from.
    std::vector<std::uint8_t> full(57);
    // Entry 19 is 0x93, which gives 19 once the top bit is removed.
    for (std::size_t p = 0; p < full.size(); ++p) full[p] = static_cast<std::uint8_t>(p | 0x80);
    // Slots 7 to 14 read parts 49 to 56, which lie beyond this map, and get 127.
    const std::vector<std::uint8_t> short_map(full.begin(), full.begin() + 49);  // parts 0 to 48
    struct Row {
        const char* name;
        const std::vector<std::uint8_t>* map;
        std::vector<std::uint32_t> nodes;  // slots 0 to 14
    };
    const std::vector<std::uint8_t> empty;
    const std::vector<std::uint8_t> all_zero(57, 0);
    const Row rows[] = {
        {"a whole map", &full, {4, 19, 20, 21, 31, 32, 35, 49, 50, 51, 52, 53, 54, 55, 56}},
        {"a map short of the leg parts",
         &short_map,
         {4, 19, 20, 21, 31, 32, 35, 127, 127, 127, 127, 127, 127, 127, 127}},
        {"an empty map", &empty, {4, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127}},
        {"slot 0 ignores the map", &all_zero, {4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::uint32_t> nodes;
        for (std::uint64_t slot = 0; slot < 15; ++slot) nodes.push_back(body_glow_node(slot, *row.map));
        EXPECT_EQ(nodes, row.nodes);
    }
    // Exactly 57 entries holds the last leg part; 56 does not.
    EXPECT_EQ(body_glow_node(14, std::span(full).first(56)), 127u);
}

TEST(BodyGlowNodeDeathTest, ASlotPastFourteenStopsTheProcess) {
    // 57 entries hold the highest part that slot 14 needs, so the slot number alone causes the
    // stop.
    const std::vector<std::uint8_t> map(57, 1);
    EXPECT_DEATH((void)body_glow_node(15, map), "glow limbs");
}

}  // namespace
}  // namespace gw::anim
