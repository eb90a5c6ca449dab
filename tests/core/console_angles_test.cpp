// The angle routines built on the console arithmetic: the guards' quick
// arctangent and heading steps, the arc cosine and the quaternion routines of
// the animation code, and the small vector helpers.
#include "core/console_math.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#ifdef GW_HAVE_EIGEN
#include <Eigen/Geometry>
#endif

#include "core/console_checks.hpp"
#include "core/sha256.hpp"
#include "support/float_bits.hpp"

namespace gw {
namespace {

using test::bits;
using test::from_bits;

// The float nearest π lies slightly above it (3.14159274), and HALF lies above π/2 in the same
// way, so results at these bounds depend on the exact bits.
constexpr float PI = from_bits(0x40490FDBu);
constexpr float HALF = from_bits(0x3FC90FDBu);
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

TEST(ConsoleAngles, ArctangentsGiveTheConsoleBits) {
    struct Row {
        const char* name;
        float got;
        std::uint32_t want;
    };
    // The rows pin the approximation, not the true angle: (1, 2) gives 0.46201 where the exact
    // value is 0.46365, and (2, 1) gives its complement π/2 - 0.46201 = 1.10879. A more accurate
    // arctangent would fail here.
    const Row rows[] = {
        {"guard atan2(0, 0)", console_atan2(0.0f, 0.0f), 0u},
        {"guard atan2(1, 1) is the quarter turn", console_atan2(1.0f, 1.0f), 0x3F490FDBu},
        {"guard atan2(-1, -1)", console_atan2(-1.0f, -1.0f), 0xC016CBE4u},
        {"guard atan2(1, 0)", console_atan2(1.0f, 0.0f), 0x3FC90FDBu},
        {"guard atan2(0, -5)", console_atan2(0.0f, -5.0f), 0x40490FDBu},
        {"a -0 y is not negative", console_atan2(-0.0f, -5.0f), 0x40490FDBu},
        {"+0 equals -0: the base angle is 0", console_atan2(0.0f, -0.0f), 0u},
        {"guard atan2(1, 2)", console_atan2(1.0f, 2.0f), 0x3EEC8CBAu},
        {"guard atan2(2, 1)", console_atan2(2.0f, 1.0f), 0x3F8DECACu},
        {"guard atan2(3, 4)", console_atan2(3.0f, 4.0f), 0x3F2463A6u},
        {"guard atan2(-3, 4)", console_atan2(-3.0f, 4.0f), 0xBF2463A6u},
        {"core of +inf is one unit below π/2", console_atan_core(INF), 0x3FC90FDAu},
        {"core of -inf", console_atan_core(-INF), 0xBFC90FDAu},
        {"core of a subnormal is itself", console_atan_core(from_bits(0x00000123u)), 0x00000123u},
        // Goes through the polynomial, whose part vanishes against x at this size.
        {"core of 1e-30", console_atan_core(1e-30f), bits(1e-30f)},
        {"polynomial of 0", console_atan_poly(0.0f), 0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_BITS(row.got, row.want);
    }
    // The quick arctangent stays within its known error of about 0.004 rad.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
    for (int i = 0; i < 2000; ++i) {
        const float y = coord(rng), x = coord(rng);
        // Near the negative x axis both functions must jump between π and -π at the same sign of
        // y, or the difference would be about 2π.
        EXPECT_NEAR(console_atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x)), 0.005);
    }
}

TEST(ConsoleAngles, ArithmeticKeepsTheConsoleRounding) {
    struct Row {
        const char* name;
        float got;
        std::uint32_t want;
    };
    // Two effects show here. Products and sums are cut toward zero: 0.1 times 0.1 ends in ...70A
    // where nearest rounding gives ...70B, and 0x33FFFFFF, just under the step of 2^-23 above 1,
    // adds nothing. A far smaller operand is lost before the subtraction: cutting the exact 3 -
    // 1e-9 would give 2.9999998, not 3. Overflow stops at the largest finite value instead of
    // infinity.
    const Row rows[] = {
        {"3 - 1e-9 drops the far operand", console_sub(3.0f, 1e-9f), bits(3.0f)},
        {"x - x is +0", console_sub(-2.5f, -2.5f), 0u},
        {"1 - 0.3", console_sub(1.0f, 0.3f), 0x3F333333u},
        {"1 + 0x33FFFFFF loses the small operand's low bits", console_add(1.0f, from_bits(0x33FFFFFFu)), 0x3F800000u},
        {"-0 + -0", console_add(-0.0f, -0.0f), NEG_ZERO},
        {"sum overflow", console_add(from_bits(0xFF7FFFFFu), from_bits(0xFF7FFFFEu)), 0xFF7FFFFFu},
        {"0.1 times 0.1", rtz_mul(from_bits(0x3DCCCCCDu), from_bits(0x3DCCCCCDu)), 0x3C23D70Au},
        {"-0.1 times 3", rtz_mul(from_bits(0xBDCCCCCDu), 3.0f), 0xBE999999u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_BITS(row.got, row.want);
    }
}

TEST(ConsoleAngles, WrappedDeltaReducesBothHeadingsAndStepsOnce) {
    struct Row {
        float from, to;
        std::uint32_t want;
    };
    // Traced for 10 to 0: 10 reduces to 10 - 2π = 3.71681, the difference is -3.71681, and since
    // that is beyond -π one step of 2π gives 2.56637. From 0.1 to 6.2 the difference 6.1 steps
    // down to -0.18319, the short way round.
    const Row rows[] = {
        {0.5f, 1.0f, bits(0.5f)},   {1.0f, 0.5f, bits(-0.5f)}, {0.0f, PI, 0xC0490FDBu},  // exactly π comes back as -π
        {PI, 0.0f, 0x40490FDBu},                                                         // and -π as π
        {10.0f, 0.0f, 0x40243F6Cu}, {0.1f, 6.2f, 0xBE3B9500u}, {6.2f, 0.1f, 0x3E3B9500u}, {-0.0f, 0.0f, 0u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("from {} to {}", row.from, row.to));
        EXPECT_BITS(wrapped_angle_delta(row.from, row.to), row.want);
    }
    // Any headings, however far outside [0, 2π), give a turn in [-π, π].
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> heading(-100.0f, 100.0f);
    for (int i = 0; i < 2000; ++i) {
        const float from = heading(rng), to = heading(rng);
        const float d = wrapped_angle_delta(from, to);
        EXPECT_LE(std::fabs(d), PI);
        // Close to half a turn, rounding decides between π and -π, and the two sides could differ
        // by a whole turn. Such pairs are left to the range check above.
        if (std::fabs(d) < 3.14f) {
            EXPECT_NEAR(std::remainder(static_cast<double>(to) - from, 2.0 * std::numbers::pi), d, 1e-4)
                << from << " " << to;
        }
    }
}

// The step back by 2π is a plain float sum; it must equal the console's sum on
// every pair, including headings that reduce to exactly 2π (a tiny negative
// one), zeros, subnormals and huge values.
TEST(ConsoleAngles, WrappedDeltaStepEqualsTheConsoleSum) {
    // A heading already in [0, 2π) passes through untouched, -0 included, because -0 < 0 is false.
    // fmod keeps the sign of its first argument, so -1 stays -1 and needs the added 2π to become
    // 5.28319.
    auto in_turn = [](float h) {
        if (!(h < 0.0f || h >= SIN_TWO_PI)) return h;
        const float r = std::fmod(h, SIN_TWO_PI);
        return r < 0.0f ? console_add(r, SIN_TWO_PI) : r;
    };
    // Both reduced headings lie in [0, 2π], so their difference lies in [-2π, 2π] and a single
    // step brings it back to half a turn. The negated comparison also lets a NaN difference out
    // before the step.
    auto reference = [&](float from, float to) {
        const float d = console_sub(in_turn(to), in_turn(from));
        if (!(std::fabs(d) >= SIN_PI)) return d;
        return console_add(d, d >= 0.0f ? SIN_NEG_TWO_PI : SIN_TWO_PI);
    };
    // The fixed values sit at the edges of the branches: 0x40C90FDA is the last float below 2π and
    // is not reduced, while SIN_TWO_PI itself is. from_bits(1u) and 0x80000001 are the smallest
    // subnormals of either sign.
    std::vector<float> values = {0.0f, -0.0f, -1e-10f, 1e-10f, from_bits(1u), from_bits(0x80000001u), SIN_PI,
                                 SIN_NEG_PI, SIN_TWO_PI, SIN_NEG_TWO_PI, from_bits(0x40C90FDAu), 1e30f, -1e30f};
    std::mt19937 rng(37);
    for (int i = 0; i < 4000; ++i) {
        // Dropping eight bits leaves 24, which a float holds exactly, so unit is an exact multiple
        // of 2^-24 in [0, 1).
        const float unit = static_cast<float>(rng() >> 8) * 0x1p-24f;
        // Even rounds give headings within one turn, odd rounds give [-25, 25), which need
        // reducing; every third round adds a raw bit pattern for extreme exponents.
        values.push_back(i % 2 == 0 ? unit * SIN_TWO_PI : (unit - 0.5f) * 50.0f);
        if (i % 3 == 0) values.push_back(from_bits(static_cast<std::uint32_t>(rng())));
    }
    for (std::size_t i = 0; i + 1 < values.size(); ++i) {
        // Pairing from both ends sets the special values at the front against the random ones at
        // the back, first as a and, near the end of the loop, as b.
        const float a = values[i], b = values[values.size() - 1 - i];
        // Raw patterns can be NaN, and the comparison below is by bits, which the arithmetic does
        // not fix for a NaN.
        if (std::isnan(a) || std::isnan(b)) continue;
        EXPECT_BITS(wrapped_angle_delta(a, b), bits(reference(a, b))) << a << " " << b;
    }
}

TEST(ConsoleAngles, ApproachSnapsToTheTargetOrStepsPlainly) {
    struct Row {
        const char* name;
        float current, target, rate, limit;
        std::uint32_t want;
    };
    // One full turn past 0.50005: the wrapped distance from 0.5 is about 5e-5, so the snap applies
    // and must hand back 6.78324 rather than 0.50005.
    const float far_target = 0.50005f + from_bits(0x40C90FDBu);
    // Away from the snap, the step is the wrapped delta times the rate, held to the limit: from 0
    // to 3 at rate 1 the step of 3 is cut to 0.5.
    const Row rows[] = {
        {"closer than 1e-4 returns the target", 1.0f, 1.00005f, 0.2f, PI, bits(1.00005f)},
        {"the target itself, not reduced", 0.5f, far_target, 0.2f, PI, bits(far_target)},
        {"a fifth of the way", 0.0f, 1.0f, 0.2f, PI, bits(0.2f)},
        {"clamped to the limit", 0.0f, 3.0f, 1.0f, 0.5f, bits(0.5f)},
        {"not wrapped after the step", 6.0f, 0.5f, 1.0f, PI, bits(6.0f + wrapped_angle_delta(6.0f, 0.5f))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_BITS(approach_angle(row.current, row.target, row.rate, row.limit), row.want);
    }
    // The delta from 6 to 0.5 is -5.5 + 2π = 0.78319, so the result is 6.78319, above 2π. Callers
    // that need a heading within one turn must reduce it themselves.
    EXPECT_GT(approach_angle(6.0f, 0.5f, 1.0f, PI), from_bits(0x40C90FDBu));
}

TEST(ConsoleAngles, WrapTakesOnePlainStepAfterTheRemainder) {
    struct Row {
        float x;
        std::uint32_t want;
    };
    // Traced for 100: the remainder by 2π is 5.75222, at least π, so one subtraction of 2π gives
    // -0.530968. The exact answer is -0.530965; the float 2π is about 1.7e-7 too large, and
    // sixteen turns add that up. The expected bits include this drift.
    const Row rows[] = {
        {PI, 0xC0490FDBu},  // π itself is outside [-π, π)
        {-PI, 0xC0490FDBu},   {3.0f, bits(3.0f)},   {-0.0f, NEG_ZERO},     {7.0f, 0x3F378128u},
        {-4.0f, 0x40121FB6u}, {20.0f, 0x3F9341BCu}, {-20.0f, 0xBF9341BCu}, {100.0f, 0xBF07ED80u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        EXPECT_BITS(wrap_angle(row.x), row.want);
    }
}

// The guard rotation's table, entry by entry with the public primitives.
Mat34 drone_rotation_by_table(Vec3 angles) {
    const float a = angles.x, b = angles.y, c = angles.z;
    // console_cos(0) is 0x3F800001, just above 1, so at zero angles an entry such as cc·cb comes
    // out as 0x3F800002. Sines and cosines from the standard library would not reproduce the
    // table.
    const float ca = console_cos(a), sa = console_sin(a), cb = console_cos(b), cc = console_cos(c), sc = console_sin(c),
                sb = console_sin(b);
    // Each product and sum is cut separately, so the nesting matters: m(cc, m(sa, sb)) and m(m(cc,
    // sa), sb) can differ in the last bit. Keep the grouping of the entries below when editing
    // them.
    auto m = [](float x, float y) { return rtz_mul(x, y); };
    auto p = [](float x, float y) { return console_add(x, y); };
    return {{{m(cc, cb), p(m(ca, sc), m(cc, m(sa, sb))), p(m(sc, sa), m(m(flip_sign(sb), ca), cc)), 0.0f},
             {m(cb, flip_sign(sc)), p(flip_sign(m(m(sa, sb), sc)), m(cc, ca)), p(m(sc, m(sb, ca)), m(sa, cc)), 0.0f},
             {sb, m(cb, flip_sign(sa)), m(cb, ca), 0.0f}}};
}

TEST(ConsoleAngles, DroneRotationFollowsItsTableAndRotatesRowVectors) {
    // With the third angle zero the entry is a zero whose sign shows that the sine was flipped. A
    // plain float comparison would take +0 as equal, hence the check by bits.
    const Mat34 level = drone_rotation({0.3f, -1.1f, 0.0f});
    EXPECT_BITS(level[1][0], NEG_ZERO);  // cb > 0 times the flipped zero sine
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f), coord(-5.0f, 5.0f);
    for (int i = 0; i < 2000; ++i) {
        const Vec3 a{angle(rng), angle(rng), angle(rng)};
        const Mat34 got = drone_rotation(a), want = drone_rotation_by_table(a);
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 4; ++c) ASSERT_EQ(hex(got[r][c]), hex(want[r][c])) << r << c;
        // rotate_vector is v·M: near the double-precision product.
        const Vec3 v{coord(rng), coord(rng), coord(rng)};
        const Vec3 w = rotate_vector(got, v);
        const std::array<float, 3> out{w.x, w.y, w.z};
        for (std::size_t j = 0; j < 3; ++j) {
            // v is a row vector, so output j sums down column j of the matrix. Using row j instead
            // would give the inverse turn.
            const double exact = double{v.x} * got[0][j] + double{v.y} * got[1][j] + double{v.z} * got[2][j];
            EXPECT_NEAR(out[j], exact, 1e-5);
        }
    }
    const Mat34 identity{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}}};
    // With the identity, each output is one product by 1 plus two zero products, so cutting toward
    // zero may not move a bit even when the components range from -1e-20 to 3e20.
    for (const Vec3 v : {Vec3{1.5f, -2.25f, from_bits(0x3DCCCCCDu)}, Vec3{-1e-20f, 3e20f, -7.0f}}) {
        const Vec3 w = rotate_vector(identity, v);
        EXPECT_BITS(w.x, bits(v.x));
        EXPECT_BITS(w.y, bits(v.y));
        EXPECT_BITS(w.z, bits(v.z));
    }
}

