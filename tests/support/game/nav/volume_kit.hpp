// AI volumes made straight from their box axes and centre, for tests that
// need volumes without a level to build them from.
#pragma once

#include <array>
#include <cstdint>

#include "core/console_math.hpp"
#include "game/nav/ai_volumes.hpp"

namespace gw::test {

// Rows 0-2 the axes (any length), row 3 the centre and 1.
inline Mat4 volume_transform(const std::array<Vec3, 3>& axes, Vec3 centre) {
    Mat4 m{};
    for (std::size_t r = 0; r < 3; ++r) m[r] = {axes[r].x, axes[r].y, axes[r].z, 0.0f};
    m[3] = {centre.x, centre.y, centre.z, 1.0f};
    return m;
}

inline nav::AiVolume volume(const std::array<Vec3, 3>& axes, Vec3 centre, std::array<float, 3> half_extent,
                            std::uint16_t kind, float value = 0.0f) {
    nav::AiVolume v;
    v.transform = volume_transform(axes, centre);
    v.half_extent = half_extent;
    v.kind = kind;
    v.value = value;
    return v;
}

// An axis-aligned box with axes of length `scale`.
inline nav::AiVolume box_volume(Vec3 centre, std::array<float, 3> half_extent, std::uint16_t kind,
                                float value = 0.0f, float scale = 1.0f) {
    return volume({Vec3{scale, 0.0f, 0.0f}, Vec3{0.0f, scale, 0.0f}, Vec3{0.0f, 0.0f, scale}}, centre, half_extent,
                  kind, value);
}

}  // namespace gw::test
