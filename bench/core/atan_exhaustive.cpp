// Checks console_atan_core against a step-by-step transcription on every one of
// the 2^32 float patterns, and atan2 against its transcription on random pairs.
// The module's arctangent takes shortcuts (sums narrowed without the alignment
// step where it provably changes nothing, ranges chosen by table); this is the
// proof that they give the same bits. It takes minutes, so it is run by hand:
//   gw-atan-exhaustive [threads]
#include "core/console_math.hpp"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

using gw::console_add;
using gw::console_sub;
using gw::flip_sign;
using gw::float_bits;
using gw::float_from_bits;
using gw::rtz_add;
using gw::rtz_mul;

// The arctangent written out on the public single-precision primitives, one
// console step at a time.
float reference_atan(float x) {
    // With the sign bit cleared, the patterns of non-NaN floats order as their magnitudes do, so
    // the range tests below can compare integers.
    const std::uint32_t ix = float_bits(x) & 0x7FFFFFFFu;
    if (ix > 0x7F800000u) return rtz_add(x, x);
    // From 2^34 up, infinity included, the result is π/2 cut to a float with the sign of x. NaN
    // has already left above.
    if (ix >= 0x50800000u) return x > 0.0f ? float_from_bits(0x3FC90FDAu) : float_from_bits(0xBFC90FDAu);
    // Zeros and subnormals come back unchanged, which also keeps the sign of -0.
    if (ix < 0x00800000u) return x;
    // k names the reduction used; -1 means that r is x itself, for magnitudes below 0.4375.
    int k = -1;
    float r = x;
    const float a = std::fabs(x);
    // Above 0.4375 the argument is reduced around 0.5, 1, 1.5 or infinity, with limits at 0.6875,
    // 1.1875 and 2.4375. It uses atan(a) = atan(c) + atan((a - c) / (1 + a·c)). For a = 2, k is 2
    // and r = 0.5 / 4 = 0.125, so the result is atan(1.5) + atan(0.125), about 1.1071.
    if (ix >= 0x3EE00000u) {
        if (ix < 0x3F300000u) {
            k = 0;
            r = console_add(console_add(a, a), -1.0f) / console_add(2.0f, a);
        } else if (ix < 0x3F980000u) {
            k = 1;
            r = console_sub(a, 1.0f) / console_add(a, 1.0f);
        } else if (ix < 0x401C0000u) {
            k = 2;
            r = console_add(a, -1.5f) / console_add(1.0f, rtz_mul(1.5f, a));
        } else {
            k = 3;
            r = -1.0f / a;
        }
    }
    static constexpr std::uint32_t c[] = {0x3EAAAAABu, 0xBE4CCCCDu, 0x3E124925u, 0xBDE38E38u, 0x3DBA2E6Eu, 0xBD9D8795u,
                                          0x3D886B35u, 0xBD6EF16Bu, 0x3D4BDA59u, 0xBD15A221u, 0x3C8569D7u};
    // The arctangent of each reduction centre, split into a leading part here and a small
    // correction in lo; k indexes both.
    static constexpr std::uint32_t hi[] = {0x3EED6338u, 0x3F490FDAu, 0x3F7B985Eu, 0x3FC90FDAu};
    static constexpr std::uint32_t lo[] = {0x31AC3769u, 0x33222168u, 0x33140FB4u, 0x33A22168u};
    // The series in z = r² is split into even and odd coefficients, each summed by Horner's rule
    // in w = z². The order of the rounded steps is part of the result: regrouping them can change
    // the last bits.
    const float z = rtz_mul(r, r), w = rtz_mul(z, z);
    float even = float_from_bits(c[10]);
    for (int i = 8; i >= 0; i -= 2) even = console_add(float_from_bits(c[i]), rtz_mul(w, even));
    float odd = float_from_bits(c[9]);
    for (int i = 7; i >= 1; i -= 2) odd = console_add(float_from_bits(c[i]), rtz_mul(w, odd));
    const float s = console_add(rtz_mul(z, even), rtz_mul(w, odd));
    // No reduction took place, so x still carries its sign and none has to be restored.
    if (k < 0) return console_sub(x, rtz_mul(x, s));
    const auto i = static_cast<std::size_t>(k);
    // The small terms are combined before they meet the much larger hi, so less of them is lost to
    // rounding.
    const float result =
        console_sub(float_from_bits(hi[i]), console_sub(console_sub(rtz_mul(r, s), float_from_bits(lo[i])), r));
    // The reductions worked on |x|, so a negative argument gets its sign back here.
    return x < 0.0f ? flip_sign(result) : result;
}

