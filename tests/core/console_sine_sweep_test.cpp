// The console sine against a frozen copy of the plain scalar routine it
// replaced, bit for bit: a strided sweep over every exponent of the angles
// within four turns, the values where the fast lanes hand over to the general
// path, and pairs that mix both kinds of lane.
#include "core/console_math.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/console_checks.hpp"
#include "support/float_bits.hpp"

namespace gw {
namespace {

using test::bits;
using test::from_bits;

// The scalar sine as it stood before the two-lane evaluation, with every step
// it stands on, so that a later change to a shared step cannot move the
// reference along with the code under test.
namespace frozen {

constexpr std::uint64_t dbits(double d) { return std::bit_cast<std::uint64_t>(d); }
constexpr double dfrom(std::uint64_t u) { return std::bit_cast<double>(u); }
constexpr std::uint32_t exponent_field(double d) { return static_cast<std::uint32_t>(dbits(d) >> 52) & 0x7FFu; }

float narrow_toward_zero(double exact) {
    const float f = static_cast<float>(exact);
    const bool rounded_away = std::fabs(static_cast<double>(f)) > std::fabs(exact);
    return from_bits(bits(f) - static_cast<std::uint32_t>(rounded_away));
}

float rtz_add_general(float a, float b) {
    const double da = a, db = b;
    const double s = da + db;
    const float f = static_cast<float>(s);
    const double fd = f;
    if (std::fabs(fd) > std::fabs(s)) return from_bits(bits(f) - 1u);
    if (fd == s && f != 0.0f && std::isfinite(s)) {
        const double t1 = s - db;
        const double t2 = s - t1;
        const double e = (da - t1) + (db - t2);
        if (e != 0.0 && (e < 0.0) != (s < 0.0)) return from_bits(bits(f) - 1u);
    }
    return f;
}

float console_add_general(float a, float b) {
    std::uint32_t ua = bits(a), ub = bits(b);
    const std::uint32_t ea = (ua >> 23) & 0xFFu, eb = (ub >> 23) & 0xFFu;
    auto align = [](std::uint32_t v, std::uint32_t d) { return d >= 25 ? v & 0x80000000u : v & (~0u << (d - 1)); };
    if (ea >= eb + 2) ub = align(ub, ea - eb);
    if (eb >= ea + 2) ua = align(ua, eb - ea);
    return narrow_toward_zero(static_cast<double>(from_bits(ua)) + static_cast<double>(from_bits(ub)));
}

double narrow_in_range(double exact) { return dfrom(dbits(exact) & 0xFFFFFFFFE0000000u); }

double narrow(double exact) {
    const std::uint32_t e = exponent_field(exact);
    if ((e - 897u < 254u) | (((e + 1u) & 0x7FFu) < 2u)) return narrow_in_range(exact);
    return static_cast<double>(narrow_toward_zero(exact));
}

template <bool InRange>
double mul(double a, double b) {
    return InRange ? narrow_in_range(a * b) : narrow(a * b);
}

template <bool InRange>
double add(double a, double b) {
    const double s = a + b;
    const double t1 = s - b;
    const double t2 = s - t1;
    const double e = (a - t1) + (b - t2);
    if (e * s < 0.0) return static_cast<double>(rtz_add_general(static_cast<float>(a), static_cast<float>(b)));
    return InRange ? narrow_in_range(s) : narrow(s);
}

double align(double d, std::uint32_t distance) {
    const std::uint32_t k = std::min(distance, 25u);
    const std::uint64_t mask = k < 2 ? ~std::uint64_t{0} : k < 25 ? ~std::uint64_t{0} << (28 + k) : std::uint64_t{1} << 63;
    return dfrom(dbits(d) & mask);
}

double console_add(double a, double b) {
    const std::uint32_t ea = exponent_field(a), eb = exponent_field(b);
    if (ea - 1u < 896u || eb - 1u < 896u)
        return static_cast<double>(console_add_general(static_cast<float>(a), static_cast<float>(b)));
    const std::uint32_t top = std::max(ea, eb);
    return narrow(align(a, top - ea) + align(b, top - eb));
}

double f32(std::uint32_t u) { return static_cast<double>(from_bits(u)); }

template <bool InRange>
double sin_polynomial(double x) {
    const double c1 = f32(0xBE2AAAA4u), c2 = f32(0x3C08873Eu), c3 = f32(0xB94FB21Fu), c4 = f32(0x362E9C14u);
    const double x2 = mul<InRange>(x, x);
    const double x4 = mul<InRange>(x2, x2);
    const double x8 = mul<InRange>(x4, x4);
    const double a = mul<InRange>(x2, mul<InRange>(c1, x));
    const double b = mul<InRange>(x4, mul<InRange>(x2, mul<InRange>(c3, x)));
    const double c = mul<InRange>(x4, mul<InRange>(c2, x));
    const double d = mul<InRange>(x8, mul<InRange>(c4, x));
    return add<InRange>(add<InRange>(add<InRange>(add<InRange>(a, b), c), x), d);
}

double sin(double x) {
    const double pi = f32(0x40490FDBu), two_pi = f32(0x40C90FDBu), half_pi = f32(0x3FC90FDBu);
    if (!(std::fabs(x) < 134217728.0)) return static_cast<double>(std::numeric_limits<float>::quiet_NaN());
    const bool high = x >= pi, low = x < -pi;
    if (high || low) x = console_add(x, high ? -two_pi : two_pi);
    while (x >= pi) x = console_add(x, -two_pi);
    while (x < -pi) x = console_add(x, two_pi);
    if (x > half_pi || x < -half_pi) x = console_add(x > 0.0 ? pi : -pi, dfrom(dbits(x) ^ (std::uint64_t{1} << 63)));
    if (std::fabs(x) >= 0x1p-10) return sin_polynomial<true>(x);
    return sin_polynomial<false>(x);
}

float console_sin(float x) { return static_cast<float>(sin(x)); }
float console_cos(float x) { return static_cast<float>(sin(console_add(x, f32(0x3FC90FDBu)))); }

}  // namespace frozen

// Counts the arguments whose sine or cosine differs from the frozen routine in
// any way the public entry points offer, and names the first of them.
struct Mismatches {
    std::uint64_t count = 0;
    std::string first;

