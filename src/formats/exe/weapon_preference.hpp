// The weapons a player would rather hold, best first. A newly taken weapon
// replaces the one in hand when it ranks earlier, and an emptied weapon gives
// way to the first one here that still has rounds.
#pragma once

#include <array>
#include <cstdint>

namespace gw {

inline constexpr std::array<std::uint16_t, 18> WEAPON_PREFERENCE{66, 50, 26, 24, 28, 22, 21, 8,  16,
                                                                 14, 13, 12, 18, 6,  4,  2,  10, 1};

}  // namespace gw
