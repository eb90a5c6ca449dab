#include "game/player/look_target.hpp"

#include "game/player/player_tick.hpp"

namespace gw::player {

void look_and_hints_step(PlayerSim&, const PlayerContext&, const PlayerInputs&) {}

}  // namespace gw::player
