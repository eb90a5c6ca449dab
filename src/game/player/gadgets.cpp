#include "game/player/gadgets.hpp"

#include "game/player/player_state.hpp"
#include "game/player/player_tick.hpp"

namespace gw::player {

bool gadget_accepts(PlayerSim&, const PlayerContext&, Vec3, bool attack) { return attack; }

bool gadget_shot(PlayerSim&, const PlayerContext&, Vec3, Vec3) { return true; }

}  // namespace gw::player