    void add(float x) {
        if (count++ == 0) first = hex(x);
    }

    void check(float x) {
        const float s = frozen::console_sin(x), c = frozen::console_cos(x);
        const SineCosine both = console_sin_cos(x);
        const auto lane = detail::sin_single_lane(static_cast<double>(x));
        const bool lane_ok = !lane || bits(static_cast<float>(*lane)) == bits(s);
        if (bits(console_sin(x)) != bits(s) || bits(console_cos(x)) != bits(c) || bits(both.sin) != bits(s) ||
            bits(both.cos) != bits(c) || !lane_ok)
            add(x);
    }
};

// check() on the patterns first, first + stride, ... up to last, with either
// sign, spread over the machine's threads.
Mismatches sweep(std::uint32_t first, std::uint32_t last, std::uint32_t stride) {
    const std::uint32_t steps = (last - first) / stride + 1;
    const std::uint32_t threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
    std::vector<Mismatches> parts(threads);
    std::vector<std::thread> workers;
    for (std::uint32_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::uint32_t i = t; i < steps; i += threads)
                for (std::uint32_t sign : {0u, 0x80000000u}) parts[t].check(from_bits((first + i * stride) | sign));
        });
    for (std::thread& w : workers) w.join();
    Mismatches all;
    for (const Mismatches& part : parts) {
        if (part.count != 0 && all.count == 0) all.first = part.first;
        all.count += part.count;
    }
    return all;
}

