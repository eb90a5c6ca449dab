// The console's single-precision arithmetic, its angle routines and the rotation
// builders that the deterministic simulation stands on.
//
// The console's float unit rounds every product and sum toward zero, and before
// an addition it drops low bits of the operand with the smaller exponent. The
// simulation must give the console's bits on every machine, so these routines
// form each result exactly (in double precision, plus an error term where
// double is not enough) and round toward zero by hand. They never touch the
// FPU rounding mode: that is thread-global state and would leak into every
// other float operation of the thread.
//
// Floats are taken and compared as bit patterns. "Flipping the sign" always
// means XOR of bit 31 (so -(+0) is -0), never 0 - x.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    bool operator==(const Vec3&) const = default;
};

// A rotation as a quaternion, in the order x, y, z, w.
struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
    bool operator==(const Quat&) const = default;
};

// 4x4 single-precision matrix, m[row][column]. Points are row vectors: (x, y, z)
// maps to (x, y, z, 1)·M, so rows 0-2 hold the rotated axes, row 3 the
// translation and 1.0, and column 3 of rows 0-2 is +0.
using Mat4 = std::array<std::array<float, 4>, 4>;

// A horizontal segment given by its centre, heading and half-length, as the
// game keeps it: the two words around the geometry are carried, never read here.
struct HeadingSegment {
    std::uint32_t lead_word = 0;
    Vec3 centre;
    float heading = 0.0f;  // radians
    float half_length = 0.0f;
    std::uint32_t tail_word = 0;
};

struct SegmentEnds {
    Vec3 first, second;
};

// Bit-pattern helpers.
constexpr std::uint32_t float_bits(float f) { return std::bit_cast<std::uint32_t>(f); }
constexpr float float_from_bits(std::uint32_t u) { return std::bit_cast<float>(u); }
constexpr float flip_sign(float f) { return float_from_bits(float_bits(f) ^ 0x80000000u); }

// The console's constants are fixed bit patterns, not values computed here: the
// sine, the arctangent and the turn each use their own roundings of π.
inline constexpr float SIN_PI = float_from_bits(0x40490FDBu);        // 3.1415927
inline constexpr float SIN_NEG_PI = float_from_bits(0xC0490FDBu);
inline constexpr float SIN_TWO_PI = float_from_bits(0x40C90FDBu);    // 6.2831855
inline constexpr float SIN_NEG_TWO_PI = float_from_bits(0xC0C90FDBu);
inline constexpr float HALF_PI = float_from_bits(0x3FC90FDBu);       // 1.5707964
inline constexpr float NEG_HALF_PI = float_from_bits(0xBFC90FDBu);
inline constexpr float ATAN2_PI = float_from_bits(0x40490FDAu);      // 3.1415925
inline constexpr float ATAN2_NEG_PI = float_from_bits(0xC0490FDAu);
inline constexpr float ATAN2_PI_LO = float_from_bits(0x34222168u);   // 1.5099579e-07
inline constexpr float ATAN2_STEEP_HALF_PI = float_from_bits(0x3FC90FDCu);  // 1.5707965
inline constexpr float TURN_PITCH_LIMIT = float_from_bits(0x3FBC41B0u);     // 1.4707546
inline constexpr float TURN_STEP = float_from_bits(0x3CC90FDBu);            // π/128
inline constexpr float TURN_LENGTH_FLOOR = float_from_bits(0x3089705Fu);    // 1e-9
inline constexpr float RAISE_HEIGHT = float_from_bits(0x3ECCCCCDu);         // 0.4

// Any double narrowed to single toward zero, as the console's float and vector
// units narrow a result: rounded to nearest, then one unit back toward zero
// when that went up in magnitude. An overflow becomes the largest finite
// single; a NaN stays a NaN.
float narrow_toward_zero(double exact);

