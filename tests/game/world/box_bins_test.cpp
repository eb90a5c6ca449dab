/*
 * Checks BoxBins against plain linear scans over seeded random boxes. odd_boxes makes the input,
 * the bins are built from it, and each probe compares what they list with what holds or meets_xz
 * says of the boxes. The bins may list boxes that miss the probe, but they may not leave out one
 * that the scan finds, repeat an index or break ascending order. Both tests check the order first,
 * because the binary searches after it depend on sorted input.
 */
#include "game/world/box_bins.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "support/game/world/geometry_kit.hpp"

namespace gw::world {
namespace {

// Faces count as inside, so a flat box still holds the points on it. A reversed or NaN bound fails
// one of the comparisons for every point, so such a box holds nothing.
bool holds(const BinnedBox& b, const Vec3& p) {
    return b.min.x <= p.x && p.x <= b.max.x && b.min.y <= p.y && p.y <= b.max.y && b.min.z <= p.z && p.z <= b.max.z;
}

// Height is ignored. A reversed box can still meet a range that spans both its ends: with min.x 5
// and max.x 2, the range 0 to 10 passes in x because 5 <= 10 and 0 <= 2, so near_range has to list
// it if z passes too.
bool meets_xz(const BinnedBox& b, const Vec3& low, const Vec3& high) {
    return b.min.x <= high.x && low.x <= b.max.x && b.min.z <= high.z && low.z <= b.max.z;
}

// Boxes of every size, a few reversed, flat, infinite or NaN, and one as big
// as the level; indices ascending with gaps.
std::vector<BinnedBox> odd_boxes(test::SplitMix64& rng, std::size_t count) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<BinnedBox> boxes;
    std::uint32_t index = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Steps of 1 to 3 make the indices differ from the positions in the vector, so mixing up
        // the two would show.
        index += 1 + static_cast<std::uint32_t>(rng.below(3));
        const Vec3 min{rng.grid(-100, 100, 0.5f), rng.grid(-5, 5, 0.5f), rng.grid(-100, 100, 0.5f)};
        const float w = rng.one_in(8) ? rng.grid(0, 120, 0.5f) : rng.grid(0, 6, 0.5f);
        BinnedBox b{index, min, {min.x + w, min.y + rng.grid(0, 6, 0.5f), min.z + rng.grid(0, 6, 0.5f)}};
        switch (rng.below(40)) {
            case 0: std::swap(b.min.x, b.max.x); break;
            case 1: b.max.z = inf; break;
            case 2: b.min.x = -inf; break;
            case 3: b.max.x = nan; break;
            case 4: b.min = {-200, -10, -200}, b.max = {200, 10, 200}; break;
            default: break;
        }
        boxes.push_back(b);
    }
    return boxes;
}

TEST(BoxBins, ListsEveryHoldingBoxInIndexOrderAsAFullScanWould) {
    test::SplitMix64 rng(0xB1B5);
    for (const std::size_t count : {0u, 1u, 7u, 300u, 3000u}) {
        const std::vector<BinnedBox> boxes = odd_boxes(rng, count);
        const BoxBins bins(boxes);
        for (int probe = 0; probe < 2000; ++probe) {
            Vec3 p{rng.grid(-130, 130, 0.5f), rng.grid(-6, 12, 0.5f), rng.grid(-130, 130, 0.5f)};
            // No box ends at x = infinity and NaN fails every comparison, so for these two probes
            // the scan finds nothing; the bins must still give a sorted list without repeats.
            if (probe % 100 == 1) p.x = std::numeric_limits<float>::infinity();
            if (probe % 100 == 2) p.z = std::numeric_limits<float>::quiet_NaN();
            std::vector<std::uint32_t> scanned, binned;
            for (const BinnedBox& b : boxes)
                if (holds(b, p)) scanned.push_back(b.index);
            std::vector<std::uint32_t> seen;
            bins.for_each_near(p, [&](std::uint32_t i) {
                seen.push_back(i);
                return true;
            });
            ASSERT_TRUE(std::is_sorted(seen.begin(), seen.end()));
            ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
            for (const BinnedBox& b : boxes)
                if (std::binary_search(seen.begin(), seen.end(), b.index) && holds(b, p)) binned.push_back(b.index);
            ASSERT_EQ(binned, scanned) << count << " boxes, probe " << probe;
        }
    }
}

TEST(BoxBins, ARangeListsEveryBoxMeetingItOnceInIndexOrder) {
    test::SplitMix64 rng(0xB1B6);
    const std::vector<BinnedBox> boxes = odd_boxes(rng, 2000);
    const BoxBins bins(boxes);
    for (int probe = 0; probe < 1000; ++probe) {
        const Vec3 low{rng.grid(-130, 130, 0.5f), 0, rng.grid(-130, 130, 0.5f)};
        const Vec3 high{low.x + rng.grid(0, 30, 0.5f), 0, low.z + rng.grid(0, 30, 0.5f)};
        const std::vector<std::uint32_t> near = bins.near_range(low, high);
        ASSERT_TRUE(std::is_sorted(near.begin(), near.end()));
        ASSERT_EQ(std::adjacent_find(near.begin(), near.end()), near.end());
        for (const BinnedBox& b : boxes) {
            if (meets_xz(b, low, high)) {
                ASSERT_TRUE(std::binary_search(near.begin(), near.end(), b.index)) << "box " << b.index;
            }
        }
    }
    // A range with a NaN end cannot be binned: every box comes back.
    EXPECT_EQ(bins.near_range({std::numeric_limits<float>::quiet_NaN(), 0, 0}, {1, 0, 1}).size(), boxes.size());
}

}  // namespace
}  // namespace gw::world
