// The shortest float text of the diagnostic lines (the match bodies' lines,
// the scene build's collision report).
#include "core/float_text.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace gw {
namespace {

TEST(FloatText, FloatsReadBackInTheirShortestForm) {
    struct Row {
        float value;
        const char* text;
    };
    const Row rows[] = {
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        {1.0f, "1.0"},
        {0.25f, "0.25"},
        {-3.5f, "-3.5"},
        {100.0f, "100.0"},
        {0.1f, "0.1"},
        {0.37f, "0.37"},
        {123456.79f, "123456.79"},
        {0.0001f, "0.0001"},
        {0.00001f, "1e-5"},
        {-0.000099f, "-9.9e-5"},
        {2.5e16f, "2.5e16"},
        {1e16f, "1e16"},
        {1000000.0f, "1000000.0"},
        {16777216.0f, "16777216.0"},
        {16777217.0f, "16777216.0"},  // the nearest float
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
        {std::numeric_limits<float>::infinity(), "inf"},
        {-std::numeric_limits<float>::infinity(), "-inf"},
    };
    for (const Row& row : rows) EXPECT_EQ(debug_float(row.value), row.text);
}

}  // namespace
}  // namespace gw