// The routines below are built from a core that works on doubles holding
// exact single values: a product or an aligned sum of two singles is exact in
// double precision, and rounding it toward zero to single precision is then
// one mask of the low 29 fraction bits. Chains such as the sine's polynomial
// stay in double registers that way, without a conversion per step. Results in
// the subnormal range and overflows, which a mask cannot round, go to an
// out-of-line path that works on the single patterns.
namespace detail {

constexpr std::uint64_t double_bits(double d) { return std::bit_cast<std::uint64_t>(d); }
constexpr double double_from_bits(std::uint64_t u) { return std::bit_cast<double>(u); }
constexpr std::uint32_t exponent_field(double d) { return static_cast<std::uint32_t>(double_bits(d) >> 52) & 0x7FFu; }

// The out-of-line paths, on single patterns: rtz_add by the double sum plus
// its error term, and the console's sum with subnormal operands.
float rtz_add_general(float a, float b);
float console_add_general(float a, float b);

// The bits of d that are set in mask. Where the vector unit is there, the
// value stays in it: these masks sit on the dependency chains of the sine and
// the arctangent, and a trip through an integer register lengthens them.
inline double and_mask(double d, const std::uint64_t& mask) {
#if defined(__SSE2__)
    const __m128d m = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&mask)));
    return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(d), m));
#else
    return double_from_bits(double_bits(d) & mask);
#endif
}

inline constexpr std::uint64_t SINGLE_PRECISION_MASK = 0xFFFFFFFFE0000000u;

// An exactly known value that lies in the range of single normals (or is
// zero), rounded toward zero to single precision: the mask of the low 29 bits.
inline double narrow_in_range(double exact) { return and_mask(exact, SINGLE_PRECISION_MASK); }

// An exactly known value rounded toward zero to single precision.
inline double narrow(double exact) {
    const std::uint32_t e = exponent_field(exact);
    // Exponent fields of single normals (897-1150), and of zero, infinity and NaN.
    if ((e - 897u < 254u) | (((e + 1u) & 0x7FFu) < 2u)) [[likely]]
        return narrow_in_range(exact);
    return static_cast<double>(narrow_toward_zero(exact));
}

// The sign bit flipped (so +0 becomes -0), never 0 - d.
constexpr double flip_sign(double d) { return double_from_bits(double_bits(d) ^ (std::uint64_t{1} << 63)); }

// a when `pick` holds, else b, chosen on the bit patterns so that it compiles
// to a conditional move: the conditions of the sine are random in real data.
constexpr double select(bool pick, double a, double b) {
    return double_from_bits(pick ? double_bits(a) : double_bits(b));
}

// rtz_mul. `InRange` skips the range check where the caller knows that the
// result is a single normal or zero.
template <bool InRange = false>
inline double mul(double a, double b) {
    return InRange ? narrow_in_range(a * b) : narrow(a * b);
}

// rtz_add. The double sum s is exact unless the exponents lie more than 29
// apart; its error term e says where the exact sum lies. When e has the sign
// of s (or is zero) the mask of s gives the right single; the other case is rare.
template <bool InRange = false>
inline double add(double a, double b) {
    const double s = a + b;
    const double t1 = s - b;
    const double t2 = s - t1;
    const double e = (a - t1) + (b - t2);
    // Never negative when an operand is infinite or NaN (e is NaN then).
    if (e * s < 0.0) [[unlikely]]
        return static_cast<double>(rtz_add_general(static_cast<float>(a), static_cast<float>(b)));
    return InRange ? narrow_in_range(s) : narrow(s);
}

// The console's alignment as masks on the double pattern of the operand whose
// exponent lies d below the other's (25 standing for every larger d): from
// d = 2 on it loses its low d - 1 single fraction bits (double bits 29 and up),
// from 25 on all but its sign. A table: the differences are random in real
// data, and a lookup takes no branch.
inline constexpr std::array<std::uint64_t, 26> DOUBLE_ALIGNMENT_MASKS = [] {
    std::array<std::uint64_t, 26> masks{};
    for (std::uint32_t d = 0; d < 26; ++d)
        masks[d] = d < 2 ? ~std::uint64_t{0} : d < 25 ? ~std::uint64_t{0} << (28 + d) : std::uint64_t{1} << 63;
    return masks;
}();

