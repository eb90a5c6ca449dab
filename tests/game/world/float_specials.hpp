// The float values outside the ordinary numbers that the world tests feed in.
#pragma once

#include <limits>

namespace gw::world {

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace gw::world
