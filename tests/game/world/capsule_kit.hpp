// What the capsule push tests share.
#pragma once

#include "core/console_math.hpp"

namespace gw::world {

inline constexpr Vec3 FAR_AWAY{1000, 1000, 1000};  // a reference point that never takes part

}  // namespace gw::world