// The same alignment on single patterns, by the difference of exponent fields
// (25 standing for every larger one); this form also holds for subnormals.
inline constexpr std::array<std::uint32_t, 26> SINGLE_ALIGNMENT_MASKS = [] {
    std::array<std::uint32_t, 26> masks{};
    for (std::uint32_t d = 0; d < 26; ++d) masks[d] = d < 2 ? ~0u : d < 25 ? ~0u << (d - 1) : 0x80000000u;
    return masks;
}();

// console_add. After the alignment the two operands span at most 49 bits (or
// one is zero), so their double sum is exact. `InRange` skips the checks where
// the caller knows that operands and result are single normals or zero (for
// example, operands of magnitude 2^-100 to 2^125: their sum is a multiple of
// 2^-123).
template <bool InRange = false>
inline double console_add(double a, double b) {
    const std::uint32_t ea = exponent_field(a), eb = exponent_field(b);
    // Single subnormals (double fields 1-896) have their own pattern layout.
    if (!InRange && (ea - 1u < 896u || eb - 1u < 896u)) [[unlikely]]
        return static_cast<double>(console_add_general(static_cast<float>(a), static_cast<float>(b)));
    // Double fields differ as single fields do, except that zero, infinity and
    // NaN lie further out; that changes no sum (a zero aligns to itself, and a
    // sum with infinity or NaN is that whatever the other operand). Each
    // operand takes the mask for its distance below the larger field (the
    // larger one the mask for 0): no branch on which one is larger.
    const std::uint32_t top = std::max(ea, eb);
    const double sum = and_mask(a, DOUBLE_ALIGNMENT_MASKS[std::min(top - ea, 25u)]) +
                       and_mask(b, DOUBLE_ALIGNMENT_MASKS[std::min(top - eb, 25u)]);
    return InRange ? narrow_in_range(sum) : narrow(sum);
}

template <bool InRange = false>
inline double console_sub(double a, double b) { return console_add<InRange>(a, flip_sign(b)); }

inline constexpr double SIN_PI = static_cast<double>(gw::SIN_PI);
inline constexpr double SIN_NEG_PI = static_cast<double>(gw::SIN_NEG_PI);
inline constexpr double SIN_TWO_PI = static_cast<double>(gw::SIN_TWO_PI);
inline constexpr double SIN_NEG_TWO_PI = static_cast<double>(gw::SIN_NEG_TWO_PI);
inline constexpr double HALF_PI = static_cast<double>(gw::HALF_PI);
inline constexpr double NEG_HALF_PI = static_cast<double>(gw::NEG_HALF_PI);
inline constexpr double SIN_C1 = static_cast<double>(float_from_bits(0xBE2AAAA4u));
inline constexpr double SIN_C2 = static_cast<double>(float_from_bits(0x3C08873Eu));
inline constexpr double SIN_C3 = static_cast<double>(float_from_bits(0xB94FB21Fu));
inline constexpr double SIN_C4 = static_cast<double>(float_from_bits(0x362E9C14u));
// 2^27: from here on the aligned 2π is zero and the reduction cannot progress.
inline constexpr double SIN_DOMAIN_END = 134217728.0;

// The general sine for any argument: every reduction pass, and the range
// checks of the polynomial. Out of line; sin() and sin_pair() come here only
// for the arguments their fast lanes leave out.
double sin_general(double x);

