// The guards' navigation as the game answers it, for runs of the guard code:
// a graph built from kit AI paths over the kit's world, with the production
// route services over the same world.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/ai/setup/game_setup.hpp"
#include "support/game/nav/route_kit.hpp"

namespace gw::test {

struct KitNav {
    NavLevel level;
    std::unique_ptr<ai::GameSetup> setup;

    const nav::NavGraph& graph() const { return level.graph; }
};

inline KitNav kit_nav(const std::vector<kit::AiPathDesc>& paths) {
    KitNav out{nav_level(paths), nullptr};
    out.setup = std::make_unique<ai::GameSetup>(*out.level.world);
    return out;
}

// `count` nodes 1.0 apart along +x from `start` (the graph's height; the file
// holds it 0.4 lower), each linked to the next, with the node flags given.
inline kit::AiPathDesc row_path(std::size_t count, Vec3 start, const std::vector<std::uint32_t>& flags = {},
                                std::uint32_t path_flags = 0) {
    kit::AiPathDesc p{.name = "row", .flags = path_flags};
    for (std::size_t i = 0; i < count; ++i)
        p.nodes.push_back(
            nav_node({start.x + static_cast<float>(i), start.y - 0.4f, start.z}, i < flags.size() ? flags[i] : 0));
    for (std::size_t i = 0; i + 1 < count; ++i)
        p.links.emplace_back(static_cast<std::uint16_t>(i), static_cast<std::uint16_t>(i + 1));
    return p;
}

// Moves a body straight toward `target` in x and z, `step` at most: what the
// runs do in place of the animations' root motion.
inline void step_toward(Vec3& pos, Vec3 target, float step = 0.1f) {
    const float dx = target.x - pos.x, dz = target.z - pos.z;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (!(d > 0.0f)) return;
    const float s = std::fmin(d, step);
    pos.x += dx / d * s;
    pos.z += dz / d * s;
}

}  // namespace gw::test
