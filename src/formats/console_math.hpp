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

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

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

namespace detail {

// One unit in the last place toward zero. For a non-zero finite value this is
// the next smaller magnitude; infinity steps to the largest finite value.
constexpr float step_toward_zero(float f) { return float_from_bits(float_bits(f) - 1u); }

// The console's operand alignment for a difference d >= 2 of exponent fields:
// the operand with the smaller field loses its low d - 1 pattern bits, and from
// d = 25 on only its sign remains.
constexpr std::uint32_t align_operand(std::uint32_t u, std::uint32_t d) {
    if (d >= 25) return u & 0x80000000u;
    return u & (~0u << (d - 1));
}

inline constexpr float SIN_C1 = float_from_bits(0xBE2AAAA4u);
inline constexpr float SIN_C2 = float_from_bits(0x3C08873Eu);
inline constexpr float SIN_C3 = float_from_bits(0xB94FB21Fu);
inline constexpr float SIN_C4 = float_from_bits(0x362E9C14u);

// |x| at or above 2^27 (and every infinity and NaN): pattern without its sign.
inline constexpr std::uint32_t SIN_DOMAIN_END = 0x4D000000u;

}  // namespace detail

// The exact product rounded toward zero. A product of two singles is exact in
// double precision, so one rounding to nearest plus at most one step back is
// enough. Overflow gives the largest finite single with the product's sign.
inline float rtz_mul(float a, float b) {
    const double p = static_cast<double>(a) * static_cast<double>(b);
    const float f = static_cast<float>(p);
    if (std::fabs(static_cast<double>(f)) > std::fabs(p)) return detail::step_toward_zero(f);
    return f;
}

// The exact sum rounded toward zero, without operand alignment. The double sum
// is not always exact (exponents of singles can lie 277 apart), so when it
// lands on a single the rounding error of the double sum decides whether the
// exact sum lies below it in magnitude. An exact zero is +0 unless both are -0.
inline float rtz_add(float a, float b) {
    const double da = static_cast<double>(a), db = static_cast<double>(b);
    const double s = da + db;
    const float f = static_cast<float>(s);
    const double fd = static_cast<double>(f);
    if (std::fabs(fd) > std::fabs(s)) return detail::step_toward_zero(f);
    // An infinite sum is exact (an operand was infinite); its error term would be NaN.
    if (fd == s && f != 0.0f && std::isfinite(s)) {
        const double t1 = s - db;
        const double t2 = s - t1;
        const double e = (da - t1) + (db - t2);
        if (e != 0.0 && ((e < 0.0) != (s < 0.0))) return detail::step_toward_zero(f);
    }
    return f;
}

// The console's sum: operands aligned by their exponent fields, then rtz_add.
inline float console_add(float a, float b) {
    std::uint32_t ua = float_bits(a), ub = float_bits(b);
    const std::uint32_t ea = (ua >> 23) & 0xFFu, eb = (ub >> 23) & 0xFFu;
    if (ea >= eb + 2)
        ub = detail::align_operand(ub, ea - eb);
    else if (eb >= ea + 2)
        ua = detail::align_operand(ua, eb - ea);
    return rtz_add(float_from_bits(ua), float_from_bits(ub));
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
    if (std::fabs(fd) > std::fabs(u)) return detail::step_toward_zero(f);
    // u is a single here, so u·u has at most 48 bits and the residual is exact.
    if (fd == u && f != 0.0f && td - u * u < 0.0) return detail::step_toward_zero(f);
    return f;
}

// The console's sine. The range reduction subtracts one aligned 2π per pass:
// the rounding of each pass shapes the result, so it is never replaced by a
// remainder, and for |x| >= 16 the low bits of 2π are dropped by the alignment.
// From 2^27 on the aligned 2π is zero and the console would never finish; such
// arguments, infinities and NaN give NaN here.
inline float console_sin(float x) {
    if ((float_bits(x) & 0x7FFFFFFFu) >= detail::SIN_DOMAIN_END)
        return std::numeric_limits<float>::quiet_NaN();
    if (x >= SIN_PI) {
        do x = console_add(x, SIN_NEG_TWO_PI);
        while (x >= SIN_PI);
    } else if (x < SIN_NEG_PI) {
        do x = console_add(x, SIN_TWO_PI);
        while (x < SIN_NEG_PI);
    }
    if (x > HALF_PI)
        x = console_add(SIN_PI, flip_sign(x));
    else if (x < NEG_HALF_PI)
        x = console_add(SIN_NEG_PI, flip_sign(x));
    // Odd polynomial of degree 9; the grouping is the console's order of evaluation.
    const float x2 = rtz_mul(x, x);
    const float x4 = rtz_mul(x2, x2);
    const float x8 = rtz_mul(x4, x4);
    const float a = rtz_mul(x2, rtz_mul(detail::SIN_C1, x));
    const float b = rtz_mul(x4, rtz_mul(x2, rtz_mul(detail::SIN_C3, x)));
    const float c = rtz_mul(x4, rtz_mul(detail::SIN_C2, x));
    const float d = rtz_mul(x8, rtz_mul(detail::SIN_C4, x));
    return rtz_add(rtz_add(rtz_add(rtz_add(a, b), c), x), d);
}

// The console's cosine: the sine of x + π/2 (with alignment). cos 0 is 1.0000001.
inline float console_cos(float x) { return console_sin(console_add(x, HALF_PI)); }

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

}  // namespace gw