// Where the steps of the fast lanes stay exact. An argument in [-3π, 3π)
// takes at most one pass of the reduction, x ∓ 2π, and one reflection,
// ±π - x. Below 16 in magnitude the operands of these sums lie at most one
// binade apart (the alignment does not yet shorten 2π), and every value that
// ends in [-π, π) is a multiple of 2^-22 below 4 in magnitude: both sums are
// exact singles and need no rounding. Every other argument (more passes,
// infinities, NaN) goes to sin_general.
//
// From 2^-10 on, every step of the polynomial is a single normal (the
// smallest, x^8·(c4·x), stays above 2^-109), and its four sums need no error
// term: the first and the last add terms of the same sign, where the double
// sum, rounded to nearest, can never reach the next single away from zero;
// the middle two add terms of opposite signs whose exponents lie less than 29
// apart (the smaller term is at least x²/20 of the larger), so their double
// sums are exact. A reduced ±0 takes the same steps (all exact zeros). Other
// reduced values below 2^-10 go to sin_general.
inline constexpr double SIN_FAST_FLOOR = 0x1p-10;

// The polynomial on a reduced value in the fast domain.
inline double sin_fast_polynomial(double x) {
    const double x2 = mul<true>(x, x);
    const double x4 = mul<true>(x2, x2);
    const double x8 = mul<true>(x4, x4);
    const double a = mul<true>(x2, mul<true>(SIN_C1, x));
    const double b = mul<true>(x4, mul<true>(x2, mul<true>(SIN_C3, x)));
    const double c = mul<true>(x4, mul<true>(SIN_C2, x));
    const double d = mul<true>(x8, mul<true>(SIN_C4, x));
    return narrow_in_range(narrow_in_range(narrow_in_range(narrow_in_range(a + b) + c) + x) + d);
}

// The sine of x when x lies in the fast domain, else nothing: the portable
// form of the fast lanes, with the same bits.
inline std::optional<double> sin_single_lane(double x) {
    const bool outside = x >= SIN_PI || x < SIN_NEG_PI;
    const double reduced = outside ? x + (x < 0.0 ? SIN_TWO_PI : SIN_NEG_TWO_PI) : x;
    if (!(reduced < SIN_PI && reduced >= SIN_NEG_PI)) return std::nullopt;
    const double r = std::fabs(reduced) > HALF_PI ? (reduced > 0.0 ? SIN_PI : SIN_NEG_PI) - reduced : reduced;
    if (!(std::fabs(r) >= SIN_FAST_FLOOR || r == 0.0)) return std::nullopt;
    return sin_fast_polynomial(r);
}

// Two sines, in the order of the arguments.
struct SinePair {
    double first = 0.0, second = 0.0;
};

// Both sines by sin_general: the pair's way out when a lane leaves the fast domain.
SinePair sin_pair_general(double a, double b);

#if defined(__SSE2__)
// The fast lanes: two sines in one vector, each lane with the bits of
// sin_single_lane. `fast` has bit i set when lane i lay in the fast domain;
// the other lanes hold garbage. Every choice is a mask, never a branch: the
// angles are random in real data.
struct SineLanes {
    __m128d value;
    int fast;
};

inline __m128d blend(__m128d pick, __m128d a, __m128d b) { return _mm_or_pd(_mm_and_pd(pick, a), _mm_andnot_pd(pick, b)); }

// The constants of the fast lanes, each in both lanes, defined where no user
// sees their values (console_sine_lanes.cpp says why).
struct alignas(16) LanePair {
    double low, high;
};
struct SineLaneConstants {
    LanePair sign, pi, two_pi, three_pi, neg_three_pi, half_pi, three_half_pi, five_half_pi, fast_floor, single;
    LanePair c1, c2, c3, c4;
    LanePair one, cut, four, eight, bit_29, bit_30, sixteen;
};
extern const SineLaneConstants SINE_LANE_CONSTANTS;

inline __m128d lanes(const LanePair& p) { return _mm_load_pd(&p.low); }

