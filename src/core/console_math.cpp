#include "core/console_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gw {
namespace {

constexpr double f32(std::uint32_t u) { return static_cast<double>(float_from_bits(u)); }

// The classic single-precision arctangent: polynomial coefficients and the
// high and low parts of atan(0.5), atan(1), atan(1.5) and atan(∞).
constexpr std::array<double, 11> ATAN_C = {
    f32(0x3EAAAAABu), f32(0xBE4CCCCDu), f32(0x3E124925u), f32(0xBDE38E38u), f32(0x3DBA2E6Eu), f32(0xBD9D8795u),
    f32(0x3D886B35u), f32(0xBD6EF16Bu), f32(0x3D4BDA59u), f32(0xBD15A221u), f32(0x3C8569D7u),
};
constexpr std::array<double, 4> ATAN_HI = {f32(0x3EED6338u), f32(0x3F490FDAu), f32(0x3F7B985Eu), f32(0x3FC90FDAu)};
constexpr std::array<double, 4> ATAN_LO = {f32(0x31AC3769u), f32(0x33222168u), f32(0x33140FB4u), f32(0x33A22168u)};

constexpr float ATAN_BIG = float_from_bits(0x3FC90FDAu);  // the result for |x| >= 2^34

// The console steps on doubles holding singles (see the header).
inline double mul(double a, double b) { return detail::mul(a, b); }
inline double radd(double a, double b) { return detail::add(a, b); }
inline double cadd(double a, double b) { return detail::console_add(a, b); }
inline double csub(double a, double b) { return detail::console_sub(a, b); }
inline double neg(double a) { return detail::flip_sign(a); }
// The plain single-precision division.
inline double divide(double n, double d) { return static_cast<double>(static_cast<float>(n) / static_cast<float>(d)); }

// Sign bit of f as 0 or 1.
constexpr std::uint32_t sign_of(float f) { return float_bits(f) >> 31; }
constexpr float abs_bits(float f) { return float_from_bits(float_bits(f) & 0x7FFFFFFFu); }

// x + x without rounding: exact unless it overflows, where the console's
// rounding toward zero gives the largest finite single.
inline double exact_double(float x) {
    const float d = x + x;
    if (std::isinf(d) && !std::isinf(x)) return std::copysign(static_cast<double>(std::numeric_limits<float>::max()), x);
    return static_cast<double>(d);
}

// Kinds whose placements are turned with rotation_from_angles_b.
constexpr std::array<bool, 256> ANGLES_B_KINDS = [] {
    std::array<bool, 256> t{};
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

constexpr bool is_quaternion_kind(std::uint8_t kind) { return kind == 52 || kind == 242; }

void set_translation(Mat4& m, Vec3 t) { m[3] = {t.x, t.y, t.z, 1.0f}; }

}  // namespace

float narrow_toward_zero(double exact) {
    const float f = static_cast<float>(exact);
    const bool rounded_away = std::fabs(static_cast<double>(f)) > std::fabs(exact);
    return float_from_bits(float_bits(f) - static_cast<std::uint32_t>(rounded_away));
}

namespace detail {

// The exact sum rounded toward zero for any operands: the double sum s rounded
// to nearest single, stepped back where that went up in magnitude; where it
// landed exactly on s, the error term of s says whether the exact sum lies
// below s in magnitude.
float rtz_add_general(float a, float b) {
    const double da = a, db = b;
    const double s = da + db;
    const float f = static_cast<float>(s);
    const double fd = f;
    if (std::fabs(fd) > std::fabs(s)) return float_from_bits(float_bits(f) - 1u);
    if (fd == s && f != 0.0f && std::isfinite(s)) {
        const double t1 = s - db;
        const double t2 = s - t1;
        const double e = (da - t1) + (db - t2);
        if (e != 0.0 && (e < 0.0) != (s < 0.0)) return float_from_bits(float_bits(f) - 1u);
    }
    return f;
}

float console_add_general(float a, float b) {
    std::uint32_t ua = float_bits(a), ub = float_bits(b);
    const std::uint32_t ea = (ua >> 23) & 0xFFu, eb = (ub >> 23) & 0xFFu;
    // The operand with the smaller field loses its low d - 1 bits, or all but its sign from d = 25.
    auto align = [](std::uint32_t v, std::uint32_t d) { return d >= 25 ? v & 0x80000000u : v & (~0u << (d - 1)); };
    if (ea >= eb + 2) ub = align(ub, ea - eb);
    if (eb >= ea + 2) ua = align(ua, eb - ea);
    return narrow_toward_zero(static_cast<double>(float_from_bits(ua)) + static_cast<double>(float_from_bits(ub)));
}

namespace {

// The sine's odd polynomial of degree 9 on [-π/2, π/2]; products and sums
// round toward zero without alignment, and the grouping is the console's order
// of evaluation.
template <bool InRange>
double sin_polynomial(double x) {
    const double x2 = mul<InRange>(x, x);
    const double x4 = mul<InRange>(x2, x2);
    const double x8 = mul<InRange>(x4, x4);
    const double a = mul<InRange>(x2, mul<InRange>(SIN_C1, x));
    const double b = mul<InRange>(x4, mul<InRange>(x2, mul<InRange>(SIN_C3, x)));
    const double c = mul<InRange>(x4, mul<InRange>(SIN_C2, x));
    const double d = mul<InRange>(x8, mul<InRange>(SIN_C4, x));
    return add<InRange>(add<InRange>(add<InRange>(add<InRange>(a, b), c), x), d);
}

// The reduction's passes while |x| >= 4, each x ∓ 2π by console_add,
// taken a whole binade's run at a time. For x in a binade [2^k, 2^(k+1))
// with k >= 2, x is the larger operand of every pass, so x keeps all its bits
// and 2π is cut by the alignment mask for distance k - 2: the same aligned
// value c for the whole binade. The exact sum |x| - c is then narrowed toward
// zero; while it stays in the binade, that floors it to the binade's grid,
// on which x lies, so the pass subtracts ceil(c / ulp) ulp: one step s for
// every x of the binade. A pass from y stays in the binade exactly when
// |y| - s does (the floored sum is at least 2^k iff the exact one is). So
// after one real pass, the next floor((|y| - 2^k) / s) passes each take s,
// and one more real pass leaves the binade. Every value here is a multiple
// of the binade's ulp below 2^27, so the quotient of two such multiples
// floors correctly in double and the products and differences are exact.
// Without this an argument near 2^27 takes some 2^24 passes.
double skip_whole_turns(double x) {
    const double turn = x < 0.0 ? SIN_TWO_PI : SIN_NEG_TWO_PI;
    while (std::fabs(x) >= 4.0) {
        const double next = console_add(x, turn);
        const double step = std::fabs(x) - std::fabs(next);
        const double binade_floor = double_from_bits(double_bits(std::fabs(x)) & 0x7FF0000000000000u);
        if (!(step > 0.0)) break;  // only from 2^27 on, outside the domain
        x = next;
        if (std::fabs(next) < binade_floor) continue;
        const double passes = std::floor((std::fabs(next) - binade_floor) / step);
        x = std::copysign(std::fabs(next) - passes * step, next);
    }
    return x;
}

}  // namespace

double sin_general(double x) {
    if (!(std::fabs(x) < SIN_DOMAIN_END))
        return static_cast<double>(std::numeric_limits<float>::quiet_NaN());
    // Reduction into [-π, π). A pass never overshoots the other end, so the
    // passes continue in one direction.
    x = skip_whole_turns(x);
    while (x >= SIN_PI) x = console_add(x, SIN_NEG_TWO_PI);
    while (x < SIN_NEG_PI) x = console_add(x, SIN_TWO_PI);
    // Reflection into [-π/2, π/2]: ±π plus x with its sign bit flipped.
    if (x > HALF_PI || x < NEG_HALF_PI) x = console_add(x > 0.0 ? SIN_PI : SIN_NEG_PI, flip_sign(x));
    // From 2^-10 on no step of the polynomial leaves the range of single
    // normals (the smallest, x^8·(c4·x), stays above 2^-109), so the steps need
    // no range check.
    if (std::fabs(x) >= SIN_FAST_FLOOR) return sin_polynomial<true>(x);
    return sin_polynomial<false>(x);
}

SinePair sin_pair_general(double a, double b) { return {sin(a), sin(b)}; }

}  // namespace detail

namespace {

// The classic arctangent polynomial on z = r². Every Horner sum adds a product
// and a coefficient of the same sign (the even coefficients are positive, the
// odd ones negative, and w >= 0). `Reduced` holds for z in [2^-50, 1/4]: then
// every step is a single normal, and each product lies at least one binade
// below its coefficient. The console's alignment then only clears bits of the
// product that lie below half a unit of the coefficient, which cannot change
// the sum rounded toward zero, so the sum is the plain double sum (exact, or
// off by less than can reach the next single) narrowed by a mask. That cuts
// the arctangent's long dependent chain to a product, a sum and two masks per
// step; bench/core checks it over every input of console_atan_core.
template <bool Reduced>
double atan_poly(double z) {
    constexpr auto mul = detail::mul<Reduced>;
    const auto step = [](double acc, double w, double coefficient) {
        if constexpr (Reduced)
            return detail::narrow_in_range(detail::mul<true>(acc, w) + coefficient);
        else
            return detail::console_add(detail::mul(acc, w), coefficient);
    };
    const auto& c = ATAN_C;
    const double w = mul(z, z);
    double even = step(c[10], w, c[8]);
    even = step(even, w, c[6]);
    even = step(even, w, c[4]);
    even = step(even, w, c[2]);
    even = step(even, w, c[0]);
    double odd = step(c[9], w, c[7]);
    odd = step(odd, w, c[5]);
    odd = step(odd, w, c[3]);
    odd = step(odd, w, c[1]);
    return detail::console_add<Reduced>(mul(z, even), mul(w, odd));
}

// The final steps on the reduced value r (index < 0: r is x itself). Every
// reduced r lies below 0.4375 in magnitude, so from |r| >= 2^-25 on z = r² is
// in atan_poly's reduced range and every step stays within 2^-110 to 2^2 or is
// zero. That bound is low on purpose: large ratios in atan2 give small r, and a
// second path taken at random costs more than the checks it saves.
template <bool Reduced>
double atan_tail(double x, double r, int index) {
    constexpr auto mul = detail::mul<Reduced>;
    constexpr auto csub = detail::console_sub<Reduced>;
    const double s = atan_poly<Reduced>(mul(r, r));
    if (index < 0) return csub(x, mul(x, s));
    const auto k = static_cast<std::size_t>(index);
    const double result = csub(ATAN_HI[k], csub(csub(mul(r, s), ATAN_LO[k]), r));
    return x < 0.0 ? detail::flip_sign(result) : result;
}

}  // namespace

float console_atan_poly(float z) {
    const double zd = z;
    return static_cast<float>(zd >= 0x1p-50 && zd <= 0.25 ? atan_poly<true>(zd) : atan_poly<false>(zd));
}

float console_atan_core(float x) {
    const std::uint32_t ix = float_bits(x) & 0x7FFFFFFFu;
    if (ix >= 0x50800000u) {  // |x| >= 2^34, infinity or NaN
        if (ix > 0x7F800000u) return rtz_add(x, x);
        return x > 0.0f ? ATAN_BIG : flip_sign(ATAN_BIG);
    }
    const double xd = x;
    int index = -1;  // no table index: the polynomial works on x itself
    double r = xd;
    if (ix < 0x3EE00000u) {  // |x| < 0.4375
        if (ix < 0x00800000u) return x;  // ±0 and subnormals
    } else {
        const double a = std::fabs(xd);
        if (ix < 0x3F300000u) {
            index = 0;
            r = divide(cadd(radd(a, a), -1.0), cadd(a, 2.0));
        } else if (ix < 0x3F980000u) {
            index = 1;
            r = divide(radd(a, -1.0), radd(a, 1.0));
        } else if (ix < 0x401C0000u) {
            index = 2;
            r = divide(radd(a, -1.5), cadd(1.0, mul(a, 1.5)));
        } else {
            index = 3;
            r = divide(-1.0, a);
        }
    }
    const double result = std::fabs(r) >= 0x1p-25 ? atan_tail<true>(xd, r, index) : atan_tail<false>(xd, r, index);
    return static_cast<float>(result);
}

float atan2(float y, float x) {
    const std::uint32_t iy = float_bits(y) & 0x7FFFFFFFu;
    const std::uint32_t ix = float_bits(x) & 0x7FFFFFFFu;
    const std::uint32_t m = sign_of(y) + 2u * sign_of(x);
    if (ix > 0x7F800000u || iy > 0x7F800000u) return console_add(y, x);
    if (x == 1.0f) return console_atan_core(y);
    if (iy == 0) {
        if (m == 2) return ATAN2_PI;
        if (m == 3) return ATAN2_NEG_PI;
        return y;
    }
    if (ix == 0x7F800000u) {
        constexpr std::array<float, 4> by_quadrant = {0.0f, -0.0f, ATAN2_PI, ATAN2_NEG_PI};
        return by_quadrant[m];
    }
    if (ix == 0 || iy == 0x7F800000u) return y >= 0.0f ? HALF_PI : NEG_HALF_PI;
    const std::int32_t k = static_cast<std::int32_t>(iy - ix) >> 23;
    float z;
    if (k >= 61)
        z = ATAN2_STEEP_HALF_PI;
    else if (k < -60 && sign_of(x) != 0)
        z = 0.0f;
    else
        z = console_atan_core(abs_bits(y / x));
    // A branch, not a select: half of the quadrants need no sums at all.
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
    if (n > 0.0f) {
        t = (((p.x - a.x) * d.x + (p.y - a.y) * d.y) + (p.z - a.z) * d.z) / n;
        t = std::max(0.0f, t);
        t = std::min(1.0f, t);
    }
    return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
}

void turn_direction(Vec3& v, float yaw_in, float pitch_in) {
    // Plain steps unless named: this mix is the console's own.
    float c = std::sqrt((v.x * v.x + v.y * v.y) + v.z * v.z);
    if (!(c > TURN_LENGTH_FLOOR)) c = TURN_LENGTH_FLOOR;
    const float x = v.x / c, z = v.z / c, y = v.y / c;
    const float h = rtz_sqrt(console_add(rtz_mul(x, x), rtz_mul(z, z)));
    const float pitch = atan2(y, h);
    const float lo = flip_sign(TURN_PITCH_LIMIT) - pitch;
    const float hi = TURN_PITCH_LIMIT - pitch;
    float dp = pitch_in * flip_sign(TURN_STEP);
    dp = std::max(dp, lo);
    dp = std::min(dp, hi);
    const float p = console_add(pitch, dp);
    const float yaw = atan2(x, z);
    const float w = console_add(yaw, flip_sign(rtz_mul(yaw_in, TURN_STEP)));
    const auto [sp, cp] = console_sin_cos(p);
    const auto [sw, cw] = console_sin_cos(w);
    const float hx = rtz_mul(cp, sw), hz = rtz_mul(cp, cw);
    float n = std::sqrt(hz * hz + (sp * sp + hx * hx));
    if (!(n > TURN_LENGTH_FLOOR)) n = TURN_LENGTH_FLOOR;
    v = {hx / n, sp / n, hz / n};
}

// The sines and cosines of three angles, once each.
struct AngleSines {
    double sa, ca, sb, cb, sc, cc;
};

AngleSines angle_sines(Vec3 angles) {
    const auto [sa, ca] = detail::sin_cos(angles.x);
    const auto [sb, cb] = detail::sin_cos(angles.y);
    const auto [sc, cc] = detail::sin_cos(angles.z);
    return {sa, ca, sb, cb, sc, cc};
}

// A row of three console results and +0 in column 3.
std::array<float, 4> row(double x, double y, double z) {
    return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), 0.0f};
}

