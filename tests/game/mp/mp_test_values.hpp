// Values several multiplayer tests share: the rules' tick, a quiet NaN and the
// thrown objects' weapon numbers.
#pragma once

#include <cstdint>
#include <limits>

namespace gw::mp {

inline constexpr float DT = 1.0f / 60.0f;

inline constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

inline constexpr std::uint16_t W_GRENADE = 60, W_CHARGE = 55, W_TRIP = 58;

}  // namespace gw::mp
