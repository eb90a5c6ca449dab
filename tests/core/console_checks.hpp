// What the console arithmetic tests share: floats shown by their bit
// patterns, and the quaternion product in double precision.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/float_bits.hpp"

namespace gw {

// Bit patterns print as hex so a failing row shows which bit is off.
inline std::string hex(float x) { return fmt::format("{:#010x}", test::bits(x)); }
#define EXPECT_BITS(got, want) EXPECT_EQ(hex(got), hex(test::from_bits(want)))

inline constexpr std::uint32_t NEG_ZERO = 0x80000000u;

// Quaternions (x, y, z, w) in double precision.
using DQuat = std::array<double, 4>;
inline DQuat hamilton(const DQuat& p, const DQuat& q) {
    return {
        p[3] * q[0] + p[0] * q[3] + p[1] * q[2] - p[2] * q[1], p[3] * q[1] - p[0] * q[2] + p[1] * q[3] + p[2] * q[0],
        p[3] * q[2] + p[0] * q[1] - p[1] * q[0] + p[2] * q[3], p[3] * q[3] - p[0] * q[0] - p[1] * q[1] - p[2] * q[2]};
}

}  // namespace gw