Mat4 rotation_from_angles(Vec3 angles, Vec3 position) {
    const auto [sa, ca, sb, cb, sc, cc] = angle_sines(angles);
    const double sa_sb = mul(sa, sb), ca_sb = mul(ca, sb);
    Mat4 m{};
    m[0] = row(mul(cb, cc), cadd(mul(ca, sc), mul(sa_sb, cc)), csub(mul(sa, sc), mul(ca_sb, cc)));
    m[1] = row(neg(mul(cb, sc)), csub(mul(ca, cc), mul(sa_sb, sc)), cadd(mul(sa, cc), mul(ca_sb, sc)));
    m[2] = row(sb, neg(mul(sa, cb)), mul(ca, cb));
    set_translation(m, position);
    return m;
}

Mat4 rotation_from_angles_b(Vec3 angles, Vec3 position) {
    const auto [sa, ca, sb, cb, sc, cc] = angle_sines(angles);
    const double sa_sb = mul(sa, sb), ca_cb = mul(ca, cb);
    const double sa_cb = mul(sa, cb), ca_sb = mul(ca, sb);
    Mat4 m{};
    m[0] = row(mul(cb, cc), sc, neg(mul(sb, cc)));
    m[1] = row(csub(sa_sb, mul(ca_cb, sc)), mul(ca, cc), cadd(sa_cb, mul(ca_sb, sc)));
    m[2] = row(cadd(ca_sb, mul(sa_cb, sc)), neg(mul(sa, cc)), csub(ca_cb, mul(sa_sb, sc)));
    set_translation(m, position);
    return m;
}

