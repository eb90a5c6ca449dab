// Equips the local player of a match: its inventory from the match's weapon
// set, the empty hand in its weapon record with the equipped weapon asked for,
// so the player's weapon code draws it on its next tick.
#pragma once

#include <cstdint>

namespace gw::sim {

struct Sim;

// Returns the weapon the local player will draw; 0, changing nothing, when the
// simulation has no match. With GW_MP_EQUIP_LOG or GW_LOBBY_DBG set (read at
// each call) one "[mp-equip] slot" line goes to the standard error stream.
std::uint8_t apply_mp_equip(Sim& sim);

}  // namespace gw::sim
