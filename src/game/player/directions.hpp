// A direction in 32 bits, as the player's aim travels between peers: the low
// half is the heading in 65536ths of a turn (two's complement, 0 along +z,
// positive toward +x), the high half the elevation as a signed 16-bit count
// of 32767ths of a quarter turn (positive up). Unpacking uses the console's
// sine, so every peer gets the same vector bit for bit.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"

namespace gw::player {

// One step of each half in radians: 2π/65536 and (π/2)/32767. 32767 elevation
// steps are exactly the console's π/2 (0x3FC90FDB), so straight up has a
// cosine of exactly 0.
inline constexpr float HEADING_STEP = float_from_bits(0x38C90FDBu);
inline constexpr float ELEVATION_STEP = float_from_bits(0x3849116Du);

// The packed direction of v (any length); 0 when |v| is not above 1e-9. A NaN
// component gives 0 too.
std::uint32_t pack_direction(Vec3 v);

// The unit vector of a packed direction.
Vec3 unpack_direction(std::uint32_t packed);

}  // namespace gw::player
