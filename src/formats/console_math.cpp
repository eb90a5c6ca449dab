/*
 * Computes arctangents, heading segments, direction turns and rotation matrices so that they come
 * out with the console's bits. Angles pass through console_sin and console_cos into the matrix
 * builders, and placement_rotation picks the builder for a kind; atan2 reduces its arguments to
 * one call of console_atan_core. The choice between plain, rtz_ and console_ steps, and the
 * grouping of each expression, is part of the result, so algebraically equal rewrites can change
 * the bits.
 */
#include "formats/console_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace gw {
namespace {

constexpr float f32(std::uint32_t u) { return float_from_bits(u); }

// The classic single-precision arctangent: polynomial coefficients and the
// high and low parts of atan(0.5), atan(1), atan(1.5) and atan(∞).
constexpr std::array<float, 11> ATAN_C = {
    f32(0x3EAAAAABu), f32(0xBE4CCCCDu), f32(0x3E124925u), f32(0xBDE38E38u), f32(0x3DBA2E6Eu), f32(0xBD9D8795u),
    f32(0x3D886B35u), f32(0xBD6EF16Bu), f32(0x3D4BDA59u), f32(0xBD15A221u), f32(0x3C8569D7u),
};
constexpr std::array<float, 4> ATAN_HI = {f32(0x3EED6338u), f32(0x3F490FDAu), f32(0x3F7B985Eu), f32(0x3FC90FDAu)};
constexpr std::array<float, 4> ATAN_LO = {f32(0x31AC3769u), f32(0x33222168u), f32(0x33140FB4u), f32(0x33A22168u)};

constexpr float ATAN_BIG = f32(0x3FC90FDAu);  // the result for |x| >= 2^34
constexpr float ONE = 1.0f;
constexpr float NEG_ONE = -1.0f;
constexpr float ONE_AND_HALF = 1.5f;
constexpr float NEG_ONE_AND_HALF = -1.5f;
constexpr float TWO = 2.0f;

// Sign bit of f as 0 or 1.
constexpr std::uint32_t sign_of(float f) { return float_bits(f) >> 31; }
constexpr float abs_bits(float f) { return float_from_bits(float_bits(f) & 0x7FFFFFFFu); }

// x + x without rounding: exact unless it overflows, where the console's
// rounding toward zero gives the largest finite single.
inline float exact_double(float x) {
    const float d = x + x;
    if (std::isinf(d) && !std::isinf(x)) return std::copysign(std::numeric_limits<float>::max(), x);
    return d;
}

// Kinds whose placements are turned with rotation_from_angles_b.
constexpr std::array<bool, 256> ANGLES_B_KINDS = [] {
    std::array<bool, 256> t{};
    // Both ends are included, so range(65, 65) marks one kind. Kinds left false take the
    // quaternion or the default builder.
    auto range = [&t](int lo, int hi) {
        for (int k = lo; k <= hi; ++k) t[static_cast<std::size_t>(k)] = true;
    };
    range(32, 34);
    range(39, 41);
    range(43, 44);
    range(46, 51);
    range(53, 59);
    range(62, 63);
    range(65, 65);
    range(74, 74);
    range(113, 113);
    range(210, 210);
    range(212, 213);
    range(216, 217);
    range(219, 220);
    range(222, 222);
    range(224, 228);
    range(231, 232);
    range(234, 240);
    range(243, 245);
    range(248, 254);
    return t;
}();

// Neither number lies in a range of ANGLES_B_KINDS, so the order of the two tests in
// placement_rotation does not matter.
constexpr bool is_quaternion_kind(std::uint8_t kind) { return kind == 52 || kind == 242; }

void set_translation(Mat4& m, Vec3 t) { m[3] = {t.x, t.y, t.z, 1.0f}; }

}  // namespace

