// The plan of phase b4 of the scene build: which of the gathered mesh
// instances the static world draws, each with its cel, tint and room zone,
// the marker points of the marked meshes, and the GW_COLL report of the
// meshes that collide without being drawn. The phase hands each drawn
// instance to the batch map in plan order.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/level.hpp"
#include "game/world/cel_graph.hpp"
#include "scene/placement_mesh.hpp"
#include "scene/scene_builder.hpp"

namespace gw::scene {

// One instance the static world draws.
struct StaticDraw {
    std::size_t instance = 0;  // in the mesh instances
    Vec3 tint{1.0f, 1.0f, 1.0f};
    std::int32_t room_zone = -1;  // the room's number among the room instances, -1 for other meshes
    std::int32_t cel = -1;        // the cel holding the instance, -1 none
    bool operator==(const StaticDraw&) const = default;
};

struct StaticWorldPlan {
    std::vector<StaticDraw> draws;
    std::vector<Vec3> marker_points;
    std::vector<std::string> collision_report;  // GW_COLL lines, without line ends
};

// The cel of each non-room mesh instance, in the order the gathered
// instances come when the level's queries line up with them: the cel graph's
// cel of every resolving primary-part placement the gather keeps (with
// `flagged_only`, only the marked ones), then, with `flagged_only`, none for
// each unmarked kind-0xE2 placement on no key path. Empty without a primary part.
std::vector<std::optional<std::uint32_t>> placement_cel_list(const Level& level, const world::CelGraph& graph,
                                                             bool flagged_only);

// Reads the hide patterns; called once for each instance that reaches the
// name test, so a change of GW_HIDE between loads counts.
using HideReader = std::function<HidePatterns()>;

// `zones` is the scene's cel list, `graph` the cel graph of the same level;
// `collision_report_on` is GW_COLL as read once at the start of the phase.
// Every instance must name a model of the level (the gather makes them so);
// one that does not is a fault of the caller and throws std::logic_error.
StaticWorldPlan plan_static_world(const Level& level, std::span<const MeshInstance> instances,
                                  const world::CelGraph& graph, std::span<const world::CelZone> zones,
                                  bool flagged_only, bool collision_report_on, const HideReader& read_hide,
                                  const ZoneIndex* zone_index = nullptr);

}  // namespace gw::scene
