// The per-tick step of a match's bots: what they may perceive (the slots,
// the level's pick-ups, the weapon summary, the scenario items), then each
// bot in list order respawns or thinks, and its shots are resolved.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "game/mp/bots/bot_context.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

void step_mp_bots(Sim& sim);

// The 16 slots as the bots see them.
std::array<mp::BotTarget, SLOT_COUNT> build_bot_targets(const Sim& sim);

// Refreshes the bots' pick-up table from the level's pick-ups: rebuilt, with
// every claim cleared, when the number of eligible pick-ups changed.
void collect_bot_pickups(const Sim& sim, std::vector<mp::BotPickupEntry>& table);

}  // namespace gw::sim
