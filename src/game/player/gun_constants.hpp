// Numbers and switches the gun files read alike: the weapon record's words
// that name gun scripts, bits of its flag word at 0x68, the first-person weapon's shot-frame attachments, the
// reload script's speed and the gun scripts' sound log.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/switches.hpp"

namespace gw::player {


// Words of the weapon record by their index from byte 48 (`WeaponTable::word_at`):
// the fire script's frame at which a delayed shot leaves, and the gun scripts
// the record names beside those with an accessor of their own.
inline constexpr std::size_t CHARGE_FRAMES_WORD = (0x44 - 48) / 4;
inline constexpr std::size_t RELOAD_WORD = (0xA4 - 48) / 4;
inline constexpr std::size_t RELOAD_START_WORD = (0xA8 - 48) / 4;
inline constexpr std::size_t RELOAD_END_WORD = (0xAC - 48) / 4;
inline constexpr std::size_t ALT_FIRE_WORD = (0xB4 - 48) / 4;
inline constexpr std::size_t WIND_DOWN_WORD = (0xBC - 48) / 4;
inline constexpr std::size_t FIDGET_WORD = (0xCC - 48) / 4;

// Bits of the weapon record's flag word at 0x68.
inline constexpr std::uint32_t AUTOMATIC = 0x40;
inline constexpr std::uint32_t ONE_SHOT_PER_SCRIPT = 0x8000;
inline constexpr std::uint32_t TWO_MUZZLES = 0x40000;

// Attachment kinds of the first-person weapon: the shot frame, and the
// second muzzle's shot frame of a two-muzzle weapon.
inline constexpr std::uint32_t SHOT_FRAME = 1;
inline constexpr std::uint32_t SECOND_SHOT_FRAME = 5;

// The speed at which a reload script plays.
inline constexpr float RELOAD_RATE = 1.35f;

}  // namespace gw::player
