/*
 * Turns a camera pose into a pair of row-vector transforms, a rigid frame and its inverse, both
 * built from the same three axes.
 */
#include "render/camera.hpp"

namespace gw::render {

Mat4 camera_frame(const CameraPose& pose) {
    const float sy = std::sin(pose.yaw), cy = std::cos(pose.yaw);
    const float sp = std::sin(pose.pitch), cp = std::cos(pose.pitch);
    return {{{cy, 0.0f, -sy, 0.0f},
             {-sp * sy, cp, -sp * cy, 0.0f},
             {cp * sy, sp, cp * cy, 0.0f},
             {pose.x, pose.y, pose.z, 1.0f}}};
}

Mat4 camera_view(const CameraPose& pose) {
    const float sy = std::sin(pose.yaw), cy = std::cos(pose.yaw);
    const float sp = std::sin(pose.pitch), cp = std::cos(pose.pitch);
    const float axes[3][3] = {{cy, 0.0f, -sy}, {-sp * sy, cp, -sp * cy}, {cp * sy, sp, cp * cy}};
    Mat4 v{};
    for (int k = 0; k < 3; ++k) {
        for (int c = 0; c < 3; ++c) v[c][k] = axes[k][c];
        // Minus each axis dotted with the position: at yaw and pitch 0, a pose at (1, 2, 3) gives
        // the bottom row (-1, -2, -3, 1).
        v[3][k] = -(axes[k][0] * pose.x + axes[k][1] * pose.y + axes[k][2] * pose.z);
    }
    v[3][3] = 1.0f;
    return v;
}

}  // namespace gw::render