Mat4 rotation_from_quaternion(Quat q) {
    const double x = q.x, y = q.y, z = q.z, w = q.w;
    const double x2 = exact_double(q.x), y2 = exact_double(q.y), z2 = exact_double(q.z);
    const double xx = mul(x, x2), yy = mul(y, y2), zz = mul(z, z2);
    const double xy = mul(x, y2), xz = mul(x, z2), yz = mul(y, z2);
    const double wx = mul(w, x2), wy = mul(w, y2), wz = mul(w, z2);
    Mat4 m{};
    m[0] = row(csub(1.0, cadd(yy, zz)), cadd(xy, wz), csub(xz, wy));
    m[1] = row(csub(xy, wz), csub(1.0, cadd(xx, zz)), cadd(yz, wx));
    m[2] = row(cadd(xz, wy), csub(yz, wx), csub(1.0, cadd(xx, yy)));
    m[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    return m;
}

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
    set_translation(m, t);
    return m;
}

namespace {

// The classic single-precision arc cosine's constants and rational pair.
constexpr std::array<double, 6> ACOS_P = {f32(0x3E2AAAABu), f32(0xBEA6B090u), f32(0x3E4E0AA8u),
                                          f32(0xBD241146u), f32(0x3A4F7F04u), f32(0x3811EF08u)};
constexpr std::array<double, 4> ACOS_Q = {f32(0xC019D139u), f32(0x4001572Du), f32(0xBF303361u), f32(0x3D9DC62Eu)};
constexpr double ACOS_PIO2_HI = f32(0x3FC90FDAu);
constexpr double ACOS_PIO2_LO = f32(0x33A22168u);
constexpr double ACOS_PI = f32(0x40490FDAu);

// `InRange` for z in [2^-20, 1]: every step is then a single normal.
template <bool InRange>
std::pair<double, double> acos_terms(double z) {
    constexpr auto mul = detail::mul<InRange>;
    constexpr auto cadd = detail::console_add<InRange>;
    double t = cadd(mul(z, ACOS_P[5]), ACOS_P[4]);
    for (std::size_t k = 4; k-- > 0;) t = cadd(mul(z, t), ACOS_P[k]);
    double u = cadd(mul(z, ACOS_Q[3]), ACOS_Q[2]);
    for (std::size_t k = 2; k-- > 0;) u = cadd(mul(z, u), ACOS_Q[k]);
    return {mul(z, t), cadd(mul(z, u), 1.0)};
}

std::pair<double, double> acos_terms_any(double z) {
    return z >= 0x1p-20 && z <= 1.0 ? acos_terms<true>(z) : acos_terms<false>(z);
}

constexpr float SLERP_LINEAR_LIMIT = float_from_bits(0x3C23D70Au);  // 0.01
constexpr float GUARD_QUARTER_PI = float_from_bits(0x3F490FDBu);
constexpr float GUARD_ATAN_A = float_from_bits(0x3E8AE988u);   // 0.27131295
constexpr float GUARD_ATAN_B = float_from_bits(0x3F87A38Eu);   // 1.0596788
constexpr float APPROACH_SNAP = float_from_bits(0x38D1B717u);  // 1e-4
constexpr float BASIS_PARALLEL = 0.999f;
constexpr float SEGMENT_MIN_LENGTH_SQUARED = 1e-9f;

// The guards' arctangent of g in [0, 1]: three console steps. It and
// console_atan2 work on doubles holding singles, as the sine does: the steps
// form one dependency chain in front of every sight and cover test, and a
// conversion per step would lengthen it.
double guard_atan(double g) {
    constexpr double a = GUARD_ATAN_A, b = GUARD_ATAN_B;
    return detail::mul(detail::console_sub(b, detail::mul(a, g)), g);
}

// A heading below 0 or from 2π on into [0, 2π): the exact remainder, then 2π
// added (console) to a negative one. -0 and NaN stay as they are.
float heading_in_turn(float h) {
    if (!(h < 0.0f || h >= SIN_TWO_PI)) return h;
    const float r = std::fmod(h, SIN_TWO_PI);
    return r < 0.0f ? console_add(r, SIN_TWO_PI) : r;
}

Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// v scaled to length 1 by the reciprocal root of (x² + y²) + z²; a zero vector stays zero.
Vec3 normalised_by_reciprocal_root(Vec3 v) {
    const float l = (v.x * v.x + v.y * v.y) + v.z * v.z;
    if (l == 0.0f) return {};
    const float inv = 1.0f / std::sqrt(l);
    return {v.x * inv, v.y * inv, v.z * inv};
}

}  // namespace

