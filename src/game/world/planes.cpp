/*
 * Carries planes through a placement matrix, one output per input in the same order.
 */
#include "game/world/planes.hpp"

namespace gw::world {

std::vector<Plane> transform_planes(std::span<const Plane> planes, const Mat4& m) {
    std::vector<Plane> out;
    out.reserve(planes.size());
    for (const Plane& p : planes) {
        if (!plane_finite(p)) {
            out.push_back(p);
            continue;
        }
        const float nx = (m[0][0] * p[0] + m[1][0] * p[1]) + m[2][0] * p[2];
        const float ny = (m[0][1] * p[0] + m[1][1] * p[1]) + m[2][1] * p[2];
        const float nz = (m[0][2] * p[0] + m[1][2] * p[1]) + m[2][2] * p[2];
        // The plane y = 2, (0, 1, 0, -2), moved up by 3 gets d' = -2 - 3 = -5.
        out.push_back({nx, ny, nz, p[3] - ((m[3][0] * nx + m[3][1] * ny) + m[3][2] * nz)});
    }
    return out;
}

}  // namespace gw::world