inline SineLanes sin_lanes(__m128d x) {
    const SineLaneConstants& k = SINE_LANE_CONSTANTS;
    // In the fast domain the pass and the reflection are exact, so together
    // they are one of x, ±π - x, x ∓ 2π or ±3π - x (the sign that of x), by
    // |x| up to π/2, 3π/2, 5π/2 and 3π. These pieces meet at their ends, so
    // either piece may take an end.
    const __m128d sign = lanes(k.sign);
    const __m128d x_sign = _mm_and_pd(x, sign);
    const __m128d magnitude = _mm_andnot_pd(sign, x);
    const __m128d one_pi = _mm_sub_pd(_mm_or_pd(lanes(k.pi), x_sign), x);
    const __m128d two_pi = _mm_sub_pd(x, _mm_or_pd(lanes(k.two_pi), x_sign));
    const __m128d three_pi = _mm_sub_pd(_mm_or_pd(lanes(k.three_pi), x_sign), x);
    const __m128d near = blend(_mm_cmple_pd(magnitude, lanes(k.half_pi)), x, one_pi);
    const __m128d far = blend(_mm_cmple_pd(magnitude, lanes(k.five_half_pi)), two_pi, three_pi);
    const __m128d r = blend(_mm_cmple_pd(magnitude, lanes(k.three_half_pi)), near, far);
    // [-3π, 3π): one pass of the reduction at most.
    const __m128d in_turn = _mm_and_pd(_mm_cmplt_pd(x, lanes(k.three_pi)), _mm_cmpge_pd(x, lanes(k.neg_three_pi)));
    const __m128d in_range = _mm_or_pd(_mm_cmpge_pd(_mm_andnot_pd(sign, r), lanes(k.fast_floor)),
                                       _mm_cmpeq_pd(r, _mm_setzero_pd()));
    const int fast = _mm_movemask_pd(_mm_and_pd(in_turn, in_range));

    const __m128d single = lanes(k.single);
    const auto mul = [single](__m128d a, __m128d b) { return _mm_and_pd(_mm_mul_pd(a, b), single); };
    const auto add = [single](__m128d a, __m128d b) { return _mm_and_pd(_mm_add_pd(a, b), single); };
    const __m128d x2 = mul(r, r);
    const __m128d x4 = mul(x2, x2);
    const __m128d x8 = mul(x4, x4);
    const __m128d a = mul(x2, mul(lanes(k.c1), r));
    const __m128d b = mul(x4, mul(x2, mul(lanes(k.c3), r)));
    const __m128d c = mul(x4, mul(lanes(k.c2), r));
    const __m128d d = mul(x8, mul(lanes(k.c4), r));
    return {add(add(add(add(a, b), c), r), d), fast};
}

// The lanes (x, x + π/2) with the sum taken as console_add takes it: x keeps
// its bits from 2^-24 (half a unit of π/2) on, cut toward zero, and π/2 loses
// its lowest bit for |x| in [4, 8) and its lowest two in [8, 16). The cut
// works on 1 + |x|, exact in double for every single below 16 in magnitude
// (or off by less than 2^-52 for those below 2^-29, which the cut drops):
// keeping 24 fraction bits of it keeps the bits of |x| from 2^-24 on, and
// from |x| = 1 on that is all of them. Below 16 both operands are then
// multiples of 2^-24 and their sum is exact, so a mask rounds it. From 16 on
// (and for NaN) the second lane is made a NaN, which leaves the fast domain.
inline SineLanes sin_cos_lanes(double x) {
    const SineLaneConstants& k = SINE_LANE_CONSTANTS;
    const __m128d v = _mm_set1_pd(x);
    const __m128d sign = lanes(k.sign);
    const __m128d magnitude = _mm_andnot_pd(sign, v);
    const __m128d one = lanes(k.one);
    const __m128d cut = _mm_and_pd(_mm_add_pd(magnitude, one), lanes(k.cut));
    const __m128d kept = _mm_or_pd(_mm_sub_pd(cut, one), _mm_and_pd(v, sign));
    const __m128d dropped = _mm_or_pd(_mm_and_pd(_mm_cmpge_pd(magnitude, lanes(k.four)), lanes(k.bit_29)),
                                      _mm_and_pd(_mm_cmpge_pd(magnitude, lanes(k.eight)), lanes(k.bit_30)));
    const __m128d half_pi = _mm_andnot_pd(dropped, lanes(k.half_pi));
    const __m128d sum = _mm_and_pd(_mm_add_pd(kept, half_pi), lanes(k.single));
    const __m128d shifted = _mm_or_pd(sum, _mm_cmpnlt_pd(magnitude, lanes(k.sixteen)));
    return sin_lanes(_mm_unpacklo_pd(v, shifted));
}
#endif

