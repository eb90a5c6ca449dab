// Cel graphs for the tests of the room-cel queries and the tables built on
// them: room and object cels, the collision world of a graph with geometry
// filed per cel, and a plain reference scan for the box rule of point
// location, written for clarity rather than speed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/cel_graph.hpp"
#include "game/world/world.hpp"
#include "support/game/kit/level_kit.hpp"
#include "support/game/world/cel_graph_kit.hpp"
#include "support/game/world/geometry_kit.hpp"

namespace gw::test {

// A room cel (kind 0xC023, the room flag) over the box.
inline world::CelGraphCell room_cel(Vec3 min, Vec3 max) { return box_cell(min, max, 0xC023); }

// An object cel of `kind` (no flags) over the box, its sphere the box's.
inline world::CelGraphCell object_cel(Vec3 min, Vec3 max, std::uint32_t kind = 0x8019) {
    world::CelGraphCell c = box_cell(min, max, kind);
    c.flags = kind;
    return c;
}

// The collision world of a graph whose cel k holds the triangles
// geometry[k] (an empty list: no geometry in that cel). Every cel is a cell
// of the world, located in when it carries the room flag.
inline std::unique_ptr<world::World> cel_world(const world::CelGraph& graph, const std::vector<Triangles>& geometry) {
    kit::LevelKit kit;
    const std::size_t part = kit.primary();
    std::vector<world::CellMapping> mapping;
    for (std::size_t k = 0; k < geometry.size(); ++k) {
        if (geometry[k].empty()) continue;
        const EntityRef model = kit.model({.name = "cel " + std::to_string(k), .collision = geometry[k]});
        kit.place_instance(part, model, 0x0001, identity_transform());
        mapping.push_back({true, static_cast<std::uint32_t>(k)});
    }
    world::WorldCellInput cells;
    for (const world::CelGraphCell& c : graph.cells) {
        cells.cell_boxes.push_back({c.box_min, c.box_max});
        cells.cell_locate.push_back((c.flags & (0x04u << 16)) != 0 ? 1 : 0);
    }
    std::unique_ptr<world::World> world = kit.world(cells);
    world->group_nodes_by_cell(mapping);
    return world;
}

// A floor facing up and a ceiling facing down, 16 wide around the origin.
inline Triangles floor_at(float y) { return floor_grid({-8, y, -8}, 1, 1, 16); }
inline Triangles ceiling_at(float y) { return flipped(floor_at(y)); }
inline Triangles floor_and_ceiling(float floor, float ceiling) {
    Triangles t = floor_at(floor);
    append(t, ceiling_at(ceiling));
    return t;
}

// The room cel that holds `p` by the box rule: among the first 64 room cels
// (flag bit 18) whose boxes hold the point, the one whose floor or ceiling is
// nearest, when that is under 256; the earliest on ties; else the first.
inline std::optional<std::uint64_t> plain_room_at(const world::CelGraph& graph, const Vec3& p) {
    struct Candidate {
        std::uint64_t cel;
        float margin;
    };
    std::vector<Candidate> candidates;
    for (std::uint64_t i = 0; i < graph.cells.size(); ++i) {
        const world::CelGraphCell& c = graph.cells[i];
        const bool room = (c.flags >> 16 & 0xFF) & 0x04;
        const bool inside = c.box_min.x <= p.x && p.x <= c.box_max.x && c.box_min.y <= p.y && p.y <= c.box_max.y &&
                            c.box_min.z <= p.z && p.z <= c.box_max.z;
        if (room && inside) candidates.push_back({i, std::min(c.box_max.y - p.y, p.y - c.box_min.y)});
    }
    if (candidates.size() > 64) candidates.resize(64);
    if (candidates.empty()) return std::nullopt;
    std::vector<Candidate> near;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(near),
                 [](const Candidate& c) { return c.margin < 256.0f; });
    if (near.empty()) return candidates.front().cel;
    std::stable_sort(near.begin(), near.end(),
                     [](const Candidate& a, const Candidate& b) { return a.margin < b.margin; });
    return near.front().cel;
}

}  // namespace gw::test
