// The match's pick-up pass: the level's pick-ups go to the human slots first,
// then to the bots, instead of to the guard system's own pick-up pass.
#pragma once

#include "game/sim/sim.hpp"

namespace gw::sim {

void mp_pickups(Sim& sim);

}  // namespace gw::sim