// Reduces |x| to a small r around one of four table angles, evaluates an odd polynomial there and
// adds the table angle back in two parts. For x = 1, r is 0 and the result is ATAN_HI[1], since
// the low part is lost when rounding toward zero.
float console_atan_core(float x) {
    const std::uint32_t ix = float_bits(x) & 0x7FFFFFFFu;
    if (ix >= 0x50800000u) {  // |x| >= 2^34, infinity or NaN
        if (ix > 0x7F800000u) return rtz_add(x, x);
        return x > 0.0f ? ATAN_BIG : flip_sign(ATAN_BIG);
    }
    int index = -1;  // no table index: the polynomial works on x itself
    float r = x;
    if (ix < 0x3EE00000u) {  // |x| < 0.4375
        if (ix < 0x00800000u) return x;  // ±0 and subnormals
    } else {
        const float a = abs_bits(x);
        // The bounds are the bit patterns of 0.6875, 1.1875 and 2.4375; patterns of non-negative
        // floats sort like their values. Each branch sets r = (a - t) / (1 + a·t) for t = 0.5, 1
        // or 1.5, the first scaled by 2, and the last uses -1/a. The divisions are plain, rounded
        // to nearest.
        if (ix < 0x3F300000u) {
            index = 0;
            r = console_add(rtz_add(a, a), NEG_ONE) / console_add(a, TWO);
        } else if (ix < 0x3F980000u) {
            index = 1;
            r = rtz_add(a, NEG_ONE) / rtz_add(a, ONE);
        } else if (ix < 0x401C0000u) {
            index = 2;
            r = rtz_add(a, NEG_ONE_AND_HALF) / console_add(ONE, rtz_mul(a, ONE_AND_HALF));
        } else {
            index = 3;
            r = NEG_ONE / a;
        }
    }
    const auto& c = ATAN_C;
    // The polynomial in z = r² is split into two chains in w = z², one for the even-numbered
    // coefficients and one for the odd. Each runs from the highest coefficient down, and the
    // chains are joined only at s.
    const float z = rtz_mul(r, r);
    const float w = rtz_mul(z, z);
    float even = console_add(rtz_mul(c[10], w), c[8]);
    even = console_add(rtz_mul(even, w), c[6]);
    even = console_add(rtz_mul(even, w), c[4]);
    even = console_add(rtz_mul(even, w), c[2]);
    even = console_add(rtz_mul(even, w), c[0]);
    const float s1 = rtz_mul(z, even);
    float odd = console_add(rtz_mul(c[9], w), c[7]);
    odd = console_add(rtz_mul(odd, w), c[5]);
    odd = console_add(rtz_mul(odd, w), c[3]);
    odd = console_add(rtz_mul(odd, w), c[1]);
    const float s2 = rtz_mul(w, odd);
    const float s = console_add(s1, s2);
    // Without a table angle x still carries its own sign, so none is restored here, unlike in the
    // reduced case below.
    if (index < 0) return console_sub(x, rtz_mul(x, s));
    const auto k = static_cast<std::size_t>(index);
    const float result = console_sub(ATAN_HI[k], console_sub(console_sub(rtz_mul(r, s), ATAN_LO[k]), r));
    return sign_of(x) != 0 ? flip_sign(result) : result;
}

float atan2(float y, float x) {
    const std::uint32_t iy = float_bits(y) & 0x7FFFFFFFu;
    const std::uint32_t ix = float_bits(x) & 0x7FFFFFFFu;
    // Quadrant number: bit 0 is the sign of y, bit 1 the sign of x. Taken from the bits, it also
    // tells -0 from +0.
    const std::uint32_t m = sign_of(y) + 2u * sign_of(x);
    if (ix > 0x7F800000u || iy > 0x7F800000u) return console_add(y, x);
    if (x == ONE) return console_atan_core(y);
    // A zero y gives ±π when x is negative or -0; otherwise y itself is returned, which keeps the
    // sign of zero.
    if (iy == 0) {
        if (m == 2) return ATAN2_PI;
        if (m == 3) return ATAN2_NEG_PI;
        return y;
    }
    // Tested before an infinite y, so two infinities give ±0 or ±π, not an odd multiple of π/4.
    if (ix == 0x7F800000u) {
        constexpr std::array<float, 4> by_quadrant = {0.0f, -0.0f, ATAN2_PI, ATAN2_NEG_PI};
        return by_quadrant[m];
    }
    if (ix == 0 || iy == 0x7F800000u) return y >= 0.0f ? HALF_PI : NEG_HALF_PI;
    // Roughly the binary exponent of |y / x|. From 61 up the angle is taken as the steep constant;
    // below -60 with negative x, z is 0 and the result is about ±π.
    const std::int32_t k = static_cast<std::int32_t>(iy - ix) >> 23;
    float z;
    if (k >= 61)
        z = ATAN2_STEEP_HALF_PI;
    else if (k < -60 && sign_of(x) != 0)
        z = 0.0f;
    else
        z = console_atan_core(abs_bits(y / x));
    // z is the angle for |y / x|, now moved into its quadrant. For y = 1 and x = -1, m is 2 and z
    // about π/4, giving about 3π/4.
    switch (m) {
        case 0: return z;
        case 1: return flip_sign(z);
        case 2: return console_sub(ATAN2_PI, console_sub(z, ATAN2_PI_LO));
        default: return console_sub(console_sub(z, ATAN2_PI_LO), ATAN2_PI);
    }
}

