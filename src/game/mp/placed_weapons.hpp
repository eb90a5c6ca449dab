// The weapon ids of the objects a slot places and that wait to be set off: a
// charge by its owner, a trip mine by its beam.
#pragma once

#include <cstdint>

namespace gw::mp {

inline constexpr std::uint16_t W_CHARGE = 55, W_TRIP_MINE = 58;

}  // namespace gw::mp
