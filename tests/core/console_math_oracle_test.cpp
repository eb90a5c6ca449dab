// The console arithmetic against MPFR's exact rounding toward zero in a 24-bit
// context with the single-precision exponent range and subnormals: an
// independent oracle over thousands of random and edge operands.
#include "core/console_math.hpp"

#include <cmath>
#include <algorithm>
#include <cstdint>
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

std::uint32_t pattern(std::uint32_t sign, std::uint32_t exponent, std::uint32_t fraction) {
    return sign << 31 | (exponent & 0xFFu) << 23 | (fraction & 0x7FFFFFu);
}

// Fractions that sit on rounding edges, besides random ones.
std::uint32_t edge_fraction(std::mt19937& rng) {
    static constexpr std::uint32_t edges[] = {0, 1, 2, 3, 0x7FFFFF, 0x7FFFFE, 0x400000, 0x3FFFFF, 0x400001, 0x000FFF};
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
    for (std::uint32_t d : {0u, 1u, 2u, 3u, 12u, 23u, 24u, 25u, 26u, 40u, 100u}) {
        for (int i = 0; i < 600; ++i) {
            const std::uint32_t ea = exponent(rng);
            const std::uint32_t eb = ea >= d ? ea - d : 0u;  // exponent field 0: a subnormal partner
            const Pair p{from_bits(pattern(bit(), ea, edge_fraction(rng))),
                         from_bits(pattern(bit(), eb, edge_fraction(rng)))};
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
        const int sum = i % 2 ? 254 + 127 + spread(rng) % 4 : 127 - 140 + spread(rng);
        const int ea = std::clamp(sum / 2 + spread(rng), 1, 254);
        const int eb = std::clamp(sum - ea, 1, 254);
        pairs.push_back({from_bits(pattern(bit(), static_cast<std::uint32_t>(ea), edge_fraction(rng))),
                         from_bits(pattern(bit(), static_cast<std::uint32_t>(eb), edge_fraction(rng)))});
    }
    // Sums that overflow, and exact cancellations.
    for (int i = 0; i < 300; ++i) {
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
    SingleContext(const SingleContext&) = delete;
    SingleContext& operator=(const SingleContext&) = delete;

    float mul(float a, float b) { return binary(mpfr_mul, a, b); }
    float add(float a, float b) { return binary(mpfr_add, a, b); }
    float sqrt(float a) {
        mpfr_set_flt(x_, a, MPFR_RNDN);
        return finish(mpfr_sqrt(r_, x_, MPFR_RNDZ));
    }

private:
    float binary(int (*op)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), float a, float b) {
        mpfr_set_flt(x_, a, MPFR_RNDN);  // exact: every single fits
        mpfr_set_flt(y_, b, MPFR_RNDN);
        return finish(op(r_, x_, y_, MPFR_RNDZ));
    }
    float finish(int ternary) {
        ternary = mpfr_check_range(r_, ternary, MPFR_RNDZ);
        mpfr_subnormalize(r_, ternary, MPFR_RNDZ);
        return mpfr_get_flt(r_, MPFR_RNDZ);
    }

    mpfr_exp_t emin_, emax_;
    mpfr_t x_, y_, r_;
};

// The console's operand alignment, written from its table: for a difference d
// of exponent fields, the smaller operand keeps all bits (d < 2), loses its low
// d - 1 bits (2 to 24), or keeps only its sign (25 and more).
Pair aligned(Pair p) {
    std::uint32_t ua = bits(p.a), ub = bits(p.b);
    const int ea = static_cast<int>(ua >> 23 & 0xFF), eb = static_cast<int>(ub >> 23 & 0xFF);
    auto cut = [](std::uint32_t v, int d) -> std::uint32_t {
        if (d < 2) return v;
        if (d >= 25) return v & 0x80000000u;
        return v >> (d - 1) << (d - 1);
    };
    if (ea > eb) ub = cut(ub, ea - eb);
    if (eb > ea) ua = cut(ua, eb - ea);
    return {from_bits(ua), from_bits(ub)};
}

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
    EXPECT_GT(pairs.size(), 10000u);
}

#else

TEST(ConsoleArithmeticOracle, MatchesMpfrRoundingTowardZero) {
    GTEST_SKIP() << "MPFR (libmpfr-dev) was not found when the tests were configured";
}

#endif

}  // namespace
}  // namespace gw
