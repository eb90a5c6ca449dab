// Real collision data payloads that hold the kit's triangles exactly, so a
// world built from them sees the very corners, winding and material bytes a
// test wrote.
//
// Each leaf stores its corners as 16-bit values times a power-of-two scale plus
// an offset, which reproduces every coordinate that is a multiple of that power
// of two; the converter cuts leaves wherever the 16-bit range runs out, so one
// triangle may span at most 65535 steps of its finest power of two per axis
// (a 4000-metre triangle on a grid of 1/16, for example). A
// coordinate that is NaN or infinite is stored through the leaf offset, so it
// must be the same on all three corners of its triangle on that axis (the way
// tests make a triangle with NaN coordinates). Each triangle's stored normal
// agrees with its winding, so the reader keeps the corner order.
#pragma once

#include <span>
#include <vector>

#include "formats/level/collision.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/level/collision_builder.hpp"

namespace gw::test {

// The payload of `triangles` (at most 65535: the format counts in 16 bits).
// Throws std::invalid_argument for a triangle it cannot store exactly.
// With `with_planes` each triangle's stored plane value is the d of its plane
// through its first corner (n . X + d = 0); otherwise it is 0.
CollisionBuilder collision_builder(std::span<const KitTriangle> triangles, bool with_planes = false);

// The parsed payload. Throws std::logic_error unless material_triangles()
// gives back `triangles` bit for bit (any NaN standing for any NaN). An empty
// list gives collision data without a triangle.
CollisionData collision_data(std::span<const KitTriangle> triangles, bool with_planes = false);

// A payload that parses but whose expansion fails: its one leaf claims
// triangles 0 to 2 of 1.
CollisionBuilder broken_collision_builder();
CollisionData broken_collision();

// Between the reader's triangles and the kit's.
Triangles kit_triangles(std::span<const MaterialTriangle> triangles);
std::vector<MaterialTriangle> material_triangles(std::span<const KitTriangle> triangles);

// Bit-for-bit equality of corners and materials, any NaN equal to any NaN.
bool same_bits(std::span<const KitTriangle> a, std::span<const KitTriangle> b);

}  // namespace gw::test
