// Four floats in one vector register, for the lane forms of the console's
// single-precision arithmetic. Each lane rounds the very operation its scalar
// form does (nothing is fused: the build forbids contraction), so a lane form
// that keeps the scalar form's operations and their order gives its bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "core/console_math.hpp"

namespace gw {

using Lanes = float __attribute__((vector_size(16)));
using LaneMasks = std::int32_t __attribute__((vector_size(16)));

// One bit per lane of a comparison's mask (all ones or all zeros), lane 0 the lowest.
inline unsigned lane_bits(LaneMasks mask) {
#if defined(__SSE__)
    return static_cast<unsigned>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return (mask[0] != 0 ? 1u : 0u) | (mask[1] != 0 ? 2u : 0u) | (mask[2] != 0 ? 4u : 0u) | (mask[3] != 0 ? 8u : 0u);
#endif
}

inline Vec3 first_three(Lanes v) { return {v[0], v[1], v[2]}; }

inline Lanes splat(float v) { return Lanes{v, v, v, v}; }

// The four-by-four transpose: lane k of column j is lane j of row k. Four
// rows of four numbers each (one record per row) become one vector per field,
// in the pairings of the unpack and move instructions. Bits only move.
struct LaneColumns {
    Lanes c0, c1, c2, c3;
};
inline LaneColumns transpose(const Lanes& r0, const Lanes& r1, const Lanes& r2, const Lanes& r3) {
    const Lanes low01 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5);
    const Lanes low23 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5);
    const Lanes high01 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
    const Lanes high23 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
    return {__builtin_shufflevector(low01, low23, 0, 1, 4, 5), __builtin_shufflevector(low01, low23, 2, 3, 6, 7),
            __builtin_shufflevector(high01, high23, 0, 1, 4, 5), __builtin_shufflevector(high01, high23, 2, 3, 6, 7)};
}

// The square root of each lane, rounded as the scalar root is (both are the
// correctly rounded root).
inline Lanes lane_sqrt(Lanes v) {
#if defined(__SSE__)
    return reinterpret_cast<Lanes>(_mm_sqrt_ps(reinterpret_cast<__m128>(v)));
#else
    return Lanes{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// A matrix's transform of points, three columns at once: lane c of
// ((m[0]·x + m[1]·y) + m[2]·z) + m[3] is ((m[0][c] x + m[1][c] y) + m[2][c] z) + m[3][c],
// transform_point's axis c to the bit. The rows are loaded once, so a loop
// that stores floats as it goes need not read the matrix again.
class PointTransform {
public:
    explicit PointTransform(const Mat4& m) {
        static_assert(sizeof(Mat4) == 4 * sizeof(Lanes));
        std::memcpy(&r0_, m[0].data(), sizeof r0_);
        std::memcpy(&r1_, m[1].data(), sizeof r1_);
        std::memcpy(&r2_, m[2].data(), sizeof r2_);
        std::memcpy(&r3_, m[3].data(), sizeof r3_);
    }
    Vec3 operator()(const Vec3& p) const {
        const Lanes x = {p.x, p.x, p.x, p.x}, y = {p.y, p.y, p.y, p.y}, z = {p.z, p.z, p.z, p.z};
        return first_three(((r0_ * x + r1_ * y) + r2_ * z) + r3_);
    }

private:
    Lanes r0_, r1_, r2_, r3_;
};

}  // namespace gw
