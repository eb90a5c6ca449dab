#include "game/player/shot_effects.hpp"

#include "game/player/player_state.hpp"
#include "game/player/player_tick.hpp"
#include "game/player/weapon_rules.hpp"

namespace gw::player {

void shot_step(PlayerSim&, const PlayerContext&, const GunTiming&, Vec3, Vec3&) {}

void laser_step(PlayerSim& sim) { sim.player.laser.state = laser_state::NONE; }

}  // namespace gw::player
