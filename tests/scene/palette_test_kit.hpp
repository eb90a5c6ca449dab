// What the palette tests share: the camera's axes and a comparison of points
// within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include "core/console_math.hpp"

namespace gw::scene {

inline constexpr Vec3 RIGHT{1.0f, 0.0f, 0.0f};
inline constexpr Vec3 UP{0.0f, 1.0f, 0.0f};

inline void expect_near(Vec3 a, Vec3 b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace gw::scene
