#include "game/player/use_key.hpp"

#include "game/player/player_tick.hpp"

namespace gw::player {

void use_key_step(PlayerSim&, const PlayerContext&, const PlayerInputs&) {}

}  // namespace gw::player
