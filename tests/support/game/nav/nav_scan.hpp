// A plain reading of how the AI point and cover point builders place a point
// in the navigation network, for checking the builders against: every node of
// every usable area ranked by (not within 4 in height, horizontal distance),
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

namespace gw::test {

inline std::optional<std::uint64_t> nearest_area_by_scan(std::span<const ai::NavArea> areas, Vec3 q) {
    std::optional<std::uint64_t> found;
    std::pair<int, float> best{2, 0.0f};
    for (std::size_t i = 0; i < areas.size(); ++i) {
        if ((areas[i].flags & 0x0D) != 0) continue;
        for (const ai::NavNode& n : areas[i].nodes) {
            const float dx = n.position.x - q.x, dz = n.position.z - q.z;
            const std::pair<int, float> key{std::fabs(n.position.y - q.y) < 4.0f ? 0 : 1, std::sqrt(dz * dz + dx * dx)};
            if (!found || key < best) {
                found = i;
                best = key;
            }
        }
    }
    return found;
}

// An area with these flags and a node at each point.
inline ai::NavArea nav_area(std::uint8_t flags, std::vector<Vec3> points) {
    ai::NavArea a;
    a.flags = flags;
    for (Vec3 p : points) a.nodes.push_back({p, 0, {}});
    return a;
}

// Six areas of three nodes on whole-number points, one area in four flagged.
inline std::vector<ai::NavArea> random_grid_net(std::mt19937& gen) {
    std::uniform_int_distribution<int> c(-6, 6);
    std::uniform_int_distribution<int> flag(0, 15);
    std::vector<ai::NavArea> areas(6);
    for (ai::NavArea& a : areas) {
        const int f = flag(gen);
        a.flags = static_cast<std::uint8_t>(f < 12 ? (f & 2) : f);
        for (int k = 0; k < 3; ++k) a.nodes.push_back({{float(c(gen)), float(c(gen)), float(c(gen))}, 0, {}});
    }
    return areas;
}

}  // namespace gw::test
