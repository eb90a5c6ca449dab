// Box queries answered through a mesh's grid.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"

namespace gw::world {

struct CollisionMesh;

// Every node whose box overlaps the box [min, max] (boxes_overlap), in
// ascending order, appended to `out`: the nodes a walk of the blocks
// (NodesInBox) followed by the node box test yields, in its order. False,
// with `out` untouched, when the grid cannot serve the box (no grid, a corner
// not finite, an axis with max below min, or a box over more cells than the
// mesh has blocks): the caller walks the blocks instead.
bool grid_nodes_overlapping(const CollisionMesh& mesh, const Vec3& min, const Vec3& max,
                            std::vector<std::uint32_t>& out);

}  // namespace gw::world
