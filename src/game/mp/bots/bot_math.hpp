// Small numeric helpers the bot files share, each with the exact float
// arithmetic the bots' steps are hashed with.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/console_math.hpp"

namespace gw::mp {

inline constexpr float TWO_PI = SIN_TWO_PI;
inline constexpr float PI = SIN_PI;

// The distance between two points on the floor plane, height ignored.
inline float horizontal_distance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Float to u32 toward zero, clamped: negatives and NaN give 0.
inline std::uint32_t saturating_u32(float x) {
    if (!(x > 0.0f)) return 0;
    if (x >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(x);
}

}  // namespace gw::mp