SegmentEnds heading_segment(const HeadingSegment& rec) {
    const float s = console_sin(HALF_PI);  // 1.0000001: the console's factor, kept on purpose
    const float len = rec.half_length;
    // Two quarter turns yield both factors from the sine alone: sin(h + π/2) = cos h and sin(h +
    // π) = -sin h. Heading 0 with half-length 2 puts the ends near x = ±2 from the centre.
    const float h1 = console_add(rec.heading, HALF_PI);
    const float r = rtz_mul(rtz_mul(console_sin(h1), len), s);
    const float h2 = console_add(h1, HALF_PI);
    const float q = rtz_mul(rtz_mul(len, console_sin(h2)), s);
    const Vec3 c = rec.centre;
    return {{console_add(c.x, r), c.y, console_add(c.z, q)},
            {console_add(c.x, flip_sign(r)), c.y, console_add(c.z, flip_sign(q))}};
}

Vec3 closest_point_on_heading_segment(const HeadingSegment& rec, Vec3 p) {
    const auto [a, b] = heading_segment(rec);
    const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float n = (d.x * d.x + d.y * d.y) + d.z * d.z;
    float t = 0.0f;
    // A segment of zero length keeps t = 0 and returns its first end, avoiding a division by zero.
    if (n > 0.0f) {
        t = (((p.x - a.x) * d.x + (p.y - a.y) * d.y) + (p.z - a.z) * d.z) / n;
        // With 0.0f as the first argument, a NaN quotient becomes 0.
        t = std::max(0.0f, t);
        t = std::min(1.0f, t);
    }
    return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
}

void turn_direction(Vec3& v, float yaw_in, float pitch_in) {
    // Plain steps unless named: this mix is the console's own.
    float c = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    // The negated comparison also catches NaN. A zero vector is divided by the floor, stays zero
    // and is then treated as pointing along +z.
    if (!(c > TURN_LENGTH_FLOOR)) c = TURN_LENGTH_FLOOR;
    const float x = v.x / c, z = v.z / c, y = v.y / c;
    const float h = rtz_sqrt(console_add(rtz_mul(x, x), rtz_mul(z, z)));
    const float pitch = atan2(y, h);
    // The limits are relative to the present pitch, so a direction already outside them is pulled
    // back even when pitch_in is 0.
    const float lo = flip_sign(TURN_PITCH_LIMIT) - pitch;
    const float hi = TURN_PITCH_LIMIT - pitch;
    float dp = pitch_in * flip_sign(TURN_STEP);
    dp = std::max(dp, lo);
    dp = std::min(dp, hi);
    const float p = console_add(pitch, dp);
    const float yaw = atan2(x, z);
    // A positive yaw input lowers the yaw, which is measured from +z towards +x: 64 steps are π/2
    // and turn (0, 0, 1) to about (-1, 0, 0).
    const float w = console_add(yaw, flip_sign(rtz_mul(yaw_in, TURN_STEP)));
    const float sp = console_sin(p), cp = console_cos(p);
    const float sw = console_sin(w), cw = console_cos(w);
    const float hx = rtz_mul(cp, sw), hz = rtz_mul(cp, cw);
    // The console's sine and cosine can slightly exceed 1, so the vector is normalised again. The
    // length of the incoming v is not kept.
    float n = std::sqrt(hz * hz + (sp * sp + hx * hx));
    if (!(n > TURN_LENGTH_FLOOR)) n = TURN_LENGTH_FLOOR;
    v = {hx / n, sp / n, hz / n};
}

