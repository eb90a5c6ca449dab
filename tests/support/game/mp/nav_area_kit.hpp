// Navigation areas for the bots' route tests: points and edges given by hand
// (an edge's cost is its length unless given), the per-point edge lists
// derived the way the graph builder lists them.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/console_math.hpp"
#include "game/nav/graph.hpp"
#include "game/world/world.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

class NavAreaBuilder {
public:
    NavAreaBuilder& point(Vec3 p, std::uint32_t flags = 0) {
        area_.nodes.push_back(nav::NavNode{.zone = std::nullopt, .x = p.x, .y = p.y, .z = p.z, .flags = flags});
        return *this;
    }
    NavAreaBuilder& edge(std::uint16_t from, std::uint16_t to, float cost) {
        area_.links.push_back(nav::NavLink{.length = cost, .from = from, .to = to});
        return *this;
    }
    // An edge costing the distance between its points.
    NavAreaBuilder& edge(std::uint16_t from, std::uint16_t to) {
        const Vec3 a = area_.nodes.at(from).position(), b = area_.nodes.at(to).position();
        const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        return edge(from, to, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    NavAreaBuilder& flags(std::uint32_t f) {
        area_.flags = f;
        return *this;
    }
    // Per point, the edges touching it in edge order; an end naming no point
    // is not listed.
    nav::NavPath build() const {
        nav::NavPath out = area_;
        out.node_links.assign(out.nodes.size(), {});
        for (std::size_t e = 0; e < out.links.size(); ++e) {
            const nav::NavLink& l = out.links[e];
            const auto index = static_cast<std::uint16_t>(e);
            if (l.from < out.nodes.size()) out.node_links[l.from].push_back(index);
            if (l.to != l.from && l.to < out.nodes.size()) out.node_links[l.to].push_back(index);
        }
        return out;
    }

private:
    nav::NavPath area_;
};

inline nav::NavGraph nav_graph_of(std::vector<nav::NavPath> areas) {
    nav::NavGraph g;
    g.paths = std::move(areas);
    return g;
}

// A level part without any geometry: a world with nothing to collide with.
inline std::unique_ptr<world::World> bare_world() {
    LevelFixture f;
    f.add_part(1, "bare");
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the bare world did not build: " + built.error().message());
    return std::move(*built);
}

}  // namespace gw::test
