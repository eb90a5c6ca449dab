// The record of one match slot: the local player's own for the local slot,
// the slot table's entry for any other.
#pragma once

#include <cstdint>

#include "game/sim/sim.hpp"

namespace gw::sim {

inline const player::PlayerSlot& slot_record(const Sim& sim, std::uint64_t slot, std::uint64_t local_slot) {
    return slot == local_slot ? sim.local_slot : sim.slots[slot];
}

// The slot this machine views: the match's local slot, 0 without a match.
inline std::uint64_t viewed_slot(const Sim& sim) { return sim.mp ? sim.mp->local_slot : 0; }

}  // namespace gw::sim
