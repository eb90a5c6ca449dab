/*
 * Pins the random generator to exact bits, so that a change of rounding, operation order or number
 * of draws shows at once. Most expected values come from the first word after seed 0, whose upper
 * half is the low 16 bits of a and whose lower half is the low 16 bits of b. Floats are compared
 * through bits() where the last place matters, and apply_random_spread() is checked both by
 * geometry and by one frozen result.
 */
#include "core/rng.hpp"

#include <cmath>
#include <cstdint>
#include <functional>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/float_bits.hpp"

namespace gw {
namespace {

using test::bits;

TEST(Rng, SeedsAndStepsToTheKnownValues) {
    Rng zero = Rng::from_seed(0);
    EXPECT_EQ(zero.a, 0x06595ADBu);
    EXPECT_EQ(zero.b, 0x208A5DE8u);
    EXPECT_EQ(zero.draws, 0u);
    // w = 0x4CC90162 keeps its 24 leading bits: 0x4CC90100.
    EXPECT_EQ(bits(zero.next_unit()), bits(0x4CC901p-24f));
    EXPECT_EQ(zero.a, 0x18F44CC9u);
    EXPECT_EQ(zero.b, 0x2C480162u);
    EXPECT_EQ(zero.draws, 1u);

    Rng level = Rng::for_level(0);
    EXPECT_EQ(level, Rng::from_seed(0x12345678u));
    EXPECT_EQ(level.a, 0x8E206E63u);
    EXPECT_EQ(level.b, 0x32BE0B90u);
    // The halves 0x1F10 and 0xF6AE form w = 0x1F10F6AE, which has 29 significant bits. A float
    // holds 24, so the low five are cut off: 0xAE becomes 0xA0.
    EXPECT_EQ(bits(level.next_unit()), bits(0x1F10F6A0p-32f));
    EXPECT_EQ(level.a, 0x1E521F10u);
    EXPECT_EQ(level.b, 0x0573F6AEu);
}

TEST(Rng, UnitValueNeverReachesOneAndAZeroHalfStaysZero) {
    Rng top;
    top.a = 0xFFFFu;
    top.b = 0xFFFFu;
    // unit() reads the state without stepping it. The word 0xFFFFFFFF is cut to 0xFFFFFF00, giving
    // 1 - 2^-24; rounding to nearest would give 1.0.
    EXPECT_EQ(bits(top.unit()), bits(1.0f - 0x1p-24f));

    Rng half;
    half.a = 0;
    half.b = 5;
    for (int i = 0; i < 10; ++i) half.step();
    EXPECT_EQ(half.a, 0u);
}

TEST(Rng, EveryOperationStepsOnceWhateverItsArgument) {
    struct Row {
        const char* name;
        std::function<double(Rng&)> draw;
        double expected;  // NaN: any value
    };
    // With w = 0x4CC90162, below_int(65536) leaves the low half, 0x0162, and below(1) the unit
    // value itself.
    const Row rows[] = {
        {"below 0", [](Rng& r) { return r.below(0.0f); }, 0.0},
        {"centered 0", [](Rng& r) { return r.centered(0.0f); }, 0.0},
        {"range 0 0", [](Rng& r) { return r.range(0.0f, 0.0f); }, 0.0},
        {"below_int 1", [](Rng& r) { return r.below_int(1); }, 0.0},
        {"below_int 65536", [](Rng& r) { return r.below_int(65536); }, 0x0162},
        {"coin", [](Rng& r) { return r.coin(); }, 0.0},
        {"below 1", [](Rng& r) { return r.below(1.0f); }, 0x4CC901p-24},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rng rng = Rng::from_seed(0);
        // The copy is stepped by hand, so equality at the end shows that even a zero range used up
        // one step, no more and no less.
        Rng stepped = rng;
        stepped.step();
        EXPECT_EQ(row.draw(rng), row.expected);
        EXPECT_EQ(rng, stepped);
    }
}

TEST(Rng, DifferencesAreExactSumsWithoutAlignment) {
    // p = u·2^-10 lies 12 binary places below 1.0: the console's adder would drop
    // 11 of its bits, the exact difference keeps them before rounding toward zero.
    Rng rng = Rng::from_seed(0);
    // The result is u times the first argument, minus the second. In units of 2^-24, p is 0x4CC901
    // / 1024 = 4914.25, and 16777216 - 4914.25 = 16772301.75 is cut to 16772301 = 0xFFECCD.
    EXPECT_EQ(bits(rng.range(0x1p-10f, 1.0f)), bits(-0xFFECCDp-24f));
    rng = Rng::from_seed(0);
    EXPECT_EQ(bits(rng.centered(2.0f)), bits(0x4CC901p-23f - 1.0f));
}

TEST(RandomSpread, DrawsThreeTimesAndStaysInsideItsCone) {
    Rng rng = Rng::from_seed(7);
    // The input has length 2 and the result length 1, so the direction is normalised even when the
    // spread is zero.
    const Vec3 none = apply_random_spread({0.0f, 0.0f, 2.0f}, 0.0f, rng);
    EXPECT_EQ(rng.draws, 3u);
    EXPECT_EQ(none, (Vec3{0.0f, 0.0f, 1.0f}));

    const Vec3 dir{0.6f, 0.0f, 0.8f};
    for (int i = 0; i < 2000; ++i) {
        const Vec3 v = apply_random_spread(dir, 10.0f, rng);
        const double length = std::sqrt(double{v.x} * v.x + double{v.y} * v.y + double{v.z} * v.z);
        EXPECT_NEAR(length, 1.0, 1e-6);
        const double cosine = (double{v.x} * dir.x + double{v.y} * dir.y + double{v.z} * dir.z) / length;
        // A larger angle has a smaller cosine, so this lower bound keeps the angle within 0.0141
        // radians.
        EXPECT_GE(cosine, std::cos(0.0141));
    }
    EXPECT_EQ(rng.draws, 3u + 3u * 2000u);

    // The bits of one draw, frozen: console products, plain sums and divisions.
    Rng frozen = Rng::from_seed(1);
    const Vec3 v = apply_random_spread({0.0f, 1.0f, 0.0f}, 5.0f, frozen);
    EXPECT_EQ(fmt::format("{:08x} {:08x} {:08x}", bits(v.x), bits(v.y), bits(v.z)), "39a14201 3f7ffffc ba22b143");
}

}  // namespace
}  // namespace gw
