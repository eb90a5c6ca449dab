// The rows of a transform read back as vectors.
#pragma once

#include "core/console_math.hpp"

namespace gw::scene {

// The translation row of `m`.
inline Vec3 translation(const Mat4& m) { return {m[3][0], m[3][1], m[3][2]}; }

}  // namespace gw::scene
