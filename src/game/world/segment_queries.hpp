// The flag words of the world's yes-or-no segment test and the answers of its
// segment sweeps.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"

namespace gw::world {

// Bits of the flag word of World::segment_clear; other bits are ignored.
namespace segment_flag {
inline constexpr std::uint32_t SKIP_CLASS_13_14 = 0x001;
inline constexpr std::uint32_t SKIP_CLASS_16 = 0x002;
inline constexpr std::uint32_t SKIP_EXCLUSION_10 = 0x004;  // objects whose query bits hold 0x10
// Material bytes of 64 or more, pass-through marks of the static meshes, and
// objects whose query bits hold 0x40.
inline constexpr std::uint32_t SKIP_PASSABLE = 0x008;
inline constexpr std::uint32_t SKIP_SECOND_MESH = 0x020;  // and objects whose query bits hold 0x1000
inline constexpr std::uint32_t SKIP_PASS_BIT = 0x800;     // material bytes with bit 0x40
}  // namespace segment_flag

// The nearest surface a sweep meets: where along the segment (0 at the start,
// 1 at the end), its unit normal (facing back toward the start) and its
// material byte.
struct SweepHit {
    float fraction = 0;
    Vec3 normal;
    std::uint8_t material = 0;
};

// The same without the material byte, for the sweeps over the cell graph.
struct SurfaceHit {
    float fraction = 0;
    Vec3 normal;
};

}  // namespace gw::world
