// The use key of the local player: ladders, doors, fixed guns and the gun case.
#pragma once

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct PlayerInputs;

void use_key_step(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in);

}  // namespace gw::player