AcosTerms console_acos_core(float z) {
    const auto [p, q] = acos_terms_any(z);
    return {static_cast<float>(p), static_cast<float>(q)};
}

float console_acos(float x) {
    const std::uint32_t ix = float_bits(x) & 0x7FFFFFFFu;
    if (ix == 0x3F800000u) return x > 0.0f ? 0.0f : SIN_PI;
    if (ix > 0x3F800000u) {  // |x| > 1, infinities and NaN
        const float d = console_sub(x, x);
        return d / d;
    }
    const double xd = x;
    if (ix < 0x3F000000u) {  // |x| < 0.5
        if (ix <= 0x23000000u) return HALF_PI;
        const auto [p, q] = acos_terms_any(mul(xd, xd));
        const double r = divide(p, q);
        return static_cast<float>(csub(ACOS_PIO2_HI, csub(xd, csub(ACOS_PIO2_LO, mul(xd, r)))));
    }
    if (x < 0.0f) {
        const double z = mul(cadd(1.0, xd), 0.5);
        const auto [p, q] = acos_terms_any(z);
        const double s = rtz_sqrt(static_cast<float>(z));
        const double w = csub(mul(divide(p, q), s), ACOS_PIO2_LO);
        return static_cast<float>(csub(ACOS_PI, mul(2.0, cadd(s, w))));
    }
    const double z = mul(csub(1.0, xd), 0.5);
    const float s = rtz_sqrt(static_cast<float>(z));
    // s split so that df·df is exact: its low 12 bits cleared.
    const double df = float_from_bits(float_bits(s) & 0xFFFFF000u);
    const double c = divide(csub(z, mul(df, df)), cadd(s, df));
    const auto [p, q] = acos_terms_any(z);
    const double w = cadd(mul(divide(p, q), s), c);
    return static_cast<float>(mul(2.0, cadd(df, w)));
}

