// The per-tick step of a match's bots: what they may perceive (the slots,
// the level's pick-ups, the weapon summary, the scenario items), then each
// bot in list order respawns or thinks, and its shots are resolved.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "game/mp/bots/bot_context.hpp"
#include "game/mp/bots/mp_bot.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

void step_mp_bots(Sim& sim);

// The 16 slots as the bots see them.
std::array<mp::BotTarget, SLOT_COUNT> build_bot_targets(const Sim& sim);

// Refreshes the bots' pick-up table from the level's pick-ups: rebuilt, with
// every claim cleared, when the number of eligible pick-ups changed.
void collect_bot_pickups(const Sim& sim, std::vector<mp::BotPickupEntry>& table);

// The destructible item as a bot's 17th target, when the snapshot has it
// with a radius: hostile, and visible unless the line to it is blocked
// before it reaches the item's radius.
std::optional<mp::BotTarget> bot_objective_target(const mp::BotObjectives& snapshot, const mp::MpBot& bot,
                                                  const world::World& world);

// Resolves the shots that bot `bot_index` asked for during its step, in
// order, against `targets` (the tick's table of the slots); `vitals` says
// whether the simulation keeps per-slot vitals.
void resolve_bot_shots(Sim& sim, std::size_t bot_index, std::span<const mp::BotShot> shots,
                       std::span<const mp::BotTarget> targets, bool vitals);

// Whether a dead bot comes back at `tick`: its time has come, the match is
// enabled and in its first phase, and an elimination match has not run out
// of lives for its slot.
bool bot_may_respawn(const mp::MpState& mp, const mp::MpBot& bot, std::uint64_t slot, std::uint32_t tick);

// The base weapon of the first weapon of the match's set; 0 without a
// summary or for a weapon outside it.
std::uint8_t preferred_bot_weapon(const mp::MatchStart& setup, const std::optional<mp::BotWeaponInfo>& summary);

// The GW_BOTLOG lines, without their line ends.
std::string bot_objectives_line(std::uint32_t tick, const mp::MpState& mp);
std::string bot_summary_line(const mp::MpBot& bot, std::uint32_t team);
std::string bot_switch_line(std::uint32_t tick, const mp::MpBot& bot, std::uint8_t old_weapon);
std::string bot_state_line(std::uint32_t tick, const mp::MpBot& bot);
std::string bot_fire_line(const mp::MpBot& bot);

}  // namespace gw::sim
