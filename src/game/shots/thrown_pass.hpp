// Thrown and placed weapons in the tick's tail: the pass that steers, steps
// and limits them and runs the trip beams, the removal of finished ones after
// the blasts, and the guards' flight from live grenades.
#pragma once

#include "game/tick/tick_passes.hpp"

namespace gw::ai {

// Stops the voices of finished thrown weapons (state 2) and removes them; the
// others keep their order. A weapon held in a hand (state 3) is not finished.
void thrown_compact(Drones& d);

// Guards that see a live grenade close by flee from it (message 33).
void flee_live_grenades(Drones& d, const TickArgs& a);

}  // namespace gw::ai
