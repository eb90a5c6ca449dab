/*
 * Checks model_class, which turns a skin id into a class and a second number, over all 65536
 * values of the id's low half. The rows are turned round into a map from skin to class, and a skin
 * in no row is expected to give class 0. The second number is the skin itself, or the skin less 54
 * for unlisted skins and those counts_from_54 picks out.
 */
#include "game/ai/setup/guard_creation.hpp"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace gw::ai {
namespace {

TEST(ModelClass, EveryListedSkinAndTheRest) {
    // The skin table read as rows: the numbers of each class.
    const std::map<std::uint16_t, std::vector<std::uint16_t>> classes = {
        {3, {4, 6, 8, 76}},
        {21, {14, 15}},
        {22, {16, 17, 82}},
        {17, {18, 19, 20}},
        {13, {21, 32, 34, 35, 36}},
        {20, {22, 143, 172}},
        {18, {23, 24}},
        {14, {25, 33}},
        {9, {27, 79}},
        {11, {30}},
        {5, {37}},
        {16, {38, 102}},
        {23, {39, 40, 41, 42, 49, 50, 51, 83}},
        {8, {43, 45, 52}},
        {2, {46, 47, 48}},
        {15, {53}},
        {1, {54, 55, 56, 57, 58}},
        {12, {59, 60}},
        {4, {84, 109, 110, 126}},
        {19, {94}},
        {24, {120, 148, 186}},
        {6, {135, 144, 147}},
        {7, {140, 177, 178}},
    };
    std::map<std::uint16_t, std::uint16_t> class_of;
    for (const auto& [c, skins] : classes)
        for (const std::uint16_t n : skins) class_of[n] = c;
    const auto counts_from_54 = [](std::uint16_t n) {
        return (n >= 39 && n <= 42) || (n >= 49 && n <= 51) || (n >= 54 && n <= 58);
    };
    for (std::uint32_t n = 0; n < 0x10000; ++n) {
        const auto key = static_cast<std::uint16_t>(n);
        const auto it = class_of.find(key);
        const bool listed = it != class_of.end();
        // The cast wraps for skins below 54: 39 gives 39 - 54 = 65521, while 54 gives 0.
        const auto second = static_cast<std::uint16_t>(!listed || counts_from_54(key) ? n - 54 : n);
        // Only the low 16 bits of the id count.
        ASSERT_EQ(model_class(0x05000000u | n), (ModelClass{listed ? it->second : std::uint16_t{0}, second})) << n;
    }
    EXPECT_EQ(model_class(0x0500002C), (ModelClass{0, 0xFFF6}));  // skin 44: 16-bit wrap
    EXPECT_EQ(model_class(0x05000053), (ModelClass{23, 83}));     // 83 keeps its own number
}

}  // namespace
}  // namespace gw::ai
