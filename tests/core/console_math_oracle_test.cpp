// The console arithmetic against MPFR's exact rounding toward zero in a 24-bit
// context with the single-precision exponent range and subnormals: an
// independent oracle over thousands of random and edge operands.
#include "core/console_math.hpp"

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#ifdef GW_HAVE_MPFR
#include <mpfr.h>
#endif

#include "support/float_bits.hpp"

namespace gw {
namespace {

#ifdef GW_HAVE_MPFR

using test::bits;
using test::from_bits;

struct Pair {
    float a, b;
};

// Exponent and fraction are masked, so a raw 32-bit draw can serve as a fraction without spilling
// into the other fields. pattern(1, 127, 0) gives 0xBF800000, which is -1.0.
std::uint32_t pattern(std::uint32_t sign, std::uint32_t exponent, std::uint32_t fraction) {
    return sign << 31 | (exponent & 0xFFu) << 23 | (fraction & 0x7FFFFFu);
}

// Fractions that sit on rounding edges, besides random ones.
std::uint32_t edge_fraction(std::mt19937& rng) {
    static constexpr std::uint32_t edges[] = {0, 1, 2, 3, 0x7FFFFF, 0x7FFFFE, 0x400000, 0x3FFFFF, 0x400001, 0x000FFF};
    // The index runs over twice the table's size, 0 to 19 for ten edges, so about half the draws
    // take an edge and half a random word. The caller's pattern() trims that word to 23 bits.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(edges) * 2 - 1);
    const std::size_t i = pick(rng);
    return i < std::size(edges) ? edges[i] : static_cast<std::uint32_t>(rng());
}

// Random patterns, pairs at chosen exponent differences, zeros, subnormals,
// results near overflow and underflow, and infinities.
std::vector<Pair> operand_pairs() {
    std::mt19937 rng(20240605);
    std::vector<Pair> pairs;
    auto bit = [&rng] { return static_cast<std::uint32_t>(rng() & 1u); };
    for (int i = 0; i < 6000; ++i)
        pairs.push_back({from_bits(static_cast<std::uint32_t>(rng())), from_bits(static_cast<std::uint32_t>(rng()))});
    std::uniform_int_distribution<std::uint32_t> exponent(1, 254);
    // These differences surround the points where aligned() changes its cut: 0 and 1 keep the
    // operand whole, 2 and 3 begin to drop bits, 24 clears the fraction, and 25 leaves just the
    // sign.
    for (std::uint32_t d : {0u, 1u, 2u, 3u, 12u, 23u, 24u, 25u, 26u, 40u, 100u}) {
        for (int i = 0; i < 600; ++i) {
            const std::uint32_t ea = exponent(rng);
            const std::uint32_t eb = ea >= d ? ea - d : 0u;  // exponent field 0: a subnormal partner
            const Pair p{from_bits(pattern(bit(), ea, edge_fraction(rng))),
                         from_bits(pattern(bit(), eb, edge_fraction(rng)))};
            // Swapping half of the pairs puts the larger field second as well, so both branches of
            // the alignment run.
            pairs.push_back(i % 2 ? p : Pair{p.b, p.a});
        }
    }
    // Subnormal with subnormal, zero or normal.
    for (int i = 0; i < 600; ++i) {
        const float sub = from_bits(pattern(bit(), 0, edge_fraction(rng)));
        const float other = i % 3 == 0   ? from_bits(pattern(bit(), 0, static_cast<std::uint32_t>(rng())))
                            : i % 3 == 1 ? from_bits(bit() << 31)
                                         : from_bits(pattern(bit(), exponent(rng) % 40 + 1, edge_fraction(rng)));
        pairs.push_back({sub, other});
    }
    // Products whose exponent lands near the top or in the subnormal range.
    std::uniform_int_distribution<int> spread(-30, 30);
    for (int i = 0; i < 600; ++i) {
        // A product's exponent field is about the sum of its factors' fields minus 127. For odd i
        // that sum is 381 give or take 3, since % keeps the sign of its left operand, so products
        // land on both sides of the largest finite field, 254.
        const int sum = i % 2 ? 254 + 127 + spread(rng) % 4 : 127 - 140 + spread(rng);
        const int ea = std::clamp(sum / 2 + spread(rng), 1, 254);
        const int eb = std::clamp(sum - ea, 1, 254);
        pairs.push_back({from_bits(pattern(bit(), static_cast<std::uint32_t>(ea), edge_fraction(rng))),
                         from_bits(pattern(bit(), static_cast<std::uint32_t>(eb), edge_fraction(rng)))});
    }
    // Sums that overflow, and exact cancellations.
    for (int i = 0; i < 300; ++i) {
        // Two positive values with field 254 sum to at least 2^128, which no finite single holds.
        // A second field of 253 or 252 overflows for some fractions and not for others, which
        // tests the boundary itself.
        const float big = from_bits(pattern(0, 254, edge_fraction(rng)));
        pairs.push_back({big, from_bits(pattern(0, 254 - static_cast<std::uint32_t>(i % 3), edge_fraction(rng)))});
        const float x = from_bits(static_cast<std::uint32_t>(rng()));
        pairs.push_back({x, flip_sign(x)});
    }
    const float specials[] = {0.0f,
                              -0.0f,
                              from_bits(0x7F800000u),
                              from_bits(0xFF800000u),
                              from_bits(0x7F7FFFFFu),
                              from_bits(0xFF7FFFFFu),
                              from_bits(0x00000001u),
                              from_bits(0x80000001u),
                              from_bits(0x007FFFFFu),
                              from_bits(0x00800000u),
                              1.0f,
                              -1.0f};
    for (float a : specials)
        for (float b : specials) pairs.push_back({a, b});
    return pairs;
}

// IEEE single inside MPFR: 24-bit values, exponents of singles, subnormals by
// mpfr_subnormalize. The exponent range is MPFR's global state: restored after.
class SingleContext {
public:
    // MPFR's significand lies in [1/2, 1), so its exponents sit one above IEEE's. The smallest
    // subnormal, 2^-149, is 1/2 times 2^-148, and the largest finite single lies just under 2^128,
    // hence -148 and 128. The old range is saved in the initialiser list, before the body changes
    // it.
    SingleContext() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        mpfr_set_emin(-148);
        mpfr_set_emax(128);
        mpfr_inits2(24, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~SingleContext() {
        mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    // An mpfr_t owns memory that the destructor clears, so a copy would clear it twice and also
    // restore the exponent range twice.
    SingleContext(const SingleContext&) = delete;
    SingleContext& operator=(const SingleContext&) = delete;

    float mul(float a, float b) { return binary(mpfr_mul, a, b); }
    float add(float a, float b) { return binary(mpfr_add, a, b); }
    float sqrt(float a) {
        mpfr_set_flt(x_, a, MPFR_RNDN);
        return finish(mpfr_sqrt(r_, x_, MPFR_RNDZ));
    }
    // The plain division, rounded to nearest.
    float div(float a, float b) { return binary(mpfr_div, a, b, MPFR_RNDN); }

private:
    float binary(int (*op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), float a, float b,
                 mpfr_rnd_t mode = MPFR_RNDZ) {
        mpfr_set_flt(x_, a, MPFR_RNDN);  // exact: every single fits
        mpfr_set_flt(y_, b, MPFR_RNDN);
        return finish(op(r_, x_, y_, mode), mode);
    }
    // ternary tells on which side of the exact result r_ was rounded. Passing it on lets
    // mpfr_subnormalize round a tiny result to fewer bits as if from the exact value, which avoids
    // a double rounding error. A result with MPFR exponent -125, that of the smallest normal,
    // keeps 24 bits; one with -148 keeps 1. The final conversion is then exact.
    float finish(int ternary, mpfr_rnd_t mode = MPFR_RNDZ) {
        ternary = mpfr_check_range(r_, ternary, mode);
        mpfr_subnormalize(r_, ternary, mode);
        return mpfr_get_flt(r_, mode);
    }

    mpfr_exp_t emin_, emax_;
    mpfr_t x_, y_, r_;
};

// The console's operand alignment, written from its table: for a difference d
// of exponent fields, the smaller operand keeps all bits (d < 2), loses its low
// d - 1 bits (2 to 24), or keeps only its sign (25 and more).
Pair aligned(Pair p) {
    std::uint32_t ua = bits(p.a), ub = bits(p.b);
    // Both fields are read before either pattern is cut. They are raw fields, so a subnormal
    // counts as 0 and lies one away from the smallest normals, though both share the same scale.
    const int ea = static_cast<int>(ua >> 23 & 0xFF), eb = static_cast<int>(ub >> 23 & 0xFF);
    auto cut = [](std::uint32_t v, int d) -> std::uint32_t {
        if (d < 2) return v;
        // This return also bounds the shift below: fields can differ by up to 255, and shifting a
        // 32-bit value by 32 or more is undefined.
        if (d >= 25) return v & 0x80000000u;
        // At d = 2 the shift is 1, so 0x3E800001 beside 1.0 becomes 0x3E800000. At d = 24 it is
        // 23: the fraction goes, while the sign and exponent stay.
        return v >> (d - 1) << (d - 1);
    };
    if (ea > eb) ub = cut(ub, ea - eb);
    if (eb > ea) ua = cut(ua, eb - ea);
    return {from_bits(ua), from_bits(ub)};
}

// Bits rather than ==, so +0 and -0 count as different; a NaN matches another NaN whatever its
// payload.
bool same(float got, float want) { return std::isnan(want) ? std::isnan(got) : bits(got) == bits(want); }

TEST(ConsoleArithmeticOracle, MatchesMpfrRoundingTowardZero) {
    SingleContext mpfr;
    const std::vector<Pair> pairs = operand_pairs();
    int failures = 0;
    auto check = [&failures](const char* op, Pair p, float got, float want) {
        if (same(got, want)) return;
        if (++failures <= 20)
            ADD_FAILURE() << fmt::format("{}({:#010x}, {:#010x}) gave {:#010x}, MPFR {:#010x}", op, bits(p.a),
                                         bits(p.b), bits(got), bits(want));
    };
    for (const Pair& p : pairs) {
        check("rtz_mul", p, rtz_mul(p.a, p.b), mpfr.mul(p.a, p.b));
        check("rtz_add", p, rtz_add(p.a, p.b), mpfr.add(p.a, p.b));
        const Pair q = aligned(p);
        check("console_add", p, console_add(p.a, p.b), mpfr.add(q.a, q.b));
        const Pair s = aligned({p.a, flip_sign(p.b)});
        check("console_sub", p, console_sub(p.a, p.b), mpfr.add(s.a, s.b));
        const float t = from_bits(bits(p.a) & 0x7FFFFFFFu);
        check("rtz_sqrt", {t, 0.0f}, rtz_sqrt(t), mpfr.sqrt(t));
    }
    EXPECT_EQ(failures, 0) << "of " << pairs.size() << " operand pairs";
    // The generator yields 14,544 pairs, so this fails if a later change drops either of its two
    // largest blocks.
    EXPECT_GT(pairs.size(), 10000u);
}

// The console's routines written again on MPFR's steps, straight from their
// definitions: a console product is mul, a console sum the sum of the aligned
// operands, a division the plain one rounded to nearest.
class ConsoleModel {
public:
    float mul(float a, float b) { return mpfr_.mul(a, b); }
    float add(float a, float b) {
        const Pair q = aligned({a, b});
        return mpfr_.add(q.a, q.b);
    }
    float sub(float a, float b) { return add(a, flip_sign(b)); }
    float div(float a, float b) { return mpfr_.div(a, b); }

    float atan_poly(float z) {
        static constexpr std::uint32_t c[] = {0x3EAAAAABu, 0xBE4CCCCDu, 0x3E124925u, 0xBDE38E38u,
                                              0x3DBA2E6Eu, 0xBD9D8795u, 0x3D886B35u, 0xBD6EF16Bu,
                                              0x3D4BDA59u, 0xBD15A221u, 0x3C8569D7u};
        auto coefficient = [](int k) { return from_bits(c[k]); };
        // Splits the polynomial into even and odd coefficients, both evaluated in w = z², then
        // joins them as z·even + w·odd, so coefficient k multiplies z to the power k + 1. The
        // grouping fixes where truncation happens; a plain Horner chain could give other low bits.
        const float w = mul(z, z);
        float even = coefficient(10);
        for (int k = 8; k >= 0; k -= 2) even = add(coefficient(k), mul(w, even));
        float odd = coefficient(9);
        for (int k = 7; k >= 1; k -= 2) odd = add(coefficient(k), mul(w, odd));
        return add(mul(z, even), mul(w, odd));
    }

    // Reduces |x| to a small r by atan(a) = atan(c) + atan((a - c) / (1 + c·a)) with c of 0.5, 1
    // or 1.5, or by -1/a for large values, then adds hi[id] and lo[id] back. For x = 1, id is 1
    // and r is 0, so the result is hi[1] plus lo[1] truncated, which stays 0x3F490FDA.
    float atan_core(float x) {
        static constexpr std::uint32_t hi[] = {0x3EED6338u, 0x3F490FDAu, 0x3F7B985Eu, 0x3FC90FDAu};
        static constexpr std::uint32_t lo[] = {0x31AC3769u, 0x33222168u, 0x33140FB4u, 0x33A22168u};
        const std::uint32_t ix = bits(x) & 0x7FFFFFFFu;
        // NaN must leave first, because its patterns also exceed the next bound, which gives a
        // fixed magnitude to infinity and to values from 2^34 up.
        if (ix > 0x7F800000u) return x + x;
        if (ix >= 0x50800000u) return from_bits(0x3FC90FDAu | (bits(x) & 0x80000000u));
        const float a = from_bits(ix);
        int id = -1;
        float r = x;
        if (ix < 0x3EE00000u) {
            if (ix < 0x00800000u) return x;
        } else if (ix < 0x3F300000u) {
            id = 0;
            r = div(add(add(a, a), -1.0f), add(2.0f, a));
        } else if (ix < 0x3F980000u) {
            id = 1;
            r = div(sub(a, 1.0f), add(a, 1.0f));
        } else if (ix < 0x401C0000u) {
            id = 2;
            r = div(add(a, -1.5f), add(1.0f, mul(1.5f, a)));
        } else {
            id = 3;
            r = div(-1.0f, a);
        }
        const float s = atan_poly(mul(r, r));
        // Without reduction r is x itself, sign included: s depends on r², so the result takes the
        // sign of x with no flip at the end.
        if (id < 0) return sub(r, mul(r, s));
        const auto k = static_cast<std::size_t>(id);
        const float result = sub(from_bits(hi[k]), sub(sub(mul(r, s), from_bits(lo[k])), r));
        return x < 0.0f ? flip_sign(result) : result;
    }

    // The guards' arctangent polynomial on g in [0, 1].
    float guard_p(float g) { return mul(sub(from_bits(0x3F87A38Eu), mul(from_bits(0x3E8AE988u), g)), g); }

    // Returns numerator and denominator undivided, so a test can compare them one by one. At z = 0
    // they are 0 and 1.
    AcosTerms acos_core(float z) {
        static constexpr std::uint32_t ps[] = {0x3E2AAAABu, 0xBEA6B090u, 0x3E4E0AA8u,
                                               0xBD241146u, 0x3A4F7F04u, 0x3811EF08u};
        static constexpr std::uint32_t qs[] = {0x3F800000u, 0xC019D139u, 0x4001572Du, 0xBF303361u, 0x3D9DC62Eu};
        float t = mul(z, from_bits(ps[5]));
        for (int k = 4; k >= 0; --k) {
            t = add(t, from_bits(ps[k]));
            if (k > 0) t = mul(z, t);
        }
        float u = mul(z, from_bits(qs[4]));
        for (int k = 3; k >= 0; --k) {
            u = add(u, from_bits(qs[k]));  // qs[0] is the 1 of q = u + 1
            if (k > 0) u = mul(z, u);
        }
        return {mul(z, t), u};
    }

    // Three ranges share acos_core. Below 0.5 in magnitude it gets x² and the result is taken from
    // π/2. Beyond that it gets z = (1 - |x|) / 2, at most 0.25, and the result is twice the
    // arcsine of √z, subtracted from π for negative x.
    float acos(float x) {
        const float pio2_hi = from_bits(0x3FC90FDAu), pio2_lo = from_bits(0x33A22168u), pi = from_bits(0x40490FDAu);
        const std::uint32_t ix = bits(x) & 0x7FFFFFFFu;
        if (ix == 0x3F800000u) return x > 0.0f ? 0.0f : from_bits(0x40490FDBu);
        if (ix > 0x3F800000u) return std::numeric_limits<float>::quiet_NaN();
        if (ix < 0x3F000000u) {
            if (ix <= 0x23000000u) return from_bits(0x3FC90FDBu);
            const AcosTerms pq = acos_core(mul(x, x));
            const float r = div(pq.p, pq.q);
            return sub(pio2_hi, sub(x, sub(pio2_lo, mul(x, r))));
        }
        if (x < 0.0f) {
            const float z = mul(add(1.0f, x), 0.5f);
            const AcosTerms pq = acos_core(z);
            const float s = mpfr_.sqrt(z);
            const float w = sub(mul(div(pq.p, pq.q), s), pio2_lo);
            return sub(pi, mul(2.0f, add(s, w)));
        }
        const float z = mul(sub(1.0f, x), 0.5f);
        const float s = mpfr_.sqrt(z);
        // Clearing the low 12 bits leaves df with at most 12 significant bits, so df·df fits in 24
        // bits and is exact. Then c = (z - df²) / (s + df) recovers what the root lost. For x =
        // 0.5, z is 0.25, s and df are 0.5, and c is 0.
        const float df = from_bits(bits(s) & 0xFFFFF000u);
        const float c = div(sub(z, mul(df, df)), add(s, df));
        const AcosTerms pq = acos_core(z);
        const float w = add(mul(div(pq.p, pq.q), s), c);
        return mul(2.0f, add(df, w));
    }

private:
    SingleContext mpfr_;
};

// Points per routine: the whole million where the build runs at full speed;
// under the sanitizers a tenth keeps the run to a few seconds.
#if defined(__SANITIZE_ADDRESS__)
constexpr int MODEL_POINTS = 100000;
#else
constexpr int MODEL_POINTS = 1000000;
#endif

// A single of random sign with its exponent field drawn from [lo, hi].
float random_in_exponents(std::mt19937& rng, std::uint32_t lo, std::uint32_t hi) {
    std::uniform_int_distribution<std::uint32_t> exponent(lo, hi);
    return from_bits((rng() & 0x80000000u) | exponent(rng) << 23 | (rng() & 0x7FFFFFu));
}

template <class Got, class Want>
void expect_same_everywhere(const char* name, const std::vector<float>& points, Got got, Want want) {
    int failures = 0;
    for (float x : points) {
        const float g = got(x), w = want(x);
        if (same(g, w)) continue;
        if (++failures <= 10)
            ADD_FAILURE() << fmt::format("{}({:#010x}) gave {:#010x}, model {:#010x}", name, bits(x), bits(g), bits(w));
    }
    EXPECT_EQ(failures, 0) << name << ", of " << points.size() << " points";
}

TEST(ConsoleAngleOracle, ArctangentMatchesTheMpfrModelAndStaysWithinTwoUnitsOfAtanf) {
    ConsoleModel model;
    std::mt19937 rng(4118);
    std::vector<float> points;
    // Every range of the core (0.4375 to 2.4375 lie in fields 125-128), tiny and huge arguments, any pattern.
    for (int i = 0; i < MODEL_POINTS; ++i)
        points.push_back(i % 4 == 0   ? from_bits(static_cast<std::uint32_t>(rng()))
                         : i % 4 == 1 ? random_in_exponents(rng, 100, 160)
                                      : random_in_exponents(rng, 124, 129));
    expect_same_everywhere("console_atan_core", points, console_atan_core,
                           [&model](float x) { return model.atan_core(x); });
    int far = 0;
    for (float x : points) {
        if (std::isnan(x)) continue;
        // Neighbouring singles of one sign have neighbouring patterns, so the difference of the
        // patterns counts units in the last place. The 64-bit type keeps the subtraction from
        // wrapping when the routine comes out smaller.
        const auto distance = std::abs(static_cast<std::int64_t>(bits(console_atan_core(x))) -
                                       static_cast<std::int64_t>(bits(std::atan(x))));
        if (distance > 2 && ++far <= 10) ADD_FAILURE() << fmt::format("{:#010x} is {} units off", bits(x), distance);
    }
    // Arguments of the polynomial beyond the core's reduced range too, up to 1.
    points.clear();
    for (int i = 0; i < MODEL_POINTS / 10; ++i) points.push_back(std::fabs(random_in_exponents(rng, 90, 126)));
    expect_same_everywhere("console_atan_poly", points, console_atan_poly,
                           [&model](float z) { return model.atan_poly(z); });
}

TEST(ConsoleAngleOracle, GuardArctangentAndArcCosineMatchTheMpfrModel) {
    ConsoleModel model;
    std::mt19937 rng(7120);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::vector<float> points;
    // console_atan2(g, 1) for g in [0, 1) is P(g) alone.
    for (int i = 0; i < MODEL_POINTS; ++i)
        points.push_back(i % 2 ? unit(rng) : std::fabs(random_in_exponents(rng, 60, 126)));
    expect_same_everywhere(
        "P", points, [](float g) { return console_atan2(g, 1.0f); }, [&model](float g) { return model.guard_p(g); });
    points.clear();
    std::uniform_real_distribution<float> cosine(-1.0f, 1.0f);
    for (int i = 0; i < MODEL_POINTS; ++i) {
        // Near ±1, small, and anywhere in [-1, 1].
        const float near_one = from_bits(0x3F800000u - static_cast<std::uint32_t>(rng() % 0x20000u));
        points.push_back(i % 4 == 0   ? (rng() & 1 ? near_one : -near_one)
                         : i % 4 == 1 ? random_in_exponents(rng, 60, 126)
                                      : cosine(rng));
    }
    expect_same_everywhere("console_acos", points, console_acos, [&model](float x) { return model.acos(x); });
    int failures = 0;
    for (float x : points) {
        // Halving |x| spans z from 0 to 0.5, beyond the 0.25 that the arc cosine itself uses. p
        // and q are compared apart because their quotient could hide a difference.
        const float z = std::fabs(x) * 0.5f;
        const AcosTerms got = console_acos_core(z), want = model.acos_core(z);
        if ((!same(got.p, want.p) || !same(got.q, want.q)) && ++failures <= 10)
            ADD_FAILURE() << fmt::format("console_acos_core({:#010x})", bits(z));
    }
    EXPECT_EQ(failures, 0);
}

#else

// Without GW_HAVE_MPFR the three tests keep their names and report as skipped, so the absence
// shows in the results instead of passing unnoticed. A test added above needs a twin here for the
// same effect.
TEST(ConsoleArithmeticOracle, MatchesMpfrRoundingTowardZero) {
    GTEST_SKIP() << "MPFR (libmpfr-dev) was not found when the tests were configured";
}

TEST(ConsoleAngleOracle, ArctangentMatchesTheMpfrModelAndStaysWithinTwoUnitsOfAtanf) {
    GTEST_SKIP() << "MPFR (libmpfr-dev) was not found when the tests were configured";
}

TEST(ConsoleAngleOracle, GuardArctangentAndArcCosineMatchTheMpfrModel) {
    GTEST_SKIP() << "MPFR (libmpfr-dev) was not found when the tests were configured";
}

#endif

}  // namespace
}  // namespace gw
