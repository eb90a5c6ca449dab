// Navigation paths made in memory, without a world or a level file: nodes at
// the given points (not raised), links as given with their lengths and each
// node's link list filled as the graph builder fills it. For tests of the
// guard code, which reads a graph but never builds one.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/nav/graph.hpp"

namespace gw::test {

using LinkEnds = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

inline nav::NavPath plain_path(const std::vector<Vec3>& points, const LinkEnds& links = {}, std::uint32_t flags = 0,
                               const std::vector<std::uint32_t>& node_flags = {}) {
    nav::NavPath p;
    p.name = "plain";
    p.flags = flags;
    for (std::size_t i = 0; i < points.size(); ++i)
        p.nodes.push_back(
            {std::nullopt, points[i].x, points[i].y, points[i].z, i < node_flags.size() ? node_flags[i] : 0});
    p.node_links.resize(points.size());
    for (std::size_t i = 0; i < links.size(); ++i) {
        const auto [a, b] = links[i];
        nav::NavLink l{0.0f, a, b};
        if (a < points.size() && b < points.size()) {
            const float dx = points[b].x - points[a].x, dy = points[b].y - points[a].y, dz = points[b].z - points[a].z;
            l.length = std::sqrt((dx * dx + dy * dy) + dz * dz);
        }
        p.links.push_back(l);
        if (a < points.size()) p.node_links[a].push_back(static_cast<std::uint16_t>(i));
        if (b != a && b < points.size()) p.node_links[b].push_back(static_cast<std::uint16_t>(i));
    }
    return p;
}

// Links from each point to the next.
inline LinkEnds chain_links(std::size_t nodes) {
    LinkEnds out;
    for (std::size_t i = 0; i + 1 < nodes; ++i)
        out.emplace_back(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1));
    return out;
}

// A wall from a to b in no zone, unmarked.
inline nav::NavWall plain_wall(Vec3 a, Vec3 b, float headroom_a, float headroom_b) {
    nav::NavWall w;
    w.a = a;
    w.b = b;
    w.headroom_a = headroom_a;
    w.headroom_b = headroom_b;
    return w;
}

// A graph of the given paths with the guards' usual limits.
inline nav::NavGraph plain_graph(std::vector<nav::NavPath> paths) {
    nav::NavGraph g;
    g.paths = std::move(paths);
    return g;
}

}  // namespace gw::test
