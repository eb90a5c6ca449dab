// The unrotated, unscaled placement of an object at a point.
#pragma once

#include "core/console_math.hpp"

namespace gw::ai {

inline Mat4 placed_at(Vec3 p) {
    Mat4 m{};
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
    m[3][0] = p.x;
    m[3][1] = p.y;
    m[3][2] = p.z;
    return m;
}

}  // namespace gw::ai
