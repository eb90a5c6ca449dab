// What the player looks at, refreshed every sixth tick: the look target, the
// crosshair's mark and the hints.
#pragma once

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct PlayerInputs;

void look_and_hints_step(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in);

}  // namespace gw::player
