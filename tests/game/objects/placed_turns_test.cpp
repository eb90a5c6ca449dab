// The remembered turns of placed objects: every answer is the matrix a fresh
// rotation_from_angles or rotation_from_angles_b gives, whatever was asked
// before it (each builder keeps its own table).
#include "game/objects/placed_turns.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

namespace gw::objects {
namespace {

void expect_same_bits(const Mat4& got, const Mat4& want) {
    for (std::size_t r = 0; r < 4; ++r)
        for (std::size_t c = 0; c < 4; ++c)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got[r][c]), std::bit_cast<std::uint32_t>(want[r][c]))
                << "row " << r << " column " << c;
}

TEST(PlacedTurn, EveryAnswerIsTheFreshTurnBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Repeats, signed zeros (which turn differently in the last bit of a
    // sine's sign), a NaN, quarter turns, and far more distinct triples than
    // the table remembers, so slots are taken over and asked again.
    std::vector<Vec3> angles{{0, 0, 0}, {-0.0f, 0, 0}, {0, -0.0f, 0}, {0, 0, -0.0f}, {0, 1.5707964f, 0},
                             {0, 3.1415927f, 0}, {0, -1.5707964f, 0}, {nan, 0, 0}, {0.25f, -2.5f, 7.0f}};
    for (int k = 0; k < 700; ++k)
        angles.push_back({static_cast<float>(k % 7) * 0.3f, static_cast<float>(k) * 0.01f - 3.0f,
                          static_cast<float>(k % 5) * -0.2f});
    const Vec3 positions[] = {{1, 2, 3}, {-0.0f, 1e30f, -7.5f}};
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < angles.size(); ++i) {
            // The same triple again at another place keeps its own translation.
            const Vec3 a = angles[pass == 0 ? i : angles.size() - 1 - i];
            for (const Vec3& p : positions) {
                expect_same_bits(placed_turn(a, p), rotation_from_angles_b(a, p));
                expect_same_bits(placed_turn_zyx(a, p), rotation_from_angles(a, p));
            }
        }
}

}  // namespace
}  // namespace gw::objects
