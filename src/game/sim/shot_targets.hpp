// Views of the player slots: what the shots of a tick can hit (the bodies of
// the slots, then the match's bots), and the local player taking over
// another slot's body.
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

// Makes slot `n` (1..15; anything else changes nothing) the locally played
// one. Its body, when it has one, becomes the local body, and the former
// local body goes to slot 0, whose own body is dropped; slot `n` is left
// empty. With an empty slot `n` only the local slot number changes.
void swap_local_slot(Sim& sim, std::uint64_t n);

}  // namespace gw::sim
