// What the shots of a tick can hit: the bodies of the player slots, then the
// match's bots.
#pragma once

#include <cstdint>
#include <vector>

#include "game/mp/combat_state.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

// Slots 0..15 in order (`local_slot`'s body is the local player's, empty
// slots are skipped), then with a match every bot in list order, its body
// 0.7 below its eye. Dead slots and bots stay in the list, not alive.
std::vector<mp::ShotTarget> shot_targets(const Sim& sim, std::uint64_t local_slot);

}  // namespace gw::sim
