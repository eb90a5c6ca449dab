// The level's cells and the portals between them, and the walk that finds
// the cells an eye can see: from the eye's cell through every open portal
// that faces it, narrowing the view to each portal's clipped opening.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "core/switches.hpp"
#include "game/world/planes.hpp"

namespace gw {
struct Channels;
struct Level;
struct LevelPart;
}  // namespace gw

namespace gw::world {

struct CelGraphCell {
    Vec3 centre;  // bounding sphere
    float radius = 0;
    Vec3 box_min, box_max;
    std::uint32_t flags = 0;  // low 16 bits: the cell kind; bit 18: takes part in point location
    std::uint32_t kind() const { return flags & 0xFFFFu; }
};

struct CelGraphPortal {
    // Clockwise as seen from cell_b's side.
    std::array<Vec3, 4> corners{};
    std::uint64_t cell_a = 0, cell_b = 0;
    Plane plane{};            // positive side toward cell_a
    std::uint16_t flags = 0;  // 1: closed from cell_a into cell_b; 2: closed from cell_b into cell_a
};

struct PortalDoor {
    std::uint32_t present = 0;  // 1: the portal has a door
    std::uint32_t door = 0;     // index into the caller's door states
};

// The light and sound of one room cel of the primary part.
struct CelZone {
    Vec3 box_min, box_max;
    float top = 0;  // -500 for a room with a switchable light
    std::array<std::uint8_t, 3> colour_a{};
    std::array<std::uint8_t, 3> colour_b{};  // while the zone's channel is set
    std::int16_t sound = 0;
    std::uint8_t channel = 0;
    std::uint8_t area = 0;  // 0: none
    std::uint8_t sound_flag = 0;
    bool operator==(const CelZone&) const = default;
};

struct VisibleCell {
    std::uint64_t cell = 0;
    std::uint16_t depth = 0;  // portals passed from the start cell
};

// Cell kinds the culled flags treat apart.
inline constexpr std::uint32_t CELL_KIND_C023 = 0xC023;  // a room
inline constexpr std::uint32_t CELL_KIND_C047 = 0xC047;  // a room whose light a channel switches
inline constexpr std::uint32_t CELL_KIND_8018 = 0x8018;  // an object cel (0x8019 too: bit 0 aside)
// Kind-word bit of the placements that become cels.
inline constexpr std::uint32_t CEL_PLACEMENT = 0x8000;

struct CelGraph {
    std::vector<CelGraphCell> cells;
    std::vector<CelGraphPortal> portals;
    std::vector<std::vector<std::uint32_t>> attached_cells;     // per cell: shown with it when in view
    std::vector<PortalDoor> portal_doors;                       // per portal; a missing entry means no door
    std::vector<std::optional<std::uint64_t>> zone_cells;       // per zone, its cel
    std::vector<std::optional<std::uint32_t>> placement_cells;  // per primary-part placement, its cel
    std::uint64_t unresolved_portals = 0;                       // portal records with a side that did not resolve

    // The start cell, then the cells seen through portals, by depth; at most
    // 64. `door_shut` has a byte per door, nonzero when shut. A start cell the
    // graph lacks sees nothing. `debug` writes the "[pwalk]" lines of the walk.
    std::vector<std::uint64_t> walk(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view,
                                    std::optional<std::span<const std::uint8_t>> door_shut,
                                    bool debug = portal_debug_on()) const;
    std::vector<std::uint64_t> walk_open(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view) const {
        return walk(start, eye, view, std::nullopt);
    }
    // One byte per cell: 1 for the cells of the walk.
    std::vector<std::uint8_t> visible_flags(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view,
                                            std::optional<std::span<const std::uint8_t>> door_shut) const;
    // The same with the attached cells of the walked cells whose bounding
    // sphere touches the four planes of `cull`.
    std::vector<std::uint8_t> visible_flags_culled(std::uint64_t start, const Vec3& eye, std::span<const Plane, 5> view,
                                                   std::optional<std::span<const std::uint8_t>> door_shut,
                                                   std::span<const Plane, 4> cull) const;
};

// Colour bytes: red, green, blue.
using ZoneColour = std::array<std::uint8_t, 3>;

// What the scene build makes of a level's cel placements and portal records.
struct CelGraphBuild {
    std::vector<CelZone> zones;  // one per room cel of the primary part whose model resolved
    CelGraph graph;
};

// The cels of every placement with kind bit 15 (all parts, part then
// placement order), the portals whose two model indices name such a
// placement without an id (the later of two naming the same index wins), the
// primary part's zones, zone cels and placement cels, empty contained lists
// and door links at zero. A placement whose model does not resolve keeps its
// place as a zero cel; a portal with a side that does not resolve is only
// counted.
CelGraphBuild build_cel_graph(const Level& level);

// The smallest zone (by box volume) among the first 64 whose boxes hold `p`,
// faces included; a later zone replaces the kept one only when strictly
// smaller. None when no zone holds the point.
std::optional<std::size_t> smallest_zone(std::span<const CelZone> zones, const Vec3& p);

// The colour of the smallest zone (by box volume) among the first 64 whose
// boxes hold `p`, faces included; a later zone replaces the kept one only
// when strictly smaller. Colour B with `second`, else colour A; none when no
// zone holds the point.
std::optional<ZoneColour> zone_colour_at(std::span<const CelZone> zones, const Vec3& p, bool second);

// The same zone's light as the step sees it: colour B while the zone's
// channel is set, else colour A.
std::optional<ZoneColour> cel_for_point(std::span<const CelZone> zones, const Channels& channels, const Vec3& p);

// Each byte v as ((v * 255) >> 8) / 255, so 255 gives 254/255 and a full
// white tints very slightly: x red, y green, z blue.
Vec3 colour_to_floats(const ZoneColour& colour);

// The light anchor of one placed model.
struct RowLight {
    Vec3 point;  // the model's reference point in its own frame
    Vec3 colour;
    std::uint8_t flag = 2;  // the caller's tag, or 2: the model has no light point
    bool operator==(const RowLight&) const = default;
};

// A model with the light-point flag (bit 11 of its flags word) takes colour A
// of the zone at its reference point moved by `transform` (254/255 on every
// channel in no zone) and the caller's `tag`; any other model, or a part or
// model the level lacks, gets tag 2 and no colour.
RowLight model_light_point(std::span<const LevelPart> parts, std::span<const CelZone> zones, std::uint64_t part,
                           std::uint64_t model, const Mat4& transform, std::uint8_t tag);

// One plane per edge (eye, p[i], p[i + 1]), facing inward for a clockwise
// polygon; (0, 0, 0, 0) for an edge in line with the eye.
std::vector<Plane> frustum_planes_from_polygon(const Vec3& eye, std::span<const Vec3> points);

// The part of the polygon on the inside of the plane (n . p + d >= 0), edge
// by edge, without the points that lie within 1e-7 (squared) of the next.
std::vector<Vec3> clip_polygon(std::span<const Vec3> polygon, const Plane& plane);

// Orders the entries by depth with the walk's own quicksort (not stable: the
// order of equal depths is the one this sort leaves).
void sort_by_depth(std::span<VisibleCell> entries);

}  // namespace gw::world
