// A plain reading of how the AI point and cover point builders place a point
// in the navigation network, for checking the builders against: every node of
// every usable path ranked by (not within 4 in height, horizontal distance),
// the first of equals winning. Random nets on a whole-number grid give many
// exact ties between areas.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/tick/tick.hpp"
#include "support/game/nav/plain_graph.hpp"

namespace gw::test {

inline std::optional<std::uint64_t> nearest_area_by_scan(std::span<const nav::NavPath> areas, Vec3 q) {
    std::optional<std::uint64_t> found;
    std::pair<int, float> best{2, 0.0f};
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if ((areas[i].flags & 0x0D) != 0) continue;
        for (const nav::NavNode& n : areas[i].nodes) {
            const float dx = n.x - q.x, dz = n.z - q.z;
            const std::pair<int, float> key{std::fabs(n.y - q.y) < 4.0f ? 0 : 1, std::sqrt(dz * dz + dx * dx)};
            if (!found || key < best) {
                found = i;
                best = key;
            }
        }
    }
    return found;
}

// A path with these flags and a node at each point, without links.
inline nav::NavPath nav_area(std::uint32_t flags, const std::vector<Vec3>& points) {
    return plain_path(points, {}, flags);
}

// Six areas of three nodes on whole-number points, one area in four flagged.
inline std::vector<nav::NavPath> random_grid_net(std::mt19937& gen) {
    std::uniform_int_distribution<int> c(-6, 6);
    std::uniform_int_distribution<int> flag(0, 15);
    std::vector<nav::NavPath> areas;
    for (int i = 0; i < 6; ++i) {
        const int f = flag(gen);
        std::vector<Vec3> points;
        for (int k = 0; k < 3; ++k) points.push_back({float(c(gen)), float(c(gen)), float(c(gen))});
        areas.push_back(plain_path(points, {}, static_cast<std::uint32_t>(f < 12 ? (f & 2) : f)));
    }
    return areas;
}

}  // namespace gw::test
