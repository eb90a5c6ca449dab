/*
 * Checks nearest_nav_node, which answers with the index of a path, not of a node, or with nothing
 * when no path counts. The first test fixes the ranking with hand-placed nodes: a node less than 4
 * off in height beats one further off, then horizontal distance decides, then the earlier path.
 * The second holds the function to a plain scan of the same rule over 300 random nets.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "game/nav/graph.hpp"
#include "support/game/nav/nav_scan.hpp"
#include "support/game/nav/plain_graph.hpp"

namespace gw::nav {
namespace {

TEST(NearestNavNode, NearBeatsFarAndTiesKeepTheFirst) {
    const Vec3 q{0, 0, 0};
    EXPECT_EQ(nearest_nav_node({}, q), std::nullopt);
    // Far (5 above) but close, then near but 10 away: the near one.
    std::vector<NavPath> areas = {test::nav_area(0, {{0.1f, 5, 0}}), test::nav_area(0, {{10, 3.9f, 0}})};
    EXPECT_EQ(nearest_nav_node(areas, q), 1u);
    // Only far nodes: the nearest of them.
    areas = {test::nav_area(0, {{3, 5, 0}}), test::nav_area(0, {{1, -6, 0}})};
    EXPECT_EQ(nearest_nav_node(areas, q), 1u);
    // Equal distance: the earlier stays.
    areas = {test::nav_area(0, {{0, 0, 2}}), test::nav_area(0, {{2, 0, 0}})};
    EXPECT_EQ(nearest_nav_node(areas, q), 0u);
    // Skipped flags 0x01, 0x04, 0x08; 0x02 counts.
    for (const std::uint32_t f : {0x01u, 0x04u, 0x08u})
        EXPECT_EQ(nearest_nav_node(std::vector{test::nav_area(f, {{0, 0, 0}})}, q), std::nullopt) << int(f);
    EXPECT_EQ(nearest_nav_node(std::vector{test::nav_area(0x02, {{0, 0, 0}})}, q), 0u);
}

TEST(NearestNavNode, MatchesALinearScanOnRandomNets) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> c(-20.0f, 20.0f);
    std::uniform_int_distribution<int> flag(0, 15);
    for (int round = 0; round < 300; ++round) {
        std::vector<NavPath> areas;
        for (int i = 0; i < 8; ++i) {
            // Two draws: about a quarter of the paths get a fresh value from 0 to 15, which may be
            // 0 again; the rest stay unflagged.
            const std::uint32_t flags = static_cast<std::uint32_t>(flag(gen) < 12 ? 0 : flag(gen));
            std::vector<Vec3> points;
            for (int k = 0; k < 5; ++k) {
                // Heights run from -5 to 5, so differences fall on both sides of the limit of 4.
                const float x = c(gen), y = c(gen) / 4;
                points.push_back({x, y, c(gen)});
            }
            areas.push_back(test::plain_path(points, {}, flags));
        }
        const Vec3 q{c(gen), c(gen) / 4, c(gen)};
        // The rule read as a ranking: (not near, distance) smallest, the first of equals.
        std::optional<std::uint64_t> want;
        std::pair<int, double> best{2, 0};
        for (std::size_t i = 0; i < areas.size(); ++i) {
            if (areas[i].flags & 0x0D) continue;
            for (const NavNode& n : areas[i].nodes) {
                // The sum is rounded to float before the root, so distances that differ only in
                // double count as equal, and the strict comparison below leaves the earlier path.
                const double dx = double(n.x) - q.x, dz = double(n.z) - q.z;
                const std::pair<int, double> key{std::fabs(n.y - q.y) < 4.0f ? 0 : 1,
                                                 double(std::sqrt(float(dx * dx + dz * dz)))};
                if (!want || key < best) {
                    want = i;
                    best = key;
                }
            }
        }
        EXPECT_EQ(nearest_nav_node(areas, q), want) << round;
    }
}

}  // namespace
}  // namespace gw::nav
