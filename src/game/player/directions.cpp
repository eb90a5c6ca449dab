/*
 * Packs a vector into two 16-bit angles and turns such a pair back into a unit vector. Packing
 * divides by the length first, so only the direction survives, and both ways share the step sizes
 * of the header.
 */
#include "game/player/directions.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "core/host_libm.hpp"

namespace gw::player {
namespace {

constexpr float FULL_TURN = float_from_bits(0x40C90FDBu);     // 6.2831855
constexpr float QUARTER_TURN = float_from_bits(0x3FC90FDBu);  // 1.5707964
constexpr float HEADING_STEPS = 65536.0f;
constexpr float ELEVATION_STEPS = 32767.0f;
constexpr float LENGTH_FLOOR = 1e-9f;

float length(Vec3 v) { return std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z); }

}  // namespace

std::uint32_t pack_direction(Vec3 v) {
    const float d = length(v);
    // A NaN length goes on: its NaN angles convert to 0 below.
    if (d <= LENGTH_FLOOR) return 0;
    // Straight back (0, 0, -1) gives half a turn, 32768 steps, stored as 0x8000; unpacking reads
    // that as -32768, the same direction.
    const float heading = host_atan2f(v.x / d, v.z / d);
    // Rounding in the division can leave the ratio just past 1, where the arcsine would be NaN.
    const float elevation = host_asinf(std::clamp(v.y / d, -1.0f, 1.0f));
    const float h = host_roundf(heading / FULL_TURN * HEADING_STEPS);
    const float e =
        std::clamp(host_roundf(elevation / QUARTER_TURN * ELEVATION_STEPS), -ELEVATION_STEPS, ELEVATION_STEPS);
    // Two's complement halves: a negative heading wraps into the low 16 bits.
    return (static_cast<std::uint32_t>(saturate_i32(h)) & 0xFFFFu) | static_cast<std::uint32_t>(saturate_i32(e)) << 16;
}

Vec3 unpack_direction(std::uint32_t packed) {
    const float heading = static_cast<float>(static_cast<std::int16_t>(packed & 0xFFFFu)) * HEADING_STEP;
    const float elevation = static_cast<float>(static_cast<std::int16_t>(packed >> 16)) * ELEVATION_STEP;
    const SineCosine h = console_sin_cos(heading), e = console_sin_cos(elevation);
    const Vec3 v{h.sin * e.cos, e.sin, h.cos * e.cos};
    // The floor keeps the division from ever being by zero.
    const float n = std::max(length(v), LENGTH_FLOOR);
    return {v.x / n, v.y / n, v.z / n};
}

}  // namespace gw::player
