// The use button of every slot in a networked tick: the tick serves it
// itself, so every peer opens the same doors and mounts the same guns in the
// same tick. Slots are served in slot order; a lower slot that takes a gun
// leaves it occupied for the slots after it.
#pragma once

#include <array>

#include "game/sim/sim.hpp"
#include "game/sim/slot_input.hpp"

namespace gw::sim {

// For each live slot with a body that pressed use (the byte exactly 1) and
// sits at no gun this tick: its use ray (eye and view) joins the tick's use
// requests, the usable doors within reach of its eye open nearest first, and
// it takes the nearest free gun whose use target accepts its eye. The local
// slot then holds the gun weapon, remembering the one it held.
void slot_use_actions(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs);

}  // namespace gw::sim