// The two-argument arctangent written out the same way, by quadrant.
float reference_atan2(float y, float x) {
    const float pi = float_from_bits(0x40490FDAu), pi_lo = float_from_bits(0x34222168u);
    const std::uint32_t iy = float_bits(y) & 0x7FFFFFFFu, ix = float_bits(x) & 0x7FFFFFFFu;
    // Quadrant number: 1 for a negative y plus 2 for a negative x, read from the sign bits so that
    // -0 counts as negative. Both negative gives 3.
    const std::uint32_t m = (float_bits(y) >> 31) + 2u * (float_bits(x) >> 31);
    if (ix > 0x7F800000u || iy > 0x7F800000u) return console_add(y, x);
    if (x == 1.0f) return reference_atan(y);
    // Tested before the zero-x case below, so that two zeros end here: y itself for a positive x,
    // ±π for a negative one.
    if (iy == 0) return m == 2 ? pi : m == 3 ? flip_sign(pi) : y;
    // An infinite x settles the angle by quadrant alone, even when y is infinite too.
    if (ix == 0x7F800000u) {
        const float by_m[] = {0.0f, -0.0f, pi, flip_sign(pi)};
        return by_m[m];
    }
    // This π/2 is one bit pattern above the one reference_atan returns; the two constants must not
    // be merged.
    if (ix == 0 || iy == 0x7F800000u) return y >= 0.0f ? float_from_bits(0x3FC90FDBu) : float_from_bits(0xBFC90FDBu);
    // The difference of the patterns shifted by 23 approximates the difference of exponents: y = 8
    // and x = 2 give 2. From 61 up the quotient counts as infinite; below -60 it counts as zero,
    // but only for a negative x.
    const std::int32_t k = static_cast<std::int32_t>(iy - ix) >> 23;
    float z;
    if (k >= 61)
        z = float_from_bits(0x3FC90FDCu);
    else if (k < -60 && (float_bits(x) >> 31) != 0)
        z = 0.0f;
    else
        z = reference_atan(float_from_bits(float_bits(y / x) & 0x7FFFFFFFu));
    // z is the angle for |y / x|, and the quadrant places it. With z = π/4, case 2 gives 3π/4 and
    // the default -3π/4, with pi_lo correcting the rounding of pi.
    switch (m) {
        case 0: return z;
        case 1: return flip_sign(z);
        case 2: return console_sub(pi, console_sub(z, pi_lo));
        default: return console_sub(console_sub(z, pi_lo), pi);
    }
}

// Two NaNs agree whatever their payload; otherwise the bits must match, so 0 and -0 count as
// different.
bool same(float a, float b) { return std::isnan(b) ? std::isnan(a) : float_bits(a) == float_bits(b); }

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number becomes 0, and a negative count becomes a huge unsigned one; the
    // range test refuses both.
    const unsigned threads = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 2u;
    if (threads == 0 || threads > 256) {
        std::fprintf(stderr, "usage: %s [threads 1-256]\n", argv[0]);
        return 2;
    }
    std::atomic<std::uint64_t> mismatches{0};
    std::atomic<std::uint32_t> first_bad{0};
    std::vector<std::thread> pool;
    constexpr std::uint64_t ALL = std::uint64_t{1} << 32;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            // Thread t takes t, t + threads and so on, so the threads together visit each pattern
            // once. The counter is 64 bits wide because the bound 2^32 does not fit in 32.
            for (std::uint64_t u = t; u < ALL; u += threads) {
                const float x = float_from_bits(static_cast<std::uint32_t>(u));
                if (same(gw::console_atan_core(x), reference_atan(x))) continue;
                // fetch_add returns the count before the addition, so only the mismatch that finds
                // 0 stores its pattern. That is the first one counted, not necessarily the lowest.
                if (mismatches.fetch_add(1) == 0) first_bad = static_cast<std::uint32_t>(u);
            }
        });
    }
    // The totals are read only after the threads have ended.
    for (std::thread& th : pool) th.join();
    std::printf("console_atan_core: %llu of 2^32 patterns differ", static_cast<unsigned long long>(mismatches.load()));
    if (mismatches != 0) std::printf(" (first %#010x)", first_bad.load());
    std::printf("\n");

    // atan2 on random pattern pairs and on pairs of ordinary coordinates.
    std::mt19937_64 rng(2130);
    std::uniform_real_distribution<float> coord(-1000.0f, 1000.0f);
    std::uint64_t atan2_bad = 0;
    constexpr int PAIRS = 1 << 26;
    for (int i = 0; i < PAIRS; ++i) {
        const std::uint64_t r = rng();
        // Odd rounds take the two halves of r as raw patterns, which brings in NaNs, infinities
        // and subnormals; even rounds draw coordinates.
        const float y = i % 2 ? float_from_bits(static_cast<std::uint32_t>(r)) : coord(rng);
        const float x = i % 2 ? float_from_bits(static_cast<std::uint32_t>(r >> 32)) : coord(rng);
        // The increment runs only on a mismatch. All mismatches are counted, but only the first
        // five are printed.
        if (!same(gw::atan2(y, x), reference_atan2(y, x)) && ++atan2_bad <= 5)
            std::printf("atan2(%#010x, %#010x) differs\n", float_bits(y), float_bits(x));
    }
    std::printf("atan2: %llu of %d pairs differ\n", static_cast<unsigned long long>(atan2_bad), PAIRS);
    // Exit status 0 means that both checks found no difference, 1 that one did, and 2 above means
    // a bad argument.
    return mismatches == 0 && atan2_bad == 0 ? 0 : 1;
}
