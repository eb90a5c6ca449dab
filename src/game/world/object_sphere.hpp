// Whether a level object reaches into a sphere: the test behind the level
// objects' sphere collection, which keeps the indices of the objects that pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/console_math.hpp"
#include "game/world/geometry.hpp"

namespace gw::world {

// A level object as the test sees it, where it stands: its box by two
// corners and, when it has one, its collision mesh.
struct SphereTestObject {
    Vec3 box_min, box_max;
    const std::vector<Triangle>* mesh = nullptr;  // none: the box alone decides
};

// False when `mask` has a byte for the index that is not 1, and for an index
// past the objects. An object with a mesh is first rejected when the sphere's
// centre is not nearer to its box's middle than half the box's diagonal plus
// the radius; otherwise a mesh triangle must lie strictly within the radius.
// Without a mesh, the centre must lie in the box grown by the radius on every
// side (bounds inclusive).
bool object_overlaps_sphere(std::size_t index, std::span<const SphereTestObject> objects, Vec3 centre, float radius,
                            std::span<const std::uint8_t> mask);

}  // namespace gw::world