// console_sin. The range reduction subtracts one aligned 2π per pass: the
// rounding of each pass shapes the result, so it is never replaced by a
// remainder, and for |x| >= 16 the low bits of 2π are dropped by the alignment.
// The console would never finish from 2^27 on; such arguments, infinities and
// NaN give NaN here.
inline double sin(double x) {
#if defined(__SSE2__)
    const SineLanes s = sin_lanes(_mm_set_sd(x));
    if (!(s.fast & 1)) [[unlikely]]
        return sin_general(x);
    return _mm_cvtsd_f64(s.value);
#else
    if (const std::optional<double> s = sin_single_lane(x)) [[likely]]
        return *s;
    return sin_general(x);
#endif
}

// The sines of a and b, as sin(a) and sin(b), in one evaluation.
inline SinePair sin_pair(double a, double b) {
#if defined(__SSE2__)
    const SineLanes s = sin_lanes(_mm_set_pd(b, a));
    if (s.fast != 3) [[unlikely]]
        return sin_pair_general(a, b);
    return {_mm_cvtsd_f64(s.value), _mm_cvtsd_f64(_mm_unpackhi_pd(s.value, s.value))};
#else
    return {sin(a), sin(b)};
#endif
}

inline double cos(double x) {
#if defined(__SSE2__)
    const SineLanes s = sin_cos_lanes(x);
    if (!(s.fast & 2)) [[unlikely]]
        return sin_general(console_add(x, HALF_PI));
    return _mm_cvtsd_f64(_mm_unpackhi_pd(s.value, s.value));
#else
    return sin(console_add(x, HALF_PI));
#endif
}

// The sine and the cosine of x, as sin(x) and cos(x), in one evaluation.
inline SinePair sin_cos(double x) {
#if defined(__SSE2__)
    const SineLanes s = sin_cos_lanes(x);
    if (s.fast != 3) [[unlikely]]
        return sin_pair_general(x, console_add(x, HALF_PI));
    return {_mm_cvtsd_f64(s.value), _mm_cvtsd_f64(_mm_unpackhi_pd(s.value, s.value))};
#else
    return {sin(x), cos(x)};
#endif
}

}  // namespace detail

// The console's matrix product on row-major matrices: r[i][j] is
// ((a[i][0]·b[0][j] + a[i][1]·b[1][j]) + a[i][2]·b[2][j]) + a[i][3]·b[3][j], every
// product and every sum rounded toward zero in exactly this order (rtz_mul,
// rtz_add; no operand alignment). With row vectors, a point goes through a
// first, then b. Overflow gives the largest finite single of its sign.
Mat4 console_mat4_mul(const Mat4& a, const Mat4& b);

// The exact product rounded toward zero. Overflow gives the largest finite
// single with the product's sign.
inline float rtz_mul(float a, float b) {
    return static_cast<float>(detail::mul(static_cast<double>(a), static_cast<double>(b)));
}

// The exact sum rounded toward zero, without operand alignment. An exact zero
// is +0 unless both operands are -0.
inline float rtz_add(float a, float b) {
    return static_cast<float>(detail::add(static_cast<double>(a), static_cast<double>(b)));
}

