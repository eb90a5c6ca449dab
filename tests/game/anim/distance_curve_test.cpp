#include "game/anim/distance_curve.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/console_math.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::anim {
namespace {

// Channels whose value at key k is the polynomial in t = k − 1.
AnimChannelBlock track(std::uint16_t keys, const std::array<std::array<float, 3>, 3>& coefficients) {
    test::AnimBlockSpec spec;
    spec.frame_count = keys;
    for (const auto& c : coefficients)
        spec.channels.push_back({{{1000, {c[0], c[1], c[2], std::nullopt, std::nullopt, std::nullopt}}}, std::nullopt});
    auto block = parse_anim_channels(test::anim_entry(spec));
    EXPECT_TRUE(block.has_value());
    return block ? *block : AnimChannelBlock{};
}

TEST(RootDistanceCurve, CountsStillSegmentsAsAHundredth) {
    const auto table = root_distance_curve(track(5, {}), 0x7, 0);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->steps, 3u);  // open: n = K − 1 = 4 points
    EXPECT_EQ(table->lengths, (std::vector<float>{0.01f, 0.01f + 0.01f, 0.01f + 0.01f + 0.01f}));
    EXPECT_EQ(table->total, table->lengths.back());
    // Closed: n = K points, still ending at key K.
    EXPECT_EQ(root_distance_curve(track(5, {}), 0x7, 1)->steps, 4u);
}

TEST(RootDistanceCurve, HasNoneForOnePointOrLess) {
    EXPECT_FALSE(root_distance_curve(track(2, {}), 0x7, 0).has_value());
    EXPECT_FALSE(root_distance_curve(track(1, {}), 0x7, 1).has_value());
    EXPECT_FALSE(root_distance_curve(track(0, {}), 0x7, 1).has_value());  // 0 keys count as 1
    EXPECT_TRUE(root_distance_curve(track(2, {}), 0x7, 1).has_value());
    EXPECT_FALSE(root_distance_curve(track(2, {}), 0x7, 2).has_value());  // only 1 means closed
}

TEST(RootDistanceCurve, MeasuresOnlyTheMaskedAxes) {
    // x = 3t, y = 4t, z = t²: each segment moves 3 across, 4 up and 2t + 1 along z.
    const AnimChannelBlock path = track(6, {{{0.0f, 3.0f, 0.0f}, {0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}});
    const auto vertical = root_distance_curve(path, 0x2, 0);
    ASSERT_TRUE(vertical.has_value());
    EXPECT_EQ(vertical->lengths, (std::vector<float>{4.0f, 8.0f, 12.0f, 16.0f}));
    const auto ground = root_distance_curve(path, 0x1, 1);
    EXPECT_EQ(ground->lengths, (std::vector<float>{3.0f, 6.0f, 9.0f, 12.0f, 15.0f}));
    EXPECT_EQ(ground->total, 15.0f);

    // Every axis against a double-precision sum.
    const auto all = root_distance_curve(path, 0x7, 1);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->lengths.size(), 5u);
    double sum = 0.0;
    for (int i = 1; i <= 5; ++i) {
        const double dz = double(i) * i - double(i - 1) * (i - 1);
        sum += std::sqrt(9.0 + 16.0 + dz * dz);
        EXPECT_NEAR(all->lengths[static_cast<std::size_t>(i - 1)], sum, 1e-6 * sum) << i;
    }
    EXPECT_NEAR(all->total, sum, 1e-6 * sum);
}

DistanceCurve curve_of(std::vector<float> lengths, std::uint32_t steps) {
    DistanceCurve c{std::move(lengths), 0.0f, steps};
    c.total = c.lengths.empty() ? 0.0f : c.lengths.back();
    return c;
}

// The loop as the game wrote it, kept to compare ordinary distances bit for bit.
float written_wrap(float d, float l) {
    while (d >= l) d = d - l;
    while (d < 0.0f) d = d + l;
    return d;
}

// The frame position by a linear scan: k = the number of entries 1..F (past
// the table, its last) that do not exceed d.
float scanned_position(const DistanceCurve& c, float d) {
    const auto entry = [&](std::uint64_t k) { return c.lengths[std::min<std::uint64_t>(k, c.lengths.size()) - 1]; };
    std::uint64_t k = 0;
    for (std::uint64_t i = 1; i <= c.steps; ++i)
        if (entry(i) <= d) k = i;
    const float hi = entry(k + 1), lo = k > 0 ? entry(k) : 0.0f;
    const float frac = hi - lo > 0.0f ? (d - lo) / (hi - lo) : -0.0f;
    return frac + static_cast<float>(k + 1);
}

