// The first three entries of a matrix row: an axis or, for row 3, the
// translation.
#pragma once

#include <cstddef>

#include "core/console_math.hpp"

namespace gw::objects {

inline Vec3 row(const Mat4& m, std::size_t i) { return {m[i][0], m[i][1], m[i][2]}; }

}  // namespace gw::objects
