// What the player's shot produces on the tick it happens: a projectile with
// spread, a muzzle flash with its light and smoke, the common shot (the shot
// record, the muzzle transform, the aim correction, the pellets) and the
// throw of a throwing weapon with the choice of the next weapon; and, once
// per tick, the laser sight.
#pragma once

#include <cstdint>

#include "core/console_math.hpp"

namespace gw {
struct WeaponTable;
}

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct GunTiming;

// The shot of this tick, after the gadget rules; `aim` may be corrected toward the muzzle.
void shot_step(PlayerSim& sim, const PlayerContext& ctx, const GunTiming& timing, Vec3 eye, Vec3& aim);
// At the end of every tick: the laser record rebuilt.
void laser_step(PlayerSim& sim);

// The ticks a launched projectile of `weapon` lives: fixed by the weapon's
// flags, else its range over its speed (at least 1; 1 for a speed of 0 or a
// quotient that is not finite), then fixed again for a few weapon groups.
float projectile_lifetime(const WeaponTable& table, std::uint8_t weapon);

}  // namespace gw::player