TEST(CurveFrameAt, WrapsTheDistanceAndFindsItsFrame) {
    const DistanceCurve c = curve_of({1.0f, 2.0f, 4.0f, 5.0f}, 4);  // L = 5
    float d = 7.5f;                                                 // 1.5 L wraps to 0.5 L
    EXPECT_EQ(curve_frame_at(c, d, 0.0f, true), 3.25f);             // a quarter of the way from entry 2 to 3
    EXPECT_EQ(d, 2.5f);
    for (const auto& [k, at] : {std::pair{1, 1.0f}, std::pair{2, 2.0f}, std::pair{3, 4.0f}}) {
        d = at;  // exactly on entry k: k + 1 with fraction 0
        EXPECT_EQ(curve_frame_at(c, d, 0.0f, true), static_cast<float>(k + 1)) << k;
    }
    d = -1.0f;
    EXPECT_EQ(curve_frame_at(c, d, 0.0f, true), 4.0f);
    EXPECT_EQ(d, 4.0f);
    d = 0.0f;
    EXPECT_EQ(curve_frame_at(c, d, 0.0f, true), 1.0f);

    // Relative to a reference: forward frames ahead, backward frames behind (negative).
    d = 2.5f;  // p = 3.25
    EXPECT_EQ(curve_frame_at(c, d, 1.0f, true), 2.25f);
    EXPECT_EQ(curve_frame_at(c, d, 4.0f, true), (5.0f - 4.0f) + 3.25f);
    EXPECT_EQ(curve_frame_at(c, d, 4.0f, false), 3.25f - 4.0f);
    EXPECT_EQ(curve_frame_at(c, d, 1.0f, false), -(1.0f + (5.0f - 3.25f)));
}

TEST(CurveFrameAt, AnswersZeroWithoutStepsLengthOrAFiniteDistance) {
    const DistanceCurve c = curve_of({1.0f, 1.5f}, 2);
    const std::pair<DistanceCurve, float> cases[] = {
        {curve_of({1.0f, 1.5f}, 0), 0.7f},  // no steps
        {curve_of({}, 3), 0.7f},            // steps but an empty table
        {curve_of({0.0f}, 1), 0.7f},        // no length
        {curve_of({-1.0f}, 1), 0.7f},      {curve_of({NAN}, 1), 0.7f}, {c, INFINITY}, {c, -INFINITY}, {c, NAN},
    };
    for (const auto& [curve, distance] : cases) {
        float d = distance;
        EXPECT_EQ(curve_frame_at(curve, d, 0.0f, true), 0.0f) << distance;
        EXPECT_EQ(float_bits(d), float_bits(distance));
    }
}

TEST(CurveFrameAt, FarDistancesEndOnARemainder) {
    // Past about 2^24 lengths a subtraction no longer changes d.
    const DistanceCurve c = curve_of({0.5f, 1.0f, 1.5f}, 3);
    for (const float far : {1e9f, -1e9f, 3.0e38f}) {
        float d = far;
        const float p = curve_frame_at(c, d, 0.0f, true);
        EXPECT_GE(d, 0.0f);
        EXPECT_LT(d, 1.5f);
        EXPECT_EQ(p, scanned_position(c, d)) << far;
    }
}

TEST(CurveFrameAt, MatchesTheWrittenLoopAndALinearScanOnRandomTables) {
    std::uint64_t s = 0x67;
    const auto next = [&s] {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    const auto uniform = [&] { return static_cast<float>(next() >> 40) / 16777216.0f; };
    for (int table = 0; table < 200; ++table) {
        std::vector<float> lengths;
        float sum = 0.0f;
        const std::size_t n = 1 + next() % 24;
        for (std::size_t i = 0; i < n; ++i) {
            if (next() % 4 != 0) sum += 0.01f + uniform() * 3.0f;  // a quarter repeat the entry before
            lengths.push_back(sum);
        }
        if (sum == 0.0f) continue;
        // Some tables have fewer entries than steps: the last entry stands for the rest.
        const auto steps = static_cast<std::uint32_t>(n + (table % 3 == 0 ? next() % 5 : 0));
        const DistanceCurve c = curve_of(lengths, steps);
        for (int q = 0; q < 50; ++q) {
            const float distance = (uniform() * 7.0f - 2.0f) * sum;
            const float wrapped = written_wrap(distance, sum);
            float d = distance;
            const float p = curve_frame_at(c, d, 0.0f, true);
            ASSERT_EQ(float_bits(d), float_bits(wrapped)) << distance;
            ASSERT_EQ(float_bits(p), float_bits(scanned_position(c, wrapped))) << table << " " << distance;
        }
        for (const float on : lengths) {  // every exact entry below the total
            if (on >= sum) continue;
            float d = on;
            ASSERT_EQ(curve_frame_at(c, d, 0.0f, true), scanned_position(c, on));
        }
    }
}

}  // namespace
}  // namespace gw::anim
