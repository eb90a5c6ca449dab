#include "game/world/planes.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace gw::world {
namespace {

std::array<std::uint32_t, 4> bits_of(const Plane& p) {
    return {std::bit_cast<std::uint32_t>(p[0]), std::bit_cast<std::uint32_t>(p[1]), std::bit_cast<std::uint32_t>(p[2]),
            std::bit_cast<std::uint32_t>(p[3])};
}

TEST(TransformPlanes, PassesPlanesThatAreNotFiniteBitForBit) {
    const float payload_nan = std::bit_cast<float>(0xFFC01234u);  // a negative NaN with a payload
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<Plane> planes = {
        {1, 0, 0, -2},
        {0, payload_nan, 0, 1},
        {0, 0, 1, -inf},
        {0, 1, 0, 3},
    };
    // A quarter turn about y, then a move by (10, 20, 30).
    Mat4 m{};
    m[0] = {0, 0, -1, 0};
    m[1] = {0, 1, 0, 0};
    m[2] = {1, 0, 0, 0};
    m[3] = {10, 20, 30, 1};
    const std::vector<Plane> out = transform_planes(planes, m);
    ASSERT_EQ(out.size(), planes.size());
    // x = 2 becomes z = -2 and moves to z = 28: n' = (0, 0, -1), d' = -2 - (-30).
    EXPECT_EQ(out[0], (Plane{0, 0, -1, 28}));
    EXPECT_EQ(bits_of(out[1]), bits_of(planes[1]));
    EXPECT_EQ(bits_of(out[2]), bits_of(planes[2]));
    EXPECT_EQ(out[3], (Plane{0, 1, 0, -17}));
    EXPECT_TRUE(transform_planes({}, m).empty());
}

// A point on the base plane, carried by the matrix as a row vector, lies on the
// carried plane, and the normal turns with the rotation; both checked in double
// precision against seeded rotations and moves.
TEST(TransformPlanes, CarriesPlanesWithTheirPointsAgainstADoubleComputation) {
    std::mt19937 gen(0xB1A5);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int trial = 0; trial < 200; ++trial) {
        const Vec3 angles{3.0f * unit(gen), 3.0f * unit(gen), 3.0f * unit(gen)};
        const Vec3 t{50.0f * unit(gen), 50.0f * unit(gen), 50.0f * unit(gen)};
        const Mat4 m = rotation_from_angles_b(angles, t);
        const double n[3] = {unit(gen), unit(gen), unit(gen)};
        const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        const Plane base{static_cast<float>(n[0] / len), static_cast<float>(n[1] / len), static_cast<float>(n[2] / len),
                         20.0f * unit(gen)};
        const Plane out = transform_planes(std::vector{base}, m)[0];

        double point[3], normal[3];
        for (std::size_t c = 0; c < 3; ++c) {
            point[c] = m[3][c];
            normal[c] = 0.0;
            for (std::size_t r = 0; r < 3; ++r) {
                point[c] += -double{base[3]} * double{base[r]} * m[r][c];  // the base point -d·n, carried
                normal[c] += double{base[r]} * m[r][c];
            }
        }
        SCOPED_TRACE(trial);
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(out[c], normal[c], 1e-5);
        const double on = out[0] * point[0] + out[1] * point[1] + out[2] * point[2] + double{out[3]};
        EXPECT_NEAR(on, 0.0, 1e-4);
    }
}

}  // namespace
}  // namespace gw::world
