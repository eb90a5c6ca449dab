// Navigation graphs for the route tests and benchmarks: AI paths written by
// the level kit and built by the graph builder over a kit world (empty unless
// the caller adds models), plus the path shapes they use most.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/aipath.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"
#include "support/game/kit/level_kit.hpp"

namespace gw::test {

struct NavLevel {
    std::unique_ptr<world::World> world;
    nav::NavGraph graph;
};

// The paths' graph over the kit's world; `kit` may already hold models.
inline NavLevel nav_level(kit::LevelKit& kit, const std::vector<kit::AiPathDesc>& paths) {
    std::vector<AiPath> files;
    for (const kit::AiPathDesc& p : paths) {
        kit.ai_path(p);
        files.push_back(kit::ai_path(p));
    }
    NavLevel out;
    out.world = kit.world();
    out.graph = nav::build_nav_graph(files, *out.world, 0);
    return out;
}

inline NavLevel nav_level(const std::vector<kit::AiPathDesc>& paths) {
    kit::LevelKit kit;
    kit.primary();
    return nav_level(kit, paths);
}

// Node words: the first is the node's flags.
inline kit::AiNode nav_node(Vec3 position, std::uint32_t flags = 0) { return {{flags}, position}; }

// Nodes at the points in order, each linked to the next (and the last to the
// first when closed).
inline kit::AiPathDesc chain_path(const std::vector<Vec3>& points, std::uint32_t path_flags = 0) {
    kit::AiPathDesc p{.name = "chain", .flags = path_flags};
    for (const Vec3& q : points) p.nodes.push_back(nav_node(q));
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        p.links.emplace_back(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1));
    if ((path_flags & kit::ai_path_flag::CLOSED) != 0 && points.size() > 2)
        p.links.emplace_back(static_cast<std::uint16_t>(points.size() - 1), std::uint16_t{0});
    return p;
}

// A `columns` × `rows` grid of nodes `spacing` apart on the floor from
// `corner` (x across, z down, row by row), linked to the right and below and,
// with `diagonals`, along both diagonals of each cell.
inline kit::AiPathDesc grid_path(int columns, int rows, float spacing, bool diagonals, Vec3 corner = {}) {
    kit::AiPathDesc p{.name = "grid"};
    const auto at = [&](int c, int r) { return static_cast<std::uint16_t>(r * columns + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            p.nodes.push_back(nav_node(
                {corner.x + spacing * static_cast<float>(c), corner.y, corner.z + spacing * static_cast<float>(r)}));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (c + 1 < columns) p.links.emplace_back(at(c, r), at(c + 1, r));
            if (r + 1 < rows) p.links.emplace_back(at(c, r), at(c, r + 1));
            if (diagonals && c + 1 < columns && r + 1 < rows) {
                p.links.emplace_back(at(c, r), at(c + 1, r + 1));
                p.links.emplace_back(at(c + 1, r), at(c, r + 1));
            }
        }
    return p;
}

// A wall path of one wall from a to b (its base line on the floor).
inline kit::AiPathDesc wall_path(Vec3 a, Vec3 b) {
    return {.name = "wall",
            .flags = kit::ai_path_flag::WALL,
            .nodes = {{{}, a}, {{}, b}},
            .links = {{std::uint16_t{0}, std::uint16_t{1}}}};
}

}  // namespace gw::test
