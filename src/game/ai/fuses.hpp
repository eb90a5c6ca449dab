// The fuse of a timed charge among the guards' shots: it counts down one tick
// at a time, shows its seconds, beeps faster as it runs out and goes off once.
#pragma once

#include <cstdint>
#include <vector>

#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "game/ai/blasts.hpp"

namespace gw {
struct WeaponTable;
}

namespace gw::ai {

// The fields of a shot that its fuse reads and writes.
struct FuseShot {
    Vec3 pos;
    std::uint16_t weapon = 0;
    float blast = 0.0f;             // ticks left on the fuse
    std::uint8_t slow_flag = 0;     // the fuse runs only while this is 1
    std::uint8_t flight = 0;        // 2: stopped (the charge went off)
    std::int16_t fuse_quarter = 0;  // the last beep step: one unit per 15 ticks
    std::uint8_t fuse_hold = 0;     // set: the fuse is rewound every tick and never goes off
    std::uint8_t fuse_shown = 0;
    std::uint8_t fuse_tens = 0;
    std::uint8_t fuse_units = 0;
    bool operator==(const FuseShot&) const = default;
};

// The weapon class of timed charges (i16 at byte 2 of the weapon row).
inline constexpr std::int16_t FUSE_WEAPON_CLASS = 59;
inline constexpr std::uint32_t FUSE_BLAST_EFFECT = 0x6000052;

// One tick of `shot`'s fuse. A charge that goes off appends its blast to
// `blasts`; a due beep appends the shot's position to `beeps`. One draw of
// `rng` only while the fuse is held.
void shot_fuse_step(const WeaponTable* weapons, FuseShot& shot, std::vector<ImpactEffect>& blasts,
                    std::vector<Vec3>& beeps, Rng& rng);

}  // namespace gw::ai
