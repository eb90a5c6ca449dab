#include "game/player/directions.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/player/player_test_values.hpp"
#include "support/float_bits.hpp"

namespace gw::player {
namespace {

using test::bits;
using test::from_bits;

TEST(Directions, PackGivesTheHalvesOfTheKnownDirections) {
    struct Row {
        const char* name;
        Vec3 v;
        std::uint32_t want;
    };
    const Row rows[] = {
        {"the zero vector", {}, 0u},
        {"shorter than 1e-9", {5e-10f, 0.0f, 0.0f}, 0u},
        {"just longer than 1e-9", {2e-9f, 0.0f, 0.0f}, 0x00004000u},
        {"ahead (+z)", {0.0f, 0.0f, 3.0f}, 0u},
        {"a quarter turn toward +x", {1.0f, 0.0f, 0.0f}, 0x00004000u},
        {"heading -90° wraps to 0xC000", {-1.0f, 0.0f, 0.0f}, 0x0000C000u},
        {"behind (+π)", {0.0f, 0.0f, -1.0f}, 0x00008000u},
        {"behind from the other side (-π)", {-0.0f, 0.0f, -1.0f}, 0x00008000u},
        {"straight up: elevation 32767, heading 0", {0.0f, 7.0f, 0.0f}, 0x7FFF0000u},
        {"straight down: elevation -32767", {0.0f, -1.0f, 0.0f}, 0x80010000u},
        {"heading -45°", {-1.0f, 0.0f, 1.0f}, 0x0000E000u},
        {"30° up", {0.0f, 1.0f, std::numbers::sqrt3_v<float>}, 0x2AAA0000u},
        // NaN angles go through the saturating conversion, which gives 0.
        {"a NaN vector", {NAN_F, NAN_F, NAN_F}, 0u},
        {"one NaN component", {1.0f, NAN_F, 1.0f}, 0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fmt::format("{:#010x}", pack_direction(row.v)), fmt::format("{:#010x}", row.want));
    }
}

TEST(Directions, UnpackGivesUnitVectorsOfTheConsoleSine) {
    struct Row {
        const char* name;
        std::uint32_t packed;
        std::array<std::uint32_t, 3> want;
    };
    const Row rows[] = {
        {"0 is ahead", 0u, {0u, 0u, 0x3F800000u}},
        // 32767 steps are exactly the console's π/2, whose cosine is exactly 0:
        // a step of π/65536 would leave z at about 5e-5.
        {"straight up", 0x7FFF0000u, {0u, 0x3F800000u, 0u}},
        {"a quarter turn toward +x", 0x00004000u, {0x3F800000u, 0u, 0u}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Vec3 v = unpack_direction(row.packed);
        EXPECT_EQ(bits(v.x), row.want[0]);
        EXPECT_EQ(bits(v.y), row.want[1]);
        EXPECT_EQ(bits(v.z), row.want[2]);
    }
    EXPECT_EQ(bits(32767.0f * ELEVATION_STEP), 0x3FC90FDBu);
    EXPECT_EQ(bits(16384.0f * HEADING_STEP), 0x3FC90FDBu);
}

// Heading and elevation of a vector, in double precision.
struct Angles {
    double heading, elevation;
};
Angles angles_of(Vec3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return {std::atan2(x, z), std::atan2(y, std::hypot(x, z))};
}

// Every heading step, each with one of 1000 elevations spread over ±80° (every
// elevation meets about 65 headings), and a random offset within half a step of
// the grid: packing and unpacking lands within half a step of both angles. The
// margin covers the rounding of the console sine and of the single-precision
// steps; a wrong step constant or a truncating round is off by far more. Closer
// to the poles the single-precision arc sine of y/|v| alone loses more than half
// an elevation step (its slope grows as 1/cos e), so the bound is checked up to
// 80°, where that loss stays below the margin.
TEST(Directions, RoundTripStaysWithinHalfAStep) {
    constexpr double pi = std::numbers::pi;
    constexpr double heading_step = 2.0 * pi / 65536.0, elevation_step = pi / 2.0 / 32767.0;
    constexpr double margin = 1e-6;
    std::mt19937 rng(152);
    auto offset = [&rng] { return static_cast<double>(rng() >> 8) * 0x1p-24 - 0.5; };  // [-0.5, 0.5)
    for (std::int32_t i = -32768; i < 32768; ++i) {
        const std::int32_t j = static_cast<std::int32_t>((static_cast<std::uint32_t>(i + 32768) * 389u) % 1000u);
        const double heading = (i + offset()) * heading_step;
        const double elevation = (-80.0 + (j + 0.5) * 0.16) * pi / 180.0;
        const Vec3 v{static_cast<float>(std::sin(heading) * std::cos(elevation)),
                     static_cast<float>(std::sin(elevation)),
                     static_cast<float>(std::cos(heading) * std::cos(elevation))};
        const Vec3 back = unpack_direction(pack_direction(v));
        const Angles want = angles_of(v), got = angles_of(back);
        const double dh = std::fabs(std::remainder(got.heading - want.heading, 2.0 * pi));
        const double de = std::fabs(got.elevation - want.elevation);
        ASSERT_LE(dh, heading_step / 2.0 + margin) << "heading step " << i << ", elevation " << j;
        ASSERT_LE(de, elevation_step / 2.0 + margin) << "heading step " << i << ", elevation " << j;
        ASSERT_NEAR(std::sqrt((double{back.x} * back.x + double{back.y} * back.y) + double{back.z} * back.z), 1.0,
                    1e-6);
    }
}

}  // namespace
}  // namespace gw::player
