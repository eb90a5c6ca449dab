/*
 * Pins the console arithmetic and what is built on it (sine, arctangent, heading segments,
 * direction turns and rotation matrices) to exact bit patterns, since results that are merely
 * close would hide a changed rounding. Sine and arctangent are also compared with step-by-step
 * reference functions built on the public truncating primitives. Several routines are held against
 * double-precision mathematics under a small tolerance, which catches a wrong branch or turn
 * order. The references rely on those primitives, so when the arithmetic test fails too, its
 * failure is best read first.
 */
#include "core/console_math.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/console_checks.hpp"
#include "support/float_bits.hpp"

namespace gw {
namespace {

using test::bits;
using test::from_bits;

constexpr std::uint32_t ONE = 0x3F800000u;
constexpr std::uint32_t ONE_PLUS_ONE_ULP = 0x3F800001u;
constexpr std::uint32_t ONE_PLUS_TWO_ULP = 0x3F800002u;
constexpr std::uint32_t INF_BITS = 0x7F800000u;
// The console's π, 2π and π/2 by their bits rather than the module's constants,
// so that a wrong constant in the module cannot agree with itself.
constexpr float CONSOLE_PI = from_bits(0x40490FDBu);       // 3.1415927
constexpr float CONSOLE_TWO_PI = from_bits(0x40C90FDBu);   // 6.2831855
constexpr float CONSOLE_HALF_PI = from_bits(0x3FC90FDBu);  // 1.5707964

TEST(ConsoleArithmetic, RoundsProductsAndSumsTowardZero) {
    struct Row { const char* name; float got; std::uint32_t want; };
    // The alignment rows show the cut. 1.0 has exponent field 127 and 0.25 + ulp has 125, so
    // console_add clears the lowest bit of the second operand and gets exactly 0.75, 0x3F400000.
    // rtz_add keeps that bit and truncates to one step lower, 0x3F3FFFFF. With 2^-30 the fields
    // are 30 apart, so just the sign survives alignment and 1.0 stays.
    const Row rows[] = {
        {"0.1 times 3 (nearest would end in A)", rtz_mul(from_bits(0x3DCCCCCDu), 3.0f), 0x3E999999u},
        {"0.1 plus 0.2", rtz_add(from_bits(0x3DCCCCCDu), from_bits(0x3E4CCCCDu)), 0x3E999999u},
        {"1.0 plus 0.1", rtz_add(1.0f, from_bits(0x3DCCCCCDu)), 0x3F8CCCCCu},
        {"1.0 minus 2^-30 without alignment", rtz_add(1.0f, -std::ldexp(1.0f, -30)), 0x3F7FFFFFu},
        {"1.0 minus 2^-30 with alignment", console_add(1.0f, -std::ldexp(1.0f, -30)), ONE},
        {"console_sub flips the sign of b", console_sub(1.0f, std::ldexp(1.0f, -30)), ONE},
        // Exponent difference 2: the smaller operand loses its lowest bit before the sum.
        {"aligned 1.0 - (0.25 + ulp)", console_add(1.0f, from_bits(0xBE800001u)), 0x3F400000u},
        {"unaligned 1.0 - (0.25 + ulp)", rtz_add(1.0f, from_bits(0xBE800001u)), 0x3F3FFFFFu},
        {"console_sub 1.0 - (0.25 + ulp)", console_sub(1.0f, from_bits(0x3E800001u)), 0x3F400000u},
        // Difference 1 leaves both operands alone.
        {"1.0 - (0.5 + ulp)", console_sub(1.0f, from_bits(0x3F000001u)), 0x3EFFFFFEu},
        {"exact zero is +0", rtz_add(1.0f, -1.0f), 0u},
        {"-0 plus -0 is -0", rtz_add(-0.0f, -0.0f), NEG_ZERO},
        {"product overflow gives the largest finite", rtz_mul(from_bits(0x7F000000u), -4.0f), 0xFF7FFFFFu},
        {"sum overflow gives the largest finite", rtz_add(from_bits(0x7F7FFFFFu), from_bits(0x7F7FFFFFu)), 0x7F7FFFFFu},
        {"infinity plus a number stays infinite", rtz_add(from_bits(0xFF800000u), 1.0f), 0xFF800000u},
        {"sqrt 2", rtz_sqrt(2.0f), 0x3FB504F3u},
        {"sqrt of one below 1.0", rtz_sqrt(from_bits(0x3F7FFFFFu)), 0x3F7FFFFFu},
        {"sqrt of 4", rtz_sqrt(4.0f), 0x40000000u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing patterns separates +0 from -0, which == would not.
        EXPECT_BITS(row.got, row.want);
    }
}

TEST(ConsoleSine, GivesTheConsoleBitsForSinAndCos) {
    // check_cos is false where the table gives no cosine; the 0 in that row is then a filler, not
    // an expectation.
    struct Row { float x; std::uint32_t sin, cos; bool check_cos; };
    const float half_pi = CONSOLE_HALF_PI, pi = CONSOLE_PI;
    // π ends at exactly +0: one pass takes it to -π, and folding about -π leaves zero. -0 also
    // gives +0, unlike the arctangent, which returns it unchanged.
    const Row rows[] = {
        {1.0f, 0x3F576AA4u, 0x3F0A5142u, true},
        {0.5f, 0x3EF57743u, 0, false},
        {2.0f, 0x3F68C7B7u, 0, false},
        {10.0f, 0xBF0B44F3u, 0, false},
        {-10.0f, 0x3F0B44F3u, 0, false},
        {100.0f, 0xBF01A18Du, 0, false},
        {half_pi, ONE_PLUS_ONE_ULP, 0u, true},
        {pi, 0u, 0, false},
        {-pi, 0u, 0, false},
        {-0.0f, 0u, 0, false},
        {0.0f, 0u, ONE_PLUS_ONE_ULP, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(hex(row.x));
        EXPECT_BITS(console_sin(row.x), row.sin);
        if (row.check_cos) {
            EXPECT_BITS(console_cos(row.x), row.cos);
        }
    }
}

TEST(ConsoleSine, ReturnsNanOutsideItsDomainAndFinishesJustInsideIt) {
    // The bound 2^27 is where alignment stops the reduction: its exponent field is 154, that of 2π
    // is 129, and at a difference of 25 just the sign of 2π survives, so subtracting it would
    // leave x unchanged.
    const float outside[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), std::ldexp(1.0f, 27), -std::ldexp(1.0f, 27),
                             std::ldexp(1.0f, 100)};
    for (float x : outside) {
        SCOPED_TRACE(hex(x));
        EXPECT_TRUE(std::isnan(console_sin(x)));
        EXPECT_TRUE(std::isnan(console_cos(x)));
    }
    // The largest argument inside the domain still reduces, one aligned 2π per pass.
    for (float x : {from_bits(0x4CFFFFFFu), from_bits(0xCCFFFFFFu)}) {
        const float s = console_sin(x);
        EXPECT_LE(std::fabs(s), from_bits(ONE_PLUS_ONE_ULP)) << hex(x);
    }
}

TEST(ConsoleSine, StaysCloseToTheTrueFunctions) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-40.0f, 40.0f);
    for (int i = 0; i < 2000; ++i) {
        const float x = angle(rng);
        // Far from 0 the reduction's dropped bits of 2π add up; 1e-4 still catches any wrong branch.
        EXPECT_NEAR(console_sin(x), std::sin(static_cast<double>(x)), 1e-4) << hex(x);
        EXPECT_NEAR(console_cos(x), std::cos(static_cast<double>(x)), 1e-4) << hex(x);
    }
}

// Straight transcriptions on the public primitives (which the MPFR oracle
// checks), step by step in single precision. The module keeps its chains in
// double registers and skips range checks where it can prove them needless;
// these catch any step where that shortcut differs.
float reference_sin(float x) {
    // Brings x into [-π, π) with one aligned step of 2π per pass. The caller must keep |x| below
    // 2^27: from there on a pass changes nothing and the loop would not end. +π itself is reduced
    // to -π, while -π stays.
    if (x >= CONSOLE_PI) {
        while (x >= CONSOLE_PI) x = console_add(x, -CONSOLE_TWO_PI);
    } else if (x < -CONSOLE_PI) {
        while (x < -CONSOLE_PI) x = console_add(x, CONSOLE_TWO_PI);
    }
    // Folds into [-π/2, π/2] by sin(π - x) = sin(x). For 10.0, two passes give about -2.566, which
    // folds to about -0.575, whose sine is the -0.544 expected in the table of known bits.
    if (x > CONSOLE_HALF_PI)
        x = console_add(CONSOLE_PI, flip_sign(x));
    else if (x < -CONSOLE_HALF_PI)
        x = console_add(-CONSOLE_PI, flip_sign(x));
    const float c1 = from_bits(0xBE2AAAA4u), c2 = from_bits(0x3C08873Eu), c3 = from_bits(0xB94FB21Fu),
                c4 = from_bits(0x362E9C14u);
    const float x2 = rtz_mul(x, x), x4 = rtz_mul(x2, x2), x8 = rtz_mul(x4, x4);
    // The terms are c1·x³, c3·x⁷, c2·x⁵ and c4·x⁹, and they are summed in the order a, b, c, x, d.
    // Truncation makes both the grouping of the products and this order part of the result, so
    // neither can be rearranged.
    const float a = rtz_mul(x2, rtz_mul(c1, x));
    const float b = rtz_mul(x4, rtz_mul(x2, rtz_mul(c3, x)));
    const float c = rtz_mul(x4, rtz_mul(c2, x));
    const float d = rtz_mul(x8, rtz_mul(c4, x));
    return rtz_add(rtz_add(rtz_add(rtz_add(a, b), c), x), d);
}

float reference_atan(float x) {
    const std::uint32_t ix = bits(x) & 0x7FFFFFFFu;
    if (ix >= 0x50800000u)
        return ix > INF_BITS ? rtz_add(x, x) : x > 0.0f ? from_bits(0x3FC90FDAu) : from_bits(0xBFC90FDAu);
    int k = -1;
    float r = x;
    if (ix < 0x3EE00000u) {
        if (ix < 0x00800000u) return x;
    } else {
        const float a = std::fabs(x);
        if (ix < 0x3F300000u) {
            k = 0;
            // Here a has exponent field 125 or 126 and 2.0 has 128, so alignment cuts one or two
            // low bits of a, and the divisor needs console_add.
            r = console_add(rtz_add(a, a), -1.0f) / console_add(a, 2.0f);
        } else if (ix < 0x3F980000u) {
            k = 1;
            // In this range a has field 126 or 127, at most one from that of 1.0, so alignment
            // would cut nothing and rtz_add gives the same bits.
            r = rtz_add(a, -1.0f) / rtz_add(a, 1.0f);
        } else if (ix < 0x401C0000u) {
            k = 2;
            r = rtz_add(a, -1.5f) / console_add(1.0f, rtz_mul(a, 1.5f));
        } else {
            k = 3;
            r = -1.0f / a;
        }
    }
    const std::uint32_t c[] = {0x3EAAAAABu, 0xBE4CCCCDu, 0x3E124925u, 0xBDE38E38u, 0x3DBA2E6Eu, 0xBD9D8795u,
                               0x3D886B35u, 0xBD6EF16Bu, 0x3D4BDA59u, 0xBD15A221u, 0x3C8569D7u};
    const std::uint32_t hi[] = {0x3EED6338u, 0x3F490FDAu, 0x3F7B985Eu, 0x3FC90FDAu};
    const std::uint32_t lo[] = {0x31AC3769u, 0x33222168u, 0x33140FB4u, 0x33A22168u};
    const float z = rtz_mul(r, r), w = rtz_mul(z, z);
    float even = from_bits(c[10]);
    for (int i = 8; i >= 0; i -= 2) even = console_add(rtz_mul(even, w), from_bits(c[static_cast<std::size_t>(i)]));
    float odd = from_bits(c[9]);
    for (int i = 7; i >= 1; i -= 2) odd = console_add(rtz_mul(odd, w), from_bits(c[static_cast<std::size_t>(i)]));
    const float s = console_add(rtz_mul(z, even), rtz_mul(w, odd));
    if (k < 0) return console_sub(x, rtz_mul(x, s));
    const auto i = static_cast<std::size_t>(k);
    const float result = console_sub(from_bits(hi[i]), console_sub(console_sub(rtz_mul(r, s), from_bits(lo[i])), r));
    return x < 0.0f ? flip_sign(result) : result;
}

// Angles and ratios of every size: random patterns in a range of exponents, and
// values around the boundaries where the module changes its way of working.
std::vector<float> spread_operands(std::uint32_t lowest_exponent, std::uint32_t highest_exponent) {
    std::mt19937 rng(99);
    std::uniform_int_distribution<std::uint32_t> exponent(lowest_exponent, highest_exponent);
    std::vector<float> out;
    for (int i = 0; i < 20000; ++i)
        out.push_back(from_bits((rng() & 0x80000000u) | exponent(rng) << 23 | (rng() & 0x7FFFFFu)));
    for (float edge : {std::ldexp(1.0f, -10), 0.4375f, 0.6875f, 1.1875f, 2.4375f, 1.0f, CONSOLE_HALF_PI, CONSOLE_PI,
                       CONSOLE_TWO_PI}) {
        for (std::uint32_t step = 0; step < 4; ++step) {
            // Adding to the pattern moves to the singles just above and subtracting to those just
            // below, so a positive boundary is tested with three neighbours on either side.
            out.push_back(from_bits(bits(edge) + step));
            out.push_back(from_bits(bits(edge) - step));
            out.push_back(-from_bits(bits(edge) + step));
        }
    }
    return out;
}

TEST(ConsoleSine, MatchesAStepByStepTranscription) {
    // Exponents up to 2^10: beyond that the reduction's passes make this slow, and they are the same passes.
    for (float x : spread_operands(0, 137)) {
        EXPECT_EQ(hex(console_sin(x)), hex(reference_sin(x))) << hex(x);
        // The cosine is the sine of x + π/2. That sum is an aligned one, so it must be formed with
        // console_add before the reference sees it.
        EXPECT_EQ(hex(console_cos(x)), hex(reference_sin(console_add(x, CONSOLE_HALF_PI)))) << hex(x);
    }
}

TEST(ConsoleSine, FarArgumentsReduceAsPassByPass) {
    // The reduction takes each binade's run of equal passes at once: around
    // every binade's ends (where a pass leaves it and the step changes) and at
    // random places in it, the bits are those of one pass at a time. The
    // transcription's passes make this slow from about 2^22 on, so the binades
    // above it give only their last argument.
    std::mt19937 rng(5);
    std::vector<float> args;
    // The binades run from field 129, that of 2π, to 153, the last below the domain's end at 2^27.
    // low is the first pattern of a binade and high its last: for e = 129 they are 4.0 and the
    // single just under 8.
    for (std::uint32_t e = 129; e <= 153; ++e) {
        const std::uint32_t low = e << 23, high = low | 0x7FFFFFu;
        if (e <= 149)
            for (std::uint32_t u : {low, low + 1, low + 2, high - 1, low | static_cast<std::uint32_t>(rng() & 0x7FFFFFu)})
                args.push_back(from_bits(u));
        args.push_back(from_bits(high));
    }
    for (float x : args)
        for (float a : {x, -x}) EXPECT_EQ(hex(console_sin(a)), hex(reference_sin(a))) << hex(a);
}

TEST(ConsoleArctangent, MatchesAStepByStepTranscription) {
    for (float x : spread_operands(0, 254)) EXPECT_EQ(hex(console_atan_core(x)), hex(reference_atan(x))) << hex(x);
}

TEST(ConsoleArctangent, GivesTheConsoleBitsForAtan2) {
    struct Row { const char* name; float y, x; std::uint32_t want; };
    const float inf = from_bits(INF_BITS);
    // In these rows an infinite x decides the magnitude: +inf gives a zero and -inf a value of
    // about π, both with the sign of y. That holds even when y is infinite too, where std::atan2
    // would give π/4 or 3π/4. With x = ±0 the result is about π/2 with the sign of y.
    const Row rows[] = {
        {"+0, -1", 0.0f, -1.0f, 0x40490FDAu},
        {"-0, -1", -0.0f, -1.0f, 0xC0490FDAu},
        {"5, 0", 5.0f, 0.0f, 0x3FC90FDBu},
        {"-5, -0", -5.0f, -0.0f, 0xBFC90FDBu},
        {"0, +inf", 0.0f, inf, 0u},
        {"7, +inf", 7.0f, inf, 0u},
        {"+inf, +inf", inf, inf, 0u},
        {"-7, +inf", -7.0f, inf, NEG_ZERO},
        {"7, -inf", 7.0f, -inf, 0x40490FDAu},
        {"-inf, -inf", -inf, -inf, 0xC0490FDAu},
        {"+inf, 3", inf, 3.0f, 0x3FC90FDBu},
        {"1, 1", 1.0f, 1.0f, 0x3F490FDAu},
        {"1, -1", 1.0f, -1.0f, 0x4016CBE4u},
        {"-1, -1", -1.0f, -1.0f, 0xC016CBE4u},
        {"0.5, 2", 0.5f, 2.0f, 0x3E7ADBB0u},
        {"very steep", 1.0e30f, 1.0e-30f, 0x3FC90FDCu},
        {"very flat, x negative", 1.0e-30f, -1.0e30f, 0x40490FDAu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_BITS(gw::atan2(row.y, row.x), row.want);
    }
    EXPECT_TRUE(std::isnan(gw::atan2(std::numeric_limits<float>::quiet_NaN(), 1.0f)));
    EXPECT_TRUE(std::isnan(gw::atan2(1.0f, std::numeric_limits<float>::quiet_NaN())));
}

TEST(ConsoleArctangent, CoreCoversEveryRangeAndStaysCloseToTheTrueFunction) {
    // Ranges: none (|x| < 0.4375), indices 0-3, beyond 2^34; and the special inputs.
    struct Row { const char* name; float x; std::uint32_t want; };
    const Row rows[] = {
        {"+0 is itself", 0.0f, 0u},
        {"-0 is itself", -0.0f, NEG_ZERO},
        {"subnormal is itself", from_bits(0x00000005u), 0x00000005u},
        {"2^34 and above", std::ldexp(1.0f, 34), 0x3FC90FDAu},
        {"-inf", from_bits(0xFF800000u), 0xBFC90FDAu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_BITS(console_atan_core(row.x), row.want);
    }
    EXPECT_TRUE(std::isnan(console_atan_core(std::numeric_limits<float>::quiet_NaN())));
    // Most values stand in pairs around a change of range: 0.3 and 0.44 around 0.4375, 0.6 and
    // 0.69 around 0.6875, 1.18 and 1.2 around 1.1875, 2.43 and 2.45 around 2.4375. 1e9 still lies
    // below 2^34, so it is reduced rather than given the fixed value.
    for (float x : {0.001f, 0.3f, 0.44f, 0.6f, 0.69f, 0.7f, 1.0f, 1.18f, 1.2f, 2.0f, 2.43f, 2.45f, 30.0f, 1e9f}) {
        EXPECT_NEAR(console_atan_core(x), std::atan(static_cast<double>(x)), 3e-7) << x;
        // Truncation treats both signs alike, so the function must be odd to the last bit, not
        // just within the tolerance.
        EXPECT_BITS(console_atan_core(-x), bits(console_atan_core(x)) ^ 0x80000000u);
    }
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coord(-50.0f, 50.0f);
    for (int i = 0; i < 2000; ++i) {
        const float y = coord(rng), x = coord(rng);
        EXPECT_NEAR(gw::atan2(y, x), std::atan2(static_cast<double>(y), static_cast<double>(x)), 1e-6)
            << y << ", " << x;
    }
}

TEST(HeadingSegment, EndPointsCarryTheSineOfHalfPiFactor) {
    HeadingSegment rec;
    // A nonzero lead_word must leave no trace in the end points. With a half length of 1 and the
    // centre at its default, the factor itself can be read from x: two steps above 1.0, and
    // negated at the other end.
    rec.lead_word = 0xDEADBEEFu;
    rec.half_length = 1.0f;
    const auto [a, b] = heading_segment(rec);
    EXPECT_BITS(a.x, ONE_PLUS_TWO_ULP);
    EXPECT_BITS(a.y, 0u);
    EXPECT_BITS(b.x, ONE_PLUS_TWO_ULP | 0x80000000u);
    EXPECT_BITS(b.y, 0u);
    EXPECT_LT(std::fabs(a.z), 1e-6f);
    EXPECT_LT(std::fabs(b.z), 1e-6f);

    // Heading π/2: the segment lies along z, first end at -L (q = -L·sin h).
    rec.centre = {10.0f, 3.0f, -2.0f};
    rec.heading = CONSOLE_HALF_PI;
    rec.half_length = 2.0f;
    const auto [c, d] = heading_segment(rec);
    EXPECT_NEAR(c.x, 10.0f, 1e-5f);
    EXPECT_NEAR(c.z, -4.0f, 1e-5f);
    EXPECT_NEAR(d.z, 0.0f, 1e-5f);
    EXPECT_BITS(c.y, bits(3.0f));
}

TEST(HeadingSegment, ClosestPointClampsToTheEndsAndHandlesADegenerateSegment) {
    HeadingSegment rec;
    rec.centre = {1.0f, 2.0f, 3.0f};
    rec.half_length = 2.0f;
    const auto [a, b] = heading_segment(rec);
    struct Row { const char* name; Vec3 p; Vec3 want; };
    // The segment runs along x from about 3 to about -1 at y = 2 and z = 3. The expected y is the
    // segment's even where the point lies at 0, 9 or 7, so the answer is a point of the segment,
    // not the given point with x clamped.
    const Row rows[] = {
        {"beyond the first end", {50.0f, 0.0f, 3.0f}, a},
        {"beyond the second end", {-50.0f, 9.0f, 3.0f}, b},
        {"above the middle", {1.0f, 7.0f, 5.0f}, {1.0f, 2.0f, 3.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Vec3 got = closest_point_on_heading_segment(rec, row.p);
        EXPECT_NEAR(got.x, row.want.x, 1e-6f);
        EXPECT_EQ(got.y, row.want.y);
        EXPECT_NEAR(got.z, row.want.z, 1e-6f);
    }
    // With no length there is no direction to project on; the first end is expected bit for bit
    // rather than NaN from a division by zero.
    rec.half_length = 0.0f;
    const Vec3 first = heading_segment(rec).first;
    const Vec3 got = closest_point_on_heading_segment(rec, {9.0f, 9.0f, 9.0f});
    EXPECT_BITS(got.x, bits(first.x));
    EXPECT_BITS(got.y, bits(first.y));
    EXPECT_BITS(got.z, bits(first.z));
}

TEST(TurnDirection, GivesTheConsoleBits) {
    struct Row { const char* name; Vec3 v; float yaw_in, pitch_in; std::array<std::uint32_t, 3> want; };
    // The yaw and pitch steps end one unit apart, 0xBCC90AAF and 0xBCC90AAE, so exchanging the two
    // kinds of product would show. In the last row y stops near 0.995 and z grows from 0.01 to
    // about 0.0999, which brings the vector to length 1: 0.995² + 0.0999² is about 1.
    const Row rows[] = {
        {"no input leaves the direction", {0.0f, 0.0f, 1.0f}, 0.0f, 0.0f, {0u, 0u, ONE}},
        {"yaw step is a console product", {0.0f, 0.0f, 1.0f}, 1.0f, 0.0f, {0xBCC90AAFu, 0u, 0x3F7FEC44u}},
        {"pitch step is a plain product", {1.0f, 0.0f, 0.0f}, 0.0f, 1.0f, {0x3F7FEC44u, 0xBCC90AAEu, 0u}},
        {"pitch stops at its limit", {0.0f, 0.99f, 0.01f}, 0.0f, -1.0f, {0u, 0x3F7EB853u, 0x3DCC8B4Eu}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Vec3 v = row.v;
        turn_direction(v, row.yaw_in, row.pitch_in);
        EXPECT_BITS(v.x, row.want[0]);
        EXPECT_BITS(v.y, row.want[1]);
        EXPECT_BITS(v.z, row.want[2]);
    }
}

TEST(TurnDirection, RaisedPointAddsTowardZero) {
    const Vec3 p = raised_point({1.0f, from_bits(0x3E4CCCCDu), -3.0f});  // 0.2 + 0.4: nearest would end in A
    EXPECT_BITS(p.x, bits(1.0f));
    EXPECT_BITS(p.y, 0x3F199999u);
    EXPECT_BITS(p.z, bits(-3.0f));
}

// Expected rotation rows as bit patterns; translation row checked separately.
using Rows = std::array<std::array<std::uint32_t, 3>, 3>;

// Checks the upper three rows, including their last column, which must be +0: a -0 there fails
// because patterns are compared.
void expect_rotation(const Mat4& m, const Rows& want) {
    for (std::size_t r = 0; r < 3; ++r) {
        for (std::size_t c = 0; c < 3; ++c) {
            SCOPED_TRACE(fmt::format("m[{}][{}]", r, c));
            EXPECT_BITS(m[r][c], want[r][c]);
        }
        EXPECT_BITS(m[r][3], 0u);
    }
}

void expect_translation(const Mat4& m, Vec3 t) {
    EXPECT_BITS(m[3][0], bits(t.x));
    EXPECT_BITS(m[3][1], bits(t.y));
    EXPECT_BITS(m[3][2], bits(t.z));
    EXPECT_BITS(m[3][3], ONE);
}

// The console's cosine of 0 is one step of 2^-23 above 1.0. The product of two such cosines is 1
// plus two steps plus a tiny square that truncation drops, which is D. Z marks the entries where a
// zero comes out negative.
constexpr std::uint32_t D = ONE_PLUS_TWO_ULP;
constexpr std::uint32_t ND = ONE_PLUS_TWO_ULP | 0x80000000u;
constexpr std::uint32_t Z = NEG_ZERO;

TEST(RotationBuilders, GiveTheConsoleBitsForTheKnownCases) {
    const Vec3 position{4.0f, -5.0f, 6.5f};
    struct Row { const char* name; Mat4 m; Rows want; };
    // At zero angles both builders give the same numbers and differ in where -0 stands: row 1
    // column 0 for the first, row 0 column 2 for the second. Row 2 column 1 has it in both.
    const Row rows[] = {
        {"angles, zero", rotation_from_angles({}, position), Rows{{{D, 0, 0}, {Z, D, 0}, {0, Z, D}}}},
        {"angles b, zero", rotation_from_angles_b({}, position), Rows{{{D, 0, Z}, {0, D, 0}, {0, Z, D}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expect_rotation(row.m, row.want);
        expect_translation(row.m, position);
    }
    // Quarter turns: only the entries the console values are known for.
    const Mat4 about_z = rotation_from_angles({0.0f, 0.0f, CONSOLE_HALF_PI}, {});
    // Rows are the images of the axes: a quarter turn about z takes x to +y and y to -x, so the
    // signs here fix the direction of the turn.
    EXPECT_BITS(about_z[0][1], D);
    EXPECT_BITS(about_z[1][0], ND);
    EXPECT_BITS(about_z[2][2], D);
    EXPECT_BITS(about_z[0][0], 0u);
    EXPECT_BITS(about_z[1][1], 0u);
    const Mat4 about_y = rotation_from_angles_b({0.0f, CONSOLE_HALF_PI, 0.0f}, {});
    EXPECT_BITS(about_y[0][2], ND);
    EXPECT_BITS(about_y[2][0], D);
    EXPECT_BITS(about_y[1][1], D);
    EXPECT_BITS(about_y[0][0], 0u);
    EXPECT_BITS(about_y[2][2], 0u);
}

TEST(RotationBuilders, AnglesBQuarterTurnAboutZKeepsTheConsoleSineAndProducts) {
    // sin(π/2) is 1.0000001; the cosines of 0 multiply to 1.0000002 and then,
    // times that sine, round toward zero to 1.0000003.
    const Mat4 m = rotation_from_angles_b({0.0f, 0.0f, CONSOLE_HALF_PI}, {});
    // Row 0 holds the sine alone, one step above 1.0. Row 1 holds it times both cosines: (1 +
    // 2u)(1 + u) is 1 + 3u plus a tiny term that truncation drops, with u = 2^-23.
    const std::array<std::uint32_t, 4> row0{0u, 0x3F800001u, NEG_ZERO, 0u}, row1{0xBF800003u, 0u, 0u, 0u};
    for (std::size_t c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_BITS(m[0][c], row0[c]);
        EXPECT_BITS(m[1][c], row1[c]);
    }
}

TEST(RotationBuilders, QuaternionGivesTheConsoleBits) {
    expect_rotation(rotation_from_quaternion({0.0f, 0.0f, 0.0f, 1.0f}), Rows{{{ONE, 0, 0}, {0, ONE, 0}, {0, 0, ONE}}});
    expect_translation(rotation_from_quaternion({0.0f, 0.0f, 0.0f, 1.0f}), {});
    // 0.1, 0.2, 0.3, 0.9
    const Quat q{from_bits(0x3DCCCCCDu), from_bits(0x3E4CCCCDu), from_bits(0x3E99999Au), from_bits(0x3F666666u)};
    // This quaternion is not of unit length, its squares sum to 0.95, and the expected bits use it
    // as it stands: the first entry is 1 - 2·(0.2² + 0.3²) = 0.74, 0x3F3D70A4, where a normalised
    // one would give about 0.726.
    const Rows want{{{0x3F3D70A4u, 0x3F147AE0u, 0xBE999999u},
                     {0xBEFFFFFFu, 0x3F4CCCCDu, 0x3E999999u},
                     {0x3ED70A3Du, 0xBD75C28Cu, 0x3F666667u}}};
    expect_rotation(rotation_from_quaternion(q), want);
    const Vec3 t{-1.0f, 2.0f, 0.25f};
    const Mat4 bone = quat_to_matrix(q, t);
    expect_rotation(bone, want);
    expect_translation(bone, t);
}

// The builders in double precision, from the elementary rotations of the row-vector form.
using DMat = std::array<std::array<double, 3>, 3>;
// Vectors are rows and stand on the left, so in a·b the turn a acts first. r starts at zero
// because the loops add into it.
DMat mul(const DMat& a, const DMat& b) {
    DMat r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
    return r;
}
DMat rot_x(double a) { return {{{1, 0, 0}, {0, std::cos(a), std::sin(a)}, {0, -std::sin(a), std::cos(a)}}}; }
DMat rot_y(double b) { return {{{std::cos(b), 0, -std::sin(b)}, {0, 1, 0}, {std::sin(b), 0, std::cos(b)}}}; }
DMat rot_z(double c) { return {{{std::cos(c), std::sin(c), 0}, {-std::sin(c), std::cos(c), 0}, {0, 0, 1}}}; }

DQuat axis_quat(std::size_t axis, double angle) {
    DQuat q{0, 0, 0, std::cos(angle / 2.0)};
    q[axis] = std::sin(angle / 2.0);
    return q;
}

// The tolerance leaves room for single-precision truncation and for the sine's excess, which
// products carry up to about 4e-7, three steps of 2^-23.
void expect_near(const Mat4& m, const DMat& want) {
    for (std::size_t r = 0; r < 3; ++r)
        for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(m[r][c], want[r][c], 2e-6) << "m[" << r << "][" << c << "]";
}

TEST(RotationBuilders, TurnInTheStatedOrder) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    for (int i = 0; i < 200; ++i) {
        const Vec3 a{angle(rng), angle(rng), angle(rng)};
        SCOPED_TRACE(fmt::format("{} {} {}", a.x, a.y, a.z));
        // The first builder turns about z, then y, then x; the second about x, then z, then y.
        // Random angles on three axes make a wrong order show, since turns about different axes do
        // not commute.
        expect_near(rotation_from_angles(a, {}), mul(mul(rot_z(a.z), rot_y(a.y)), rot_x(a.x)));
        expect_near(rotation_from_angles_b(a, {}), mul(mul(rot_x(a.x), rot_z(a.z)), rot_y(a.y)));
        // The same turn as rotation_from_angles as a quaternion: z first, so qz is the rightmost factor.
        const DQuat q = hamilton(hamilton(axis_quat(0, a.x), axis_quat(1, a.y)), axis_quat(2, a.z));
        const Mat4 from_q = rotation_from_quaternion({static_cast<float>(q[0]), static_cast<float>(q[1]),
                                                      static_cast<float>(q[2]), static_cast<float>(q[3])});
        const Mat4 from_a = rotation_from_angles(a, {});
        for (std::size_t r = 0; r < 3; ++r)
            for (std::size_t c = 0; c < 3; ++c) EXPECT_NEAR(from_q[r][c], from_a[r][c], 4e-6);
    }
}

TEST(RotationBuilders, PlacementRotationChoosesByKindAndFlag) {
    const Vec3 angles{0.3f, -1.1f, 2.0f}, position{1.0f, 2.0f, 3.0f};
    const Quat q{from_bits(0x3DCCCCCDu), from_bits(0x3E4CCCCDu), from_bits(0x3E99999Au), from_bits(0x3F666666u)};
    const Mat4 by_angles = rotation_from_angles(angles, position);
    const Mat4 by_angles_b = rotation_from_angles_b(angles, position);
    Mat4 by_quaternion = rotation_from_quaternion(q);
    // rotation_from_quaternion leaves the position at zero, so the expected matrix gets its row 3
    // by hand.
    by_quaternion[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    struct Row { int kind; bool flag; const Mat4* want; };
    // Several kinds stand next to each other across a change of builder: 31 and 32, 34 and 35, 42
    // and 43, 65 and 66, 254 and 255. For 52, 113 and 242 the flag replaces the kind's own builder
    // with rotation_from_angles.
    const Row rows[] = {
        {0, false, &by_angles},        {31, false, &by_angles},     {32, false, &by_angles_b},
        {34, false, &by_angles_b},     {35, false, &by_angles},     {42, false, &by_angles},
        {43, false, &by_angles_b},     {52, false, &by_quaternion}, {52, true, &by_angles},
        {65, false, &by_angles_b},     {66, false, &by_angles},     {74, false, &by_angles_b},
        {113, false, &by_angles_b},    {113, true, &by_angles},     {211, false, &by_angles},
        {233, false, &by_angles},      {242, false, &by_quaternion}, {242, true, &by_angles},
        {248, false, &by_angles_b},    {254, false, &by_angles_b},  {255, false, &by_angles},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("kind {} flag {}", row.kind, row.flag));
        const Mat4 m = placement_rotation(static_cast<std::uint8_t>(row.kind), row.flag, angles, position, q);
        for (std::size_t r = 0; r < 4; ++r)
            for (std::size_t c = 0; c < 4; ++c) EXPECT_BITS(m[r][c], bits((*row.want)[r][c]));
    }
}

}  // namespace
}  // namespace gw
