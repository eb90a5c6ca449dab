// The console matrix product: its order of operations and its rounding toward
// zero, against MPFR on random matrices and on the cases that show each rule.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <fmt/format.h>
#include <gtest/gtest.h>

#ifdef GW_HAVE_MPFR
#include <mpfr.h>
#endif

#include "core/console_math.hpp"
#include "support/float_bits.hpp"

namespace gw {
namespace {

using test::bits;
using test::from_bits;

Mat4 identity() {
    Mat4 m{};
    for (std::size_t i = 0; i < 4; ++i) m[i][i] = 1.0f;
    return m;
}

bool same_bits(const Mat4& a, const Mat4& b) {
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            if (bits(a[i][j]) != bits(b[i][j])) return false;
    return true;
}

TEST(ConsoleMat4Mul, RoundsEachProductAndSumTowardZero) {
    // 0.1 x 3 is 0.29999998, one unit below the nearest 0.3, in both signs.
    Mat4 a{}, b = identity();
    a[0][0] = from_bits(0x3DCCCCCDu);
    b[0][0] = 3.0f;
    a[1][0] = -from_bits(0x3DCCCCCDu);
    Mat4 r = console_mat4_mul(a, b);
    EXPECT_EQ(bits(r[0][0]), 0x3E999999u);
    EXPECT_EQ(bits(r[1][0]), 0xBE999999u);

    // 1 + 3·2^-25 stays 1 (nearest rounding would give 1.0000001).
    a = {};
    b = {};
    a[0][0] = 1.0f;
    a[0][1] = std::ldexp(3.0f, -25);
    b[0][0] = 1.0f;
    b[1][0] = 1.0f;
    r = console_mat4_mul(a, b);
    EXPECT_EQ(bits(r[0][0]), 0x3F800000u);
}

TEST(ConsoleMat4Mul, SumsInRowOrderWithoutAlignment) {
    Mat4 a{}, b{};
    for (std::size_t k = 0; k < 4; ++k) b[k][0] = 1.0f;
    // Big term first: every partial sum truncates back to 2^24.
    a[0] = {16777216.0f, 1.0f, 1.0f, 0.5f};
    EXPECT_EQ(console_mat4_mul(a, b)[0][0], 16777216.0f);
    // Big term last: 2.5 accumulates first, then 2^24 + 2.5 truncates to 2^24 + 2.
    a[0] = {0.5f, 1.0f, 1.0f, 16777216.0f};
    EXPECT_EQ(console_mat4_mul(a, b)[0][0], 16777218.0f);
    // 1 - 0.25(1 + 2^-23) is exactly 0.75 - 2^-25, truncated to 0.75 - 2^-24; the
    // console's aligned sum would drop the small operand's last bit and give 0.75.
    a[0] = {1.0f, from_bits(0xBE800001u), 0.0f, 0.0f};
    EXPECT_EQ(bits(console_mat4_mul(a, b)[0][0]), 0x3F3FFFFFu);
}

TEST(ConsoleMat4Mul, KeepsIdentityAndComposesInRowVectorOrder) {
    Mat4 m{};
    for (std::size_t i = 0; i < 4; ++i)
        for (std::size_t j = 0; j < 4; ++j)
            m[i][j] = from_bits(0x3F9E0000u + static_cast<std::uint32_t>(i * 4 + j) * 977u);
    EXPECT_TRUE(same_bits(console_mat4_mul(m, identity()), m));
    EXPECT_TRUE(same_bits(console_mat4_mul(identity(), m), m));

    // A point goes through a, then b: translate by (1, 2, 3), then turn 90
    // degrees about y (x -> -z, z -> x).
    Mat4 t = identity();
    t[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    Mat4 rot{};
    rot[0] = {0.0f, 0.0f, -1.0f, 0.0f};
    rot[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    rot[2] = {1.0f, 0.0f, 0.0f, 0.0f};
    rot[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    const Mat4 tr = console_mat4_mul(t, rot);
    EXPECT_EQ(tr[3][0], 3.0f);
    EXPECT_EQ(tr[3][1], 2.0f);
    EXPECT_EQ(tr[3][2], -1.0f);
    const Mat4 rt = console_mat4_mul(rot, t);
    EXPECT_EQ(rt[3][0], 1.0f);
    EXPECT_EQ(rt[3][1], 2.0f);
    EXPECT_EQ(rt[3][2], 3.0f);
}

TEST(ConsoleMat4Mul, OverflowStopsAtTheLargestFiniteAndNanPasses) {
    Mat4 a{}, b{};
    a[0][0] = from_bits(0x7F000000u);
    b[0][0] = 4.0f;
    b[0][1] = -4.0f;
    a[1][0] = std::nanf("");
    b[0][2] = 1.0f;
    const Mat4 r = console_mat4_mul(a, b);
    EXPECT_EQ(bits(r[0][0]), 0x7F7FFFFFu);
    EXPECT_EQ(bits(r[0][1]), 0xFF7FFFFFu);
    EXPECT_TRUE(std::isnan(r[1][2]));
    // A sum that overflows is caught the same way.
    a = {};
    b = {};
    a[0] = {from_bits(0x7F7FFFFFu), from_bits(0x7F7FFFFFu), 0.0f, 0.0f};
    b[0][0] = 1.0f;
    b[1][0] = 1.0f;
    EXPECT_EQ(bits(console_mat4_mul(a, b)[0][0]), 0x7F7FFFFFu);
}

#ifdef GW_HAVE_MPFR

// Single precision in MPFR: 24 bits, the single exponent range, subnormals.
class Rtz {
public:
    Rtz() : emin_(mpfr_get_emin()), emax_(mpfr_get_emax()) {
        mpfr_set_emin(-148);
        mpfr_set_emax(128);
        mpfr_inits2(24, x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Rtz() {
        mpfr_clears(x_, y_, r_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_emin(emin_);
        mpfr_set_emax(emax_);
    }
    Rtz(const Rtz&) = delete;
    Rtz& operator=(const Rtz&) = delete;
    float mul(float a, float b) { return op(mpfr_mul, a, b); }
    float add(float a, float b) { return op(mpfr_add, a, b); }

private:
    float op(int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t), float a, float b) {
        mpfr_set_flt(x_, a, MPFR_RNDN);
        mpfr_set_flt(y_, b, MPFR_RNDN);
        int t = f(r_, x_, y_, MPFR_RNDZ);
        t = mpfr_check_range(r_, t, MPFR_RNDZ);
        mpfr_subnormalize(r_, t, MPFR_RNDZ);
        return mpfr_get_flt(r_, MPFR_RNDZ);
    }
    mpfr_exp_t emin_, emax_;
    mpfr_t x_, y_, r_;
};

// Elements of ordinary transforms (exponents near 1), with some random
// patterns, zeros and subnormals among them.
float element(std::mt19937& rng) {
    const std::uint32_t u = static_cast<std::uint32_t>(rng());
    switch (u % 16) {
        case 0: return from_bits(static_cast<std::uint32_t>(rng()));
        case 1: return 0.0f;
        case 2: return from_bits((u & 0x80000000u) | (static_cast<std::uint32_t>(rng()) & 0x7FFFFFu));
        default: {
            const std::uint32_t exponent = 110u + (static_cast<std::uint32_t>(rng()) % 30u);
            return from_bits((u & 0x80000000u) | exponent << 23 | (static_cast<std::uint32_t>(rng()) & 0x7FFFFFu));
        }
    }
}

// 2 x 10^4 pairs by default; GW_TEST_FULL_SWEEP=1 runs 10^6.
TEST(ConsoleMat4Mul, MatchesMpfrTowardZeroOnRandomMatrices) {
    const bool full = std::getenv("GW_TEST_FULL_SWEEP") != nullptr;
    const int pairs = full ? 1'000'000 : 20'000;
    Rtz mpfr;
    std::mt19937 rng(13103);
    int failures = 0;
    for (int n = 0; n < pairs; ++n) {
        Mat4 a, b;
        for (auto& row : a)
            for (float& x : row) x = element(rng);
        for (auto& row : b)
            for (float& x : row) x = element(rng);
        const Mat4 r = console_mat4_mul(a, b);
        for (std::size_t i = 0; i < 4; ++i) {
            for (std::size_t j = 0; j < 4; ++j) {
                float s = mpfr.add(mpfr.mul(a[i][0], b[0][j]), mpfr.mul(a[i][1], b[1][j]));
                s = mpfr.add(s, mpfr.mul(a[i][2], b[2][j]));
                s = mpfr.add(s, mpfr.mul(a[i][3], b[3][j]));
                const bool ok = std::isnan(s) ? std::isnan(r[i][j]) : bits(s) == bits(r[i][j]);
                if (!ok && ++failures <= 10)
                    ADD_FAILURE() << fmt::format("pair {} r[{}][{}] = {:#010x}, MPFR {:#010x}", n, i, j, bits(r[i][j]),
                                                 bits(s));
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

#else

TEST(ConsoleMat4Mul, MatchesMpfrTowardZeroOnRandomMatrices) { GTEST_SKIP() << "MPFR is not installed"; }

#endif

}  // namespace
}  // namespace gw