// NaN payloads of both kinds, infinities, the ends of the reduction's domain,
// and the neighbours of every value where the work changes its way: π and 2π
// and 3π (passes), π/2 (reflection), 16 (where the alignment starts to drop
// bits of 2π) and 2^-10 (the polynomial's range checks).
std::vector<float> edge_values() {
    std::vector<float> out = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                              from_bits(0x7FC00000u), from_bits(0xFFC00000u), from_bits(0x7FC12345u),
                              from_bits(0x7F800001u), from_bits(0xFFBFFFFFu), from_bits(0x7FFFFFFFu),
                              0.0f, -0.0f, from_bits(1u), from_bits(0x80000001u), from_bits(0x007FFFFFu),
                              from_bits(0x00800000u), std::ldexp(1.0f, 27), from_bits(0x4D000001u),
                              from_bits(0x4D000002u), -std::ldexp(1.0f, 27), from_bits(0xCD000001u)};
    const float centres[] = {from_bits(0x40490FDBu), 2.0f * from_bits(0x40490FDBu),
                             3.0f * from_bits(0x40490FDBu), from_bits(0x3FC90FDBu), 16.0f, std::ldexp(1.0f, -10),
                             1.0f, 4.0f, 8.0f};
    for (float centre : centres)
        for (std::uint32_t step = 0; step <= 2; ++step)
            for (std::uint32_t sign : {0u, 0x80000000u}) {
                out.push_back(from_bits((bits(centre) + step) ^ sign));
                out.push_back(from_bits((bits(centre) - step) ^ sign));
            }
    return out;
}

TEST(ConsoleSineSweep, MatchesTheScalarRoutineAcrossFourTurns) {
    // Every 3rd pattern from 2^-10 up to 4π, some 2^26 angles in all, where
    // the fast lanes work and hand over to the general path; below, every
    // 1021st pattern (subnormals and ±0 included), where the general path
    // alone runs.
    const std::uint32_t top = bits(4.0f * from_bits(0x40490FDBu));
    const std::uint32_t low = bits(std::ldexp(1.0f, -10));
    const Mismatches dense = sweep(low, top, 3), sparse = sweep(0, low, 1021);
    EXPECT_EQ(dense.count, 0u) << "first at " << dense.first;
    EXPECT_EQ(sparse.count, 0u) << "first at " << sparse.first;
}

TEST(ConsoleSineSweep, MatchesTheScalarRoutineAtTheEdges) {
    Mismatches m;
    for (float x : edge_values()) m.check(x);
    // The largest arguments inside the domain take millions of passes: the
    // sine alone.
    for (float x : {from_bits(0x4CFFFFFFu), from_bits(0xCCFFFFFFu)})
        if (bits(console_sin(x)) != bits(frozen::console_sin(x))) m.add(x);
    EXPECT_EQ(m.count, 0u) << "first at " << m.first;
}

TEST(ConsoleSineSweep, PairsWithOneGeneralLaneKeepTheOtherLane) {
    // A lane that leaves the fast domain sends the pair to the general path;
    // the other lane must come back unchanged, in either position.
    const std::vector<float> edges = edge_values();
    const float ordinary[] = {0.25f, -1.0f, 2.5f, -6.0f, 9.0f};
    for (float e : edges) {
        for (float o : ordinary) {
            SCOPED_TRACE(hex(e) + " " + hex(o));
            const detail::SinePair p = detail::sin_pair(e, o), q = detail::sin_pair(o, e);
            EXPECT_EQ(hex(static_cast<float>(p.first)), hex(frozen::console_sin(e)));
            EXPECT_EQ(hex(static_cast<float>(p.second)), hex(frozen::console_sin(o)));
            EXPECT_EQ(hex(static_cast<float>(q.first)), hex(frozen::console_sin(o)));
            EXPECT_EQ(hex(static_cast<float>(q.second)), hex(frozen::console_sin(e)));
        }
    }
}

// Every pattern of magnitude below 2^10 and every NaN and infinity (beyond
// 2^10 both routines run the same passes, one per 2π, which would take hours).
TEST(ConsoleSineSweep, DISABLED_MatchesTheScalarRoutineForEveryAngleBelow1024) {
    const Mismatches below = sweep(0, 0x447FFFFFu, 1), beyond = sweep(0x7F800000u, 0x7FFFFFFFu, 1);
    EXPECT_EQ(below.count, 0u) << "first at " << below.first;
    EXPECT_EQ(beyond.count, 0u) << "first at " << beyond.first;
}

}  // namespace
}  // namespace gw
