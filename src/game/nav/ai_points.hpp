// Places that matter to guards as destinations, compared through distance
// maps: per node of one path, how far that node is from the place when walking
// the path's links. A guard looks up, in each place's map, the entry of the
// node where it would itself enter the path, so comparing places costs one
// byte read each. Maps are made once at level set-up and never updated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "game/nav/graph.hpp"

namespace gw::world {
class World;
}

namespace gw::nav {

// A map byte for a node farther than 255 along the links, or not connected.
inline constexpr std::uint8_t UNREACHED = 255;

// The node at which a character standing at `point` enters the path: the
// nearest node within ±25 (2.0 in height) that it can walk to in a straight
// line. None when there is no such node, or `path_index` names no path.
std::optional<std::uint16_t> nav_entry_node(const NavGraph& graph, const world::World& world, std::uint64_t path_index,
                                            Vec3 point);

// One byte per node of the path, in node order: the walking distance d from
// `point` through its entry node, as trunc(min(|d / 256| × 255, 254)), or
// UNREACHED. All UNREACHED without an entry node; empty when `path_index`
// names no path.
std::vector<std::uint8_t> nav_distance_map(const NavGraph& graph, const world::World& world, std::uint64_t path_index,
                                           Vec3 point);

struct AiPoint {
    std::optional<std::uint64_t> path;  // the path of the node nearest to the point
    std::vector<std::uint8_t> map;      // over `path`; empty without one
    std::int32_t group = 0;             // 0: no group
    float value = 0.0f;
    Vec3 position;
    float heading = 0.0f;
    std::uint16_t kind = 0;
    bool operator==(const AiPoint&) const = default;
};

// One point per placement of kind 233 (the kind byte), in placement order:
// parameter 0's low 16 bits its kind, parameter 1 as an unsigned number its
// value, parameter 2 its group (each 0 when absent). Its path holds the nearest
// node of an open, ordinary path, a node within 4.0 in height preferred.
std::vector<AiPoint> build_ai_points(std::span<const Placement> placements, const NavGraph& graph,
                                     const world::World& world);

struct AiPoints {
    std::vector<AiPoint> points;
    bool operator==(const AiPoints&) const = default;

    // The point of `kind` on the guard's own path that is nearest (by map) to
    // where the guard enters that path, a point of the guard's own non-zero
    // group before any other, the earlier of two equal ones. None when the
    // guard has no path or no entry node, or no point is reachable.
    static std::optional<std::size_t> pick(std::span<const AiPoint> points, const NavGraph& graph,
                                           const world::World& world, std::optional<std::uint64_t> guard_path,
                                           Vec3 guard_position, std::uint16_t kind, std::uint32_t group);
};

}  // namespace gw::nav
