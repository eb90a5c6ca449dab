// The gun's own step in the player tick: the weapon's parameters, the aim, the
// fire and reload machine, the gun script's choice and advance, and the shot.
#pragma once

#include "core/console_math.hpp"

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct PlayerInputs;

// Runs for a weapon inside the weapon table; `switching` is the switch
// machine's answer this tick. `aim` is the direction of this tick's shots.
void gun_update(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in, bool switching, Vec3& aim);

}  // namespace gw::player
