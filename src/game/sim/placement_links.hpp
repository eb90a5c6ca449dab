// What simulation creation makes of the level's placements once the level
// objects exist: the ray probes, the object and effect placement indexes, the
// hurt zones, the world references and the portal links, and the movement
// tracks of the special animations.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "formats/level/level.hpp"
#include "game/anim/anim_layers.hpp"
#include "game/anim/motion_track.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/hurt_zones.hpp"
#include "game/objects/world_spheres.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::world {
class World;
}

namespace gw::sim {

// An animation's per-frame movement: three tracks with one entry per frame,
// at least one frame. The walking body samples them as its root motion.
using MovementTracks = world::MotionTrack;

// A kind-0x3E sphere with the point-location cell of its centre.
struct RayProbe {
    objects::WorldSphereA sphere;
    std::optional<std::uint32_t> cell;  // none: no cell holds the centre
};

// A sphere with the cels it reaches: the cell of its centre first, then the
// cels beyond the portals it touches. Empty when no cell holds the centre.
struct PortalLinkB {
    objects::WorldSphereB sphere;
    std::vector<std::uint64_t> cels;
};
struct PortalLinkC {
    objects::WorldSphereC sphere;
    std::vector<std::uint64_t> cels;
};

// The placement indexes and the links made once the level objects exist.
struct PlacementLinks {
    // Made, copied, moved and destroyed out of line: the record is large, and a
    // file that did any of these inline compiled the code of all its members
    // again. Every member has an initialiser of its own, so the constructor
    // leaves nothing unset that a value-initialisation would have zeroed.
    PlacementLinks();
    PlacementLinks(const PlacementLinks&);
    PlacementLinks& operator=(const PlacementLinks&);
    PlacementLinks(PlacementLinks&&) noexcept;
    PlacementLinks& operator=(PlacementLinks&&) noexcept;
    ~PlacementLinks();

    std::vector<RayProbe> ray_probes;  // kind 0x3E
    // Kind 0x22, each block's `cell` set to the cell of its centre: the
    // objects' world references.
    std::vector<objects::WorldBlock> objects;
    std::vector<objects::WorldSphereD> second_index;  // kind 0x3F
    objects::HurtZones hurt_zones;
    std::vector<PortalLinkB> portal_links;                // kind 0xFA
    std::vector<PortalLinkC> effects;                     // kind 0x33 kept at the level's difficulty
    std::vector<std::uint8_t> effect_bytes;               // one per effect, zero
    std::vector<std::uint8_t> link_bytes;                 // one per portal link, zero
    std::vector<std::optional<std::uint64_t>> door_cels;  // per door, the cell of its sphere's centre
};

// The links and indexes of the level's placements over every part; `doors`
// is the door list of the guards' state. The cells are the world's point
// location, whose cell numbers are the graph's cel numbers.
PlacementLinks build_placement_links(const Level& level, std::uint32_t difficulty, const world::CelGraph& graph,
                                     const world::World& world, std::span<const objects::Door> doors = {});

// The animation scripts whose movement the simulation samples, in the order
// they are looked up.
inline constexpr std::array<std::uint32_t, 10> SPECIAL_ANIMATION_SCRIPTS{
    0x060005E5, 0x060005EC, 0x060005ED, 0x060005EE, 0x060005EA,
    0x060000B4, 0x060000B5, 0x06000095, 0x06000096, 0x06000094,
};

// Animation script id -> movement tracks, for the special animation scripts
// that `scripts` holds: the tracks of the first unflagged entry (kind 0) whose
// animation `anim_ids` holds. A script naming no known animation gets no entry.
std::map<std::uint32_t, MovementTracks> special_animations(const world::SequenceTables& scripts,
                                                           const world::AnimationTable& anim_ids);

}  // namespace gw::sim
