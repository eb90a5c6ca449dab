// Phase b3 of the build: the player's start marker and the level's cel graph
// with its zones.
#include <string_view>
#include <utility>

#include "core/text.hpp"
#include "game/world/cel_graph.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

namespace {

constexpr std::string_view PLAYER_START_NAME = "Player1";

}  // namespace

std::optional<PlayerStart> find_player_start(const Level& level) {
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary || *primary >= level.parts.size()) return std::nullopt;
    // The primary part's mesh instances are its placements whose model
    // resolves, in order; only the model's name and the placement's own
    // position and heading are asked, so no transform is built.
    for (const Placement& placement : level.parts[*primary].placements) {
        const std::optional<EntityRef> ref = level.entity_of_placement(*primary, placement);
        if (!ref) continue;
        const LevelEntity& model = level.parts[ref->part].entities[ref->entity];
        if (trim_white_space(model.name) == PLAYER_START_NAME)
            return PlayerStart{placement.position, placement.angles.y};
    }
    return std::nullopt;
}

void SceneBuilder::cel_graph() {
    scene_.player_start = find_player_start(level_);
    // The zones stay the scene's cel list; creation takes its own copy of
    // them, and the graph, from the scene.
    world::CelGraphBuild built = world::build_cel_graph(level_);
    scene_.cels = std::move(built.zones);
    zone_index_ = ZoneIndex(scene_.cels);
    scene_.cel_graph = std::move(built.graph);
}

}  // namespace gw::scene
