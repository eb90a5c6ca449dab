// The drawn camera: a position, yaw, pitch and vertical field of view, its
// axes, and the camera frame and view transforms that the blending between
// ticks moves rows into and out of.
#pragma once

#include <cmath>

#include "core/console_math.hpp"

namespace gw::render {

struct CameraPose {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float yaw = 0.0f, pitch = 0.0f, fov = 0.0f;
    bool operator==(const CameraPose&) const = default;

    Vec3 position() const { return {x, y, z}; }
    Vec3 forward() const {
        return {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
    }
    Vec3 right() const { return {-std::cos(yaw), 0.0f, std::sin(yaw)}; }
    // right × forward, written out.
    Vec3 up() const { return {-std::sin(pitch) * std::sin(yaw), std::cos(pitch), -std::sin(pitch) * std::cos(yaw)}; }
};

// The camera's frame C(P): axes −right, up and forward, then the position (one
// per row; points are row vectors), from the sines and cosines as they are,
// not normalised.
Mat4 camera_frame(const CameraPose& pose);
// Its inverse V(P), built the same way: the transposed axes and the position
// brought back through them.
Mat4 camera_view(const CameraPose& pose);

}  // namespace gw::render