Quat quat_slerp(Quat q0, Quat q1, float t) {
    const float dot = ((q0.x * q1.x + q0.y * q1.y) + q0.z * q1.z) + q0.w * q1.w;
    const float c = std::fabs(dot);
    float w0 = 1.0f - t, w1 = t;
    // Also linear for a NaN dot.
    if (1.0f - c > SLERP_LINEAR_LIMIT) {
        const float theta = console_acos(c);
        const float a = rtz_mul(t, theta);
        const float inv = 1.0f / console_sin(theta);
        w0 = console_sin(console_add(theta, flip_sign(a))) * inv;
        w1 = console_sin(a) * inv;
    }
    if (dot < 0.0f) w0 = -w0;
    return {q0.x * w0 + q1.x * w1, q0.y * w0 + q1.y * w1, q0.z * w0 + q1.z * w1, q0.w * w0 + q1.w * w1};
}

Quat matrix_to_quat(const Mat4& m) {
    const float trace = (m[0][0] + m[1][1]) + m[2][2];
    if (trace >= 0.0f) {
        const float s = std::sqrt(trace + 1.0f);
        const float h = 0.5f / s;
        return {(m[1][2] - m[2][1]) * h, (m[2][0] - m[0][2]) * h, (m[0][1] - m[1][0]) * h, s * 0.5f};
    }
    // The largest diagonal entry leads; ties (and a NaN trace) go to the later axes.
    const std::size_t i = m[0][0] > m[1][1] && m[0][0] > m[2][2] ? 0 : m[1][1] > m[2][2] ? 1 : 2;
    const std::size_t j = (i + 1) % 3, k = (i + 2) % 3;
    const float t = (m[i][i] - (m[j][j] + m[k][k])) + 1.0f;
    const float root = std::sqrt(t);
    const float f = t != 0.0f ? 0.5f / root : 0.0f;
    std::array<float, 3> v{};
    v[i] = 0.5f * root;
    v[j] = (m[i][j] + m[j][i]) * f;
    v[k] = (m[i][k] + m[k][i]) * f;
    return {v[0], v[1], v[2], (m[j][k] - m[k][j]) * f};
}

