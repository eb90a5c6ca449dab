/*
 * Pins a conversion from floating point to integers that drops the fraction, turns NaN into 0 and
 * clamps to the ends of the target type. A table sends each input through both 32-bit forms, and
 * the template is then held to the same rule at 16 and 64 bits, from float and from double.
 */
#include "core/console_convert.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace gw {
namespace {

TEST(ConsoleConvert, TruncatesTowardZeroAndSaturatesAtTheEnds) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float v;
        std::int32_t i32;
        std::uint32_t u32;
    };
    // 2147483648 is one past INT32_MAX but fits unsigned, so it clamps in one column and converts
    // in the other; 2^32 clamps in both.
    const Row rows[] = {
        {2.9f, 2, 2},
        {-2.9f, -2, 0},
        {0.5f, 0, 0},
        {nan, 0, 0},
        {2147483648.0f, INT32_MAX, 2147483648u},
        {-2147483648.0f, INT32_MIN, 0},
        {-3e9f, INT32_MIN, 0},
        {4294967296.0f, INT32_MAX, UINT32_MAX},
        {inf, INT32_MAX, UINT32_MAX},
        {-inf, INT32_MIN, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(saturate_i32(r.v), r.i32) << r.v;
        EXPECT_EQ(saturate_u32(r.v), r.u32) << r.v;
    }
}

TEST(ConsoleConvert, TheSameRuleHoldsForEveryWidthAndFloatType) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(saturate_to<std::int16_t>(32767.9f), 32767);
    EXPECT_EQ(saturate_to<std::int16_t>(32768.0f), 32767);
    EXPECT_EQ(saturate_to<std::int16_t>(-32768.9f), -32768);
    EXPECT_EQ(saturate_to<std::int16_t>(-40000.0f), -32768);
    EXPECT_EQ(saturate_to<std::int16_t>(nan), 0);
    EXPECT_EQ(saturate_to<std::uint64_t>(24000.0f), 24000u);
    EXPECT_EQ(saturate_to<std::uint64_t>(-0.5f), 0u);
    EXPECT_EQ(saturate_to<std::uint64_t>(nan), 0u);
    EXPECT_EQ(saturate_to<std::uint64_t>(1e30f), UINT64_MAX);
    // 2^64 is exact as a double but UINT64_MAX is not and rounds up to it, so this input equals
    // the converted limit and must still clamp.
    EXPECT_EQ(saturate_to<std::uint64_t>(18446744073709551616.0), UINT64_MAX);
    EXPECT_EQ(saturate_to<std::int64_t>(-9223372036854775808.0), INT64_MIN);
    EXPECT_EQ(saturate_to<std::int64_t>(9223372036854775808.0), INT64_MAX);
    EXPECT_EQ(saturate_to<std::int64_t>(-7.99), -7);
}

}  // namespace
}  // namespace gw
