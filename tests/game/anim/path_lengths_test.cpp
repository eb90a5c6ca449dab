#include "game/anim/path_lengths.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "support/model/anim_builder.hpp"

namespace gw::objects {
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

TEST(PathLengthTable, CountsStillSegmentsAsAHundredth) {
    const auto table = path_length_table(track(5, {}), 0x7, 0);
    ASSERT_TRUE(table.has_value());
    ASSERT_EQ(table->segments, 3u);  // open: n = K − 1 = 4 points
    EXPECT_EQ(table->lengths, (std::vector<float>{0.01f, 0.01f + 0.01f, 0.01f + 0.01f + 0.01f}));
    EXPECT_EQ(table->total, table->lengths.back());
    // Closed: n = K points, still ending at key K.
    EXPECT_EQ(path_length_table(track(5, {}), 0x7, 1)->segments, 4u);
}

TEST(PathLengthTable, HasNoneForOnePointOrLess) {
    EXPECT_FALSE(path_length_table(track(2, {}), 0x7, 0).has_value());
    EXPECT_FALSE(path_length_table(track(1, {}), 0x7, 1).has_value());
    EXPECT_FALSE(path_length_table(track(0, {}), 0x7, 1).has_value());  // 0 keys count as 1
    EXPECT_TRUE(path_length_table(track(2, {}), 0x7, 1).has_value());
    EXPECT_FALSE(path_length_table(track(2, {}), 0x7, 2).has_value());  // only 1 means closed
}

TEST(PathLengthTable, MeasuresOnlyTheMaskedAxes) {
    // x = 3t, y = 4t, z = t²: each segment moves 3 across, 4 up and 2t + 1 along z.
    const AnimChannelBlock path = track(6, {{{0.0f, 3.0f, 0.0f}, {0.0f, 4.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}});
    const auto vertical = path_length_table(path, 0x2, 0);
    ASSERT_TRUE(vertical.has_value());
    EXPECT_EQ(vertical->lengths, (std::vector<float>{4.0f, 8.0f, 12.0f, 16.0f}));
    const auto ground = path_length_table(path, 0x1, 1);
    EXPECT_EQ(ground->lengths, (std::vector<float>{3.0f, 6.0f, 9.0f, 12.0f, 15.0f}));
    EXPECT_EQ(ground->total, 15.0f);

    // Every axis against a double-precision sum.
    const auto all = path_length_table(path, 0x7, 1);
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

}  // namespace
}  // namespace gw::objects
