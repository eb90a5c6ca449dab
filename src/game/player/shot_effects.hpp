// What the player's shot produces on the tick it happens: a projectile with
// spread, a muzzle flash with its light and smoke, the common shot (the shot
// record, the muzzle transform, the aim correction, the pellets) and the
// throw of a throwing weapon with the choice of the next weapon; and, once
// per tick, the laser sight.
#pragma once

#include "core/console_math.hpp"

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct GunTiming;

// The shot of this tick, after the gadget rules; `aim` may be corrected toward the muzzle.
void shot_step(PlayerSim& sim, const PlayerContext& ctx, const GunTiming& timing, Vec3 eye, Vec3& aim);
// At the end of every tick: the laser record rebuilt.
void laser_step(PlayerSim& sim);

}  // namespace gw::player
