// Planes as the cell walk, the sight volumes and the triggers keep them, and
// their transformation by a placement matrix.
#pragma once

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "core/console_math.hpp"

namespace gw::world {

// (nx, ny, nz, d): the points p with n·p + d = 0. Where a side matters, the
// points with n·p + d >= 0 are inside.
using Plane = std::array<float, 4>;

inline bool plane_finite(const Plane& p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]) && std::isfinite(p[3]);
}

// Each plane carried by m (rows 0-2 the rotation, row 3 the translation t):
// n' = n.x·r0 + n.y·r1 + n.z·r2 and d' = d - n'·t, plain single precision in
// that order. A plane holding a NaN or an infinity comes back bit for bit.
std::vector<Plane> transform_planes(std::span<const Plane> planes, const Mat4& m);

}  // namespace gw::world
