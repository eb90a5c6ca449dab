/*
 * Decides whether one level object reaches into a sphere, trying the mask and index first, then a
 * bounding-sphere rejection, and the mesh triangles last because they cost the most.
 */
#include "game/world/object_sphere.hpp"

#include <cmath>

#include "game/world/segment_geometry.hpp"

namespace gw::world {

bool object_overlaps_sphere(std::size_t index, std::span<const SphereTestObject> objects, Vec3 centre, float radius,
                            std::span<const std::uint8_t> mask) {
    // An index past the mask's end is not filtered, so an empty mask lets each valid index through
    // to the geometry.
    if (index < mask.size() && mask[index] != 1) return false;
    if (index >= objects.size()) return false;
    const SphereTestObject& o = objects[index];
    if (o.mesh != nullptr) {
        const Vec3 middle = scale(add(o.box_min, o.box_max), 0.5f);
        const Vec3 diagonal = sub(o.box_max, o.box_min);
        const float reach = std::sqrt(dot(diagonal, diagonal)) * 0.5f + radius;
        const Vec3 off = sub(centre, middle);
        // Negated so that a NaN distance rejects too.
        if (!(dot(off, off) < reach * reach)) return false;
        // A sphere is a capsule whose axis is one point.
        return capsule_overlaps_triangles(centre, centre, radius, *o.mesh);
    }
    return centre.x >= o.box_min.x - radius && centre.x <= o.box_max.x + radius && centre.y >= o.box_min.y - radius &&
           centre.y <= o.box_max.y + radius && centre.z >= o.box_min.z - radius && centre.z <= o.box_max.z + radius;
}

}  // namespace gw::world