TEST(ConsoleAngles, VectorFromAnglesPointsAtYawAndElevation) {
    struct Row {
        const char* name;
        float s, a, b;
        std::array<std::uint32_t, 3> want;
    };
    // The components are x = s·cos b·sin a, y = s·sin b and z = s·cos b·cos a. For the last row:
    // 2·cos 0.3·sin 0.5 = 0.91603, 2·sin(-0.3) = -0.59104 and 2·cos 0.3·cos 0.5 = 1.67677. In the
    // first two rows the result is slightly longer than s, because the peaks of the console's sine
    // and cosine lie just above 1.
    const Row rows[] = {
        // cos 0 is 1.0000001 twice over.
        {"straight ahead is +z", 1.0f, 0.0f, 0.0f, {0u, 0u, 0x3F800002u}},
        {"elevation π/2 is +y", 1.0f, 0.0f, HALF, {0u, 0x3F800001u, 0u}},
        {"yaw 0.5, elevation -0.3, length 2", 2.0f, 0.5f, -0.3f, {0x3F6A80A4u, 0xBF174E6Du, 0x3FD6A082u}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Vec3 v = vector_from_angles(row.s, row.a, row.b);
        EXPECT_BITS(v.x, row.want[0]);
        EXPECT_BITS(v.y, row.want[1]);
        EXPECT_BITS(v.z, row.want[2]);
    }
}

// The fourth element is left out on purpose: the rows are compared as three-component directions.
float dot(const std::array<float, 4>& a, const std::array<float, 4>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST(ConsoleAngles, BasisFromForwardIsOrthonormalAndFallsBackUnnormalised) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> coord(-3.0f, 3.0f);
    for (int i = 0; i < 2000; ++i) {
        const Vec3 f{coord(rng), coord(rng), coord(rng)}, u{coord(rng), coord(rng), coord(rng)};
        const Mat4 m = basis_from_forward(f, u, {0.0f, 1.0f, 0.0f});
        for (std::size_t r = 0; r < 3; ++r) {
            EXPECT_NEAR(dot(m[r], m[r]), 1.0f, 1e-5f);
            EXPECT_EQ(m[r][3], 0.0f);
            for (std::size_t s = r + 1; s < 3; ++s) EXPECT_NEAR(dot(m[r], m[s]), 0.0f, 1e-5f);
        }
        // The last row is zero throughout, its fourth element included, so the result is a bare
        // rotation and not yet a transform that keeps points at w = 1.
        EXPECT_EQ(m[3], (std::array<float, 4>{}));
        // Y leans toward the up direction it was built from (unless that was replaced).
        const std::array<float, 4> up{u.x, u.y, u.z, 0.0f};
        // This is the cosine of the angle between the forward row and the up direction. From 0.99
        // on, about 8 degrees from parallel, the pair is skipped, because the replacement up
        // direction need not agree with u.
        const float along = dot(m[2], up) / std::sqrt(dot(up, up));
        if (std::fabs(along) < 0.99f) {
            EXPECT_GT(dot(m[1], up), 0.0f);
        }
    }
    // A zero forward leaves nothing to build from and every row is zero. When forward, up and
    // fallback are all parallel, no cross product gives an X, so X and Y are zero while Z is still
    // the normalised forward. Callers can therefore get a matrix that is not a rotation.
    const Mat4 zero_forward = basis_from_forward({}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const Mat4 parallel = basis_from_forward({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    const Mat4 zeros{};
    EXPECT_EQ(zero_forward, zeros);
    EXPECT_EQ(parallel[0], zeros[0]);
    EXPECT_EQ(parallel[1], zeros[1]);
    EXPECT_EQ(parallel[2], (std::array<float, 4>{0.0f, 1.0f, 0.0f, 0.0f}));
    // A fallback across the forward direction takes over: up (0, 3, 0) is parallel, so X = W × F.
    const Mat4 fallback = basis_from_forward({0.0f, 2.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 5.0f});
    // (0, 0, 5) × (0, 2, 0) = (-10, 0, 0), normalised to (-1, 0, 0); Y is then Z × X = (0, 1, 0) ×
    // (-1, 0, 0) = (0, 0, 1).
    EXPECT_EQ(fallback[0], (std::array<float, 4>{-1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(fallback[1], (std::array<float, 4>{0.0f, 0.0f, 1.0f, 0.0f}));
}

TEST(ConsoleAngles, ArcCosineGivesTheConsoleBits) {
    struct Row {
        const char* name;
        float x;
        std::uint32_t want;
    };
    const Row rows[] = {
        {"1", 1.0f, 0u},
        {"-1", -1.0f, 0x40490FDBu},
        {"0", 0.0f, 0x3FC90FDBu},
        {"-0", -0.0f, 0x3FC90FDBu},
        {"2^-60", std::ldexp(1.0f, -60), 0x3FC90FDBu},
        {"-2^-60", -std::ldexp(1.0f, -60), 0x3FC90FDBu},
        {"0.3 (below one half)", 0.3f, 0x3FA20FAFu},
        {"-0.7 (from -1 to -0.5)", -0.7f, 0x4016280Au},
        {"0.9 (from 0.5 to 1)", 0.9f, 0x3EE6ECFEu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_BITS(console_acos(row.x), row.want);
    }
    // -1.0000001f is the first float below -1: the domain ends exactly at ±1 and an argument just
    // outside is not clamped. A caller whose dot product rounds past 1 gets NaN.
    for (float x : {1.5f, -1.0000001f, INF, -INF, NAN_F}) EXPECT_TRUE(std::isnan(console_acos(x))) << x;
    EXPECT_EQ(console_acos_core(0.0f), (AcosTerms{0.0f, 1.0f}));
    // A NaN is unequal to itself, so the two terms are tested one by one rather than with the
    // comparison used for 0.
    const AcosTerms nan = console_acos_core(NAN_F);
    EXPECT_TRUE(std::isnan(nan.p));
    EXPECT_TRUE(std::isnan(nan.q));
    // The steps accumulate rounding, so the arguments are not tidy thousandths. The loop bound
    // keeps x within the domain; a NaN from outside it would fail the comparison.
    for (float x = -1.0f; x <= 1.0f; x += 0.001f) EXPECT_NEAR(console_acos(x), std::acos(double{x}), 2e-6) << x;
}

Quat unit_quat(std::mt19937& rng) {
    // Four independent normal values, scaled to length 1, are spread evenly over the unit sphere
    // in four dimensions, so no rotation axis or angle is favoured.
    std::normal_distribution<float> n;
    const float x = n(rng), y = n(rng), z = n(rng), w = n(rng);
    const float l = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / l, y / l, z / l, w / l};
}

TEST(ConsoleAngles, MatrixToQuatUndoesQuatToMatrixInEveryBranch) {
    // The second argument lands in row 3 as the translation, in keeping with row vectors.
    const Mat4 identity = quat_to_matrix({0.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    const Mat4 want{
        {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 2.0f, 3.0f, 1.0f}}};
    EXPECT_EQ(identity, want);  // the zero quaternion gives the identity rotation too
    EXPECT_EQ(matrix_to_quat(identity), (Quat{0.0f, 0.0f, 0.0f, 1.0f}));
    const Mat4 half_turn_x{{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f, 0.0f}, {}}};
    // The trace is 1 - 1 - 1 = -1, so the largest diagonal entry leads: x = 0.5·sqrt(1 + 1 + 1 +
    // 1) = 1.
    EXPECT_EQ(matrix_to_quat(half_turn_x), (Quat{1.0f, 0.0f, 0.0f, 0.0f}));
    // Equal leading diagonal entries: the later axis leads.
    const Mat4 tie{{{-0.2f, 0.0f, 0.0f, 0.0f}, {0.0f, -0.2f, 0.0f, 0.0f}, {0.0f, 0.0f, -0.9f, 0.0f}, {}}};
    const Quat q = matrix_to_quat(tie);
    EXPECT_EQ(q.x, 0.0f);
    // With y leading, the root is taken of 1 - 0.2 + 0.2 + 0.9 = 1.9. Had x led on the tie, this
    // value would be in q.x.
    EXPECT_EQ(q.y, 0.5f * std::sqrt(1.9f));
    // Random turns, with forced half turns so that every axis leads once.
    std::mt19937 rng(9);
    int by_branch[4] = {};
    for (int i = 0; i < 4000; ++i) {
        Quat r = unit_quat(rng);
        if (i % 4 != 3) {
            // Shrinking w makes the trace negative, since for a unit quaternion it equals 4w² - 1,
            // and so forces one of the axis branches.
            std::array<float, 4> c{r.x, r.y, r.z, r.w * 0.05f};
            const float l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
            // Adding twice the length makes the chosen axis lead whatever its sign: even a
            // component at -l ends at +l, and the others cannot exceed l in size.
            c[static_cast<std::size_t>(i % 4)] += 2.0f * l;
            const float l2 = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
            r = {c[0] / l2, c[1] / l2, c[2] / l2, c[3] / l2};
        }
        const Mat4 m = quat_to_matrix(r, {});
        const float trace = (m[0][0] + m[1][1]) + m[2][2];
        // This repeats the choice by trace and diagonal to count which case each matrix falls in;
        // the returned quaternion does not reveal it. It has to stay in step with matrix_to_quat
        // for the counts to mean anything.
        ++by_branch[trace >= 0.0f ? 3 : m[0][0] > m[1][1] && m[0][0] > m[2][2] ? 0 : m[1][1] > m[2][2] ? 1 : 2];
        Quat got = matrix_to_quat(m);
        // q and -q are the same rotation, and the branch taken decides which comes back, so the
        // signs are aligned before comparing.
        if (got.x * r.x + got.y * r.y + got.z * r.z + got.w * r.w < 0.0f) got = {-got.x, -got.y, -got.z, -got.w};
        EXPECT_NEAR(got.x, r.x, 2e-6f);
        EXPECT_NEAR(got.y, r.y, 2e-6f);
        EXPECT_NEAR(got.z, r.z, 2e-6f);
        EXPECT_NEAR(got.w, r.w, 2e-6f);
    }
    // Guards the inputs: were one branch hardly reached, the comparisons above would still pass
    // without testing it.
    for (int n : by_branch) EXPECT_GT(n, 100);
}

TEST(ConsoleAngles, SlerpIsLinearForCloseRotationsAndKeepsTheTurnForOpposites) {
    const Quat q{0.1f, -0.2f, 0.3f, std::sqrt(0.86f)};
    const float t = 0.3f;
    const Quat same = quat_slerp(q, q, t);
    // The expected value keeps both weighted products, because q.x·(1 - t) + q.x·t need not round
    // back to q.x.
    EXPECT_EQ(same, (Quat{q.x * (1.0f - t) + q.x * t, q.y * (1.0f - t) + q.y * t, q.z * (1.0f - t) + q.z * t,
                          q.w * (1.0f - t) + q.w * t}));
    // The dot product is -1, so q0's weight turns negative and the two terms add up instead of
    // cancelling: for x, -0.7·0.1 + 0.3·(-0.1) = -0.1.
    const Quat opposite = quat_slerp(q, {-q.x, -q.y, -q.z, -q.w}, t);
    EXPECT_NEAR(opposite.x, -q.x, 1e-7f);
    EXPECT_NEAR(opposite.y, -q.y, 1e-7f);
    EXPECT_NEAR(opposite.z, -q.z, 1e-7f);
    EXPECT_NEAR(opposite.w, -q.w, 1e-7f);
    struct Row {
        const char* name;
        Quat q1;
        std::array<std::uint32_t, 4> want;
    };
    // Both rows start at the identity. The dot product 0.8 means an angle of acos 0.8 = 0.6435; a
    // quarter of it is 0.16088, with sine 0.16018 for y and cosine 0.98709 for w. In the second
    // row w comes out as -0.98709, since both weighted terms are negative there.
    const Row rows[] = {
        {"a quarter of the way", {0.0f, 0.6f, 0.0f, 0.8f}, {0u, 0x3E2406D2u, 0u, 0x3F7CB1C4u}},
        // A negative dot negates q0's weight, not q1.
        {"across the hemisphere", {0.0f, 0.6f, 0.0f, -0.8f}, {0u, 0x3E2406D2u, 0u, 0xBF7CB1C4u}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Quat got = quat_slerp({0.0f, 0.0f, 0.0f, 1.0f}, row.q1, 0.25f);
        EXPECT_BITS(got.x, row.want[0]);
        EXPECT_BITS(got.y, row.want[1]);
        EXPECT_BITS(got.z, row.want[2]);
        EXPECT_BITS(got.w, row.want[3]);
    }
}

#ifdef GW_HAVE_EIGEN
TEST(ConsoleAngles, SlerpAgreesWithEigenOnTheSphericalBranch) {
    std::mt19937 rng(10);
    std::uniform_real_distribution<float> fraction(0.0f, 1.0f);
    int spherical = 0;
    for (int i = 0; i < 5000; ++i) {
        const Quat a = unit_quat(rng), b = unit_quat(rng);
        const float t = fraction(rng);
        const float d = ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
        // Close pairs are left out because quat_slerp blends them linearly, which need not match a
        // spherical result within the tolerance.
        if (!(1.0f - std::fabs(d) > 0.01f)) continue;
        ++spherical;
        const Eigen::Quaternionf e =
            Eigen::Quaternionf(a.w, a.x, a.y, a.z).slerp(t, Eigen::Quaternionf(b.w, b.x, b.y, b.z));
        // Eigen negates q1's weight for a negative dot, this routine q0's: the same turn, opposite sign.
        const float sign = d < 0.0f ? -1.0f : 1.0f;
        const Quat got = quat_slerp(a, b, t);
        EXPECT_NEAR(got.x, sign * e.x(), 1e-5f);
        EXPECT_NEAR(got.y, sign * e.y(), 1e-5f);
        EXPECT_NEAR(got.z, sign * e.z(), 1e-5f);
        EXPECT_NEAR(got.w, sign * e.w(), 1e-5f);
    }
    // Keeps the filter above from emptying the test unnoticed.
    EXPECT_GT(spherical, 4000);
}
#else
// Keeps the same test name in a build without Eigen, so the run reports a skip instead of silently
// having one test fewer.
TEST(ConsoleAngles, SlerpAgreesWithEigenOnTheSphericalBranch) {
    GTEST_SKIP() << "Eigen (libeigen3-dev) was not found when the tests were configured";
}
#endif

// A component as its bits, or "nan": the payload and sign of a NaN depend on
// which operand the compiler puts first in a plain sum, so only NaN-ness is compared.
std::string shown(float x) { return std::isnan(x) ? std::string("nan") : hex(x); }
std::array<std::string, 4> shown(Quat q) { return {shown(q.x), shown(q.y), shown(q.z), shown(q.w)}; }

// r ⊗ q (Hamilton product) for any r, each component's four terms summed in
// the console's order, which differs between components.
Quat product_in_console_order(Quat r, Quat q) {
    // Brackets are part of the expected result, as float sums are not associative. In y and z the
    // r.z product is written first but joins after the other three are summed; regrouping can
    // change the last bit.
    const float x = ((r.w * q.x + r.x * q.w) + r.y * q.z) - r.z * q.y;
    const float y = r.z * q.x + ((r.w * q.y - r.x * q.z) + r.y * q.w);
    const float z = r.z * q.w + ((r.w * q.z + r.x * q.y) - r.y * q.x);
    const float w = ((r.w * q.w - r.x * q.x) - r.y * q.y) - r.z * q.z;
    return {x, y, z, w};
}

// The yaw as its steps: a turn by -angle about y, i.e. half-angle h = -angle/2,
// with the console's sine and its cosine as the sine of π/2 + h.
Quat yaw_by_steps(Quat q, float angle) {
    // For angle 0.7 the half-angle is -0.35, so s is negative and c positive.
    const float h = angle * -0.5f;
    const float s = console_sin(h);
    // The cosine has to come from the same sine routine: at h = 0 it is 0x3F800001, where std::cos
    // would give exactly 1 and every scaled component could differ.
    const float c = console_sin(console_add(HALF, h));
    return product_in_console_order({0.0f, s, 0.0f, c}, q);
}

TEST(ConsoleAngles, ApplyYawKeepsTheZeroTermsOfTheTurn) {
    const float nan = NAN_F;
    struct Row {
        const char* name;
        Quat q;
        float angle;
        std::array<std::string, 4> want;
    };
    // In the infinity row, y contains 0·∞ and w subtracts 0·∞, so both are NaN. x is c·∞ = +∞, and
    // z subtracts s·∞ with s = sin(-0.35) negative, so it is +∞ as well. An implementation that
    // skips the zero products would give finite y and w.
    const Row rows[] = {
        // Scaling alone would keep the -0s; the +0 products of the turn's zero components turn them to +0.
        {"all -0 at angle 0 give +0",
         {-0.0f, -0.0f, -0.0f, -0.0f},
         0.0f,
         {"0x00000000", "0x00000000", "0x00000000", "0x00000000"}},
        {"a NaN y reaches x and z through the zero terms", {0.5f, nan, 0.5f, 0.5f}, 0.7f, {"nan", "nan", "nan", "nan"}},
        {"0·∞ makes y and w NaN", {INF, 0.5f, 0.5f, 0.5f}, 0.7f, {"0x7f800000", "nan", "0x7f800000", "nan"}},
        {"a NaN angle", {0.1f, 0.2f, 0.3f, 0.9f}, nan, {"nan", "nan", "nan", "nan"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shown(quat_apply_yaw(row.q, row.angle)), row.want);
    }
    // Angle 0: s = +0 and c = the console's cos 0 = 0x3F800001, so q comes back scaled by c, not as itself.
    const Quat q{0.1f, -0.2f, 0.3f, 0.9f};
    const float c = from_bits(0x3F800001u);
    const Quat turned = quat_apply_yaw(q, 0.0f);
    EXPECT_EQ(shown(turned), shown(Quat{c * q.x, c * q.y, c * q.z, c * q.w}));
    // Rules out a shortcut that returns q unchanged for angle 0.
    EXPECT_NE(turned, q);

    // Seeded inputs with zeros of both signs, infinities and NaNs among the components.
    std::mt19937 rng(66);
    const float specials[] = {0.0f, -0.0f, INF, -INF, nan, -nan};
    // About one component in five is special. The low bits of the draw make that choice and the
    // upper 24 pick the special or form a value in [-1, 1).
    auto component = [&] {
        const std::uint32_t r = static_cast<std::uint32_t>(rng());
        if (r % 5 == 0) return specials[(r >> 8) % std::size(specials)];
        return static_cast<float>(r >> 8) * 0x1p-23f - 1.0f;
    };
    for (int i = 0; i < 400; ++i) {
        // Braces evaluate left to right, so the four draws have a fixed order. Every tenth angle
        // is a zero, +0 and -0 in turn; the others lie in [-8, 8).
        const Quat in{component(), component(), component(), component()};
        const float angle =
            i % 10 == 0 ? (i % 20 == 0 ? 0.0f : -0.0f) : static_cast<float>(rng() >> 8) * 0x1p-20f - 8.0f;
        SCOPED_TRACE(fmt::format("{} {} {} {} angle {}", hex(in.x), hex(in.y), hex(in.z), hex(in.w), hex(angle)));
        EXPECT_EQ(shown(quat_apply_yaw(in, angle)), shown(yaw_by_steps(in, angle)));
    }
}

TEST(ConsoleAngles, ApplyYawIsTheTurnByMinusTheAngleAboutTheVerticalAxis) {
    std::mt19937 rng(67);
    std::uniform_real_distribution<float> angle(-7.0f, 7.0f);
    for (int i = 0; i < 2000; ++i) {
        const Quat q = unit_quat(rng);
        const float a = angle(rng);
        const double h = -double{a} / 2.0;
        // The turn stands on the left of the product. That gives x = c·q.x + s·q.z, while the
        // reverse order would give c·q.x - s·q.z. No sign alignment is needed, as the product
        // itself is compared and not just the rotation.
        const DQuat want = hamilton({0.0, std::sin(h), 0.0, std::cos(h)}, {q.x, q.y, q.z, q.w});
        const Quat got = quat_apply_yaw(q, a);
        SCOPED_TRACE(fmt::format("angle {}", a));
        EXPECT_NEAR(got.x, want[0], 1e-6);
        EXPECT_NEAR(got.y, want[1], 1e-6);
        EXPECT_NEAR(got.z, want[2], 1e-6);
        EXPECT_NEAR(got.w, want[3], 1e-6);
    }
}

TEST(ConsoleAngles, ClosestPointOnSegmentClampsAndHandlesShortSegments) {
    const Vec3 a{1.0f, 2.0f, 3.0f}, b{5.0f, 2.0f, 3.0f};
    struct Row {
        const char* name;
        Vec3 a, b, p, want;
    };
    // For the point beside the middle, the projection is 1·4 / 16 = 0.25 of the segment, so x = 1
    // + 0.25·4 = 2. The last segment is about 1e-5 long and returns its start, although the point
    // lies beyond its end; this keeps a tiny squared length from being a divisor.
    const Row rows[] = {
        {"before the start", a, b, {-4.0f, 0.0f, 0.0f}, a},
        {"beyond the end", a, b, {9.0f, 7.0f, 3.0f}, b},
        {"beside the middle", a, b, {2.0f, 9.0f, -1.0f}, {2.0f, 2.0f, 3.0f}},
        {"a point", a, a, {9.0f, 9.0f, 9.0f}, a},
        {"shorter than the floor", a, {1.00001f, 2.0f, 3.0f}, {9.0f, 9.0f, 9.0f}, a},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(closest_point_on_segment(row.a, row.b, row.p), row.want);
    }
}

// One frozen hash over every routine of this file on many inputs: any change of
// the arithmetic (a step reordered, a fused multiply-add, a library call whose
// result differs) shows here, in every build type.
TEST(ConsoleAngles, EveryRoutineHashesAsFrozen) {
    std::mt19937 rng(19);
    // Raw bits only: the standard distributions may differ between libraries.
    auto in = [&rng](float lo, float hi) { return lo + (hi - lo) * static_cast<float>(rng() >> 8) * 0x1p-24f; };
    std::vector<float> out;
    auto put = [&out](std::initializer_list<float> values) { out.insert(out.end(), values); };
    auto put_vec = [&put](Vec3 v) { put({v.x, v.y, v.z}); };
    auto put_quat = [&put](Quat q) { put({q.x, q.y, q.z, q.w}); };
    // The draws and the order of the values put into out are part of the hash, so adding, removing
    // or moving one changes it even when no routine has changed.
    for (int i = 0; i < 20000; ++i) {
        const float a = in(-8.0f, 8.0f), b = in(-8.0f, 8.0f), c = in(-1.0f, 1.0f), d = in(0.0f, 1.0f);
        put({console_atan2(a, b), console_atan_core(a * c), console_atan_poly(d * 0.3f), console_acos(c),
             wrapped_angle_delta(a, b), approach_angle(a, b, d, PI), wrap_angle(a * 5.0f)});
        const AcosTerms t = console_acos_core(d * 0.5f);
        put({t.p, t.q});
        const Vec3 u{a, b, c}, v{b, c, d};
        put_vec(vector_from_angles(d * 3.0f, a, b));
        put_vec(rotate_vector(drone_rotation(u), v));
        put_vec(closest_point_on_segment(u, v, {c, a, b}));
        // Takes three columns of all four rows, 12 floats. With the rest, one pass adds 38 floats,
        // so 760,000 in total are hashed.
        for (const auto& row : basis_from_forward(u, v, {0.0f, 1.0f, 0.0f})) put({row[0], row[1], row[2]});
        // These quaternions are not normalised, so the results for inputs of other lengths are
        // frozen too.
        const Quat q0{a * 0.1f, b * 0.1f, c, d}, q1{c, d * 0.5f, b * 0.1f, a * 0.1f};
        put_quat(quat_slerp(q0, q1, d));
        put_quat(matrix_to_quat(quat_to_matrix(q0, {})));
    }
    // Each float is written low byte first by shifting its bits, which makes the hash independent
    // of the host's byte order. A zero that changes sign also changes it.
    std::vector<std::uint8_t> bytes(out.size() * 4);
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::size_t k = 0; k < 4; ++k) bytes[i * 4 + k] = static_cast<std::uint8_t>(bits(out[i]) >> (8 * k));
    EXPECT_EQ(to_hex(sha256(bytes)), "d7ec5caac2f8bdfaa15fb9b8647aa2ae01403d5a14ed639545d3e1536e36af55");
}

}  // namespace
}  // namespace gw
