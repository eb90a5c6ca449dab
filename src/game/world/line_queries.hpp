// The answers of the world's narrow line queries: where a point lies in the
// cell graph, and the nearest surface a segment meets with its details.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/ray_cast.hpp"

namespace gw::world {

// Where a point lies: the cell, when one holds it, and the point-location
// cells whose boxes held it, in cell order (at most 64).
struct CellLookup {
    std::optional<std::uint64_t> cell;
    std::vector<std::uint64_t> candidates;
};

// The nearest surface along a segment, with the triangle's details.
struct NearestHit {
    float fraction = 0;       // 0 at the start, 1 at the end
    Vec3 normal;              // unit normal of the hit triangle
    std::uint8_t marked = 0;  // the triangle's pass-through mark (0 or 1)
    std::uint8_t material = 0;
    RayOwner owner;
};

// The owner tag as stored beside the hit: 0 the world, 1 an object, 2 no hit.
inline std::uint32_t nearest_hit_tag(const std::optional<NearestHit>& hit) {
    return hit ? static_cast<std::uint32_t>(hit->owner.tag) : 2u;
}

}  // namespace gw::world