Quat quat_apply_yaw(Quat q, float angle) {
    const float h = angle * -0.5f;
    const auto [s, c] = console_sin_cos(h);
    // R's zero components stay in as products: 0·NaN, 0·∞ and the signs of 0·(-x) must reach the sums.
    constexpr float zero = 0.0f;
    return {((c * q.x + zero * q.w) + s * q.z) - zero * q.y, zero * q.x + ((c * q.y - zero * q.z) + s * q.w),
            zero * q.w + ((c * q.z + zero * q.y) - s * q.x), ((c * q.w - zero * q.x) - s * q.y) - zero * q.z};
}

Vec3 vector_from_angles(float s, float a, float b) {
    const double sd = s;
    const auto [sa, ca] = detail::sin_cos(a);
    const auto [sb, cb] = detail::sin_cos(b);
    return {static_cast<float>(mul(mul(sd, sa), cb)), static_cast<float>(mul(sd, sb)),
            static_cast<float>(mul(mul(sd, ca), cb))};
}

Mat4 basis_from_forward(Vec3 forward, Vec3 up, Vec3 fallback) {
    const Vec3 f = normalised_by_reciprocal_root(forward);
    Vec3 u = normalised_by_reciprocal_root(up);
    if (std::fabs((f.x * u.x + f.y * u.y) + f.z * u.z) > BASIS_PARALLEL) u = fallback;
    const Vec3 x = normalised_by_reciprocal_root(cross(u, f));
    const Vec3 y = normalised_by_reciprocal_root(cross(f, x));
    Mat4 m{};
    m[0] = {x.x, x.y, x.z, 0.0f};
    m[1] = {y.x, y.y, y.z, 0.0f};
    m[2] = {f.x, f.y, f.z, 0.0f};
    return m;
}

