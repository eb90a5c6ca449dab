#include "game/player/tick_bookkeeping.hpp"

#include "game/player/player_tick.hpp"

namespace gw::player {

void bookkeeping_before_guards(PlayerSim&, const PlayerContext&) {}

void guard_pass(PlayerSim&, const PlayerContext&, const world::CelGraph*) {}

void bookkeeping_after_guards(PlayerSim&, const PlayerContext&, const PlayerInputs&) {}

}  // namespace gw::player
