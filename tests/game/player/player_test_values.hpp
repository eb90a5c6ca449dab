// A value several player tests share: a quiet NaN for inputs that are not
// numbers.
#pragma once

#include <limits>

namespace gw::player {

inline constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();

}  // namespace gw::player
