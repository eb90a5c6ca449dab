// The plain single-precision vector steps the body code shares, worked per
// component in the order written and without the console's rounding steps.
#pragma once

#include "core/console_math.hpp"

namespace gw::ai {

inline Vec3 minus(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace gw::ai
