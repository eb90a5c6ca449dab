// The console's float-to-integer conversions as the game stores counts,
// scores and frames: toward zero, saturating at the integer's ends, NaN
// giving 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace gw {

inline std::int32_t saturate_i32(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

inline std::uint32_t saturate_u32(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(v);
}

}  // namespace gw
