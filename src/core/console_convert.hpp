// The console's float-to-integer conversions as the game stores counts,
// scores and frames: toward zero, saturating at the integer's ends, NaN
// giving 0.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

namespace gw {

// The one rule for every pair of types: truncation toward zero, values past an
// end give that end, NaN gives 0. Out-of-range casts never happen.
template <std::integral I, std::floating_point F>
inline I saturate_to(F v) {
    // 2^digits: the first value past the type's top, exact in any float type.
    constexpr F past_top = [] {
        F p = 1;
        for (int i = 0; i < std::numeric_limits<I>::digits; ++i) p *= 2;
        return p;
    }();
    if (std::isnan(v)) return 0;
    if (v >= past_top) return std::numeric_limits<I>::max();
    if constexpr (std::is_signed_v<I>) {
        if (v <= -past_top) return std::numeric_limits<I>::min();
    } else {
        if (!(v > 0)) return 0;
    }
    return static_cast<I>(v);
}

inline std::int32_t saturate_i32(float v) { return saturate_to<std::int32_t>(v); }

inline std::uint32_t saturate_u32(float v) { return saturate_to<std::uint32_t>(v); }

}  // namespace gw