// Zero angles do not give an exact identity: cos 0 is 1.0000001, and its square cut toward zero
// leaves 1.0000002 on the diagonal.
Mat4 rotation_from_angles(Vec3 angles, Vec3 position) {
    const float sa = console_sin(angles.x), ca = console_cos(angles.x);
    const float sb = console_sin(angles.y), cb = console_cos(angles.y);
    const float sc = console_sin(angles.z), cc = console_cos(angles.z);
    const float sa_sb = rtz_mul(sa, sb), ca_sb = rtz_mul(ca, sb);
    Mat4 m{};
    m[0] = {rtz_mul(cb, cc), console_add(rtz_mul(ca, sc), rtz_mul(sa_sb, cc)),
            console_sub(rtz_mul(sa, sc), rtz_mul(ca_sb, cc)), 0.0f};
    m[1] = {flip_sign(rtz_mul(cb, sc)), console_sub(rtz_mul(ca, cc), rtz_mul(sa_sb, sc)),
            console_add(rtz_mul(sa, cc), rtz_mul(ca_sb, sc)), 0.0f};
    m[2] = {sb, flip_sign(rtz_mul(sa, cb)), rtz_mul(ca, cb), 0.0f};
    set_translation(m, position);
    return m;
}

// The order of turns matters once two angles are non-zero: for (π/2, π/2, 0) the first row is
// about (0, 0, -1) here but (0, 1, 0) from rotation_from_angles.
Mat4 rotation_from_angles_b(Vec3 angles, Vec3 position) {
    const float sa = console_sin(angles.x), ca = console_cos(angles.x);
    const float sb = console_sin(angles.y), cb = console_cos(angles.y);
    const float sc = console_sin(angles.z), cc = console_cos(angles.z);
    const float sa_sb = rtz_mul(sa, sb), ca_cb = rtz_mul(ca, cb);
    const float sa_cb = rtz_mul(sa, cb), ca_sb = rtz_mul(ca, sb);
    Mat4 m{};
    m[0] = {rtz_mul(cb, cc), sc, flip_sign(rtz_mul(sb, cc)), 0.0f};
    m[1] = {console_sub(sa_sb, rtz_mul(ca_cb, sc)), rtz_mul(ca, cc), console_add(sa_cb, rtz_mul(ca_sb, sc)), 0.0f};
    m[2] = {console_add(ca_sb, rtz_mul(sa_cb, sc)), flip_sign(rtz_mul(sa, cc)), console_sub(ca_cb, rtz_mul(sa_sb, sc)),
            0.0f};
    set_translation(m, position);
    return m;
}

// Expects a unit quaternion; another length distorts the axes. The half turn (0, 0, 1, 0) has zz =
// 2 and gives the diagonal -1, -1, 1.
Mat4 rotation_from_quaternion(Quat q) {
    const float x2 = exact_double(q.x), y2 = exact_double(q.y), z2 = exact_double(q.z);
    const float xx = rtz_mul(q.x, x2), yy = rtz_mul(q.y, y2), zz = rtz_mul(q.z, z2);
    const float xy = rtz_mul(q.x, y2), xz = rtz_mul(q.x, z2), yz = rtz_mul(q.y, z2);
    const float wx = rtz_mul(q.w, x2), wy = rtz_mul(q.w, y2), wz = rtz_mul(q.w, z2);
    Mat4 m{};
    m[0] = {console_sub(ONE, console_add(yy, zz)), console_add(xy, wz), console_sub(xz, wy), 0.0f};
    m[1] = {console_sub(xy, wz), console_sub(ONE, console_add(xx, zz)), console_add(yz, wx), 0.0f};
    m[2] = {console_add(xz, wy), console_sub(yz, wx), console_sub(ONE, console_add(xx, yy)), 0.0f};
    m[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

// The flag overrides the kind, even for quaternion kinds. `q` is read only for those, and `angles`
// is then ignored.
Mat4 placement_rotation(std::uint8_t kind, bool flag, Vec3 angles, Vec3 position, Quat q) {
    if (flag) return rotation_from_angles(angles, position);
    if (ANGLES_B_KINDS[kind]) return rotation_from_angles_b(angles, position);
    if (is_quaternion_kind(kind)) {
        Mat4 m = rotation_from_quaternion(q);
        set_translation(m, position);
        return m;
    }
    return rotation_from_angles(angles, position);
}

Mat4 quat_to_matrix(Quat q, Vec3 t) {
    Mat4 m = rotation_from_quaternion(q);
    // Replaces the zero translation row that rotation_from_quaternion filled in.
    set_translation(m, t);
    return m;
}

}  // namespace gw
