// The level objects' sphere test: the mask, the box of an object without a
// mesh (bounds inclusive), and for one with a mesh the quick reject by the
// box's middle before the triangles decide.
#include "game/world/object_sphere.hpp"

#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace gw::world {
namespace {

TEST(ObjectOverlapsSphere, MaskBoxAndMesh) {
    // A floor triangle at y = 0 over x, z in [0, 4]; a second mesh whose
    // triangle lies far outside its object's box, so the quick reject shows.
    const std::vector<Triangle> floor = {{{0, 0, 0}, {0, 0, 4}, {4, 0, 0}}};
    const std::vector<Triangle> stray = {{{100, 0, 100}, {100, 0, 104}, {104, 0, 100}}};
    const std::vector<SphereTestObject> objects = {
        {{0, 0, 0}, {2, 2, 2}, nullptr},  // 0: box only
        {{0, 0, 0}, {4, 0, 4}, &floor},   // 1: the floor, its box flat
        {{0, 0, 0}, {4, 0, 4}, &stray},   // 2: mesh away from its box
    };
    const std::vector<std::uint8_t> no_mask;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* name;
        std::size_t index;
        Vec3 centre;
        float radius;
        std::vector<std::uint8_t> mask;
        bool overlaps;
    };
    const Row rows[] = {
        {"inside the box", 0, {1, 1, 1}, 0.5f, {}, true},
        {"on the grown box's face", 0, {2.5f, 1, 1}, 0.5f, {}, true},
        {"just past it", 0, {2.5001f, 1, 1}, 0.5f, {}, false},
        {"below, within the radius", 0, {1, -0.5f, 1}, 0.5f, {}, true},
        {"a NaN centre", 0, {nan, 1, 1}, 0.5f, {}, false},
        {"mask byte 1", 0, {1, 1, 1}, 0.5f, {1}, true},
        {"mask byte 0", 0, {1, 1, 1}, 0.5f, {0}, false},
        {"mask byte 2", 0, {1, 1, 1}, 0.5f, {2}, false},
        {"mask shorter than the index", 1, {1, 0.25f, 1}, 0.5f, {0}, true},
        {"past the objects", 3, {1, 1, 1}, 0.5f, {}, false},
        {"above the floor within the radius", 1, {1, 0.49f, 1}, 0.5f, {}, true},
        {"touching only: overlap is strict", 1, {1, 0.5f, 1}, 0.5f, {}, false},
        {"inside the reach, off the triangle", 1, {3.5f, 0.1f, 3.5f}, 0.5f, {}, false},
        {"the mesh is not asked past the reach", 2, {102, 0, 102}, 1.0f, {}, false},
        {"but inside the reach it decides", 2, {2, 0, 2}, 1.0f, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(object_overlaps_sphere(row.index, objects, row.centre, row.radius, row.mask), row.overlaps);
    }
    EXPECT_TRUE(object_overlaps_sphere(0, objects, {1, 1, 1}, 0.0f, no_mask));
}

}  // namespace
}  // namespace gw::world