// The console's sum: the operand with the smaller exponent field loses its low
// d - 1 pattern bits for a difference d of 2 to 24 and becomes a zero of its own
// sign from 25 on; then the exact sum is rounded toward zero.
inline float console_add(float a, float b) {
    const std::uint32_t ua = float_bits(a), ub = float_bits(b);
    const std::uint32_t ea = (ua >> 23) & 0xFFu, eb = (ub >> 23) & 0xFFu;
    const bool a_big = ea >= eb;
    const std::uint32_t big = a_big ? ua : ub, small = a_big ? ub : ua;
    const std::uint32_t d = a_big ? ea - eb : eb - ea;
    const std::uint32_t aligned = small & detail::SINGLE_ALIGNMENT_MASKS[std::min(d, 25u)];
    // Exact: the aligned operands span at most 49 bits, or one is zero.
    const double sum = static_cast<double>(float_from_bits(big)) + static_cast<double>(float_from_bits(aligned));
    return static_cast<float>(detail::narrow(sum));
}

// a - b as the console computes it: b's sign bit flipped, then console_add
// (the alignment depends on the exponent fields only, so it is that of a and b).
inline float console_sub(float a, float b) { return console_add(a, flip_sign(b)); }

// The square root of t (not negative) rounded toward zero.
inline float rtz_sqrt(float t) {
    const double td = static_cast<double>(t);
    const double u = std::sqrt(td);
    const float f = static_cast<float>(u);
    const double fd = static_cast<double>(f);
    const bool rounded_away = std::fabs(fd) > std::fabs(u);
    // Where u is a single, u·u has at most 48 bits and the residual is exact.
    const bool exact_lies_below = fd == u && f != 0.0f && td - u * u < 0.0;
    return float_from_bits(float_bits(f) - static_cast<std::uint32_t>(rounded_away || exact_lies_below));
}

// The console's sine, for |x| < 2^27; NaN from there on and for infinities and
// NaN. console_sin(π/2) is 1.0000001 and callers keep it so.
inline float console_sin(float x) { return static_cast<float>(detail::sin(static_cast<double>(x))); }

// The console's cosine: the sine of x + π/2 (with alignment). cos 0 is 1.0000001.
inline float console_cos(float x) { return static_cast<float>(detail::cos(static_cast<double>(x))); }

struct SineCosine {
    float sin = 0.0f, cos = 0.0f;
};

// console_sin(x) and console_cos(x) together, for little more than the price of one.
inline SineCosine console_sin_cos(float x) {
    const detail::SinePair p = detail::sin_cos(static_cast<double>(x));
    return {static_cast<float>(p.first), static_cast<float>(p.second)};
}

// The arctangent of x in the console's arithmetic: the one arctangent core of
// the whole system.
float console_atan_core(float x);

// The angle of the point (x, y) from the positive x axis, in [-π, π], with π
// as 0x40490FDA.
float atan2(float y, float x);

// The two end points of a horizontal segment: centre ± (L·cos h, 0, -L·sin h),
// each lengthened by the factor console_sin(π/2) = 1.0000001 as on the console.
SegmentEnds heading_segment(const HeadingSegment& rec);

// The point of the segment nearest to p, in plain single precision.
Vec3 closest_point_on_heading_segment(const HeadingSegment& rec, Vec3 p);

// Turns the direction v by a yaw input and a pitch input (one step is π/128),
// keeping the pitch within about ±1.4707546 rad. It mixes plain and console
// steps on purpose: the yaw step is a console product, the pitch step a plain one.
void turn_direction(Vec3& v, float yaw_in, float pitch_in);

// The position lifted by 0.4 on the up axis (a sum rounded toward zero).
inline Vec3 raised_point(Vec3 p) { return {p.x, rtz_add(p.y, RAISE_HEIGHT), p.z}; }

// Rotation about z, then y, then x (the product Rz(c)·Ry(b)·Rx(a) for angles
// (a, b, c) about x, y and z), with `position` as the translation row.
Mat4 rotation_from_angles(Vec3 angles, Vec3 position);

// Rotation about x, then z, then y (the product Rx(a)·Rz(c)·Ry(b)).
Mat4 rotation_from_angles_b(Vec3 angles, Vec3 position);

// The rotation of q (not normalised first), translation (0, 0, 0).
Mat4 rotation_from_quaternion(Quat q);

