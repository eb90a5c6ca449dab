// The small helpers and values that several object files share word for word:
// each is written once here, so every file reads a placement, a weapon record
// or the generator the same way.
#pragma once

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "core/buf.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/exe/weapon.hpp"
#include "game/world/geometry.hpp"
#include "game/world/tick_length.hpp"

namespace gw::objects {

using world::TICK;

inline constexpr std::uint32_t LEVEL_8 = 0x07000008;

inline constexpr std::uint8_t KIND_SWITCH = 0x29;  // placement kind

// Stored box coordinates this large mean that the entity keeps no box.
inline constexpr float NO_BOX = 1000000.0f;

inline constexpr std::uint32_t GOLDEN = 0x9E3779B9u;
inline constexpr std::uint32_t SMOKE_SPRITE = 0x2000129;

// Flags of a weapon record.
inline constexpr std::uint32_t NO_SPREAD = 0x400000;  // word at 0x68
inline constexpr std::uint32_t LONG_RANGE = 0x10000;  // word at 0x70
inline constexpr std::uint32_t SILENT = 0x200;        // word at 0x70

inline std::uint16_t low16(std::uint32_t v) { return static_cast<std::uint16_t>(v & 0xFFFFu); }

// The low 16 bits of the new second half, as the inline draws read them.
inline std::uint32_t draw_low16(Rng& rng) {
    rng.step();
    return rng.b & 0xFFFFu;
}

// Truncation toward zero that saturates instead of overflowing; NaN gives 0.
inline std::int32_t saturating_trunc(float x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (x < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(x);
}

inline float distance2(Vec3 p, Vec3 q) {
    const Vec3 d = world::sub(p, q);
    return world::dot(d, d);
}

}  // namespace gw::objects
