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

}  // namespace
}  // namespace gw
