// Questions the scene and the simulation ask of the level's cel graph: the
// room cel that holds a point, the cels a sphere reaches through portals, and
// the distance from a point to a triangle under both.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/cel_graph.hpp"

namespace gw::world {

class World;

// The room cel holding `p`; overlapping rooms are settled by probes up and
// down through the world when there is one, else by the nearer floor or ceiling.
std::optional<std::uint64_t> cel_at_point(const CelGraph& graph, const Vec3& p, const World* world);

// The start cel first, then the cels the sphere reaches through portals.
std::vector<std::uint64_t> cels_touching_sphere(const CelGraph& graph, std::uint64_t start, const Vec3& centre,
                                                float radius);

float point_triangle_distance(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c);

}  // namespace gw::world
