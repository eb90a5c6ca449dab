// The level's navigation graph for guards and bots: one sub-graph of nodes and
// links per ordinary AI path (a route never leaves its path), and the wall
// strips that straight moves may not pass and characters are pushed out of.
// Built once per level from the primary part's AI paths and never changed;
// the queries here are the acceptance of a straight move, the nodes near a
// point and the two wall queries that route following needs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/aipath.hpp"

namespace gw::world {
class World;
}

namespace gw::nav {

struct NavNode {
    std::optional<std::uint64_t> zone;   // the world zone holding the position
    float x = 0.0f, y = 0.0f, z = 0.0f;  // the file position raised by 0.4
    // The node's first word (0x2468ABCE reads as 0): 0x2 and 0x4 let links
    // cross walls; any of 0x000F007F makes it a stop point.
    std::uint32_t flags = 0;
    Vec3 position() const { return {x, y, z}; }
    bool operator==(const NavNode&) const = default;
};

// Undirected: a search may take it from either end.
struct NavLink {
    float length = 0.0f;  // √((dx² + dy²) + dz²) between the two nodes
    std::uint16_t from = 0;
    std::uint16_t to = 0;
    bool operator==(const NavLink&) const = default;
};

struct NavPath {
    std::string name;
    std::vector<NavNode> nodes;
    std::vector<NavLink> links;
    // Per node, the links that touch it in link order; a link from a node to
    // itself is listed once, an end that names no node not at all.
    std::vector<std::vector<std::uint16_t>> node_links;
    std::uint32_t flags = 0;  // 0x4 closed; 0x10 read with 0x4 by patrol routes
    bool operator==(const NavPath&) const = default;
};

// A link of a path crosses the wall within its span.
inline constexpr std::uint32_t WALL_CROSSED = 0x400;
// A link between two nodes that both carry 0x2 (or both 0x4) crosses it.
inline constexpr std::uint32_t WALL_CROSSED_BY_0X2 = 0x800;
inline constexpr std::uint32_t WALL_CROSSED_BY_0X4 = 0x1000;

// A vertical strip over the base line a → b, covering heights from base - 2.4
// up to base + headroom (interpolated from a to b).
struct NavWall {
    std::optional<std::uint64_t> zone_a, zone_b;
    Vec3 a, b;
    float headroom_a = 0.0f, headroom_b = 0.0f;
    std::uint32_t flags = 0;
    bool operator==(const NavWall&) const = default;
};

struct NavGraph {
    std::vector<NavPath> paths;  // the ordinary AI paths, file order
    std::vector<NavWall> walls;  // of every wall path, file order then link order
    float climb_limit = 2.0f;    // a larger height change is also tested for steepness
    float slope_limit = 0.0f;    // radians
    bool has_walls = false;      // the level has a wall path, even one without walls
    bool operator==(const NavGraph&) const = default;
};

// The AI paths of the level's primary part (empty without one) as a graph.
NavGraph build_nav_graph(std::span<const AiPath> ai_paths, const world::World& world, std::uint32_t level_id);

// Whether a character may move straight from one point to another. A crossing
// is answered only when asked for: the nearest point where the move meets a wall.
struct LinkVerdict {
    enum class Kind : std::uint8_t { Rejected, Accepted, Crossing };
    Kind kind = Kind::Rejected;
    Vec3 point;  // the crossing point
    bool operator==(const LinkVerdict&) const = default;
};
LinkVerdict nav_link_ok(const NavGraph& graph, const world::World& world, Vec3 from, Vec3 to, bool corner_check,
                        bool report_crossing);

// The walls' own test of a straight move (without the height, length and
// world tests of nav_link_ok): Rejected when it passes through a wall within
// its span or, with `corner_check`, brushes a wall end; with
// `report_crossing`, Crossing at the crossing nearest to `from` (height from.y).
LinkVerdict nav_link_clear(const NavGraph& graph, Vec3 from, Vec3 to, bool corner_check, bool report_crossing);

// Where the move from → to meets a wall within its span, the crossing nearest
// to `from`; the point takes the height of that wall's end A.
std::optional<Vec3> nav_wall_crossing(const NavGraph& graph, Vec3 from, Vec3 to);

// The path holding the node nearest to a point, over the paths without any of
// 0x1, 0x4, 0x8: a node less than 4.0 from the point's height beats one that
// is not, then the strictly nearer horizontally (first seen on ties).
std::optional<std::uint64_t> nearest_nav_node(std::span<const NavPath> paths, Vec3 point);

// The nodes of one path within the box around a point (±√limit in x and z, or
// ±15 for a limit of 0; 2.0 in height) and, for a positive limit, at most
// `limit` away horizontally; nearest first, equal distances higher index first.
std::vector<std::uint16_t> nav_nodes_near(std::span<const NavPath> paths, std::uint64_t path_index, Vec3 point,
                                          float limit);

// True when the segment p → q keeps clear of every wall end.
bool nav_clear_of_wall_ends(const NavGraph& graph, float radius, Vec3 p, Vec3 q);

// The point moved horizontally out of the unmarked walls it stands in, wall
// by wall.
Vec3 nav_push_out_of_walls(const NavGraph& graph, Vec3 point, float radius);

}  // namespace gw::nav
