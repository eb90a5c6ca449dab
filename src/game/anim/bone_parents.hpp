// The parent field of a skin's bone-map entry: bits 0-6 name the parent bone.
#pragma once

#include <cstdint>

namespace gw::anim {

// The parent field's value for a bone that hangs below no other.
inline constexpr std::uint8_t NO_PARENT = 0x7F;

}  // namespace gw::anim
