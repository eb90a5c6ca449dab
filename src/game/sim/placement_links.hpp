// What simulation creation makes of the level's placements once the level
// objects exist: the ray probes, the object and effect placement indexes, the
// hurt zones, the world references and the portal links, and the movement
// tracks of the special animations.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "formats/level/level.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/objects/hurt_zones.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::world {
class World;
}

namespace gw::sim {

// An animation's per-frame movement: three tracks with one entry per frame.
struct MovementTracks {
    std::array<std::vector<std::uint32_t>, 3> tracks;
    std::uint32_t frames = 1;
};

struct ObjectPlacementIndex {};
struct EffectPlacementIndex {};
struct WorldRefs {};
struct PortalLinks {};

// The placement indexes and the links made once the level objects exist.
struct PlacementLinks {
    ObjectPlacementIndex objects;
    EffectPlacementIndex effects;
    objects::HurtZones hurt_zones;
    WorldRefs world_refs;
    PortalLinks portal_links;
    std::vector<std::uint8_t> effect_bytes;  // one per effect placement, zero
    std::vector<std::uint8_t> link_bytes;    // one per portal-link placement, zero
};

// The links and indexes of the level's placements.
PlacementLinks build_placement_links(const Level& level, std::uint32_t difficulty, const world::CelGraph& graph,
                                     const world::World& world);

// Animation script id -> movement tracks, for the ten scripts whose movement
// the simulation samples.
std::map<std::uint32_t, MovementTracks> special_animations(const world::SequenceTables& scripts,
                                                           const world::AnimationTable& anim_ids);

}  // namespace gw::sim
