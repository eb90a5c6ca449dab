// The match's pick-up pass: the level's pick-ups go to the human slots first,
// then to the bots, instead of to the guard system's own pick-up pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/sim/sim.hpp"

namespace gw::ai {
struct TickRefs;
}  // namespace gw::ai

namespace gw::sim {

// Runs once per tick after the bots' step. Every present pick-up goes to
// the first human slot (in slot order) standing at it, else to the first
// live bot (in list order) at it: the local player takes it into its own
// inventory, a remote human gets its armour and the sound, a bot takes it
// into its inventory and claims it in the bots' pick-up table. `refs` gives
// the level's tables (the sound table, the loaded item models); without it
// only the simulation's world and weapon table are known, and no sound is
// played.
void mp_pickups(Sim& sim, const ai::TickRefs* refs = nullptr);

// The GW_BOTLOG line of bot `bot` taking pick-up `index` at `tick`, with
// what it holds afterwards (without its line end).
std::string bot_take_line(std::uint32_t tick, std::size_t index, const ai::Pickup& p, const mp::MpBot& bot);

}  // namespace gw::sim
