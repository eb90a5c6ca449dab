// One tick of a networked match's combat for all sixteen slots: guns, shots,
// everything in flight, hits, deaths and respawns, in one fixed order, so
// that every peer fed the same inputs ends the tick with the same state.
#pragma once

#include <array>
#include <cstdint>

#include "game/sim/sim.hpp"
#include "game/sim/slot_input.hpp"

namespace gw::sim {

// Nothing without a match. `local_slot` is the slot this machine plays; one
// of 16 or more stops the process.
void step_net_combat(Sim& sim, const std::array<SlotInput, SLOT_COUNT>& inputs, std::uint64_t local_slot);

}  // namespace gw::sim
