// The guards' turn in the middle of the player tick and the bookkeeping on
// either side of it: what the guards must see before they move, and the
// damage, deaths, effects, mission clock and HUD feed after.
#pragma once

namespace gw::world {
struct CelGraph;
}

namespace gw::player {

struct PlayerSim;
struct PlayerContext;
struct PlayerInputs;

void bookkeeping_before_guards(PlayerSim& sim, const PlayerContext& ctx);
// The guard system's tick with the player as the context shows it.
void guard_pass(PlayerSim& sim, const PlayerContext& ctx, const world::CelGraph* cells);
void bookkeeping_after_guards(PlayerSim& sim, const PlayerContext& ctx, const PlayerInputs& in);

}  // namespace gw::player
