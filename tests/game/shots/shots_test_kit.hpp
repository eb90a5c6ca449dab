// What several shot tests share: the weapon numbers of their tables and the
// little-endian word writer that fills a weapon record by hand.
#pragma once

#include <cstddef>
#include <cstdint>

#include "formats/exe/weapon.hpp"

namespace gw::ai {

inline constexpr std::uint16_t PISTOL = 2;
inline constexpr std::uint16_t W_PELLET = 3, W_TRIP = 58, W_GRENADE = 59;

inline void put32(WeaponRecord& r, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) r[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace gw::ai
