#include "game/player/gun_update.hpp"

#include "game/player/player_tick.hpp"

namespace gw::player {

void gun_update(PlayerSim&, const PlayerContext&, const PlayerInputs&, bool, Vec3&) {}

}  // namespace gw::player
