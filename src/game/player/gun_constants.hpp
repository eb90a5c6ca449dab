// Numbers and switches the gun files read alike: bits of the weapon record's
// flag word at 0x68, the first-person weapon's shot-frame attachments, the
// reload script's speed and the gun scripts' sound log.
#pragma once

#include <cstdint>

#include "core/switches.hpp"

namespace gw::player {

// GW_SOUNDLOG: the weapon switch's and the gun scripts' sound lines, read once per process.
inline const FastSwitch SOUNDLOG{"GW_SOUNDLOG"};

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
