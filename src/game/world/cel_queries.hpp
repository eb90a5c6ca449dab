// Questions the scene and the simulation ask of the level's cel graph: the
// room cel that holds a point, the cels a sphere reaches through portals, and
// the distance from a point to a triangle under both.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/box_bins.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::world {

class World;

// Cel flag bits 16-23: 0x04 marks a room cel, the only kind a point is located in.
inline constexpr std::uint32_t CEL_ROOM_FLAG = 0x04u << 16;

// Room cels of the first 64 whose boxes hold a point; a point inside more is
// settled among these alone, so a deep nest of boxes costs a bounded scan.
inline constexpr std::size_t CEL_POINT_CANDIDATES = 64;
// Probe length of the world's up and down rays, and the floor-or-ceiling reach
// of the box rule without a world.
inline constexpr float CEL_PROBE_LENGTH = 256.0f;
// A sphere's walk stops expanding once it has found more cels than this.
inline constexpr std::size_t CEL_SPHERE_EXPANSION_LIMIT = 125;

// Whether the cel's box holds `p`, faces included; a NaN coordinate is never held.
bool cel_holds(const CelGraphCell& cel, const Vec3& p);

// The room cel holding `p`: a cel with the room flag whose box holds it (ends
// included; a NaN coordinate is held by nothing). Where several do, the world
// settles them by probes up and down through each cel's own geometry, the
// nearest surface winning (the first on ties, the first candidate when no
// probe hits anything); without a world the nearer floor or ceiling within
// the probe length wins, else the first candidate.
std::optional<std::uint64_t> cel_at_point(const CelGraph& graph, const Vec3& p, const World* world);

// The room cels' boxes binned for point lookups, for a caller that locates
// many points in one graph; the answer is the same as without them.
BoxBins room_cel_bins(const CelGraph& graph);
std::optional<std::uint64_t> cel_at_point(const CelGraph& graph, const BoxBins& rooms, const Vec3& p,
                                          const World* world);

// The start cel first, then, breadth first through the portals, the cels a
// sphere reaches: a portal lets the sphere through when it comes strictly
// closer than `radius` to either of its two triangles. Cels the graph lacks
// are never entered.
std::vector<std::uint64_t> cels_touching_sphere(const CelGraph& graph, std::uint64_t start, const Vec3& centre,
                                                float radius);

// Per cel, the portals with that cel on either side, in portal order; with
// them a walk looks only at the portals of the cels it enters.
std::vector<std::vector<std::uint32_t>> cel_portal_lists(const CelGraph& graph);
std::vector<std::uint64_t> cels_touching_sphere(const CelGraph& graph,
                                                std::span<const std::vector<std::uint32_t>> cel_portals,
                                                std::uint64_t start, const Vec3& centre, float radius);

// The distance from `p` to the nearest point of triangle abc, in single
// precision. A triangle without area is measured as the segment it covers.
float point_triangle_distance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

}  // namespace gw::world