float console_atan2(float y, float x) {
    double base;
    if (y == x) {
        base = x == 0.0f ? 0.0 : static_cast<double>(GUARD_QUARTER_PI);
    } else {
        const float ax = std::fabs(x), ay = std::fabs(y);
        base = ax > ay ? guard_atan(ay / ax) : detail::console_sub(HALF_PI, guard_atan(ax / ay));
    }
    if (x < 0.0f) base = detail::console_sub(detail::SIN_PI, base);
    const float out = static_cast<float>(base);
    return y < 0.0f ? flip_sign(out) : out;
}

float wrapped_angle_delta(float from, float to) {
    const float t = heading_in_turn(to);
    const float f = heading_in_turn(from);
    const double d = detail::console_sub(t, f);
    if (!(std::fabs(d) >= detail::SIN_PI)) return static_cast<float>(d);
    // Both headings lie in [0, 2π], so π <= |d| <= 2π: d and 2π are within a
    // factor of two, their exponents at most one apart (no alignment) and their
    // difference exact. The console's sum is then the plain one, which keeps a
    // second console sum off the guards' sight and cover paths.
    return static_cast<float>(d >= 0.0 ? d - detail::SIN_TWO_PI : d + detail::SIN_TWO_PI);
}

float approach_angle(float current, float target, float rate, float limit) {
    const float step = std::min(std::max(wrapped_angle_delta(current, target), -limit), limit);
    if (std::fabs(step) < APPROACH_SNAP) return target;
    return current + rate * step;
}

