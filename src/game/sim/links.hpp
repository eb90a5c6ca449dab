// The tables that tie the scene's cel graph and characters to the simulation
// built from the same level: the world's portals, each scene body's guard,
// each trigger's room cel, the doors standing in portals, the object cels
// filed under their rooms, and two model tables by id.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/switches.hpp"
#include "formats/level/level.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/drone.hpp"
#include "game/script/triggers.hpp"
#include "game/world/cel_graph.hpp"
#include "game/world/world.hpp"

namespace gw::sim {

// Where a scene body came from: tag 1 and the index of its character's
// placement in the primary part, or tag 0 for a body no placement stands behind.
struct BodySource {
    std::uint32_t tag = 0;
    std::uint64_t key = 0;
    bool operator==(const BodySource&) const = default;
};

struct ModelExtent {
    Vec3 centre;
    Vec3 box_max;
    bool operator==(const ModelExtent&) const = default;
};

std::vector<world::Portal> build_world_portals(std::span<const world::CelGraphPortal> portals);

// Placement index -> position in the guard list; a later guard wins.
std::map<std::uint64_t, std::uint64_t> guard_table(std::span<const objects::Drone> guards);
std::vector<std::optional<std::uint64_t>> map_bodies_to_guards(std::span<const BodySource> bodies,
                                                               const std::map<std::uint64_t, std::uint64_t>& guards);

std::vector<std::optional<std::uint64_t>> find_trigger_cels(std::span<const script::Trigger> triggers,
                                                            const Level& level, const world::CelGraph& graph,
                                                            const world::World* world);

// Writes the door links of the portals the doors stand in; the number of
// doors that closed a portal. `debug` writes a "[doorlink]" line per link.
std::uint64_t link_doors_to_portals(world::CelGraph& graph, std::span<const objects::Door> doors,
                                    bool debug = portal_debug_on());

// Files every object cel under the room cel that holds its centre.
void fill_contained_cels(world::CelGraph& graph, const world::World* world);

std::map<std::uint32_t, bool> build_model_flag_map(const Level& level);
std::map<std::uint32_t, ModelExtent> build_model_extent_map(const Level& level);

}  // namespace gw::sim