// The builder a placement uses, chosen by its kind (low byte of its kind word)
// and flag (bit 15 of that word).
Mat4 placement_rotation(std::uint8_t kind, bool flag, Vec3 angles, Vec3 position, Quat q);

// rotation_from_quaternion(q) with translation t: the matrix of an animated bone.
Mat4 quat_to_matrix(Quat q, Vec3 t);

// The classic single-precision arctangent polynomial on z = r² in the console's
// arithmetic: z·(aT0 + w·(aT2 + ...)) + w·(aT1 + w·(aT3 + ...)) with w = z·z.
// console_atan_core evaluates the same code.
float console_atan_poly(float z);

// The arc sine/cosine rational pair P(z), Q(z) of the classic single-precision
// arc cosine, both Horner chains in the console's arithmetic.
struct AcosTerms {
    float p = 0.0f, q = 0.0f;
    bool operator==(const AcosTerms&) const = default;
};
AcosTerms console_acos_core(float z);

// The arc cosine in the console's arithmetic (divisions are plain): π
// (0x40490FDB) at -1, +0 at 1, NaN beyond ±1.
float console_acos(float x);

// t of the way from q0 to q1: spherical when 1 - |q0·q1| > 0.01, else linear.
// The dot and the weighted sums are plain; the angle and its sines console. A
// negative dot negates q0's weight, so q1 = -q0 gives -q0, never zero. The
// result is not normalised.
Quat quat_slerp(Quat q0, Quat q1, float t);

// The quaternion of the upper 3x3 block of m, in plain arithmetic.
Quat matrix_to_quat(const Mat4& m);

// q turned by -angle about the vertical axis: the product R ⊗ q with
// R = (0, sin h, 0, cos h), h = -angle/2. The sines are the console's (so angle
// 0 scales q by cos 0 = 1.0000001); the product is plain and keeps R's zero
// components as terms, so a NaN or an infinity in any component of q reaches
// all four results, and zero results take the signs those terms give.
Quat quat_apply_yaw(Quat q, float angle);

// A vector of length s at yaw a (x toward sin a, z toward cos a) and elevation
// b (y = s·sin b), with the console's sines and products.
Vec3 vector_from_angles(float s, float a, float b);

// Orthonormal axes (rows X, Y, F; then a zero row) from a forward and an up
// direction, in plain arithmetic. Where forward and up are nearly parallel the
// fallback takes up's place as it is, not normalised.
Mat4 basis_from_forward(Vec3 forward, Vec3 up, Vec3 fallback);

// A guard's turn: rows 0-2 of a rotation, column 3 holding +0.
using Mat34 = std::array<std::array<float, 4>, 3>;

// The guards' quick arctangent: the angle of (x, y) in [-π, π] from a
// three-step polynomial that is up to about 0.004 rad off. That error is the
// game's behaviour and stays. A -0 y counts as not negative.
float console_atan2(float y, float x);

// The signed turn from heading `from` to heading `to`, in [-π, π]: both are
// first reduced into [0, 2π) (`to` first), then one ±2π step is made.
float wrapped_angle_delta(float from, float to);

// One easing step of a heading toward a target: the turn, clamped to ±limit,
// scaled by rate and added in plain arithmetic. The result is not wrapped.
float approach_angle(float current, float target, float rate, float limit);

// A guard's rotation from its angles (a, b, c) about x, y and z: the rotation
// rows of rotation_from_angles.
Mat34 drone_rotation(Vec3 angles);

// v as a row vector times the 3x3 part of m, in the console's arithmetic.
Vec3 rotate_vector(const Mat34& m, Vec3 v);

// The point of the segment a-b nearest to p, in plain arithmetic; a segment
// shorter than about 3e-5 gives a.
Vec3 closest_point_on_segment(Vec3 a, Vec3 b, Vec3 p);

// x reduced into [-π, π) by the float remainder by 2π and one plain ±2π step.
float wrap_angle(float x);

}  // namespace gw
