// One hit of a networked combat tick applied to its victim: a slot, a bot or
// the scenario's destructible item. Armour and the body part decide what the
// health loses; a hit shows as an effects event, a hit on the local slot as
// its hurt flash and direction, and a death is registered with the match.
#pragma once

#include <cstdint>
#include <span>

#include "game/ai/tick_refs.hpp"
#include "game/mp/combat_state.hpp"
#include "game/sim/sim.hpp"

namespace gw::sim {

// The match's damage factors as a hit takes them, with its locational and
// triple damage settings.
mp::DamageFactors match_damage_factors(const Sim& sim);

// The local player's hurt flash after a hit dealing `dealt`: the previous
// flash held to 0..255 and cut to a whole number, raised by at most 128, and
// kept a whole number up to 255.
float raised_flash(float previous, float dealt);

// Applies `hit` of this tick. `local_slot` is the slot this machine plays; one
// of 16 or more is a caller's fault and stops the process before anything is
// applied. The bots' pain and death lines are drawn from `speech_lines` (none:
// the draw is made, nothing is said). Nothing happens without a match.
void apply_damage(Sim& sim, const mp::HitRecord& hit, std::uint64_t local_slot,
                  std::span<const ai::SpeechLine> speech_lines = {});

}  // namespace gw::sim
