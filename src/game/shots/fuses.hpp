// The fuse of a timed charge among the guards' shots: it counts down one tick
// at a time, shows its seconds, beeps faster as it runs out and goes off once.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/shots/blasts.hpp"

namespace gw {
struct WeaponTable;
}

namespace gw::ai {

// The weapon class of timed charges (i16 at byte 2 of the weapon row).
inline constexpr std::int16_t FUSE_WEAPON_CLASS = 59;
inline constexpr std::uint32_t FUSE_BLAST_EFFECT = 0x6000052;

// One tick of `shot`'s fuse. A charge that goes off appends its blast to
// `blasts`; a due beep appends the shot's position to `beeps`. One draw of
// `rng` only while the fuse is held.
void shot_fuse_step(const WeaponTable* weapons, objects::Shot& shot, std::vector<ImpactEffect>& blasts,
                    std::vector<Vec3>& beeps, Rng& rng);

}  // namespace gw::ai