Mat34 drone_rotation(Vec3 angles) {
    const Mat4 m = rotation_from_angles(angles, {});
    return {m[0], m[1], m[2]};
}

Vec3 rotate_vector(const Mat34& m, Vec3 v) {
    const double x = v.x, y = v.y, z = v.z;
    std::array<float, 3> out{};
    for (std::size_t j = 0; j < 3; ++j)
        out[j] = static_cast<float>(cadd(cadd(mul(m[0][j], x), mul(m[1][j], y)), mul(m[2][j], z)));
    return {out[0], out[1], out[2]};
}

Vec3 closest_point_on_segment(Vec3 a, Vec3 b, Vec3 p) {
    const Vec3 d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float l = d.z * d.z + (d.y * d.y + d.x * d.x);
    float t = 0.0f;
    if (l > SEGMENT_MIN_LENGTH_SQUARED) {
        t = (((p.x - a.x) * d.x + (p.y - a.y) * d.y) + (p.z - a.z) * d.z) / l;
        t = std::min(std::max(t, 0.0f), 1.0f);
    }
    return {a.x + d.x * t, a.y + d.y * t, a.z + d.z * t};
}

float wrap_angle(float x) {
    float r = std::fmod(x, SIN_TWO_PI);
    if (r < SIN_NEG_PI) r += SIN_TWO_PI;
    if (r >= SIN_PI) r -= SIN_TWO_PI;
    return r;
}

}  // namespace gw

namespace gw {

namespace {

// The general path: every step in doubles that hold exact singles, rounded
// toward zero by rtz_mul's and rtz_add's cores.
[[maybe_unused]] Mat4 mat4_mul_by_steps(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (std::size_t i = 0; i < 4; ++i) {
        for (std::size_t j = 0; j < 4; ++j) {
            double t = detail::add(detail::mul(a[i][0], b[0][j]), detail::mul(a[i][1], b[1][j]));
            t = detail::add(t, detail::mul(a[i][2], b[2][j]));
            t = detail::add(t, detail::mul(a[i][3], b[3][j]));
            r[i][j] = static_cast<float>(t);
        }
    }
    return r;
}

}  // namespace

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))

// The unit's own rounding mode: each row is four products and three sums of
// whole rows of b, rounded toward zero by the vector unit itself (IEEE
// rounding toward zero gives exactly the rounding asked for, overflow to the
// largest finite value included). Flush-to-zero and denormals-are-zero are
// cleared for the product so subnormals stay exact. The empty asm statements
// tie the arithmetic between the two control-word writes: nothing can be
// moved across them.
Mat4 console_mat4_mul(const Mat4& a, const Mat4& b) {
    constexpr unsigned ROUND_BITS = 0x6000u, FTZ = 0x8000u, DAZ = 0x0040u;
    unsigned saved = 0;
    asm volatile("stmxcsr %0" : "=m"(saved));
    const unsigned toward_zero = (saved & ~(FTZ | DAZ)) | ROUND_BITS;
    __m128 b0 = _mm_loadu_ps(b[0].data()), b1 = _mm_loadu_ps(b[1].data());
    __m128 b2 = _mm_loadu_ps(b[2].data()), b3 = _mm_loadu_ps(b[3].data());
    asm volatile("ldmxcsr %0" : : "m"(toward_zero));
    asm volatile("" : "+x"(b0), "+x"(b1), "+x"(b2), "+x"(b3));
    __m128 rows[4];
    for (std::size_t i = 0; i < 4; ++i) {
        __m128 s = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a[i][0]), b0), _mm_mul_ps(_mm_set1_ps(a[i][1]), b1));
        s = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(a[i][2]), b2));
        rows[i] = _mm_add_ps(s, _mm_mul_ps(_mm_set1_ps(a[i][3]), b3));
    }
    asm volatile("" : "+x"(rows[0]), "+x"(rows[1]), "+x"(rows[2]), "+x"(rows[3]));
    asm volatile("ldmxcsr %0" : : "m"(saved));
    Mat4 r;
    for (std::size_t i = 0; i < 4; ++i) _mm_storeu_ps(r[i].data(), rows[i]);
    return r;
}

#else

Mat4 console_mat4_mul(const Mat4& a, const Mat4& b) { return mat4_mul_by_steps(a, b); }

#endif

}  // namespace gw
