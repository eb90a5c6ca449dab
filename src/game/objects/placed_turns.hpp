// The turns of placed objects from their three angles, as rotation_from_angles
// and rotation_from_angles_b build them, remembered per angle triple.
//
// A level places thousands of objects at a handful of distinct angles (most
// at none, many at quarter turns), and every turn costs six console sines.
// The rotation rows depend on the angles alone and the translation row is the
// position as given, so a remembered triple, keyed by the exact bit patterns
// of its angles, gives the very matrix a fresh build would: the same function
// of the same input.
#pragma once

#include "core/console_math.hpp"

namespace gw::objects {

// rotation_from_angles_b(angles, position), bit for bit.
Mat4 placed_turn(Vec3 angles, Vec3 position);
// rotation_from_angles(angles, position), bit for bit.
Mat4 placed_turn_zyx(Vec3 angles, Vec3 position);

}  // namespace gw::objects
