// The last stage of a level load for a level with a simulation: what the
// previous level carried in, the start the trigger channels choose, the
// player's body spawned there, and the loadout.
#pragma once

#include <cstdint>
#include <set>

#include "app/load/loaded_level.hpp"
#include "formats/level/level.hpp"
#include "game/objects/level_carry.hpp"

namespace gw::app {

// The carried ids, word, block and mission state.
void apply_carried_state(LoadedLevel& loaded, const objects::LevelCarry* carry);

// Chooses the start by the channels (the carry's copies, or fresh ones),
// spawns the player's body there and records it in `loaded.start`. Prints
// the start line when the scene build had recorded a start.
void place_player(LoadedLevel& loaded, const Level& level, const objects::LevelCarry* carry);

// One byte per item number 0..113: 1 when the weapon's model is a skin the
// level places.
std::array<std::uint8_t, LOADOUT_ITEM_COUNT> loadout_items(const std::set<std::uint32_t>& placed_skins,
                                                           const WeaponTable* weapons);

// The items, the inventory (the single-player set-up or the match's
// equipment), the switch request and the first draw; prints the loadout line.
void give_loadout(LoadedLevel& loaded, std::uint32_t level_id, const objects::LevelCarry* carry,
                  const std::set<std::uint32_t>& placed_skins);

}  // namespace gw::app
